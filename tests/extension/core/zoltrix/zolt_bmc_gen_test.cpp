// The SMT BMC problems: invariant induction (classic, Een-Sorensson with its
// base, step and extra problems, falsification windows, dual and zigzag
// chains with uniqueness) and fair paths solved by the SMT solver against
// brute force on the harness's random models; their edge cases; SERE
// ranges, matching against explicit words, the range memo and SERE
// witnesses, counted ones included.
#include <functional>
#include <random>
#include <set>

#include "checker/core/mc/model_harness.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/psl/pslNode.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "teld_test_seeds.h"
#include "zolt_bmc_fixture.h"

namespace {

typedef std::vector<int> GenPath;  // state numbers

class ZoltBmcGenTest : public ZoltBmcTest {
 protected:
  node_ptr conj(std::initializer_list<node_ptr> parts) {
    node_ptr r = T();
    for (node_ptr p : parts) r = ExprMgr_and(em, r, p);
    return r;
  }
  // Whether some path of k steps from a state that start admits, each step
  // a transition of the model, satisfies keep on each prefix and done on
  // the whole (prefixes are pruned as soon as keep fails); -1 when the
  // search gives up after a budget of prefixes.
  static int exists_path(const harness::Model& m, int k, const std::function<bool(int)>& start,
                         const std::function<bool(const GenPath&)>& keep,
                         const std::function<bool(const GenPath&)>& done) {
    GenPath path;
    long budget = 100000;
    std::function<bool()> dfs = [&]() -> bool {
      if (--budget < 0 || !keep(path)) return false;
      if (static_cast<int>(path.size()) == k + 1) return done(path);
      for (int t : m.succ[static_cast<std::size_t>(path.back())]) {
        path.push_back(t);
        if (dfs()) return true;
        path.pop_back();
      }
      return false;
    };
    for (int i = 0; i < m.n_states; ++i) {
      if (!start(i) || !m.valid(m.state_of(i))) continue;
      path.assign(1, i);
      if (dfs()) return 1;
    }
    return budget < 0 ? -1 : 0;
  }
  // ---- SEREs over the boolean variables a and b ----
  node_ptr braces(node_ptr e) { return psl_node_make_sere_propositional(nodes, e); }
  node_ptr concat(node_ptr a, node_ptr b) { return psl_node_make_sere_concat(nodes, a, b); }
  node_ptr fusion(node_ptr a, node_ptr b) { return psl_new_node(nodes, PSL_SERE_FUSION, a, b); }
  node_ptr star(node_ptr a) { return psl_node_make_sere_star(nodes, a); }
  node_ptr either(node_ptr a, node_ptr b) { return psl_node_make_sere_compound(nodes, a, OR, b); }
  node_ptr both(node_ptr a, node_ptr b) { return psl_node_make_sere_2ampersand(nodes, a, b); }
  node_ptr range(node_ptr s) {
    node_ptr r = Nil;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = zolt_bmc_gen_seresat_range_compute(env, s); })) << err_text();
    return r;
  }
  std::pair<int, int> bounds(node_ptr s) {
    node_ptr r = range(s);
    if (r == Nil || node_get_type(r) != TWODOTS) return {-7, -7};
    return {node_get_int(car(r)), node_get_int(cdr(r))};
  }
  // An expression over a and b at steps, on a word of (a, b) bit pairs.
  bool holds(node_ptr e, const std::vector<int>& word, int t = -1) {
    switch (node_get_type(e)) {
      case TRUE:
        return true;
      case FALSE:
        return false;
      case ATTIME:
        return holds(car(e), word, ExprMgr_attime_get_time(em, e));
      case NOT:
        return !holds(car(e), word, t);
      case AND:
        return holds(car(e), word, t) && holds(cdr(e), word, t);
      case OR:
        return holds(car(e), word, t) || holds(cdr(e), word, t);
      case IFF:
        return holds(car(e), word, t) == holds(cdr(e), word, t);
      case DOT:
        if (t < 0 || t >= static_cast<int>(word.size())) {
          ADD_FAILURE() << "step " << t << " outside the word";
          return false;
        }
        return ((word[static_cast<std::size_t>(t)] >> (e == a_ ? 0 : 1)) & 1) != 0;
      default:
        ADD_FAILURE() << "kind " << node_get_type(e);
        return false;
    }
  }

  node_ptr a_ = Nil;
  node_ptr b_ = Nil;
};

