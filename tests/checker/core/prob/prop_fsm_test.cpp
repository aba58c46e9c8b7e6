// The machines of a property: copies of the environment's, machines on the
// cone of influence, and the cone itself.
#include "checker/core/prob/prob_fixture.h"

namespace {

// Here a and b depend on each other, c depends on d, and nothing refers to e. The formula brings
// in a and b, the fairness constraint c and d, so e is the one variable a cone must leave out.
const char* const kFsmModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; c : boolean; d : boolean; e : boolean;\n"
    "ASSIGN next(a) := b; next(b) := a; next(c) := d;\n"
    "JUSTICE c\n"
    "SPEC AG a\n";

class PropFsmTest : public ProbTest {
 protected:
  void SetUp() override {
    ProbTest::SetUp();
    // The property can be fetched only after the model is built, since reading the specification
    // is what creates it; it is the only one, so its index is 0.
    build_model(kFsmModel);
    prop = PropDbAccessor_get_prop_at_index(props, 0);
  }
  // Works on its own copy of the names, so that a comparison does not depend on the order in which
  // a set yields them.
  std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  Prop_ptr prop = nullptr;
};

TEST_F(PropFsmTest, ConeHoldsTheFormulaAndTheFairnessConstraints) {
  Set_t cone = Prop_compute_cone(prop, flat(), st);
  // The returned cone belongs to the caller; putting it in this list leaves its release to the
  // fixture.
  cones.push_back(cone);
  EXPECT_EQ(sorted(names(cone)), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(Set_IsEmpty(Prop_get_cone(prop)));  // not stored
}

TEST_F(PropFsmTest, WithoutConeOfInfluenceTheEnvironmentsMachinesAreCopied) {
  ASSERT_FALSE(opt_cone_of_influence(opts));
  // The property has no symbol table of its own until a machine is computed for it; the check at
  // the end of this block sees it filled in.
  EXPECT_EQ(Prop_get_symb_table(prop), nullptr);
  auto global = static_cast<BddFsm_ptr>(MarvoEnv_get_value(env, ENV_BDD_FSM));
  BddFsm_ptr first = Prop_compute_ground_bdd_fsm(env, prop);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, global);
  // The first call stores the machine in the property, and later calls return that same one
  // instead of making another copy.
  EXPECT_EQ(Prop_compute_ground_bdd_fsm(env, prop), first);
  EXPECT_NE(Prop_get_scalar_sexp_fsm(prop), nullptr);
  EXPECT_EQ(Prop_get_bool_sexp_fsm(prop), nullptr);  // the environment has none
  EXPECT_EQ(Prop_get_symb_table(prop), st);

  // A copy of the property copies its machines.
  Prop_ptr copy = Prop_copy(prop);
  // No database owns the copy, so it is handed to the fixture for release.
  loose.push_back(copy);
  EXPECT_NE(Prop_get_bdd_fsm(copy), nullptr);
  EXPECT_NE(Prop_get_bdd_fsm(copy), first);

  // Setting null drops the property's machine. The copy has a separate one, which must survive
  // this.
  Prop_set_bdd_fsm(prop, nullptr);
  EXPECT_EQ(Prop_get_bdd_fsm(prop), nullptr);
  EXPECT_NE(Prop_get_bdd_fsm(copy), nullptr);
}

TEST_F(PropFsmTest, ConeOfInfluenceRebuildsTheScalarMachineButKeepsTheBddOne) {
  set_cone_of_influence(opts);
  // A machine held before is replaced by one on the cone.
  Prop_set_scalar_sexp_fsm(prop, SEXP_FSM(MarvoEnv_get_value(env, ENV_SEXP_FSM)));
  // The machine put in by hand covers all five variables of the model, so the four names found
  // below prove that it was replaced and not reused.
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(Prop_get_scalar_sexp_fsm(prop))), 5);
  SexpFsm_ptr scalar = Prop_compute_ground_sexp_fsm(env, prop);
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(sorted(names(SexpFsm_get_vars(scalar))), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(sorted(names(Prop_get_cone(prop))), (std::vector<std::string>{"a", "b", "c", "d"}));

  BddFsm_ptr bdd = Prop_compute_ground_bdd_fsm(env, prop);
  ASSERT_NE(bdd, nullptr);
  EXPECT_NE(bdd, MarvoEnv_get_value(env, ENV_BDD_FSM));
  // Unlike the scalar machine, a BDD machine already stored in the property is returned as it is.
  EXPECT_EQ(Prop_compute_ground_bdd_fsm(env, prop), bdd);
  // Rebuilding the scalar machine (and its cone) leaves the BDD machine.
  Prop_compute_ground_sexp_fsm(env, prop);
  EXPECT_EQ(Prop_get_bdd_fsm(prop), bdd);
}

}  // namespace

