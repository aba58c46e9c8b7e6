// The literal-consistency checker through the flat interface: checks that
// name the first literal after the consistent prefix, undo, values, solve,
// and refusal of unregistered atoms.

#include "smt/api/zoltrix.h"

#include <gtest/gtest.h>

namespace {

class ZoltTccTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zolt_config cfg = zolt_create_config();
    env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    x = var("x");
    y = var("y");
    z = var("z");
    tcc = zolt_create_tcc_env(env);
    ASSERT_NE(tcc, nullptr);
    ASSERT_EQ(zolt_tcc_add_constraint(tcc, x), 0);
    ASSERT_EQ(zolt_tcc_add_constraint(tcc, y), 0);
    ASSERT_EQ(zolt_tcc_add_constraint(tcc, z), 0);
    ASSERT_EQ(zolt_tcc_assert_formula(tcc, zolt_make_not(env, zolt_make_and(env, x, y))), 0);
  }
  void TearDown() override {
    zolt_destroy_tcc_env(tcc);
    zolt_destroy_env(env);
  }
  zolt_term var(const char* name) {
    return zolt_make_constant(env, zolt_declare_function(env, name, zolt_get_bool_type(env)));
  }
  zolt_env env{};
  zolt_tcc_env tcc = nullptr;
  zolt_term x{}, y{}, z{};
};

TEST_F(ZoltTccTest, CheckNamesTheCulprit) {
  zolt_term culprit = zolt_error_term;
  ASSERT_EQ(zolt_tcc_assume(tcc, x, 1), 0);
  EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), 1);
  EXPECT_EQ(zolt_tcc_get_value(tcc, y), 0);
  EXPECT_EQ(zolt_tcc_get_value(tcc, y), 0);
  zolt_term ny = zolt_make_not(env, y);
  EXPECT_EQ(zolt_tcc_get_value(tcc, ny), 1) << zolt_last_error_message(env);
  ASSERT_EQ(zolt_tcc_assume(tcc, y, 1), 0);
  EXPECT_EQ(zolt_tcc_check(tcc, 1, &culprit), 0);
  EXPECT_EQ(culprit.impl, y.impl);

  culprit = zolt_error_term;
  EXPECT_EQ(zolt_tcc_solve(tcc, &culprit), 0);
  EXPECT_EQ(culprit.impl, y.impl);

  // Undo y: consistent again, and a full solve agrees.
  ASSERT_EQ(zolt_tcc_undo(tcc, y), 0);
  EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), 1);
  EXPECT_EQ(zolt_tcc_solve(tcc, &culprit), 1);
  ASSERT_EQ(zolt_tcc_undo_all(tcc), 0);
  ASSERT_EQ(zolt_tcc_assume(tcc, zolt_make_not(env, y), 0), 0);
  ASSERT_EQ(zolt_tcc_assume(tcc, z, 1), 0);
  ASSERT_EQ(zolt_tcc_assume(tcc, x, 1), 0);
  EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), 0);
  EXPECT_EQ(culprit.impl, y.impl);
}

// An atom never registered has no engine variable: assuming it is refused
// instead of queueing a literal of variable -1.
TEST_F(ZoltTccTest, UnregisteredAtomIsRefused) {
  zolt_term w = var("w");
  EXPECT_EQ(zolt_tcc_assume(tcc, w, 1), -1);
  EXPECT_EQ(zolt_tcc_get_value(tcc, w), -1);
  zolt_term culprit = zolt_error_term;
  EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), 1);
  zolt_destroy_tcc_env(nullptr);
  EXPECT_EQ(zolt_tcc_check(nullptr, 0, &culprit), -1);
}

