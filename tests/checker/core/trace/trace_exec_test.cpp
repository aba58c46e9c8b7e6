// Trace executors and traces from SAT models: decoded paths checked against
// the model's explicit executions and replayed by the BDD and SAT
// executors; altered traces rejected; partial traces completed; the BMC
// package's set-up and readiness check.
#include <gtest/gtest.h>

#include "checker/core/wff/ExprMgr.h"
#include "exec_fixture.h"

namespace {

// Checks the executors against a model small enough to be calculated by hand. Most tests call
// setup, take paths from all_paths and judge them with steps_of and is_execution, which work on
// plain integers and booleans and so do not depend on the executors under test. Executors report a
// step count: the transitions performed, or -1 when the first state is refused. out_text and
// err_text empty their capture when read, which is why tests call them with no use of the result
// before comparing exact output. A trace given to the manager is left to it, while the others are
// destroyed by the test.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(ExecTest, EverySatModelDecodesIntoAnExecutionThatBothCompleteExecutorsAccept) {
  ASSERT_TRUE(setup()) << problems;
  for (int k = 0; k <= 3; ++k) {
    // The expected counts for k = 0 to 3 are 4, 8, 16 and 32, well below the 200 traces at which
    // all_paths stops.
    std::vector<Trace_ptr> paths = all_paths(k);
    // Four initial states (b and f free) and two inputs per transition:
    // each path is one trace, since inputs are part of it.
    EXPECT_EQ(paths.size(), 4u << k) << "k = " << k;
    for (Trace_ptr t : paths) {
      EXPECT_EQ(Trace_get_length(t), k);
      EXPECT_TRUE(is_execution(steps_of(t))) << "k = " << k;
      EXPECT_EQ(Trace_step_get_value(t, Trace_first_iter(t), qualified("i")), Nil) << "no input before the first state";
      TraceMgr_register_trace(traces(), t);
      // The count starts at -2, a value no assertion here expects, so a match proves that the
      // executor wrote it.
      int n = -2;
      EXPECT_TRUE(CompleteTraceExecutor_execute(complete("bdd"), t, &n));
      EXPECT_EQ(n, k);
      n = -2;
      // The count was set back to -2 just before, otherwise the result left by "bdd" could pass
      // for the one of "sat".
      EXPECT_TRUE(CompleteTraceExecutor_execute(complete("sat"), t, &n));
      EXPECT_EQ(n, k);
    }
  }
  out_text();
  err_text();
}

TEST_F(ExecTest, OneStateTraceHasNoTransitionsButExecutes) {
  ASSERT_TRUE(setup()) << problems;
  std::vector<Trace_ptr> paths = all_paths(0);
  ASSERT_FALSE(paths.empty());
  TraceMgr_register_trace(traces(), paths[0]);
  // The loop starts at 1 because paths[0] has been registered and is still used below.
  for (size_t n = 1; n < paths.size(); ++n) Trace_destroy(paths[n]);
  for (const char* name : {"bdd", "sat"}) {
    out_text();
    int steps = -2;
    EXPECT_TRUE(CompleteTraceExecutor_execute(complete(name), paths[0], &steps)) << name;
    EXPECT_EQ(steps, 0);
    // The warning goes to the error stream and the report to the output stream; a trace without
    // transitions still counts as a success with 0 steps.
    EXPECT_EQ(err_text(), "Warning: trace has no transitions.\n") << name;
    EXPECT_EQ(out_text(), "Trace 1 execution completed successfully.\n0 steps performed.\n") << name;
  }
}