// ---- A random SERE with its explicit meaning: the intervals [i, j) of a
// word that it matches, as a bit set of i * (n + 1) + j.
struct GenSere {
  node_ptr node;
  std::function<std::vector<char>(const std::vector<int>&)> match;
};

TEST_F(ZoltBmcGenTest, InvariantAndFairPathProblemsGiveTheBruteForceAnswers) {
  int compared = 0;
  int sat_seen = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_GEN_SEEDS", {5, 9, 12, 18, 26, 31, 40})) {
    harness::Model m(seed, seed % 2 == 1);
    m.generate();
    if (m.n_states > 400) continue;
    SCOPED_TRACE(m.text({}));
    restart();
    tavox_symb_table_init(st);
    model(m.text({}));
    const harness::Prop prop = m.condition(1);
    node_ptr p = expr(prop.text.c_str());
    auto P = [&](int s) { return prop.holds(m.state_of(s)); };
    auto initial = [&](int s) { return m.initial(m.state_of(s)); };
    auto any = [](int) { return true; };
    auto yes = [](const GenPath&) { return true; };
    // P broken at the last step.
    auto broken = [&](const GenPath& w) { return !P(w.back()); };
    auto distinct_first = [](const GenPath& w, std::size_t count) {
      std::set<int> seen(w.begin(), w.begin() + static_cast<long>(std::min(count, w.size())));
      return seen.size() == std::min(count, w.size());
    };
    auto check = [&](bool smt, int brute, const char* what, int k) {
      if (brute < 0) return;
      EXPECT_EQ(smt, brute == 1) << what << " at bound " << k;
      ++compared;
      sat_seen += smt;
    };

    // Classic induction: an initial state breaks P, or a step from P does.
    int brute = 0;
    for (int s = 0; s < m.n_states; ++s) {
      if (initial(s) && !P(s)) brute = 1;
      for (int t : m.succ[static_cast<std::size_t>(s)]) {
        if (P(s) && !P(t)) brute = 1;
      }
    }
    check(sat(ZoltBmc_Gen_InvarProblem(zenc, fsm, p)), brute, "classic", 1);

    for (int k = 0; k <= 3; ++k) {
      auto keep_before_k = [&, k](const GenPath& w) { return static_cast<int>(w.size()) > k || P(w.back()); };
      node_ptr base = Nil;
      node_ptr step = Nil;
      node_ptr extra = Nil;
      EXPECT_EQ(ZoltBmc_Gen_InvarProblem_EenSorensson(fsm, zenc, p, k, &base, &step, &extra), extra);
      check(sat(base), exists_path(m, k, initial, keep_before_k, broken), "Een-Sorensson base", k);
      // At bound 0 the step problem is !P[0] alone, with no state
      // constraint at all (an edge case of its own below).
      if (k > 0) {
        check(sat(step),
              exists_path(
                  m, k, any, [&](const GenPath& w) { return keep_before_k(w) && distinct_first(w, k); }, broken),
              "Een-Sorensson step", k);
      }
      check(sat(extra),
            exists_path(
                m, k, initial,
                [&](const GenPath& w) { return (w.size() == 1 || !initial(w.back())) && distinct_first(w, k); }, yes),
            "Een-Sorensson extra", k);

      // Falsification windows k..k and k..k+1.
      for (int more : {0, 1}) {
        const int last = k + more;
        check(sat(Zolt_Bmc_Gen_InvarProblem_Falsification(zenc, fsm, p, k, last)),
              exists_path(m, last, initial, keep_before_k,
                          [&](const GenPath& w) {
                            for (int t = k; t <= last; ++t) {
                              if (!P(w[static_cast<std::size_t>(t)])) return true;
                            }
                            return false;
                          }),
              "falsification", k);
      }

      // The incremental pieces, conjoined up to k with P broken at k.
      node_ptr broken_at_k = at(ExprMgr_not(em, p), k);
      node_ptr forward = Zolt_Bmc_Gen_InvarProblem_Zigzag_base_init(zenc, fsm);
      node_ptr incremental = T();
      node_ptr dual = T();
      node_ptr fragments = T();
      for (int j = 0; j <= k; ++j) {
        forward = conj({forward, Zolt_Bmc_Gen_InvarProblem_Zigzag_common(zenc, fsm, p, j)});
        incremental = conj({incremental, Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(zenc, fsm, p, j)});
        dual = conj({dual, Zolt_Bmc_Gen_InvarProblem_Dual_step(zenc, fsm, p, j)});
        fragments = conj({fragments, Zolt_Bmc_Gen_unrolling_fragment(zenc, fsm, j)});
      }
      const int counterexample = exists_path(m, k, initial, keep_before_k, broken);
      check(sat(conj({forward, broken_at_k})), counterexample, "zigzag forward", k);
      check(sat(conj({incremental, broken_at_k})), counterexample, "incremental falsification", k);
      check(sat(conj({dual, broken_at_k})),
            exists_path(
                m, k, any, [&](const GenPath& w) { return keep_before_k(w) && distinct_first(w, w.size()); }, broken),
            "dual step", k);
      check(sat(conj({fragments, broken_at_k})), exists_path(m, k, initial, yes, broken), "unrolling", k);

      // A fair lasso closing at k.
      node_ptr fp = Nil;
      EXPECT_EQ(ZoltBmc_Gen_FP(fsm, zenc, k, &fp), fp);
      check(sat(fp),
            exists_path(m, k, initial, yes,
                        [&](const GenPath& w) {
                          for (int l = 0; l < k; ++l) {
                            if (w[static_cast<std::size_t>(l)] != w.back()) continue;
                            bool fair = true;
                            for (const harness::Prop& j : m.justice) {
                              bool met = false;
                              for (int t = l; t < k; ++t)
                                met = met || j.holds(m.state_of(w[static_cast<std::size_t>(t)]));
                              fair = fair && met;
                            }
                            if (fair) return true;
                          }
                          return false;
                        }),
            "fair path", k);
    }
  }
  std::printf("%d problems compared with brute force, %d satisfiable\n", compared, sat_seen);
  EXPECT_GT(compared, 100);
  EXPECT_GT(sat_seen, 20);
}

