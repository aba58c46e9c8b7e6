// Dual approximated reachability and Avy: the first iterations, progress
// lines and callbacks on small counters; the faults of their corner paths
// (a one-step counterexample of DAR, a satisfiable local query, a cube Avy
// cannot block, the property literal across an exception); and verdicts on
// random models against the explicit checker, IC3 and berkeley-abc's pdr,
// with the engines' self-checks after every iteration, every trace
// replayed and every Avy invariant checked by SAT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "aig/engines/itp/avy.h"
#include "aig/engines/itp/dar.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/graph/miscutils.h"
#include "aig/sat/tinsatsolver.h"
#include "aig_models.h"
#include "aig_sat_checks.h"
#include "teld_test_tmpdir.h"

namespace dar_avy_test {

using aig_test::ExplicitModel;
using aig_test::LitLists;
using aig_test::load_model;
using aig_test::sat_check_invariant;
using aig_test::sat_replay;
using brenlox::Aig;
using brenlox::AigManager;
using brenlox::Avy;
using brenlox::AvyFrames;
using brenlox::AvyIC3;
using brenlox::ItpDar;
using brenlox::Model;
using brenlox::Options;
using brenlox::Prover;

std::unique_ptr<Model> model_of(aiger* a) {
  auto m = load_model(a);
  aiger_reset(a);
  return m;
}

struct Bounds : Prover::SearchBoundCallback {
  mutable std::vector<int> seen;
  void operator()(int b) const override { seen.push_back(b); }
};

std::vector<int> upto(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

// The engines with their steps reachable.
class OpenDar : public ItpDar {
 public:
  using ItpDar::bwd;
  using ItpDar::bwd_group;
  using ItpDar::fwd;
  using ItpDar::fwd_group;
  using ItpDar::glb_strengthen;
  using ItpDar::iter_ls;
  using ItpDar::ItpDar;
  using ItpDar::loc_itp;
  using ItpDar::setup_init_trans;
  using ItpDar::step_trans;
  using ItpDar::trans_group;
  using ItpDar::unroller;
  using ItpDar::unsat;

  // Whether each forward element misses the backward one it was last
  // refuted against (F_k and B_(n-1-k)), as after a local strengthening.
  bool pairs_disjoint() {
    AigManager& m = *unroller->aigmgr();
    const std::size_t n = fwd.size();
    for (std::size_t k = 0; k < n; ++k) {
      const Aig b = unroller->unroll(unroller->base(bwd[n - 1 - k]), 0);
      if (!unsat(m, m.aig_and(fwd[k], b))) return false;
    }
    return true;
  }
};

class OpenAvyIC3 : public AvyIC3 {
 public:
  using AvyIC3::AvyIC3;
  using AvyIC3::factory;
  using AvyIC3::frames;
};

TEST(DarAvyTest, InitialViolationGivesOneStepFromTheFirstCheck) {
  // x starts true and is bad.
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, 3, 1, nullptr);
  aiger_add_bad(a, 2, nullptr);
  auto m = model_of(a);
  ItpDar dar(Options(), m.get(), 0);
  ASSERT_EQ(dar.prove(), 0);
  LitLists trace;
  ASSERT_EQ(dar.get_counterexample_trace(&trace), -1);
  EXPECT_EQ(trace, LitLists{{m->statevars()[0]}});
  EXPECT_EQ(aig_test::prover_stat(dar, "num_sat_checks"), "1");
  EXPECT_EQ(aig_test::prover_stat(dar, "num_loc_strengthen"), "0");
  Avy avy(Options(), m.get(), 0);
  ASSERT_EQ(avy.prove(), 0);
  trace.clear();
  ASSERT_EQ(avy.get_counterexample_trace(&trace), -1);
  EXPECT_EQ(trace, LitLists{{m->statevars()[0]}});
  EXPECT_EQ(avy.proof_queries(), 0);
  LitLists inv;
  EXPECT_FALSE(avy.get_final_invariant(&inv));
}

TEST(DarTest, FirstLocalIterationAndCounterexampleByGlobalQuery) {
  // A 3-bit counter reaches 5 after five steps: iterations 0 to 3 extend
  // both sequences locally, iteration 4 finds every pair connected and the
  // global query of bound 5 satisfiable.
  auto m = model_of(aig_test::counter_circuit(3, 5, false));
  Options o;
  o.verb = 1;
  ItpDar e(o, m.get(), 0);
  Bounds b;
  ASSERT_TRUE(e.set_search_bound_callback(&b));
  std::vector<std::pair<std::size_t, std::size_t>> lengths;
  e.on_iteration = [&](int) { lengths.emplace_back(e.forward().size(), e.backward().size()); };
  testing::internal::CaptureStdout();
  const int r = e.prove();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(r, 0);
  EXPECT_EQ(out.substr(0, 9), "0: +-\n2: ") << out;
  ASSERT_FALSE(lengths.empty());
  EXPECT_EQ(lengths[0], std::make_pair(std::size_t(2), std::size_t(2)));
  LitLists trace;
  ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
  EXPECT_EQ(trace.size(), 6u);
  EXPECT_EQ(ExplicitModel(*m).replay(trace), "");
  // Found at bound n = 5, the length of the sequences.
  EXPECT_EQ(e.forward().size(), 5u);
  EXPECT_EQ(b.seen, upto(4));
  EXPECT_EQ(aig_test::prover_stat(e, "reached_depth"), "4");
  EXPECT_NE(aig_test::prover_stat(e, "num_glb_strengthen"), "0");
  LitLists inv;
  EXPECT_FALSE(e.get_final_invariant(&inv));
}

TEST(DarTest, ProofInTheFirstIterationAndNoTrace) {
  // x stays 0: F_1 lies within the initial states after iteration 0.
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, 2, 0, nullptr);
  aiger_add_bad(a, 2, nullptr);
  auto m = model_of(a);
  ItpDar e(Options(), m.get(), 0);
  Bounds b;
  e.set_search_bound_callback(&b);
  ASSERT_EQ(e.prove(), 1);
  EXPECT_EQ(e.forward().size(), 2u);
  EXPECT_EQ(e.backward().size(), 2u);
  EXPECT_EQ(b.seen, upto(1));
  LitLists trace;
  EXPECT_EQ(e.get_counterexample_trace(&trace), -2);
  EXPECT_FALSE(e.get_final_invariant(&trace));
}

