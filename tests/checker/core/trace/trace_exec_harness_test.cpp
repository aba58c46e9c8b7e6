// The trace executors on the counterexamples of the cross-engine harness:
// every counterexample of the CTL and LTL verifiers on random models is
// replayed by the "bdd" and "sat" complete executors, and its inputs alone
// are completed by "bdd", "sat" and "sat_r" into executions of the model.
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/mc/ltlCheck.h"
#include "exec_fixture.h"

namespace {

// Runs random models through the CTL and LTL checkers and feeds the counterexamples to the trace
// executors. For each seed the test loads one model with its specifications, calls setup_executors
// on the loaded machines, checks each property and hands a trace to replay when the status is 3.
// replay first executes the trace as it stands, then cuts it down with first_state_and_inputs and
// has the partial executors fill in the rest. The executors are looked up by name in the trace
// manager, so setup_executors must come after load and before the first replay.
class ExecHarnessTest : public HarnessTest {
 protected:
  void TearDown() override {
    exectest::release_bmc(env);
    HarnessTest::TearDown();
  }

  // The first state and the inputs of t.
  Trace_ptr first_state_and_inputs(Trace_ptr t) {
    Trace_ptr p = Trace_create(st, "partial", TRACE_TYPE_SIMULATION, symbols, false);
    bool first = true;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      TraceIter d = first ? Trace_first_iter(p) : Trace_append_step(p);
      TraceStepIter it;
      node_ptr sym = nullptr;
      node_ptr val = nullptr;
      // The first step gives its state and each later step its inputs: a trace of two transitions
      // yields the state of step 1 and the inputs of steps 2 and 3.
      Trace_step_iter(&it, t, s, first ? SECTS_STATE_ALL : SECTS_INPUT_ALL);
      while (Trace_step_iter_fetch(&it, &sym, &val)) {
        // Symbols that are not variables, such as defines, are dropped, so their values are not
        // imposed on the completion.
        if (SymbTable_is_symbol_var(st, sym)) Trace_step_put_value(p, d, sym, val);
      }
      first = false;
    }
    return p;
  }

  void replay(const harness::Model& m, Trace_ptr t) {
    TraceMgr_ptr mgr = traces();
    for (const char* name : {"bdd", "sat"}) {
      EXPECT_EQ(Trace_execute_trace(env, t, TraceMgr_get_complete_trace_executor(mgr, name)), 0) << name;
    }
    Trace_ptr partial_trace = first_state_and_inputs(t);
    for (const char* name : {"bdd", "sat", "sat_r"}) {
      Trace_ptr done =
          PartialTraceExecutor_execute(TraceMgr_get_partial_trace_executor(mgr, name), partial_trace, symbols, nullptr);
      // A trace of length 0 is a single state; "sat_r" returns null for it, so there is nothing to
      // measure or destroy.
      if (Trace_get_length(t) == 0 && std::string(name) == "sat_r") {
        EXPECT_EQ(done, nullptr) << "no segment to solve";
        continue;
      }
      ASSERT_NE(done, nullptr) << name;
      EXPECT_EQ(Trace_get_length(done), Trace_get_length(t)) << name;
      // The completed states are not compared with those of t, since a random model may allow
      // several executions for the same inputs.
      EXPECT_TRUE(is_execution(m, states_of(m, done))) << name;
      Trace_destroy(done);
    }
    Trace_destroy(partial_trace);
    ++replayed;
  }

  int replayed = 0;
};

TEST_P(ExecHarnessTest, EveryCounterexampleIsReplayedAndItsInputsCompleted) {
  const int batch = models_per_batch() / 3;
  for (int k = 0; k < batch; ++k) {
    if (k > 0) restart();
    // Batches start 1000 seeds apart: parameter 2 with k = 5 gives 51000 + 2000 + 5 = 53005.
    const unsigned seed = 51000U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(k);
    harness::Model m(seed);
    m.generate();
    std::vector<harness::FormulaPtr> ctl = {m.ctl(2), m.ctl(3), m.invariant()};
    std::vector<harness::FormulaPtr> ltl = {m.ltl(2), m.ltl(3)};
    std::vector<std::string> sections;
    for (const auto& f : ctl) sections.push_back("CTLSPEC " + harness::text_of(f));
    for (const auto& f : ltl) sections.push_back("LTLSPEC " + harness::text_of(f));
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    set_keep_single_value_vars(opts);
    ASSERT_TRUE(load(text)) << problems;
    exectest::setup_executors(env, flat(), fsm, sexp, enc);
    for (node_ptr p : ctl_props()) {
      McSpec s = spec(p);
      ASSERT_TRUE(guarded([&] { Mc_check_ctl_spec_on(env, fsm, symbols, &s); }));
      if (s.status == 3) replay(m, trace_of(s));
    }
    for (node_ptr p : ltl_props()) {
      McSpec s = spec(p, "LTL");
      ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &s); }));
      if (s.status == 3) replay(m, trace_of(s));
    }
    // Reading the captured texts empties them, so output does not pile up from model to model.
    out_text();
    err_text();
  }
  std::printf("batch %d: %d counterexamples replayed and completed\n", GetParam(), replayed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExecHarnessTest, ::testing::ValuesIn(harness_batches(0, 6)));

}  // namespace
