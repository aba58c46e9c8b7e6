// SMT-based simulation: picking initial states, step-by-step and
// look-ahead extension with their deadlock and end messages, constraint
// formulas in a layer of their own, the interactive choice driven by
// scripted input (end of input included), trace generation and the
// feasibility of constraints. Every trace made replays in the "smt"
// complete executor.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/compileString.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "extension/core/zoltrix/simulate/zoltSimulate.h"
#include "zolt_bmc_fixture.h"

namespace {

// n counts up by 1 or 2 from 0 (by the input i), b alternates.
const char* const kCounter =
    "MODULE main\nVAR n : integer; b : boolean;\nIVAR i : integer;\n"
    "INIT n = 0 & !b\nINVAR n >= 0\n"
    "TRANS next(n) = n + i & (i = 1 | i = 2)\nTRANS next(b) = !b\n";
// n counts up by one from 0.
const char* const kStep = "MODULE main\nVAR n : integer;\nINIT n = 0\nTRANS next(n) = n + 1\n";
// Several initial states: n in 0..5.
const char* const kMany = "MODULE main\nVAR n : integer;\nINIT n >= 0 & n <= 5\nTRANS next(n) = n + 1\n";

class ZoltSimulateTest : public ZoltBmcTest {
 protected:
  void SetUp() override {
    ZoltBmcTest::SetUp();
    held_in = StreamMgr_get_input_stream(streams);
  }
  void TearDown() override {
    StreamMgr_set_input_stream(streams, held_in);
    if (input != nullptr) std::fclose(input);
    // The simulation state goes first: its layer is committed to the
    // encoder, which stands for the environment's global one here.
    zolt_simulate_quit(env);
    MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    ZoltBmcTest::TearDown();
  }
  void sim_model(const char* text) {
    model(text);
    zolt_simulate_init(env);
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, fsm);
    err_text();
  }
  void answer(const char* text) {
    if (input != nullptr) std::fclose(input);
    input = std::tmpfile();
    std::fputs(text, input);
    std::rewind(input);
    StreamMgr_set_input_stream(streams, input);
  }
  template <typename Body>
  void guarded(Body&& body) {
    EXPECT_TRUE(ErrorMgr_protect(errmgr, body)) << err_text();
  }
  int pick(const char* constraint = "TRUE", int mode = ZOLT_SIM_DETERMINISTIC) {
    int index = -3;
    guarded([&] { index = zolt_pick_state_from_constr(fsm, zenc, expr(constraint), mode, false); });
    return index;
  }
  int simulate(const char* constraint, int steps, bool shift = false, Prop_ptr formula = nullptr,
               int mode = ZOLT_SIM_DETERMINISTIC) {
    int r = -1;
    guarded([&] { r = zolt_simulate(fsm, zenc, expr(constraint), shift, formula, steps, mode, false); });
    return r;
  }
  int look_ahead(const char* constraint, int steps, Prop_ptr formula = nullptr) {
    int r = -1;
    guarded([&] { r = zolt_simulate_look_ahead(fsm, zenc, expr(constraint), false, formula, steps); });
    return r;
  }
  Trace_ptr current() { return zolt_simulate_get_curr_sim_trace(env); }
  // The values of n along the trace.
  std::vector<std::string> ns(Trace_ptr t) {
    std::vector<std::string> out;
    for (TraceIter s = Trace_first_iter(t); s != TRACE_END_ITER; s = TraceIter_get_next(s)) {
      out.push_back(text_of(Trace_step_get_value(t, s, name("n"))));
    }
    return out;
  }
  // Replays the trace in the complete "smt" executor: the steps it ran.
  int replays(Trace_ptr t) {
    SMTCompleteTraceExecutor_ptr ex = SMTCompleteTraceExecutor_create(fsm, zenc);
    TeldCapture quiet;
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), quiet.file());
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), quiet.file());
    int steps = -1;
    bool ok = false;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(ex), t, &steps);
    })) << err_text();
    SMTCompleteTraceExecutor_destroy(ex);
    EXPECT_TRUE(ok) << quiet.text();
    return steps;
  }
  Prop_ptr ltl(const char* text) {
    node_ptr f = Compile_compile_spec_from_string(env, st, text, COMPILE_PROP_LTL);
    EXPECT_NE(f, nullptr) << err_text();
    props.emplace_back(Prop_create_partial(env, f, Prop_Ltl));
    return props.back().get();
  }

  std::FILE* held_in = nullptr;
  std::FILE* input = nullptr;
  std::vector<teld::Owned<Prop_destroy>> props;
};

