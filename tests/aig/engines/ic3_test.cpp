// IC3 on AIG models: the engine conventions it rests on (literal order,
// timers, the generator and shuffle, statistics texts), the frame store and
// obligation queue, its solvers, and its verdicts on random models against
// the explicit-state checker and berkeley-abc's pdr, with every trace
// replayed and every invariant checked by SAT and by enumeration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>

#include "aig/front/brenlox.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/graph/miscutils.h"
#include "aig/sat/tinsatsolver.h"
#include "aig_models.h"
#include "aig_sat_checks.h"
#include "teld_test_tmpdir.h"

namespace {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using brenlox::Aig;
using brenlox::AigList;
using brenlox::AigManager;
using brenlox::IC3;
using brenlox::Model;
using brenlox::Options;

// The engine with its protected parts reachable, and a record of the
// obligations it saw on top of its queue.
class OpenIC3 : public IC3 {
 public:
  using IC3::add_blocked_cube;
  using IC3::approx_limit;
  using IC3::cex_complete;
  using IC3::cex_trace;
  using IC3::depth;
  using IC3::frame_inactive;
  using IC3::frames;
  using IC3::generalize_iter;
  using IC3::generalize_mic;
  using IC3::get_bad_cube;
  using IC3::IC3;
  using IC3::implicate_init;
  using IC3::initialize;
  using IC3::is_blocked;
  using IC3::new_frame;
  using IC3::num_solve_calls;
  using IC3::opts;
  using IC3::print_frames;
  using IC3::solve;
  using IC3::solver_index_of_frame;
  using IC3::solvers;

  bool is_cex(brenlox::ProofObligationQueue& q) override {
    const brenlox::ProofObligation* p = q.top();
    // An obligation pursued again at a higher frame sits at the frame of
    // the obligation it leads to.
    if (p->next != nullptr && p->frame >= p->next->frame) ++repursued;
    return IC3::is_cex(q);
  }
  int repursued = 0;
};

TEST(Ic3ConventionsTest, LiteralOrderTimerShuffleAndStatistics) {
  AigManager g;
  const Aig x = g.aig_var(1), y = g.aig_var(2);
  EXPECT_FALSE(brenlox::aig_lt(x, AigManager::aig_not(x)));
  EXPECT_FALSE(brenlox::aig_lt(AigManager::aig_not(x), x));
  EXPECT_TRUE(brenlox::aig_lt(g.aig_true(), x));
  EXPECT_TRUE(brenlox::aig_lt(AigManager::aig_not(x), y));

  // A keeper over 1.5 and a scope of 0.25 s of CPU time leaves 1.75, also
  // when an exception leaves the scope.
  for (const bool thrown : {false, true}) {
    double counter = 1.5;
    try {
      brenlox::TimeKeeper t(&counter);
      const double start = brenlox::get_cpu_time_sec();
      while (brenlox::get_cpu_time_sec() - start < 0.25) {
      }
      if (thrown) throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_NEAR(counter, 1.75, 0.02) << thrown;
  }

  // The generator draws as jrand48 from the same 48-bit state.
  brenlox::Random r(42);
  unsigned short xsubi[3] = {42, 0, 0};
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r.draw(), uint32_t(jrand48(xsubi))) << i;
  // An empty vector draws nothing; one element draws once and stays.
  brenlox::Random s(42);
  std::vector<int> empty, one{7};
  brenlox::random_shuffle(s, empty);
  EXPECT_EQ(s.state, 42u);
  brenlox::random_shuffle(s, one);
  EXPECT_EQ(one, std::vector<int>{7});
  brenlox::Random t(42);
  t.draw();
  EXPECT_EQ(s.state, t.state);
  std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7}, sorted = items;
  brenlox::random_shuffle(s, items);
  EXPECT_NE(items, sorted);
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, sorted);

  // Statistics are written in the classic locale whatever the global one.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
  };
  const std::locale old = std::locale::global(std::locale(std::locale::classic(), new Comma));
  brenlox::ProverStats st;
  brenlox::add_stat(st, "t", 12.0);
  brenlox::add_stat(st, "z", 0.0);
  brenlox::add_stat(st, "n", 1234567u);
  std::locale::global(old);
  EXPECT_EQ(st[0].second, "12.000");
  EXPECT_EQ(st[1].second, "0.000");
  EXPECT_EQ(st[2].second, "1234567");
}

