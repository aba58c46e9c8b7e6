// Enclosures of e^x, sin x, cos x and pi from their series, with exact
// rational arithmetic throughout, and continued-fraction convergents.

#include "smt/theory/na/approximators.h"

#include "kit/Assert.h"

#include <gmpxx.h>

#include <algorithm>
#include <sstream>

namespace zolt::na {

// ---------------------------------------------------------------------------
// Continued fractions

RationalApproximator::ContinuedFraction RationalApproximator::get_cf(const QNumber& x, uint32_t depth) {
  ContinuedFraction cf;
  auto it = cf_cache.find(x);
  if (it != cf_cache.end()) {
    cf = it->second;
  } else {
    cf.number = x;
    cf.rest = x;
  }
  const std::size_t known = cf.terms.size();
  if (cf.terms.size() < depth && !cf.rest.is_zero()) {
    // The complete quotient a/b goes on as b/(a - q·b): the steps of
    // Euclid's algorithm on the pair, with no fraction to normalise. The
    // quotient is truncated toward zero in either form of the number, so
    // every partial quotient of a negative number is negative and its
    // convergents are the negatives of those of |x|.
    mpq_class rest = cf.rest.to_mpq();
    mpz_class a = rest.get_num(), b = rest.get_den(), q, r;
    while (cf.terms.size() < depth && b != 0) {
      mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
      cf.terms.emplace_back(q, mpz_class(1));
      a.swap(b);
      b.swap(r);
    }
    cf.rest = b == 0 ? QNumber(0) : QNumber(a, b);
  }
  // Keeping the longest expansion found lets every deeper request go on
  // from where the last one stopped.
  if (it == cf_cache.end()) {
    cf_cache.insert({x, cf});
  } else if (cf.terms.size() > known) {
    it->second = cf;
  }
  return cf;
}

QNumber RationalApproximator::do_approx(const QNumber& x, uint32_t depth) {
  if (x.is_integer()) {
    return x;
  }
  if (depth == 0) {
    throw error("NA - a convergent of depth 0 was asked for " + x.to_str() +
                ", which is not an integer: the depth counts partial quotients and starts at 1");
  }
  Key key(x, depth);
  auto it = approx_cache.find(key);
  if (it != approx_cache.end()) {
    return it->second;
  }
  ContinuedFraction cf = get_cf(x, depth);
  std::size_t n = std::min<std::size_t>(depth, cf.terms.size());
  QNumber r = cf.terms[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) {
    r = cf.terms[i] + r.inv();
  }
  approx_cache.insert({key, r});
  return r;
}

QNumber RationalApproximator::approx(const QNumber& x, uint32_t depth, int direction) {
  QNumber r = do_approx(x, depth);
  // Convergents lie alternately on either side of x and the last one is x
  // itself, so the walk ends.
  if (direction > 0) {
    while (r < x) {
      r = do_approx(x, ++depth);
    }
  } else if (direction < 0) {
    while (r > x) {
      r = do_approx(x, ++depth);
    }
  }
  return r;
}

uint64_t size_in_bits(const QNumber& q) {
  if (!q.is_big()) {
    return 128;
  }
  mpq_class v = q.to_mpq();
  return mpz_sizeinbase(v.get_num_mpz_t(), 2) + mpz_sizeinbase(v.get_den_mpz_t(), 2);
}

// ---------------------------------------------------------------------------
// Power series

namespace {

// The cost of one series computation: every step pays for the size of the
// running sum, which is what the additions and normalisations cost.
class Work {
 public:
  Work(uint64_t limit, std::string what, const TerminationTest* test)
      : limit_(limit), what_(std::move(what)), test_(test) {}
  void pay(const QNumber& sum) {
    if (test_) {
      (*test_)();
    }
    used_ += size_in_bits(sum);
    if (used_ > limit_) {
      throw PowerSeriesApproximator::error("NA - " + what_ + " passed the work limit of " + std::to_string(limit_) +
                                           " bits of arithmetic");
    }
  }

