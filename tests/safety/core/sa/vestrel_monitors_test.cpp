// The Vestrel monitors composed into a built model: the variables each
// adds, the laws the BDD engine proves of them on the composed machine,
// and their bookkeeping (once per engine, per monitor, per environment).
#include <string>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/sa_model_fixture.h"
#include "safety/core/sa/vestrel/vestrel.h"

namespace {

// A fault f1 that may happen at any step and then may go away again; a
// fault f2 read from an input.
const char* const kMonitorModel =
    "MODULE main\n"
    "VAR f1 : boolean; x : 0..2; o : m;\n"
    "IVAR f2 : boolean;\n"
    "ASSIGN init(f1) := FALSE; init(x) := 0; next(x) := x < 2 ? x + 1 : x;\n"
    "MODULE m\n"
    "VAR a : boolean; b : boolean;\n";

class VestrelMonitorTest : public SaModelTest {
 protected:
  void SetUp() override {
    SaModelTest::SetUp();
    ASSERT_TRUE(load(kMonitorModel)) << problems;
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  }
  // Reads the task and runs the monitors asked for on the BDD engine.
  bool monitors(bool history, bool future, bool guess) {
    return guarded([&] {
      ASSERT_EQ(CheckModelBuilt(env, 7, false, false, false, false), 0) << err_text();
      if (history) VESTREL_add_history_vars(env, SA_ENGINE_BDD);
      if (future) VESTREL_add_future_vars(env, SA_ENGINE_BDD);
      if (guess) VESTREL_add_guess_vars(env, SA_ENGINE_BDD);
    });
  }
  // The monitors replace the environment's machines: the fixture releases
  // the new ones.
  void adopt_machines() {
    fsm = MarvoEnv_get_bdd_fsm(env);
    sexp = MarvoEnv_get_sexp_fsm(env);
  }
  node_ptr name(const char* text) { return qualified(text); }
  bool declared(const char* text) { return SymbTable_is_symbol_declared(st, name(text)); }
  // The verdict of the BDD LTL checker on the composed machine.
  bool holds(node_ptr formula) {
    Prop_ptr p = Prop_create_partial(env, formula, Prop_Ltl);
    props_made.push_back(p);
    guarded([&] { Ltl_CheckLtlSpec(env, p); });
    EXPECT_TRUE(Prop_get_status(p) == Prop_True || Prop_get_status(p) == Prop_False);
    return Prop_get_status(p) == Prop_True;
  }
  node_ptr G(node_ptr f) { return op(OP_GLOBAL, f, Nil); }
  node_ptr X(node_ptr f) { return op(OP_NEXT, f, Nil); }
  node_ptr F(node_ptr f) { return op(OP_FUTURE, f, Nil); }
  node_ptr imp(node_ptr a, node_ptr b) { return op(IMPLIES, a, b); }
  node_ptr neg(node_ptr a) { return op(NOT, a, Nil); }
};

TEST_F(VestrelMonitorTest, HistoryVariablesRiseWithTheirFaultAndStay) {
  ASSERT_EQ(read_task("<vestrel><fmlist><fm name=\"f1\" nominal_value=\"FALSE\"/></fmlist></vestrel>"), 0);
  ASSERT_TRUE(monitors(true, false, false));
  adopt_machines();
  ASSERT_TRUE(declared("_hist_var_1_f1_TRUE"));
  node_ptr h = name("_hist_var_1_f1_TRUE");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, h));
  EXPECT_EQ(task()->history_map.at(UStringMgr_find_string(strings, "_hist_var_1_f1_TRUE")),
            UStringMgr_find_string(strings, "f1"));
  node_ptr f1 = name("f1");
  EXPECT_TRUE(holds(G(imp(f1, h))));
  EXPECT_TRUE(holds(G(imp(h, X(h)))));
  // Not vacuous: the fault may happen, and h only follows it.
  EXPECT_FALSE(holds(G(neg(h))));
  EXPECT_FALSE(holds(G(imp(h, f1))));
  // The same monitor again adds nothing.
  const int before = SymbTable_get_state_vars_num(st);
  ASSERT_TRUE(guarded([&] { VESTREL_add_history_vars(env, SA_ENGINE_BDD); }));
  EXPECT_EQ(SymbTable_get_state_vars_num(st), before);
  EXPECT_FALSE(declared("_hist_var_2_f1_TRUE"));
}

TEST_F(VestrelMonitorTest, FutureVariablesOnlyFallAndOnlyWhereTheFaultHolds) {
  ASSERT_EQ(read_task("<vestrel><fmlist><fm name=\"f1\" nominal_value=\"FALSE\"/></fmlist></vestrel>"), 0);
  // History and future keep progress of their own: both add variables.
  ASSERT_TRUE(monitors(true, true, false));
  adopt_machines();
  EXPECT_TRUE(declared("_hist_var_1_f1_TRUE"));
  ASSERT_TRUE(declared("_hist_var_1_f1_TRUE_Future_FM"));
  EXPECT_TRUE(declared("_def_future_1_f1_TRUE_Future_FM"));
  EXPECT_TRUE(declared("_def_failure_f1"));
  node_ptr s = name("_hist_var_1_f1_TRUE_Future_FM");
  node_ptr f1 = name("f1");
  EXPECT_TRUE(holds(G(imp(neg(s), X(neg(s))))));
  EXPECT_TRUE(holds(G(imp(op(AND, s, X(neg(s))), f1))));
  EXPECT_FALSE(holds(G(s)));
  // The history variable still rises with its fault.
  EXPECT_TRUE(holds(G(imp(f1, name("_hist_var_1_f1_TRUE")))));
  EXPECT_EQ(task()->fault_modes.front()->history.size(), 2u);
}

