// Step messages, the bound option and the property selection of hybrid
// commands.
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/compile/brelan_cmd_utils.h"

namespace {

// Checks the messages, return values and outputs of the helpers that hybrid commands share for
// their steps, bound and property options. The fixture puts the hybrid layer on top of the base
// environment, and each test calls a helper and then compares the error text read through
// errors(). Reading also empties the captured text, so every comparison sees just what was
// reported since the last read.
class BrelanCmdUtilsTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    // Needs the env that the base SetUp has made, so it comes second; TearDown undoes the two in
    // reverse.
    Brelan_init(env);
  }
  void TearDown() override {
    Brelan_quit(env);
    WholeEnvTest::TearDown();
  }
};

TEST_F(BrelanCmdUtilsTest, StepMessages) {
  brelan_cmd_utils_already_performed_step_error(env, 4);
  EXPECT_EQ(errors(), "The (asynchronous) network of discrete processes has already been built!\n\n");
  brelan_cmd_utils_missing_step_error(env, 32);
  EXPECT_EQ(errors(), "The discrete state machine must be built before!\n\n");
}

TEST_F(BrelanCmdUtilsTest, BoundOption) {
  int bound = -1;
  // Trailing characters spoil the number: "1x" is refused as a whole, not read as 1. "-3" does
  // parse and fails on its sign, hence the different message.
  EXPECT_FALSE(brelan_cmd_utils_read_bmc_bound(env, &bound, "1x"));
  EXPECT_EQ(errors(), "Number expected as argument of -k\n ");
  EXPECT_FALSE(brelan_cmd_utils_read_bmc_bound(env, &bound, "-3"));
  EXPECT_EQ(errors(), "Positive Number expected as argument of -k\n ");
  EXPECT_TRUE(brelan_cmd_utils_read_bmc_bound(env, &bound, "10"));
  EXPECT_EQ(bound, 10);
}

TEST_F(BrelanCmdUtilsTest, PropertySelection) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  // Declares b as a boolean state variable, so that the property text "b" names a known symbol
  // when it is parsed below.
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("b")), SymbTablePkg_boolean_type(env));
  ASSERT_GE(BrelanPropDbAccessor_prop_parse_and_add(BrelanProp_get_db_accessor(env), st, "b", Prop_Invar, Nil), 0);
  Prop_ptr p = nullptr;
  bool set = false;
  // Without a read model the step is missing.
  EXPECT_EQ(brelan_cmd_utils_parse_prop_opt(env, Prop_NoType, 'n', "0", &p, &set, 1), 0);
  EXPECT_EQ(errors(), "A model must be read before!\n\n");
  BrelanCompileStruct_set_status(BrelanCompile_get_status(env), BRELAN_STATUS_READ);
  EXPECT_EQ(brelan_cmd_utils_parse_prop_opt(env, Prop_NoType, 'n', "0", &p, &set, 1), 5);
  EXPECT_NE(p, nullptr);
  EXPECT_TRUE(set);
  // The same call now fails because set is still true from the success before it.
  EXPECT_EQ(brelan_cmd_utils_parse_prop_opt(env, Prop_NoType, 'n', "0", &p, &set, 1), 0);
  EXPECT_EQ(errors(), "A property to be checked has already be set!\n");
  // Cleared so that the next call gets past the already-set check and reaches the type check,
  // where an invariant is refused for Prop_Ltl.
  set = false;
  EXPECT_EQ(brelan_cmd_utils_parse_prop_opt(env, Prop_Ltl, 'n', "0", &p, &set, 1), 0);
  EXPECT_EQ(errors(), "The selected property is not of the correct type!\n");
  EXPECT_EQ(brelan_cmd_utils_parse_prop_opt(env, Prop_NoType, 'P', "nothere", &p, &set, 1), 0);
  EXPECT_NE(errors().find("No properties at the given index nothere!\n"), std::string::npos);
}

}  // namespace