namespace {

// Determinisation variables of the boolean machine, if any, go to the
// property's own layer.
const char* const kBmcModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; x : 0..3; y : boolean;\n"
    "ASSIGN next(a) := b; next(x) := {0, 2};\n"
    "SPEC AG (a | x = 2)\n";

class PropBmcTest : public ProbTest {
 protected:
  void SetUp() override {
    ProbTest::SetUp();
    build_model(kBmcModel);
    // The encoding is made after the model, because it needs the model's variables.
    be_enc = encode_be();
    prop = PropDbAccessor_get_prop_at_index(props, 0);
  }
  void TearDown() override {
    // A test may leave a BE machine in the environment. It is taken out and destroyed here, before
    // the base fixture releases the rest; with none set, the removal gives null and nothing
    // happens.
    if (BeFsm_ptr global = BE_FSM(MarvoEnv_remove_value(env, ENV_BE_FSM))) BeFsm_destroy(global);
    ProbTest::TearDown();
  }
  // The layer exists and every encoding knows it.
  bool layer_everywhere(const char* name) {
    auto bool_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
    auto bdd_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    return SymbTable_get_layer(st, name) != nullptr && BaseEnc_layer_occurs(bool_enc, name) &&
           BaseEnc_layer_occurs(BASE_ENC(be_enc), name) && BaseEnc_layer_occurs(bdd_enc, name);
  }
  // This is not the negation of the check above: a layer left in a single encoding makes both
  // false and true respectively, so a complete clean-up has to be checked with this one.
  bool layer_anywhere(const char* name) {
    auto bool_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
    auto bdd_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    return SymbTable_get_layer(st, name) != nullptr || BaseEnc_layer_occurs(bool_enc, name) ||
           BaseEnc_layer_occurs(BASE_ENC(be_enc), name) || BaseEnc_layer_occurs(bdd_enc, name);
  }
  BeEnc_ptr be_enc = nullptr;
  Prop_ptr prop = nullptr;
};

TEST_F(PropBmcTest, ConeLayerLivesFromApplyToDestroy) {
  // The index becomes part of the layer name, padded with zeros to three digits: 12 gives
  // "determ_012".
  Prop_set_index(prop, 12);
  Prop_apply_coi_for_bmc(env, prop);
  EXPECT_TRUE(layer_everywhere("determ_012"));
  ASSERT_NE(Prop_get_bool_sexp_fsm(prop), nullptr);
  BeFsm_ptr be = Prop_get_be_fsm(prop);
  ASSERT_NE(be, nullptr);
  EXPECT_EQ(BeFsm_get_be_encoding(be), be_enc);
  // The formula names a and x, and a depends on b; y appears in no assignment and stays out.
  EXPECT_EQ(sorted_names(Prop_get_cone(prop)), (std::vector<std::string>{"a", "b", "x"}));
  EXPECT_EQ(Prop_get_symb_table(prop), st);

  // Both machines there: nothing is built again.
  Prop_apply_coi_for_bmc(env, prop);
  EXPECT_EQ(Prop_get_be_fsm(prop), be);

  Prop_destroy_coi_for_bmc(prop);
  // The layer must be gone from the symbol table and from the boolean, BE and BDD encodings alike.
  EXPECT_FALSE(layer_anywhere("determ_012"));
}

TEST_F(PropBmcTest, LayerNamesHaveRoomForAnyIndex) {
  // Once a 12-character buffer: index 10000 ended the process.
  Prop_set_index(prop, 10000);
  Prop_apply_coi_for_bmc(env, prop);
  // Padding sets a minimum width only, so five digits are written in full: the name has 7 + 5 = 12
  // characters and needs 13 bytes with its terminator.
  EXPECT_TRUE(layer_everywhere("determ_10000"));
  Prop_destroy_coi_for_bmc(prop);
  EXPECT_FALSE(layer_anywhere("determ_10000"));
}

TEST_F(PropBmcTest, GroundBeMachineIsTheEnvironmentsWithoutConeOfInfluence) {
  BoolSexpFsm_ptr bool_fsm = FsmBuilder_create_boolean_sexp_fsm(
      FSM_BUILDER(MarvoEnv_get_value(env, ENV_FSM_BUILDER)), flat(), FlatHierarchy_get_vars(flat()),
      BDD_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER)), nullptr);
  BeFsm_ptr global = BeFsm_create_from_sexp_fsm(be_enc, bool_fsm);
  // From here on the environment holds this machine, and TearDown takes it out again and destroys
  // it.
  MarvoEnv_set_value(env, ENV_BE_FSM, global);
  BeFsm_ptr mine = Prop_compute_ground_be_fsm(env, prop);
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine, global);
  // The property's machine is a separate object, but its transition relation is the very same
  // expression as the original's.
  EXPECT_EQ(BeFsm_get_trans(mine), BeFsm_get_trans(global));
  EXPECT_EQ(Prop_compute_ground_be_fsm(env, prop), mine);

  // A boolean machine without a BE machine gets one made from it.
  Prop_set_be_fsm(prop, nullptr);
  Prop_set_bool_sexp_fsm(prop, bool_fsm);
  // The property has to keep its own copy of the boolean machine, since this one is destroyed
  // before the BE machine is computed.
  BoolSexpFsm_destroy(bool_fsm);
  set_cone_of_influence(opts);
  BeFsm_ptr made = Prop_compute_ground_be_fsm(env, prop);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(BeFsm_get_trans(made), BeFsm_get_trans(global));
  // The boolean machine already present is used even with cone of influence on: the transition
  // relation equals that of the full model, and no layer is created for property 0.
  EXPECT_EQ(SymbTable_get_layer(st, "determ_000"), nullptr);
}

}  // namespace