TEST(DarTest, OneTransitionCounterexampleIsReadFromAnsweredGlobalSolver) {
  // x follows the input and is bad: with one element per sequence the
  // local query fails and the two-step trace comes from the global solver,
  // which must have solved the path itself.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_bad(a, 4, nullptr);
  auto m = model_of(a);
  ItpDar e(Options(), m.get(), 0);
  ASSERT_EQ(e.prove(), 0);
  LitLists trace;
  ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(ExplicitModel(*m).replay(trace), "");
  EXPECT_EQ(sat_replay(*m, trace), "");
  EXPECT_EQ(trace[0], (std::vector<unsigned long>{m->inputs()[0], AigManager::aig_not(m->statevars()[0])}));
}

TEST(DarTest, SatisfiableLocalQueryIsRefused) {
  // A broken invariant: F_0 reaches B_0 in one step, so the local query
  // that the forward pass takes as refuted has a model.
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_latch(a, 4, 2, 0, nullptr);
  aiger_add_bad(a, 4, nullptr);
  auto m = model_of(a);
  OpenDar e(Options(), m.get(), 0);
  e.setup_init_trans();
  brenlox::ItpUnroll& u = *e.unrolling();
  e.trans_group = e.loc_itp->new_group();
  e.fwd_group = e.loc_itp->new_group();
  e.bwd_group = e.loc_itp->new_group();
  e.fwd = {u.unroll(m->init_relation(), 0)};
  e.bwd = {u.unroll(AigManager::aig_not(m->prop_formula(0)), 1)};
  e.step_trans = u.unroll(m->trans_relation(), 0);
  EXPECT_EQ(aig_test::thrown_message<Prover::error>([&] { e.iter_ls(0, true); }),
            "internal error: a local query of DAR is satisfiable");
  EXPECT_EQ(e.forward().size(), 1u);
}

// Solvers that log their destruction, or that record no proof.
class LogFactory : public brenlox::SatSolverFactory {
 public:
  struct Logged : brenlox::TinsatSolver {
    Logged(std::vector<int>* l, int i, bool p) : TinsatSolver(false, p), log(l), id(i) {}
    ~Logged() override { log->push_back(id); }
    std::vector<int>* log;
    int id;
  };
  explicit LogFactory(bool proofs = true) : proofs_(proofs) {}
  brenlox::SatSolver* new_satsolver(bool proof) override {
    if (proof && !proofs_) return nullptr;
    created.push_back(proof);
    return new Logged(&log, int(created.size()) - 1, proof);
  }
  std::vector<bool> created;
  std::vector<int> log;

 private:
  bool proofs_;
};

TEST(DarAvyTest, SolversReleasedInOrderAndProoflessSolversRefused) {
  auto m = model_of(aig_test::counter_circuit(3, 5, false));
  {
    LogFactory f;
    {
      ItpDar e(Options(), m.get(), 0);
      e.set_solver_factory(&f);
      ASSERT_EQ(e.prove(), 0);
      f.log.clear();
    }
    // The main solver is solver 1; the global proof solver of the last
    // query was made last and goes first, the local one (rebuilt after an
    // earlier global query) last.
    ASSERT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.log[0], int(f.created.size()) - 1);
    EXPECT_EQ(f.log[1], 1);
    EXPECT_TRUE(f.created[std::size_t(f.log[2])]);
    EXPECT_LT(f.log[2], f.log[0]);
  }
  LogFactory none(false);
  Options o;
  o.solver = "tinsat-core";
  ItpDar dar(o, m.get(), 0);
  EXPECT_EQ(aig_test::thrown_message<Prover::error>([&] { dar.set_solver_factory(&none); }),
            "no proof generation available for solver tinsat-core");
  Avy avy(o, m.get(), 0);
  EXPECT_EQ(aig_test::thrown_message<Prover::error>([&] { avy.set_solver_factory(&none); }),
            "no proof generation available for solver tinsat-core");
}