TEST_F(ZoltSimulateTest, StepsExtendThePickedStateAndReplay) {
  sim_model(kCounter);
  EXPECT_EQ(current(), nullptr);
  // Nothing to extend yet.
  EXPECT_EQ(simulate("TRUE", 2), 1);
  EXPECT_EQ(look_ahead("TRUE", 2), 1);
  EXPECT_EQ(err_text(), "no current simulation trace\nno current simulation trace\n");

  const int index = pick();
  ASSERT_GE(index, 0);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(TraceMgr_get_current_trace_number(MarvoEnv_get_trace_mgr(env)), index);
  EXPECT_EQ(ns(current()), (std::vector<std::string>{"0"}));

  EXPECT_EQ(simulate("TRUE", 0), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(Trace_get_length(current()), 0);

  // Steps of 2 under the constraint, then steps that avoid n = 8 in the
  // next state (the constraint read there).
  EXPECT_EQ(simulate("next(n) = n + 2", 3), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(ns(current()), (std::vector<std::string>{"0", "2", "4", "6"}));
  EXPECT_EQ(simulate("n != 8", 2, true), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  const std::vector<std::string> got = ns(current());
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[4], "7");
  EXPECT_EQ(got[5], "9");
  EXPECT_EQ(replays(current()), 5);

  // Look-ahead appends its steps to the same trace.
  EXPECT_EQ(look_ahead("next(n) = n + 1", 3), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(Trace_get_length(current()), 8);
  EXPECT_EQ(replays(current()), 8);
}

TEST_F(ZoltSimulateTest, DeadlocksAreReportedWithTheirStep) {
  sim_model(kStep);
  ASSERT_GE(pick(), 0);
  // No successor has a smaller n.
  EXPECT_EQ(simulate("next(n) < n", 2), 0);
  EXPECT_EQ(err_text(), "Simulation is UNSAT (deadlock found at step 1)\n");
  EXPECT_EQ(look_ahead("next(n) < n", 2), 0);
  EXPECT_EQ(err_text(), "Simulation is UNSAT (deadlock found at step 0)\n");
  EXPECT_EQ(Trace_get_length(current()), 0);
  // A look-ahead of 5 that fails at the fourth step appends 3.
  EXPECT_EQ(look_ahead("next(n) <= 3", 5), 0);
  EXPECT_EQ(err_text(), "Simulation is UNSAT (deadlock found at step 3)\n");
  EXPECT_EQ(ns(current()), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(replays(current()), 3);
  // No state: the pick fails and leaves no current trace.
  EXPECT_EQ(pick("n = 9"), -1);
  EXPECT_EQ(current(), nullptr);
}

TEST_F(ZoltSimulateTest, FormulasConstrainThroughTheirTableauLayer) {
  sim_model(kStep);
  set_verbose_level(opts, 1);
  ASSERT_GE(pick(), 0);
  // The formula speaks of the states after the current one.
  EXPECT_EQ(look_ahead("TRUE", 5, ltl("G n <= 2")), 0);
  EXPECT_EQ(err_text(), "Simulation is UNSAT (deadlock found at step 2)\n");
  EXPECT_TRUE(has(out_text(), "-- Simulated step 2 of 5\n"));
  EXPECT_EQ(ns(current()), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_NE(SymbTable_get_layer(st, "ZoltSimLayer_1"), nullptr);
  // A new formula replaces the layer; step-by-step simulation numbers its
  // layers on its own. Only the tableau's initial condition joins its
  // steps, so a delayed formula leaves them free.
  SymbLayer_ptr first = SymbTable_get_layer(st, "ZoltSimLayer_1");
  EXPECT_EQ(simulate("TRUE", 1, false, ltl("n = 3")), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  EXPECT_NE(SymbTable_get_layer(st, "ZoltSimLayer_1"), nullptr);
  EXPECT_EQ(simulate("TRUE", 1, false, ltl("n = 7")), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(SymbTable_get_layer(st, "ZoltSimLayer_1"), nullptr);
  EXPECT_NE(SymbTable_get_layer(st, "ZoltSimLayer_2"), nullptr);
  // Trace generation takes a layer name that is free.
  EXPECT_EQ(Zoltrix_generate_traces(env, "G n >= 0", "TRUE", 1, false, true, false), 0);
  err_text();
  EXPECT_NE(SymbTable_get_layer(st, "ZoltSimLayer_2"), nullptr);
  (void)first;
  EXPECT_EQ(replays(current()), 4);
}

TEST_F(ZoltSimulateTest, ASereFormulaDeclaresItsEndMonitor) {
  sim_model(kCounter);
  ASSERT_GE(pick(), 0);
  node_ptr b = name("b");
  node_ptr sere = psl_node_make_sere_concat(nodes, psl_node_make_sere_propositional(nodes, b),
                                            psl_node_make_sere_propositional(nodes, node(NOT, b)));
  props.emplace_back(Prop_create_partial(env, sere, Prop_Psl));
  // The tableau of the monitored formula may be out of reach of the LTL
  // translation: the monitor is declared first all the same.
  ErrorMgr_protect(errmgr, [&] { zolt_simulate(fsm, zenc, Nil, false, props.back().get(), 1, 0, false); });
  err_text();
  SymbLayer_ptr layer = SymbTable_get_layer(st, "ZoltSimLayer_1");
  ASSERT_NE(layer, nullptr);
  node_ptr monitor = node(DOT, Nil, atom_named("__sere_end_0__"));
  EXPECT_FALSE(SymbLayer_can_declare_var(layer, monitor));
  EXPECT_EQ(zolt_simulate_get_monitor_var(env), monitor);
}

TEST_F(ZoltSimulateTest, InteractiveChoiceOfInitialStates) {
  sim_model(kMany);
  // One candidate: Return proceeds, and so does the end of the input.
  set_shown_states_level(opts, 1);
  answer("\n");
  ASSERT_GE(pick("TRUE", ZOLT_SIM_INTERACTIVE), 0);
  std::string shown = out_text();
  EXPECT_TRUE(has(shown, "\nThere's only one available state. Press Return to Proceed.")) << shown;
  EXPECT_TRUE(has(shown, "\nChosen state is: 0\n")) << shown;
  answer("");
  EXPECT_EQ(simulate("TRUE", 1, false, nullptr, ZOLT_SIM_INTERACTIVE), 0);
  EXPECT_EQ(Trace_get_length(current()), 1);

  // Several: -1, a number above the range and text repeat the short prompt.
  set_shown_states_level(opts, 3);
  answer("-1\n7\nabc\n  2 \n");
  out_text();
  ASSERT_GE(pick("TRUE", ZOLT_SIM_INTERACTIVE), 0);
  shown = out_text();
  EXPECT_TRUE(has(shown, "\n***************  AVAILABLE STATES  *************\n")) << shown;
  EXPECT_TRUE(has(shown, "\n================= State =================\n2) -------------------------\n")) << shown;
  EXPECT_TRUE(has(shown,
                  "\nChoose a state from the above (0-2): Choose a state from the above (0-2): "
                  "Choose a state from the above (0-2): Choose a state from the above (0-2): \nChosen "
                  "state is: 2\n"))
      << shown;
  EXPECT_EQ(Trace_get_length(current()), 0);
  EXPECT_EQ(replays(current()), 0);
  // The end of the input with several candidates ends the pick.
  answer("5\n");
  EXPECT_EQ(pick("TRUE", ZOLT_SIM_INTERACTIVE), -2);
  EXPECT_TRUE(has(err_text(), "End of input: no state was chosen."));
}

TEST_F(ZoltSimulateTest, InteractiveChoiceOfSuccessors) {
  sim_model(kCounter);
  set_shown_states_level(opts, 3);
  ASSERT_GE(pick(), 0);
  answer("1\n");
  out_text();
  EXPECT_EQ(simulate("TRUE", 1, false, nullptr, ZOLT_SIM_INTERACTIVE), 0);
  const std::string shown = out_text();
  // Two successors (by 1 and by 2), each with the input that leads there.
  EXPECT_TRUE(has(shown, "1) -------------------------\n")) << shown;
  EXPECT_FALSE(has(shown, "2) -------------------------\n")) << shown;
  EXPECT_TRUE(has(shown, "\nThis state is reachable through:\n   i = ")) << shown;
  EXPECT_TRUE(has(shown, "(0-1): \nChosen state is: 1\n")) << shown;
  EXPECT_EQ(Trace_get_length(current()), 1);
  EXPECT_EQ(replays(current()), 1);
  // The end of the input ends the simulation with an error, the trace as
  // it was.
  answer("");
  EXPECT_EQ(simulate("TRUE", 3, false, nullptr, ZOLT_SIM_INTERACTIVE), 1);
  EXPECT_TRUE(has(err_text(), "End of input: no state was chosen."));
  EXPECT_EQ(Trace_get_length(current()), 1);
}

TEST_F(ZoltSimulateTest, GeneratedTracesAreDistinctAndReplay) {
  sim_model(kMany);
  set_verbose_level(opts, 1);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  const int before = TraceMgr_get_size(mgr);
  EXPECT_EQ(Zoltrix_generate_traces(env, "TRUE", "TRUE", 3, false, true, false), 0);
  EXPECT_EQ(err_text(), "Simulation is SAT (can be extended)\n");
  EXPECT_TRUE(has(out_text(), "-- Generating trace 3 (of 3)\n"));
  ASSERT_EQ(TraceMgr_get_size(mgr), before + 3);
  std::set<std::vector<std::string>> seen;
  for (int j = before; j < before + 3; ++j) {
    Trace_ptr t = TraceMgr_get_trace_at_index(mgr, j);
    EXPECT_EQ(Trace_get_length(t), 3);
    EXPECT_EQ(replays(t), 3);
    seen.insert(ns(t));
  }
  EXPECT_EQ(seen.size(), 3u);
  // Under a formula that leaves two initial states, two traces only.
  EXPECT_EQ(Zoltrix_generate_traces(env, "G n <= 4", "TRUE", 3, false, true, false), 0);
  EXPECT_TRUE(has(out_text(), "-- Only found 2 (of 3) traces!\n"));
  EXPECT_EQ(TraceMgr_get_size(mgr), before + 5);
  EXPECT_EQ(SymbTable_get_layer(st, "ZoltSimLayer_2"), nullptr);
  // A formula layer is local to the call; a constraint that does not parse
  // is refused.
  EXPECT_EQ(Zoltrix_generate_traces(env, "TRUE", "n = = 1", 2, false, true, false), 1);
  EXPECT_TRUE(has(err_text(), "Parsing error: expected a simple expression.\n"));
  EXPECT_EQ(Zoltrix_generate_traces(env, "TRUE", "next(n) < n", 2, false, false, false), 0);
  EXPECT_EQ(err_text(), "Simulation is UNSAT (deadlock found at step 0)\n");
}

TEST_F(ZoltSimulateTest, FeasibilityAndShiftingAndSecondEnvironments) {
  sim_model(kCounter);
  Olist_ptr constraints = Olist_create();
  for (const char* c : {"next(n) = 1", "next(n) = 5", "next(b) & next(n) = 2", "next(b) = b"}) {
    Olist_append(constraints, expr(c));
  }
  Olist_ptr answers = nullptr;
  guarded([&] { answers = zolt_simulate_check_feasible_constraints(fsm, zenc, constraints, Nil); });
  std::vector<int> got;
  for (void* a : Olist_range<void*>(answers)) got.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(a)));
  EXPECT_EQ(got, (std::vector<int>{1, 0, 1, 0}));
  Olist_destroy(answers);
  Olist_destroy(constraints);

  EXPECT_EQ(text_of(zolt_simulate_shift_state_to_next(zenc, expr("n + i > 0 & b"))), "(next(n) + i > 0 & next(b))");
  std::string report;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { zolt_simulate_shift_state_to_next(zenc, expr("next(n) > 0")); }));
  EXPECT_TRUE(has(err_text(), "invalid NEXT node"));

  // A second environment's simulation leaves this one's alone.
  ASSERT_GE(pick(), 0);
  Trace_ptr mine = current();
  MarvoEnv_ptr other = MarvoEnv_create();
  zolt_simulate_init(other);
  EXPECT_EQ(zolt_simulate_get_curr_sim_trace(other), nullptr);
  zolt_simulate_quit(other);
  MarvoEnv_destroy(other);
  EXPECT_EQ(current(), mine);
}

}  // namespace
