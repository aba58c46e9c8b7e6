// The SMT trace executors: replay of complete traces with their messages
// and step counts, completion of partial traces with and without restarts,
// and executors that outlive the encoder or FSM they were given.
#include <cstdio>
#include <map>
#include <vector>

#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "teld_test_capture.h"
#include "zolt_bmc_fixture.h"

namespace {

// x counts the TRUE inputs up to 3, n adds 2 for each of them.
const char* const kExecModel =
    "MODULE main\n"
    "VAR x : 0..3; n : integer;\n"
    "IVAR i : boolean;\n"
    "INIT x = 0 & n = 0\n"
    "INVAR n >= 0\n"
    "TRANS next(x) = case i & x < 3 : x + 1; TRUE : x; esac\n"
    "TRANS next(n) = case i : n + 2; TRUE : n; esac\n";

// Maps a variable's name to the text of its value. A name left out of a step is a hole in the
// trace, which the partial executor has to fill.
typedef std::map<std::string, std::string> ExecStep;

// Fixture for the executor tests. The traces it builds and the completions it receives all land in
// made, so a test never destroys a trace itself. Executors are different: replay and complete
// create one for each call and destroy it before returning.
class ZoltExecTest : public ZoltBmcTest {
 protected:
  // The traces were created over the fixture's symbol table, so they go before the base class
  // takes its part down.
  void TearDown() override {
    for (Trace_ptr t : made) Trace_destroy(t);
    made.clear();
    ZoltBmcTest::TearDown();
  }
  // A trace over x, n and i with the given values (inputs from the second
  // step on), owned by the test.
  Trace_ptr trace_of(const std::vector<ExecStep>& steps) {
    NodeList_ptr symbols = NodeList_create();
    // Each trace covers the same three symbols, whether or not a step gives them values. That is
    // what makes a missing value a hole rather than an unknown name.
    for (const char* v : {"x", "n", "i"}) NodeList_append(symbols, name(v));
    Trace_ptr t = Trace_create(st, "input", TRACE_TYPE_SIMULATION, symbols, false);
    NodeList_destroy(symbols);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const ExecStep& s = steps[k];
      // A new trace has its first step already.
      TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      for (const auto& [var, value] : s)
        EXPECT_TRUE(Trace_step_put_value(t, step, name(var.c_str()), expr(value.c_str())));
    }
    made.push_back(t);
    return t;
  }
  // Builds length transitions, so length + 1 states. counting(4) gives x = 0, 1, 2, 3, 3 and n =
  // 0, 2, 4, 6, 8, with i TRUE from the second state on.
  std::vector<ExecStep> counting(int length) {
    std::vector<ExecStep> steps{{{"x", "0"}, {"n", "0"}}};
    for (int k = 1; k <= length; ++k) {
      // x stops at 3 but n does not: the model's case for n looks at i alone.
      steps.push_back({{"x", std::to_string(std::min(k, 3))}, {"n", std::to_string(2 * k)}, {"i", "TRUE"}});
    }
    return steps;
  }
  // Sends both streams of the executor to the captures and returns the same pointer with its own
  // type, so that the call can wrap a create function directly.
  template <typename E>
  E* quiet(E* executor, int verbosity = 0) {
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(executor), exec_out.file());
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(executor), exec_err.file());
    BaseTraceExecutor_set_verbosity(BASE_TRACE_EXECUTOR(executor), verbosity);
    return executor;
  }
  // Runs a trace through a fresh complete executor. An error that escapes fails the test and
  // leaves ok false, and the executor is destroyed in either case.
  bool replay(Trace_ptr trace, int* steps, int verbosity = 0) {
    SMTCompleteTraceExecutor_ptr ex = quiet(SMTCompleteTraceExecutor_create(fsm, zenc), verbosity);
    bool ok = false;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), trace, steps);
    })) << err_text();
    SMTCompleteTraceExecutor_destroy(ex);
    return ok;
  }
  // Completes a trace over its own symbols, so x, n and i are all in the result. Returns nullptr
  // when there is no completion.
  Trace_ptr complete(Trace_ptr trace, bool restart, int* steps, int verbosity = 0) {
    SMTPartialTraceExecutor_ptr ex = quiet(SMTPartialTraceExecutor_create(fsm, zenc, restart), verbosity);
    Trace_ptr out = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      out = PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(ex), trace, Trace_get_symbols(trace), steps);
    })) << err_text();
    SMTPartialTraceExecutor_destroy(ex);
    // The completion is a new trace, which the test has to destroy like those it built.
    if (out != nullptr) made.push_back(out);
    return out;
  }
  std::string value(Trace_ptr t, int step, const char* var) {
    node_ptr v = Trace_step_get_value(t, Trace_ith_iter(t, step + 1), name(var));
    return v == Nil ? "<none>" : text_of(v);
  }

  // What the executors print; open while the fixture lives, as executors
  // may still hold them.
  TeldCapture exec_out;
  TeldCapture exec_err;
  std::vector<Trace_ptr> made;
};