// A new solver factory after a run makes the unroller afresh: the truth
// tables of the elements must not keep the columns of the old one.
TEST(DarTest, SecondRunAfterANewFactoryAnswersTheSame) {
  aiger* a = aiger_init();
  aiger_add_latch(a, 2, 2, 0, nullptr);
  aiger_add_bad(a, 2, nullptr);
  auto m = model_of(a);
  LogFactory f;  // outlives the solvers it makes
  ItpDar e(Options(), m.get(), 0);
  ASSERT_EQ(e.prove(), 1);
  e.set_solver_factory(&f);
  EXPECT_EQ(e.prove(), 1);
}

TEST(AvyTest, LivenessAndInputsInInitAnswerUnknownWithoutQueries) {
  // A justice property, and initial states that read an input through the
  // constraint.
  aiger* l = aiger_init();
  aiger_add_input(l, 2, nullptr);
  aiger_add_latch(l, 4, 2, 0, nullptr);
  unsigned j = 4;
  aiger_add_justice(l, 1, &j, nullptr);
  aiger* c = aiger_init();
  aiger_add_input(c, 2, nullptr);
  aiger_add_latch(c, 4, 2, 0, nullptr);
  aiger_add_bad(c, 4, nullptr);
  aiger_add_constraint(c, 2, nullptr);
  const struct {
    aiger* circuit;
    const char* message;
  } cases[] = {{l, "Avy does not support liveness properties yet\n"}, {c, "Avy does not support inputs in init\n"}};
  for (const auto& k : cases) {
    auto m = model_of(k.circuit);
    for (const int verb : {0, 1}) {
      Options o;
      o.verb = verb;
      Avy e(o, m.get(), 0);
      testing::internal::CaptureStdout();
      EXPECT_EQ(e.prove(), 2);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), verb != 0 ? k.message : "");
      EXPECT_EQ(e.proof_queries(), 0);
      LitLists trace;
      EXPECT_EQ(e.get_counterexample_trace(&trace), -2);
    }
  }
}

