// IEEE float values of any format: small formats exhaustively against exact
// rational arithmetic with an independent correct rounding, the number-held
// path against the software float on the common formats, and the host's own
// arithmetic for conversions.

#include "smt/terms/utils/ieeefloat.h"

#include <gtest/gtest.h>

#include <gmpxx.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace zolt;
using F = IEEEFloat;
using Fmt = IEEEFloat::format;

namespace {

// The order matches host_modes further down; the host comparison uses one index for both arrays.
const F::rounding_mode modes[4] = {F::ROUND_EVEN, F::ROUND_ZERO, F::ROUND_PLUS_INF, F::ROUND_MINUS_INF};

// The mode is stored in the value, and an operation rounds in the mode of its left operand. NaN
// patterns do not survive: 0x7FC00000 in binary32 reads back as 0xFF800001.
F make(uint64_t bits, Fmt f, F::rounding_mode rm = F::ROUND_EVEN) {
  mpz_class z;
  mpz_set_ui(z.get_mpz_t(), bits);
  F x = F::from_bits(QNumber(z, mpz_class(1)), f);
  x.set_rounding_mode(rm);
  return x;
}

// The same value held as an integer pattern whatever its format.
F make_number_held(uint64_t bits, Fmt f, F::rounding_mode rm) {
  F x(f, F::REPR_NUMBER, rm);
  F y = make(bits, f);
  // x starts as +0, so adding y copies it exactly while x keeps its integer representation. The
  // sign of a zero needs the extra step: +0 + -0 is +0 in every mode except toward minus infinity.
  x += y;
  if (y.is_zero()) {
    x.set_sign(y.get_sign());
  }
  return x;
}

// Reads the low 64 bits of the pattern, which is enough for the formats compared through it; the
// widest is binary64 with 1 + 11 + 52 = 64.
uint64_t bits_of(const F& x) { return mpz_get_ui(x.get_bits().to_mpq().get_num_mpz_t()); }

// Independent model of a small format: the finite non-negative values in
// pattern order, so that the pattern of a magnitude is its index.
struct Model {
  Fmt f;
  // Strictly increasing and starting with 0. Infinity is left out, so the size equals inf, the
  // pattern that follows the largest finite one.
  std::vector<mpq_class> values;
  uint64_t inf;

  explicit Model(Fmt fmt) : f(fmt) {
    const long bias = (1L << (f.exp_width - 1)) - 1;
    inf = ((uint64_t(1) << f.exp_width) - 1) << f.mant_width;
    for (uint64_t p = 0; p < inf; ++p) {
      uint64_t ef = p >> f.mant_width, fr = p & ((uint64_t(1) << f.mant_width) - 1);
      // Exponent field 0 means no hidden bit and the exponent of field 1. In format (3,2) with
      // bias 3, pattern 1 is 1 * 2^(1-3-2) = 1/16, and pattern 13 has field 3 and fraction 1,
      // giving (4+1) * 2^(3-3-2) = 5/4.
      mpz_class sig = ef == 0 ? mpz_class(fr) : mpz_class(fr + (uint64_t(1) << f.mant_width));
      long ex = (ef == 0 ? 1 : long(ef)) - bias - long(f.mant_width);
      mpq_class v(sig);
      if (ex >= 0) {
        v *= mpq_class(mpz_class(1) << ex);
      } else {
        v /= mpq_class(mpz_class(1) << -ex);
      }
      values.push_back(v);
    }
  }
  uint64_t sign_bit() const { return uint64_t(1) << (f.exp_width + f.mant_width); }
  bool is_nan(uint64_t p) const { return (p & ~sign_bit()) > inf; }
  bool is_inf(uint64_t p) const { return (p & ~sign_bit()) == inf; }
  bool neg(uint64_t p) const { return (p & sign_bit()) != 0; }
  // Only for finite patterns: an infinity or NaN would index past the end, so callers sort those
  // out first. Both zeros give the rational 0, hence the separate use of neg wherever a zero's
  // sign matters.
  mpq_class value(uint64_t p) const { return neg(p) ? mpq_class(-values[p & ~sign_bit()]) : values[p & ~sign_bit()]; }

