// The non-incremental SBMC engine on a saturating counter: the lines of
// bounds without counterexample, the counterexample that stops the bounds
// and replays on the model, loops that are not allowed, properties already
// decided or not LTL, the loop variable's name and layer (gone again on
// every way out, errors included), the loop constraints of the tableau,
// a formula and its negation shared on lassos only, lassos over inputs
// found at the length of their runs (here and by the incremental engine),
// and compassion refused as an error of the user's.
#include <cstdlib>
#include <filesystem>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"
#include "checker/core/bmc/sbmc/sbmc_fixture.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/rbc/rbc_fixture.h"
#include "teld_test_capture.h"
#include "teld_test_tmpdir.h"

namespace {

class SbmcEngineTest : public ExecTest {
 protected:
  // x counts up to 7 and stays there.
  static constexpr const char* kCounter =
      "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0; next(x) := x < 7 ? x + 1 : 7;\n"
      "LTLSPEC G x < 3\nLTLSPEC G x < 8\nLTLSPEC G (x = 3 -> Y x = 2)\nLTLSPEC G F x = 2\n"
      "CTLSPEC AG x < 8\n";
  void start(const char* model = kCounter) {
    ASSERT_TRUE(setup(model)) << problems;
    set_counter_examples(opts);
  }
  Prop_ptr ltl(int n) { return property(ltl_props()[static_cast<size_t>(n)], Prop_Ltl); }
  std::string run(Prop_ptr p, int k, int l, bool inc_length = true, int* result = nullptr) {
    int r = -1;
    EXPECT_TRUE(guarded([&] { r = Bmc_SBMCGenSolveLtl(env, p, k, l, inc_length, true, 0, nullptr); }));
    if (result != nullptr) *result = r;
    return out_text();
  }
  // For each property of model, the first bound (-1: none up to 5) at
  // which the engine of one problem per bound and the incremental one find
  // a counterexample, a lasso of that many steps that replays on the model.
  void check_lasso_bounds(const std::string& model, const std::vector<int>& first) {
    start(model.c_str());
    for (size_t j = 0; j < first.size(); ++j) {
      SCOPED_TRACE(j);
      for (const bool incremental : {false, true}) {
        SCOPED_TRACE(incremental ? "incremental" : "one problem per bound");
        Prop_ptr p = ltl(static_cast<int>(j));
        std::string out;
        if (incremental) {
          EXPECT_TRUE(guarded([&] { Sbmc_zigzag_incr(env, p, 5, 0, 0); }));
          out = out_text();
        } else {
          out = run(p, 5, Bmc_Utils_GetAllLoopbacks());
        }
        if (first[j] < 0) {
          EXPECT_EQ(Prop_get_status(p), Prop_Unchecked) << out;
          EXPECT_EQ(out.rfind(no_cex(0, 5), 0), 0U) << out;
          continue;
        }
        EXPECT_EQ(out.rfind(no_cex(0, first[j] - 1) + "-- ", 0), 0U) << out;
        ASSERT_EQ(Prop_get_status(p), Prop_False) << out;
        Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
        EXPECT_EQ(Trace_get_length(t), first[j]);
        EXPECT_TRUE(Trace_has_loopback(t));
        EXPECT_EQ(Trace_execute_trace(env, t, complete("sat")), 0);
        out_text();
      }
    }
  }
  // x counts modulo 4 when i holds; i is declared by decl. The formulas
  // read i under temporal operators, which the rewriting of an input gives
  // delayed monitors; each violation is a lasso only, found by both
  // engines at the length of its run: F !i loops through the four counts,
  // F (i & x = 0) and G F !(Y i) loop at x = 0 with i false, and
  // G F i -> G F x = 3 holds.
  void lasso_bounds(const char* decl) {
    const std::string model = std::string("MODULE main\nVAR x : 0..3;\n") + decl +
                              "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                              "LTLSPEC F !i\nLTLSPEC F (i & x = 0)\nLTLSPEC F G Y i\nLTLSPEC G F i -> G F x = 3\n";
    check_lasso_bounds(model, {4, 1, 1, -1});
  }
  std::string no_cex(int from, int to, const std::string& suffix = "") {
    std::string s;
    for (int i = from; i <= to; ++i) s += "-- no counterexample found with bound " + std::to_string(i) + suffix + "\n";
    return s;
  }
};

TEST_F(SbmcEngineTest, FirstFalseStateStopsTheBoundsWithAReplayableCounterexample) {
  start();
  Prop_ptr p = ltl(0);
  int r = -1;
  const std::string out = run(p, 5, Bmc_Utils_GetAllLoopbacks(), true, &r);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(out.rfind(no_cex(0, 2) + "-- ", 0), 0U) << out;
  EXPECT_NE(out.find("  is false\n-- as demonstrated by the following execution sequence\n"), std::string::npos) << out;
  EXPECT_NE(out.find("BMC Counterexample"), std::string::npos) << out;
  EXPECT_EQ(out.find("bound 3"), std::string::npos) << out;
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
  EXPECT_EQ(Prop_get_trace(p), Trace_get_id(t));
  EXPECT_EQ(Trace_get_length(t), 3);
  EXPECT_EQ(Trace_execute_trace(env, t, complete("sat")), 0);
  EXPECT_EQ(Trace_execute_trace(env, t, complete("bdd")), 0);
  out_text();
  // Decided: nothing more happens.
  EXPECT_EQ(run(p, 5, Bmc_Utils_GetAllLoopbacks(), true, &r), "");
  EXPECT_EQ(r, 0);
}

TEST_F(SbmcEngineTest, LoopsAndBounds) {
  start();
  EXPECT_EQ(run(ltl(1), 3, Bmc_Utils_GetAllLoopbacks()), no_cex(0, 3));
  EXPECT_EQ(run(ltl(1), 2, Bmc_Utils_GetNoLoopback()), no_cex(0, 2, " and no loop"));
  // The log goes to a file of the test's.
  Logger_quit(env);
  TeldCapture logged;
  MarvoEnv_set_value(env, ENV_LOGGER, Logger_create(logged.give()));  // closes the file
  set_verbose_level(opts, 1);
  EXPECT_EQ(run(ltl(1), 2, -1), no_cex(1, 2, " and loop at -1"));
  set_verbose_level(opts, 0);
  EXPECT_NE(err_text().find("\nWarning: problem with bound 0 and loopback -1 is not allowed: skipped\n"),
            std::string::npos);
  const std::string log = logged.text();
  EXPECT_NE(log.find("\nGenerating problem with bound 2, loopback -1...\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Generating problem with bound 0"), std::string::npos) << log;
  // One bound only; an absolute loop that does not fit it is skipped.
  EXPECT_EQ(run(ltl(1), 4, 1, false), no_cex(4, 4, " and loop at 1"));
  EXPECT_EQ(run(ltl(1), 1, 1, false), "");
  EXPECT_NE(err_text().find("problem with bound 1 and loopback 1 is not allowed"), std::string::npos);
  // The past property holds on every path; G F x = 2 fails only on a lasso,
  // which needs the loop at x = 7.
  EXPECT_EQ(run(ltl(2), 9, Bmc_Utils_GetAllLoopbacks()), no_cex(0, 9));
  Prop_ptr gf = ltl(3);
  const std::string out = run(gf, 9, Bmc_Utils_GetAllLoopbacks());
  EXPECT_EQ(out.rfind(no_cex(0, 7) + "-- ", 0), 0U) << out;
  ASSERT_EQ(Prop_get_status(gf), Prop_False);
  Trace_ptr t = TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1);
  EXPECT_EQ(Trace_get_length(t), 8);
  EXPECT_EQ(Trace_execute_trace(env, t, complete("sat")), 0);
  out_text();
  // No loop can refute it, nor the single loop at 3 (x = 3 never comes back).
  Prop_ptr gf2 = ltl(3);
  EXPECT_EQ(run(gf2, 8, Bmc_Utils_GetNoLoopback()), no_cex(0, 8, " and no loop"));
  EXPECT_EQ(run(gf2, 8, 3, false), no_cex(8, 8, " and loop at 3"));
  run(gf2, 8, 7, false);
  EXPECT_EQ(Prop_get_status(gf2), Prop_False);
}