TEST_F(ZoltBmcGenTest, InductionEdgeCases) {
  model("MODULE main\nVAR x : 0..3; b : boolean;\nINIT x = 0\n");
  node_ptr p = expr("b");
  node_ptr init0 = ZoltBmc_Model_GetInit0(zenc, fsm);
  node_ptr base = Nil;
  node_ptr step = Nil;
  node_ptr extra = Nil;
  ZoltBmc_Gen_InvarProblem_EenSorensson(fsm, zenc, p, 0, &base, &step, &extra);
  EXPECT_EQ(base, ExprMgr_and(em, init0, ExprMgr_not(em, at(p, 0))));
  EXPECT_EQ(step, ExprMgr_not(em, at(p, 0)));
  EXPECT_EQ(extra, init0);
  // Without the extra problem the step is returned.
  EXPECT_EQ(ZoltBmc_Gen_InvarProblem_EenSorensson(fsm, zenc, p, 1, &base, &step, nullptr), step);
  auto same = [&](int j, int i) {
    return ExprMgr_and(em, ExprMgr_equal(em, at(name("x"), j), at(name("x"), i), st),
                       ExprMgr_iff(em, at(p, j), at(p, i)));
  };
  // At bound 3 the states 0, 1 and 2 are pairwise distinct; 3 may repeat.
  ZoltBmc_Gen_InvarProblem_EenSorensson(fsm, zenc, p, 3, &base, &step, &extra);
  EXPECT_TRUE(sat(step));
  EXPECT_TRUE(sat(extra));
  for (auto [j, i] : {std::pair{1, 0}, {2, 0}, {2, 1}}) {
    EXPECT_FALSE(sat(ExprMgr_and(em, step, same(j, i)))) << j << " " << i;
    EXPECT_FALSE(sat(ExprMgr_and(em, extra, same(j, i)))) << j << " " << i;
  }
  EXPECT_TRUE(sat(ExprMgr_and(em, extra, same(3, 1))));
  // Dual and zigzag at 0 and 1; the fair path at 0 is empty.
  EXPECT_EQ(Zolt_Bmc_Gen_InvarProblem_Dual_step(zenc, fsm, p, 0), ZoltBmc_Model_GetInvarAtTime(zenc, fsm, 0));
  EXPECT_EQ(Zolt_Bmc_Gen_InvarProblem_Zigzag_uniqueness(zenc, fsm, p, 0), T());
  NodeList_ptr vars = Zolt_Bmc_Model_GetStateVars(zenc, fsm);
  node_ptr equal10 = ZoltBmc_GetLoopCondition(st, vars, 1, 0);
  NodeList_destroy(vars);
  EXPECT_FALSE(sat(ExprMgr_and(em, Zolt_Bmc_Gen_InvarProblem_Zigzag_uniqueness(zenc, fsm, p, 1), equal10)));
  EXPECT_TRUE(
      sat(ExprMgr_and(em, ExprMgr_not(em, Zolt_Bmc_Gen_InvarProblem_Zigzag_uniqueness(zenc, fsm, p, 1)), equal10)));
  node_ptr fp = Nil;
  EXPECT_EQ(ZoltBmc_Gen_FP(fsm, zenc, 0, &fp), F());
  EXPECT_EQ(Zolt_Bmc_Gen_InvarProblem_Falsification(zenc, fsm, p, 2, 2),
            ExprMgr_and(em,
                        ExprMgr_and(em, ZoltBmc_Model_GetPathWithInit(zenc, fsm, 2),
                                    ZoltBmc_untimed_to_timed_and_interval(em, p, 0, 1)),
                        at(ExprMgr_not(em, p), 2)));
  EXPECT_EQ(Zolt_Bmc_Gen_LtlProblem_unrolling_step(zenc, fsm, Nil, 0), init0);
}

