// Sensor configurations over the activation variables of a twin plant
// built for synthesis, and the structures of their search.
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/node/kinds.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diagProblem.h"
#include "safety/core/diag/diagStructures.h"
#include "safety/core/diag/diagTwinPlant.h"
#include "safety/core/diag/diag_fixture.h"

// A test calls build() once with the text of an observables file, then works on BDDs over the
// activation variables. The fixture owns the filled structures, while a BDD made with bdd_of
// belongs to the test that asked for it.
class DiagStructuresTest : public DiagTest {
 protected:
  void TearDown() override {
    // Defaults never calls build(), so there is no manager and nothing to release then. The
    // release needs dd and has to come before the base class tears down.
    if (data_ready) deinit_ds_structures(dd, &data);
    DiagTest::TearDown();
  }
  // The twin plant of nine boolean state variables and an input, for
  // c1/c2 synthesis over the observables, encoded; the structures filled.
  void build(const std::string& observables) {
    std::string model = "MODULE main\nVAR";
    for (int i = 1; i <= 9; ++i) model += " v" + std::to_string(i) + " : boolean;";
    model += "\nIVAR i : boolean;\n";
    ASSERT_EQ(read_model(model), 0);
    cmp_struct_set_read_model(cmps);
    Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
    // The twin plant is built from what the environment holds, so the synthesis flag and the
    // observables are set before Diag_build_twin_plant.
    params->c1c2_synthesis = true;
    params->observables = Diag_parseObservablesFile(env, write_file("o.obs", observables).c_str(), false);
    ASSERT_EQ(Diag_build_twin_plant(env), 0) << errors();
    const std::string ldc = write_file("c.ldc", "CONDITION_L v1\nCONDITION_R !v1\n");
    // The conditions are read after the twin is built, as they are over its two copies. Loading
    // takes them from the holder.
    Diag_get_conditions_holder(env)->conditions = Diag_parseConditionsFile(env, ldc.c_str(), false, false);
    Diag_LoadOptions_TAG options{false, false, false, -1.0};
    ASSERT_EQ(Diag_load_conditions(env, &options), 0) << errors();
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    // The model layer goes to the boolean encoding first, because the BDD encoding builds on it;
    // only then can expressions over the model become BDDs.
    BaseEnc_commit_layer(BASE_ENC(static_cast<BoolEnc_ptr>(MarvoEnv_get_value(env, ENV_BOOL_ENCODER))), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    dd = BddEnc_get_dd_manager(enc);
    init_ds_structures(env, nullptr, &data);
    ASSERT_EQ(init_ds_structures_data(env, &data, true), 0);
    // Set last, so TearDown releases only structures that were filled.
    data_ready = true;
  }
  // The caller frees the result with bdd_free on dd.
  bdd_handle bdd_of(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, Nil); }
  node_ptr active(int i) { return qualified("diaguse_v" + std::to_string(i)); }
  // What printing the configurations of e shows.
  std::string printed(node_ptr e) {
    bdd_handle b = bdd_of(e);
    EXPECT_EQ(Diag_printSensorConfigs(env, &data, b), 0);
    bdd_free(dd, b);
    return output();
  }

  Diag_DsData_TAG data{};
  bool data_ready = false;
};

TEST_F(DiagStructuresTest, Defaults) {
  Diag_DsOptions_TAG options;
  Diag_DsData_TAG d;
  // Both structures are declared without initial values, so what is checked below was set by this
  // call.
  init_ds_structures(env, &options, &d);
  EXPECT_EQ(options.setting1, 1);
  EXPECT_EQ(options.setting2, 2);
  EXPECT_EQ(options.setting7, 1);
  EXPECT_FALSE(options.flag1 || options.flag2 || options.flag3);
  EXPECT_EQ(options.reference, nullptr);
  // The count is -1 until the structures are filled; 0 stands for a synthesis without observables.
  EXPECT_EQ(d.bit_count, -1);
  EXPECT_EQ(d.activation_cube, nullptr);
  // Either pointer may be null; build() passes null options.
  init_ds_structures(env, nullptr, nullptr);
}

