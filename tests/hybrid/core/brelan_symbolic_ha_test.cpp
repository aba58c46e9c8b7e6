// The symbolic hybrid automaton: its starting values, how its fields
// combine what is added, its lists and its dynamics set; the Mv package.
#include <vector>

#include "checker/core/whole_env_fixture.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/network/BrelanSymbolicHA.h"

namespace {

// Each test gets a new automaton, destroyed before the environment it was created from. The
// expression manager belongs to the environment and is only borrowed. Expressions are compared by
// node address, so the tests rely on equal expressions being one shared node.
class BrelanSymbolicHATest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    exprs = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    ha = BrelanSymbolicHA_create(env);
  }
  void TearDown() override {
    BrelanSymbolicHA_destroy(ha);
    WholeEnvTest::TearDown();
  }
  node_ptr t() { return ExprMgr_true(exprs); }
  node_ptr f() { return ExprMgr_false(exprs); }

  ExprMgr_ptr exprs = nullptr;
  BrelanSymbolicHA_ptr ha = nullptr;
};

using Add = void (*)(BrelanSymbolicHA_ptr, node_ptr);
using Get = node_ptr (*)(const BrelanSymbolicHA_ptr);
// One field of the automaton as a pair of functions, so that one loop can put several fields
// through the same steps. The name tells in a failure message which field was at fault.
struct Field {
  const char* name;
  Add add;
  Get get;
};
// These fields start at TRUE and join what is added by conjunction. Urgency is left out because it
// starts at FALSE and joins by disjunction, so it needs steps of its own.
const Field kConjunctions[] = {
    {"init", BrelanSymbolicHA_add_init_expr, BrelanSymbolicHA_get_init_expr},
    {"invar", BrelanSymbolicHA_add_invar_expr, BrelanSymbolicHA_get_invar_expr},
    {"trans", BrelanSymbolicHA_add_trans_expr, BrelanSymbolicHA_get_trans_expr},
    {"flow", BrelanSymbolicHA_add_flow_expr, BrelanSymbolicHA_get_flow_expr},
    {"explicit flow", BrelanSymbolicHA_add_explicit_flow_expr, BrelanSymbolicHA_get_explicit_flow_expr},
    {"justice", BrelanSymbolicHA_add_justice_expr, BrelanSymbolicHA_get_justice_expr},
    {"compassion", BrelanSymbolicHA_add_compassion_expr, BrelanSymbolicHA_get_compassion_expr},
};

TEST_F(BrelanSymbolicHATest, AFreshAutomatonHoldsNoConstraint) {
  for (const Field& c : kConjunctions) EXPECT_EQ(c.get(ha), t()) << c.name;
  EXPECT_EQ(BrelanSymbolicHA_get_urgent_expr(ha), f());
  for (int kind : {BRELAN_SHA_INIT_ASSIGN, BRELAN_SHA_INVAR_ASSIGN, BRELAN_SHA_NEXT_ASSIGN}) {
    EXPECT_TRUE(BrelanSymbolicHAAssignIter_is_end(BrelanSymbolicHAAssignIter_get_first(ha, kind))) << kind;
  }
  // Property lists are asked for by one kind at a time. The kinds are single bits but do not
  // combine: 3, which is 1 and 2 together, ends the program, as a later test shows.
  for (int kind : {1, 2, 4, 8, 16}) {
    EXPECT_TRUE(BrelanSymbolicHAPropIter_is_end(BrelanSymbolicHAPropIter_get_first(ha, kind))) << kind;
  }
  EXPECT_TRUE(BrelanSymbolicHAPredIter_is_end(BrelanSymbolicHAPredIter_get_first(ha)));
  EXPECT_TRUE(BrelanSymbolicHAMirrorsIter_is_end(BrelanSymbolicHAMirrorsIter_get_first(ha)));
  EXPECT_TRUE(Set_IsEmpty(BrelanSymbolicHA_get_dynamics(ha)));
}