TEST_F(ZoltBmcGenTest, SereRangesAndTheirMemo) {
  model("MODULE main\nVAR a : boolean; b : boolean;\n");
  a_ = expr("a");
  b_ = expr("b");
  node_ptr A = braces(a_);
  node_ptr B = braces(b_);
  struct Case {
    node_ptr sere;
    std::pair<int, int> range;
  };
  const Case cases[] = {
      {A, {1, 1}},
      {a_, {1, 1}},
      {concat(A, B), {2, 2}},
      {concat(A, star(B)), {1, -1}},
      {fusion(A, B), {1, 1}},
      {fusion(concat(A, B), concat(B, A)), {3, 3}},
      {either(star(A), B), {0, -1}},
      {either(A, concat(A, B)), {1, 2}},
      {both(A, star(B)), {1, 1}},
      {both(star(A), star(B)), {0, -1}},
      {braces(concat(A, B)), {2, 2}},
      {psl_node_make_sere_compound(nodes, A, NOT, Nil), {0, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(bounds(c.sere), c.range) << text_of(c.sere);
  // Anything else has no range, and says so.
  err_text();
  EXPECT_EQ(range(braces(node(OP_NEXT, a_))), Nil);
  EXPECT_NE(err_text().find("zolt_bmc_gen_seresat_range_compute: not handled expression:\n"), std::string::npos);
  // The memo lives in the environment: emptied, it fills again.
  hash_ptr memo = MarvoEnv_get_handled_hash_ptr(env, "zolt_bmc_sere_range_memo");
  EXPECT_NE(find_assoc(memo, concat(A, B)), nullptr);
  zolt_bmc_gen_seresat_range_memoization_quit(env);
  EXPECT_EQ(find_assoc(memo, concat(A, B)), nullptr);
  EXPECT_EQ(bounds(concat(A, star(B))), std::make_pair(1, -1));
  EXPECT_NE(find_assoc(memo, concat(A, star(B))), nullptr);
  // A reset quits the SMT package, whose node manager goes with it.
  Zoltrix_init(env);
  Zoltrix_quit(env);
  EXPECT_EQ(find_assoc(memo, concat(A, star(B))), nullptr);
}

TEST_F(ZoltBmcGenTest, SereMatchingEdgesAndCountedWitnesses) {
  model("MODULE main\nVAR a : boolean; b : boolean;\n");
  a_ = expr("a");
  node_ptr A = braces(a_);
  EXPECT_EQ(Zolt_Bmc_Gen_SereSat(env, A, 4, 1, 2), at(a_, 1));
  EXPECT_EQ(Zolt_Bmc_Gen_SereSat(env, A, 4, 1, 3), F());
  EXPECT_EQ(Zolt_Bmc_Gen_SereSat(env, A, 4, 1, 1), F());
  node_ptr next_a = braces(expr("next(a)"));
  EXPECT_EQ(Zolt_Bmc_Gen_SereSat(env, next_a, 4, 3, 4), F());
  // (next() builds a node of its own each time: compared by text.)
  EXPECT_EQ(text_of(Zolt_Bmc_Gen_SereSat(env, next_a, 4, 2, 3)), text_of(at(expr("next(a)"), 2)));
  EXPECT_EQ(Zolt_Bmc_Gen_SereSat(env, star(A), 4, 2, 2), T());
  // A repetition with a count is left to the rewriting of SEREs.
  node_ptr counted = psl_new_node(nodes, PSL_SERE_REPEAT, psl_new_node(nodes, PSL_REPEAT_STAR, A, Nil),
                                  psl_node_make_number(nodes, 2));
  EXPECT_EQ(Zolt_Bmc_Gen_SereSat(env, concat(A, counted), 4, 0, 3), Nil);
  node_ptr zero = psl_new_node(nodes, PSL_SERE_REPEAT, psl_new_node(nodes, PSL_REPEAT_STAR, A, Nil),
                               psl_node_make_number(nodes, 0));
  EXPECT_EQ(Zolt_Bmc_Gen_SereSat(env, zero, 4, 2, 2), T());
  // Witnesses: none of length 0; counts are rewritten first.
  EXPECT_EQ(Zolt_Bmc_Gen_SereProblem(zenc, fsm, A, T(), 0), F());
  struct Counted {
    node_ptr sere;
    int k;
    bool witness;
  };
  const Counted counted_cases[] = {
      {counted, 2, true}, {counted, 3, false}, {concat(counted, braces(expr("!a"))), 3, true}};
  for (const Counted& c : counted_cases) {
    node_ptr problem = Nil;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { problem = Zolt_Bmc_Gen_SereProblem(zenc, fsm, c.sere, T(), c.k); }))
        << err_text();
    ASSERT_NE(problem, Nil) << text_of(c.sere);
    EXPECT_EQ(sat(problem), c.witness) << text_of(c.sere) << " at " << c.k;
  }
  // The rewriting keeps r[+], which the matcher does not read: no
  // problem, which the driver reports as an encoding failure.
  node_ptr plus = psl_new_node(nodes, PSL_SERE_REPEAT, psl_new_node(nodes, PSL_REPEAT_PLUS, A, Nil), Nil);
  node_ptr none = T();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { none = Zolt_Bmc_Gen_SereProblem(zenc, fsm, plus, T(), 2); }));
  EXPECT_EQ(none, Nil);
  // A count too large to expand is the rewriting's error, not a witness.
  node_ptr huge = psl_new_node(nodes, PSL_SERE_REPEAT, psl_new_node(nodes, PSL_REPEAT_STAR, A, Nil),
                               psl_node_make_number(nodes, 100000000));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Zolt_Bmc_Gen_SereProblem(zenc, fsm, huge, T(), 2); }));
  EXPECT_NE(err_text(), "");
}

