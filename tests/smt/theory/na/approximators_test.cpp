// The approximators on known values: the series enclosures of exp, sin and
// pi at small precisions, convergents on either side, and the arguments and
// costs that are refused.

#include "smt/theory/na/approximators.h"

#include <gtest/gtest.h>

namespace {

using zolt::QNumber;
using zolt::na::PowerSeriesApproximator;
using zolt::na::RationalApproximator;
using Bounds = PowerSeriesApproximator::Bounds;

QNumber q(long n, long d = 1) { return QNumber(n, d); }
Bounds b(QNumber lo, QNumber hi) { return {lo, hi}; }

class Approx : public ::testing::Test {
 protected:
  RationalApproximator ra;
  PowerSeriesApproximator ps{ra};
};

TEST_F(Approx, SeriesEnclosuresAtSmallPrecisions) {
  struct Row {
    const char* what;
    QNumber x;
    uint32_t precision;
    Bounds bounds, der;
    uint32_t order;
  } exp_rows[] = {
      {"exp(0)", q(0), 7, b(q(1), q(1)), b(q(1), q(1)), 0},
      {"exp(1)", q(1), 1, b(q(65, 24), q(325, 119)), b(q(8, 3), q(64, 23)), 5},
      {"exp(1) to 3 digits", q(1), 3, b(q(1957, 720), q(13699, 5039)), {}, 0},
      // For x < 0 the derivative pair lists the slope under e^x first.
      {"exp(-1)", q(-1), 1, b(q(11, 30), q(3, 8)), b(q(3, 8), q(1, 3)), 5},
      {"exp(-1/2)", q(-1, 2), 2, b(q(29, 48), q(233, 384)), b(q(5, 8), q(29, 48)), 0},
  };
  for (const Row& r : exp_rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(ps.maclaurin_exp_bounds(r.x, r.precision), r.bounds);
    if (r.der.first != 0) {
      EXPECT_EQ(ps.maclaurin_exp_der_bounds(r.x, r.precision), r.der);
    }
    if (r.order) {
      EXPECT_EQ((ps.exp_cache[{r.x, r.precision}].order), r.order);
    }
  }
  Row sin_rows[] = {
      {"sin(0)", q(0), 3, b(q(0), q(0)), b(q(1), q(1)), 0},
      {"sin(1)", q(1), 1, b(q(19, 24), q(7, 8)), b(q(1, 3), q(2, 3)), 3},
      {"sin(-1)", q(-1), 2, b(q(-607, 720), q(-121, 144)), b(q(8, 15), q(11, 20)), 5},
  };
  for (const Row& r : sin_rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(ps.maclaurin_sin_bounds(r.x, r.precision), r.bounds);
    EXPECT_EQ(ps.maclaurin_sin_der_bounds(r.x, r.precision), r.der);
    EXPECT_EQ((ps.sin_cache[{r.x, r.precision}].order), r.order);
  }
  EXPECT_EQ((ps.exp_cache[{q(0), 7}].order), 0u);
  // The first partial sum, 16/5 - 4/239, is the upper end at both.
  EXPECT_EQ(ps.machin_pi_bounds(0), b(q(10521, 3350), q(3804, 1195)));
  EXPECT_EQ(ps.machin_pi_bounds(1), b(q(10521, 3350), q(3804, 1195)));
}

TEST_F(Approx, RepeatedQueriesComeFromTheCache) {
  Bounds first = ps.maclaurin_exp_bounds(q(3, 7), 12);
  std::size_t n = ps.exp_cache.size();
  EXPECT_EQ(ps.maclaurin_exp_bounds(q(3, 7), 12), first);
  EXPECT_EQ(ps.exp_cache.size(), n);
  ps.maclaurin_exp_der_bounds(q(3, 7), 12);
  EXPECT_EQ(ps.exp_cache.size(), n);
  // A default record is all zeros with no order.
  EXPECT_EQ(PowerSeriesApproximator::ApproxData().order, UINT32_MAX);
}

TEST_F(Approx, ConvergentsLieOnTheAskedSide) {
  struct Row {
    QNumber x;
    uint32_t depth;
    int direction;
    QNumber expected;
  } rows[] = {
      {q(355, 113), 1, 0, q(3)},
      {q(355, 113), 1, 1, q(22, 7)},
      {q(355, 113), 2, 0, q(22, 7)},
      {q(355, 113), 2, -1, q(355, 113)},
      {q(355, 113), 9, 0, q(355, 113)},
      {q(-7, 3), 1, 0, q(-2)},
      {q(-7, 3), 1, 1, q(-2)},
      {q(-7, 3), 1, -1, q(-7, 3)},
      {q(1, 3), 1, 0, q(0)},
      {q(1, 3), 1, 1, q(1, 3)},
      {q(-5), 0, 1, q(-5)},
      {q(12), 3, -1, q(12)},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ra.approx(r.x, r.depth, r.direction), r.expected)
        << r.x << " depth " << r.depth << " direction " << r.direction;
  }
  EXPECT_EQ(ra.get_cf(q(-7, 3), 5).terms, (std::vector<QNumber>{q(-2), q(-3)}));
  // A deeper request after a shallow one agrees with asking it first.
  RationalApproximator fresh;
  QNumber x(mpz_class("314159265358979323846264338327950288"), mpz_class("100000000000000000000000000000000000"));
  QNumber shallow = ra.do_approx(x, 3);
  EXPECT_EQ(ra.do_approx(x, 12), fresh.do_approx(x, 12));
  EXPECT_EQ(shallow, fresh.do_approx(x, 3));
  EXPECT_EQ(shallow, q(333, 106));
  std::size_t n = ra.approx_cache.size();
  ra.do_approx(x, 12);
  EXPECT_EQ(ra.approx_cache.size(), n);
}