TEST(Ic3FramesTest, SubsumptionSignaturesAndQueueOrder) {
  AigManager g;
  std::vector<Aig> v;
  for (int i = 1; i <= 40; ++i) v.push_back(g.aig_var(i));
  const Aig a = v[0], b = AigManager::aig_not(v[1]);
  EXPECT_TRUE(brenlox::subsumes({}, {a, b}));
  EXPECT_FALSE(brenlox::subsumes({a, b}, {a}));
  EXPECT_TRUE(brenlox::subsumes({b, a}, {a, v[5], b}));
  EXPECT_FALSE(brenlox::subsumes({AigManager::aig_not(a)}, {a}));
  // Literals whose ids agree mod 32 share a signature bit: the literal
  // search still tells them apart.
  Aig c = 0, d = 0;
  for (const Aig x : v) {
    for (const Aig y : v) {
      if (x != y && AigManager::get_id(x) % 32 == AigManager::get_id(y) % 32) c = x, d = y;
    }
  }
  ASSERT_NE(c, 0u);
  const brenlox::FrameCube fc({c}), fd({d}), fcd({c, d}), fa({a});
  EXPECT_EQ(fc.abstraction, fd.abstraction);
  EXPECT_FALSE(fc.subsumes(fd));
  EXPECT_TRUE(fc.subsumes(fcd));
  EXPECT_FALSE(fcd.subsumes(fc));
  EXPECT_EQ(brenlox::FrameCube().abstraction, 0u);
  EXPECT_FALSE(fa.subsumes(fc));

  AigList cube;
  brenlox::ProofObligation p1(&cube, 2, 3), p2(&cube, 1, 4), p3(&cube, 3, 5), p4(&cube, 3, 7);
  p2.next = &p1;
  EXPECT_EQ(p2.length(), 2);
  brenlox::ProofObligationQueue q;
  for (brenlox::ProofObligation* p : {&p3, &p1, &p4, &p2}) q.push(p);
  std::vector<const brenlox::ProofObligation*> order;
  while (!q.empty()) {
    order.push_back(q.top());
    q.pop();
  }
  EXPECT_EQ(order, (std::vector<const brenlox::ProofObligation*>{&p2, &p1, &p4, &p3}));
}

// A blocked cube deactivates the cubes it subsumes in lower frames and
// compacts a frame once half its cubes are dead.
TEST(Ic3FramesTest, BlockedCubesSubsumeAndCompact) {
  aiger* a = aig_test::counter_circuit(3, 7, true);
  auto m = load_model(a);
  aiger_reset(a);
  OpenIC3 e(Options(), m.get(), 0);
  e.initialize();
  e.new_frame();
  e.new_frame();
  e.new_frame();
  const AigList& s = m->statevars();
  const Aig n0 = AigManager::aig_not(s[0]);
  AigList c1{n0, s[1]}, c2{n0, s[2]}, c0{n0};
  e.add_blocked_cube(c1, 1);
  e.add_blocked_cube(c2, 1);
  EXPECT_EQ(e.frames[1].size(), 2u);
  e.add_blocked_cube(c0, 2);
  // Both cubes of frame 1 died and the frame was compacted to nothing.
  EXPECT_EQ(e.frames[1].size(), 0u);
  EXPECT_EQ(e.frame_inactive[1], 0u);
  EXPECT_TRUE(e.is_blocked(c1, 1));
  EXPECT_TRUE(e.is_blocked(c1, 2));
  EXPECT_FALSE(e.is_blocked(c1, 3));
  EXPECT_FALSE(e.is_blocked({s[0]}, 1));
  // At frame 0 no scan happens.
  AigList z{s[0], s[1]};
  e.add_blocked_cube(z, 0);
  EXPECT_EQ(e.frames[0].size(), 1u);
}

// A solver that reports a chosen number of decisions per call.
class DecisionsSolver : public brenlox::TinsatSolver {
 public:
  DecisionsSolver() : TinsatSolver(false, false) {}
  uint64_t get_last_decisions() const override { return decisions; }
  uint64_t decisions = 0;
};