TEST(AvyTest, IterationsCallbacksTracesAndInvariants) {
  // The counter reaching 5: one iteration per frame, the callback before
  // each, six steps of trace with N = 6 frames.
  {
    auto m = model_of(aig_test::counter_circuit(3, 5, false));
    Options o;
    o.verb = 1;
    Avy e(o, m.get(), 0);
    Bounds b;
    ASSERT_TRUE(e.set_search_bound_callback(&b));
    testing::internal::CaptureStdout();
    ASSERT_EQ(e.prove(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.seen, upto(5));
    EXPECT_EQ(aig_test::prover_stat(e, "reached_depth"), "5");
    LitLists trace;
    ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(trace.size(), 6u);
    EXPECT_EQ(ExplicitModel(*m).replay(trace), "");
    LitLists inv;
    EXPECT_FALSE(e.get_final_invariant(&inv));
    // "k: [j] sizes" lines, the last one "4: *".
    std::istringstream lines(out);
    std::string line;
    int k = 0;
    const std::regex iteration("([0-9]+): \\[([0-9]+)\\] ([0-9]+ )+");
    while (std::getline(lines, line)) {
      std::smatch mt;
      if (line == std::to_string(k) + ": *") break;
      ASSERT_TRUE(std::regex_match(line, mt, iteration)) << line;
      EXPECT_EQ(mt[1], std::to_string(k));
      ++k;
    }
    EXPECT_EQ(k, 4);
  }
  // A property that holds outright: the query of the last step alone is
  // refuted (j = N - 1), frame 1 stays empty and the invariant is empty.
  {
    aiger* a = aiger_init();
    aiger_add_latch(a, 2, 3, 0, nullptr);
    aiger_add_bad(a, 0, nullptr);
    auto m = model_of(a);
    Avy e(Options(), m.get(), 0);
    ASSERT_EQ(e.prove(), 1);
    EXPECT_EQ(aig_test::prover_stat(e, "num_interpolants"), "0");
    LitLists inv{{1}};
    ASSERT_TRUE(e.get_final_invariant(&inv));
    EXPECT_EQ(inv, LitLists{{1}});
    LitLists trace;
    EXPECT_EQ(e.get_counterexample_trace(&trace), -2);
  }
  // A counter that wraps after 5 never reaches 6: the invariant is the
  // clause set of the first empty frame.
  {
    auto m = model_of(aig_test::counter_circuit(3, 6, false, 5));
    Avy e(Options(), m.get(), 0);
    ASSERT_EQ(e.prove(), 1);
    LitLists inv;
    ASSERT_TRUE(e.get_final_invariant(&inv));
    EXPECT_FALSE(inv.empty());
    EXPECT_EQ(sat_check_invariant(*m, inv), "");
    EXPECT_EQ(ExplicitModel(*m).check_invariant(inv), "");
  }
}

TEST(AvyIC3Test, OptionsVerbosityAndMirroringOnly) {
  auto m = model_of(aig_test::counter_circuit(3, 6, false, 5));
  for (const auto& [verb, lowered] : {std::pair{0, 0}, {1, 0}, {3, 2}}) {
    Options o;
    o.verb = verb;
    AvyIC3 e(o, m.get(), 0);
    EXPECT_EQ(e.options().ic3_unroll, 0);
    EXPECT_EQ(e.options().ic3_max_solvers, 1);
    EXPECT_EQ(e.verbosity_level(), lowered);
    EXPECT_EQ(e.prove(), 2);
    EXPECT_TRUE(e.get_stats().empty());
    Bounds b;
    EXPECT_FALSE(e.set_search_bound_callback(&b));
  }
  // j = N - 1: the frames are created and copied back, nothing is blocked.
  OpenAvyIC3 e(Options(), m.get(), 0);
  e.init();
  const Aig x0 = m->statevars()[0], x1 = m->statevars()[1];
  AvyFrames frames{{}, {{x0, x1}}, {{AigManager::aig_not(x0), x1}}};
  const AvyFrames before = frames;
  const AigManager& g = *m->aigmgr();
  e.mksafe(frames, 2, {g.aig_true(), g.aig_true()});
  EXPECT_EQ(frames, before);
  EXPECT_EQ(e.frames.size(), 3u);
  EXPECT_EQ(e.frame(0), m->init_relation());
}

// A factory that fails while the property solver is rebuilt.
class ThrowingFactory : public brenlox::SatSolverFactory {
 public:
  brenlox::SatSolver* new_satsolver(bool) override { throw Prover::error("no solver today"); }
};

TEST(AvyIC3Test, PropertyLiteralSurvivesAnExceptionAndUnblockableCubesThrow) {
  auto m = model_of(aig_test::counter_circuit(3, 5, false));
  const Aig lit = m->properties()[0].lit;
  const AigManager& g = *m->aigmgr();
  {
    OpenAvyIC3 e(Options(), m.get(), 0);
    e.init();
    AvyFrames frames{{}, {}};
    e.mksafe(frames, 1, {g.aig_true()});
    ThrowingFactory t;
    e.factory = &t;
    EXPECT_EQ(aig_test::thrown_message<Prover::error>([&] { e.reset_prop_solver(1, {g.aig_false()}); }),
              "no solver today");
    EXPECT_EQ(m->properties()[0].lit, lit);
  }
  // An interpolant false at level 1 claims that no state is reached in one
  // step: the counter's state 1 cannot be blocked.
  OpenAvyIC3 e(Options(), m.get(), 0);
  e.init();
  AvyFrames frames{{}, {}};
  EXPECT_EQ(aig_test::thrown_message<Prover::error>([&] { e.mksafe(frames, 0, {g.aig_false()}); }),
            "internal error: Avy cannot block a cube of level 1 that the interpolants exclude");
  EXPECT_EQ(m->properties()[0].lit, lit);
}

// The engines' runs stop when they take too long: a model whose search is
// deep counts as undecided instead of holding the suite up.
struct TimeGuard : Prover::SearchBoundCallback {
  struct Expired {};
  double until;
  explicit TimeGuard(double seconds) : until(brenlox::get_cpu_time_sec() + seconds) {}
  void operator()(int) const override {
    if (brenlox::get_cpu_time_sec() > until) throw Expired();
  }
};

// A guarded run of `p` with its output captured: the verdict (-1 when the
// guard stopped it, -2 when it threw, `failure` then holding the message)
// and what it printed.
struct GuardedRun {
  int verdict;
  std::string out;
};
GuardedRun guarded_run(Prover& p, double seconds, std::string& failure) {
  TimeGuard guard(seconds);
  p.set_search_bound_callback(&guard);
  int r;
  testing::internal::CaptureStdout();
  try {
    r = p.prove();
  } catch (const TimeGuard::Expired&) {
    r = -1;
  } catch (const std::exception& err) {
    r = -2;
    failure = err.what();
  }
  return {r, testing::internal::GetCapturedStdout()};
}

// Liveness through liveness-to-safety with DAR and Avy inside: verdicts
// against the explicit search for fair lassos, every lasso replayed.
TEST(DarAvyTest, LivenessToSafetyInnerEnginesAgreeWithTheLassoSearch) {
  int runs = 0, lassos = 0, unknown = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 2000);
    for (int i = 0; i < 12; ++i) {
      auto m = model_of(aig_test::random_live_circuit(rng));
      const ExplicitModel ex(*m);
      const int want = aig_test::has_fair_lasso(ex) ? 0 : 1;
      for (const char* name : {"l2s-dar", "l2s-avy"}) {
        std::unique_ptr<Prover> e(Prover::get(name, Options(), m.get(), 0));
        TimeGuard guard(1.5);
        e->set_search_bound_callback(&guard);
        int r;
        try {
          r = e->prove();
        } catch (const TimeGuard::Expired&) {
          r = -1;
        }
        ++runs;
        // Avy leaves initial states that read an input to others.
        if (r == -1 || r == 2) {
          ++unknown;
          continue;
        }
        ASSERT_EQ(r, want) << name << ", model " << i;
        if (r == 1) continue;
        LitLists trace;
        const int loop = e->get_counterexample_trace(&trace);
        for (auto& st : trace) {
          for (unsigned long& l : st) {
            const Aig v = m->aigmgr()->aig_var(int(AigManager::get_node(l)->left));
            l = AigManager::is_negated(l) ? AigManager::aig_not(v) : v;
          }
        }
        EXPECT_EQ(ex.replay_lasso(trace, loop), "") << name << ", model " << i;
        ++lassos;
      }
    }
  }
  std::printf("l2s-dar and l2s-avy: %d runs agreed with the lasso search (%d lassos replayed, %d unknown)\n",
              runs - unknown, lassos, unknown);
}