// A witness of length k is a path of k states from an initial one that
// the SERE matches whole: a alternates from FALSE, b stays free.
TEST_F(ZoltBmcGenTest, SereWitnessesArePathsTheSereMatches) {
  model("MODULE main\nVAR a : boolean; b : boolean;\nINIT !a\nTRANS next(a) = !a\n");
  a_ = expr("a");
  b_ = expr("b");
  node_ptr A = braces(a_);
  node_ptr notA = braces(expr("!a"));
  node_ptr True = braces(T());
  struct Case {
    node_ptr sere;
    int k;
    bool witness;
  };
  const std::vector<Case> cases = {
      {A, 1, false},
      {notA, 1, true},
      {concat(notA, A), 2, true},
      {concat(notA, notA), 2, false},
      {concat(star(True), A), 2, true},
      {concat(star(True), A), 3, false},
      {concat(star(notA), A), 4, false},
      {both(concat(True, concat(True, A)), concat(star(braces(b_)), braces(expr("!b")))), 3, false},
      {both(concat(True, concat(True, notA)), concat(star(braces(b_)), braces(expr("!b")))), 3, true},
      {fusion(concat(notA, A), concat(A, notA)), 3, true},
      {braces(expr("next(a)")), 1, false},
      {concat(braces(expr("!a & next(a)")), A), 2, true},
  };
  for (const Case& c : cases) {
    node_ptr problem = Nil;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { problem = Zolt_Bmc_Gen_SereProblem(zenc, fsm, c.sere, T(), c.k); }))
        << err_text();
    ASSERT_NE(problem, Nil);
    EXPECT_EQ(sat(problem), c.witness) << text_of(c.sere) << " at " << c.k;
  }
}