 private:
  uint64_t limit_;
  std::string what_;
  const TerminationTest* test_;
  uint64_t used_ = 0;
};

std::string describe(const char* series, const QNumber* x, uint32_t precision) {
  std::ostringstream out;
  out << series;
  if (x) {
    std::string text = x->to_str();
    out << " at " << (text.size() <= 40 ? text : "an argument of " + std::to_string(text.size()) + " characters");
  }
  out << " to " << precision << " digits";
  return out.str();
}

// The convergents p/q of one expansion, one partial quotient at a time, in
// integers (q > 0): nothing is normalised until a depth is chosen.
class Convergents {
 public:
  explicit Convergents(const RationalApproximator::ContinuedFraction& cf)
      : cf_(cf), x_(cf.number.to_mpq()), negative_(cf.number < 0) {}

  // Moves to the next depth; past the end of the expansion the convergent
  // is the number itself.
  void next() {
    if (depth_ < cf_.terms.size()) {
      mpq_class a = cf_.terms[depth_].to_mpq();
      mpz_class p = a.get_num() * p1_ + p2_;
      mpz_class q = a.get_num() * q1_ + q2_;
      p2_.swap(p1_);
      q2_.swap(q1_);
      p1_.swap(p);
      q1_.swap(q);
    }
    ++depth_;
  }
  bool exact() const { return depth_ >= cf_.terms.size(); }
  // The sign of p/q - x. Convergents before the last lie strictly below a
  // positive number at odd depths and above it at even ones (the quotients
  // after the first are positive); those of a negative number mirror them.
  int side() const {
    if (exact()) {
      return 0;
    }
    int s = depth_ % 2 == 1 ? -1 : 1;
    s = negative_ ? -s : s;
    TELD_ASSERT(s == sgn(q1_) * cmp(p1_ * x_.get_den(), x_.get_num() * q1_));
    return s;
  }
  mpz_class num() const { return exact() ? x_.get_num() : sgn(q1_) < 0 ? mpz_class(-p1_) : p1_; }
  mpz_class den() const { return exact() ? x_.get_den() : sgn(q1_) < 0 ? mpz_class(-q1_) : q1_; }

