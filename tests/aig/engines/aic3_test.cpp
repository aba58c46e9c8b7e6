// Abstraction-refinement IC3: the visible sets and the queries they shape,
// the check of abstract counterexamples, both refinements, and verdicts on
// the IC3 harness and on large circuits whose property needs few latches,
// against the explicit checker, IC3 and berkeley-abc's pdr; every stored
// counterexample replayed and every invariant checked on the concrete
// model.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "aig/engines/ic3/aic3.h"
#include "aig/engines/live/l2s.h"
#include "aig/sat/tinsatsolver.h"
#include "aig/model/unroll.h"
#include "aig_models.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using brenlox::AbsIC3;
using brenlox::Aig;
using brenlox::AigList;
using brenlox::AigManager;
using brenlox::IC3;
using brenlox::Model;
using brenlox::Options;
using brenlox::ProofObligation;
using brenlox::ProofObligationQueue;

class OpenAbsIC3 : public AbsIC3 {
 public:
  using AbsIC3::AbsIC3;
  using AbsIC3::abstraction_entries;
  using AbsIC3::cex_trace;
  using AbsIC3::depth;
  using AbsIC3::frames;
  using AbsIC3::get_next;
  using AbsIC3::initialize;
  using AbsIC3::is_cex;
  using AbsIC3::new_frame;
  using AbsIC3::num_refinements;
  using AbsIC3::rec_block_cube;
  using AbsIC3::refine_cex_bmc;
  using AbsIC3::refine_cex_ic3;
  using AbsIC3::visible;
  void ic3_next(const AigList& c, AigList* out) { IC3::get_next(c, out, 0); }
};