TEST_F(ExecTest, AlteredTracesAreRejected) {
  ASSERT_TRUE(setup()) << problems;
  std::vector<Trace_ptr> paths = all_paths(3);
  ASSERT_FALSE(paths.empty());
  for (size_t n = 1; n < paths.size(); ++n) Trace_destroy(paths[n]);
  Trace_ptr t = paths[0];
  TraceMgr_register_trace(traces(), t);
  // The steps are read before the trace is altered. This vector counts from 0 while Trace_ith_iter
  // counts from 1, so p[2] is the third state and the fourth is the one changed.
  std::vector<Step> p = steps_of(t);
  // An impossible third transition: x at the fourth state is neither kept
  // nor counted up.
  TraceIter fourth = Trace_ith_iter(t, 4);
  // Adding 2 modulo 4 misses both legal successors: from x = 1 the model allows 1 or 2, and the
  // value stored is 3.
  Trace_step_put_value(t, fourth, qualified("x"), num((p[2].x + 2) % 4));
  out_text();
  err_text();
  for (const char* name : {"bdd", "sat"}) {
    int steps = -2;
    EXPECT_FALSE(CompleteTraceExecutor_execute(complete(name), t, &steps)) << name;
    // The first two transitions still hold, so the count stops at 2 when the third fails.
    EXPECT_EQ(steps, 2) << name;
    EXPECT_EQ(out_text(), "Trace execution failed!\n") << name;
  }
  // A first state that is not initial.
  Trace_step_put_value(t, Trace_first_iter(t), qualified("x"), num(1));
  // The two messages differ in the final period, so the array follows the order of the executor
  // names in the loop below.
  const std::string starts[] = {"Error: starting state is not initial state.\n",
                                "Error: starting state is not initial state\n"};
  int which = 0;
  for (const char* name : {"bdd", "sat"}) {
    int steps = -2;
    EXPECT_FALSE(CompleteTraceExecutor_execute(complete(name), t, &steps)) << name;
    // Here -1 tells a refused first state from a trace that starts well and fails at its first
    // transition.
    EXPECT_EQ(steps, -1) << name;
    EXPECT_EQ(err_text(), starts[which++]) << name;
    EXPECT_EQ(out_text(), "Trace execution failed!\n") << name;
  }
}

