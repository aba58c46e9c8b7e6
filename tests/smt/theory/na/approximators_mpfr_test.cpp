// The enclosures against MPFR at 512 bits, on one table of rationals and
// precisions: each contains the value (MPFR's directed roundings bound it
// from both sides), is as narrow as its precision asks, and (for exp and
// sin) nests inside the enclosure of a lower precision; and every convergent
// lies on its side and is the one GMP recomputes.

#include "smt/theory/na/approximators.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <random>
#include <string>
#include <vector>

namespace {

using zolt::QNumber;
using zolt::na::PowerSeriesApproximator;
using zolt::na::RationalApproximator;
using Bounds = PowerSeriesApproximator::Bounds;

constexpr mpfr_prec_t kBits = 512;

// An interval [lo, hi] of MPFR numbers known to hold a real value.
struct Ref {
  Ref() { mpfr_inits2(kBits, lo, hi, static_cast<mpfr_ptr>(nullptr)); }
  ~Ref() { mpfr_clears(lo, hi, static_cast<mpfr_ptr>(nullptr)); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  mpfr_t lo, hi;
};

enum class Fn { exp, sin, cos };

// f(x) for a rational x: x is rounded both ways, and exp is increasing;
// sin and cos move by at most |x - x'| between the two, so a margin far
// above 2^-512 covers them where the rounding was inexact.
void reference(Fn f, const QNumber& x, Ref& r) {
  mpq_class qx = x.to_mpq();
  mpfr_t xd, xu, eps;
  mpfr_inits2(kBits, xd, xu, eps, static_cast<mpfr_ptr>(nullptr));
  bool exact = mpfr_set_q(xd, qx.get_mpq_t(), MPFR_RNDD) == 0;
  mpfr_set_q(xu, qx.get_mpq_t(), MPFR_RNDU);
  mpfr_set_ui_2exp(eps, 1, -480, MPFR_RNDN);
  switch (f) {
    case Fn::exp:
      mpfr_exp(r.lo, xd, MPFR_RNDD);
      mpfr_exp(r.hi, xu, MPFR_RNDU);
      break;
    case Fn::sin:
      mpfr_sin(r.lo, xd, MPFR_RNDD);
      mpfr_sin(r.hi, xd, MPFR_RNDU);
      break;
    case Fn::cos:
      mpfr_cos(r.lo, xd, MPFR_RNDD);
      mpfr_cos(r.hi, xd, MPFR_RNDU);
      break;
  }
  if (f != Fn::exp && !exact) {
    mpfr_sub(r.lo, r.lo, eps, MPFR_RNDD);
    mpfr_add(r.hi, r.hi, eps, MPFR_RNDU);
  }
  mpfr_clears(xd, xu, eps, static_cast<mpfr_ptr>(nullptr));
}

// lower <= value <= upper for every value the reference allows.
::testing::AssertionResult encloses(const Bounds& b, const Ref& r) {
  mpq_class lo = b.first.to_mpq(), hi = b.second.to_mpq();
  if (mpfr_cmp_q(r.lo, lo.get_mpq_t()) < 0) {
    return ::testing::AssertionFailure() << "lower bound " << b.first.to_float_str(45) << " is above the value";
  }
  if (mpfr_cmp_q(r.hi, hi.get_mpq_t()) > 0) {
    return ::testing::AssertionFailure() << "upper bound " << b.second.to_float_str(45) << " is below the value";
  }
  return ::testing::AssertionSuccess();
}

QNumber tolerance(uint32_t precision) {
  mpz_class den;
  mpz_ui_pow_ui(den.get_mpz_t(), 10, precision);
  return QNumber(mpz_class(1), den);
}

::testing::AssertionResult nests(const Bounds& inner, const Bounds& outer) {
  if (inner.first < outer.first || outer.second < inner.second) {
    return ::testing::AssertionFailure() << "[" << inner.first << ", " << inner.second << "] is not inside ["
                                         << outer.first << ", " << outer.second << "]";
  }
  return ::testing::AssertionSuccess();
}

// The arguments and the rising precisions each is asked at.
struct Case {
  QNumber x;
  std::vector<uint32_t> precisions;
};

std::vector<Case> table() {
  std::mt19937 rng(148);
  std::vector<Case> cases;
  const long dens[] = {1, 2, 3, 7, 10, 64, 97, 1000, 65537};
  for (int n = 0; n < 300; ++n) {
    long den = dens[rng() % 9];
    long num = static_cast<long>(rng() % (2 * 9 * den + 1)) - 9 * den;  // |x| <= 9
    Case c{QNumber(num, den), {}};
    uint32_t p = rng() % 14;
    for (int s = 0; s < 3; ++s) {
      c.precisions.push_back(p);
      p += 1 + rng() % 13;
    }
    if (c.precisions.back() > 40) {
      c.precisions.back() = 40;
    }
    cases.push_back(c);
  }
  // Near the ends of the sine's range and around zero.
  cases.push_back({QNumber(333, 106), {0, 9, 40}});
  cases.push_back({QNumber(-333, 106), {3, 17, 40}});
  cases.push_back({QNumber(1, 1000000), {0, 20, 40}});
  cases.push_back({QNumber(-1, 3), {0, 1, 2}});
  return cases;
}

TEST(EnclosuresAgainstMpfr, ContainTheValueAreNarrowEnoughAndNest) {
  RationalApproximator ra;
  PowerSeriesApproximator ps(ra);
  Ref r;
  const QNumber pi_low(333, 106);
  for (const Case& c : table()) {
    Bounds exp_prev, der_prev, sin_prev;
    bool sine = abs(c.x) < pi_low;
    for (std::size_t n = 0; n < c.precisions.size(); ++n) {
      uint32_t p = c.precisions[n];
      SCOPED_TRACE("x = " + c.x.to_str() + ", precision " + std::to_string(p));
      const QNumber tol = tolerance(p);

      Bounds e = ps.maclaurin_exp_bounds(c.x, p);
      reference(Fn::exp, c.x, r);
      EXPECT_TRUE(encloses(e, r));
      EXPECT_LT(e.second - e.first, tol);
      // The derivative pair bounds e^x too: the slopes of the two bounding
      // polynomials, the one under e^x first (for x < 0 it is the larger).
      Bounds d = ps.maclaurin_exp_der_bounds(c.x, p);
      EXPECT_TRUE(encloses(c.x < 0 ? Bounds(d.second, d.first) : d, r));
      if (n > 0) {
        EXPECT_TRUE(nests(e, exp_prev));
      }
      exp_prev = e;
      if (!sine) {
        continue;
      }
      Bounds s = ps.maclaurin_sin_bounds(c.x, p);
      reference(Fn::sin, c.x, r);
      EXPECT_TRUE(encloses(s, r));
      // The sine remainder counts once on each side.
      EXPECT_LT(s.second - s.first, tol + tol);
      reference(Fn::cos, c.x, r);
      EXPECT_TRUE(encloses(ps.maclaurin_sin_der_bounds(c.x, p), r));
      if (n > 0) {
        EXPECT_TRUE(nests(s, sin_prev));
      }
      sin_prev = s;
    }
  }
  Ref pi;
  mpfr_const_pi(pi.lo, MPFR_RNDD);
  mpfr_const_pi(pi.hi, MPFR_RNDU);
  for (uint32_t p = 0; p <= 40; ++p) {
    SCOPED_TRACE("pi to " + std::to_string(p) + " digits");
    Bounds b = ps.machin_pi_bounds(p);
    EXPECT_TRUE(encloses(b, pi));
    EXPECT_LE(b.second - b.first, tolerance(p));
    // No nesting here: each end is shortened to a convergent on its own,
    // which may fall a hair (10^-253 at 28 digits) below the end of a lower
    // precision.
  }
}

// The convergent of depth d of x, from the quotients truncated toward zero,
// in GMP integers.
mpq_class gmp_convergent(const mpq_class& x, uint32_t depth, std::size_t* length) {
  std::vector<mpz_class> terms;
  mpq_class rest = x;
  while (terms.size() < depth) {
    mpz_class q;
    mpz_tdiv_q(q.get_mpz_t(), rest.get_num_mpz_t(), rest.get_den_mpz_t());
    terms.push_back(q);
    rest -= q;
    if (rest == 0) {
      break;
    }
    rest = 1 / rest;
  }
  *length = terms.size();
  mpz_class p1 = 1, p2 = 0, q1 = 0, q2 = 1;
  for (const mpz_class& a : terms) {
    mpz_class p = a * p1 + p2, q = a * q1 + q2;
    p2 = p1, q2 = q1, p1 = p, q1 = q;
  }
  mpq_class r(p1, q1);
  r.canonicalize();
  return r;
}

TEST(ConvergentsAgainstGmp, LieOnTheAskedSideAndAreTheRecomputedConvergent) {
  RationalApproximator ra;
  RationalApproximator for_bounds;
  PowerSeriesApproximator ps(for_bounds);
  std::vector<QNumber> xs;
  for (const Case& c : table()) {
    xs.push_back(c.x);
    // Long expansions: the ends of the enclosures.
    Bounds e = ps.maclaurin_exp_bounds(c.x, c.precisions.back());
    xs.push_back(e.first);
    xs.push_back(-e.second);
  }
  for (const QNumber& x : xs) {
    const mpq_class qx = x.to_mpq();
    for (uint32_t depth : {1u, 2u, 3u, 5u, 8u, 13u}) {
      for (int direction : {-1, 0, 1}) {
        SCOPED_TRACE(x.to_str() + " depth " + std::to_string(depth) + " direction " + std::to_string(direction));
        QNumber got = ra.approx(x, depth, direction);
        const mpq_class g = got.to_mpq();
        // The convergent of the first depth at or beyond the asked one that
        // lies on the side.
        std::size_t length = 0;
        mpq_class expected = gmp_convergent(qx, depth, &length);
        for (uint32_t d = depth; (direction > 0 && expected < qx) || (direction < 0 && expected > qx);) {
          expected = gmp_convergent(qx, ++d, &length);
        }
        EXPECT_EQ(g, expected);
        if (direction > 0) {
          EXPECT_GE(g, qx);
        } else if (direction < 0) {
          EXPECT_LE(g, qx);
        }
      }
    }
  }
}

}  // namespace