TEST_F(BrelanSymbolicHATest, ConjunctionsAbsorbAndFold) {
  node_ptr x = atom("x"), y = atom("y");
  // Each field goes TRUE, x, x again for the repeated x, then x and y, then FALSE, and stays FALSE
  // when x is added once more. The order matters: after FALSE no later addition could be seen.
  for (const Field& c : kConjunctions) {
    c.add(ha, t());
    EXPECT_EQ(c.get(ha), t()) << c.name;
    c.add(ha, x);
    c.add(ha, x);
    EXPECT_EQ(c.get(ha), x) << c.name;
    c.add(ha, y);
    EXPECT_EQ(c.get(ha), ExprMgr_and(exprs, x, y)) << c.name;
    // FALSE for good.
    c.add(ha, f());
    EXPECT_EQ(c.get(ha), f()) << c.name;
    c.add(ha, x);
    EXPECT_EQ(c.get(ha), f()) << c.name;
  }
  // Urgency is a disjunction: TRUE for good.
  BrelanSymbolicHA_add_urgent_expr(ha, f());
  EXPECT_EQ(BrelanSymbolicHA_get_urgent_expr(ha), f());
  BrelanSymbolicHA_add_urgent_expr(ha, x);
  // The repeated x must fold away, leaving x itself and not a disjunction of x with x. From FALSE
  // the whole run is FALSE, x, x, TRUE, TRUE.
  BrelanSymbolicHA_add_urgent_expr(ha, x);
  EXPECT_EQ(BrelanSymbolicHA_get_urgent_expr(ha), x);
  BrelanSymbolicHA_add_urgent_expr(ha, t());
  BrelanSymbolicHA_add_urgent_expr(ha, y);
  EXPECT_EQ(BrelanSymbolicHA_get_urgent_expr(ha), t());
}

TEST_F(BrelanSymbolicHATest, AssignmentsPredicatesAndMirrorsKeepTheirOrder) {
  // The same name goes into two lists with different values, 0 and 1, so an entry that landed in
  // the wrong list would show in the comparison of the next-assignments below.
  BrelanSymbolicHA_add_init_assign(ha, atom("a"), num(0));
  BrelanSymbolicHA_add_next_assign(ha, atom("a"), num(1));
  BrelanSymbolicHA_add_next_assign(ha, atom("b"), num(2));
  std::vector<std::pair<node_ptr, node_ptr>> next;
  for (Oiter it = BrelanSymbolicHAAssignIter_get_first(ha, BRELAN_SHA_NEXT_ASSIGN);
       !BrelanSymbolicHAAssignIter_is_end(it); it = BrelanSymbolicHAAssignIter_get_next(it)) {
    Pair_ptr p = BrelanSymbolicHAAssignIter_elem(it);
    // A reader gets the stored pair itself, frozen, and does not destroy it.
    EXPECT_TRUE(Pair_is_freezed(p));
    next.emplace_back(static_cast<node_ptr>(Pair_get_first(p)), static_cast<node_ptr>(Pair_get_second(p)));
  }
  EXPECT_EQ(next, (std::vector<std::pair<node_ptr, node_ptr>>{{atom("a"), num(1)}, {atom("b"), num(2)}}));
  EXPECT_FALSE(BrelanSymbolicHAAssignIter_is_end(BrelanSymbolicHAAssignIter_get_first(ha, BRELAN_SHA_INIT_ASSIGN)));
  EXPECT_TRUE(BrelanSymbolicHAAssignIter_is_end(BrelanSymbolicHAAssignIter_get_first(ha, BRELAN_SHA_INVAR_ASSIGN)));

  BrelanSymbolicHA_add_pred(ha, atom("p"));
  BrelanSymbolicHA_add_pred(ha, atom("q"));
  BrelanSymbolicHA_add_mirror(ha, atom("m"));
  std::vector<node_ptr> preds;
  for (Oiter it = BrelanSymbolicHAPredIter_get_first(ha); !BrelanSymbolicHAPredIter_is_end(it);
       it = BrelanSymbolicHAPredIter_get_next(it)) {
    preds.push_back(BrelanSymbolicHAPredIter_get_elem(it));
  }
  EXPECT_EQ(preds, (std::vector<node_ptr>{atom("p"), atom("q")}));
  Oiter m = BrelanSymbolicHAMirrorsIter_get_first(ha);
  ASSERT_FALSE(BrelanSymbolicHAMirrorsIter_is_end(m));
  EXPECT_EQ(BrelanSymbolicHAMirrorsIter_get_elem(m), atom("m"));
  // With one mirror added, the step after the first element must already be the end.
  EXPECT_TRUE(BrelanSymbolicHAMirrorsIter_is_end(BrelanSymbolicHAMirrorsIter_get_next(m)));
}