// A trace whose stored define value contradicts its variables is no
// execution: such a step is the empty set, which the BDD executor's
// entailments took for a state of the model (at the last state, for a
// trace that then executed). Both complete executors refuse it, the BDD
// one naming the define.
TEST_F(ExecTest, StoredDefineValuesThatContradictTheVariablesAreRejected) {
  // d depends on state variables alone, while c also reads the input i, so the two defines cover
  // both kinds of stored value.
  const std::string model = std::string(kModel) + "DEFINE d := x = 1 & b; c := i & b;\n";
  struct Case {
    const char* what;
    int state;           // the step changed
    const char* define;  // the define contradicted there
    const char* step;    // the step the report names
  };
  // A combinatorial value is checked with the state its transition leaves.
  const Case cases[] = {{"last state", 3, "d", "3"}, {"last transition", 3, "c", "2"}, {"first state", 1, "d", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(setup(model)) << problems;
    std::vector<Trace_ptr> paths = all_paths(2);
    ASSERT_FALSE(paths.empty());
    for (size_t n = 1; n < paths.size(); ++n) Trace_destroy(paths[n]);
    Trace_ptr t = paths[0];
    TraceMgr_register_trace(traces(), t);
    // Both executors accept the trace before the change, so the later refusal can come from the
    // altered define alone.
    for (const char* name : {"bdd", "sat"}) EXPECT_TRUE(CompleteTraceExecutor_execute(complete(name), t, nullptr));
    TraceIter at = Trace_ith_iter(t, c.state);
    auto is_true = [&](const char* var) {
      return Trace_step_get_value(t, at, qualified(var)) == ExprMgr_true(exprs());
    };
    // The value is worked out from the variables, and its opposite is then stored: with x = 1 and
    // b true, d is true and FALSE is written.
    const bool value = std::string(c.define) == "c"
                           ? is_true("i") && is_true("b")
                           : Trace_step_get_value(t, at, qualified("x")) == num(1) && is_true("b");
    Trace_step_put_value(t, at, qualified(c.define), value ? ExprMgr_false(exprs()) : ExprMgr_true(exprs()));
    out_text();
    err_text();
    for (const char* name : {"bdd", "sat"}) {
      EXPECT_FALSE(CompleteTraceExecutor_execute(complete(name), t, nullptr)) << name;
      EXPECT_EQ(out_text(), "Trace execution failed!\n") << name;
      const std::string errors = err_text();
      // Just the "bdd" report is checked for the step and the define; for "sat" the refusal and
      // its output are enough.
      if (std::string(name) == "bdd") {
        EXPECT_TRUE(
            contains(errors, "Inconsistencies detected while analyzing the trace (step " + std::string(c.step) + ")"))
            << errors;
        EXPECT_TRUE(contains(errors, "Value mismatch for symbol " + std::string(c.define))) << errors;
      }
    }
    // Each case loads the model again and needs a fresh environment. The loop ends on SetUp
    // because the test framework calls TearDown once more after the body.
    TearDown();
    SetUp();
  }
}

TEST_F(ExecTest, PartialTracesAreCompletedIntoExecutionsTheCompleteExecutorsAccept) {
  ASSERT_TRUE(setup()) << problems;
  std::vector<Trace_ptr> paths = all_paths(4);
  ASSERT_FALSE(paths.empty());
  struct Case {
    const char* executor;
    std::vector<int> full_states;  // 1-based steps given whole
  };
  // An empty list gives the inputs alone. The others fix whole states: the third of five, or the
  // second and the last.
  const Case cases[] = {{"bdd", {}}, {"sat", {}}, {"sat_r", {}}, {"sat_r", {3}}, {"sat", {3}}, {"bdd", {2, 5}}};
  // Four transitions give 4 * 16 = 64 paths; taking every fifth, from 0 to 60, leaves 13 paths for
  // the six cases.
  for (size_t n = 0; n < paths.size(); n += 5) {
    Trace_ptr real = paths[n];
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.executor) + " on path " + std::to_string(n));
      Trace_ptr partial_trace = inputs_of(real, c.full_states);
      int steps = -2;
      // The restart message is expected just from "sat_r" with a complete state inside the trace,
      // so verbosity is raised for that case alone.
      const bool segments = std::string(c.executor) == "sat_r" && !c.full_states.empty();
      BaseTraceExecutor_set_verbosity(BASE_TRACE_EXECUTOR(partial(c.executor)), segments ? 1 : 0);
      out_text();
      Trace_ptr done = PartialTraceExecutor_execute(partial(c.executor), partial_trace, symbols, &steps);
      // Verbosity goes back to 0 before the assertion below, which would leave the test on failure
      // and skip a later reset.
      BaseTraceExecutor_set_verbosity(BASE_TRACE_EXECUTOR(partial(c.executor)), 0);
      // The text after the assertion is evaluated on failure only, so on success the captured
      // output is still there for the segment check.
      ASSERT_NE(done, nullptr) << out_text();
      // The complete third state cuts the unrolling in two.
      if (segments) {
        EXPECT_TRUE(contains(out_text(), "ok\n-- complete state found, performing restart.\n"));
      }
      EXPECT_EQ(steps, 4);
      EXPECT_EQ(Trace_get_length(done), 4);
      EXPECT_EQ(Trace_get_type(done), TRACE_TYPE_EXECUTION);
      std::vector<Step> got = steps_of(done);
      std::vector<Step> want = steps_of(real);
      EXPECT_TRUE(is_execution(got));
      // The inputs determine x here; the given states must be kept.
      for (size_t s = 1; s < got.size(); ++s) EXPECT_EQ(got[s].i, want[s].i);
      for (size_t s = 0; s < got.size(); ++s) EXPECT_EQ(got[s].x, want[s].x);
      // b and f depend on the free first state, so a completion may differ from the real path in
      // them except at the steps given whole. The listed steps count from 1, hence f - 1.
      for (int f : c.full_states) {
        EXPECT_EQ(got[f - 1].b, want[f - 1].b);
        EXPECT_EQ(got[f - 1].f, want[f - 1].f);
      }
      TraceMgr_register_trace(traces(), done);
      EXPECT_TRUE(CompleteTraceExecutor_execute(complete("bdd"), done, nullptr));
      EXPECT_TRUE(CompleteTraceExecutor_execute(complete("sat"), done, nullptr));
      Trace_destroy(partial_trace);
    }
  }
  for (Trace_ptr t : paths) Trace_destroy(t);
  out_text();
  err_text();
}