TEST_F(Approx, ADepthOfZeroIsRefusedForANonInteger) {
  EXPECT_THROW(ra.approx(q(1, 2), 0, 0), RationalApproximator::error);
  EXPECT_THROW(ra.do_approx(q(-22, 7), 0), RationalApproximator::error);
  EXPECT_EQ(ra.approx(q(4), 0, 0), q(4));
}

TEST_F(Approx, TheSineOfAnArgumentOutsideMinusPiToPiIsRefused) {
  // Inside: just below pi, and its mirror.
  const QNumber below(333, 106), above(355, 113);  // 3.14150..., 3.1415929...
  Bounds s = ps.maclaurin_sin_bounds(below, 3);
  EXPECT_LT(q(0), s.second);
  EXPECT_LT(ps.maclaurin_sin_bounds(-below, 3).first, q(0));
  // On the far side of pi the series never certifies a sign.
  for (const QNumber& x : {above, -above, q(4), q(-22, 7), q(100)}) {
    EXPECT_THROW(ps.maclaurin_sin_bounds(x, 3), PowerSeriesApproximator::error) << x;
    EXPECT_THROW(ps.maclaurin_sin_der_bounds(x, 3), PowerSeriesApproximator::error) << x;
  }
  EXPECT_EQ(ps.sin_cache.size(), 2u);
}

TEST_F(Approx, CostsPastTheWorkLimitEndWithAnError) {
  ps.set_work_limit(1u << 16);
  // Large arguments of exp, and many digits of any series.
  EXPECT_THROW(ps.maclaurin_exp_bounds(q(1000), 5), PowerSeriesApproximator::error);
  EXPECT_THROW(ps.maclaurin_exp_bounds(q(-1000), 5), PowerSeriesApproximator::error);
  EXPECT_THROW(ps.maclaurin_exp_bounds(q(1), 2000), PowerSeriesApproximator::error);
  EXPECT_THROW(ps.maclaurin_sin_bounds(q(1), 2000), PowerSeriesApproximator::error);
  EXPECT_THROW(ps.machin_pi_bounds(2000), PowerSeriesApproximator::error);
  // So many digits that the tolerance alone passes the limit.
  EXPECT_THROW(ps.machin_pi_bounds(UINT32_MAX), PowerSeriesApproximator::error);
  EXPECT_TRUE(ps.exp_cache.empty());
  EXPECT_TRUE(ps.pi_cache.empty());
  // Within the limit the same instance goes on answering.
  EXPECT_EQ(ps.maclaurin_exp_bounds(q(1), 1), b(q(65, 24), q(325, 119)));
  try {
    ps.maclaurin_exp_bounds(q(1000), 5);
  } catch (const PowerSeriesApproximator::error& e) {
    EXPECT_STREQ(e.what(), "NA - the exp series at 1000 to 5 digits passed the work limit of 65536 bits of arithmetic");
  }
}

// A termination test that lets `allowed` polls pass and stops at the next.
struct StopAfter : zolt::TerminationTest {
  explicit StopAfter(int n) : allowed(n) {}
  bool operator()() const override {
    if (++polls > allowed) {
      throw terminated{};
    }
    return false;
  }
  int allowed;
  mutable int polls = 0;
};

// A series on a long argument may run for seconds before its work limit
// (exp at a model point of 55,000 digits held a 1 s deadline for 4 s): every
// series polls the solver's termination test at each term.
TEST_F(Approx, EverySeriesPollsTheTerminationTest) {
  QNumber x(4);
  QNumber tiny(1, 3);
  for (int i = 0; i < 300; ++i) {
    tiny *= QNumber(1, 3);
  }
  x += tiny;
  StopAfter stop(2);
  ps.set_termination_test(&stop);
  EXPECT_THROW(ps.maclaurin_exp_bounds(x, 3), zolt::TerminationTest::terminated);
  EXPECT_EQ(stop.polls, 3);
  EXPECT_TRUE(ps.exp_cache.empty());
  stop.polls = 0;
  EXPECT_THROW(ps.maclaurin_sin_bounds(q(3, 2), 30), zolt::TerminationTest::terminated);
  stop.polls = 0;
  EXPECT_THROW(ps.machin_pi_bounds(30), zolt::TerminationTest::terminated);
  EXPECT_TRUE(ps.sin_cache.empty());
  EXPECT_TRUE(ps.pi_cache.empty());
  // Under a test that lets everything pass the same instance answers, once
  // per term of the series.
  StopAfter never(1 << 30);
  ps.set_termination_test(&never);
  EXPECT_EQ(ps.maclaurin_exp_bounds(q(1), 1), b(q(65, 24), q(325, 119)));
  EXPECT_GT(never.polls, 3);
  ps.set_termination_test(nullptr);
  const Bounds e = ps.maclaurin_exp_bounds(x, 3);
  EXPECT_LT(e.first, e.second);
}

}  // namespace