// Two models of the wider sweep with a constraint over latches: with the
// constraint unguarded in the rebuilt property solver, predecessor cubes
// lost the latch values the constraint needs and blocking ended at a
// spurious path from the initial states.
TEST(AvyIC3Test, ConstrainedModelsBlockWithoutSpuriousPaths) {
  for (const auto& [seed, index] : {std::pair<uint64_t, int>{3, 8}, {4, 3}}) {
    std::mt19937_64 rng(seed ^ 200);
    aiger* a = nullptr;
    for (int i = 0; i <= index; ++i) {
      if (a != nullptr) aiger_reset(a);
      a = aig_test::random_model_circuit(rng);
    }
    auto m = model_of(a);
    ASSERT_NE(m->constraint(), m->aigmgr()->aig_true());
    const int expected = ExplicitModel(*m).distance() < 0 ? 1 : 0;
    Avy e(Options(), m.get(), 0);
    EXPECT_EQ(e.prove(), expected) << seed;
  }
}

// Deep runs: more levels in one iteration than one property solver serves,
// and first refuted steps that move both ways between iterations. The
// verdict, the trace and the invariant are checked independently.
TEST(AvyTest, DeepRunsKeepTheirTracesAndInvariants) {
  struct Case {
    unsigned bits;
    unsigned long bad, wrap;
    bool input;
  } cases[] = {{6, 45, 0, false}, {6, 40, 0, true}, {6, 62, 40, true}};
  for (const Case& c : cases) {
    auto m = model_of(aig_test::counter_circuit(c.bits, c.bad, c.input, c.wrap));
    const int expected = ExplicitModel(*m).distance() < 0 ? 1 : 0;
    Avy e(Options(), m.get(), 0);
    ASSERT_EQ(e.prove(), expected) << c.bad;
    if (expected == 0) {
      LitLists trace;
      ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
      EXPECT_EQ(trace.size(), std::size_t(c.bad) + 1);
      EXPECT_EQ(ExplicitModel(*m).replay(trace), "") << c.bad;
    } else {
      LitLists inv;
      ASSERT_TRUE(e.get_final_invariant(&inv));
      EXPECT_EQ(sat_check_invariant(*m, inv), "");
      EXPECT_EQ(ExplicitModel(*m).check_invariant(inv), "");
    }
  }
}

// Five-bit counters beside two latches that copy counter bits, violated
// deep down. Blocking a bad cube of some level, IC3 would pursue each
// obligation it blocked one frame higher, and so reach the cube along a
// path longer than the level, which no interpolant excludes: Avy's
// blocking keeps to the level, and the run ends violated with a
// counterexample that replays, no shorter than the fewest steps.
TEST(AvyTest, CountersWhoseBlockingWouldClimbAreViolated) {
  struct Row {
    const char* aag;
    bool mic;  // inductive generalisation by minimal inductive cores
    int seed;
  } rows[] = {
      {"aag 43 3 7 0 33 1 0 0 0\n2\n4\n6\n8 43 1\n10 51 1\n12 59 1\n14 67\n16 75\n18 8 1\n20 14 1\n86\n"
       "22 18 19\n24 10 19\n26 12 20\n28 7 11\n30 0 27\n32 26 11\n34 6 23\n36 11 32\n38 9 1\n40 8 0\n42 41 39\n"
       "44 8 1\n46 11 44\n48 10 45\n50 49 47\n52 10 44\n54 13 52\n56 12 53\n58 57 55\n60 12 52\n62 15 60\n"
       "64 14 61\n66 65 63\n68 14 60\n70 17 68\n72 16 69\n74 73 71\n76 16 68\n78 33 8\n80 78 11\n82 80 13\n"
       "84 82 15\n86 84 17\n",
       false, 4},
      {"aag 47 2 7 0 38 1 0 0 0\n2\n4\n6 51\n8 59 1\n10 67 1\n12 75 1\n14 83\n16 44 1\n18 15 1\n94\n20 13 17\n"
       "22 4 7\n24 22 19\n26 23 3\n28 26 27\n30 4 27\n32 20 21\n34 22 13\n36 15 23\n38 32 16\n40 26 9\n"
       "42 7 35\n44 37 10\n46 7 1\n48 6 0\n50 49 47\n52 6 1\n54 9 52\n56 8 53\n58 57 55\n60 8 52\n62 11 60\n"
       "64 10 61\n66 65 63\n68 10 60\n70 13 68\n72 12 69\n74 73 71\n76 12 68\n78 15 76\n80 14 77\n82 81 79\n"
       "84 14 76\n86 7 7\n88 86 9\n90 88 10\n92 90 12\n94 92 15\n",
       true, 6},
  };
  for (const Row& row : rows) {
    aiger* a = aiger_init();
    ASSERT_EQ(aiger_read_from_string(a, row.aag), nullptr);
    auto m = model_of(a);
    const int fewest = ExplicitModel(*m).distance();
    ASSERT_GT(fewest, 0);
    Options o;
    o.ic3_indgen_mic = row.mic;
    o.seed = row.seed;
    Avy e(o, m.get(), 0);
    std::string failure;
    EXPECT_EQ(guarded_run(e, 20.0, failure).verdict, 0) << failure;
    LitLists trace;
    ASSERT_EQ(e.get_counterexample_trace(&trace), -1);
    EXPECT_GE(int(trace.size()) - 1, fewest);
    EXPECT_EQ(ExplicitModel(*m).replay(trace), "");
  }
}