TEST_F(ExecTest, PartialTraceWithoutTransitions) {
  ASSERT_TRUE(setup()) << problems;
  // The trace has one step and no values, so the executors may choose any initial state.
  Trace_ptr one = Trace_create(st, "one", TRACE_TYPE_SIMULATION, symbols, false);
  int steps = -2;
  // "sat_r" solves segments between states and finds none here, so it returns null, whereas "sat"
  // and "bdd" below return a one-state execution.
  EXPECT_EQ(PartialTraceExecutor_execute(partial("sat_r"), one, symbols, &steps), nullptr);
  EXPECT_EQ(out_text(), "-- Trace could not be completed.\n");
  for (const char* name : {"sat", "bdd"}) {
    Trace_ptr done = PartialTraceExecutor_execute(partial(name), one, symbols, &steps);
    ASSERT_NE(done, nullptr) << name;
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Trace_get_length(done), 0);
    EXPECT_EQ(err_text(), "Warning: trace has no transitions.\n");
    EXPECT_EQ(out_text(), "-- Trace was successfully completed.\n");
    EXPECT_TRUE(is_execution(steps_of(done)));
    Trace_destroy(done);
  }
  // A first state outside the initial states cannot be completed.
  Trace_step_put_value(one, Trace_first_iter(one), qualified("x"), num(2));
  // x = 2 contradicts init(x) := 0. steps holds 0 from the runs above, so the first -1 is a fresh
  // result.
  for (const char* name : {"sat", "sat_r", "bdd"}) {
    EXPECT_EQ(PartialTraceExecutor_execute(partial(name), one, symbols, &steps), nullptr) << name;
    EXPECT_EQ(steps, -1);
    // A partial match is used because the executors do not agree on the period that ends the
    // message.
    EXPECT_TRUE(contains(err_text(), "Error: starting state is not initial state")) << name;
    EXPECT_EQ(out_text(), "-- Trace could not be completed.\n");
  }
  Trace_destroy(one);
}

TEST_F(ExecTest, ReexecutionOfRegisteredTraces) {
  ASSERT_TRUE(setup()) << problems;
  std::vector<Trace_ptr> paths = all_paths(2);
  ASSERT_GE(paths.size(), 2u);
  TraceMgr_register_trace(traces(), paths[0]);
  // This trace gets index 2 and holds no states, only the inputs of paths[1]. It is a separate
  // trace, so its source can be destroyed below.
  TraceMgr_register_trace(traces(), inputs_of(paths[1]));
  for (size_t n = 1; n < paths.size(); ++n) Trace_destroy(paths[n]);
  out_text();
  // The partial trace is no execution for a complete executor.
  EXPECT_EQ(TracePkg_execute_traces(env, traces(), nullptr, "sat", 0, 2), 1);
  EXPECT_TRUE(contains(err_text(), "Error: cannot execute incomplete trace.\n"));
  // Completing trace 2 registers the result as trace 3, which the next run executes by that index.
  EXPECT_EQ(TracePkg_execute_partial_traces(env, traces(), nullptr, "sat_r", 0, 2), 0);
  EXPECT_EQ(out_text(), "-- Trace was successfully completed.\n-- New complete trace is stored at 3 index.\n");
  // Verbosity and stream are the run's only.
  TeldCapture own;
  EXPECT_EQ(TracePkg_execute_traces(env, traces(), own.file(), "bdd", 1, 3), 0);
  EXPECT_EQ(BaseTraceExecutor_get_verbosity(BASE_TRACE_EXECUTOR(complete("bdd"))), 0);
  EXPECT_EQ(BaseTraceExecutor_get_output_stream(BASE_TRACE_EXECUTOR(complete("bdd"))),
            StreamMgr_get_output_stream(streams));
  EXPECT_EQ(own.text(),
            "-- executing step 1 ... done\n-- executing step 2 ... done\n"
            "Trace 3 execution completed successfully.\n2 steps performed.\n");
  // All traces: the first failure stops.
  EXPECT_EQ(TracePkg_execute_traces(env, traces(), nullptr, nullptr, 0, 0), 1);
  out_text();
  err_text();
}

