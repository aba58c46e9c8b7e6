// Invariant checking on the cross-engine harness's random models: every
// BDD strategy and heuristic, the AG-only verifier, classic and temporal
// induction, ZigZag, dual and falsification agree with brute-force
// reachability (an engine may leave the property unchecked only where it
// cannot decide), and every counterexample is an execution of the model
// ending in a bad state that the "bdd" and "sat" executors replay; the
// BDD forward one and those of the bound-by-bound engines are shortest.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/trace/exec_fixture.h"

namespace {

// Bound given to the bounded engines. A violation 8 transitions away must still be found; one at
// distance 9 may stay undecided.
constexpr int kInvarMaxK = 8;

class BmcInvarHarnessTest : public HarnessTest {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }

  // The engines, each with what it may leave undecided.
  enum Engine {
    // The order matters: name_of indexes its table by these values, run compares against
    // kBddSmallest, and the test goes through them in ascending order, so kBddCached comes after
    // other BDD runs.
    kBddForward,
    kBddBackward,
    kBddZigzag,
    kBddSmallest,
    kBddCached,
    kBddBmcClassic,
    kBddBmcEen,
    kBddBmcSize,
    kClassic,
    kEen,
    kEenExtra,
    kZigzag,
    kDualForward,
    kDualBackward,
    kFalsification,
    // Ends the test's loop over engines, so it stays last; a new engine also needs its name at the
    // same position in kNames.
    kEngines
  };
  static const char* name_of(int e) {
    static const char* const kNames[] = {"bdd forward",           "bdd backward",        "bdd zigzag",
                                         "bdd smallest",          "bdd cached",          "bdd-bmc classic",
                                         "bdd-bmc een-sorensson", "bdd-bmc size",        "classic",
                                         "een-sorensson",         "een-sorensson extra", "zigzag",
                                         "dual forward",          "dual backward",       "falsification"};
    return kNames[e];
  }

  // Replaces the cached reachable states with an empty list, so that the next strategy does not
  // start from the layers of an earlier engine.
  void reset_reachable_cache() { BddFsm_update_cached_reachable_states(fsm, Nil, 0, false); }

  // Returns void because FAIL() leaves the function with a plain return. The verdict is read from
  // the property afterwards.
  void run(int engine, Prop_ptr p) {
    switch (engine) {
      case kBddForward:
      case kBddBackward:
      case kBddZigzag:
      case kBddSmallest:
      case kBddBmcClassic:
      case kBddBmcEen:
      case kBddBmcSize: {
        reset_reachable_cache();
        // These options are written on each pass through this branch, even where the strategy has
        // no use for them, so no setting of the previous engine lingers.
        set_check_invar_fb_heuristic(opts, engine == kBddSmallest ? MC_INVAR_SMALLEST : MC_INVAR_ZIGZAG);
        set_check_invar_bddbmc_heuristic(opts, engine == kBddBmcSize ? MC_INVAR_SIZE : MC_INVAR_STEPS);
        set_check_invar_bddbmc_heuristic_threshold(opts, engine == kBddBmcSize ? 12 : 1);
        set_bmc_invar_alg(opts, engine == kBddBmcClassic ? "classic" : "een-sorensson");
        set_bmc_pb_length(opts, kInvarMaxK);
        // Forward and backward are taken first, so the <= test catches just zigzag and smallest;
        // these share a strategy and differ only by the heuristic set above.
        const int strategy = engine == kBddForward    ? MC_INVAR_FORWARD
                             : engine == kBddBackward ? MC_INVAR_BACKWARD
                             : engine <= kBddSmallest ? MC_INVAR_FORWARD_BACKWARD
                                                      : MC_INVAR_BDD_BMC;
        Mc_CheckInvar_With_Strategy(env, p, strategy, nullptr, false);
        return;
      }
      case kBddCached:
        // The layers the previous forward check left in the machine.
        Mc_CheckInvar_With_Strategy(env, p, MC_INVAR_FORWARD, nullptr, false);
        return;
      case kClassic:
        // Classic induction gets no bound, which is why the test does not count it among the
        // bounded engines.
        Bmc_GenSolveInvar(env, p, true, 0, "");
        return;
      case kEen:
        Bmc_GenSolveInvar_EenSorensson(env, p, kInvarMaxK, 0, "", false);
        return;
      case kEenExtra:
        Bmc_GenSolveInvar_EenSorensson(env, p, kInvarMaxK, 0, "", true);
        return;
      case kZigzag:
        Bmc_GenSolveInvarZigzag(env, p, kInvarMaxK);
        return;
      case kDualForward:
        Bmc_GenSolveInvarDual(env, p, kInvarMaxK, 1);
        return;
      case kDualBackward:
        Bmc_GenSolveInvarDual(env, p, kInvarMaxK, 0);
        return;
      case kFalsification:
        Bmc_GenSolveInvarFalsification(env, p, kInvarMaxK, 3);
        return;
      default:
        FAIL();
    }
  }

