// The boolean machine: masks of state, frozen and input variables, sections
// booleanised, fairness lists reversed, copies, refusals and the builder's
// boolean machine.
#include <algorithm>

#include "checker/core/compile/compile.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/sexp_fsm_fixture.h"
#include "checker/core/opt/opt.h"

namespace {

// Checks how a machine over scalar variables becomes one over boolean expressions, with masks that
// exclude the unused codes of each variable. A test declares variables, fills a flat hierarchy and
// calls encode(), after which it can build machines. Some checks compare expression nodes
// directly; where only the meaning is fixed, they compare BDDs under the masks. The later tests
// cover repeated conversion, copies, refused variables, the verbosity level and the builder's
// route to the same kind of machine.
class BoolSexpFsmTest : public SexpFsmTest {
 protected:
  // Returns null when the construction ends in a report, and leaves the message for errors(). A
  // machine that was built goes to kept(), so the tests do not destroy it themselves.
  BoolSexpFsm_ptr boolean_machine(FlatHierarchy_ptr fh, const std::vector<node_ptr>& vars) {
    BoolSexpFsm_ptr fsm = nullptr;
    if (reports([&] { fsm = BoolSexpFsm_create(fh, set_of(vars), enc, nullptr); })) return nullptr;
    kept(SEXP_FSM(fsm));
    return fsm;
  }
  BoolEnc_ptr benc() { return bool_enc; }
};

TEST_F(BoolSexpFsmTest, BooleanModelHasNoMasks) {
  node_ptr a = state_var("a");
  node_ptr b = state_var("b");
  FlatHierarchy_ptr fh = hierarchy({a, b});
  FlatHierarchy_set_invar(fh, disj(a, b));
  FlatHierarchy_set_trans(fh, eq(next(b), a));
  encode();
  BoolSexpFsm_ptr fsm = boolean_machine(fh, {a, b});
  ASSERT_NE(fsm, nullptr) << errors();
  EXPECT_TRUE(SexpFsm_is_boolean(SEXP_FSM(fsm)));
  EXPECT_EQ(BoolSexpFsm_get_bool_enc(fsm), bool_enc);
  // A boolean variable uses both codes of its bit, so its mask is true and vanishes from the
  // conjunction. The section is then exactly the converted expression.
  EXPECT_EQ(SexpFsm_get_invar(SEXP_FSM(fsm)), Compile_expr2bexpr(enc, nullptr, disj(a, b)));
  EXPECT_EQ(SexpFsm_get_trans(SEXP_FSM(fsm)), Compile_expr2bexpr(enc, nullptr, eq(next(b), a)));
  // The triples stay scalar.
  EXPECT_EQ(SexpFsm_get_var_trans(SEXP_FSM(fsm), a), eq(next(b), a));
}

TEST_F(BoolSexpFsmTest, MasksOfStateAndFrozenVariablesGoToInvarThoseOfInputsToTrans) {
  node_ptr a = state_var("a");
  node_ptr x = state_var("x", enumeration(3));
  node_ptr i = input_var("i", enumeration(3));
  node_ptr f = var("f");
  SymbLayer_declare_frozen_var(layer, f, enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({a, x, i, f});
  FlatHierarchy_set_trans(fh, eq(next(x), i));
  encode();
  BoolSexpFsm_ptr fsm = boolean_machine(fh, {a, x, i, f});
  ASSERT_NE(fsm, nullptr) << errors();
  node_ptr x_mask = BoolEnc_get_var_mask(bool_enc, x);
  node_ptr i_mask = BoolEnc_get_var_mask(bool_enc, i);
  node_ptr f_mask = BoolEnc_get_var_mask(bool_enc, f);
  // If this mask were true there would be nothing to find in the transition relation, and the
  // checks on its left operand would mean nothing.
  ASSERT_NE(i_mask, T());
  node_ptr invar = SexpFsm_get_invar(SEXP_FSM(fsm));
  node_ptr trans = SexpFsm_get_trans(SEXP_FSM(fsm));
  // The hierarchy sets no invariant, so the masks are all there is: x first, then f. The boolean a
  // adds nothing.
  EXPECT_EQ(invar, ExprMgr_and(em, x_mask, f_mask)) << show(invar);
  ASSERT_EQ(node_get_type(trans), AND) << show(trans);
  EXPECT_EQ(car(trans), i_mask) << show(trans);
  // Under the masks, the sections mean what the scalar ones mean.
  bdd_handle m = keep(BddEnc_get_state_frozen_input_vars_mask_bdd(enc));
  // The relation also mentions next(x), so the mask is needed over the next-state variables too.
  // The booleanised and scalar forms are compared only where both the present and the next codes
  // stand for real values.
  bdd_handle nm = keep(BddEnc_state_var_to_next_state_var(enc, keep(BddEnc_get_state_frozen_vars_mask_bdd(enc))));
  EXPECT_EQ(bdd_and_of(bdd_and_of(bdd_of(trans), m), nm), bdd_and_of(bdd_and_of(bdd_of(eq(next(x), i)), m), nm));
  EXPECT_EQ(bdd_of(invar), keep(BddEnc_get_state_frozen_vars_mask_bdd(enc)));
}

TEST_F(BoolSexpFsmTest, JusticeAndCompassionComeOutReversed) {
  node_ptr a = state_var("a");
  node_ptr b = state_var("b");
  FlatHierarchy_ptr fh = hierarchy({a, b});
  FlatHierarchy_set_justice(fh, op(CONS, a, op(CONS, b, Nil)));
  FlatHierarchy_set_compassion(fh, op(CONS, op(CONS, a, b), op(CONS, op(CONS, b, a), Nil)));
  encode();
  BoolSexpFsm_ptr fsm = boolean_machine(fh, {a, b});
  ASSERT_NE(fsm, nullptr) << errors();
  node_ptr j = SexpFsm_get_justice(SEXP_FSM(fsm));
  ASSERT_NE(j, Nil);
  // The list (a, b) comes out as (b, a), so code that matches constraints by position must allow
  // for the turn.
  EXPECT_EQ(car(j), b);
  ASSERT_NE(cdr(j), Nil);
  EXPECT_EQ(car(cdr(j)), a);
  EXPECT_EQ(cdr(cdr(j)), Nil);
  node_ptr c = SexpFsm_get_compassion(SEXP_FSM(fsm));
  ASSERT_NE(c, Nil);
  EXPECT_EQ(car(car(c)), b);
  EXPECT_EQ(cdr(car(c)), a);
  EXPECT_EQ(car(car(cdr(c))), a);
}

TEST_F(BoolSexpFsmTest, FromScalarMachineBooleanisesOnce) {
  node_ptr x = state_var("x", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({x});
  FlatHierarchy_set_invar(fh, op(NOTEQUAL, x, num(2)));
  FlatHierarchy_set_justice(fh, op(CONS, eq(x, num(1)), op(CONS, eq(x, num(0)), Nil)));
  encode();
  SexpFsm_ptr scalar = kept(SexpFsm_create(fh, set_of({x})));
  BoolSexpFsm_ptr from_scalar = nullptr;
  ASSERT_FALSE(reports([&] { from_scalar = BoolSexpFsm_create_from_scalar_fsm(scalar, enc, nullptr); })) << errors();
  kept(SEXP_FSM(from_scalar));
  EXPECT_TRUE(SexpFsm_is_boolean(SEXP_FSM(from_scalar)));
  // The invariant differs from the scalar one at least by the mask of x, whose three values leave
  // one of four codes unused.
  EXPECT_NE(SexpFsm_get_invar(SEXP_FSM(from_scalar)), SexpFsm_get_invar(scalar));

  // The source is boolean already, so its sections are taken over as they are. The result is still
  // a machine of its own, kept separately.
  BoolSexpFsm_ptr again = BoolSexpFsm_create_from_scalar_fsm(SEXP_FSM(from_scalar), enc, nullptr);
  kept(SEXP_FSM(again));
  EXPECT_TRUE(SexpFsm_is_boolean(SEXP_FSM(again)));
  EXPECT_EQ(SexpFsm_get_invar(SEXP_FSM(again)), SexpFsm_get_invar(SEXP_FSM(from_scalar)));
  // Booleanised twice, the justice list would be back in its first order.
  EXPECT_EQ(SexpFsm_get_justice(SEXP_FSM(again)), SexpFsm_get_justice(SEXP_FSM(from_scalar)));
  EXPECT_EQ(BoolSexpFsm_get_bool_enc(again), bool_enc);

  BoolSexpFsm_ptr copy = BoolSexpFsm_copy(from_scalar);
  EXPECT_TRUE(SexpFsm_is_boolean(SEXP_FSM(copy)));
  BoolSexpFsm_destroy(from_scalar);
  // kept() put this machine into the list that the fixture cleans up. As the test has just
  // destroyed it, the entry must go too, or it would be destroyed twice.
  machines.erase(std::find(machines.begin(), machines.end(), SEXP_FSM(from_scalar)));
  // The copy still answers after its source is gone, and its per-variable parts are scalar like
  // those of the source.
  EXPECT_EQ(SexpFsm_get_var_invar(SEXP_FSM(copy), x), op(NOTEQUAL, x, num(2)));
  BoolSexpFsm_destroy(copy);
}

TEST_F(BoolSexpFsmTest, InfinitePrecisionVariablesAreRefused) {
  node_ptr a = state_var("a");
  // An unbounded integer has no finite set of codes, so it cannot be turned into bits.
  node_ptr n = state_var("n", SymbType_create(env, TAG_INTEGER, Nil));
  FlatHierarchy_ptr fh = hierarchy({a, n});
  encode();
  EXPECT_EQ(boolean_machine(fh, {a, n}), nullptr);
  EXPECT_NE(errors().find("Impossible to build a boolean FSM with infinite precision variables"), std::string::npos);
  BoolSexpFsm_ptr built = nullptr;
  // The builder refuses the same variables with the same message and leaves the result null.
  EXPECT_TRUE(reports([&] { built = FsmBuilder_create_boolean_sexp_fsm(builder, fh, set_of({a, n}), enc, nullptr); }));
  EXPECT_EQ(built, nullptr);
  EXPECT_NE(errors().find("Impossible to build a boolean FSM with infinite precision variables"), std::string::npos);
}

TEST_F(BoolSexpFsmTest, VerbosityIsRestoredAfterTheConstruction) {
  node_ptr x = state_var("x", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({x});
  FlatHierarchy_set_invar(fh, op(NOTEQUAL, x, num(2)));
  encode();
  // A level other than 0 is needed here: at 0, restoring the level could not be told from
  // resetting it.
  set_verbose_level(opts, 1);
  EXPECT_NE(boolean_machine(fh, {x}), nullptr) << errors();
  EXPECT_EQ(get_verbose_level(opts), 1);
  // And after a construction that a report ends.
  FlatHierarchy_set_invar(fh, eq(x, var("undeclared")));
  // The undeclared name makes the conversion fail midway, so the level must be restored on the
  // error path as well as at a normal end.
  EXPECT_EQ(boolean_machine(fh, {x}), nullptr);
  errors();
  EXPECT_EQ(get_verbose_level(opts), 1);
  set_verbose_level(opts, 0);
}

TEST_F(BoolSexpFsmTest, BuilderMachineHasEmptyInputAndBooleanSections) {
  node_ptr a = state_var("a");
  node_ptr x = state_var("x", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({a, x});
  FlatHierarchy_set_invar(fh, op(NOTEQUAL, x, num(2)));
  // The input section is set on purpose, so that finding Nil in the built machine means something.
  FlatHierarchy_set_input(fh, a);
  FlatHierarchy_insert_assign(fh, next(x), ite(a, num(0), num(1)));
  encode();
  BoolSexpFsm_ptr fsm = nullptr;
  ASSERT_FALSE(reports([&] {
    fsm = FsmBuilder_create_boolean_sexp_fsm(builder, fh, set_of({a, x}), enc, nullptr);
  })) << errors();
  kept(SEXP_FSM(fsm));
  EXPECT_EQ(SexpFsm_get_input(SEXP_FSM(fsm)), Nil);
  bdd_handle m = keep(BddEnc_get_state_frozen_vars_mask_bdd(enc));
  // The meaning is compared, not the shape of the expression. Of the four codes of x, the mask
  // removes the unused one and the invariant removes 2, which leaves 0 and 1.
  EXPECT_EQ(bdd_of(SexpFsm_get_invar(SEXP_FSM(fsm))), bdd_and_of(bdd_of(op(NOTEQUAL, x, num(2))), m));
}

}  // namespace