TEST_F(SbmcEngineTest, OnlyLtlAndPslPropertiesAndDumpsWithoutSolving) {
  start();
  Prop_ptr ctl = property(ctl_props()[0], Prop_Ctl);
  EXPECT_EQ(Sbmc_Gen_check_psl_property(env, ctl, false, false, false, 3, 0), 1);
  EXPECT_NE(err_text().find("SBMC can be used only with Psl/ltl properies.\n"), std::string::npos);
  EXPECT_EQ(out_text(), "");
  int r = -1;
  EXPECT_TRUE(guarded(
      [&] { r = Sbmc_Gen_check_psl_property(env, ltl(1), false, false, true, 2, Bmc_Utils_GetAllLoopbacks()); }));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out_text(), no_cex(2, 2));
  // The incremental road is LTL BMC's.
  EXPECT_TRUE(guarded(
      [&] { r = Sbmc_Gen_check_psl_property(env, ltl(1), false, true, false, 1, Bmc_Utils_GetAllLoopbacks()); }));
  EXPECT_EQ(out_text(), no_cex(0, 1));

  TeldTempDir tmp("sbmc_dump");
  ASSERT_TRUE(tmp.made());
  const std::string dir = tmp.str();
  Prop_ptr p = ltl(0);
  EXPECT_TRUE(guarded([&] {
    Bmc_SBMCGenSolveLtl(env, p, 1, Bmc_Utils_GetAllLoopbacks(), true, false, 1, (dir + "/sbmc_k@k").c_str());
  }));
  EXPECT_EQ(out_text(), "");
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_TRUE(std::filesystem::exists(dir + "/sbmc_k0.dimacs"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/sbmc_k1.dimacs"));
}

TEST_F(SbmcEngineTest, LoopVariableNamesAndItsLayer) {
  start();
  const std::string before = sbmctest::layers_of(env);
  SBmc_Init(env);
  sbmc_add_loop_variable(enc, be_fsm);
  EXPECT_EQ(text_of(sbmc_loop_var_name_get(env)), "0_#SBMC_LTL_l");
  EXPECT_NE(sbmctest::layers_of(env), before);
  // Adding again replaces the variable with the next id.
  sbmc_add_loop_variable(enc, be_fsm);
  EXPECT_EQ(text_of(sbmc_loop_var_name_get(env)), "1_#SBMC_LTL_l");
  sbmc_remove_loop_variable(enc, be_fsm);
  EXPECT_EQ(sbmc_loop_var_name_get(env), Nil);
  EXPECT_EQ(sbmctest::layers_of(env), before);
  sbmc_remove_loop_variable(enc, be_fsm);  // nothing added: nothing to do
  EXPECT_EQ(sbmctest::layers_of(env), before);
  // A check leaves the layers as it found them.
  run(ltl(3), 8, Bmc_Utils_GetAllLoopbacks());
  EXPECT_EQ(sbmctest::layers_of(env), before);
  EXPECT_FALSE(MarvoEnv_get_flag(env, SBMC_LOOP_VAR_ADDED_FLAG));
}

TEST_F(SbmcEngineTest, AllLoopsConstraintsForBoundTwo) {
  start();
  sbmc_add_loop_variable(enc, be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  node_ptr l = sbmc_loop_var_name_get(env);
  auto lv = [&](int j) { return BeEnc_name_to_timed(be_enc, l, j); };
  be_ptr expected = Be_And(be, Be_Implies(be, lv(0), Bmc_SBMCTableau_GetLoopCondition(be_enc, 2, 0)),
                           Be_And(be, Be_Implies(be, lv(1), Bmc_SBMCTableau_GetLoopCondition(be_enc, 2, 1)),
                                  Be_Implies(be, lv(0), Be_Not(be, lv(1)))));
  node_ptr truth = NodeMgr_find_node(nodes, TRUE, Nil, Nil);
  be_ptr got = BmcInt_SBMCTableau_GetAtTime(be_enc, truth, 0, 2, Bmc_Utils_GetAllLoopbacks());
  EXPECT_TRUE(sbmctest::equivalent(env, be_enc, got, expected));
  // k = 0: no loop constraints at all; no loopback: none either.
  EXPECT_TRUE(Be_IsTrue(be, BmcInt_SBMCTableau_GetAtTime(be_enc, truth, 0, 0, Bmc_Utils_GetAllLoopbacks())));
  EXPECT_TRUE(Be_IsTrue(be, BmcInt_SBMCTableau_GetAtTime(be_enc, truth, 0, 2, Bmc_Utils_GetNoLoopback())));
  // The loop condition compares every current-state variable, x's bits and
  // the loop variable itself.
  EXPECT_FALSE(Be_IsTrue(be, Bmc_SBMCTableau_GetLoopCondition(be_enc, 2, 0)));
  // Kinds the tableau does not take end in internal errors (not in a stop
  // of the process), and what the failed call held is gone: the next call
  // starts afresh.
  const std::vector<std::pair<node_ptr, std::string>> refused = {
      {NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, IMPLIES, truth, truth), Nil),
       "'Implies' should had been nnf-ed away!"},
      {NodeMgr_find_node(nodes, OP_FUTURE, NodeMgr_find_node(nodes, EX, truth, Nil), Nil),
       "f: Unexpected CTL operator, node type"}};
  for (const auto& [f, message] : refused) {
    EXPECT_FALSE(ErrorMgr_protect(
        errmgr, [&, &f = f] { BmcInt_SBMCTableau_GetAtTime(be_enc, f, 0, 2, Bmc_Utils_GetAllLoopbacks()); }));
    EXPECT_NE(err_text().find(message), std::string::npos) << message;
  }
  EXPECT_TRUE(sbmctest::equivalent(
      env, be_enc, BmcInt_SBMCTableau_GetAtTime(be_enc, truth, 0, 2, Bmc_Utils_GetAllLoopbacks()), expected));
  sbmc_remove_loop_variable(enc, be_fsm);
}