// The fourth transition matters here: x stays at 3 while n still goes from 6 to 8.
TEST_F(ZoltExecTest, CompleteTracesReplay) {
  model(kExecModel);
  int steps = 0;
  EXPECT_TRUE(replay(trace_of(counting(4)), &steps));
  EXPECT_EQ(steps, 4);
  // The message is compared to the letter, so any change of its wording shows here.
  EXPECT_EQ(exec_out.take(), "-- Trace execution completed succesfully(4 steps performed).\n");
  EXPECT_EQ(exec_err.take(), "");

  // One state: nothing to execute, and the state is initial.
  EXPECT_TRUE(replay(trace_of(counting(0)), &steps));
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(exec_err.take(), "Warning: trace has no transitions.\n");
  EXPECT_EQ(exec_out.take(), "-- Trace execution completed succesfully(0 steps performed).\n");
}

TEST_F(ZoltExecTest, AStartOutsideInitFailsBeforeAnyStep) {
  model(kExecModel);
  std::vector<ExecStep> steps = counting(2);
  // n = 2 satisfies the INVAR but not INIT, so only the initial condition can reject this state.
  steps[0]["n"] = "2";
  int performed = 0;
  EXPECT_FALSE(replay(trace_of(steps), &performed));
  // -1 says that not even the first state was accepted. It differs from 0, which a valid trace of
  // one state gives.
  EXPECT_EQ(performed, -1);
  EXPECT_EQ(exec_err.take(), "Error: starting state is not initial state\n");
  EXPECT_EQ(exec_out.take(), "-- Trace execution failed!(-1 steps performed).\n");
}

TEST_F(ZoltExecTest, ABadThirdTransitionStopsAfterTwoSteps) {
  model(kExecModel);
  std::vector<ExecStep> steps = counting(3);
  // The third step held n = 6. From n = 4 with i TRUE the model allows only 6, so this transition
  // alone breaks.
  steps[3]["n"] = "5";  // an odd n is never reached
  int performed = 0;
  // Verbosity 1 adds a line for each step, which shows where the replay stopped.
  EXPECT_FALSE(replay(trace_of(steps), &performed, 1));
  EXPECT_EQ(performed, 2);
  EXPECT_EQ(exec_out.take(),
            "-- executing step 1 ... ok\n-- executing step 2 ... ok\n-- executing step 3 ... failed!\n"
            "-- Trace execution failed!(2 steps performed).\n");
}

TEST_F(ZoltExecTest, PartialTracesAreAUserErrorOfTheCompleteExecutor) {
  model(kExecModel);
  std::vector<ExecStep> steps = counting(2);
  steps[1].erase("n");
  // Starts at a value the executor would not report, so the 0 expected below proves that it was
  // written.
  int performed = 7;
  EXPECT_FALSE(replay(trace_of(steps), &performed));
  EXPECT_EQ(performed, 0);
  EXPECT_EQ(exec_err.take(), "Error: This executor does not support partial traces.\n");
}