TEST(Ic3SolversTest, ApproximationLimitFollowsRecordedDecisions) {
  aiger* a = aig_test::counter_circuit(3, 7, true);
  auto m = load_model(a);
  aiger_reset(a);
  struct Case {
    int option;
    std::vector<uint64_t> recorded;
    unsigned long limit;
  };
  const Case cases[] = {
      {-10, {}, 10}, {-10, {5000}, 5000}, {-10, {10, 30}, 48}, {-100, {10, 30}, 100}, {7, {10, 30}, 7}};
  for (const Case& c : cases) {
    Options o;
    o.ic3_sat_approx = c.option;
    OpenIC3 e(o, m.get(), 0);
    brenlox::IC3Solver s;
    auto* d = new DecisionsSolver();
    s.sat.reset(d);
    d->add_clause(std::vector<brenlox::SatLit>{});
    for (const uint64_t n : c.recorded) {
      d->decisions = n;
      EXPECT_FALSE(e.solve(s, false, true));
    }
    // Approximate and unrecorded calls leave the figures alone.
    d->decisions = 1000000;
    EXPECT_FALSE(e.solve(s, true, true));
    EXPECT_FALSE(e.solve(s, false, false));
    EXPECT_EQ(e.approx_limit(), c.limit) << c.option << " " << c.recorded.size();
  }
}

TEST(Ic3SolversTest, FrameSolversWithinTheCap) {
  aiger* a = aig_test::counter_circuit(3, 7, true);
  auto m = load_model(a);
  aiger_reset(a);
  Options o;
  o.ic3_max_solvers = 2;
  OpenIC3 e(o, m.get(), 0);
  e.initialize();
  e.new_frame();
  e.new_frame();
  // Two frames, two frame solvers (plus the initial-state and property
  // solvers); frame 0 goes to the newer one.
  EXPECT_EQ(e.solvers.size(), 4u);
  EXPECT_EQ(e.solver_index_of_frame(0), 2u);
  for (int f = 2; f <= 6; ++f) {
    e.new_frame();
    ASSERT_EQ(e.solvers.size(), 4u);
    for (unsigned long j = 0; j + 1 < e.depth; ++j) EXPECT_EQ(e.solver_index_of_frame(j), 1u) << f << " " << j;
    EXPECT_EQ(e.solver_index_of_frame(e.depth - 1), 2u);
    EXPECT_EQ(e.solvers[2].first_frame, e.depth - 1);
  }
  Options u;
  u.ic3_max_solvers = 0;
  OpenIC3 f(u, m.get(), 0);
  f.initialize();
  for (int i = 0; i < 5; ++i) f.new_frame();
  EXPECT_EQ(f.solvers.size(), f.depth + 3);
  for (unsigned long j = 0; j < f.depth; ++j) EXPECT_EQ(f.solver_index_of_frame(j), j + 1);
}

TEST(Ic3Test, BoundsErrorsAndTheInitialCheck) {
  // Bad at 3 of a counter that counts every step: within the unrolling of
  // the initial check.
  aiger* a = aig_test::counter_circuit(3, 3, false);
  auto m = load_model(a);
  aiger_reset(a);
  ExplicitModel ex(*m);
  {
    OpenIC3 e(Options(), m.get(), 0);
    EXPECT_EQ(e.prove(), 0);
    EXPECT_EQ(e.depth, 0u);
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_EQ(ex.replay(trace), "");
    LitLists inv;
    EXPECT_FALSE(e.get_final_invariant(&inv));
    EXPECT_TRUE(inv.empty());
  }
  // Bad at step 1, after which the constraint fails: the path still
  // counts, although no path of the whole unrolling meets the constraint.
  aiger* late = aiger_init();
  aiger_add_latch(late, 2, 1, 0, nullptr);
  aiger_add_latch(late, 4, 2, 0, nullptr);
  aiger_add_constraint(late, 5, nullptr);
  aiger_add_bad(late, 2, nullptr);
  auto lm = load_model(late);
  aiger_reset(late);
  ASSERT_EQ(ExplicitModel(*lm).distance(), 1);
  for (const int unroll : {0, 4}) {
    Options o;
    o.ic3_unroll = unroll;
    OpenIC3 e(o, lm.get(), 0);
    EXPECT_EQ(e.prove(), 0) << unroll;
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 2u);
    EXPECT_EQ(ExplicitModel(*lm).replay(trace), "");
  }

  Options neg;
  neg.ic3_unroll = -1;
  EXPECT_EQ(aig_test::thrown_message<brenlox::Prover::error>([&] { IC3(neg, m.get(), 0); }),
            "negative value for option -ic3-unroll: -1");
  EXPECT_EQ(aig_test::thrown_message<brenlox::Prover::error>([&] { IC3(Options(), m.get(), 1); }), "no property 1");

  // A 6-bit counter failing at 63 is out of reach at depth 3.
  aiger* b = aig_test::counter_circuit(6, 63, true);
  auto deep = load_model(b);
  aiger_reset(b);
  Options o;
  o.maxdepth = 3;
  o.ic3_unroll = 0;
  OpenIC3 e(o, deep.get(), 0);
  EXPECT_EQ(e.prove(), 2);
  EXPECT_EQ(e.depth, 4u);
}