// The verbose output of DAR, token by token: nothing, or "0: " first; a local
// strengthening as "+" and "-" marks, one per element of each sequence and
// one more, that end the line and start the next with the new length; a global strengthening at i as "[i]", followed,
// when i is below the length n, by n - i + 1 "+" marks of the local steps
// and the new line. Empty when it reads so, else what differs.
std::string check_dar_output(const std::string& out, int* globals_below) {
  std::size_t at = 0;
  // An initial state that is bad ends the run before the iterations.
  if (out.empty()) return "";
  if (out.compare(0, 3, "0: ") != 0) return "no \"0: \" first";
  at = 3;
  int n = 1;
  while (at < out.size()) {
    if (out[at] == '\n') {
      if (at + 1 == out.size()) return "";
      const std::string head = std::to_string(n) + ": ";
      if (out.compare(at + 1, head.size(), head) != 0) return "a line does not begin with the length " + head;
      at += 1 + head.size();
      continue;
    }
    if (out[at] == '[') {
      const std::size_t close = out.find(']', at);
      if (close == std::string::npos) return "an open bracket";
      const int i = std::stoi(out.substr(at + 1, close - at - 1));
      at = close + 1;
      if (i == n) {
        ++n;
        continue;
      }
      ++*globals_below;
      const std::string plus(std::size_t(n - i + 1), '+');
      if (out.compare(at, plus.size(), plus) != 0 || out[at + plus.size()] != '\n') {
        return "global strengthening at " + std::to_string(i) + " of " + std::to_string(n) + " without its marks";
      }
      at += plus.size();
      ++n;
      continue;
    }
    // Local steps from j: n - j "+" marks forward, j + 1 "-" backward.
    std::size_t p = at;
    while (p < out.size() && out[p] == '+') ++p;
    const std::size_t plus = p - at;
    while (p < out.size() && out[p] == '-') ++p;
    const std::size_t minus = p - at - plus;
    if (plus == 0 || minus == 0 || plus + minus != std::size_t(n) + 1 || p >= out.size() || out[p] != '\n') {
      return "a local strengthening of length " + std::to_string(n) + " with marks that do not add up at " +
             std::to_string(at);
    }
    at = p;
    ++n;
  }
  return "the output does not end a line";
}

std::vector<aiger*> sweep_circuits() {
  std::vector<aiger*> out;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ 200);
    for (int i = 0; i < 40; ++i) out.push_back(aig_test::random_model_circuit(rng));
  }
  return out;
}

class DarAvySweep : public ::testing::TestWithParam<int> {};
constexpr int kSweepParts = 4;