TEST_F(VestrelMonitorTest, GuessesPerObservableAndInputFaults) {
  ASSERT_EQ(read_task("<vestrel><fmlist><fm name=\"f2\" nominal_value=\"FALSE\"/></fmlist>"
                      "<obslist><obs name=\"o.a\"/><obs name=\"o.b\"/></obslist></vestrel>"),
            0);
  ASSERT_TRUE(monitors(true, false, true));
  adopt_machines();
  EXPECT_TRUE(declared("_guess_var_1_o_a"));
  EXPECT_TRUE(declared("_guess_var_2_o_b"));
  EXPECT_TRUE(SymbTable_is_symbol_frozen_var(st, name("_guess_var_1_o_a")));
  EXPECT_EQ(task()->observables[1]->guess, "_guess_var_2_o_b");
  // A fault read from an input is recorded a step later.
  node_ptr h = name("_hist_var_1_f2_TRUE");
  EXPECT_TRUE(holds(neg(h)));
  EXPECT_TRUE(holds(G(imp(h, X(h)))));
  EXPECT_FALSE(holds(G(neg(h))));
  EXPECT_TRUE(VESTREL_guess_vars_added(env, SA_ENGINE_BDD));
  EXPECT_FALSE(VESTREL_guess_vars_added(env, SA_ENGINE_BMC));
}

// The SAT road: the monitor composed for engine 1 gets the BE encoding and
// machines, and SAT BMC finds no run against the history variable's laws.
TEST_F(VestrelMonitorTest, SatBmcFindsNoRunAgainstTheHistoryLaws) {
  ASSERT_EQ(read_task("<vestrel><fmlist><fm name=\"f1\" nominal_value=\"FALSE\"/></fmlist></vestrel>"), 0);
  Enc_init_be_encoding(env);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER)), "model");
  ASSERT_TRUE(guarded([&] {
    ASSERT_EQ(CheckModelBuilt(env, 7, false, false, false, false), 0) << err_text();
    VESTREL_add_history_vars(env, SA_ENGINE_BMC);
  }));
  adopt_machines();
  ASSERT_TRUE(MarvoEnv_has_value(env, ENV_BE_FSM));
  EXPECT_TRUE(VESTREL_history_vars_added(env, SA_ENGINE_BMC));
  node_ptr h = name("_hist_var_1_f1_TRUE");
  node_ptr f1 = name("f1");
  for (node_ptr law : {G(imp(f1, h)), G(imp(h, X(h)))}) {
    Prop_ptr p = Prop_create_partial(env, law, Prop_Ltl);
    props_made.push_back(p);
    Prop_set_environment_fsms(env, p);
    ASSERT_TRUE(guarded([&] { Bmc_GenSolveLtl(env, p, 6, Bmc_Utils_GetAllLoopbacks(), true, true, 0, ""); }));
    EXPECT_NE(Prop_get_status(p), Prop_False) << text_of(law);
  }
  // Not vacuous: a run where h rises is found.
  Prop_ptr never = Prop_create_partial(env, G(neg(h)), Prop_Ltl);
  props_made.push_back(never);
  Prop_set_environment_fsms(env, never);
  ASSERT_TRUE(guarded([&] { Bmc_GenSolveLtl(env, never, 6, Bmc_Utils_GetAllLoopbacks(), true, true, 0, ""); }));
  EXPECT_EQ(Prop_get_status(never), Prop_False);
  out_text();
  // The machines the monitor made for the SAT road go before the encodings.
  for (Prop_ptr p : props_made) Prop_destroy(p);
  props_made.clear();
  BeFsm_destroy(static_cast<BeFsm_ptr>(MarvoEnv_remove_value(env, ENV_BE_FSM)));
  BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
}

TEST_F(VestrelMonitorTest, ErrorsAndTheEndOfTheLayer) {
  ASSERT_EQ(read_task("<vestrel><fmlist><fm name=\"f1\" nominal_value=\"TRUE\"/></fmlist></vestrel>"), 0);
  ASSERT_EQ(CheckModelBuilt(env, 7, false, false, false, false), 0);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { VESTREL_add_history_vars(env, SA_ENGINE_BDD); }));
  const std::string messages = err_text();
  EXPECT_NE(messages.find("\nError: fault variable \"f1\" must have a FALSE default value\n"), std::string::npos);
  EXPECT_NE(messages.find("VESTREL_add_history_vars: an error occured, aborting the processing\n"), std::string::npos);
  EXPECT_FALSE(VESTREL_history_vars_added(env, SA_ENGINE_BDD));
  EXPECT_FALSE(declared("_hist_var_1_f1_TRUE"));
}

}  // namespace