  // A true invariant, when the model is small enough to write it: the
  // reachable states and, where there is one, an unreachable state with a
  // successor outside them, which makes it not inductive.
  static bool reach_plus_one(const harness::Model& m, harness::Prop* out) {
    // The text gets one disjunct per state, hence the size limit. On false, out is left untouched.
    if (m.n_states > 128 || harness::Model::empty(m.reach)) return false;
    int extra = -1;
    for (int i = 0; i < m.n_states && extra < 0; ++i) {
      if (m.reach[static_cast<size_t>(i)]) continue;
      for (int t : m.succ[static_cast<size_t>(i)]) {
        // A self-loop does not count. If unreachable state 5 leads to unreachable state 6, only 5
        // is added: it satisfies the invariant and its successor does not, so a plain induction
        // step fails although the invariant is true.
        if (t != i && !m.reach[static_cast<size_t>(t)]) extra = i;
      }
    }
    harness::StateSet in = m.reach;
    if (extra >= 0) in[static_cast<size_t>(extra)] = 1;
    // FALSE and TRUE are the neutral starts of the disjunction and of each conjunction, giving for
    // instance "FALSE | (TRUE & x = 0 & y = 1)".
    std::string text = "FALSE";
    for (int i = 0; i < m.n_states; ++i) {
      if (!in[static_cast<size_t>(i)]) continue;
      const harness::State st = m.state_of(i);
      std::string conj = "TRUE";
      for (size_t k = 0; k < m.vars.size(); ++k) conj += " & " + m.vars[k].name + " = " + m.vars[k].value_text(st[k]);
      text += " | (" + conj + ")";
    }
    *out = harness::Prop{text, [&m, in](const harness::State& c, const harness::State&) {
                           // The set is captured by value but the model by reference, so the
                           // property must not be used after its model is gone.
                           return in[static_cast<size_t>(m.index_of(c))] != 0;
                         }};
    return true;
  }

  // The fewest transitions from an initial state to a bad one; -1 for none.
  static int distance_to(const harness::Model& m, const harness::StateSet& bad) {
    // Breadth-first search in which layer holds the states reachable in at most d transitions.
    // With 0 -> 1 -> 2, initial state 0 and bad state 2, the layers are {0}, {0, 1}, {0, 1, 2} and
    // the result is 2.
    harness::StateSet layer = m.none();
    for (int i = 0; i < m.n_states; ++i) layer[static_cast<size_t>(i)] = m.initial(m.state_of(i));
    for (int d = 0;; ++d) {
      if (!harness::Model::empty(harness::Model::meet(layer, bad))) return d;
      // Joining the old layer makes the sets only grow, so in a finite model they reach a
      // fixpoint. With the successors alone, a cycle could alternate between layers for ever.
      harness::StateSet next = harness::Model::join(layer, m.post(layer));
      if (next == layer) return -1;
      layer = next;
    }
  }
};