TEST(Ic3Test, StackModeDropsBlockedObligations) {
  int repursued[2] = {0, 0};
  for (const bool stack : {false, true}) {
    for (uint64_t seed : aig_test::seeds()) {
      std::mt19937_64 rng(seed);
      for (int i = 0; i < 20; ++i) {
        aiger* a = aig_test::random_model_circuit(rng);
        auto m = load_model(a);
        aiger_reset(a);
        Options o;
        o.ic3_stack = stack;
        o.ic3_unroll = 0;
        OpenIC3 e(o, m.get(), 0);
        const int r = e.prove();
        EXPECT_EQ(r == 1, ExplicitModel(*m).distance() < 0);
        repursued[stack] += e.repursued;
      }
    }
  }
  EXPECT_GT(repursued[0], 0);
  EXPECT_EQ(repursued[1], 0);
}

// The flat interface runs IC3 by default: a 3-bit counter whose bad value
// 7 is reachable, and one that wraps after 5.
TEST(Ic3Test, FlatInterfaceAnswers) {
  for (const unsigned long wrap : {0ul, 6ul}) {
    brenlox_prover* h = brenlox_new();
    aiger* a = aig_test::counter_circuit(3, 7, true, wrap);
    ASSERT_EQ(brenlox_init(h, a), 0);
    aiger_reset(a);
    ASSERT_EQ(brenlox_setopt(h, "-a", "ic3"), 0);
    EXPECT_EQ(brenlox_prove(h, 0), wrap == 0 ? 1 : 0) << brenlox_last_error_message(h);
    int* w = brenlox_witness(h);
    ASSERT_NE(w, nullptr);
    if (wrap == 0) {
      // The trace starts in the initial state: every latch 0 (AIGER
      // literals 4, 6 and 8 are the latches).
      for (int i = 0; w[i] != 0; ++i) EXPECT_TRUE(w[i] != 4 && w[i] != 6 && w[i] != 8) << w[i];
    }
    brenlox_free(w);
    char** st = brenlox_stats(h);
    ASSERT_NE(st, nullptr);
    EXPECT_STREQ(st[0], "num_solve_calls");
    for (int i = 0; st[i] != nullptr; ++i) brenlox_free(st[i]);
    brenlox_free(st);
    brenlox_delete(h);
  }
}