TEST_P(DarAvySweep, RandomModelsAgreeWithExplicitCheckerIc3AndPdr) {
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_dar_avy_abc");
  ASSERT_TRUE(dir.made());
  const std::vector<aiger*> circuits = sweep_circuits();
  const std::size_t from = circuits.size() * std::size_t(GetParam()) / kSweepParts;
  const std::size_t to = circuits.size() * std::size_t(GetParam() + 1) / kSweepParts;
  std::vector<std::unique_ptr<Model>> models;
  std::vector<std::size_t> index;
  std::string commands;
  for (std::size_t c = 0; c < circuits.size(); ++c) {
    if (c >= from && c < to) {
      const std::string path = dir.file(std::to_string(c) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(circuits[c], path), path);
      commands += "read " + path + "; pdr; ";
      models.push_back(load_model(circuits[c]));
      index.push_back(c);
    }
    aiger_reset(circuits[c]);
  }
  std::vector<int> abc_answers;
  if (abc) {
    abc_answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
    ASSERT_EQ(abc_answers.size(), models.size());
  }
  int runs = 0, agreed = 0, proofs = 0, traces = 0, invariants = 0, expired = 0, abc_agreed = 0, self_checks = 0;
  int globals_below = 0, unsupported = 0;
  for (std::size_t i = 0; i < models.size(); ++i) {
    Model& m = *models[i];
    const std::size_t at = index[i];
    const ExplicitModel ex(m);
    const int expected = ex.distance() < 0 ? 1 : 0;
    if (abc) {
      EXPECT_EQ(abc_answers[i], expected) << "model " << at;
      abc_agreed += abc_answers[i] == expected;
    }
    {
      brenlox::IC3 ic3(Options(), &m, 0);
      EXPECT_EQ(ic3.prove(), expected) << "IC3, model " << at;
    }
    Options o;
    o.cnf_algo = at % 2 == 1;
    o.verb = at % 3 == 0;
    std::string failure;
    auto check = [&](bool ok, const std::string& what) {
      ++self_checks;
      if (!ok && failure.empty()) failure = what;
    };
    ItpDar dar(o, &m, 0);
    dar.on_local_interpolant = [&](int last, int w, Aig itp, bool backward) {
      check(dar.debug_check_loc_itp(last, w, itp, backward), "a local interpolant");
    };
    dar.on_global_interpolant = [&](int n, int t, Aig target, Aig itp, bool backward) {
      check(dar.debug_check_glb_itp(n, t, target, itp, backward), "a global interpolant");
    };
    dar.on_iteration = [&](int) {
      check(dar.debug_check_rs(false), "the forward sequence");
      check(dar.debug_check_rs(true), "the backward sequence");
    };
    Avy avy(o, &m, 0);
    avy.on_interpolants = [&](int) { check(avy.debug_check_interpolants(avy.interpolants()), "the interpolants"); };
    avy.on_frames = [&]() { check(avy.debug_check_trace(avy.frames()), "the frames"); };
    for (Prover* p : {static_cast<Prover*>(&dar), static_cast<Prover*>(&avy)}) {
      const char* name = p == &dar ? "dar" : "avy";
      const auto [r, out] = guarded_run(*p, 1.5, failure);
      ASSERT_NE(r, -2) << name << " threw \"" << failure << "\", model " << at;
      ++runs;
      if (r == -1) {
        ++expired;
        continue;
      }
      // Avy leaves initial states that read an input (through the
      // constraint) to the other engines.
      if (p == &avy && r == 2 && m.constraint() != m.aigmgr()->aig_true()) {
        ++unsupported;
        continue;
      }
      ASSERT_EQ(r, expected) << name << ", model " << at;
      ++agreed;
      ASSERT_EQ(failure, "") << name << ", model " << at;
      if (p == &dar && o.verb != 0) {
        EXPECT_EQ(check_dar_output(out, &globals_below), "") << out;
      }
      LitLists trace;
      if (r == 1) {
        ++proofs;
        EXPECT_EQ(p->get_counterexample_trace(&trace), -2);
        LitLists inv;
        if (p == &avy) {
          ASSERT_TRUE(avy.get_final_invariant(&inv));
          EXPECT_EQ(sat_check_invariant(m, inv), "") << "model " << at;
          EXPECT_EQ(ex.check_invariant(inv), "") << "model " << at;
          ++invariants;
        }
        continue;
      }
      ASSERT_EQ(p->get_counterexample_trace(&trace), -1);
      EXPECT_EQ(sat_replay(m, trace), "") << name << ", model " << at;
      EXPECT_EQ(ex.replay(trace), "") << name << ", model " << at;
      ++traces;
    }
  }
  std::printf(
      "DAR and Avy: %d of %d runs agreed with the explicit checker and IC3 (%d proofs, %d traces replayed, %d Avy "
      "invariants checked by SAT, %d runs stopped by the time guard, %d Avy runs on initial states that read an "
      "input); %d self-checks after iterations; %d global "
      "strengthenings below the length seen in progress lines; %s\n",
      agreed, runs, proofs, traces, invariants, expired, unsupported, self_checks, globals_below,
      abc ? ("berkeley-abc pdr agreed on " + std::to_string(abc_agreed) + " of " + std::to_string(models.size()) +
             " models")
                .c_str()
          : "berkeley-abc is not installed");
}

INSTANTIATE_TEST_SUITE_P(Parts, DarAvySweep, ::testing::Range(0, kSweepParts));

// DAR on random models shaped to the edges of its truth tables and step
// images (16 latches and inputs with them, 17 without), with a constraint
// in every model, with the second or third of several properties, and
// with many free resets; each verdict against the explicit checker and
// berkeley-abc's pdr, each trace replayed, the sequences checked by SAT
// after every iteration. The local steps skipped (a progress mark without
// an interpolant) are counted: none without images. In some rows a global
// strengthening is added after every iteration of a safe model, so
// that local steps, with their skips, follow global ones and the other way
// round (a random model seldom needs them).
struct DarShape {
  const char* name;
  aig_test::CircuitShape shape;
  std::size_t prop;
  bool images, globals;
  int models;
  // Wrapping counters (of 3 to 6 bits, counting always or on an input)
  // in place of random circuits: deep proofs and traces.
  bool counters = false;
};

const DarShape kDarShapes[] = {
    {"constrained", {1, 4, 1, 8, 2, 14, 1, 1}, 0, true, false, 12},
    {"constrained, global steps", {1, 4, 1, 8, 2, 14, 1, 1}, 0, true, true, 12},
    {"wrapping counters", {}, 0, true, false, 8, true},
    {"wrapping counters, global steps", {}, 0, true, true, 8, true},
    {"third of three properties", {0, 5, 1, 10, 2, 14, 3, 2}, 2, true, true, 12},
    {"12 latches and 4 inputs", {4, 1, 12, 1, 8, 24, 2, 2}, 1, true, true, 6},
    {"16 latches", {0, 1, 16, 1, 8, 24, 1, 2}, 0, true, false, 6},
    {"13 latches and 4 inputs", {4, 1, 13, 1, 8, 24, 1, 2}, 0, false, false, 4},
    {"17 latches", {0, 1, 17, 1, 8, 24, 1, 2}, 0, false, false, 4},
};

