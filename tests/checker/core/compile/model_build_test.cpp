// The model-construction steps: what each stores, which layers reach which
// encoding, the build flags, the partition method, and the boolean step's
// layer and dynamic reordering on success and on failure.
#include <gtest/gtest.h>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "model_build_fixture.h"

namespace {

TEST_F(ModelBuildTest, EnumOnlyEncodingLeavesAModelOfBooleansAndWordsToTheBooleanEncoding) {
  struct Case {
    const char* model;
    bool in_bdd;
  } cases[] = {
      {"MODULE main\nVAR a : boolean; w : unsigned word[3];\n", false},
      {"MODULE main\nVAR a : boolean; e : {r, g, b};\n", true},
      {"MODULE main\nCONSTANTS k;\nVAR a : boolean;\n", true},
  };
  for (const Case& c : cases) {
    restart_env();
    ASSERT_TRUE(load(c.model, true));
    EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(bool_enc()), "model")) << c.model;
    EXPECT_EQ(BaseEnc_layer_occurs(BASE_ENC(bdd_enc()), "model"), c.in_bdd) << c.model;
    EXPECT_EQ(Compile_check_if_model_layer_is_in_bddenc(env, nullptr), c.in_bdd ? 0 : 1) << c.model;
    EXPECT_TRUE(cmp_struct_get_encode_variables(cmps));
    // Without enum_only the layer always reaches both.
    restart_env();
    ASSERT_TRUE(load(c.model, false));
    EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(bdd_enc()), "model")) << c.model;
  }
}

// The static order heuristic reads the variables' bits from the boolean
// encoding, so encoding the variables commits the model there first: each
// scalar's bits then stand together, in declaration order. With the
// heuristic off, the bits of all variables are interleaved by position,
// an order some models pay for with sets many times larger.
TEST_F(ModelBuildTest, EncodingTheVariablesKeepsEachScalarsBitsTogetherUnderTheStaticHeuristic) {
  const char* model =
      "MODULE main\nVAR x : 0..3; y : {r, g, b};\nIVAR i : 0..2;\n"
      "ASSIGN next(x) := i = 0 & y = r ? x : 0; next(y) := x = 1 ? g : b;\n";
  struct Case {
    int heuristics;
    const char* order;
  } cases[] = {
      {BDD_STATIC_ORDER_HEURISTICS_BASIC, "i.1 i.0 x.1 x.0 y.1 y.0 "},
      {BDD_STATIC_ORDER_HEURISTICS_NONE, "i.1 x.1 y.1 i.0 x.0 y.0 "},
  };
  for (const Case& c : cases) {
    restart_env();
    set_bdd_static_order_heuristics(opts, c.heuristics);
    ASSERT_TRUE(load(model));
    NodeList_ptr order = BddEnc_get_var_ordering(bdd_enc(), DUMP_BITS);
    std::string text;
    ListIter it;
    NODE_LIST_FOREACH(order, it) text += text_of(static_cast<node_ptr>(NodeList_get_elem_at(order, it))) + " ";
    NodeList_destroy(order);
    EXPECT_EQ(text, c.order) << c.heuristics;
  }
}

TEST_F(ModelBuildTest, BuildingTheModelMakesTheScalarMachineFirstAndSetsThePartitionMethod) {
  ASSERT_EQ(flatten("MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := x < 2 ? x + 1 : x;\n"), 0);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { Compile_encode_variables(env, nullptr, false); }));
  set_partition_method(opts, 2);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_SEXP_FSM));
  EXPECT_EQ(Compile_build_model(env, -1), 0) << err_text();
  EXPECT_EQ(get_partition_method(opts), 2);
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_SEXP_FSM));
  EXPECT_TRUE(cmp_struct_get_build_flat_model(cmps));
  EXPECT_TRUE(cmp_struct_get_build_model(cmps));
  EXPECT_EQ(reachable_states(), 3.0);
  EXPECT_EQ(Compile_check_if_model_was_built(env, nullptr, false), 0);
  // With 0 the option becomes "Monolithic" before the machine is built.
  BddFsm_destroy(static_cast<BddFsm_ptr>(MarvoEnv_remove_value(env, ENV_BDD_FSM)));
  EXPECT_EQ(Compile_build_model(env, 0), 0);
  EXPECT_EQ(get_partition_method(opts), 0);
  EXPECT_EQ(reachable_states(), 3.0);
}

TEST_F(ModelBuildTest, TheBooleanMachineGetsLayerDetermInBothEncodings) {
  ASSERT_TRUE(load("MODULE main\nVAR x : {a, b, c}; y : boolean;\nASSIGN next(x) := {a, b};\n"));
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc());
  dd_autodyn_enable(dd, 4);
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { Compile_create_boolean_model(env); })) << err_text();
  SymbTable_ptr table = BaseEnc_get_symb_table(BASE_ENC(bdd_enc()));
  ASSERT_NE(SymbTable_get_layer(table, "determ"), nullptr);
  EXPECT_TRUE(SymbTable_is_layer_in_class(table, "determ", "Artifacts Class"));
  EXPECT_TRUE(SymbTable_is_layer_in_class(table, "determ", nullptr));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(bool_enc()), "determ"));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(bdd_enc()), "determ"));
  EXPECT_TRUE(cmp_struct_get_build_bool_model(cmps));
  EXPECT_TRUE(MarvoEnv_has_value(env, ENV_BOOL_FSM));
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 4);
}

TEST_F(ModelBuildTest, AFailedBooleanMachineLeavesNoLayerAndReorderingAsItWas) {
  // An integer variable has no boolean encoding: booleanising its
  // constraints is reported.
  ASSERT_EQ(flatten("MODULE main\nVAR x : integer; b : boolean;\nINVAR x > 0 -> b\n"), 0);
  bool encoded = ErrorMgr_protect(errmgr, [&] {
    Compile_encode_variables(env, nullptr, false);
    Compile_create_flat_model(env);
  });
  ASSERT_TRUE(encoded) << err_text();
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc());
  for (bool reordering : {true, false}) {
    if (reordering) {
      dd_autodyn_enable(dd, 5);
    } else {
      dd_autodyn_disable(dd);
    }
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Compile_create_boolean_model(env); }));
    err_text();
    SymbTable_ptr table = BaseEnc_get_symb_table(BASE_ENC(bdd_enc()));
    EXPECT_EQ(SymbTable_get_layer(table, "determ"), nullptr);
    EXPECT_FALSE(SymbTable_is_layer_in_class(table, "determ", "Artifacts Class"));
    EXPECT_FALSE(cmp_struct_get_build_bool_model(cmps));
    EXPECT_FALSE(MarvoEnv_has_value(env, ENV_BOOL_FSM));
    int method = 0;
    EXPECT_EQ(dd_reordering_status(dd, &method), reordering ? 1 : 0);
    if (reordering) {
      EXPECT_EQ(method, 5);
    }
  }
}

TEST_F(ModelBuildTest, BuildingTheModelBeforeItsEarlierStepsIsReportedNotACrash) {
  // Nothing read at all, then a flattened model with no encodings: both are
  // refused with a message and leave no machine behind.
  EXPECT_EQ(Compile_build_model(env, -1), 1);
  EXPECT_FALSE(cmp_struct_get_build_model(cmps));
  ASSERT_EQ(flatten("MODULE main\nVAR x : boolean;\n"), 0);
  EXPECT_EQ(Compile_build_model(env, -1), 1);
  EXPECT_NE(err_text().find("encode"), std::string::npos) << err_text();
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_BDD_FSM));
  EXPECT_FALSE(cmp_struct_get_build_model(cmps));
}

}  // namespace
