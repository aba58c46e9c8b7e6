// An independent reference for small floating-point formats, shared by the
// encoder tests: the finite magnitudes of a format in pattern order as exact
// rationals, correct rounding of any rational by searching that table, and
// the sampling rule of the exhaustive sweeps (every case with TELD_FP_FULL
// set, a fixed pseudo-random share otherwise).
#ifndef TELD_TESTS_SMT_THEORY_FP_FP_REFERENCE_H
#define TELD_TESTS_SMT_THEORY_FP_FP_REFERENCE_H

#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zolt::fptest {

// 1 when TELD_FP_FULL is set (whole tables), else the default stride.
inline uint64_t sweep_stride(uint64_t stride) {
  const char* v = std::getenv("TELD_FP_FULL");
  return v && *v && *v != '0' ? 1 : stride;
}

// Whether case n of a sweep is taken under the stride: a mixing of n, so
// that a stride never lines up with the loops of a table (every 8th value
// of an inner loop would always leave the same low bits clear).
inline bool sampled(uint64_t n, uint64_t stride) {
  if (stride <= 1) {
    return true;
  }
  n ^= n >> 33;
  n *= 0xff51afd7ed558ccdULL;
  n ^= n >> 33;
  return n % stride == 0;
}

struct FpRef {
  unsigned e, s;
  long bias, emin, emax;
  uint64_t sign_bit, inf_pat;
  // The finite non-negative magnitudes in pattern order: the pattern of a
  // magnitude is its index, and index size() is +infinity.
  std::vector<mpq_class> mags;

  FpRef(unsigned exp_width, unsigned mant_width) : e(exp_width), s(mant_width) {
    bias = (1L << (e - 1)) - 1;
    emin = 1 - bias;
    emax = bias;
    sign_bit = uint64_t(1) << (e + s);
    inf_pat = ((uint64_t(1) << e) - 1) << s;
    for (uint64_t p = 0; p < inf_pat; ++p) {
      const uint64_t raw = p >> s, frac = p & ((uint64_t(1) << s) - 1);
      const mpz_class sig = raw == 0 ? mpz_class(frac) : mpz_class(frac + (uint64_t(1) << s));
      mags.push_back(scaled(sig, (raw == 0 ? 1 : long(raw)) - bias - long(s)));
    }
  }

  static mpq_class scaled(const mpz_class& m, long k) {
    mpq_class v(m);
    if (k >= 0) {
      v *= mpq_class(mpz_class(1) << k);
    } else {
      v /= mpq_class(mpz_class(1) << -k);
    }
    v.canonicalize();
    return v;
  }

  uint64_t patterns() const { return sign_bit * 2; }
  uint64_t nan() const { return sign_bit | inf_pat | 1; }
  uint64_t zero(bool negative) const { return negative ? sign_bit : 0; }
  uint64_t inf(bool negative) const { return inf_pat | zero(negative); }
  bool neg(uint64_t p) const { return (p & sign_bit) != 0; }
  bool is_nan(uint64_t p) const { return (p & ~sign_bit) > inf_pat; }
  bool is_inf(uint64_t p) const { return (p & ~sign_bit) == inf_pat; }
  bool is_zero(uint64_t p) const { return (p & ~sign_bit) == 0; }
  bool finite(uint64_t p) const { return (p & ~sign_bit) < inf_pat; }
  // Every NaN pattern reads as the canonical one.
  uint64_t canonical(uint64_t p) const { return is_nan(p) ? nan() : p; }
  mpq_class value(uint64_t p) const {
    const mpq_class& m = mags[p & ~sign_bit];
    return neg(p) ? mpq_class(-m) : m;
  }

  // Correct rounding of a non-zero rational under rounding mode rm (0
  // nearest-even, 1 toward zero, 2 toward +infinity, 3 toward -infinity).
  uint64_t round(const mpq_class& x, int rm) const {
    const bool negative = x < 0;
    const mpq_class a = abs(x);
    const std::size_t lo = std::upper_bound(mags.begin(), mags.end(), a) - mags.begin() - 1;
    uint64_t r = lo;
    if (mags[lo] != a) {
      const std::size_t hi = lo + 1;
      // Above the largest finite value the next step is 2^(emax+1), whose
      // even significand makes it win a tie.
      const mpq_class hv = hi < mags.size() ? mags[hi] : mpq_class(2 * mags.back() - mags[mags.size() - 2]);
      bool up = false;
      switch (rm) {
        case 0: {
          const mpq_class dl = a - mags[lo], dh = hv - a;
          up = dh < dl || (dh == dl && (lo & 1));
          break;
        }
        case 1:
          break;
        case 2:
          up = !negative;
          break;
        default:
          up = negative;
          break;
      }
      r = up ? hi : lo;
    }
    return r | (negative ? sign_bit : 0);
  }
};

}  // namespace zolt::fptest

#endif
