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

// A format of a sweep and the share of its cases taken by default.
struct FormatCase {
  unsigned e, s;
  uint64_t stride;
};

inline const char* const kModeNames[] = {"RNE", "RTZ", "RTP", "RTN"};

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

  // ---- The operations, on patterns ----

  // A rational rounded to an integer under rm.
  static mpz_class round_integer(const mpq_class& v, int rm) {
    mpz_class fl;
    mpz_fdiv_q(fl.get_mpz_t(), v.get_num_mpz_t(), v.get_den_mpz_t());
    if (mpq_class(fl) == v) {
      return fl;
    }
    const mpz_class ce = fl + 1;
    switch (rm) {
      case 0: {
        const mpq_class d = v - mpq_class(fl);
        if (d < mpq_class(1, 2)) {
          return fl;
        }
        if (d > mpq_class(1, 2)) {
          return ce;
        }
        return mpz_even_p(fl.get_mpz_t()) ? fl : ce;
      }
      case 1:
        return v < 0 ? ce : fl;
      case 2:
        return ce;
      default:
        return fl;
    }
  }
  // A rational, zero given the sign zero_negative.
  uint64_t round_or_zero(const mpq_class& x, int rm, bool zero_negative) const {
    return x == 0 ? zero(zero_negative) : round(x, rm);
  }

  uint64_t add(uint64_t a, uint64_t b, bool sub, int rm) const {
    if (sub) {
      b ^= sign_bit;
    }
    if (is_nan(a) || is_nan(b)) return nan();
    if (is_inf(a) && is_inf(b)) return neg(a) == neg(b) ? a : nan();
    if (is_inf(a)) return a;
    if (is_inf(b)) return b;
    const mpq_class sum = value(a) + value(b);
    if (sum == 0) {
      // Zeros of one sign keep it; otherwise -0 only toward -infinity.
      if (is_zero(a) && is_zero(b) && neg(a) == neg(b)) return a;
      return zero(rm == 3);
    }
    return round(sum, rm);
  }
  uint64_t mul(uint64_t a, uint64_t b, int rm) const {
    const bool sign = neg(a) != neg(b);
    if (is_nan(a) || is_nan(b)) return nan();
    if (is_inf(a) || is_inf(b)) return is_zero(a) || is_zero(b) ? nan() : inf(sign);
    return round_or_zero(value(a) * value(b), rm, sign);
  }
  uint64_t div(uint64_t a, uint64_t b, int rm) const {
    const bool sign = neg(a) != neg(b);
    if (is_nan(a) || is_nan(b)) return nan();
    if ((is_zero(a) && is_zero(b)) || (is_inf(a) && is_inf(b))) return nan();
    if (is_inf(a) || is_zero(b)) return inf(sign);
    if (is_inf(b)) return zero(sign);
    return round_or_zero(value(a) / value(b), rm, sign);
  }
  uint64_t sqrt(uint64_t a, int rm) const {
    if (is_nan(a)) return nan();
    if (is_zero(a)) return a;
    if (neg(a)) return nan();
    if (is_inf(a)) return a;
    const mpq_class x = value(a);
    // The largest magnitude whose square is at most x; the root lies below
    // the next one.
    std::size_t lo = 0;
    while (lo + 1 < mags.size() && mags[lo + 1] * mags[lo + 1] <= x) ++lo;
    if (mags[lo] * mags[lo] == x) return lo;
    const mpq_class mid = (mags[lo] + mags[lo + 1]) / 2;
    switch (rm) {
      case 0:
        return (mid * mid < x || (mid * mid == x && (lo & 1))) ? lo + 1 : lo;
      case 2:
        return lo + 1;
      default:
        return lo;
    }
  }
  uint64_t round_to_int(uint64_t a, int rm) const {
    if (is_nan(a)) return nan();
    if (is_inf(a) || is_zero(a)) return a;
    const mpz_class n = round_integer(value(a), rm);
    if (n == 0) return zero(neg(a));
    // An integer past the largest finite value (only for exponents
    // narrower than the significand) is an overflow.
    if (mpq_class(abs(n)) > mags.back()) return inf(neg(a));
    return round(mpq_class(n), 0);
  }
  // -1, 0, 1, or 2 for unordered.
  int compare(uint64_t a, uint64_t b) const {
    if (is_nan(a) || is_nan(b)) return 2;
    const mpq_class va = is_inf(a) ? mpq_class(neg(a) ? -1 : 1) * (mags.back() + 1) : value(a);
    const mpq_class vb = is_inf(b) ? mpq_class(neg(b) ? -1 : 1) * (mags.back() + 1) : value(b);
    return va < vb ? -1 : (vb < va ? 1 : 0);
  }
  // fp.min and fp.max; zeros of opposite sign by the zero mode (0: min is
  // -0 and max +0; 1: +0; 2: the first; 3: the second).
  uint64_t min_max(uint64_t a, uint64_t b, bool is_min, int zero_mode) const {
    if (is_nan(a)) return canonical(b);
    if (is_nan(b)) return a;
    if (a == b) return a;
    const int c = compare(a, b);
    if (c != 0) return (c < 0) == is_min ? a : b;
    switch (zero_mode) {
      case 0:
        return neg(a) == is_min ? a : b;
      case 1:
        return neg(a) ? b : a;
      case 2:
        return a;
      default:
        return b;
    }
  }
  // fp.to_sbv (W = w) and fp.to_ubv (W = w + 1, low w bits kept): 0 for NaN
  // and infinities, else the rounded integer modulo 2^w.
  uint64_t to_bv(uint64_t a, int rm, unsigned w) const {
    if (is_nan(a) || is_inf(a)) return 0;
    mpz_class n = round_integer(value(a), rm);
    const mpz_class mod = mpz_class(1) << w;
    n %= mod;
    if (n < 0) n += mod;
    return n.get_ui();
  }
};

// A value of format from in format to, rounded under rm.
inline uint64_t ref_cast(const FpRef& from, const FpRef& to, uint64_t a, int rm) {
  if (from.is_nan(a)) return to.nan();
  if (from.is_inf(a)) return to.inf(from.neg(a));
  if (from.is_zero(a)) return to.zero(from.neg(a));
  return to.round(from.value(a), rm);
}

// fp.to_fp of a w-bit integer, signed or not.
inline uint64_t ref_from_bv(const FpRef& to, uint64_t v, unsigned w, bool is_signed, int rm) {
  mpz_class n(static_cast<unsigned long>(v));
  if (is_signed && (v >> (w - 1)) & 1) {
    n -= mpz_class(1) << w;
  }
  return n == 0 ? to.zero(false) : to.round(mpq_class(n), rm);
}

}  // namespace zolt::fptest

#endif
