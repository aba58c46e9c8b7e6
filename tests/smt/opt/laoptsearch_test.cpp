// The arithmetic search: pivots and their rounding, the bisection ratio,
// tolerances for strict and unbounded values, error and threshold, the
// texts and terms of values (symbolically and against the model), and the
// refusal of model values that are not numerals.
#include "smt/opt/laoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace zolt::opt {
namespace {

using la::DNumber;

class LaProbe : public LaOptSearch {
 public:
  using LaOptSearch::compute_pivot;
  using LaOptSearch::LaOptSearch;
  using LaOptSearch::last_value;
  using LaOptSearch::lower;
  using LaOptSearch::make_better_than_pivot;
  using LaOptSearch::pivot;
  using LaOptSearch::solutions;
  using LaOptSearch::upper;
  // Goes through update_error() so that the error matches the bounds written straight into the
  // fields.
  void bounds(const DNumber& lo, const DNumber& hi) {
    lower = lo;
    upper = hi;
    update_error();
  }
};

// Stands for c + k * epsilon with a positive infinitesimal epsilon: dn(3, 1) lies just above 3 and
// dn(3, -2) just below.
DNumber dn(long c, long k = 0) { return DNumber(QNumber(c), QNumber(k)); }
DNumber dq(long n, long d, long k = 0) { return DNumber(QNumber(n, d), QNumber(k)); }

class LaSearchTest : public ::testing::Test {
 protected:
  // The callback runs after model_generation is set, so it may override it. Calling make() again
  // replaces the environment, and m, x and r then belong to the new one.
  void make(const std::function<void(Configuration&)>& set = {}) {
    Configuration cfg;
    cfg.model_generation = true;
    if (set) {
      set(cfg);
    }
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    x = m->make_constant(env->declare_function("x", m->get_int_type()));
    r = m->make_constant(env->declare_function("r", m->get_real_type()));
  }
  std::unique_ptr<LaProbe> search(enum Objective::goal g, const Term_* t) {
    return std::make_unique<LaProbe>(env.get(), new LaObjective(g, t, t, nullptr));
  }
  const Term_* num(long n, long d = 1) { return m->make_number(QNumber(n, d)); }
  // A model with t = n/d, kept by s.
  void model_at(LaProbe& s, const Term_* t, long n, long d = 1) {
    // The equation lives only inside the backtrack point, so successive calls do not contradict
    // each other. The model has to be stored before the pop, while the check's answer still
    // stands.
    env->push_backtrack_point();
    env->assert_formula(m->make_equal(t, num(n, d)));
    ASSERT_EQ(env->check(), 1);
    s.store_model(false);
    env->pop_backtrack_point();
  }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  const Term_* x = nullptr;
  const Term_* r = nullptr;
};

TEST_F(LaSearchTest, PivotsLieStrictlyBetweenTheBounds) {
  make();
  struct Case {
    bool minimize;
    bool integer;
    DNumber lower, upper;
    bool possible;
    DNumber pivot;
  } cases[] = {
      // 5.5 rounded up for an integer minimisation; down when maximising.
      {true, true, dn(3), dn(8), true, dn(6)},
      {false, true, dn(3), dn(8), true, dn(5)},
      {true, false, dn(3), dn(8), true, dq(11, 2)},
      // 4 is not strictly inside [3, 4].
      {true, true, dn(3), dn(4), false, DNumber::plus_inf()},
      {false, true, dn(3), dn(4), false, DNumber::minus_inf()},
      // An open side is probed by factors of ten.
      {true, true, DNumber::minus_inf(), DNumber::plus_inf(), true, dn(0)},
      {true, true, dn(2), DNumber::plus_inf(), true, dn(20)},
      {true, true, dn(0), DNumber::plus_inf(), true, dn(1)},
      {true, true, DNumber::minus_inf(), dn(-3), true, dn(-30)},
      {true, true, DNumber::minus_inf(), dn(0), true, dn(-1)},
      {true, true, dn(-4), DNumber::plus_inf(), true, dn(0)},
  };
  for (const Case& c : cases) {
    // The objective term sets the kind of search: x is integer and has its pivot rounded, r is
    // real and keeps 11/2.
    auto s = search(c.minimize ? Objective::GOAL_MINIMIZE : Objective::GOAL_MAXIMIZE, c.integer ? x : r);
    s->bounds(c.lower, c.upper);
    EXPECT_EQ(s->compute_pivot(), c.possible) << c.lower << " " << c.upper;
    // The pivot is compared in the impossible cases too, where it is plus infinity when minimising
    // and minus infinity when maximising.
    EXPECT_EQ(la::cmp(s->pivot, c.pivot), 0) << c.lower << " " << c.upper << " gave " << s->pivot;
  }
  // The binary step asks for better than the pivot: x < 6.
  auto s = search(Objective::GOAL_MINIMIZE, x);
  s->bounds(dn(3), dn(8));
  ASSERT_TRUE(s->compute_pivot());
  // Terms are compared by address, so this also relies on equal terms being built once.
  EXPECT_EQ(s->make_better_than_pivot(false), m->make_not(m->make_leq(num(6), x)));
  // A strict optimum leaves no room for a pivot.
  s->last_value = dn(3, 1);
  // The bounds are still 3 and 8, which gave a pivot above, so the refusal comes from the strict
  // last_value alone.
  EXPECT_FALSE(s->compute_pivot());
}

TEST_F(LaSearchTest, TheBisectionRatioWeighsTheBestSide) {
  make([](Configuration& c) { c.optimization.dpll.bisection_ratio = QNumber(9, 10); });
  auto mn = search(Objective::GOAL_MINIMIZE, x);
  mn->bounds(dn(0), dn(10));
  ASSERT_TRUE(mn->compute_pivot());
  // 0 + 9/10 * 10 = 9, so the step would try x < 9. Maximising measures from the other end, 10 - 9
  // = 1, and would try x > 1: either way the part searched is the larger one.
  EXPECT_EQ(la::cmp(mn->pivot, dn(9)), 0);
  auto mx = search(Objective::GOAL_MAXIMIZE, x);
  mx->bounds(dn(0), dn(10));
  ASSERT_TRUE(mx->compute_pivot());
  EXPECT_EQ(la::cmp(mx->pivot, dn(1)), 0);
}

TEST_F(LaSearchTest, TolerancesScaleWithNarrowIntervals) {
  make();
  auto s = search(Objective::GOAL_MINIMIZE, r);
  // The tolerance 1/1000000 shrinks with a width below 1: from 2 to 5/2 the width 1/2 halves it to
  // 5/10000000. Widths of 3 and infinity leave it whole.
  EXPECT_EQ(la::cmp(s->get_scaled_model_eps(dn(2), dq(5, 2)), dq(5, 10000000)), 0);
  EXPECT_EQ(la::cmp(s->get_scaled_model_eps(dn(2), dn(5)), dq(1, 1000000)), 0);
  EXPECT_EQ(la::cmp(s->get_scaled_model_eps(dn(2), DNumber::plus_inf()), dq(1, 1000000)), 0);

  // Error and threshold.
  s->bounds(dn(2), dn(5));
  EXPECT_EQ(s->value_to_str(OptSearch::API_ERROR), "3");
  s->bounds(dn(2), dn(2));
  EXPECT_EQ(s->value_to_str(OptSearch::API_ERROR), "0");
  s->bounds(dn(2), DNumber::plus_inf());
  EXPECT_TRUE(s->value_is_plus_inf(OptSearch::API_ERROR));
  EXPECT_FALSE(s->value_is_minus_inf(OptSearch::API_ERROR));
  make([](Configuration& c) { c.optimization.dpll.abs_threshold = QNumber(1, 2); });
  auto t = search(Objective::GOAL_MINIMIZE, r);
  t->bounds(dn(1), dq(7, 5));
  // The width 7/5 - 1 = 2/5 is within the threshold 1/2, yet the goal is not reached until a
  // solution is recorded.
  EXPECT_FALSE(t->has_reached_goal());
  t->solutions.push_back({dq(7, 5), true});
  EXPECT_TRUE(t->has_reached_goal());
}

TEST_F(LaSearchTest, ModelsAreCheckedAgainstStrictAndUnboundedValues) {
  make();
  auto s = search(Objective::GOAL_MINIMIZE, r);
  s->bounds(DNumber::minus_inf(), dn(10));
  // For 3 + epsilon the model has to lie very close above 3: 3.0000005 is off by 5/10000000,
  // inside the tolerance 1/1000000, and 3.01 is not. Minus infinity wants a hugely negative model,
  // so -5 fails. A plain 3 sets no such condition, and 1000 passes.
  struct Case {
    DNumber value;
    long n, d;
    bool good;
  } cases[] = {
      {dn(3, 1), 30000005, 10000000, true}, {dn(3, 1), 301, 100, false}, {DNumber::minus_inf(), -2000000000, 1, true},
      {DNumber::minus_inf(), -5, 1, false}, {dn(3), 1000, 1, true},
  };
  for (const Case& c : cases) {
    model_at(*s, r, c.n, c.d);
    EXPECT_EQ(s->check_model_is_good_for(c.value), c.good) << c.value << " at " << c.n << "/" << c.d;
  }
}

TEST_F(LaSearchTest, TextsOfValues) {
  make();
  auto s = search(Objective::GOAL_MINIMIZE, x);
  EXPECT_EQ(s->value_to_str(OptSearch::API_OPTIMUM), "oo");
  EXPECT_EQ(s->value_to_str(OptSearch::API_LOWER), "(- oo)");
  // Only the sign of the infinitesimal part is shown: a coefficient of 2 reads like 1.
  EXPECT_EQ(s->number_to_str(dn(5, 1)), "(+ 5 epsilon)");
  EXPECT_EQ(s->number_to_str(dn(5, 2)), "(+ 5 epsilon)");
  EXPECT_EQ(s->number_to_str(dn(5, -1)), "(+ 5 (- epsilon))");
  s->bounds(dn(3, -2), dn(3));
  // Again the sign and not the coefficient: -2 comes back as -1.
  EXPECT_EQ(s->value_get_epsilon(OptSearch::API_LOWER), -1);
  EXPECT_TRUE(s->value_is_strict(OptSearch::API_LOWER));
  EXPECT_EQ(s->value_get_epsilon(OptSearch::API_UPPER), 0);
  EXPECT_EQ(s->value_get_epsilon(OptSearch::API_OPTIMUM), 0);
  // Both codes must be refused by the text and the term form alike. ADD_FAILURE() is reached only
  // if nothing was thrown.
  for (int code : {-1, 4}) {
    try {
      s->value_to_str(static_cast<OptSearch::api_code>(code));
      ADD_FAILURE() << code;
    } catch (const Exception& e) {
      EXPECT_EQ(e.get_msg(), "Unrecognized code value.");
    }
    EXPECT_THROW(s->value_to_term(static_cast<OptSearch::api_code>(code), nullptr, nullptr), Exception);
  }
}

TEST_F(LaSearchTest, TermsOfValuesSymbolically) {
  make();
  auto s = search(Objective::GOAL_MINIMIZE, r);
  s->bounds(dn(1), dn(3, 1));
  // The width is 2, so epsilon becomes the full 1/1000000 and the value 3000001/1000000. In the
  // next case the width 1/2 halves it: 3 + 1/2000000 = 6000001/2000000.
  EXPECT_EQ(s->value_to_term(OptSearch::API_UPPER, nullptr, nullptr), num(3000001, 1000000));
  s->bounds(dq(5, 2), dn(3, 1));
  EXPECT_EQ(s->value_to_term(OptSearch::API_UPPER, nullptr, nullptr), num(6000001, 2000000));
  const Term_* e = m->make_constant(env->declare_function("e", m->get_real_type()));
  EXPECT_EQ(s->value_to_term(OptSearch::API_UPPER, nullptr, e), m->make_plus(num(3), e));
  s->bounds(DNumber::minus_inf(), dn(3));
  // With no term for infinity a fixed large number takes its place; a term given for it is used
  // instead, and a finite value ignores it.
  EXPECT_EQ(s->value_to_term(OptSearch::API_LOWER, nullptr, nullptr), num(-1000000000));
  EXPECT_EQ(s->value_to_term(OptSearch::API_LOWER, e, nullptr), m->make_times(e, num(-1)));
  EXPECT_EQ(s->value_to_term(OptSearch::API_UPPER, e, nullptr), num(3));
}

TEST_F(LaSearchTest, TermsOfTheOptimumAgainstTheModel) {
  make();
  auto s = search(Objective::GOAL_MINIMIZE, r);
  s->last_value = dn(3, 1);
  model_at(*s, r, 305, 100);
  // 3.1 is not below the model's 3.05: the model's value.
  EXPECT_EQ(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, num(1, 10)), num(305, 100));
  model_at(*s, r, 32, 10);
  // 3 + 1/10 = 3.1 is below 3.2, so the computed value is taken and not the model's.
  EXPECT_EQ(s->value_to_term(OptSearch::API_OPTIMUM, nullptr, num(1, 10)), num(31, 10));
  try {
    s->value_to_term(OptSearch::API_OPTIMUM, nullptr, num(-1));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "eps cannot be a negative value");
  }
  s->last_value = DNumber::minus_inf();
  model_at(*s, r, -50);
  // The smaller of -inf and the model's value is taken: -1000 rather than -50 here, -5000 rather
  // than -1000 next.
  EXPECT_EQ(s->value_to_term(OptSearch::API_OPTIMUM, num(1000), nullptr), num(-1000));
  model_at(*s, r, -5000);
  EXPECT_EQ(s->value_to_term(OptSearch::API_OPTIMUM, num(1000), nullptr), num(-5000));
  try {
    s->value_to_term(OptSearch::API_OPTIMUM, num(-1), nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "inf cannot be a negative value");
  }
}