// The kept set is a copy: the caller keeps and releases its own, and a
// second set replaces (and releases) the first copy.
TEST_F(BrelanSymbolicHATest, DynamicsAreKeptAsACopy) {
  // Set_AddMember returns the set to go on with, so its result has to be taken up each time.
  Set_t mine = Set_AddMember(Set_MakeEmpty(), NODE_FROM_INT(1));
  BrelanSymbolicHA_set_dynamics(ha, mine);
  // The caller's set grows to {1, 9} after it was handed over. The automaton must still hold {1},
  // hence the cardinality of 1 below.
  mine = Set_AddMember(mine, NODE_FROM_INT(9));
  Set_t kept = BrelanSymbolicHA_get_dynamics(ha);
  EXPECT_EQ(Set_GiveCardinality(kept), 1);
  EXPECT_TRUE(Set_IsMember(kept, NODE_FROM_INT(1)));
  Set_ReleaseSet(mine);
  // Read again after the caller's release: had the automaton kept the caller's set instead of a
  // copy, this would read a released one.
  EXPECT_TRUE(Set_IsMember(BrelanSymbolicHA_get_dynamics(ha), NODE_FROM_INT(1)));

  Set_t other = Set_AddMember(Set_AddMember(Set_MakeEmpty(), NODE_FROM_INT(3)), NODE_FROM_INT(4));
  BrelanSymbolicHA_set_dynamics(ha, other);
  // Setting an equal set again replaces the copy and does not add to it, so the result is still
  // {3, 4}.
  BrelanSymbolicHA_set_dynamics(ha, other);
  EXPECT_TRUE(Set_Equals(BrelanSymbolicHA_get_dynamics(ha), other));
  Set_ReleaseSet(other);
  EXPECT_EQ(Set_GiveCardinality(BrelanSymbolicHA_get_dynamics(ha)), 2);
  // The kept set given back to itself.
  BrelanSymbolicHA_set_dynamics(ha, BrelanSymbolicHA_get_dynamics(ha));
  // Here the argument is the very set about to be replaced. The new copy has to be made before the
  // old one is released, or the two members would be lost.
  EXPECT_EQ(Set_GiveCardinality(BrelanSymbolicHA_get_dynamics(ha)), 2);
}

// No model reaches another list kind: it is a fault of the program.
TEST_F(BrelanSymbolicHATest, OtherListKindsAreAFaultOfTheProgram) {
  // The call ends the process, so EXPECT_EXIT runs it in a child and checks the exit code and the
  // error text there. The automaton of this process stays usable for TearDown.
  EXPECT_EXIT(BrelanSymbolicHAAssignIter_get_first(ha, 3), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(BrelanSymbolicHAPropIter_get_first(ha, 3), ::testing::ExitedWithCode(4), "reached invalid code");
}

// The logger writes on the process's standard error.
TEST_F(BrelanSymbolicHATest, MvLogsOnlyWhenVerbose) {
  ::testing::internal::CaptureStderr();
  Mv_reset(env);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The level is raised before capturing starts, so the captured text holds only what the reset
  // writes.
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  ::testing::internal::CaptureStderr();
  Mv_reset(env);
  // The exact text also fixes the order: a reset quits the package first and then initialises it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Quitting the Mv package... \nInitializing the Mv package... \n");
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
}

}  // namespace