std::unique_ptr<Model> model_of(aiger* a) {
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

// The invariant checked by SAT on the concrete model: it holds initially,
// is closed under a step that meets the constraint and implies the
// property under the constraint.
std::string invariant_by_sat(Model& m, const LitLists& clauses) {
  AigManager& g = *m.aigmgr();
  Aig inv = g.aig_true();
  for (const auto& c : clauses) {
    Aig cl = g.aig_false();
    for (const unsigned long l : c)
      cl = AigManager::aig_not(g.aig_and(AigManager::aig_not(cl), AigManager::aig_not(l)));
    inv = g.aig_and(inv, cl);
  }
  brenlox::ModelUnroll u(&m, false);
  const Aig c = m.constraint();
  const Aig queries[3] = {g.aig_and(g.aig_and(m.init_relation(), c), AigManager::aig_not(inv)),
                          g.aig_and(g.aig_and(inv, c), AigManager::aig_not(u.unroll(inv, 1))),
                          g.aig_and(inv, AigManager::aig_not(m.prop_formula(0)))};
  const char* const what[3] = {"an initial state is outside", "not inductive", "not implying the property"};
  for (int i = 0; i < 3; ++i) {
    brenlox::TinsatSolver s(false, false);
    brenlox::CnfConv conv(&g, &s, false, false);
    s.add_clause(conv.clausify(queries[i]));
    if (s.solve({})) return what[i];
  }
  return "";
}

// A trace replayed by simulation: step 0's latches from the trace (absent
// ones at their constant reset), inputs from each step (absent ones 0); the
// given latches of every later step agree, the constraint holds at every
// step and the last step is bad.
std::string simulate(Model& m, const LitLists& trace) {
  if (trace.empty()) return "empty trace";
  const AigManager& g = *m.aigmgr();
  std::unordered_map<int, bool> val;
  auto idx = [](Aig v) { return int(AigManager::get_node(v)->left); };
  for (std::size_t t = 0; t < trace.size(); ++t) {
    std::unordered_map<int, bool> given;
    for (const unsigned long l : trace[t]) given[idx(AigManager::positive(l))] = !AigManager::is_negated(l);
    for (const Aig x : m.inputs()) val[idx(x)] = given.count(idx(x)) ? given[idx(x)] : false;
    for (const Aig x : m.statevars()) {
      if (t == 0) {
        const Aig iv = m.init_value(x);
        if (iv == g.aig_true() || iv == g.aig_false()) {
          val[idx(x)] = iv == g.aig_true();
          if (given.count(idx(x)) && given[idx(x)] != val[idx(x)]) return "step 0 is not initial";
        } else {
          val[idx(x)] = given.count(idx(x)) ? given[idx(x)] : false;
        }
      } else if (given.count(idx(x)) && given[idx(x)] != val[idx(x)]) {
        return "step " + std::to_string(t) + " disagrees with the simulation";
      }
    }
    auto eval = [&](Aig f) { return aig_test::eval(f, 0, &val); };
    if (!eval(m.constraint())) return "the constraint fails at step " + std::to_string(t);
    if (t + 1 == trace.size()) return eval(m.prop_formula(0)) ? "the last step is not bad" : "";
    std::unordered_map<int, bool> next;
    for (const Aig x : m.statevars()) next[idx(x)] = eval(m.next_value(x));
    for (const auto& [k, v] : next) val[k] = v;
  }
  return "";
}

// A large random circuit around a small property: a 3- or 4-bit counter
// with an enable input and a comparison as the bad state, beside 24 to 40
// latches of random logic that the property reads at most through one
// latch (sometimes not at all).
aiger* large_circuit(std::mt19937_64& rng) {
  aiger* a = aiger_init();
  const unsigned ni = 3, nc = 3 + unsigned(rng() % 2), nr = 24 + unsigned(rng() % 17);
  const unsigned nl = nc + nr;
  unsigned next = ni + nl + 1;
  for (unsigned i = 1; i <= ni; ++i) aiger_add_input(a, 2 * i, nullptr);
  auto land = [&](unsigned x, unsigned y) {
    const unsigned lhs = 2 * next++;
    aiger_add_and(a, lhs, x, y);
    return lhs;
  };
  auto counter = [&](unsigned i) { return 2 * (ni + 1 + i); };
  auto random_latch = [&](unsigned i) { return 2 * (ni + 1 + nc + i); };
  std::vector<unsigned> pool{2, 4, 6};
  for (unsigned i = 0; i < nr; ++i) pool.push_back(random_latch(i));
  for (unsigned k = 0; k < 3 * nr; ++k) {
    const unsigned x = pool[rng() % pool.size()] ^ unsigned(rng() & 1),
                   y = pool[rng() % pool.size()] ^ unsigned(rng() & 1);
    pool.push_back(land(x, y));
  }
  for (unsigned i = 0; i < nr; ++i)
    aiger_add_latch(a, random_latch(i), pool[rng() % pool.size()] ^ unsigned(rng() & 1), rng() % 2, nullptr);
  // The counter counts while input 1 holds and, now and then, while one
  // random latch holds too.
  unsigned carry = 2;
  if (rng() % 2) carry = land(carry, random_latch(unsigned(rng() % nr)));
  for (unsigned i = 0; i < nc; ++i) {
    const unsigned b = counter(i);
    // The right gate first, in a statement of its own (the order GCC took): as
    // arguments of one call the two gates would be numbered in the compiler's order.
    const unsigned right = land(b ^ 1, carry);
    const unsigned nxt = land(land(b, carry ^ 1) ^ 1, right ^ 1) ^ 1;
    carry = land(b, carry);
    aiger_add_latch(a, b, nxt, 0, nullptr);
  }
  // Bad: the counter at its top value, or (holding) at a value with the
  // top bit and a bit that the wrap below never allows.
  unsigned bad = 1;
  const unsigned top = (1u << nc) - 1 - unsigned(rng() % 2);
  for (unsigned i = 0; i < nc; ++i) bad = land(bad, counter(i) ^ unsigned(((top >> i) & 1) == 0));
  if (rng() % 2) bad = land(bad, 4);
  aiger_add_bad(a, bad, nullptr);
  return a;
}

TEST(AbsIc3Test, VisibleSetsShapeTheNextCubes) {
  auto m = model_of(aig_test::counter_circuit(3, 5, true));
  OpenAbsIC3 e(Options(), m.get(), 0);
  // Before the first frame there is no visible set: the statistics report
  // nothing visible.
  EXPECT_EQ(aig_test::prover_stat(e, "min_refinement_vars"), "0");
  EXPECT_EQ(aig_test::prover_stat(e, "max_refinement_vars"), "0");
  EXPECT_EQ(aig_test::prover_stat(e, "avg_refinement_vars"), "0");
  e.initialize();
  e.new_frame();
  e.new_frame();
  ASSERT_EQ(e.visible.size(), 2u);
  const AigList& l = m->statevars();
  const AigList cube{l[0], AigManager::aig_not(l[1]), l[2]};
  AigList abs, conc;
  e.get_next(cube, &abs, 0);
  EXPECT_EQ(abs, AigList(3, m->aigmgr()->aig_true()));
  for (const Aig x : l) e.visible[0].insert(x);
  abs.clear();
  e.get_next(cube, &abs, 0);
  e.ic3_next(cube, &conc);
  EXPECT_EQ(abs, conc);
  // A new frame starts with the latches of the frame below; the averages
  // round up.
  e.visible[1].clear();
  e.visible[1].insert(l[0]);
  e.visible[0].clear();
  e.new_frame();
  EXPECT_EQ(e.visible[2].size(), 1u);
  e.visible[2].insert(l[1]);
  EXPECT_EQ(aig_test::prover_stat(e, "avg_refinement_vars"), "1");
  EXPECT_EQ(aig_test::prover_stat(e, "min_refinement_vars"), "0");
  EXPECT_EQ(aig_test::prover_stat(e, "max_refinement_vars"), "2");
  e.visible.pop_back();
  EXPECT_EQ(aig_test::prover_stat(e, "avg_refinement_vars"), "1");
  // The order of the statistics: IC3's, the five of the abstraction, then
  // the time and memory.
  const brenlox::ProverStats st = e.get_stats();
  const std::size_t n = st.size();
  ASSERT_GE(n, 7u);
  const char* const tail[7] = {"num_refinements",     "refinement_time", "min_refinement_vars", "max_refinement_vars",
                               "avg_refinement_vars", "prove_time",      "memory_used_mb"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(st[n - 7 + std::size_t(i)].first, tail[i]);
  IC3 plain(Options(), m.get(), 0);
  const brenlox::ProverStats ps = plain.get_stats();
  for (std::size_t i = 0; i + 2 < ps.size(); ++i) EXPECT_EQ(st[i].first, ps[i].first);
}

TEST(AbsIc3Test, AbstractCounterexamplesAreCheckedAndRefined) {
  // A chain of depth + 2 obligations reaching frame 0 (obligations moved
  // up on the way) is refined like any other: a real counterexample may
  // only show up that way.
  auto m = model_of(aig_test::counter_circuit(3, 5, true));
  {
    // Unrolled once, the check asks for a path of two steps and a bad
    // successor: the counter cannot reach 5 so soon.
    Options o1;
    o1.ic3_unroll = 1;
    OpenAbsIC3 e(o1, m.get(), 0);
    e.initialize();
    e.new_frame();
    e.new_frame();
    ASSERT_EQ(e.depth, 1u);
    const AigList cube{m->statevars()[0]};
    ProofObligation a(&cube, 1, 1), b(&cube, 1, 2), c(&cube, 0, 3);
    c.next = &b;
    b.next = &a;
    ProofObligationQueue q;
    q.push(&c);
    EXPECT_FALSE(e.is_cex(q));
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(e.num_refinements, 1u);
    // The same chain refined again and again without any change (once all
    // latches are visible) ends the run past a bound: prove then answers
    // unknown.
    {
      OpenAbsIC3 r(o1, m.get(), 0);
      r.initialize();
      r.new_frame();
      r.new_frame();
      bool threw = false;
      for (unsigned i = 0; i < AbsIC3::kMaxUnrefined + 4 && !threw; ++i) {
        q.push(&c);
        try {
          EXPECT_FALSE(r.is_cex(q));
        } catch (...) {
          threw = true;
        }
      }
      EXPECT_TRUE(threw);
      EXPECT_EQ(r.visible[0].size(), m->statevars().size());
      while (!q.empty()) q.pop();
    }
    // A spurious abstract counterexample: the blocking run answers true
    // and one refinement is counted. Nothing is visible at first, so the
    // bad cube's predecessor chain reaches frame 0 abstractly.
    OpenAbsIC3 f(o1, m.get(), 0);
    f.initialize();
    f.new_frame();
    f.new_frame();
    AigList bad;
    for (const Aig x : m->statevars()) bad.push_back(AigManager::aig_not(x));
    bad[0] = m->statevars()[0];
    bad[2] = m->statevars()[2];
    EXPECT_TRUE(f.rec_block_cube(bad, 1));
    EXPECT_EQ(f.num_refinements, 1u);
  }
  // With "-ic3-unroll" 4 the first steps lie above the last frame: only
  // the steps in frames below it record abstraction entries. A real
  // counterexample has n + 1 steps and is given as a finite trace.
  {
    Options o;
    o.ic3_unroll = 4;
    auto c5 = model_of(aig_test::counter_circuit(3, 5, true));
    OpenAbsIC3 e(o, c5.get(), 0);
    e.initialize();
    e.new_frame();
    e.new_frame();
    const AigList cube{c5->statevars()[0]};
    ProofObligation top(&cube, 1, 1), low(&cube, 0, 2);
    low.next = &top;
    // L = 2, n = 5: steps in frames 4, 3, 2, 1 (concrete), then frame 0.
    EXPECT_FALSE(e.refine_cex_bmc(&low));
    EXPECT_EQ(e.abstraction_entries.size(), c5->statevars().size());
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 6u);
    EXPECT_EQ(simulate(*c5, trace), "");
  }
  // The inner refinement: with no bad cube left at its last frame it still
  // answers true and counts one refinement, making nothing visible.
  {
    Options o;
    o.aic3_ref_bmc = false;
    o.ic3_unroll = 0;
    auto safe = model_of(aig_test::counter_circuit(3, 6, true, 5));
    OpenAbsIC3 e(o, safe.get(), 0);
    e.initialize();
    e.new_frame();
    e.new_frame();
    const AigList cube{safe->statevars()[0]};
    ProofObligation top(&cube, 1, 1), low(&cube, 0, 2);
    low.next = &top;
    // Frame 1 already excludes the bad states: nothing to block.
    AigList b;
    for (std::size_t i = 0; i < 3; ++i)
      b.push_back(((6 >> i) & 1) ? safe->statevars()[i] : AigManager::aig_not(safe->statevars()[i]));
    e.frames[1].emplace_back(b);
    EXPECT_TRUE(e.refine_cex_ic3(&low));
    EXPECT_EQ(e.num_refinements, 1u);
    for (const auto& v : e.visible) EXPECT_TRUE(v.empty());
  }
  // A latch needed for frame 1 becomes visible in frame 0 and above, and
  // the inner run's lemma is handed over. x follows the input, which the
  // constraint keeps false; y only holds its value. Only under the
  // constraint does frame 1 follow from the initial states, so a query
  // without it would be satisfiable and name no latch.
  {
    aiger* a = aiger_init();
    aiger_add_input(a, 2, "i");
    aiger_add_latch(a, 4, 2, 0, "x");
    aiger_add_latch(a, 6, 6, 0, "y");
    aiger_add_constraint(a, 3, nullptr);
    aiger_add_bad(a, 4, nullptr);
    auto m = model_of(a);
    Options o;
    o.aic3_ref_bmc = false;
    o.ic3_unroll = 0;
    OpenAbsIC3 e(o, m.get(), 0);
    e.initialize();
    e.new_frame();
    e.new_frame();
    const AigList cube{m->statevars()[0]};
    ProofObligation top(&cube, 1, 1), low(&cube, 0, 2);
    low.next = &top;
    EXPECT_TRUE(e.refine_cex_ic3(&low));
    const Aig x = m->statevars()[0], y = m->statevars()[1];
    for (const auto& v : e.visible) {
      EXPECT_EQ(v.count(x), 1u);
      EXPECT_EQ(v.count(y), 0u);
    }
    ASSERT_EQ(e.frames[1].size(), 1u);
    EXPECT_EQ(e.frames[1][0].cube, AigList{x});
  }
}

TEST(AbsIc3Test, ObligationsHoldingInitialStatesAreCounterexamples) {
  // Over the abstraction an obligation above frame 0 may hold an initial
  // state; blocking it would exclude that state from the frames. It is
  // checked like a chain that reached frame 0; one without initial states
  // goes on to be blocked.
  auto m = model_of(aig_test::counter_circuit(3, 5, true));
  Options o;
  o.ic3_unroll = 1;
  OpenAbsIC3 e(o, m.get(), 0);
  e.initialize();
  for (int i = 0; i < 3; ++i) e.new_frame();
  const AigList& l = m->statevars();
  AigList zero, bad;
  for (const Aig x : l) zero.push_back(AigManager::aig_not(x));
  bad = {l[0], AigManager::aig_not(l[1]), l[2]};
  const AigList one{l[0]};
  ProofObligation top(&bad, 2, 1), init_ob(&zero, 1, 2), other(&one, 1, 3);
  init_ob.next = &top;
  other.next = &top;
  ProofObligationQueue q;
  q.push(&other);
  EXPECT_FALSE(e.is_cex(q));
  EXPECT_FALSE(q.empty());
  EXPECT_EQ(e.num_refinements, 0u);
  q.pop();
  q.push(&init_ob);
  EXPECT_FALSE(e.is_cex(q));
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(e.num_refinements, 1u);
  // Found by the random models (seed 4): the abstract engine proved a
  // violated property with a lemma that excluded an initial state.
  std::mt19937_64 rng(4 ^ 199);
  aiger_reset(aig_test::random_model_circuit(rng));
  auto v = model_of(aig_test::random_model_circuit(rng));
  ASSERT_GE(ExplicitModel(*v).distance(), 0);
  for (const bool ref_bmc : {true, false}) {
    Options ov;
    ov.aic3_ref_bmc = ref_bmc;
    AbsIC3 a(ov, v.get(), 0);
    ASSERT_EQ(a.prove(), 0) << ref_bmc;
    LitLists trace;
    a.get_counterexample_trace(&trace);
    EXPECT_EQ(simulate(*v, trace), "") << ref_bmc;
  }
}

struct Variant {
  const char* name;
  bool ref_bmc;
  int maxiter;
};

const Variant kVariants[] = {{"bmc refinement", true, 1},
                             {"bmc, cores to a fixpoint", true, 0},
                             {"bmc, three cores", true, 3},
                             {"ic3 refinement", false, 1}};

TEST(AbsIc3Test, VerdictsAgreeWithExplicitCheckerIc3AndAbc) {
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_aic3_abc");
  ASSERT_TRUE(dir.made());
  std::vector<std::unique_ptr<Model>> models;
  std::vector<int> expected;
  std::vector<bool> large;
  std::string commands;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 199);
    for (int i = 0; i < 30; ++i) {
      const bool big = i % 3 == 2;
      aiger* a = big ? large_circuit(rng) : aig_test::random_model_circuit(rng);
      const std::string path = dir.file(std::to_string(models.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path), path);
      commands += "read " + path + "; pdr; ";
      models.push_back(model_of(a));
      large.push_back(big);
      expected.push_back(big ? -1 : ExplicitModel(*models.back()).distance() < 0 ? 1 : 0);
    }
  }
  std::vector<int> abc_answers;
  if (abc) {
    abc_answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
    ASSERT_EQ(abc_answers.size(), models.size());
  }
  int runs = 0, proofs = 0, traces = 0, abc_agreed = 0, refinements = 0;
  unsigned long max_vars = 0, large_latches = 0;
  for (std::size_t i = 0; i < models.size(); ++i) {
    Model& m = *models[i];
    Options o;
    o.maxdepth = 60;
    IC3 ic3(o, &m, 0);
    const int want = ic3.prove();
    ASSERT_NE(want, 2) << "model " << i;
    if (expected[i] >= 0) {
      ASSERT_EQ(want, expected[i]) << "IC3, model " << i;
    }
    if (abc) {
      EXPECT_EQ(abc_answers[i], want) << "pdr, model " << i;
      abc_agreed += abc_answers[i] == want;
    }
    for (const std::size_t vi : {i % 4, (i + 1) % 4}) {
      const Variant& v = kVariants[vi];
      Options ov = o;
      ov.aic3_ref_bmc = v.ref_bmc;
      ov.aic3_ref_bmc_maxiter = v.maxiter;
      AbsIC3 e(ov, &m, 0);
      const int r = e.prove();
      ++runs;
      ASSERT_EQ(r, want) << v.name << ", model " << i;
      refinements += std::stoi(aig_test::prover_stat(e, "num_refinements"));
      if (large[i]) {
        max_vars = std::max(max_vars, std::stoul(aig_test::prover_stat(e, "max_refinement_vars")));
        large_latches = std::max<unsigned long>(large_latches, m.statevars().size());
      }
      if (r == 1) {
        ++proofs;
        LitLists inv;
        ASSERT_TRUE(e.get_final_invariant(&inv));
        EXPECT_EQ(invariant_by_sat(m, inv), "") << v.name << ", model " << i;
        continue;
      }
      LitLists trace;
      ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
      EXPECT_EQ(simulate(m, trace), "") << v.name << ", model " << i;
      ++traces;
    }
  }
  std::printf(
      "aic3: %d runs agreed with IC3 and the explicit checker (%d proofs with invariants checked by SAT, %d traces "
      "replayed, %d refinements; at most %lu visible latches on circuits of up to %lu); %s\n",
      runs, proofs, traces, refinements, max_vars, large_latches,
      abc ? ("berkeley-abc pdr agreed on " + std::to_string(abc_agreed) + " of " + std::to_string(models.size()) +
             " models")
                .c_str()
          : "berkeley-abc is not installed");
  EXPECT_GT(refinements, 0);
}