 private:
  const RationalApproximator::ContinuedFraction& cf_;
  mpq_class x_;
  bool negative_;
  std::size_t depth_ = 0;
  mpz_class p1_{1}, p2_{0}, q1_{0}, q2_{1};
};

}  // namespace

QNumber PowerSeriesApproximator::tolerance(uint32_t precision, const char* what) const {
  // 10^precision alone takes 3.33 bits a digit.
  if (uint64_t(precision) * 10 / 3 > work_limit_) {
    throw error("NA - " + describe(what, nullptr, precision) + " passed the work limit of " +
                std::to_string(work_limit_) + " bits of arithmetic");
  }
  mpz_class den;
  mpz_ui_pow_ui(den.get_mpz_t(), 10, precision);
  return QNumber(mpz_class(1), den);
}

void PowerSeriesApproximator::maclaurin_exp_compute(const QNumber& x, uint32_t precision) {
  ApproxData d;
  if (x.is_zero()) {
    d.bounds = {QNumber(1), QNumber(1)};
    d.der_bounds = {QNumber(1), QNumber(1)};
    d.order = 0;
    exp_cache.insert({Key(x, precision), d});
    return;
  }
  const QNumber tol = tolerance(precision, "the exp series");
  Work work(work_limit_, describe("the exp series", &x, precision), termination_test_);
  const bool positive = x > 0;
  // S, S1, S2: P_(k-1), P_(k-2), P_(k-3); T, T1: the terms t_k, t_(k-1).
  QNumber S(1), S1(0), S2(0), T(x), T1(1);
  uint32_t k = 1;
  for (;;) {
    S2 = S1;
    S1 = S;
    S += T;
    ++k;
    T1 = T;
    T *= x / QNumber(long(k));
    work.pay(S);
    if (positive) {
      // The tail from t_k on is at most t_k·e^x, so e^x <= S/(1 - T). The
      // width S·T/(1 - T) is at least T (S >= 1): below the tolerance only
      // once T is, which is the cheaper test.
      if (T < tol && S2 > 0) {
        QNumber one_minus_t = QNumber(1) - T;
        QNumber upper = S / one_minus_t;
        if (upper - S < tol) {
          d.bounds = {S, upper};
          d.der_bounds = {S1, S1 / (QNumber(1) - T1)};
          break;
        }
      }
      continue;
    }
    // For x < 0 the terms alternate and shrink once k > |x| (which |T| < 1
    // implies): odd-degree partial sums lie below e^x, even-degree ones
    // above, and the lower bound must be positive.
    if (abs(T) < tol) {
      if (k % 2 == 0 && S2 > 0) {
        d.bounds = {S, S + T};
        d.der_bounds = {S1, S1 + T1};
        break;
      }
      if (k % 2 == 1 && S1 > 0) {
        d.bounds = {S + T, S};
        d.der_bounds = {S1 + T1, S1};
        break;
      }
    }
  }
  d.order = k;
  exp_cache.insert({Key(x, precision), d});
}

void PowerSeriesApproximator::maclaurin_sin_compute(const QNumber& x, uint32_t precision) {
  ApproxData d;
  if (x.is_zero()) {
    d.bounds = {QNumber(0), QNumber(0)};
    d.der_bounds = {QNumber(1), QNumber(1)};
    d.order = 0;
    sin_cache.insert({Key(x, precision), d});
    return;
  }
  // The series certifies its enclosure only once sin x shows the sign of
  // x, which it never does for |x| >= pi: such an argument is refused
  // before the loop (x is rational, so it is never pi itself).
  const QNumber ax = abs(x);
  bool inside = ax < 3;
  for (uint32_t p = 1; !inside && ax < 4; p *= 2) {
    Bounds pi = machin_pi_bounds(p);
    if (ax < pi.first) {
      inside = true;
    } else if (ax > pi.second) {
      break;
    }
  }
  if (!inside) {
    throw error("NA - " + describe("the sine series", &x, precision) +
                ": the argument is not strictly between -pi and pi");
  }
  const QNumber tol = tolerance(precision, "the sine series");
  Work work(work_limit_, describe("the sine series", &x, precision), termination_test_);
  const bool positive = x > 0;
  // After pass j (k = 2j - 1): Ps = S_(2j-1), Pc = C_(2j-2), Pd = -S_(2j-3)
  // (the second derivative of Ps), rB, rA, rN = r_(2j-2), r_(2j-1), r_(2j).
  int s = 1;
  QNumber A(x), B(1), C(0), Ps(0), Pc(0), Pd(0), rA, rB, rN;
  uint32_t k = 1;
  for (;;) {
    if (s > 0) {
      Pd += C;
      Pc += B;
      Ps += A;
    } else {
      Pd -= C;
      Pc -= B;
      Ps -= A;
    }
    rB = abs(B);
    rA = abs(A);
    rN = abs(A * x / QNumber(long(k) + 1));
    s = -s;
    C = A;
    B = C * x / QNumber(long(k) + 1);
    A = B * x / QNumber(long(k) + 2);
    work.pay(Ps);
    // Stop once the remainder is small and S_(2j-3) -+ r_(2j-2) puts sin x
    // strictly on the side of x: sine is then certified concave (x > 0) or
    // convex (x < 0) up to x.
    if (rN < tol && (positive ? Pd + rB < 0 : Pd - rB > 0)) {
      break;
    }
    k += 2;
  }
  d.bounds = {Ps - rN, Ps + rN};
  d.der_bounds = {Pc - rA, Pc + rA};
  d.order = k;
  sin_cache.insert({Key(x, precision), d});
}

void PowerSeriesApproximator::machin_pi_compute(uint32_t precision) {
  // pi = 16 arctan(1/5) - 4 arctan(1/239): an alternating series of
  // shrinking terms c_m, bracketed by its last two partial sums.
  const QNumber tol = tolerance(precision, "the series of pi");
  Work work(work_limit_, describe("the series of pi", nullptr, precision), termination_test_);
  QNumber a = QNumber(16) / QNumber(5);
  QNumber b = QNumber(4) / QNumber(239);
  QNumber c = a - b;
  QNumber S(0);
  int s = 1;
  long d = 3;
  uint32_t m = 0;
  for (;;) {
    if (s > 0) {
      S += c;
    } else {
      S -= c;
    }
    work.pay(S);
    if (c <= tol) {
      break;
    }
    ++m;
    a /= QNumber(25);
    b /= QNumber(57121);
    c = (a - b) / QNumber(d);
    s = -s;
    d += 2;
  }
  QNumber lo = m % 2 == 0 ? S - c : S;
  QNumber hi = m % 2 == 0 ? S : S + c;
  // Shorten both ends to convergents of one depth that still bracket them
  // within the tolerance. Convergents of odd depth lie at or below a
  // positive number and of even depth at or above, so the first depth that
  // passes is one where an expansion is exhausted (that end stays exact).
  // The convergents come one partial quotient at a time: the same numbers
  // as the approximator's, without rebuilding each from its quotients.
  // Both expansions are finite, and past their ends both ends are exact,
  // c <= tol apart: the loop ends.
  const RationalApproximator::ContinuedFraction cf_lo = rational_approximator.get_cf(lo, UINT32_MAX);
  const RationalApproximator::ContinuedFraction cf_hi = rational_approximator.get_cf(hi, UINT32_MAX);
  Convergents conv_lo(cf_lo), conv_hi(cf_hi);
  mpz_class ten_to_p;
  mpz_ui_pow_ui(ten_to_p.get_mpz_t(), 10, precision);
  for (;;) {
    conv_lo.next();
    conv_hi.next();
    if (conv_lo.side() > 0 || conv_hi.side() < 0) {
      continue;
    }
    // ahi - alo <= 1/10^precision, without fractions.
    const mpz_class pl = conv_lo.num(), ql = conv_lo.den(), ph = conv_hi.num(), qh = conv_hi.den();
    if ((ph * ql - pl * qh) * ten_to_p <= qh * ql) {
      break;
    }
  }
  QNumber alo(conv_lo.num(), conv_lo.den());
  QNumber ahi(conv_hi.num(), conv_hi.den());
  TELD_ASSERT(alo <= lo && hi <= ahi && ahi - alo <= tol);
  pi_cache.insert({precision, {alo, ahi}});
}

const PowerSeriesApproximator::ApproxData& PowerSeriesApproximator::exp_data(const QNumber& x, uint32_t precision) {
  Key key(x, precision);
  auto it = exp_cache.find(key);
  if (it == exp_cache.end()) {
    maclaurin_exp_compute(x, precision);
    it = exp_cache.find(key);
  }
  return it->second;
}

const PowerSeriesApproximator::ApproxData& PowerSeriesApproximator::sin_data(const QNumber& x, uint32_t precision) {
  Key key(x, precision);
  auto it = sin_cache.find(key);
  if (it == sin_cache.end()) {
    maclaurin_sin_compute(x, precision);
    it = sin_cache.find(key);
  }
  return it->second;
}

PowerSeriesApproximator::Bounds PowerSeriesApproximator::maclaurin_exp_bounds(const QNumber& x, uint32_t precision) {
  return exp_data(x, precision).bounds;
}

PowerSeriesApproximator::Bounds PowerSeriesApproximator::maclaurin_exp_der_bounds(const QNumber& x,
                                                                                  uint32_t precision) {
  return exp_data(x, precision).der_bounds;
}

PowerSeriesApproximator::Bounds PowerSeriesApproximator::maclaurin_sin_bounds(const QNumber& x, uint32_t precision) {
  return sin_data(x, precision).bounds;
}

PowerSeriesApproximator::Bounds PowerSeriesApproximator::maclaurin_sin_der_bounds(const QNumber& x,
                                                                                  uint32_t precision) {
  return sin_data(x, precision).der_bounds;
}

PowerSeriesApproximator::Bounds PowerSeriesApproximator::machin_pi_bounds(uint32_t precision) {
  auto it = pi_cache.find(precision);
  if (it == pi_cache.end()) {
    machin_pi_compute(precision);
    it = pi_cache.find(precision);
  }
  return it->second;
}

}  // namespace zolt::na