TEST_P(BmcInvarHarnessTest, EnginesAgreeWithReachability) {
  const int batch = models_per_batch() / 2;
  int refuted = 0;
  int proved = 0;
  int widened_count = 0;
  for (int n = 0; n < batch; ++n) {
    // SetUp has already prepared the environment for the first model.
    if (n > 0) restart();
    // Batch 2, model 3 gets seed 56003. Batches share no seed as long as each has at most 1000
    // models.
    const unsigned seed = 54000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(n);
    harness::Model m(seed);
    m.generate();
    std::vector<harness::Prop> invariants = {m.condition(1), m.condition(2)};
    harness::Prop widened;
    if (reach_plus_one(m, &widened)) {
      invariants.push_back(widened);
      ++widened_count;
    }
    std::vector<std::string> sections;
    for (const auto& p : invariants) sections.push_back("INVARSPEC " + p.text);
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    Bmc_init_opt(env);
    set_counter_examples(opts);
    const std::vector<node_ptr> formulas = props(FlatHierarchy_get_invarspec(flat()));
    bool deadlocks = false;
    for (int i = 0; i < m.n_states; ++i) {
      // Only reachable states without a successor count; the flag excuses a missing verdict for
      // falsification alone.
      deadlocks = deadlocks || (m.reach[static_cast<size_t>(i)] && m.succ[static_cast<size_t>(i)].empty());
    }
    // Formulas and invariants are paired by index below, so a differing count must stop the test
    // here.
    ASSERT_EQ(formulas.size(), invariants.size());
    for (size_t j = 0; j < invariants.size(); ++j) {
      const harness::StateSet bad = m.complement(m.of(invariants[j]));
      const int d = distance_to(m, bad);
      const bool holds = d < 0;
      // AG-only on the same formula.
      {
        McSpec s = spec(op(AG, formulas[j]));
        ASSERT_TRUE(guarded([&] { Mc_check_ag_only_spec_on(env, fsm, symbols, &s); }));
        EXPECT_EQ(s.status, holds ? 2 : 3) << "AG-only";
      }
      for (int engine = 0; engine < kEngines; ++engine) {
        SCOPED_TRACE(testing::Message() << "invariant " << invariants[j].text << " engine " << name_of(engine)
                                        << " distance " << d);
        // A fresh property per engine keeps an earlier verdict from being taken for this engine's.
        Prop_ptr p = property(formulas[j], Prop_Invar);
        const int traces_before = TraceMgr_get_size(traces());
        ASSERT_TRUE(guarded([&] { run(engine, p); }));
        const Prop_Status status = Prop_get_status(p);
        // Bounded engines may give up on a true invariant or on a violation beyond the bound. The
        // purely BDD engines are in neither list and must always decide.
        const bool bounded = engine == kEen || engine == kEenExtra || engine == kZigzag || engine == kDualForward ||
                             engine == kDualBackward || engine == kFalsification;
        // A window of falsification asks for a path through its last bound:
        // a deadlock before it hides the violations inside the window.
        const bool may_stay = engine == kClassic || engine == kBddBmcClassic || engine == kBddBmcEen ||
                              engine == kBddBmcSize || (bounded && (holds || d > kInvarMaxK)) ||
                              (engine == kFalsification && deadlocks);
        if (status == Prop_Unchecked) {
          EXPECT_TRUE(may_stay) << "no verdict";
          continue;
        }
        if (engine == kFalsification || engine == kClassic) {
          // The comparison with the true answer below would accept a correct verdict of the wrong
          // kind: classic may only prove, and falsification may only refute.
          EXPECT_NE(status, engine == kClassic ? Prop_False : Prop_True);
        }
        ASSERT_EQ(status, holds ? Prop_True : Prop_False) << out_text();
        if (holds) {
          ++proved;
          continue;
        }
        ++refuted;
        ASSERT_EQ(TraceMgr_get_size(traces()), traces_before + 1);
        // The old trace count is the index of the new trace, while the property stores a number
        // one higher: with 4 traces before, index 4 and number 5.
        Trace_ptr t = TraceMgr_get_trace_at_index(traces(), traces_before);
        EXPECT_EQ(Prop_get_trace(p), traces_before + 1);
        const std::vector<int> path = states_of(m, t);
        EXPECT_TRUE(is_execution(m, path));
        ASSERT_FALSE(path.empty());
        bool reaches_bad = false;
        for (int s : path) reaches_bad = reaches_bad || (s >= 0 && bad[static_cast<size_t>(s)]);
        EXPECT_TRUE(reaches_bad);
        // A falsification path may run on past the bad state, so for it the bad state need only
        // occur somewhere.
        if (engine != kFalsification) {
          EXPECT_TRUE(path.back() >= 0 && bad[static_cast<size_t>(path.back())]);
        }
        if (engine == kBddForward || engine == kBddCached || engine == kEen || engine == kEenExtra ||
            engine == kZigzag || engine == kDualForward || engine == kDualBackward) {
          // A path of d transitions has d + 1 states. The remaining engines may return a longer
          // counterexample.
          EXPECT_EQ(static_cast<int>(path.size()), d + 1) << "not a shortest counterexample";
        }
        for (const char* exec : {"bdd", "sat"}) {
          EXPECT_EQ(Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(traces(), exec)), 0) << exec;
        }
      }
      out_text();
    }
    err_text();
  }
  // Proofs and counterexamples are counted per engine run, without the AG-only check; the figure
  // in parentheses counts models that got the widened invariant.
  std::printf("batch %d: %d proofs (%d of reachable-set invariants), %d counterexamples replayed\n", GetParam(), proved,
              widened_count, refuted);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BmcInvarHarnessTest, ::testing::ValuesIn(harness_batches(0, 4)));

}  // namespace
