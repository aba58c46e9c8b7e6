// The bit-vector search and its construction: limits, preferred patterns
// and cost terms of unsigned and signed objectives (big widths included),
// pivots and their rounding, accepted and rejected model values, values
// read back through the signed reading, texts and terms of the infinities,
// and the refusal of a model value that is not a constant.
#include "smt/opt/bvoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearchfactory.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace zolt::opt {
namespace {

class BvProbe : public BvOptSearch {
 public:
  using BvOptSearch::BvOptSearch;
  using BvOptSearch::compute_pivot;
  using BvOptSearch::lower;
  using BvOptSearch::make_better_than_pivot;
  using BvOptSearch::upper;
  void bounds(long lo, long hi) {
    lower = QNumber(lo);
    upper = QNumber(hi);
    update_error();
  }
};

struct Releaser {
  void operator()(OptSearch* s) const { OptSearch::release(s); }
};

class BvSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Configuration cfg;
    cfg.model_generation = true;
    env = std::make_unique<OptEnvironment>(&cfg);
    m = env->get_term_manager();
    factory = std::make_unique<OptSearchFactory>(env.get());
  }
  const Term_* bv(const std::string& name, unsigned long w) {
    return m->make_constant(env->declare_function(name, m->get_bv_type(w)));
  }
  std::unique_ptr<BvOptSearch, Releaser> made(bool minimise, const Term_* t, bool is_signed) {
    OptSearch* s = minimise ? factory->make_minimize(t, "", is_signed) : factory->make_maximize(t, "", is_signed);
    return std::unique_ptr<BvOptSearch, Releaser>(dynamic_cast<BvOptSearch*>(s));
  }
  // A probe over a copy of the objective the factory makes for t.
  std::unique_ptr<BvProbe, Releaser> search(bool minimise, const Term_* t, bool is_signed) {
    auto s = made(minimise, t, is_signed);
    const BvObjective* o = s->get_bv_objective();
    return std::unique_ptr<BvProbe, Releaser>(OptSearch::create<BvProbe>(
        env.get(), new BvObjective(o->goal, o->term, o->cost_term, o->definition, is_signed, o->width, o->lower_limit,
                                   o->upper_limit, o->target_bits)));
  }
  // Gives s the model value pattern of its cost term and a sat step.
  void sat_at(BvProbe& s, long pattern, unsigned long w) {
    s.candidate_optimum_store(m->make_bv_number(QNumber(pattern), w));
    s.search_step_sat(false);
  }
  std::string str(const Term_* t) { return env->to_smt2_string(t); }

  std::unique_ptr<OptEnvironment> env;
  TermManager* m = nullptr;
  std::unique_ptr<OptSearchFactory> factory;
};

TEST_F(BvSearchTest, LimitsAndPreferredPatternsOfEachReading) {
  const QNumber two64 = BVNumber::pow2(64);
  struct Case {
    unsigned long width;
    bool is_signed, minimise;
    QNumber lower_limit, upper_limit, target;
  } cases[] = {
      {8, false, true, QNumber(-1), QNumber(256), QNumber(0)},
      {8, false, false, QNumber(-1), QNumber(256), QNumber(255)},
      {8, true, true, QNumber(-129), QNumber(128), QNumber(128)},
      {8, true, false, QNumber(-129), QNumber(128), QNumber(127)},
      {4, true, true, QNumber(-9), QNumber(8), QNumber(8)},
      {1, true, true, QNumber(-2), QNumber(1), QNumber(1)},
      {1, true, false, QNumber(-2), QNumber(1), QNumber(0)},
      {64, false, false, QNumber(-1), two64, two64 - QNumber(1)},
      {64, true, true, BVNumber::pow2(63).neg() - QNumber(1), BVNumber::pow2(63), BVNumber::pow2(63)},
      {128, false, true, QNumber(-1), BVNumber::pow2(128), QNumber(0)},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i));
    auto s = made(c.minimise, bv(std::string("v").append(std::to_string(i++)), c.width), c.is_signed);
    const BvObjective* o = s->get_bv_objective();
    EXPECT_EQ(o->width, c.width);
    EXPECT_EQ(o->lower_limit, c.lower_limit);
    EXPECT_EQ(o->upper_limit, c.upper_limit);
    EXPECT_EQ(o->target_bits, c.target);
    EXPECT_EQ(s->get_objective().value, c.target);
    // Nothing is known yet: both sides open, the error spans the limits.
    EXPECT_FALSE(s->is_lower_bounded() || s->is_upper_bounded());
    EXPECT_TRUE(s->value_is_minus_inf(OptSearch::API_LOWER));
    EXPECT_TRUE(s->value_is_plus_inf(OptSearch::API_UPPER));
    EXPECT_TRUE(s->value_is_plus_inf(OptSearch::API_ERROR) == (c.upper_limit - c.lower_limit == c.upper_limit));
  }
}

TEST_F(BvSearchTest, AFreeConstantIsComparedThroughTheCostVariable) {
  const Term_* x = bv("x", 8);
  const Term_* y = bv("y", 8);
  auto s = made(true, x, false);
  const Objective* o = static_cast<const OptSearch&>(*s).get_objective();
  EXPECT_NE(o->cost_term, x);
  EXPECT_EQ(o->definition, m->make_and(m->get_true_term(), m->make_equal(o->cost_term, x)));
  const Term_* sum = m->make_bv_add(x, y);
  auto t = made(false, sum, true);
  const Objective* p = static_cast<const OptSearch&>(*t).get_objective();
  EXPECT_EQ(p->cost_term, sum);
  EXPECT_NE(p->definition, m->get_true_term());
}