TEST_F(SbmcEngineTest, ErrorsLeaveTheLayersAndTheVerdictAlone) {
  start(
      "MODULE main\nVAR x : 0..3; b : boolean;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
      "COMPASSION (x = 1, b)\nLTLSPEC G x < 3\nCTLSPEC AG x < 8\n");
  const std::string before = sbmctest::layers_of(env);
  Prop_ptr p = ltl(0);
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { Bmc_SBMCGenSolveLtl(env, p, 3, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr); }));
  EXPECT_NE(err_text().find("Compassion not handled by SBMC"), std::string::npos);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(sbmctest::layers_of(env), before);
  // A CTL formula given to the engine directly ends in an internal error.
  Prop_ptr ctl = property(ctl_props()[0], Prop_Ctl);
  EXPECT_FALSE(ErrorMgr_protect(
      errmgr, [&] { Bmc_SBMCGenSolveLtl(env, ctl, 3, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr); }));
  EXPECT_EQ(Prop_get_status(ctl), Prop_Unchecked);
  EXPECT_EQ(sbmctest::layers_of(env), before);
  EXPECT_FALSE(MarvoEnv_get_flag(env, SBMC_LOOP_VAR_ADDED_FLAG));
  err_text();
  out_text();
}

TEST_F(SbmcEngineTest, AFormulaAndItsNegationAreOneOnLassosOnly) {
  // b stays true, c toggles, i is free. Each formula holds a subformula and
  // its negation, which the tableau may read as one where the path loops:
  // without a loop F !b is no negation of G b (both bounded readings are
  // FALSE), nor with an input, whose literals are both FALSE in the last
  // state. The problems so read are the plain ones' equivalents, and the
  // verdicts and traces are the plain problems' ones.
  start(
      "MODULE main\nVAR b : boolean; c : boolean;\nIVAR i : boolean;\nASSIGN init(b) := TRUE; next(b) := b; "
      "init(c) := TRUE; next(c) := !c;\nLTLSPEC !((G b & F !c & G c) | F !b)\n"
      "LTLSPEC !((G (b U c) & F !c) | F (!b V !c))\nLTLSPEC !(G F X c & G F X !c)\nLTLSPEC !(F (X c) & F (X !c))\n"
      "LTLSPEC G (c U !c) -> F G (c U !c)\nLTLSPEC !(G (i | c) | F (!i & !c))\n");
  const std::vector<int> first = {-1, 2, 2, 2, -1, 2};
  const std::vector<node_ptr> specs = ltl_props();
  ASSERT_EQ(specs.size(), first.size());
  for (size_t j = 0; j < first.size(); ++j) {
    SCOPED_TRACE(j);
    Prop_ptr p = ltl(static_cast<int>(j));
    ASSERT_TRUE(guarded([&] {
      const SbmcLoopVarGuard loop_var(enc, be_fsm);
      node_ptr f = sbmc_make_boolean_formula(enc, p);
      for (int k = 0; k <= 4; ++k) {
        EXPECT_TRUE(sbmctest::equivalent(env, be_enc, Bmc_Gen_SBMCProblem(be_fsm, f, k, Bmc_Utils_GetAllLoopbacks()),
                                         Bmc_Gen_SBMCProblem(be_fsm, f, k, Bmc_Utils_GetAllLoopbacks(), true)))
            << "bound " << k;
        for (int l = 0; l < k; ++l) {
          EXPECT_TRUE(sbmctest::equivalent(env, be_enc, Bmc_Gen_SBMCProblem(be_fsm, f, k, l),
                                           Bmc_Gen_SBMCProblem(be_fsm, f, k, l, true)))
              << "bound " << k << " loop " << l;
        }
      }
    }));
    const std::string out = run(p, 4, Bmc_Utils_GetAllLoopbacks());
    if (first[j] < 0) {
      EXPECT_EQ(out, no_cex(0, 4));
      continue;
    }
    EXPECT_EQ(out.rfind(no_cex(0, first[j] - 1) + "-- ", 0), 0U) << out;
    ASSERT_EQ(Prop_get_status(p), Prop_False);
    Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
    EXPECT_EQ(Trace_get_length(t), first[j]);
    EXPECT_EQ(Trace_execute_trace(env, t, complete("sat")), 0);
    out_text();
  }
}

