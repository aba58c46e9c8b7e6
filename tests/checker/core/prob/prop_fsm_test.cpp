// The machines of a property: copies of the environment's, machines on the
// cone of influence, and the cone itself.
#include "checker/core/prob/prob_fixture.h"

namespace {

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
    build_model(kFsmModel);
    prop = PropDbAccessor_get_prop_at_index(props, 0);
  }
  std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  Prop_ptr prop = nullptr;
};

TEST_F(PropFsmTest, ConeHoldsTheFormulaAndTheFairnessConstraints) {
  Set_t cone = Prop_compute_cone(prop, flat(), st);
  cones.push_back(cone);
  EXPECT_EQ(sorted(names(cone)), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(Set_IsEmpty(Prop_get_cone(prop)));  // not stored
}

TEST_F(PropFsmTest, WithoutConeOfInfluenceTheEnvironmentsMachinesAreCopied) {
  ASSERT_FALSE(opt_cone_of_influence(opts));
  EXPECT_EQ(Prop_get_symb_table(prop), nullptr);
  auto global = static_cast<BddFsm_ptr>(MarvoEnv_get_value(env, ENV_BDD_FSM));
  BddFsm_ptr first = Prop_compute_ground_bdd_fsm(env, prop);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, global);
  EXPECT_EQ(Prop_compute_ground_bdd_fsm(env, prop), first);
  EXPECT_NE(Prop_get_scalar_sexp_fsm(prop), nullptr);
  EXPECT_EQ(Prop_get_bool_sexp_fsm(prop), nullptr);  // the environment has none
  EXPECT_EQ(Prop_get_symb_table(prop), st);

  // A copy of the property copies its machines.
  Prop_ptr copy = Prop_copy(prop);
  loose.push_back(copy);
  EXPECT_NE(Prop_get_bdd_fsm(copy), nullptr);
  EXPECT_NE(Prop_get_bdd_fsm(copy), first);

  Prop_set_bdd_fsm(prop, nullptr);
  EXPECT_EQ(Prop_get_bdd_fsm(prop), nullptr);
  EXPECT_NE(Prop_get_bdd_fsm(copy), nullptr);
}

TEST_F(PropFsmTest, ConeOfInfluenceRebuildsTheScalarMachineButKeepsTheBddOne) {
  set_cone_of_influence(opts);
  // A machine held before is replaced by one on the cone.
  Prop_set_scalar_sexp_fsm(prop, SEXP_FSM(MarvoEnv_get_value(env, ENV_SEXP_FSM)));
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(Prop_get_scalar_sexp_fsm(prop))), 5);
  SexpFsm_ptr scalar = Prop_compute_ground_sexp_fsm(env, prop);
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(sorted(names(SexpFsm_get_vars(scalar))), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(sorted(names(Prop_get_cone(prop))), (std::vector<std::string>{"a", "b", "c", "d"}));

  BddFsm_ptr bdd = Prop_compute_ground_bdd_fsm(env, prop);
  ASSERT_NE(bdd, nullptr);
  EXPECT_NE(bdd, MarvoEnv_get_value(env, ENV_BDD_FSM));
  EXPECT_EQ(Prop_compute_ground_bdd_fsm(env, prop), bdd);
  // Rebuilding the scalar machine (and its cone) leaves the BDD machine.
  Prop_compute_ground_sexp_fsm(env, prop);
  EXPECT_EQ(Prop_get_bdd_fsm(prop), bdd);

}

}  // namespace
