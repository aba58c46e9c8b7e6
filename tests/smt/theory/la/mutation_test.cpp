// The model mutation of the simplex: interface variables that share a value
// move below the smallest or above the largest value in use, or to a free
// value inside their range (integers by steps of one, rationals by delta),
// never leaving a bound, never making an integer basic variable fractional
// and never sitting on an asserted disequality's value.

#include "smt/theory/la/simplex.h"

#include <gtest/gtest.h>

#include <set>

namespace zolt::la {
namespace {

DNumber mu_d(long c, int k = 0) { return DNumber(QNumber(c), k); }

struct MuTest {
  std::set<int> ints;
  bool operator()(int v) const { return ints.count(v) != 0; }
};

void mu_set(Solver& s, int v, const DNumber& d) {
  s.cur_beta_[v] = d;
  s.saved_beta_[v] = d;
}

TEST(ModelMutation, UnboundedSharersMoveBelowTheValuesInUse) {
  Solver s(false, 0);
  for (int v : {1, 2}) {
    mu_set(s, v, mu_d(0));
    s.interface_vars_.insert(v);
  }
  s.do_model_mutation(MuTest{{1, 2}});
  EXPECT_EQ(s.cur_beta_[1].to_str(), mu_d(-1).to_str());
  EXPECT_EQ(s.cur_beta_[2].to_str(), mu_d(0).to_str());
  // Committed.
  EXPECT_EQ(s.saved_beta_[1].to_str(), mu_d(-1).to_str());
  EXPECT_TRUE(s.touched_.empty());

  Solver t(false, 0);
  for (int v : {1, 2, 3}) {
    mu_set(t, v, mu_d(2));
    t.interface_vars_.insert(v);
  }
  t.do_model_mutation(MuTest{});
  EXPECT_EQ(t.cur_beta_[1].to_str(), mu_d(1).to_str());
  EXPECT_EQ(t.cur_beta_[2].to_str(), mu_d(0).to_str());
  EXPECT_EQ(t.cur_beta_[3].to_str(), mu_d(2).to_str());
}

TEST(ModelMutation, BoundedVariablesScanTheirRangeForAFreeValue) {
  // Integer x in [0, 5] shares 0 with y: 0 is taken, 1 is free.
  Solver s(false, 0);
  s.tell_lower_bound(1, 1, mu_d(0));
  s.tell_upper_bound(2, 1, mu_d(5));
  s.tell_lower_bound(3, 2, mu_d(0));
  s.tell_upper_bound(4, 2, mu_d(5));
  for (int c = 1; c <= 4; ++c) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  s.interface_vars_.insert(1);
  s.interface_vars_.insert(2);
  s.do_model_mutation(MuTest{{1, 2}});
  EXPECT_EQ(s.cur_beta_[1].to_str(), mu_d(1).to_str());
  EXPECT_EQ(s.cur_beta_[2].to_str(), mu_d(0).to_str());

  // A rational one in [0, 1] moves by delta.
  Solver r(false, 0);
  r.tell_lower_bound(1, 1, mu_d(0));
  r.tell_upper_bound(2, 1, mu_d(1));
  ASSERT_TRUE(r.push_constraint(1));
  ASSERT_TRUE(r.push_constraint(2));
  mu_set(r, 2, mu_d(0));
  r.interface_vars_.insert(1);
  r.interface_vars_.insert(2);
  r.do_model_mutation(MuTest{});
  EXPECT_EQ(r.cur_beta_[1].to_str(), mu_d(0, 1).to_str());
}

TEST(ModelMutation, IntegerRangesRoundInwardsAndTakenValuesBlock) {
  // 3 + delta <= x <= 6 - delta over the integers is [4, 5]: with 4 and 5
  // both in use x finds nothing (6 is out of range) and keeps 4.
  Solver s(false, 0);
  s.tell_lower_bound(1, 1, mu_d(3, 1));
  s.tell_upper_bound(2, 1, mu_d(6, -1));
  ASSERT_TRUE(s.push_constraint(1));
  ASSERT_TRUE(s.push_constraint(2));
  mu_set(s, 1, mu_d(4));
  mu_set(s, 2, mu_d(4));
  mu_set(s, 3, mu_d(5));
  for (int v : {1, 2, 3}) {
    s.interface_vars_.insert(v);
  }
  s.do_model_mutation(MuTest{{1, 2, 3}});
  EXPECT_EQ(s.cur_beta_[1].to_str(), mu_d(4).to_str());
  // y, unbounded, goes below everything instead.
  EXPECT_EQ(s.cur_beta_[2].to_str(), mu_d(3).to_str());

  // With 5 free, x moves there.
  Solver u(false, 0);
  u.tell_lower_bound(1, 1, mu_d(3, 1));
  u.tell_upper_bound(2, 1, mu_d(6, -1));
  ASSERT_TRUE(u.push_constraint(1));
  ASSERT_TRUE(u.push_constraint(2));
  mu_set(u, 1, mu_d(4));
  mu_set(u, 2, mu_d(4));
  u.interface_vars_.insert(1);
  u.interface_vars_.insert(2);
  u.do_model_mutation(MuTest{{1, 2}});
  EXPECT_EQ(u.cur_beta_[1].to_str(), mu_d(5).to_str());
}

TEST(ModelMutation, RowsAndDisequalitiesRejectMovesThatBreakThem) {
  // b = x + y with 0 <= b <= 0 pins x: every candidate takes b out of
  // its bounds, so x keeps its value; the basic b is never moved.
  Solver s(false, 0);
  s.eliminate_unconstrained_ = false;
  Equation row;
  row.add_var(QNumber(1L), 1);
  row.add_var(QNumber(1L), 2);
  row.add_var(QNumber(-1L), 3);
  row.change_basic_var(3);
  s.tell_equation(-1, row);
  s.tell_lower_bound(1, 3, mu_d(0));
  s.tell_upper_bound(2, 3, mu_d(0));
  s.tell_lower_bound(3, 1, mu_d(0));
  s.tell_upper_bound(4, 1, mu_d(3));
  s.tell_lower_bound(5, 2, mu_d(0));
  s.tell_upper_bound(6, 2, mu_d(0));
  for (int c = 1; c <= 6; ++c) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  ASSERT_TRUE(s.check(false));
  ASSERT_TRUE(s.tableau_.is_basic(3));
  for (int v : {1, 2, 3}) {
    s.interface_vars_.insert(v);
  }
  const std::string before = s.cur_beta_[1].to_str();
  s.do_model_mutation(MuTest{{1, 2, 3}});
  EXPECT_EQ(s.cur_beta_[1].to_str(), before);
  EXPECT_EQ(s.cur_beta_[3].to_str(), mu_d(0).to_str());
  EXPECT_TRUE(s.out_of_bounds_.empty());

  // Integer x in [0, 2] sharing 0, with x != 1 asserted: 1 would be
  // moved again by the disequality repair, so x goes to 2.
  Solver d(false, 0);
  d.tell_lower_bound(1, 1, mu_d(0));
  d.tell_upper_bound(2, 1, mu_d(2));
  d.tell_diseq_bound(3, 1, mu_d(1));
  for (int c = 1; c <= 3; ++c) {
    ASSERT_TRUE(d.push_constraint(c));
  }
  mu_set(d, 2, mu_d(0));
  d.interface_vars_.insert(1);
  d.interface_vars_.insert(2);
  d.do_model_mutation(MuTest{{1, 2}});
  EXPECT_EQ(d.cur_beta_[1].to_str(), mu_d(2).to_str());
}

TEST(ModelMutation, EliminatedIntegerVariablesStayIntegral) {
  // s = 3a - 2x with s >= 2 and x otherwise free: x is taken out of the
  // tableau as x = (3a - s) / 2. Integer a in [0, 10] shares 0 with b; a
  // = 1 would give x = 1/2, so a goes to 2 (x = 2).
  Solver s(false, 0);
  Equation row;
  row.add_var(QNumber(3L), 1);
  row.add_var(QNumber(-2L), 3);
  row.add_var(QNumber(-1L), 4);
  row.change_basic_var(4);
  s.tell_equation(-1, row);
  s.tell_lower_bound(1, 4, mu_d(2));
  s.tell_lower_bound(2, 1, mu_d(0));
  s.tell_upper_bound(3, 1, mu_d(10));
  for (int c = 1; c <= 3; ++c) {
    ASSERT_TRUE(s.push_constraint(c));
  }
  ASSERT_TRUE(s.check(false));
  ASSERT_TRUE(s.tableau_.is_eliminated(3));
  DNumber x;
  ASSERT_TRUE(s.get_abstract_value(3, &x));
  ASSERT_EQ(x.to_str(), mu_d(-1).to_str());
  mu_set(s, 2, mu_d(0));
  s.interface_vars_.insert(1);
  s.interface_vars_.insert(2);
  s.do_model_mutation(MuTest{{1, 2, 3}});
  EXPECT_EQ(s.cur_beta_[1].to_str(), mu_d(2).to_str());
  ASSERT_TRUE(s.get_abstract_value(3, &x));
  EXPECT_EQ(x.to_str(), mu_d(2).to_str());
}

}  // namespace
}  // namespace zolt::la