// A literal the term builder folded to a constant (2 + 2n = 1 over the
// integers is `false') is a literal like any other: assumed against its
// value it is a conflict, for the check and for the solve, and its value is
// known before any assumption.
TEST_F(ZoltTccTest, ConstantsKeepTheirValue) {
  const zolt_term t = zolt_make_true(env), f = zolt_make_false(env);
  ASSERT_EQ(zolt_tcc_add_constraint(tcc, t), 0);
  ASSERT_EQ(zolt_tcc_add_constraint(tcc, f), 0);
  EXPECT_EQ(zolt_tcc_get_value(tcc, f), 0);
  EXPECT_EQ(zolt_tcc_get_value(tcc, zolt_make_not(env, f)), 1);
  EXPECT_EQ(zolt_tcc_get_value(tcc, t), 1);
  struct Case {
    zolt_term lit;
    int value;
    int consistent;
  };
  for (const Case& c : {Case{f, 1, 0}, Case{f, 0, 1}, Case{t, 0, 0}, Case{t, 1, 1}}) {
    ASSERT_EQ(zolt_tcc_undo_all(tcc), 0);
    ASSERT_EQ(zolt_tcc_assume(tcc, x, 1), 0);
    ASSERT_EQ(zolt_tcc_assume(tcc, c.lit, c.value), 0);
    zolt_term culprit = zolt_error_term;
    EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), c.consistent) << c.value;
    if (c.consistent == 0) {
      EXPECT_EQ(culprit.impl, c.lit.impl);
    }
    EXPECT_EQ(zolt_tcc_solve(tcc, &culprit), c.consistent) << c.value;
  }
  // Asserted, `false' leaves no literal consistent.
  ASSERT_EQ(zolt_tcc_undo_all(tcc), 0);
  ASSERT_EQ(zolt_tcc_assert_formula(tcc, f), 0);
  zolt_term culprit = zolt_error_term;
  EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), 0);
  EXPECT_EQ(zolt_tcc_solve(tcc, &culprit), 0);
}

// A false equality over the reals reaches the arithmetic as a split into
// two inequalities: its conflicts are conflicts of the check as much as of
// the solve. v = 0 and u = 2v + 3 leave u = 3 no other value; a check
// that misses it lets a decision diagram walk keep a path the theory
// refutes. The values read afterwards are still only the implied ones.
TEST_F(ZoltTccTest, FalseEqualitiesConflict) {
  const zolt_type real = zolt_get_rational_type(env);
  auto rvar = [&](const char* name) { return zolt_make_constant(env, zolt_declare_function(env, name, real)); };
  const zolt_term u = rvar("u"), v = rvar("v");
  auto num = [&](const char* n) { return zolt_make_number(env, n); };
  const zolt_term v0 = zolt_make_equal(env, v, num("0"));
  const zolt_term def = zolt_make_equal(env, u, zolt_make_plus(env, zolt_make_times(env, num("2"), v), num("3")));
  const zolt_term u3 = zolt_make_equal(env, u, num("3"));
  const zolt_term u1 = zolt_make_leq(env, u, num("1"));
  for (zolt_term a : {v0, def, u3, u1}) ASSERT_EQ(zolt_tcc_add_constraint(tcc, a), 0);
  struct Case {
    bool u3;
    int consistent;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
    ASSERT_EQ(zolt_tcc_undo_all(tcc), 0);
    ASSERT_EQ(zolt_tcc_assume(tcc, v0, 1), 0);
    ASSERT_EQ(zolt_tcc_assume(tcc, def, 1), 0);
    ASSERT_EQ(zolt_tcc_assume(tcc, u3, c.u3 ? 1 : 0), 0);
    zolt_term culprit = zolt_error_term;
    EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), c.consistent) << c.u3;
    EXPECT_EQ(zolt_tcc_solve(tcc, &culprit), c.consistent) << c.u3;
  }
  // Consistent, with u <= 1 never assumed: the check leaves it undecided.
  ASSERT_EQ(zolt_tcc_undo_all(tcc), 0);
  ASSERT_EQ(zolt_tcc_assume(tcc, u3, 0), 0);
  zolt_term culprit = zolt_error_term;
  EXPECT_EQ(zolt_tcc_check(tcc, 0, &culprit), 1);
  EXPECT_EQ(zolt_tcc_get_value(tcc, v0), -1);
}

}  // namespace