TEST_F(LaSearchTest, AModelValueThatIsNoNumeralIsRefused) {
  make();
  auto s = search(Objective::GOAL_MINIMIZE, x);
  s->search_start();
  // A symbolic value would otherwise be read as 0 and become the optimum.
  EXPECT_THROW(s->candidate_optimum_store(x), Exception);
  EXPECT_FALSE(s->candidate_optimum_valid());
  // With no valid candidate the sat step must leave the search as if no model had been seen, so
  // the optimum of this minimisation is still plus infinity.
  s->search_step_sat(false);
  EXPECT_FALSE(s->search_was_sat());
  EXPECT_EQ(s->value_to_str(OptSearch::API_OPTIMUM), "oo");
  // A missing value changes nothing.
  s->candidate_optimum_store(static_cast<const Term_*>(nullptr));
  EXPECT_FALSE(s->candidate_optimum_valid());
}

TEST_F(LaSearchTest, AModelEqualToTheUpperBoundIsRejected) {
  make();
  auto s = search(Objective::GOAL_MINIMIZE, x);
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  // Nothing constrains x, so the check only has to answer sat; the value 4 is supplied by hand.
  ASSERT_EQ(env->check(), 1);
  s->candidate_optimum_store(num(4));
  s->search_step_sat(false);
  ASSERT_EQ(s->get_status(), OptSearch::STATUS_SAT_PARTIAL);
  const uint64_t steps = s->get_stats().get_sat_search_steps();
  s->candidate_optimum_store(num(4));
  s->search_step_sat(false);
  // 4 is not strictly better than the upper bound 4, so the second step is refused before it is
  // counted; otherwise a repeated model would pass for progress.
  EXPECT_EQ(s->get_stats().get_sat_search_steps(), steps);
  EXPECT_FALSE(s->candidate_optimum_valid());
  EXPECT_EQ(s->solutions.size(), 1u);
}

}  // namespace
}  // namespace zolt::opt