TEST(AbsIc3Test, LivenessThroughTheCounterAndTheInnerRun) {
  // Liveness with both refinements: the inner run works on a copy, so the
  // abstract engine's model gains only its own counter latches.
  int agreed = 0, lassos = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 1199);
    for (int i = 0; i < 12; ++i) {
      aiger* a = aig_test::random_live_circuit(rng);
      auto m = model_of(a);
      const ExplicitModel ex(*m);
      const bool bad = aig_test::has_fair_lasso(ex);
      auto check_lasso = [&](brenlox::Prover& p, const char* what) {
        LitLists trace;
        const int loop = p.get_counterexample_trace(&trace);
        // Literals of a copy's manager, taken by variable index.
        for (auto& st : trace) {
          for (unsigned long& l : st) {
            const Aig v = m->aigmgr()->aig_var(int(AigManager::get_node(l)->left));
            l = AigManager::is_negated(l) ? AigManager::aig_not(v) : v;
          }
        }
        EXPECT_EQ(ex.replay_lasso(trace, loop), "") << what << ", model " << i;
        ++lassos;
      };
      {
        // Through liveness to safety, aic3 as the inner engine.
        Options o;
        o.maxdepth = 60;
        o.l2s_kind = i % 3;
        brenlox::L2S e("aic3", o, m.get(), 0);
        ASSERT_EQ(e.prove(), bad ? 0 : 1) << "l2s-aic3, model " << i;
        if (bad) check_lasso(e, "l2s-aic3");
        ++agreed;
      }
      for (const bool ref_bmc : {true, false}) {
        Model copy(nullptr);
        m->copy_to(copy);
        const std::size_t before = copy.statevars().size();
        Options o;
        o.maxdepth = 60;
        o.aic3_ref_bmc = ref_bmc;
        AbsIC3 e(o, &copy, 0);
        ASSERT_EQ(e.prove(), bad ? 0 : 1) << "model " << i << (ref_bmc ? " bmc" : " ic3");
        EXPECT_EQ(copy.statevars().size(), before + e.get_klive_counter().latches.size());
        if (bad) check_lasso(e, ref_bmc ? "aic3, bmc refinement" : "aic3, ic3 refinement");
        ++agreed;
      }
    }
  }
  std::printf(
      "aic3 on liveness: %d runs (aic3 and l2s-aic3) agreed with the explicit lasso search, %d lassos replayed\n",
      agreed, lassos);
}

}  // namespace