  // Correct rounding of a non-zero rational; the notional value just above
  // the largest finite one stands for infinity (even significand).
  uint64_t round(const mpq_class& x, F::rounding_mode rm) const {
    bool negative = x < 0;
    mpq_class a = abs(x);
    // Finds the last value not above the magnitude. As values[0] is 0 and the magnitude is
    // positive, there is always one.
    size_t lo = std::upper_bound(values.begin(), values.end(), a) - values.begin() - 1;
    uint64_t r = lo;
    if (values[lo] != a) {
      // In (3,2) the two largest values are 12 and 14, so hv becomes 16 and hi is 28, the pattern
      // of infinity. The number 15 is then a tie with lo = 27 odd, and nearest-even overflows to
      // infinity.
      size_t hi = lo + 1;
      mpq_class hv = hi < values.size() ? values[hi] : mpq_class(2 * values.back() - values[values.size() - 2]);
      if (hi == values.size()) {
        // 2^(emax+1): one ulp above the largest finite value.
        hv = values.back() + (values.back() - values[values.size() - 2]);
      }
      bool up;
      switch (rm) {
        case F::ROUND_EVEN: {
          mpq_class dl = a - values[lo], dh = hv - a;
          // The index is the pattern, so its lowest bit is the lowest bit of the significand, and
          // a tie moves up exactly when lo is odd.
          up = dh < dl || (dh == dl && (lo & 1));
          break;
        }
        case F::ROUND_ZERO:
          up = false;
          break;
        case F::ROUND_PLUS_INF:
          // "Up" means a larger magnitude, so rounding toward plus infinity takes it only for
          // positive numbers, and the default branch, toward minus infinity, only for negative
          // ones.
          up = !negative;
          break;
        default:
          up = negative;
          break;
      }
      r = up ? hi : lo;
    }
    // The sign is added even when the magnitude rounded to 0, so a tiny negative number truncates
    // to -0.
    return r | (negative ? sign_bit() : 0);
  }
  // The one NaN pattern the tested class produces: sign set, lowest fraction bit set, 61 in (3,2).
  // Using it here lets results be compared by plain equality of patterns.
  uint64_t nan() const { return sign_bit() | inf | 1; }
  uint64_t zero(bool negative) const { return negative ? sign_bit() : 0; }
  uint64_t infinity(bool negative) const { return inf | zero(negative); }
};

uint64_t ref_add(const Model& M, uint64_t a, uint64_t b, bool sub, F::rounding_mode rm) {
  // Subtraction is addition with the sign of b flipped. For a NaN the flip has no effect on the
  // outcome, since the next check returns the canonical one.
  if (sub) b ^= M.sign_bit();
  if (M.is_nan(a) || M.is_nan(b)) return M.nan();
  if (M.is_inf(a) && M.is_inf(b)) return M.neg(a) == M.neg(b) ? a : M.nan();
  if (M.is_inf(a)) return a;
  if (M.is_inf(b)) return b;
  mpq_class s = M.value(a) + M.value(b);
  if (s == 0) {
    // A rational zero has lost its sign. Two zeros of like sign keep it; any other zero sum, such
    // as 1 + -1 or +0 + -0, is -0 toward minus infinity and +0 otherwise.
    if (M.value(a) == 0 && M.value(b) == 0 && M.neg(a) == M.neg(b)) return a;
    return M.zero(rm == F::ROUND_MINUS_INF);
  }
  return M.round(s, rm);
}

uint64_t ref_mul(const Model& M, uint64_t a, uint64_t b, F::rounding_mode rm) {
  bool sign = M.neg(a) != M.neg(b);
  if (M.is_nan(a) || M.is_nan(b)) return M.nan();
  // The infinity test must come first in each condition, because value may only be called on
  // finite patterns.
  bool za = !M.is_inf(a) && M.value(a) == 0, zb = !M.is_inf(b) && M.value(b) == 0;
  if (M.is_inf(a) || M.is_inf(b)) return za || zb ? M.nan() : M.infinity(sign);
  if (za || zb) return M.zero(sign);
  return M.round(M.value(a) * M.value(b), rm);
}

uint64_t ref_div(const Model& M, uint64_t a, uint64_t b, F::rounding_mode rm) {
  bool sign = M.neg(a) != M.neg(b);
  if (M.is_nan(a) || M.is_nan(b)) return M.nan();
  bool za = !M.is_inf(a) && M.value(a) == 0, zb = !M.is_inf(b) && M.value(b) == 0;
  // The undefined quotients 0/0 and inf/inf are removed first. After that a zero divisor or an
  // infinite dividend gives infinity, and a zero dividend or an infinite divisor gives zero.
  if ((za && zb) || (M.is_inf(a) && M.is_inf(b))) return M.nan();
  if (M.is_inf(a) || zb) return M.infinity(sign);
  if (M.is_inf(b) || za) return M.zero(sign);
  return M.round(M.value(a) / M.value(b), rm);
}

uint64_t ref_sqrt(const Model& M, uint64_t a, F::rounding_mode rm) {
  if (M.is_nan(a)) return M.nan();
  // Must precede the sign test, since the root of -0 is -0 and not NaN. The sign test in turn
  // precedes the infinity test, so that -inf gives NaN.
  if (!M.is_inf(a) && M.value(a) == 0) return a;
  if (M.neg(a)) return M.nan();
  if (M.is_inf(a)) return a;
  mpq_class x = M.value(a);
  // Largest lo with lo^2 <= x; the root of x lies in [lo, lo + 1).
  size_t lo = 0;
  while (lo + 1 < M.values.size() && M.values[lo + 1] * M.values[lo + 1] <= x) ++lo;
  if (M.values[lo] * M.values[lo] == x) return lo;
  // Comparing squares avoids an irrational root. For x = 2 in (3,2), lo is 13 (1.25) and the
  // midpoint 1.375 has the square 1.890625 < 2, so nearest picks 14, which is 1.5.
  mpq_class mid = (M.values[lo] + M.values[lo + 1]) / 2;
  switch (rm) {
    case F::ROUND_EVEN:
      return (mid * mid < x || (mid * mid == x && (lo & 1))) ? lo + 1 : lo;
    case F::ROUND_PLUS_INF:
      return lo + 1;
    default:
      return lo;
  }
}

// The enumerator's value is the array index, so this is only for the four regular modes, not for
// the value 7 cast in by the edge-case test.
const char* mode_name(F::rounding_mode rm) {
  static const char* names[] = {"even", "zero", "+inf", "-inf"};
  return names[rm];
}

// Takes every pair of patterns, NaNs and infinities included, in each mode. The cost grows with
// the square of the pattern count: the six-bit formats used have 64 patterns, so 4 * 64 * 64 =
// 16384 pairs each.
void check_small_format(Fmt f) {
  {
    Model M(f);
    uint64_t n = M.sign_bit() * 2;
    for (F::rounding_mode rm : modes) {
      for (uint64_t a = 0; a < n; ++a) {
        F fa = make(a, f, rm);
        F root(fa);
        root.sqrt();
        ASSERT_EQ(bits_of(root), ref_sqrt(M, a, rm)) << "sqrt " << fa.to_str() << " " << mode_name(rm);
        for (uint64_t b = 0; b < n; ++b) {
          F fb = make(b, f);
          // Every operator overwrites its left operand, so each works on its own copy of fa, which
          // also carries the mode. fb keeps the default mode and must not influence the result.
          F s(fa), d(fa), p(fa), q(fa);
          s += fb;
          d -= fb;
          p *= fb;
          q /= fb;
          const char* m = mode_name(rm);
          ASSERT_EQ(bits_of(s), ref_add(M, a, b, false, rm)) << fa.to_str() << " + " << fb.to_str() << " " << m;
          ASSERT_EQ(bits_of(d), ref_add(M, a, b, true, rm)) << fa.to_str() << " - " << fb.to_str() << " " << m;
          ASSERT_EQ(bits_of(p), ref_mul(M, a, b, rm)) << fa.to_str() << " * " << fb.to_str() << " " << m;
          ASSERT_EQ(bits_of(q), ref_div(M, a, b, rm)) << fa.to_str() << " / " << fb.to_str() << " " << m;
        }
      }
    }
  }
}

TEST(IEEEFloat, Format3x2ExhaustivelyCorrectlyRounded) { check_small_format(Fmt(3, 2)); }
// With two exponent bits only fields 1 and 2 are normal, which puts most of the weight on
// subnormals and on the overflow edge; the next test has a single fraction bit instead.
TEST(IEEEFloat, Format2x3ExhaustivelyCorrectlyRounded) { check_small_format(Fmt(2, 3)); }
TEST(IEEEFloat, Format4x1ExhaustivelyCorrectlyRounded) { check_small_format(Fmt(4, 1)); }

TEST(IEEEFloat, ComparisonsAndOrdersExhaustively) {
  Fmt f(3, 2);
  Model M(f);
  uint64_t n = M.sign_bit() * 2;
  std::vector<F> all;
  for (uint64_t a = 0; a < n; ++a) {
    // Keep every NaN pattern, not only the canonical one.
    F x = make(a & ~M.sign_bit(), f);
    // make would collapse a NaN to the canonical pattern, so it is reached by stepping the pattern
    // up from +inf. For pattern 30 in (3,2) that is one step to 29 and one more in the loop.
    if (M.is_nan(a)) {
      x = make(M.inf, f);
      x.packed_next(true);
      for (uint64_t k = M.inf + 1; k < (a & ~M.sign_bit()); ++k) x.packed_next(true);
    }
    x.set_sign(M.neg(a));
    ASSERT_EQ(bits_of(x), a);
    all.push_back(x);
  }
  auto ext = [&](uint64_t p) {
    // Extended value for the reference order: infinities as +-big.
    if (M.is_inf(p)) return mpq_class(M.neg(p) ? -1000 : 1000);
    return M.value(p);
  };
  for (uint64_t a = 0; a < n; ++a) {
    for (uint64_t b = 0; b < n; ++b) {
      bool unordered = M.is_nan(a) || M.is_nan(b);
      // NaNs get the placeholder 0, as value cannot index them; the expectations below test
      // unordered before they look at x or y.
      mpq_class x = unordered ? 0 : ext(a), y = unordered ? 0 : ext(b);
      ASSERT_EQ(all[a] < all[b], !unordered && x < y) << a << " " << b;
      ASSERT_EQ(all[a] <= all[b], !unordered && x <= y) << a << " " << b;
      ASSERT_EQ(all[a] == all[b], !unordered && x == y) << a << " " << b;
      // The three-way comparison reports unordered operands as -2, apart from -1, 0 and 1.
      ASSERT_EQ(ieee_cmp(all[a], all[b]), unordered ? -2 : x < y ? -1 : x == y ? 0 : 1);
    }
  }
  // The packed order: NaNs (negative ones first), -inf .. -0, +0 .. +inf,
  // and packed_next walks it from one end to the other.
  std::vector<F> sorted = all;
  // Sorting needs a total order. The plain < is false both ways between a NaN and any number, so
  // it would not be a valid ordering for all patterns.
  std::sort(sorted.begin(), sorted.end(), [](const F& a, const F& b) { return F::Packed(a) < F::Packed(b); });
  std::vector<uint64_t> expected;
  // In (3,2) the four runs are 63..61, 29..31, 60..32 and 0..28, together 3 + 3 + 29 + 29 = 64
  // patterns.
  for (uint64_t p = n - 1; p > M.sign_bit() + M.inf; --p) expected.push_back(p);
  for (uint64_t p = M.inf + 1; p < M.sign_bit(); ++p) expected.push_back(p);
  for (uint64_t p = M.sign_bit() + M.inf; p >= M.sign_bit(); --p) expected.push_back(p);
  for (uint64_t p = 0; p <= M.inf; ++p) expected.push_back(p);
  ASSERT_EQ(expected.size(), sorted.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(bits_of(sorted[i]), expected[i]) << i;
  }
  // The walk starts at -inf, behind the NaNs. Here -0 and +0 are two separate steps.
  size_t start = std::find(expected.begin(), expected.end(), M.sign_bit() | M.inf) - expected.begin();
  for (size_t i = start; i + 1 < expected.size(); ++i) {
    F up = sorted[i];
    up.packed_next(true);
    ASSERT_EQ(bits_of(up), expected[i + 1]) << i;
    F down = sorted[i + 1];
    down.packed_next(false);
    ASSERT_EQ(bits_of(down), expected[i]) << i;
  }
  // nextUp is the least value above, on the extended line.
  for (uint64_t a = 0; a < n; ++a) {
    if (M.is_nan(a)) continue;
    F up = all[a], down = all[a];
    // Unlike packed_next, this moves by numeric value: up from -0 must be strictly greater, so it
    // skips +0 and lands on the smallest subnormal. The infinities stay put in their own
    // direction.
    up.next_representable(true);
    down.next_representable(false);
    if (M.is_inf(a) && !M.neg(a)) {
      EXPECT_EQ(bits_of(up), a);
    } else {
      EXPECT_TRUE(all[a] < up);
      // NaNs in all cannot fail this, because their comparisons are false.
      for (const F& y : all) EXPECT_FALSE(all[a] < y && y < up);
    }
    if (M.is_inf(a) && M.neg(a)) {
      EXPECT_EQ(bits_of(down), a);
    } else {
      EXPECT_TRUE(down < all[a]);
      for (const F& y : all) EXPECT_FALSE(down < y && y < all[a]);
    }
  }
}

// Runs the same operations on one value held two ways, as an integer pattern and as a native word,
// and requires equal patterns. This reaches binary32 and binary64, which are too large for the
// exhaustive model.
void check_number_held(Fmt f) {
  std::mt19937_64 rng(99);
  {
    const int total = static_cast<int>(1 + f.exp_width + f.mant_width);
    // Shifting a 64-bit word by 64 is undefined, so the full-width mask is written out.
    const uint64_t mask = total == 64 ? ~uint64_t(0) : (uint64_t(1) << total) - 1;
    const uint64_t one = ((uint64_t(1) << (f.exp_width - 1)) - 1) << f.mant_width;
    auto pick = [&]() -> uint64_t {
      uint64_t r = rng() & mask;
      switch (rng() % 4) {
        case 0:
          return r;
        case 1:
          // Keeps exponents from 32 below to 31 above that of 1.0, with only the low eight
          // fraction bits varied. Such operands are close enough to overlap when aligned, which
          // exercises cancellation and rounding.
          return (one + ((rng() % 64) << f.mant_width) - (uint64_t(32) << f.mant_width)) ^ (r & 0xFF);
        case 2:
          return r & ((uint64_t(1) << (f.mant_width + 1)) - 1);  // subnormal or tiny
        default:
          return (r >> 40) << (f.mant_width - 3) | (r & (uint64_t(1) << (total - 1)));
      }
    };
    for (int i = 0; i < 1200; ++i) {
      uint64_t a = pick(), b = pick();
      for (F::rounding_mode rm : modes) {
        F na = make_number_held(a, f, rm), fa = make(a, f, rm);
        F nb = make_number_held(b, f, rm), fb = make(b, f, rm);
        // Guards the purpose of the test: if the value had switched to a native word, both sides
        // would run the same code and agree trivially.
        ASSERT_EQ(na.get_repr(), F::REPR_NUMBER);
        F x(na), y(fa);
        ASSERT_EQ(bits_of(x += nb), bits_of(y += fb)) << fa.to_str() << " + " << fb.to_str();
        // Both are reset from the untouched originals before each operation, since the previous
        // one changed them in place.
        x = na, y = fa;
        ASSERT_EQ(bits_of(x -= nb), bits_of(y -= fb)) << fa.to_str() << " - " << fb.to_str();
        x = na, y = fa;
        ASSERT_EQ(bits_of(x *= nb), bits_of(y *= fb)) << fa.to_str() << " * " << fb.to_str();
        x = na, y = fa;
        ASSERT_EQ(bits_of(x /= nb), bits_of(y /= fb)) << fa.to_str() << " / " << fb.to_str();
        x = na, y = fa;
        ASSERT_EQ(bits_of(x.sqrt()), bits_of(y.sqrt())) << "sqrt " << fa.to_str();
        ASSERT_EQ(na < nb, fa < fb);
        ASSERT_EQ(na <= nb, fa <= fb);
        ASSERT_EQ(na == nb, fa == fb);
        ASSERT_EQ(F::Packed(na) < F::Packed(nb), F::Packed(fa) < F::Packed(fb));
        // A word-held left operand reads a number-held right one.
        ASSERT_EQ(fa < nb, fa < fb);
        ASSERT_EQ(F::Packed(fa) < F::Packed(nb), F::Packed(fa) < F::Packed(fb));
        x = fa, y = fa;
        ASSERT_EQ(bits_of(x *= nb), bits_of(y *= fb));
        if (f == Fmt(11, 52)) {
          // Narrowing through the integer path and the native one.
          x = na, y = fa;
          x.set_format(Fmt(8, 23));
          y.set_format(Fmt(8, 23));
          // The target format decides the representation, so the number-held operand also ends up
          // as a native word here.
          ASSERT_EQ(x.get_repr(), F::REPR_FLOAT32);
          ASSERT_EQ(bits_of(x), bits_of(y)) << fa.to_str();
        }
      }
    }
  }
}

const int host_modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

TEST(IEEEFloat, NumberHeldBinary32AgreesWithSoftwareFloat) { check_number_held(Fmt(8, 23)); }
TEST(IEEEFloat, NumberHeldBinary64AgreesWithSoftwareFloat) { check_number_held(Fmt(11, 52)); }

TEST(IEEEFloat, ConversionsAgreeWithHost) {
  std::mt19937_64 rng(2024);
  Fmt f64(11, 52), f32(8, 23);
  for (int mi = 0; mi < 4; ++mi) {
    F::rounding_mode rm = modes[mi];
    std::fesetround(host_modes[mi]);
    for (int i = 0; i < 3000; ++i) {
      // Quotients of integers exactly representable as doubles.
      const long magnitude = static_cast<long>(rng() >> (11 + rng() % 50));  // drawn before the sign
      long n = magnitude * ((rng() & 1) ? -1 : 1);
      // Adding 1 avoids a zero divisor. The shift leaves at most 53 bits, so d is at most 2^53 and
      // both operands convert to double exactly; the quotient is then rounded only once.
      long d = static_cast<long>(rng() >> (11 + rng() % 50)) + 1;
      volatile double hn = static_cast<double>(n), hd = static_cast<double>(d);
      volatile double h = hn / hd;
      volatile float hf = static_cast<float>(hn) / static_cast<float>(hd);
      F x = F::from_number(QNumber(mpz_class(n), mpz_class(d)), f64, rm);
      double hv = h;
      uint64_t hb;
      std::memcpy(&hb, &hv, 8);
      ASSERT_EQ(bits_of(x), hb) << n << "/" << d << " " << mode_name(rm);
      ASSERT_EQ(x.get_rounding_mode(), rm);
      // 16777216 is 2^24: below it integers convert to float exactly. Beyond it the host would
      // round the operands as well as the quotient and could differ from a single correct
      // rounding.
      if (std::fabs(static_cast<double>(n)) < 16777216.0 && d < 16777216) {
        F y = F::from_number(QNumber(mpz_class(n), mpz_class(d)), f32, rm);
        float fv = hf;
        uint32_t fb;
        std::memcpy(&fb, &fv, 4);
        ASSERT_EQ(bits_of(y), fb) << n << "/" << d << " " << mode_name(rm);
      }
      // Rounding to an integral value and reading the exact value back.
      volatile double ri = std::nearbyint(h);
      F r = round(x);
      double rv = ri;
      std::memcpy(&hb, &rv, 8);
      ASSERT_EQ(bits_of(r), hb) << x.to_str() << " " << mode_name(rm);
      mpq_class back = x.to_number().to_mpq();
      ASSERT_EQ(back, mpq_class(hv));
      ASSERT_EQ(x.to_integer(0).to_mpq(), mpq_class(rv));
    }
  }
  // The decimals below are to be read back in nearest mode, and the host mode is shared with
  // whatever runs later on this thread.
  std::fesetround(FE_TONEAREST);
  // The shortest decimal reads back to the same binary32 value.
  for (int i = 0; i < 3000; ++i) {
    uint32_t b = static_cast<uint32_t>(rng());
    // Skips infinities and NaNs, for which to_float_str throws.
    if ((b & 0x7F800000) == 0x7F800000) continue;
    F x = make(b, f32);
    float back = std::strtof(x.to_float_str().c_str(), nullptr);
    uint32_t bb;
    std::memcpy(&bb, &back, 4);
    ASSERT_EQ(bb, b) << x.to_str();
  }
}

TEST(IEEEFloat, SmallFormatConversionsExhaustively) {
  // Format changes, and rationals around every value of (3,3).
  Fmt small(3, 3);
  Model M(small);
  // The first target is narrower in both fields, the second loses only fraction bits, and the
  // third is wider in both, so each finite (3,3) value must come through exactly.
  for (Fmt to : {Fmt(2, 2), Fmt(3, 1), Fmt(5, 6)}) {
    Model T(to);
    for (F::rounding_mode rm : modes) {
      for (uint64_t a = 0; a < M.sign_bit() * 2; ++a) {
        F x = make(a, small, rm);
        x.set_format(to);
        uint64_t want;
        if (M.is_nan(a))
          want = T.nan();
        else if (M.is_inf(a))
          want = T.infinity(M.neg(a));
        else if (M.value(a) == 0)
          want = T.zero(M.neg(a));
        else
          want = T.round(M.value(a), rm);
        ASSERT_EQ(bits_of(x), want) << make(a, small).to_str() << " to " << to.exp_width << ":" << to.mant_width;
      }
    }
  }
  for (F::rounding_mode rm : modes) {
    for (long n = -300; n <= 300; ++n) {
      // The largest (3,3) value is 15 and the smallest positive one 1/32, so 300/1 overflows,
      // 1/1000 lies below half the smallest subnormal, and the thirds and sevenths fall between
      // values.
      for (long d : {1L, 3L, 7L, 10L, 16L, 48L, 1000L}) {
        mpq_class q(n, d);
        // GMP does not reduce a fraction built from two integers, but its arithmetic and
        // comparisons need it reduced. Zero is then skipped because the model only rounds non-zero
        // numbers.
        q.canonicalize();
        if (q == 0) continue;
        F x = F::from_number(QNumber(mpz_class(n), mpz_class(d)), small, rm);
        ASSERT_EQ(bits_of(x), M.round(q, rm)) << n << "/" << d << " " << mode_name(rm);
      }
    }
  }
}

TEST(IEEEFloat, RepresentationAndPrinting) {
  EXPECT_EQ(F(Fmt(5, 10), F::ROUND_EVEN).get_repr(), F::REPR_NUMBER);
  EXPECT_EQ(F(Fmt(8, 23), F::ROUND_EVEN).get_repr(), F::REPR_FLOAT32);
  EXPECT_EQ(F(Fmt(11, 52), F::ROUND_EVEN).get_repr(), F::REPR_FLOAT64);
  F a = F::from_number(QNumber(3, 2), Fmt(5, 10), F::ROUND_EVEN);
  // The copy must own its number: doubling a leaves b at 1.5. The self-assignment below must
  // likewise keep the value.
  F b(a);
  a += a;
  EXPECT_EQ(b.to_float_str(), "1.5");
  EXPECT_EQ(a.to_float_str(), "3");
  b = a;
  b = b;
  EXPECT_EQ(b.to_float_str(), "3");
  EXPECT_EQ(Fmt(8, 23).hash(), (uint64_t(8) << 32) | 23);
  EXPECT_EQ(Fmt(5, 10).bias(), QNumber(15));
  EXPECT_EQ(Fmt(5, 10).max_exponent(), QNumber(31));
  EXPECT_EQ(Fmt(5, 10).max_mantissa(), QNumber(1023));

  EXPECT_EQ(F().to_str(), "[0:0]+0{0}");
  EXPECT_EQ(F().to_float_str(), "0");
  EXPECT_EQ(make(0x3FC00000, Fmt(8, 23)).to_str(), "[8:23]1.5{0_01111111_10000000000000000000000}");
  EXPECT_EQ(make(0x80000000, Fmt(8, 23)).to_str(), "[8:23]-0{1_00000000_00000000000000000000000}");
  EXPECT_EQ(make(0x7FC00000, Fmt(8, 23)).to_str(), "[8:23]NaN{1_11111111_00000000000000000000001}");
  EXPECT_EQ(make(0xFF800000, Fmt(8, 23)).to_str(), "[8:23]-Inf{1_11111111_00000000000000000000000}");
  const struct {
    uint32_t bits;
    const char* text;
  } decimals[] = {
      {0x3DCCCCCD, "0.1"},
      {0x42C80000, "100"},
      {0x7F7FFFFF, "340282350000000000000000000000000000000"},
      {0x0C000000, "0.000000000000000000000000000000098607613"},
      {0xBF800000, "-1"},
  };
  for (const auto& c : decimals) {
    EXPECT_EQ(make(c.bits, Fmt(8, 23)).to_float_str(), c.text);
  }
  EXPECT_EQ(make(1, Fmt(8, 23)).to_float_str(), "0." + std::string(44, '0') + "1");
  // The value is 449889.15625 and its neighbours are 1/32 apart, so two decimals are enough to
  // identify it, and .16 is the nearest choice.
  EXPECT_EQ(F::from_number(QNumber(14396453, 32), Fmt(8, 23), F::ROUND_EVEN).to_float_str(), "449889.16");
  EXPECT_EQ(make(0x4024000000000000, Fmt(11, 52)).to_float_str(), "10");

  F nan = make(0x7FC00000, Fmt(8, 23));
  EXPECT_EQ(bits_of(nan), 0xFF800001u);
  nan.self_neg();
  EXPECT_EQ(bits_of(nan), 0xFF800001u);
  // The inner handler checks the message and rethrows, so that the outer macro still sees the
  // exception type.
  EXPECT_THROW(
      {
        try {
          nan.to_float_str();
        } catch (const F::error& e) {
          EXPECT_STREQ(e.what(), "can't convert NaN to float str");
          throw;
        }
      },
      F::error);
  F inf = make(0x7F800000, Fmt(8, 23));
  try {
    inf.to_float_str();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "can't convert Infinity to float str");
  }
  // Classification and special values of a number-held format.
  F x(Fmt(5, 10), F::ROUND_EVEN);
  EXPECT_TRUE(x.is_zero());
  x.self_inf(true);
  EXPECT_TRUE(x.is_inf() && x.get_sign());
  EXPECT_EQ(x.get_bits(), QNumber(0xFC00));
  x.self_nan();
  EXPECT_EQ(x.get_bits(), QNumber(0xFC01));
  EXPECT_TRUE(x.is_nan() && !x.is_normal());
  x.self_zero(true);
  EXPECT_EQ(x.get_bits(), QNumber(0x8000));
  // Pattern 1 has exponent field 0 and is subnormal; 0x0400 is the first pattern with field 1 and
  // so the smallest normal value.
  x = make(0x0001, Fmt(5, 10));
  EXPECT_TRUE(x.is_subnormal());
  x = make(0x0400, Fmt(5, 10));
  EXPECT_TRUE(x.is_normal());
  F y(Fmt(11, 52), F::ROUND_EVEN);
  y.self_inf(false);
  EXPECT_EQ(bits_of(y), 0x7FF0000000000000u);
  y.next_representable(false);
  EXPECT_EQ(bits_of(y), 0x7FEFFFFFFFFFFFFFu);
  y.next_representable(true);
  EXPECT_EQ(bits_of(y), 0x7FF0000000000000u);
}