TEST_F(ExecTest, FetchedStepsAsFormulas) {
  ASSERT_TRUE(setup()) << problems;
  Trace_ptr t = Trace_create(st, "t", TRACE_TYPE_SIMULATION, symbols, false);
  TraceIter first = Trace_first_iter(t);
  // With no values stored, the conjunction is Nil while the expression form is TRUE, so a caller
  // of the first must handle Nil.
  EXPECT_EQ(TraceUtils_fetch_as_big_and(t, first, SECTS_STATE_ALL), Nil);
  EXPECT_EQ(TraceUtils_fetch_as_sexp(t, first, SECTS_STATE_ALL), ExprMgr_true(exprs()));
  Trace_step_put_value(t, first, qualified("x"), num(2));
  Trace_step_put_value(t, first, qualified("b"), ExprMgr_true(exprs()));
  node_ptr big = TraceUtils_fetch_as_big_and(t, first, SECTS_STATE_ALL);
  ASSERT_NE(big, Nil);
  // Two stored values give one AND whose two sides are the equalities for x and b.
  EXPECT_EQ(node_get_type(big), AND);
  EXPECT_EQ(node_get_type(car(big)), EQUAL);
  EXPECT_EQ(node_get_type(cdr(big)), EQUAL);
  Trace_destroy(t);
}

TEST_F(ExecTest, SetUpWithConeOfInfluenceIsDelayed) {
  // Cone of influence is on and the set-up is not forced, so the BE machine is not built and the
  // "sat" executor is not registered.
  ASSERT_TRUE(setup(kModel, true, false)) << problems;
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_BE_FSM));
  EXPECT_FALSE(cmp_struct_get_bmc_setup(cmps));
  EXPECT_EQ(complete("sat"), nullptr);
  EXPECT_EQ(teld_written_text([&](std::FILE* err) {
              // With false the check passes despite the missing set-up, and with true it fails.
              // Both calls share one capture, and the expected text holds a single message.
              EXPECT_EQ(Bmc_check_if_model_was_built(env, err, false), 0);
              EXPECT_EQ(Bmc_check_if_model_was_built(env, err, true), 1);
            }),
            "Bmc must be setup before. Use the command \"bmc_setup -f\" as Cone Of Influence is enabled.\n");
  // Forced, the model is built once and the FSM replaced, not piled up.
  Bmc_Pkg_bmc_setup(env, true);
  Bmc_Pkg_build_master_be_fsm(env);
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_BE_FSM));
  // Once the model is built the same check returns 0, even with no stream to write to.
  EXPECT_EQ(Bmc_check_if_model_was_built(env, nullptr, true), 0);
  EXPECT_NE(complete("sat"), nullptr);
  EXPECT_NE(partial("sat_r"), nullptr);
}

TEST_F(ExecTest, ReadinessWithoutSetUp) {
  ASSERT_TRUE(load(kModel)) << problems;
  // Only load has run; these two flags mark the encoding and the boolean model as done, so that
  // the message asks for bmc_setup. Without cone of influence the check fails even when its last
  // argument is false.
  cmp_struct_set_encode_variables(cmps);
  cmp_struct_set_build_bool_model(cmps);
  EXPECT_EQ(teld_written_text([&](std::FILE* err) { EXPECT_EQ(Bmc_check_if_model_was_built(env, err, false), 1); }),
            "Bmc must be setup before. Use the command \"bmc_setup\".\n");
}