TEST_F(ZoltBmcGenTest, SereMatchingAgreesWithExplicitWords) {
  model("MODULE main\nVAR a : boolean; b : boolean;\n");
  a_ = expr("a");
  b_ = expr("b");
  std::mt19937 rng(77);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Matches as interval sets over a word of length n: entry i * (n + 1) + j
  // for the steps i..j-1.
  typedef std::vector<char> Intervals;
  auto id = [](int n, int i, int j) { return static_cast<std::size_t>(i * (n + 1) + j); };
  auto none = [](int n) { return Intervals(static_cast<std::size_t>((n + 1) * (n + 1)), 0); };
  std::function<GenSere(int)> draw = [&](int depth) -> GenSere {
    const int kind = depth == 0 ? pick(2) : pick(9);
    if (kind <= 1) {
      node_ptr e = kind == 0 ? a_ : ExprMgr_not(em, b_);
      return {braces(e), [=](const std::vector<int>& w) {
                const int n = static_cast<int>(w.size());
                Intervals r = none(n);
                for (int i = 0; i < n; ++i) {
                  const int bits = w[static_cast<std::size_t>(i)];
                  r[id(n, i, i + 1)] = kind == 0 ? (bits & 1) != 0 : (bits & 2) == 0;
                }
                return r;
              }};
    }
    GenSere x = draw(depth - 1);
    if (kind == 2) {
      // The empty word, or a non-empty match followed by the repetition.
      return {star(x.node), [=](const std::vector<int>& w) {
                const int n = static_cast<int>(w.size());
                Intervals in = x.match(w);
                Intervals r = none(n);
                for (int j = 0; j <= n; ++j) {
                  r[id(n, j, j)] = 1;
                  for (int i = j - 1; i >= 0; --i) {
                    for (int m = i + 1; m <= j && !r[id(n, i, j)]; ++m)
                      r[id(n, i, j)] = in[id(n, i, m)] && r[id(n, m, j)];
                  }
                }
                return r;
              }};
    }
    if (kind == 3) {
      return {psl_node_make_sere_compound(nodes, x.node, NOT, Nil), [=](const std::vector<int>& w) {
                Intervals r = x.match(w);
                for (char& c : r) c = !c;
                return r;
              }};
    }
    GenSere y = draw(depth - 1);
    node_ptr s = kind == 4 || kind == 8 ? concat(x.node, y.node)
                 : kind == 5            ? fusion(x.node, y.node)
                 : kind == 6            ? either(x.node, y.node)
                                        : both(x.node, y.node);
    if (kind == 8) s = braces(s);
    return {s, [=](const std::vector<int>& w) {
              const int n = static_cast<int>(w.size());
              Intervals p = x.match(w);
              Intervals q = y.match(w);
              Intervals r = none(n);
              for (int i = 0; i <= n; ++i) {
                for (int j = i; j <= n; ++j) {
                  bool ok = false;
                  if (kind == 4 || kind == 8) {
                    for (int m = i; m <= j && !ok; ++m) ok = p[id(n, i, m)] && q[id(n, m, j)];
                  } else if (kind == 5) {
                    // The two words share the step m - 1.
                    for (int m = i + 1; m <= j && !ok; ++m) ok = p[id(n, i, m)] && q[id(n, m - 1, j)];
                  } else {
                    ok = kind == 6 ? p[id(n, i, j)] || q[id(n, i, j)] : p[id(n, i, j)] && q[id(n, i, j)];
                  }
                  r[id(n, i, j)] = ok;
                }
              }
              return r;
            }};
  };
  int matched = 0;
  int checked = 0;
  for (int round = 0; round < 60; ++round) {
    GenSere s = draw(3);
    for (int n = 0; n <= 5; ++n) {
      std::vector<int> word;
      for (int t = 0; t < n; ++t) word.push_back(pick(4));
      node_ptr f = Zolt_Bmc_Gen_SereSat(env, s.node, n, 0, n);
      ASSERT_NE(f, Nil) << text_of(s.node);
      const bool want = s.match(word)[id(n, 0, n)] != 0;
      EXPECT_EQ(holds(f, word), want) << text_of(s.node) << " on a word of " << n;
      ++checked;
      matched += want;
    }
  }
  EXPECT_GT(matched, 30);
  EXPECT_GT(checked - matched, 30);
  // Nested concatenations and repetitions stay polynomial over a long word.
  node_ptr A = braces(a_);
  node_ptr B = braces(b_);
  node_ptr deep = star(concat(star(either(A, concat(B, star(A)))), star(fusion(star(B), concat(A, B)))));
  for (int d = 0; d < 3; ++d) deep = star(concat(deep, either(deep, star(A))));
  EXPECT_NE(Zolt_Bmc_Gen_SereSat(env, deep, 40, 0, 40), Nil);
}

}  // namespace
