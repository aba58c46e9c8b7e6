// The SMT SBMC encoding piece by piece against the expressions it must
// give: past depths, shared translation and auxiliary variables, state
// vectors (inputs guarded at the last step), equal vectors, InLoop and
// simple paths, and the k-invariant constraints of the future part, the
// past part and the propositional variant, exactly, on the cases the
// encoding distinguishes; reads of entries never built and formulas
// outside negation normal form stop with internal errors.
#include <gmock/gmock.h>

#include <algorithm>

#include "checker/core/opt/opt.h"
#include "teld_test_logged.h"
#include "zolt_sbmc_fixture.h"

namespace {

const char* const kSbmcEncodingModel =
    "MODULE main\n"
    "VAR p : boolean; q : boolean; x : 0..3; n : integer;\n"
    "IVAR i : boolean;\n";

class ZoltSbmcEncodingTest : public ZoltSbmcTest {
 protected:
  void SetUp() override {
    ZoltSbmcTest::SetUp();
    model(kSbmcEncodingModel);
  }
  node_ptr p() { return name("p"); }
  node_ptr q() { return name("q"); }
  node_ptr in() { return name("i"); }
  node_ptr iff(node_ptr a, node_ptr b) { return ExprMgr_iff(em, a, b); }
  node_ptr implies(node_ptr a, node_ptr b) { return ExprMgr_implies(em, a, b); }
  node_ptr conj(node_ptr a, node_ptr b) { return ExprMgr_and(em, a, b); }
  node_ptr disj(node_ptr a, node_ptr b) { return ExprMgr_or(em, a, b); }
  node_ptr neg(node_ptr a) { return ExprMgr_not(em, a); }
  node_ptr ite(node_ptr c, node_ptr a, node_ptr b) { return ExprMgr_ite(em, c, a, b, st); }
  static constexpr int kL = 0;
  static constexpr int kE = 1;