TEST_F(ExecTest, ConstraintsFromTextAndUniquenessVariables) {
  ASSERT_TRUE(setup()) << problems;
  node_ptr expr = Nil;
  be_ptr c = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    c = Bmc_Utils_simple_costraint_from_string(be_enc, enc, "x = 2 & b", &expr);
  })) << err_text();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(expr, Nil) << "the parsed expression";
  // A model of it at time 0 decodes into x = 2 and b.
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
  // The constraint is untimed and must be moved to time 0 before it is solved. The initial states
  // are not added, as init(x) := 0 would contradict x = 2.
  Bmc_Utils_add_be_into_non_inc_solver_positively(solver, BeEnc_untimed_expr_to_timed(be_enc, c, 0), be_enc,
                                                  get_rbc2cnf_algorithm(opts));
  ASSERT_EQ(SatSolver_solve_all_groups(solver), SAT_RESULT_SAT);
  Trace_ptr t =
      Bmc_create_trace_from_cnf_model(be_enc, symbols, "c", TRACE_TYPE_SIMULATION, SatSolver_get_model(solver), 0);
  std::vector<Step> got = steps_of(t);
  EXPECT_EQ(got[0].x, 2);
  EXPECT_TRUE(got[0].b);
  Trace_destroy(t);
  SatSolver_destroy(solver);
  be_ptr n = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
    n = Bmc_Utils_next_costraint_from_string(be_enc, enc, "next(x) = x", nullptr);
  })) << err_text();
  EXPECT_NE(n, nullptr);
  // The four texts fail for different reasons: incomplete syntax, next in a constraint on one
  // state, arithmetic on a boolean, and an undeclared name. All end in the same conversion
  // message.
  for (const char* bad : {"x = ", "next(x) = 1", "x = TRUE + 1", "nowhere"}) {
    err_text();
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Bmc_Utils_simple_costraint_from_string(be_enc, enc, bad, &expr); }))
        << bad;
    EXPECT_TRUE(contains(err_text(), "Conversion from expression to BE (aka RBC) failed.")) << bad;
  }
  // x's two bits and b: f is frozen and i an input.
  auto bfsm = static_cast<BoolSexpFsm_ptr>(MarvoEnv_get_value(env, ENV_BOOL_FSM));
  NodeList_ptr vars = Bmc_Utils_get_vars_list_for_uniqueness_fsm(be_enc, bfsm);
  // The range 0..3 takes two boolean variables, and b adds the third.
  EXPECT_EQ(NodeList_get_length(vars), 3);
  EXPECT_TRUE(NodeList_belongs_to(vars, BeEnc_name_to_untimed(be_enc, qualified("b"))));
  EXPECT_FALSE(NodeList_belongs_to(vars, BeEnc_name_to_untimed(be_enc, qualified("f"))));
  NodeList_destroy(vars);
}

TEST_F(ExecTest, CounterexamplesPrintedAndStepsAppendedFromOneTransition) {
  ASSERT_TRUE(setup()) << problems;
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
  // One transition from x = 0 with i true: x = 1 at time 1.
  be_ptr problem = Be_And(be, Bmc_Model_GetPathWithInit(be_fsm, 1), BeEnc_name_to_timed(be_enc, qualified("i"), 0));
  Bmc_Utils_add_be_into_non_inc_solver_positively(solver, problem, be_enc, get_rbc2cnf_algorithm(opts));
  ASSERT_EQ(SatSolver_solve_all_groups(solver), SAT_RESULT_SAT);
  out_text();
  Trace_ptr t = Bmc_Utils_generate_and_print_cntexample(be_enc, traces(), solver, problem, 1, "cex", symbols);
  EXPECT_TRUE(contains(out_text(), "-- as demonstrated by the following execution sequence\n"));
  EXPECT_EQ(Trace_get_type(t), TRACE_TYPE_CNTEXAMPLE);
  // Index 1 shows that the call registered the trace, so the test does not destroy it.
  EXPECT_EQ(Trace_get_id(t), 1);
  std::vector<Step> p = steps_of(t);
  // The size is asserted first because the checks below index the second step.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(p[1].i);
  EXPECT_EQ(p[1].x, 1);
  // The same model read as a one-transition problem adds the step after a
  // trace's last: the input of time 0 and the state of time 1.
  Trace_ptr one = Trace_create(st, "one", TRACE_TYPE_SIMULATION, symbols, false);
  // The model is read from the solver, so the solver must live until this call is done.
  bmc_trace_utils_append_input_state(one, be_enc, SatSolver_get_model(solver));
  EXPECT_EQ(Trace_get_length(one), 1);
  std::vector<Step> q = steps_of(one);
  EXPECT_TRUE(q[1].i);
  EXPECT_EQ(q[1].x, 1);
  // b at time 1 is !b | f over a free first state, so the equality holds because both traces
  // decode the same model.
  EXPECT_EQ(q[1].b, p[1].b);
  Trace_destroy(one);
  SatSolver_destroy(solver);
}