// Latches x, y, z, w with free initial values under the constraint
// not (x and y).
std::unique_ptr<Model> four_free_latches() {
  aiger* a = aiger_init();
  for (unsigned l = 2; l <= 8; l += 2) aiger_add_latch(a, l, l, l, nullptr);
  aiger_add_and(a, 10, 2, 4);
  aiger_add_constraint(a, 11, nullptr);
  aiger_add_bad(a, 10, nullptr);
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

TEST(Ic3GeneralizeTest, ImplicatesOneLiteralCubesAndLifting) {
  auto m = four_free_latches();
  const brenlox::AigList& v = m->statevars();
  {
    OpenIC3 e(Options(), m.get(), 0);
    e.initialize();
    e.new_frame();
    e.new_frame();
    // Only x and y together exclude the initial states; x at an even and y
    // at an odd position.
    AigList out;
    e.implicate_init({v[0], v[2], v[3], v[1]}, out);
    AigList want{v[0], v[1]};
    std::sort(want.begin(), want.end(), IC3::cube_lt);
    EXPECT_EQ(out, want);
  }
  // A one-literal cube comes back unchanged from both algorithms, at every
  // MIC level (levels from 8 on mark nothing).
  aiger* a = aig_test::counter_circuit(3, 7, true);
  auto c = load_model(a);
  aiger_reset(a);
  for (const int level : {-1, 0, 8, 31}) {
    Options o;
    o.ic3_indgen_mic = level >= 0;
    OpenIC3 e(o, c.get(), 0);
    e.initialize();
    e.new_frame();
    e.new_frame();
    e.new_frame();
    AigList cube{c->statevars()[2]};
    int k = 1;
    if (level < 0) {
      e.generalize_iter(cube, k);
    } else {
      e.generalize_mic(cube, k, level);
    }
    EXPECT_EQ(cube, AigList{c->statevars()[2]}) << level;
  }
  // "-ic3-cubegen-maxiter" 1: the bad-cube query and one lifting query.
  for (const int maxiter : {1, 32}) {
    Options o;
    o.ic3_cubegen_maxiter = maxiter;
    o.ic3_unroll = 0;
    OpenIC3 e(o, c.get(), 0);
    e.initialize();
    e.new_frame();
    e.new_frame();
    AigList cube;
    ASSERT_TRUE(e.get_bad_cube(&cube));
    if (maxiter == 1) {
      EXPECT_EQ(e.num_solve_calls, 2u);
    } else {
      EXPECT_GT(e.num_solve_calls, 2u);
    }
    // Bad is 7: the lifted cube keeps all three latches, positive.
    EXPECT_EQ(cube.size(), 3u);
  }
}

TEST(Ic3ResultsTest, StatisticsFramesInvariantsAndInitialClauses) {
  aiger* a = aig_test::counter_circuit(3, 7, true, 6);
  auto m = load_model(a);
  aiger_reset(a);
  const AigList& s = m->statevars();
  {
    // Never run: no entry that depends on a solve.
    Options o;
    o.ic3_sat_approx = 5;
    IC3 e(o, m.get(), 0);
    std::vector<std::string> names;
    for (const auto& x : e.get_stats()) names.push_back(x.first);
    EXPECT_EQ(names[0], "num_solve_calls");
    EXPECT_EQ(e.get_stats()[0].second, "0");
    EXPECT_EQ(std::count(names.begin(), names.end(), "num_solve_conflicts"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "num_solve_approx_calls"), 0);
  }
  {
    // The progress line of frames holding 2, 0 and 1 active cubes.
    Options o;
    o.verb = 1;
    OpenIC3 e(o, m.get(), 0);
    e.initialize();
    for (int i = 0; i < 4; ++i) e.new_frame();
    AigList c1{s[0], s[1], s[2]}, c2{s[0], AigManager::aig_not(s[1]), s[2]}, c3{AigManager::aig_not(s[0]), s[1], s[2]};
    e.add_blocked_cube(c1, 1);
    e.add_blocked_cube(c2, 1);
    e.add_blocked_cube(c3, 3);
    testing::internal::CaptureStdout();
    e.print_frames(3);
    e.print_frames(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   3 : 2 0 1\n ... : 2 0 1\n");
  }
  {
    // A proof without unrolling: exactly the clauses above the first empty
    // frame, and no SAT query for them.
    Options o;
    o.ic3_unroll = 0;
    OpenIC3 e(o, m.get(), 0);
    ASSERT_EQ(e.prove(), 1);
    LitLists want;
    bool taking = false;
    for (std::size_t i = 1; i <= e.depth; ++i) {
      if (taking) {
        for (const auto& fc : e.frames[i]) {
          if (!fc.active) continue;
          want.emplace_back();
          for (const Aig l : fc.cube) want.back().push_back(AigManager::aig_not(l));
        }
      }
      taking = taking || e.frames[i].size() == e.frame_inactive[i];
    }
    const uint32_t calls = e.num_solve_calls;
    LitLists inv;
    ASSERT_TRUE(e.get_final_invariant(&inv));
    EXPECT_EQ(inv, want);
    EXPECT_EQ(e.num_solve_calls, calls);
  }
  {
    // After an unknown answer there is no fixpoint and no invariant.
    Options o;
    o.maxdepth = 1;
    aiger* b = aig_test::counter_circuit(6, 63, true);
    auto deep = load_model(b);
    aiger_reset(b);
    IC3 e(o, deep.get(), 0);
    ASSERT_EQ(e.prove(), 2);
    LitLists inv;
    EXPECT_FALSE(e.get_final_invariant(&inv));
    EXPECT_TRUE(inv.empty());
  }
  {
    // x starts at 0 and stays; bad is x: no state reaches bad within the
    // unrolling, the frames stay empty and miss the property; a sub-run
    // completes the invariant.
    aiger* b = aiger_init();
    aiger_add_latch(b, 2, 2, 0, nullptr);
    aiger_add_bad(b, 2, nullptr);
    auto x = load_model(b);
    aiger_reset(b);
    Options o;
    o.verb = 1;
    IC3 e(o, x.get(), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(e.prove(), 1);
    LitLists inv;
    ASSERT_TRUE(e.get_final_invariant(&inv));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("completing final invariant with sub-IC3 call...\n"), std::string::npos) << out;
    EXPECT_EQ(inv, (LitLists{{AigManager::aig_not(x->statevars()[0])}}));
  }
  // Initial clauses are checked before they are trusted: one that the
  // initial states falsify, one that is not inductive, and a true one.
  struct Case {
    LitLists clauses;
    const char* error;
  };
  const Case cases[] = {
      {{{s[0]}}, "an initial clause does not hold in the initial states"},
      {{{AigManager::aig_not(s[0])}}, "the initial clauses are not inductive"},
      {{{AigManager::aig_not(s[1]), AigManager::aig_not(s[2])}}, ""},
  };
  for (const Case& c : cases) {
    IC3 e(Options(), m.get(), 0);
    e.set_initial_clauses(c.clauses);
    std::string msg;
    int r = -1;
    try {
      r = e.prove();
    } catch (const brenlox::Prover::error& err) {
      msg = err.what();
    }
    EXPECT_EQ(msg, c.error);
    if (*c.error == 0) {
      EXPECT_EQ(r, 1);
    }
  }
}

using aig_test::sat_check_invariant;

struct Variant {
  const char* name;
  void (*set)(Options&);
};

// The option space, each model running three of these in turn.
const Variant kVariants[] = {
    {"default", [](Options&) {}},
    {"unroll 0, two solvers, reset 20, syntactic order",
     [](Options& o) {
       o.ic3_unroll = 0;
       o.ic3_max_solvers = 2;
       o.ic3_sat_reset = 20;
       o.ic3_indgen_order = 0;
     }},
    {"no relative induction, no core, simple CNF",
     [](Options& o) {
       o.ic3_relind = false;
       o.ic3_indgen_core = false;
       o.cnf_algo = true;
     }},
    {"stack, one solver per frame, no preprocessing, unroll 1",
     [](Options& o) {
       o.ic3_stack = true;
       o.ic3_max_solvers = 0;
       o.sat_preproc = false;
       o.ic3_unroll = 1;
       o.solver = "tinsat-core";
     }},
    {"MIC with CTGs", [](Options& o) { o.ic3_indgen_mic = true; }},
    {"MIC without CTGs, random order",
     [](Options& o) {
       o.ic3_indgen_mic = true;
       o.ic3_indgen_mic_ctg = false;
       o.ic3_indgen_order = 2;
     }},
    {"MIC with up, unroll 0",
     [](Options& o) {
       o.ic3_indgen_mic = true;
       o.ic3_indgen_mic_up = 1;
       o.ic3_unroll = 0;
     }},
    {"MIC after iteration, cube generalisation in MIC, no abort, three solvers",
     [](Options& o) {
       o.ic3_indgen_mic = true;
       o.ic3_indgen_mic_iter = true;
       o.ic3_indgen_mic_cubegen = true;
       o.ic3_indgen_mic_down = 0;
       o.ic3_max_solvers = 3;
     }},
    {"no cube generalisation, random order, unroll 0",
     [](Options& o) {
       o.ic3_cubegen = false;
       o.ic3_indgen_order = 2;
       o.ic3_unroll = 0;
     }},
    {"single iteration, implicate marks, no cube generalisation, three solvers",
     [](Options& o) {
       o.ic3_indgen_iter_single = true;
       o.ic3_indgen_mic_up = 0;
       o.ic3_cubegen = false;
       o.ic3_max_solvers = 3;
     }},
};

// Two models of the wider sweep whose first cube leaves latches with a free
// initial value open: left unknown, the completing SAT query fixed their
// later values against the initial ones and the traces failed replay.
TEST(Ic3ResultsTest, TracesThroughFreeLatchesReplay) {
  struct Case {
    uint64_t seed;
    int index;
    std::size_t variant;
  };
  for (const Case& c : {Case{18, 19, 2}, Case{26, 13, 6}}) {
    std::mt19937_64 rng(c.seed);
    aiger* a = nullptr;
    for (int i = 0; i <= c.index; ++i) {
      if (a != nullptr) aiger_reset(a);
      a = aig_test::random_model_circuit(rng);
    }
    auto m = load_model(a);
    aiger_reset(a);
    Options o;
    kVariants[c.variant].set(o);
    IC3 e(o, m.get(), 0);
    ASSERT_EQ(e.prove(), 0);
    LitLists trace;
    ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(ExplicitModel(*m).replay(trace), "") << c.seed;
  }
}

TEST(Ic3Test, RandomModelsAgreeWithExplicitCheckerAndAbc) {
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_ic3_abc");
  ASSERT_TRUE(dir.made());
  std::vector<std::unique_ptr<Model>> models;
  std::vector<std::unique_ptr<ExplicitModel>> explicit_models;
  std::vector<int> expected;
  std::string commands;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int i = 0; i < 40; ++i) {
      aiger* a = aig_test::random_model_circuit(rng);
      const std::string path = dir.file(std::to_string(models.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path), path);
      commands += "read " + path + "; pdr; ";
      models.push_back(load_model(a));
      aiger_reset(a);
      explicit_models.push_back(std::make_unique<ExplicitModel>(*models.back()));
      expected.push_back(explicit_models.back()->distance() < 0 ? 1 : 0);
    }
  }
  std::vector<int> abc_answers;
  if (abc) {
    abc_answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
    ASSERT_EQ(abc_answers.size(), models.size());
  }
  int held = 0, agreed = 0, abc_agreed = 0, runs = 0;
  const std::size_t nv = std::size(kVariants);
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (abc) {
      EXPECT_EQ(abc_answers[i], expected[i]) << "model " << i;
      abc_agreed += abc_answers[i] == expected[i] ? 1 : 0;
    }
    for (const std::size_t vi : {i % nv, (i + 3) % nv, (i + 7) % nv}) {
      const Variant& v = kVariants[vi];
      Model& m = *models[i];
      const ExplicitModel& ex = *explicit_models[i];
      Options o;
      v.set(o);
      OpenIC3 e(o, &m, 0);
      const int r = e.prove();
      ++runs;
      ASSERT_EQ(r, expected[i]) << v.name << ", model " << i;
      agreed += 1;
      if (r == 1) {
        ++held;
        LitLists inv;
        ASSERT_TRUE(e.get_final_invariant(&inv));
        EXPECT_EQ(ex.check_invariant(inv), "") << v.name << ", model " << i;
        EXPECT_EQ(sat_check_invariant(m, inv), "") << v.name << ", model " << i;
        continue;
      }
      if (!e.cex_complete) {
        // The chain of obligations: every initial state of its first cube,
        // under the stored inputs, ends in a state from which a bad state
        // lies within the unrolling.
        const LitLists chain = e.cex_trace;
        int given = 0, mask = 0, matched = 0;
        for (const unsigned long l : chain[0]) {
          const int b = ex.latch_bit(AigManager::positive(l));
          if (b < 0) continue;
          mask |= 1 << b;
          if (!AigManager::is_negated(l)) given |= 1 << b;
        }
        for (const int s0 : ex.init) {
          if ((s0 & mask) != given) continue;
          ++matched;
          int s = s0;
          bool ok = true;
          for (std::size_t t = 0; t + 1 < chain.size() && ok; ++t) {
            int in = 0;
            for (const unsigned long l : chain[t]) {
              const int b = ex.input_bit(AigManager::positive(l));
              if (b >= 0 && !AigManager::is_negated(l)) in |= 1 << b;
            }
            ok = ex.constraint[std::size_t(s) * ex.nin + in] != 0;
            s = ex.next[std::size_t(s) * ex.nin + in];
          }
          EXPECT_TRUE(ok && ex.distance({s}, e.opts.ic3_unroll) >= 0) << v.name << ", model " << i;
        }
        EXPECT_GT(matched, 0) << v.name << ", model " << i;
      }
      LitLists trace;
      ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
      EXPECT_EQ(ex.replay(trace), "") << v.name << ", model " << i;
    }
  }
  std::printf("IC3: %d runs in %zu option variants agreed with the explicit checker (%d proofs); %s\n", agreed, nv,
              held,
              abc ? ("berkeley-abc pdr agreed on " + std::to_string(abc_agreed) + " of " +
                     std::to_string(models.size()) + " models")
                        .c_str()
                  : "berkeley-abc is not installed");
  EXPECT_GT(held, runs / 5);
  EXPECT_LT(held, runs * 4 / 5);
}

}  // namespace