TEST_F(BvSearchTest, PivotsAreRoundedTowardsTheFarBound) {
  struct Case {
    bool minimise, is_signed;
    long lower, upper;  // 0 and 0: both open
    bool possible;
    long pivot;
  } cases[] = {
      {true, false, 0, 0, true, 128},    {false, false, 0, 0, true, 127}, {true, true, 0, 0, true, 0},
      {false, true, 0, 0, true, -1},     {true, false, 5, 6, false, 256}, {false, false, 5, 6, false, -1},
      {true, false, -1, 200, true, 100}, {false, true, 3, 128, true, 65}, {true, true, -129, -100, true, -114},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(i));
    auto s = search(c.minimise, bv(std::string("p").append(std::to_string(i++)), 8), c.is_signed);
    if (c.lower != 0 || c.upper != 0) {
      s->bounds(c.lower, c.upper);
    }
    EXPECT_EQ(s->compute_pivot(), c.possible);
    EXPECT_EQ(s->get_pivot(), QNumber(c.pivot));
  }
}

TEST_F(BvSearchTest, ModelValuesMoveTheBoundsOrAreRejected) {
  // y made first, in a statement of its own: the sum's order is then the
  // same whichever way a compiler evaluates the operands of a call.
  const Term_* y = bv("y", 8);
  const Term_* x = bv("x", 8);
  auto s = search(true, m->make_bv_add(x, y), false);
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  sat_at(*s, 200, 8);
  EXPECT_EQ(s->get_upper(), QNumber(200));
  EXPECT_FALSE(s->is_lower_bounded());
  ASSERT_TRUE(s->compute_pivot());
  EXPECT_EQ(s->get_pivot(), QNumber(100));
  EXPECT_EQ(str(s->make_better_than_pivot(false)), "(bvult (bvadd y x) (_ bv100 8))");
  EXPECT_EQ(s->make_better_than_pivot(true), m->get_true_term());
  // The bound that must improve strictly, and values beyond it, are
  // rejected; nothing else moves.
  for (long v : {200L, 230L}) {
    sat_at(*s, v, 8);
    EXPECT_EQ(s->get_upper(), QNumber(200));
    EXPECT_EQ(s->get_last_value(), QNumber(200));
    EXPECT_FALSE(s->candidate_optimum_valid());
  }
  s->search_step_start(OptSearch::STEP_BINARY);
  s->search_step_unsat_pivot();
  EXPECT_EQ(s->get_lower(), QNumber(100));
  // A value at the lower bound is accepted and closes the search.
  sat_at(*s, 100, 8);
  EXPECT_EQ(s->get_status(), OptSearch::STATUS_SAT_OPTIMAL);
  EXPECT_EQ(s->value_to_str(OptSearch::API_OPTIMUM), "(_ bv100 8)");
}

TEST_F(BvSearchTest, SignedValuesAndTheInfinities) {
  auto s = search(false, m->make_bv_neg(bv("x", 4)), true);
  EXPECT_EQ(s->number_to_str(QNumber(8)), "oo");
  EXPECT_EQ(s->number_to_str(QNumber(-9)), "(- oo)");
  EXPECT_EQ(str(s->value_to_term(OptSearch::API_LOWER, nullptr, nullptr)), "(_ bv23 5)");
  EXPECT_EQ(str(s->value_to_term(OptSearch::API_UPPER, nullptr, nullptr)), "(_ bv8 5)");
  EXPECT_FALSE(s->value_is_minus_inf(OptSearch::API_ERROR));
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  sat_at(*s, 8, 4);  // pattern 1000
  EXPECT_EQ(s->get_last_value(), QNumber(-8));
  EXPECT_EQ(s->get_lower(), QNumber(-8));
  EXPECT_EQ(s->value_to_str(OptSearch::API_OPTIMUM), "(_ bv8 4)");
  EXPECT_EQ(str(s->make_better_than(QNumber(-3))), "(bvslt (_ bv13 4) (bvneg x))");
  EXPECT_EQ(str(s->make_not_worse_than(m->make_bv_number(QNumber(2), 4))), "(not (bvslt (bvneg x) (_ bv2 4)))");
  try {
    s->value_to_str(static_cast<OptSearch::api_code>(4));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.get_msg(), "Unrecognized code value.");
  }
}

TEST_F(BvSearchTest, AValueThatIsNoConstantIsNoCandidate) {
  const Term_* x = bv("x", 8);
  auto s = search(true, m->make_bv_add(x, bv("y", 8)), false);
  s->search_start();
  s->search_step_start(OptSearch::STEP_LINEAR);
  sat_at(*s, 40, 8);
  // A stale candidate must not pass for this model's value.
  EXPECT_THROW(s->candidate_optimum_store(x), Exception);
  EXPECT_FALSE(s->candidate_optimum_valid());
  EXPECT_EQ(s->get_candidate(), QNumber(256));
  s->search_step_sat(false);
  EXPECT_EQ(s->get_last_value(), QNumber(40));
  EXPECT_EQ(s->get_stats().get_sat_search_steps(), 1u);
}

}  // namespace
}  // namespace zolt::opt