TEST(IEEEFloat, ArithmeticEdgeCases) {
  Fmt h(5, 10);
  auto num = [&](long n, long d, F::rounding_mode rm = F::ROUND_EVEN) { return F::from_number(QNumber(n, d), h, rm); };
  F r = num(1, 2);
  // A half in [0.5, 1) has steps of 1/2048, and 0.70710678 * 2048 is about 1448.15, so the root
  // rounds to 1448/2048 = 181/256.
  EXPECT_EQ(r.sqrt().to_number(), QNumber(181, 256));  // 0.70703125
  r = num(2, 1);
  EXPECT_EQ(r.sqrt().to_number(), QNumber(181, 128));  // 1.4140625
  r = make(0x8000, h);
  EXPECT_EQ(bits_of(r.sqrt()), 0x8000u);
  r = num(-1, 1);
  EXPECT_EQ(bits_of(r.sqrt()), 0xFC01u);
  for (F::rounding_mode rm : modes) {
    F x = num(3, 4, rm);
    x -= num(3, 4);
    EXPECT_EQ(bits_of(x), rm == F::ROUND_MINUS_INF ? 0x8000u : 0u);
    F z = make(0, h, rm);
    z += make(0x8000, h);
    EXPECT_EQ(bits_of(z), rm == F::ROUND_MINUS_INF ? 0x8000u : 0u);
    // 65504 is the largest half. Doubling it overflows to infinity in the nearest and upward
    // modes, while the other two stop at 0x7BFF.
    F big = num(65504, 1, rm);
    big += num(65504, 1);
    bool inf = rm == F::ROUND_EVEN || rm == F::ROUND_PLUS_INF;
    EXPECT_EQ(bits_of(big), inf ? 0x7C00u : 0x7BFFu);
    // Half of the smallest subnormal is a tie between patterns 0 and 1. Nearest takes the even 0,
    // and only rounding up keeps it non-zero.
    F tiny = make(1, h, rm);
    tiny /= num(2, 1);
    EXPECT_EQ(bits_of(tiny), rm == F::ROUND_PLUS_INF ? 1u : 0u);
  }
  Fmt s(8, 23);
  // One third times 2^25 is about 11184810.67. Toward plus infinity a negative number loses
  // magnitude, giving 11184810/2^25 = 5592405/2^24; toward minus infinity the magnitude becomes
  // 11184811/2^25.
  EXPECT_EQ(F::from_number(QNumber(-1, 3), s, F::ROUND_PLUS_INF).to_number(),
            QNumber(mpz_class(-5592405), mpz_class(16777216)));
  EXPECT_EQ(F::from_number(QNumber(-1, 3), s, F::ROUND_MINUS_INF).to_number(),
            QNumber(mpz_class(-11184811), mpz_class(33554432)));
  EXPECT_EQ(F::from_number(QNumber(1, 3), s, F::ROUND_PLUS_INF).to_number(),
            QNumber(mpz_class(11184811), mpz_class(33554432)));
  EXPECT_EQ(F::from_number(QNumber(1, 3), s, F::ROUND_ZERO).to_number(),
            QNumber(mpz_class(5592405), mpz_class(16777216)));

  EXPECT_EQ(make(0x80000000, s).to_number(), QNumber(0));
  EXPECT_EQ(make(0x3FC00000, s).to_number(), QNumber(3, 2));
  const struct {
    uint64_t bits;
    const char* msg;
  } bad[] = {{0x7FC00000, "can't convert NaN to a Number"}, {0xFF800000, "can't convert infinity to a Number"}};
  for (const auto& c : bad) {
    try {
      make(c.bits, s).to_number();
      ADD_FAILURE() << c.msg;
    } catch (const F::error& e) {
      EXPECT_STREQ(e.what(), c.msg);
    }
  }

  EXPECT_EQ(num(5, 2).to_integer(0), QNumber(2));
  EXPECT_EQ(num(7, 2).to_integer(0), QNumber(4));
  EXPECT_EQ(num(-5, 2, F::ROUND_MINUS_INF).to_integer(0), QNumber(-3));
  F q = round(num(-1, 4));
  EXPECT_EQ(bits_of(q), 0x8000u);
  F w = F::from_number(QNumber(3007, 10), s, F::ROUND_ZERO);
  // A non-zero width reduces the integer modulo 2^width: 300.7 truncates to 300, and 300 - 256 =
  // 44.
  EXPECT_EQ(w.to_integer(8), QNumber(44));
  EXPECT_EQ(make(3, s, F::ROUND_PLUS_INF).to_integer(8), QNumber(0));
  EXPECT_EQ(num(-5, 2, F::ROUND_EVEN).to_integer(8), QNumber(-2));
  // Negative results keep their sign instead of wrapping: -3.5 goes down to -4, not to 252.
  EXPECT_EQ(num(-7, 2, F::ROUND_MINUS_INF).to_integer(8), QNumber(-4));
  EXPECT_EQ(num(1000, 1).to_integer(4), QNumber(1000 % 16));

  // A mode outside the four: exact results pass, inexact ones fail.
  F bad_mode = num(1, 1);
  bad_mode.set_rounding_mode(static_cast<F::rounding_mode>(7));
  bad_mode += num(1, 1);
  EXPECT_EQ(bad_mode.to_number(), QNumber(2));
  try {
    bad_mode += make(1, h);
    ADD_FAILURE();
  } catch (const F::error& e) {
    EXPECT_STREQ(e.what(), "bad rounding mode: 7");
  }
  // Native formats round such a mode away from zero.
  F away = make(0x3F800000, s);
  away.set_rounding_mode(static_cast<F::rounding_mode>(7));
  // 0x33800000 is 2^-24, half a step above 1.0, where nearest-even would stay at 0x3F800000.
  away += make(0x33800000, s);
  EXPECT_EQ(bits_of(away), 0x3F800001u);

  // This is 1 + 2^-52, far less than half a binary32 step above 1. Narrowing upward still moves to
  // the next float; narrowing to nearest drops the bit, and widening again cannot bring it back.
  F wide = make(0x3FF0000000000001, Fmt(11, 52), F::ROUND_PLUS_INF);
  F narrow(wide);
  wide.set_format(s);
  EXPECT_EQ(bits_of(wide), 0x3F800001u);
  narrow.set_rounding_mode(F::ROUND_EVEN);
  narrow.set_format(s);
  EXPECT_EQ(bits_of(narrow), 0x3F800000u);
  narrow.set_format(Fmt(11, 52));
  EXPECT_EQ(bits_of(narrow), 0x3FF0000000000000u);
  EXPECT_EQ(narrow.get_repr(), F::REPR_FLOAT64);

  // Wide exponents: far-apart operands and the precision limit.
  Fmt huge(40, 10);
  F one = F::from_number(QNumber(1), huge, F::ROUND_EVEN);
  // The exponent of this subnormal is near -2^39, so an exact sum would need hundreds of billions
  // of bits. The addition has to settle the rounding without aligning the operands.
  F far = make(1, huge);
  one += far;
  EXPECT_EQ(one.to_float_str(), "1");
  F up = F::from_number(QNumber(1), huge, F::ROUND_PLUS_INF);
  up += far;
  // However small, the addend makes the sum inexact, so rounding up gives the next value after 1,
  // which is 1 + 1/1024.
  EXPECT_EQ(up.to_number(), QNumber(1025, 1024));
  try {
    // With 70 exponent bits the smallest subnormal has an exponent near -2^69, and the conversion
    // to an exact number must refuse rather than try to build it.
    make(1, Fmt(70, 3)).to_number();
    ADD_FAILURE();
  } catch (const F::error& e) {
    EXPECT_STREQ(e.what(), "reached limit on float precision");
  }
}

}  // namespace
