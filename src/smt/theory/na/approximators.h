#ifndef ZOLT_NA_APPROXIMATORS_H
#define ZOLT_NA_APPROXIMATORS_H

// Exact rational stand-ins for transcendental quantities: enclosures of
// e^x, sin x, cos x and pi to a number of decimal digits from their power
// series, and convergents of continued fractions that shorten a rational,
// on a required side of it when asked. Every result depends on its
// arguments alone; the caches only spare recomputation.

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"
#include "smt/terms/utils/termination.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zolt::na {

// The digits of a rational, numerator and denominator together, in bits
// (128 for one held in machine words).
uint64_t size_in_bits(const QNumber& q);

// The size of a factor's value in a linear model past which incremental
// linearisation gives up: a model that closes in on a point no fraction
// reaches (the square root of a number that is no square) about doubles
// its digits at every refinement, each slower than the last, and never
// gets there.
constexpr uint64_t kMaxSettlingBits = 1024;
// The number of model points that incremental linearisation refines, in
// one search, before it gives up: a model may move on after every
// refinement without end (along a half-line where the tangents alone never
// close the gap to the curve).
constexpr std::size_t kMaxRefinedPoints = 64;

class RationalApproximator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // An expansion in progress: the partial quotients found so far and the
  // complete quotient left (0 once the expansion has ended).
  struct ContinuedFraction {
    QNumber number;
    std::vector<QNumber> terms;
    QNumber rest;
  };

  using Key = std::pair<QNumber, uint32_t>;
  struct pair_hash_eq {
    uint64_t operator()(const Key& k) const { return (k.first.hash() << 32) | k.second; }
    bool operator()(const Key& a, const Key& b) const { return a.second == b.second && a.first == b.first; }
  };

  RationalApproximator() = default;
  RationalApproximator(const RationalApproximator&) = delete;
  RationalApproximator& operator=(const RationalApproximator&) = delete;

  // A convergent of x of at least depth partial quotients, not below x for
  // a positive direction, not above it for a negative one, of exactly that
  // depth for direction 0. A depth of 0 is refused unless x is an integer.
  QNumber approx(const QNumber& x, uint32_t depth, int direction);
  // The convergent of x made of its first depth partial quotients.
  QNumber do_approx(const QNumber& x, uint32_t depth);
  // The expansion of x with at least depth partial quotients, or all of
  // them when it is shorter.
  ContinuedFraction get_cf(const QNumber& x, uint32_t depth);

  hsh::HashMap<Key, QNumber, pair_hash_eq, pair_hash_eq> approx_cache;
  // The first expansion stored for each number; later calls extend a copy.
  hsh::HashMap<QNumber, ContinuedFraction, Hasher<QNumber>> cf_cache;
};

class PowerSeriesApproximator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  using Bounds = std::pair<QNumber, QNumber>;

  // One exp or sine computation: the enclosure of the value, the derivative
  // pair, and the series order reached.
  struct ApproxData {
    Bounds bounds;
    Bounds der_bounds;
    uint32_t order = UINT32_MAX;
  };

  using Key = std::pair<QNumber, uint32_t>;
  using pair_hash_eq = RationalApproximator::pair_hash_eq;
  struct precision_hash {
    uint64_t operator()(uint32_t p) const { return p; }
  };

  // The default budget of one computation, in bits of arithmetic: the sum,
  // over the series terms, of the size of the running sum (see work).
  static constexpr uint64_t default_work_limit = uint64_t(1) << 27;

  // The rational approximator shortens the bounds of pi; it must outlive
  // this object.
  explicit PowerSeriesApproximator(RationalApproximator& ra) : rational_approximator(ra) {}
  PowerSeriesApproximator(const PowerSeriesApproximator&) = delete;
  PowerSeriesApproximator& operator=(const PowerSeriesApproximator&) = delete;

  // Precision: decimal digits, the tolerance being 1/10^precision. Every
  // pair is (lower, upper), but the exp derivative pair for a negative x
  // (see maclaurin_exp_compute).
  Bounds maclaurin_exp_bounds(const QNumber& x, uint32_t precision);
  Bounds maclaurin_exp_der_bounds(const QNumber& x, uint32_t precision);
  // Only for -pi < x < pi: outside, the series never certifies the sign of
  // sin x, and the argument is refused.
  Bounds maclaurin_sin_bounds(const QNumber& x, uint32_t precision);
  // An enclosure of cos x from the same computation.
  Bounds maclaurin_sin_der_bounds(const QNumber& x, uint32_t precision);
  Bounds machin_pi_bounds(uint32_t precision);

  // Compute and store the cache entry of the key.
  void maclaurin_exp_compute(const QNumber& x, uint32_t precision);
  void maclaurin_sin_compute(const QNumber& x, uint32_t precision);
  void machin_pi_compute(uint32_t precision);

  // A computation whose cost passes the limit ends with an error: the cost
  // of exp grows without bound with |x|, that of every series with the
  // digits asked.
  void set_work_limit(uint64_t bits) { work_limit_ = bits; }
  uint64_t get_work_limit() const { return work_limit_; }
  // Polled at every term of a series: one computation on a long argument
  // may take seconds before it reaches the work limit, and the solver's
  // deadline must hold inside it too.
  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }

  hsh::HashMap<Key, ApproxData, pair_hash_eq, pair_hash_eq> exp_cache;
  hsh::HashMap<Key, ApproxData, pair_hash_eq, pair_hash_eq> sin_cache;
  hsh::HashMap<uint32_t, Bounds, precision_hash> pi_cache;

 private:
  const ApproxData& exp_data(const QNumber& x, uint32_t precision);
  const ApproxData& sin_data(const QNumber& x, uint32_t precision);
  // 1/10^precision, refused when the number alone would pass the limit.
  QNumber tolerance(uint32_t precision, const char* what) const;

  RationalApproximator& rational_approximator;
  uint64_t work_limit_ = default_work_limit;
  const TerminationTest* termination_test_ = nullptr;
};

}  // namespace zolt::na

#endif