  // Both as multisets of nodes; on a difference, both lists' texts.
  testing::AssertionResult same_set(std::vector<node_ptr> got, std::vector<node_ptr> expected) {
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    if (got == expected) return testing::AssertionSuccess();
    auto lines = [&](const std::vector<node_ptr>& v) {
      std::string out;
      for (node_ptr c : v) out += "\n    " + text_of(c);
      return out;
    };
    return testing::AssertionFailure() << "got:" << lines(got) << "\n  expected:" << lines(expected);
  }
  std::vector<node_ptr> future(int i, bool strengthen = true) {
    NodeList_ptr out = nullptr;
    EXPECT_TRUE(guarded([&] {
      out = zolt_sbmc_unroll_invariant_f(zenc, formula, i, map, in_loop(i), l(i), last(i), loop_exists, strengthen);
    }));
    return out != nullptr ? taken(out) : std::vector<node_ptr>{};
  }
  std::vector<node_ptr> past(int i, bool strengthen = true) {
    NodeList_ptr out = nullptr;
    EXPECT_TRUE(
        guarded([&] { out = zolt_sbmc_unroll_invariant_p(zenc, formula, i, map, l(i), in_loop(i), strengthen); }));
    return out != nullptr ? taken(out) : std::vector<node_ptr>{};
  }
  std::vector<node_ptr> propositional(int i) {
    NodeList_ptr out = nullptr;
    EXPECT_TRUE(guarded(
        [&] { out = zolt_sbmc_unroll_invariant_propositional(zenc, formula, i, map, in_loop(i), l(i), true); }));
    return out != nullptr ? taken(out) : std::vector<node_ptr>{};
  }
  std::vector<node_ptr> invariant(int prev, int k) {
    NodeList_ptr out = nullptr;
    EXPECT_TRUE(guarded(
        [&] { out = zolt_sbmc_unroll_invariant(zenc, formula, prev, k, vars, inloop, map, loop_exists, true); }));
    return out != nullptr ? taken(out) : std::vector<node_ptr>{};
  }
  static std::vector<node_ptr> joined(std::vector<node_ptr> a, const std::vector<node_ptr>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  std::vector<node_ptr> base(bool strengthen = true) {
    NodeList_ptr out = nullptr;
    EXPECT_TRUE(guarded([&] { out = zolt_sbmc_unroll_base(zenc, formula, map, loop_exists, strengthen); }));
    return out != nullptr ? taken(out) : std::vector<node_ptr>{};
  }
  std::vector<node_ptr> dependent(int k) {
    NodeList_ptr out = nullptr;
    EXPECT_TRUE(guarded([&] { out = zolt_sbmc_dependent(zenc, formula, k, vars, inloop, loop_exists, map); }));
    return out != nullptr ? taken(out) : std::vector<node_ptr>{};
  }
  // The binding of f's L copy to step i, depth d.
  node_ptr binding(node_ptr f, int i, int d) { return implies(l(i), iff(tb(f, kL, d), step(f, i, d))); }
};

TEST_F(ZoltSbmcEncodingTest, PastDepthsAndTranslationVariables) {
  node_ptr yp = node(OP_PREC, p());
  struct Case {
    const char* what;
    node_ptr f;
    bool past_depth;
    unsigned depth;     // of f
    int root_vars;      // translation variables of f, -1 for none
    int pd0, pdx, aux;  // lengths of the three lists
  };
  const std::vector<Case> cases = {
      {"an atom", p(), true, 0, -1, 0, 0, 0},
      {"Y p", yp, true, 1, 2, 2, 1, 0},
      {"Y p without depths", yp, false, 0, 1, 2, 0, 0},
      {"Y Y p", node(OP_PREC, yp), true, 2, 3, 3, 3, 0},
      {"Z p", node(OP_NOTPRECNOT, p()), true, 1, 2, 2, 1, 0},
      {"p S q", node(SINCE, p(), q()), true, 1, 2, 1, 1, 0},
      {"H Y p", node(OP_HISTORICAL, yp), true, 2, 3, 3, 3, 0},
      {"p U Y q", node(UNTIL, p(), node(OP_PREC, q())), true, 1, 2, 3, 2, 1},
      {"X p", node(OP_NEXT, p()), true, 0, 1, 2, 0, 0},
      {"F p & G p", node(AND, node(OP_FUTURE, p()), node(OP_GLOBAL, p())), true, 0, -1, 2, 0, 2},
      {"F p | X F p", node(OR, node(OP_FUTURE, p()), node(OP_NEXT, node(OP_FUTURE, p()))), true, 0, -1, 2, 0, 1},
      {"q V p", node(RELEASES, q(), p()), true, 0, 1, 1, 0, 1},
      {"an implication", node(IMPLIES, yp, q()), true, 1, -1, 2, 1, 0},
      {"x mod 2", node(MOD, name("x"), number(2)), true, 0, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    encode(c.f, c.past_depth);
    ASSERT_NE(info(c.f), nullptr);
    EXPECT_EQ(sbmc_node_info_get_past_depth(info(c.f)), c.depth);
    array_t* tvs = sbmc_node_info_get_trans_vars(info(c.f));
    EXPECT_EQ(tvs == nullptr ? -1 : array_n(tvs), c.root_vars);
    EXPECT_EQ(NodeList_get_length(zolt_sbmc_state_vars_get_translation_vars_pd0(vars)), c.pd0);
    EXPECT_EQ(NodeList_get_length(zolt_sbmc_state_vars_get_translation_vars_pdx(vars)), c.pdx);
    EXPECT_EQ(NodeList_get_length(zolt_sbmc_state_vars_get_translation_vars_aux(vars)), c.aux);
  }
  // The operands of X, Y and Z have variables even as atoms; p of F p & G
  // p has both auxiliary variables; q of p U q its <<F q>>, numbered
  // after the U node (the right operand comes first).
  encode(node(AND, node(OP_FUTURE, p()), node(OP_GLOBAL, p())), true);
  EXPECT_NE(sbmc_node_info_get_aux_F_node(info(p())), Nil);
  EXPECT_NE(sbmc_node_info_get_aux_G_node(info(p())), Nil);
  EXPECT_EQ(sbmc_node_info_get_trans_vars(info(p())), nullptr);
  node_ptr pu = node(UNTIL, p(), q());
  encode(pu, true);
  const std::string id = std::to_string(zolt_sbmc_get_unique_id(env));
  EXPECT_EQ(text_of(tv(pu, 0)), id + "_#LTL_t0");
  EXPECT_EQ(text_of(sbmc_node_info_get_aux_F_node(info(q()))), id + "_#LTL_t1");
  EXPECT_EQ(sbmc_node_info_get_aux_F_node(info(p())), Nil);
  // Every node with all_trans_vars.
  node_ptr both = node(AND, p(), node(NOT, q()));
  encode(both, true, true);
  for (node_ptr n : {both, p(), q(), node(NOT, q())}) EXPECT_NE(sbmc_node_info_get_trans_vars(info(n)), nullptr);
}

TEST_F(ZoltSbmcEncodingTest, KindsThePassesRefuse) {
  const std::vector<std::pair<node_ptr, std::string>> cases = {
      {node(OP_GLOBAL, node(MOD, name("x"), number(3))),
       "sbmcTableauInc:[0-9]+:zolt_sbmc_init_LTL_info: unexpected non-boolean mod"},
      {node(OP_GLOBAL, node(PLUS, name("x"), number(1))), "sbmcTableauInc:[0-9]+: Something not yet implemented"},
  };
  for (const auto& refused : cases) {
    node_ptr f = refused.first;
    const std::string& message = refused.second;
    SCOPED_TRACE(text_of(f));
    drop();
    vars = zolt_sbmc_state_vars_create(env);
    SymbLayer_ptr own = SymbTable_create_layer(st, "refused", SYMB_LAYER_POS_BOTTOM);
    const std::string text = report([&] {
      map = zolt_sbmc_init_LTL_info(env, own, f, zolt_sbmc_state_vars_get_translation_vars_pd0(vars),
                                    zolt_sbmc_state_vars_get_translation_vars_pdx(vars),
                                    zolt_sbmc_state_vars_get_translation_vars_aux(vars), false, true);
    });
    EXPECT_THAT(text, testing::ContainsRegex(message));
    EXPECT_EQ(map, nullptr);
    SymbTable_remove_layer(st, own);
  }
  // The LTL information takes an implication; the state vector stops at it.
  node_ptr imp = node(IMPLIES, p(), q());
  encode(imp, true);
  EXPECT_THAT(report([&] { zolt_sbmc_init_state_vector(zenc, imp, map, 2, Nil, loop_exists); }),
              testing::ContainsRegex("sbmcTableauInc:[0-9]+: Formula not in NNF"));
  // So do the three unrolling passes, which need no state vector to see it.
  auto stops = [&](auto pass) {
    EXPECT_THAT(report([&] { NodeList_destroy(pass()); }),
                testing::ContainsRegex("sbmcTableauIncLTLformula:[0-9]+: Formula not in NNF"));
  };
  stops([&] { return zolt_sbmc_unroll_invariant_f(zenc, imp, 0, map, F(), l(0), last(0), loop_exists, true); });
  stops([&] { return zolt_sbmc_unroll_invariant_p(zenc, imp, 0, map, l(0), F(), true); });
  stops([&] { return zolt_sbmc_unroll_invariant_propositional(zenc, imp, 0, map, F(), l(0), true); });
}

TEST_F(ZoltSbmcEncodingTest, StateVectors) {
  node_ptr yp = node(OP_PREC, p());
  node_ptr guarded_in = node(OR, in(), node(NOT, in()));
  node_ptr f = node(AND, node(AND, yp, q()), node(OP_GLOBAL, node(OR, F(), guarded_in)));
  encode(f, true);
  vectors(1);
  node_ptr g = node(OP_GLOBAL, node(OR, F(), guarded_in));
  for (int t = 0; t <= zolt_sbmc_real_k(2); ++t) {
    SCOPED_TRACE(t);
    // A temporal operator reads its variables, an atom itself.
    EXPECT_EQ(tb(yp, t, 0), at(tv(yp, 0), t));
    EXPECT_EQ(tb(yp, t, 1), at(tv(yp, 1), t));
    EXPECT_EQ(tb(g, t, 0), at(tv(g, 0), t));
    EXPECT_EQ(tb(q(), t, 0), at(q(), t));
    // AND of depths 1 and 0: depth 1 reads q at its last depth.
    EXPECT_EQ(tb(node(AND, yp, q()), t, 1), conj(tb(yp, t, 1), at(q(), t)));
    // An input reads false at the last step of a path without loop, and so
    // does its negation.
    node_ptr guard = disj(neg(at(zolt_sbmc_state_vars_get_LastState_var(vars), t)), loop_exists);
    EXPECT_EQ(tb(in(), t, 0), conj(at(in(), t), guard));
    EXPECT_EQ(tb(node(NOT, in()), t, 0), conj(neg(conj(at(in(), t), guard)), guard));
    EXPECT_EQ(tb(node(OR, F(), guarded_in), t, 0), disj(F(), tb(guarded_in, t, 0)));
  }
  // A second pass at one time reuses the entry and writes the same values.
  array_t* entry = array_fetch(array_t*, sbmc_node_info_get_trans_bes(info(yp)), 3);
  ASSERT_TRUE(guarded([&] {
    zolt_sbmc_init_state_vector(zenc, f, map, 3, zolt_sbmc_state_vars_get_LastState_var(vars), loop_exists);
  }));
  EXPECT_EQ(array_fetch(array_t*, sbmc_node_info_get_trans_bes(info(yp)), 3), entry);
  EXPECT_EQ(tb(yp, 3, 1), at(tv(yp, 1), 3));
  // Without a LastState variable inputs are read as they are.
  ASSERT_TRUE(guarded([&] { zolt_sbmc_init_state_vector(zenc, f, map, 6, Nil, loop_exists); }));
  EXPECT_EQ(tb(in(), 6, 0), at(in(), 6));

  // A single atom has no translation variable: its vector is the atom.
  encode(p(), true);
  vectors(0);
  EXPECT_EQ(tb(p(), kE, 0), at(p(), kE));
  EXPECT_EQ(NodeList_get_length(zolt_sbmc_state_vars_get_translation_vars_pd0(vars)), 0);
}

TEST_F(ZoltSbmcEncodingTest, EqualVectorsInLoopAndSimplePaths) {
  node_ptr f = node(OP_GLOBAL, node(OP_PREC, p()));
  encode(f, true);
  NodeList_ptr list = NodeList_create();
  EXPECT_EQ(zolt_sbmc_equal_vectors_formula(zenc, list, 2, 4), T());
  NodeList_append(list, p());
  NodeList_append(list, name("n"));
  EXPECT_EQ(zolt_sbmc_equal_vectors_formula(zenc, list, 2, 4),
            conj(iff(at(p(), 2), at(p(), 4)), ExprMgr_equal(em, at(name("n"), 2), at(name("n"), 4), st)));
  NodeList_destroy(list);

  EXPECT_EQ(zolt_sbmc_build_InLoop_i(zenc, vars, inloop, 0), Nil);
  EXPECT_EQ(in_loop(0), F());
  // FALSE -> !l(1) folds to TRUE.
  EXPECT_EQ(zolt_sbmc_build_InLoop_i(zenc, vars, inloop, 1), T());
  EXPECT_EQ(in_loop(1), l(1));
  node_ptr c2 = zolt_sbmc_build_InLoop_i(zenc, vars, inloop, 2);
  EXPECT_EQ(c2, implies(l(1), neg(l(2))));
  EXPECT_EQ(in_loop(2), disj(l(1), l(2)));
  // Again: the constraint again, InLoop(2) as it was.
  EXPECT_EQ(zolt_sbmc_build_InLoop_i(zenc, vars, inloop, 2), c2);
  EXPECT_EQ(in_loop(2), disj(l(1), l(2)));
  // InLoop(4) needs InLoop(3): an internal error, not an array abort.
  EXPECT_THAT(report([&] { zolt_sbmc_build_InLoop_i(zenc, vars, inloop, 4); }),
              testing::ContainsRegex("sbmcTableauInc:[0-9]+: Should not happen"));
  zolt_sbmc_build_InLoop_i(zenc, vars, inloop, 3);
  EXPECT_EQ(in_loop(3), disj(disj(l(1), l(2)), l(3)));

  NodeList_append(zolt_sbmc_state_vars_get_simple_path_system_vars(vars), p());
  EXPECT_TRUE(taken(zolt_sbmc_SimplePaths(zenc, vars, inloop, 0)).empty());
  const std::vector<node_ptr> paths = taken(zolt_sbmc_SimplePaths(zenc, vars, inloop, 3));
  ASSERT_EQ(paths.size(), 3U);
  auto differ = [&](NodeList_ptr l, int j) {
    return neg(zolt_sbmc_equal_vectors_formula(zenc, l, zolt_sbmc_real_k(j), zolt_sbmc_real_k(3)));
  };
  for (int j = 0; j < 3; ++j) {
    node_ptr expected = disj(
        disj(disj(differ(zolt_sbmc_state_vars_get_simple_path_system_vars(vars), j), neg(iff(in_loop(j), in_loop(3)))),
             differ(zolt_sbmc_state_vars_get_translation_vars_pd0(vars), j)),
        conj(conj(in_loop(j), in_loop(3)), disj(differ(zolt_sbmc_state_vars_get_translation_vars_pdx(vars), j),
                                                differ(zolt_sbmc_state_vars_get_translation_vars_aux(vars), j))));
    EXPECT_EQ(paths[static_cast<std::size_t>(j)], expected) << j;
  }
  // The deeper variables and the auxiliary ones count only inside the loop.
  EXPECT_NE(text_of(paths[2]).find(text_of(tv(f, 0))), std::string::npos);
}

TEST_F(ZoltSbmcEncodingTest, TheStepsAnUnrollingCovers) {
  node_ptr f = node(OP_GLOBAL, node(OP_PREC, p()));
  encode(f, true);
  vectors(3);
  EXPECT_TRUE(invariant(3, 3).empty());
  const std::vector<node_ptr> zero = joined(future(0), past(0));
  EXPECT_TRUE(same_set(invariant(-1, 0), zero));
  EXPECT_TRUE(same_set(invariant(-1000, 0), zero));
  EXPECT_TRUE(same_set(invariant(1, 3), joined(joined(future(2), past(2)), joined(future(3), past(3)))));
  // Step 4 reads the state vector of step 5, never built, and InLoop(4):
  // internal errors, not array aborts.
  EXPECT_THAT(
      report([&] {
        NodeList_destroy(zolt_sbmc_unroll_invariant_f(zenc, f, 4, map, in_loop(3), l(4), last(4), loop_exists, true));
      }),
      testing::ContainsRegex("sbmcTableauIncLTLformula:[0-9]+: Should not happen"));
  EXPECT_THAT(report([&] {
                NodeList_destroy(zolt_sbmc_unroll_invariant(zenc, f, 3, 4, vars, inloop, map, loop_exists, true));
              }),
              testing::ContainsRegex("sbmcTableauIncLTLformula:[0-9]+: Should not happen"));
}

TEST_F(ZoltSbmcEncodingTest, StepZeroStartsEveryOperator) {
  node_ptr fp = node(OP_FUTURE, p());
  node_ptr gq = node(OP_GLOBAL, q());
  node_ptr yp = node(OP_PREC, p());
  node_ptr zq = node(OP_NOTPRECNOT, q());
  node_ptr since = node(SINCE, p(), yp);
  node_ptr trigger = node(TRIGGERED, p(), q());
  node_ptr hp = node(OP_HISTORICAL, yp);
  node_ptr oq = node(OP_ONCE, q());
  node_ptr f = node(AND, node(AND, node(AND, fp, gq), node(AND, yp, zq)),
                    node(AND, node(AND, since, trigger), node(AND, hp, oq)));
  encode(f, true);
  vectors(0);
  const std::vector<node_ptr> fut = future(0);
  auto has = [&](const std::vector<node_ptr>& list, node_ptr c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  EXPECT_TRUE(has(fut, iff(aux_F(p(), 2), F())));
  EXPECT_TRUE(has(fut, iff(aux_G(q(), 2), T())));
  const std::vector<node_ptr> pas = past(0);
  std::vector<node_ptr> expected;
  for (int d = 0; d <= 1; ++d) {
    expected.push_back(iff(step(yp, 0, d), F()));
    expected.push_back(iff(step(zq, 0, d), T()));
    // q has variables as the operand of Z.
    expected.push_back(iff(step(trigger, 0, d), step(q(), 0, 0)));
    expected.push_back(iff(step(oq, 0, d), step(q(), 0, 0)));
  }
  for (int d = 0; d <= 2; ++d) {
    expected.push_back(iff(step(since, 0, d), step(yp, 0, 0)));
    expected.push_back(iff(step(hp, 0, d), step(yp, 0, 0)));
  }
  // The strengthening of H and O folds to TRUE at step 0, InLoop(0) being
  // FALSE: two per lower depth.
  for (int k = 0; k < 2 * 2 + 2 * 1; ++k) expected.push_back(T());
  EXPECT_TRUE(same_set(pas, expected));
}

TEST_F(ZoltSbmcEncodingTest, FutureConstraintsOfOneStep) {
  const int i = 2;
  // G p with past depth 0: its step equivalence and the link to <<G p>>;
  // the rest is p's auxiliary variable and G's binding to L.
  node_ptr gp = node(OP_GLOBAL, p());
  encode(gp, false);
  vectors(i);
  const std::vector<node_ptr> g_own = {iff(step(gp, i, 0), conj(at(p(), 4), step(gp, i + 1, 0))),
                                       implies(step(gp, i, 0), aux_G(p(), 4))};
  const std::vector<node_ptr> p_aux = {iff(aux_G(p(), 4), conj(aux_G(p(), 3), disj(neg(in_loop(i)), at(p(), 4)))),
                                       implies(aux_G(p(), kE), aux_G(p(), 4))};
  EXPECT_TRUE(same_set(future(i), joined(joined(g_own, p_aux), {binding(gp, i, 0)})));
  // Without strengthening: no link to <<G p>>, none of <<G p>> to its E
  // copy.
  EXPECT_TRUE(same_set(future(i, false), {g_own[0], p_aux[0], binding(gp, i, 0)}));
  EXPECT_TRUE(past(i).empty());

  // F p: an atom without translation variables gives only its auxiliary
  // constraints; the propositional variant leaves F out but binds it.
  node_ptr fp = node(OP_FUTURE, p());
  encode(fp, true);
  vectors(i);
  const std::vector<node_ptr> p_f = {iff(aux_F(p(), 4), disj(aux_F(p(), 3), conj(in_loop(i), at(p(), 4)))),
                                     implies(aux_F(p(), 4), aux_F(p(), kE))};
  EXPECT_TRUE(same_set(future(i), joined(joined({iff(step(fp, i, 0), disj(at(p(), 4), step(fp, i + 1, 0))),
                                                 implies(aux_F(p(), 4), step(fp, i, 0))},
                                                p_f),
                                         {binding(fp, i, 0)})));
  EXPECT_TRUE(same_set(propositional(i), joined(p_f, {binding(fp, i, 0)})));

  // G of a past formula (depth 1): monotone along the depths inside the
  // loop, and agreeing with the E state below the last depth.
  node_ptr gy = node(OP_GLOBAL, node(OP_PREC, p()));
  encode(gy, true);
  vectors(i);
  const std::vector<node_ptr> got = future(i);
  for (node_ptr c : {implies(in_loop(i), implies(step(gy, i, 0), step(gy, i, 1))),
                     implies(step(gy, i, 0), tb(gy, kE, 0)), implies(step(gy, i, 1), aux_G(node(OP_PREC, p()), 4))}) {
    EXPECT_NE(std::find(got.begin(), got.end(), c), got.end()) << text_of(c);
  }
  EXPECT_EQ(std::find(got.begin(), got.end(), implies(step(gy, i, 1), tb(gy, kE, 1))), got.end());

  // U, V and X, over an input with translation variables (the operand of
  // X): its atom constraint carries the last-state guard, the
  // propositional variant's does not.
  node_ptr xi = node(OP_NEXT, in());
  node_ptr u = node(UNTIL, p(), xi);
  node_ptr v = node(RELEASES, q(), u);
  encode(v, false);
  vectors(i);
  const std::vector<node_ptr> uvx = future(i);
  node_ptr guard = disj(neg(last(i)), loop_exists);
  for (node_ptr c : {iff(step(xi, i, 0), step(in(), i + 1, 0)), iff(step(in(), i, 0), conj(at(in(), 4), guard)),
                     iff(step(u, i, 0), disj(step(xi, i, 0), conj(at(p(), 4), step(u, i + 1, 0)))),
                     iff(step(v, i, 0), conj(step(u, i, 0), disj(at(q(), 4), step(v, i + 1, 0))))}) {
    EXPECT_NE(std::find(uvx.begin(), uvx.end(), c), uvx.end()) << text_of(c);
  }
  const std::vector<node_ptr> prop = propositional(i);
  EXPECT_NE(std::find(prop.begin(), prop.end(), iff(step(in(), i, 0), at(in(), 4))), prop.end());
}

TEST_F(ZoltSbmcEncodingTest, PastConstraintsOfOneStep) {
  const int i = 2;
  node_ptr yp = node(OP_PREC, p());
  // Depth 0: the previous step, and the same through the loop.
  encode(yp, false);
  vectors(i);
  EXPECT_TRUE(same_set(past(i), {iff(step(yp, i, 0), step(p(), i - 1, 0)),
                                 iff(step(yp, i, 0), ite(l(i), tb(p(), kE, 0), step(p(), i - 1, 0)))}));
  // Depth 1: depth 0 is the previous step, depth 1 the E state at a loop
  // start, and the extra constraint at depth 1 is the same again.
  encode(yp, true);
  vectors(i);
  node_ptr deeper = iff(step(yp, i, 1), ite(l(i), tb(p(), kE, 0), step(p(), i - 1, 0)));
  EXPECT_TRUE(same_set(past(i), {iff(step(yp, i, 0), step(p(), i - 1, 0)), deeper, deeper}));

  // H Y p (depth 2): B and C of the table, then two strengthening
  // constraints per lower depth.
  node_ptr hy = node(OP_HISTORICAL, yp);
  encode(hy, true);
  vectors(i);
  auto a = [&](int d) { return step(yp, i, d); };
  std::vector<node_ptr> h = {
      iff(step(hy, i, 0), conj(a(0), step(hy, i - 1, 0))),
      iff(step(hy, i, 1), conj(a(1), ite(l(i), tb(hy, kE, 0), step(hy, i - 1, 1)))),
      iff(step(hy, i, 2), conj(a(1), ite(l(i), tb(hy, kE, 1), step(hy, i - 1, 2)))),
      iff(step(hy, i, 2), conj(a(1), ite(l(i), tb(hy, kE, 2), step(hy, i - 1, 2)))),
  };
  const std::vector<node_ptr> y_of_p = {iff(a(0), step(p(), i - 1, 0)),
                                        iff(a(1), ite(l(i), tb(p(), kE, 0), step(p(), i - 1, 0))),
                                        iff(a(1), ite(l(i), tb(p(), kE, 0), step(p(), i - 1, 0)))};
  EXPECT_TRUE(same_set(past(i, false), joined(h, y_of_p)));
  for (int m = 0; m < 2; ++m) {
    h.push_back(implies(in_loop(i), implies(step(hy, i, m + 1), step(hy, i, m))));
    h.push_back(implies(in_loop(i), implies(tb(hy, kE, m), step(hy, i, m))));
  }
  EXPECT_TRUE(same_set(past(i), joined(h, y_of_p)));

  // p S q, p T q and O q at depth 1 over Y q.
  node_ptr yq = node(OP_PREC, q());
  node_ptr s = node(SINCE, p(), yq);
  node_ptr t = node(TRIGGERED, p(), yq);
  node_ptr o = node(OP_ONCE, q());
  encode(node(AND, node(AND, s, t), o), true);
  vectors(i);
  const std::vector<node_ptr> got = past(i);
  auto b = [&](int d) { return step(yq, i, d); };
  const std::vector<node_ptr> wanted = {
      iff(step(s, i, 1), disj(b(1), conj(at(p(), 4), ite(l(i), tb(s, kE, 0), step(s, i - 1, 1))))),
      iff(step(s, i, 2), disj(b(1), conj(at(p(), 4), ite(l(i), tb(s, kE, 2), step(s, i - 1, 2))))),
      iff(step(t, i, 0), conj(b(0), disj(at(p(), 4), step(t, i - 1, 0)))),
      // q has variables as the operand of Y q.
      iff(step(o, i, 1), disj(step(q(), i, 0), ite(l(i), tb(o, kE, 0), step(o, i - 1, 1)))),
      iff(step(o, i, 1), disj(step(q(), i, 0), ite(l(i), tb(o, kE, 1), step(o, i - 1, 1)))),
      implies(in_loop(i), implies(step(o, i, 0), step(o, i, 1))),
      implies(in_loop(i), implies(step(o, i, 0), tb(o, kE, 0)))};
  for (node_ptr c : wanted) EXPECT_NE(std::find(got.begin(), got.end(), c), got.end()) << text_of(c);
}

TEST_F(ZoltSbmcEncodingTest, BaseConstraintsAtTheEAndLStates) {
  // F p with past depth 0: the link to <<F p>> on a loop, the step from E
  // to L, <<F p>> back to F p, and an all-false L without a loop; only the
  // first and the last without strengthening.
  node_ptr fp = node(OP_FUTURE, p());
  encode(fp, false);
  vectors(0);
  const std::vector<node_ptr> f_loop = {implies(loop_exists, implies(tb(fp, kE, 0), aux_F(p(), kE))),
                                        implies(neg(loop_exists), neg(tb(fp, kL, 0)))};
  EXPECT_TRUE(same_set(base(), joined(f_loop, {iff(tb(fp, kE, 0), disj(at(p(), kE), tb(fp, kL, 0))),
                                               implies(aux_F(p(), kE), tb(fp, kE, 0))})));
  EXPECT_TRUE(same_set(base(false), f_loop));
  // G p: the dual links.
  node_ptr gp = node(OP_GLOBAL, p());
  encode(gp, false);
  vectors(0);
  EXPECT_TRUE(
      same_set(base(), {implies(loop_exists, implies(aux_G(p(), kE), tb(gp, kE, 0))),
                        iff(tb(gp, kE, 0), conj(at(p(), kE), tb(gp, kL, 0))), implies(tb(gp, kE, 0), aux_G(p(), kE)),
                        implies(neg(loop_exists), neg(tb(gp, kL, 0)))}));

  // X of an input and of an atom: both operands have variables; the input
  // has no E value of its own, so only the atom p is tied to p at E. The
  // successor of E is L one pass further; without past depth the same.
  node_ptr xi = node(OP_NEXT, in());
  node_ptr xp = node(OP_NEXT, p());
  node_ptr both = node(AND, xi, xp);
  encode(both, false);
  vectors(0);
  const std::vector<node_ptr> got = base();
  for (node_ptr c : {iff(tb(xi, kE, 0), tb(in(), kL, 0)), iff(tb(xp, kE, 0), tb(p(), kL, 0)),
                     iff(tb(p(), kE, 0), at(p(), kE)), implies(neg(loop_exists), neg(tb(in(), kL, 0)))}) {
    EXPECT_NE(std::find(got.begin(), got.end(), c), got.end()) << text_of(c);
  }
  for (node_ptr c : got) EXPECT_EQ(text_of(c).find(text_of(at(in(), kE))), std::string::npos) << text_of(c);

  // Past depth 2 under F: monotone along the depths at E, and the step
  // from E to L one pass further, the last pass onto itself.
  node_ptr fy = node(OP_FUTURE, node(OP_PREC, node(OP_PREC, p())));
  encode(fy, true);
  vectors(0);
  const std::vector<node_ptr> deep = base();
  node_ptr yy = car(fy);
  for (node_ptr c :
       {iff(tb(fy, kE, 0), disj(tb(yy, kE, 0), tb(fy, kL, 1))), iff(tb(fy, kE, 2), disj(tb(yy, kE, 2), tb(fy, kL, 2))),
        implies(tb(fy, kE, 2), tb(fy, kE, 1)), implies(tb(fy, kE, 1), tb(fy, kE, 0)),
        implies(loop_exists, implies(tb(fy, kE, 2), aux_F(yy, kE)))}) {
    EXPECT_NE(std::find(deep.begin(), deep.end(), c), deep.end()) << text_of(c);
  }
  // Y has nothing at E: the past unrolling defines it step by step.
  for (node_ptr c : deep) {
    for (int d = 0; d <= 2; ++d) EXPECT_FALSE(node_get_type(c) == IFF && car(c) == tb(yy, kE, d)) << text_of(c);
  }
}

TEST_F(ZoltSbmcEncodingTest, KDependentConstraintsCloseThePathAtTheBound) {
  node_ptr gy = node(OP_GLOBAL, node(OP_PREC, p()));
  encode(gy, true);
  NodeList_append(zolt_sbmc_state_vars_get_simple_path_system_vars(vars), p());
  NodeList_append(zolt_sbmc_state_vars_get_simple_path_system_vars(vars), name("n"));
  vectors(2);
  node_ptr yp = car(gy);
  // At k = 0: no loop after step 0, E a copy of step 0, and LoopExists
  // with InLoop(0), FALSE; then the formula's, G's own first.
  const std::vector<node_ptr> zero = dependent(0);
  ASSERT_GE(zero.size(), 3U);
  EXPECT_EQ(zero[0], iff(l(1), F()));
  EXPECT_EQ(zero[1],
            conj(conj(T(), iff(at(p(), kE), at(p(), 2))), ExprMgr_equal(em, at(name("n"), kE), at(name("n"), 2), st)));
  EXPECT_EQ(zero[2], iff(loop_exists, F()));
  std::vector<node_ptr> formula_part(zero.begin() + 3, zero.end());
  std::vector<node_ptr> expected;
  // p has variables as the operand of Y.
  expected.push_back(iff(tb(p(), kE, 0), step(p(), 0, 0)));
  expected.push_back(iff(step(p(), 1, 0), tb(p(), kL, 0)));
  for (node_ptr n : {yp, gy}) {
    for (int d = 0; d <= 1; ++d) expected.push_back(iff(tb(n, kE, d), step(n, 0, d)));
    // Depth 1 is the last: step k + 1 at depths 0 and 1 is L at depth 1.
    expected.push_back(iff(step(n, 1, 0), tb(n, kL, 1)));
    expected.push_back(iff(step(n, 1, 1), tb(n, kL, 1)));
  }
  expected.push_back(iff(aux_G(yp, kE), aux_G(yp, 2)));
  EXPECT_TRUE(same_set(formula_part, expected));
  // At k = 2 the same over steps 2 and 3 and InLoop(2).
  const std::vector<node_ptr> two = dependent(2);
  ASSERT_GE(two.size(), 3U);
  EXPECT_EQ(two[0], iff(l(3), F()));
  EXPECT_EQ(two[2], iff(loop_exists, in_loop(2)));
  EXPECT_NE(std::find(two.begin(), two.end(), iff(aux_G(yp, kE), aux_G(yp, 4))), two.end());
  // Bound 3 needs InLoop(3) and step 4's vector: an internal error.
  EXPECT_THAT(report([&] { NodeList_destroy(zolt_sbmc_dependent(zenc, gy, 3, vars, inloop, loop_exists, map)); }),
              testing::ContainsRegex("sbmcTableauIncLTLformula:[0-9]+: Should not happen"));
}

TEST_F(ZoltSbmcEncodingTest, TheBaseAndKDependentPassesTakeModByTwoAsAnAtom) {
  node_ptr mod2 = node(MOD, name("x"), number(2));
  node_ptr f = node(OP_NEXT, mod2);
  encode(f, true);
  vectors(0);
  const std::vector<node_ptr> got = base();
  EXPECT_NE(std::find(got.begin(), got.end(), iff(tb(mod2, kE, 0), at(mod2, kE))), got.end());
  EXPECT_FALSE(dependent(0).empty());
  // MOD by anything else, connectives outside negation normal form and
  // kinds no pass knows stop both passes.
  encode(node(IMPLIES, p(), q()), true);
  const struct {
    node_ptr f;
    const char* base;
    const char* dependent;
  } refused[] = {
      {node(OP_NEXT, node(MOD, name("x"), number(3))), ":[0-9]+:zolt_sbmc_unroll_base: unexpected non-boolean mod",
       ":[0-9]+:zolt_sbmc_formula_dependent: unexpected non-boolean mod"},
      {node(IMPLIES, p(), q()), ":[0-9]+: Formula not in NNF", ":[0-9]+: Formula not in NNF"},
      {node(PLUS, name("x"), number(1)), ":[0-9]+: Something not yet implemented",
       ":[0-9]+: Something not implemented"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(text_of(r.f));
    EXPECT_THAT(report([&] { NodeList_destroy(zolt_sbmc_unroll_base(zenc, r.f, map, loop_exists, true)); }),
                testing::ContainsRegex(std::string("sbmcTableauIncLTLformula") + r.base));
    EXPECT_THAT(report([&] { NodeList_destroy(zolt_sbmc_formula_dependent(zenc, r.f, 0, map)); }),
                testing::ContainsRegex(std::string("sbmcTableauIncLTLformula") + r.dependent));
  }
}

TEST_F(ZoltSbmcEncodingTest, EveryPassTracesWhatItBuildsAtVerbositySix) {
  // Every operator, an input under a negation and as X's operand, and the
  // constants: each trace line of the passes is printed once at least.
  node_ptr f = node(AND, node(AND, node(UNTIL, p(), node(OP_NEXT, in())), node(RELEASES, q(), node(OP_GLOBAL, p()))),
                    node(AND, node(AND, node(OP_FUTURE, node(OP_PREC, p())), node(OP_HISTORICAL, node(OP_ONCE, q()))),
                         node(AND, node(SINCE, node(OR, T(), p()), node(OP_NOTPRECNOT, q())),
                              node(TRIGGERED, node(NOT, in()), node(AND, F(), node(NOT, q()))))));
  set_verbose_level(opts, 6);
  std::string errors;
  // With and without variables for every node: the connectives and
  // constants give constraints only with.
  const std::string text = teld_logged(env, [&] {
    for (bool all : {false, true}) {
      encode(f, true, all);
      vectors(2);
      NodeList_destroy(zolt_sbmc_unroll_invariant(zenc, f, -1, 2, vars, inloop, map, loop_exists, true));
      NodeList_destroy(zolt_sbmc_SimplePaths(zenc, vars, inloop, 2));
      propositional(1);
      base();
      dependent(1);
    }
    errors = err_text();
  });
  set_verbose_level(opts, 0);
  for (const char* line : {"Computing the past depth information and allocating variables for ",
                           "Initializing state vector at time L\n",
                           "Initializing state vector at time E\n",
                           "Initializing state vector at time 3\n",
                           "Constructed InLoop_0 := FALSE: FALSE\n",
                           "Created the constraint (InLoop_0 => !l_1): TRUE\n",
                           "Constructed InLoop_1 := InLoop_0 | l_1: ",
                           "Unrolling k-invariant future stuff at time 2\n",
                           "Unrolling k-invariant past stuff at time 2\n",
                           "Created SimplePath_{1,2}: ",
                           " Doing binding to L for ",
                           "  <<F f>>_0 <=> FALSE: ",
                           "  <<G f>>_2 <=> <<G f>>_1 & (!InLoop_2 | [[f]]_2^0): ",
                           "  [[TRUE]]_1^0 <=> TRUE: ",
                           "  [[FALSE]]_E^0 := FALSE: FALSE\n",
                           "  at depth 1: ",
                           "  [[f & g]]_2^0 <=> [[f]]_2^0 & [[g]]_2^0: ",
                           "  InLoop_1 => ([[Of]]_1^0 => [[Of]]_1^1): ",
                           "  Adding constraint at depth 2: ",
                           " The past depth of ",
                           "Creating the base constraints\n",
                           "  [[p]]_E^0 <=> p_E: ",
                           "  [[TRUE]]_E^0 <=> TRUE: ",
                           "  [[FALSE]]_E^0 <=> FALSE: ",
                           "  [!f]]_E^0 <=> ![[f]]_E^0: \n",
                           "  [[f | g]]_E^0 <=> [[f]]_E^0 | [[g]]_E^0: \n",
                           "  [[f & g]]_E^0 <=> [[f]]_E^0 & [[g]]_E^0: \n",
                           " [[Xf]]_E^0 <=> [[f]]_L^min(0+1,0): ",
                           "  LoopExists => ([[fUg]]_E^0 => <<Fg>>_E): ",
                           "  [[fRg]]_E^0 <=> [[g]]_E^0 & ([[f]]_E^0 | [[fRg]]_L^min(1,0)): ",
                           "  [[Gf]]_E^0 => <<Gf>>_E): ",
                           "   <<Ff>>_E => [[Ff]]_E^1: ",
                           " [[Ff]]_E^1 => [[Ff]]_E^0: ",
                           " [[Hf]]_E^1 => [[Hf]]_E^0: ",
                           " [[Of]]_E^0 => [[Of]]_E^1: ",
                           "  !LoopExists => ([[f]]_L^0 <=> FALSE): ",
                           "Forced (l_2 <=> FALSE): ",
                           "Forced (s_E = s_1): ",
                           "Forced (LoopExists <=> InLoop_1): ",
                           "Creating the formula specific k-dependent constraints for k=1\n",
                           "  ([[f]]_E^0 <=> [[f]]_1^0): ",
                           "  ([[f]]_2^1 <=> [[f]]_L^1): ",
                           "  <<Ff>>_E <=> <<Ff>>_1: ",
                           "  <<Gf>>_E <=> <<Gf>>_1: "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_NE(errors.find("Unrolling k-invariant propositional stuff at time 1\n"), std::string::npos) << errors;
}

}  // namespace