TEST_F(DiagStructuresTest, ManyConfigurationsAreCounted) {
  build("v1\nv2\nv3\nv4\nv5\nv6\nv7\nv8\nv9 4\n");
  EXPECT_EQ(data.bit_count, 9);
  // Eight observables at the default cost of 1 and v9 at 4 give 12.
  EXPECT_EQ(get_total_observables_cost(env), 12);
  node_ptr none = T();
  for (int i = 1; i <= 9; ++i) none = op(AND, none, op(NOT, active(i)));
  // 256 configurations with v1 and the one without any sensor.
  EXPECT_EQ(printed(op(OR, active(1), none)), "num. activations = 257\n");
  // Fixing v1 leaves eight free variables, 2^8 = 256 configurations. They are still listed,
  // whereas the 257 above are only counted.
  const std::string listed = printed(active(1));
  int entries = 0;
  // An entry has one heading such as "1) ---", so counting this piece counts the entries.
  for (std::size_t p = listed.find(") ---"); p != std::string::npos; p = listed.find(") ---", p + 1)) ++entries;
  EXPECT_EQ(entries, 256);
  EXPECT_EQ(printed(none), "\n1) -------------------------\n    [empty sensor configuration]\n\n");
  // False has no configuration at all, unlike the one before, which has a single configuration
  // with all sensors off.
  EXPECT_EQ(printed(F()), "\n    [no sensor configuration found]\n\n");
  // One configuration: v2 and v9 on.
  node_ptr one = T();
  for (int i = 1; i <= 9; ++i) one = op(AND, one, i == 2 || i == 9 ? active(i) : op(NOT, active(i)));
  const std::string single = printed(one);
  EXPECT_EQ(single, "\n1) -------------------------\n    v2\n    v9\n\n");
  bdd_handle b = bdd_of(one);
  // The size is the number of activation variables that are on, here v2 and v9.
  EXPECT_EQ(get_cutset_size(enc, b, data.activation_names), 2);
  bdd_free(dd, b);
}

TEST_F(DiagStructuresTest, EventsAndCounts) {
  build("v3\n");
  EXPECT_EQ(data.bit_count, 1);
  EXPECT_EQ(show(data.event_disjunction), "(twin_L.v1 & !twin_R.v1)");
  // Without context lines the field is Nil, not the constant true.
  EXPECT_EQ(data.context_conjunction, Nil);
  EXPECT_FALSE(tle_needs_rewriting(env, data.event_disjunction));
  // An expression over current state variables stays as it is; an input or a NEXT makes rewriting
  // necessary.
  EXPECT_TRUE(tle_needs_rewriting(env, qualified("twin_L.i")));
  EXPECT_TRUE(tle_needs_rewriting(env, op(NEXT, qualified("twin_L.v2"))));
  // The input does not count.
  bdd_handle states = bdd_of(op(AND, qualified("twin_L.v1"), qualified("twin_L.i")));
  bdd_handle plain = bdd_of(qualified("twin_L.v1"));
  // Over states and inputs the first set has half as many assignments as the second, so equal
  // counts show that the input is left out.
  EXPECT_EQ(count_states(dd, enc, states), count_states(dd, enc, plain));
  bdd_free(dd, states);
  bdd_free(dd, plain);
}

TEST_F(DiagStructuresTest, NoObservables) {
  build("");
  EXPECT_EQ(data.bit_count, 0);
  // The cube of no variables is the constant true, and the variable array still exists, with null
  // as its first entry.
  EXPECT_TRUE(bdd_is_true(dd, data.activation_cube));
  EXPECT_EQ(data.activation_vars[0], nullptr);
  // Over no activation variables true has exactly one assignment, printed as the empty
  // configuration.
  EXPECT_EQ(printed(T()), "\n1) -------------------------\n    [empty sensor configuration]\n\n");
}