TEST_F(SbmcEngineTest, InputsAndFrozenVariablesAgreeWithLtlBmc) {
  // x counts modulo 4 when i holds, b follows !b | f, f never changes.
  start(
      "MODULE main\nVAR x : 0..3; b : boolean;\nIVAR i : boolean;\nFROZENVAR f : boolean;\n"
      "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x; next(b) := !b | f;\n"
      "LTLSPEC G (i -> X x != 0)\nLTLSPEC G (x = 2 -> O i)\nLTLSPEC F G b\nLTLSPEC G (f -> X b)\n"
      "LTLSPEC G (b | Y b | f)\nLTLSPEC (x = 0) U (i & x = 1)\n");
  const std::string before = sbmctest::layers_of(env);
  for (size_t j = 0; j < ltl_props().size(); ++j) {
    SCOPED_TRACE(j);
    Prop_ptr s = ltl(static_cast<int>(j));
    Prop_ptr b = ltl(static_cast<int>(j));
    const std::string out = run(s, 5, Bmc_Utils_GetAllLoopbacks());
    EXPECT_TRUE(guarded([&] { Bmc_GenSolveLtl(env, b, 5, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr); }));
    const std::string bmc_out = out_text();
    EXPECT_EQ(Prop_get_status(s), Prop_get_status(b));
    auto bounds_without = [](const std::string& text) {
      size_t n = 0;
      for (size_t at = text.find("-- no counterexample"); at != std::string::npos;
           at = text.find("-- no counterexample", at + 1)) {
        ++n;
      }
      return n;
    };
    // The same first bound with a counterexample, or none up to 5.
    EXPECT_EQ(bounds_without(out), bounds_without(bmc_out)) << out << bmc_out;
    if (Prop_get_status(s) == Prop_False) {
      Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(s) - 1);
      EXPECT_EQ(Trace_execute_trace(env, t, complete("sat")), 0);
      EXPECT_EQ(Trace_execute_trace(env, t, complete("bdd")), 0);
      out_text();
    }
    EXPECT_EQ(sbmctest::layers_of(env), before);
  }
}

TEST_F(SbmcEngineTest, ALassoOverInputsTakesTheStepsOfItsRun) { lasso_bounds("IVAR i : boolean;\n"); }

// The same lassos with i a state variable, which the loops make equal.
TEST_F(SbmcEngineTest, ALassoOverAStateVariableTakesTheSameSteps) { lasso_bounds("VAR i : boolean;\n"); }

}  // namespace