class DarShapes : public ::testing::TestWithParam<int> {};

TEST_P(DarShapes, VerdictsAgreeWithExplicitCheckerAndPdr) {
  const DarShape& row = kDarShapes[GetParam()];
  const bool abc = access(aig_test::kAbc, X_OK) == 0;
  TeldTempDir dir("teld_dar_shapes");
  ASSERT_TRUE(dir.made());
  std::vector<std::unique_ptr<Model>> models;
  std::string commands;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed ^ (300 + uint64_t(GetParam())));
    for (int c = 0; c < row.models; ++c) {
      aiger* a;
      if (row.counters) {
        const unsigned bits = 3 + unsigned(rng() % 4);
        const unsigned long wrap = 2 + rng() % ((1ul << bits) - 1), bad = rng() % (1ul << bits);
        a = aig_test::counter_circuit(bits, bad, rng() % 2 == 0, wrap);
        // Now and then a bit with a free reset, a constraint on the input
        // or a bit.
        if (rng() % 3 == 0) {
          aiger_symbol& l = a->latches[rng() % bits];
          l.reset = l.lit;
        }
        if (rng() % 3 == 0)
          aiger_add_constraint(a, 2 * unsigned(1 + rng() % (bits + 1)) ^ unsigned(rng() & 1), nullptr);
      } else {
        a = aig_test::random_model_circuit(rng, row.shape);
      }
      const std::string path = dir.file(std::to_string(models.size()) + ".aig");
      ASSERT_EQ(aig_test::write_for_abc(a, path, row.prop), path);
      commands += "read " + path + "; pdr; ";
      models.push_back(model_of(a));
    }
  }
  std::vector<int> abc_answers;
  if (abc) {
    abc_answers = aig_test::abc_verdicts(aig_test::run_abc(commands));
    ASSERT_EQ(abc_answers.size(), models.size());
  }
  int decided = 0, proofs = 0, skipped = 0, skipped_then_global = 0;
  for (std::size_t i = 0; i < models.size(); ++i) {
    Model& m = *models[i];
    const ExplicitModel ex(m, row.prop);
    const int expected = ex.distance() < 0 ? 1 : 0;
    if (abc) {
      EXPECT_EQ(abc_answers[i], expected) << row.name << ", model " << i;
    }
    Options o;
    o.verb = 1;
    o.cnf_algo = i % 2 == 1;
    OpenDar dar(o, &m, row.prop);
    std::string failure;
    int interpolants = 0;
    dar.on_local_interpolant = [&](int, int, Aig, bool) { ++interpolants; };
    int globals = 0;
    dar.on_iteration = [&](int) {
      // The steps skipped within the images leave every pair apart.
      const int now = std::stoi(aig_test::prover_stat(dar, "num_glb_strengthen"));
      if (now == globals && !dar.pairs_disjoint()) failure = "a pair of elements that meet";
      if (row.globals && expected == 1 && !dar.glb_strengthen()) failure = "a trace of a safe model";
      globals = std::stoi(aig_test::prover_stat(dar, "num_glb_strengthen"));
      if (failure.empty() && !dar.debug_check_rs(false)) failure = "the forward sequence";
      if (failure.empty() && !dar.debug_check_rs(true)) failure = "the backward sequence";
    };
    const auto [r, out] = guarded_run(dar, 1.0, failure);
    ASSERT_NE(r, -2) << "threw \"" << failure << "\", " << row.name << ", model " << i;
    ASSERT_EQ(failure, "") << row.name << ", model " << i;
    const int marks = int(std::count(out.begin(), out.end(), '+') + std::count(out.begin(), out.end(), '-'));
    skipped += marks - interpolants;
    if (marks > interpolants && out.find('[') != std::string::npos) ++skipped_then_global;
    if (r == -1) continue;
    ++decided;
    ASSERT_EQ(r, expected) << row.name << ", model " << i;
    int globals_below = 0;
    EXPECT_EQ(check_dar_output(out, &globals_below), "") << out;
    LitLists trace;
    if (r == 1) {
      ++proofs;
      EXPECT_EQ(dar.get_counterexample_trace(&trace), -2);
      continue;
    }
    ASSERT_EQ(dar.get_counterexample_trace(&trace), -1);
    EXPECT_EQ(sat_replay(m, trace, row.prop), "") << row.name << ", model " << i;
    EXPECT_EQ(ex.replay(trace), "") << row.name << ", model " << i;
  }
  if (!row.images) {
    EXPECT_EQ(skipped, 0) << row.name;
  }
  std::printf(
      "DAR, %s: %d of %zu models decided (%d proofs), %d local steps skipped, %d runs with skips and "
      "global strengthenings; %s\n",
      row.name, decided, models.size(), proofs, skipped, skipped_then_global,
      abc ? "berkeley-abc pdr compared" : "berkeley-abc is not installed");
}

INSTANTIATE_TEST_SUITE_P(Rows, DarShapes, ::testing::Range(0, int(std::size(kDarShapes))));

}  // namespace dar_avy_test