TEST_F(ZoltExecTest, HolesAreFilledAndTheCompletionReplays) {
  model(kExecModel);
  // Only n is shown from the second step on: x and the inputs are holes.
  std::vector<ExecStep> steps{{{"x", "0"}, {"n", "0"}}, {{"n", "2"}}, {{"n", "2"}}, {{"n", "4"}}, {{"n", "6"}}};
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restart" : "no restart");
    int performed = 0;
    Trace_ptr done = complete(trace_of(steps), restart, &performed);
    ASSERT_NE(done, nullptr) << exec_out.take() << exec_err.take();
    EXPECT_EQ(performed, 4);
    EXPECT_EQ(exec_out.take(),
              restart ? "-- Trace was succesfully completed.\n" : "-- Trace was successfully completed.\n");
    // The length counts transitions: five states give 4.
    EXPECT_EQ(Trace_get_length(done), 4);
    EXPECT_EQ(Trace_get_type(done), TRACE_TYPE_EXECUTION);
    EXPECT_STREQ(Trace_get_desc(done), "SMT Execution");
    // The changes of n decide the rest. It grows by 2, 0, 2 and 2, so i must be TRUE, FALSE, TRUE,
    // TRUE, and x counts the TRUE ones: 0, 1, 1, 2, 3.
    const char* const xs[] = {"0", "1", "1", "2", "3"};
    // An input belongs to the transition into a state, so the first state has none.
    const char* const is[] = {"<none>", "TRUE", "FALSE", "TRUE", "TRUE"};
    for (int k = 0; k <= 4; ++k) {
      EXPECT_EQ(value(done, k, "x"), xs[k]) << k;
      EXPECT_EQ(value(done, k, "i"), is[k]) << k;
    }
    // The complete executor refuses traces with holes, so this also shows that none is left.
    EXPECT_TRUE(replay(done, &performed));
    EXPECT_EQ(performed, 4);
    // Drops the replay's success line, which would otherwise spoil the exact comparison in the
    // next round.
    exec_out.take();
  }
}

TEST_F(ZoltExecTest, RestartsAtEveryCompleteState) {
  model(kExecModel);
  std::vector<ExecStep> steps = counting(3);
  // Only the input goes. x and n are still given in each step, so each state is complete and the
  // executor can restart there. The first step has no i to erase.
  for (std::size_t k = 1; k < steps.size(); ++k) steps[k].erase("i");
  int performed = 0;
  Trace_ptr done = complete(trace_of(steps), true, &performed, 1);
  ASSERT_NE(done, nullptr);
  const std::string out = exec_out.take();
  EXPECT_EQ(out,
            "-- executing step 1 ... ok\n-- complete state found, performing restart.\n"
            "-- executing step 2 ... ok\n-- complete state found, performing restart.\n"
            "-- executing step 3 ... ok\n-- complete state found, performing restart.\n"
            "-- Trace was succesfully completed.\n");
  EXPECT_EQ(Trace_get_length(done), 3);
  // n grows by 2 in each transition, which leaves TRUE as the one possible input.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(value(done, k, "i"), "TRUE") << k;
  EXPECT_TRUE(replay(done, &performed));
}

TEST_F(ZoltExecTest, PartialExecutorsOnOneStateAndOnImpossibleTraces) {
  model(kExecModel);
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "restart" : "no restart");
    int performed = 0;
    // n is a hole here, and INIT leaves it only the value 0.
    Trace_ptr one = complete(trace_of({{{"x", "0"}}}), restart, &performed);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Trace_get_length(one), 0);
    EXPECT_EQ(value(one, 0, "n"), "0");
    EXPECT_EQ(exec_err.take(), "Warning: trace has no transitions.\n");
    exec_out.take();

    // n never decreases.
    EXPECT_EQ(complete(trace_of({{{"x", "0"}}, {{"n", "2"}}, {{"n", "0"}}}), restart, &performed), nullptr);
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(exec_out.take(), "-- Trace could not be completed.\n");

    // x = 1 contradicts INIT, so the executor fails before any transition, with -1 as in the
    // complete executor.
    EXPECT_EQ(complete(trace_of({{{"x", "1"}}, {{"n", "2"}}}), restart, &performed), nullptr);
    EXPECT_EQ(performed, -1);
    EXPECT_EQ(exec_err.take(), "Error: starting state is not initial state\n");
    EXPECT_EQ(exec_out.take(), "-- Trace could not be completed.\n");
  }
}

TEST_F(ZoltExecTest, LoopbacksThatCannotBeHonouredGiveNoCompletion) {
  model(kExecModel);
  // The second state is marked as the loop's start, but n grows.
  Trace_ptr partial = trace_of({{{"x", "0"}}, {{"i", "TRUE"}}, {{"i", "TRUE"}}});
  Trace_set_type(partial, TRACE_TYPE_CNTEXAMPLE);
  Trace_freeze(partial);
  Trace_step_force_loopback(partial, Trace_ith_iter(partial, 2));
  // Empties the fixture's error text after the set-up.
  err_text();
  for (bool restart : {false, true}) {
    int performed = 0;
    EXPECT_EQ(complete(partial, restart, &performed), nullptr);
    // Looks for the message within the output instead of comparing the whole text.
    EXPECT_NE(exec_err.take().find("Inconsistent loopback information found at step 2."), std::string::npos);
    EXPECT_EQ(exec_out.take(), "-- Trace could not be completed.\n");
  }
}

TEST_F(ZoltExecTest, ExecutorsNeverReachADestroyedEncoder) {
  model(kExecModel);
  // An encoder of the test's own, so that it can be destroyed while the fixture's zenc lives on.
  ZoltEnc_ptr own = zolt_bmc_new_encoder(enc);
  SMTCompleteTraceExecutor_ptr ex = quiet(SMTCompleteTraceExecutor_create(fsm, own));
  SMTPartialTraceExecutor_ptr px = quiet(SMTPartialTraceExecutor_create(fsm, own, true));
  Trace_ptr trace = trace_of(counting(2));
  // This run shows that the executor works while its encoder exists, so the later refusal is due
  // to the destruction alone. The step count is optional: nullptr is passed for it.
  EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), trace, nullptr));
  exec_out.take();
  ZoltEnc_destroy(own);
  // The refusal comes back as false or nullptr with a message, so these calls need no
  // ErrorMgr_protect.
  EXPECT_FALSE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), trace, nullptr));
  EXPECT_EQ(PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(px), trace, Trace_get_symbols(trace), nullptr),
            nullptr);
  const std::string refusal = "SMT model not built. Use the 'go_zolt' command.\n";
  // Both executors print to the same stream, so their two refusals arrive together.
  EXPECT_EQ(exec_err.take(), refusal + refusal);
  SMTCompleteTraceExecutor_destroy(ex);
  SMTPartialTraceExecutor_destroy(px);
}

// The executors fetched here are the manager's, and the test does not destroy them. The same two
// pointers are used throughout, while the FSM and the encoder in the environment come and go
// around them.
TEST_F(ZoltExecTest, RegisteredExecutorsFollowTheEnvironmentsModel) {
  model(kExecModel);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  Zolt_register_trace_executors(env);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(traces, "smt"), "SMT complete trace execution");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces, "smt"), "SMT partial trace execution (no restart)");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces, "smt_r"), "SMT partial trace execution (restart)");
  CompleteTraceExecutor_ptr ex = quiet(TraceMgr_get_complete_trace_executor(traces, "smt"));
  PartialTraceExecutor_ptr px = quiet(TraceMgr_get_partial_trace_executor(traces, "smt_r"));
  Trace_ptr trace = trace_of(counting(2));
  // Replays the same trace each time, so a change of the answer can come only from the
  // environment. It leaves exec_err alone for the caller to check.
  auto run = [&] {
    bool ok = false;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { ok = CompleteTraceExecutor_execute(ex, trace, nullptr); }));
    exec_out.take();
    return ok;
  };
  // Neither the FSM nor the encoder exists yet.
  EXPECT_FALSE(run());
  EXPECT_EQ(exec_err.take(), "SMT model not built. Use the 'go_zolt' command.\n");
  // Both the FSM and the encoding are needed before the executors can run.
  MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
  Zolt_init_zolt_encoding(env);
  EXPECT_TRUE(run());
  // n is open in the first state, x and i in the second, so the restarting executor has real holes
  // to fill.
  Trace_ptr partial = trace_of({{{"x", "0"}}, {{"n", "2"}}});
  Trace_ptr done = nullptr;
  EXPECT_TRUE(ErrorMgr_protect(
      errmgr, [&] { done = PartialTraceExecutor_execute(px, partial, Trace_get_symbols(partial), nullptr); }));
  ASSERT_NE(done, nullptr);
  made.push_back(done);
  // The global encoder goes and comes back: the executors follow.
  Zolt_quit_encodings(env);
  EXPECT_FALSE(run());
  Zolt_init_zolt_encoding(env);
  EXPECT_TRUE(run());
  // The encoder is still there. Taking away the FSM alone is enough for a refusal.
  MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  EXPECT_FALSE(run());
  // Ends the encoding that the test started, so none is left for the tear-down.
  Zolt_quit_encodings(env);
}

}  // namespace
