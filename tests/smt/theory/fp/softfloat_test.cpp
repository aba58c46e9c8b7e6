// The software float against the host's own binary32/binary64 arithmetic in
// every rounding mode, plus the conventions the host does not share (NaN
// payloads, the default NaN, the rounding-mode argument).

#include "smt/terms/utils/softfloat.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace zolt::swflt;

namespace {

// The index is the mode number handed to the soft float, so the order is fixed: 0 nearest even, 1
// down, 2 up, 3 toward zero. Swapping two entries would compare each side under a different
// rounding.
const int softfloat_host_modes[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

// Holds the host in one rounding mode for the length of a scope. The destructor goes back to
// nearest rather than to the mode found on entry, so scopes of this type must not be nested. Only
// 0 to 3 are valid here.
struct HostMode {
  explicit HostMode(int mode) { std::fesetround(softfloat_host_modes[mode]); }
  ~HostMode() { std::fesetround(FE_TONEAREST); }
};

// Copies the bits, which keeps NaN payloads and the sign of zero; U and F must have the same size.
template <typename F, typename U>
F as_float(U u) {
  F f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

template <typename U, typename F>
U as_bits(F f) {
  U u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The host's flags are sticky, so this reports everything raised since the last feclearexcept.
// Call it right after the operation under test, before other host arithmetic can add to it.
unsigned host_flags() {
  int e = std::fetestexcept(FE_ALL_EXCEPT);
  unsigned f = 0;
  if (e & FE_INVALID) f |= float_flag_invalid;
  if (e & FE_DIVBYZERO) f |= float_flag_divbyzero;
  if (e & FE_OVERFLOW) f |= float_flag_overflow;
  if (e & FE_UNDERFLOW) f |= float_flag_underflow;
  if (e & FE_INEXACT) f |= float_flag_inexact;
  return f;
}

// Operands that reach every path: special values, values a few ulps around
// them, random patterns, and values with short significands and close
// exponents (exact ties, cancellation, carries).
template <typename U, int E, int M>
std::vector<U> operands(std::mt19937_64& rng, size_t n) {
  constexpr int NB = sizeof(U) * 8;
  const U sign = U(1) << (NB - 1);
  // For binary32 this is 255 << 23 = 0x7F800000, and one is 127 << 23 = 0x3F800000.
  const U inf = U((1 << E) - 1) << M;
  const U one = U((1 << (E - 1)) - 1) << M;
  // Adding or subtracting 1 steps to the neighbouring float, so inf - 1 is the largest finite
  // value and (1 << M) - 1 the largest subnormal. inf | 1 is a signalling NaN, while the entry
  // with bit M - 1 set is a quiet one. A step of 1 << M doubles or halves one.
  std::vector<U> base = {0,
                         1,
                         2,
                         3,
                         (U(1) << M) - 1,
                         U(1) << M,
                         (U(1) << M) + 1,
                         inf - 1,
                         inf - 2,
                         inf,
                         inf | 1,
                         inf | (U(1) << (M - 1)),
                         one,
                         one + 1,
                         one - 1,
                         one + (U(1) << M),
                         one - (U(1) << M),
                         U(1) << (M - 1)};
  std::vector<U> out;
  // Both signs of all 18 base values always go in, so the result has at least 36 entries even for
  // a smaller n.
  for (U b : base) {
    out.push_back(b);
    out.push_back(b | sign);
  }
  std::uniform_int_distribution<int> kind(0, 3);
  while (out.size() < n) {
    U r = static_cast<U>(rng());
    switch (kind(rng)) {
      case 0:
        break;
      case 1:  // short significand near 1
        // The exponent lands 32 below to 31 above that of 1.0, and the low six bits of r become
        // the top six fraction bits. An offset of -1 with bits 100000 gives 0.5 * 1.5 = 0.75.
        r = (r & sign) | (one + (U(static_cast<int>(rng() % 64) - 32) << M)) | ((r & ((U(1) << 6) - 1)) << (M - 6));
        break;
      case 2:                           // near a special value
        r = base[rng() % base.size()];  // drawn before the offset
        // The offset runs from -2 to 2 and wraps in U: 0 with offset -2 becomes 0xFFFFFFFE in
        // binary32, a negative NaN.
        r = r + static_cast<U>(rng() % 5) - 2;
        r ^= (rng() & 1) ? sign : 0;
        break;
      default:  // subnormal or tiny
        // Keeps the fraction and the two lowest exponent bits, so the biased exponent is 0 to 3
        // and results easily fall into the subnormal range.
        r = (r & sign) | (r & ((U(1) << (M + 2)) - 1));
        break;
    }
    out.push_back(r);
  }
  return out;
}

// Any NaN matches any NaN, since payloads differ between host and library. Everything else is
// compared by bits, which tells -0 from +0 where == would not.
template <typename U, typename F>
bool same_result(U ours, F host) {
  if (std::isnan(host)) {
    return std::isnan(as_float<F>(ours));
  }
  return ours == as_bits<U>(host);
}

// Runs one operation on 600 * 120 operand pairs in each of the four modes and stops at the first
// mismatch, so a broken operation reports once. With with_flags false the exception flags are
// ignored and a zero result takes the sign of the first operand.
template <typename U, typename F, int E, int M, typename Ours, typename Host>
void check_binary(const char* name, Ours ours, Host host, bool with_flags) {
  std::mt19937_64 rng(12345);
  std::vector<U> xs = operands<U, E, M>(rng, 600);
  for (int mode = 0; mode < 4; ++mode) {
    HostMode hm(mode);
    for (U a : xs) {
      for (size_t j = 0; j < 120; ++j) {
        U b = xs[(a * 7 + j * 131 + rng()) % xs.size()];
        std::feclearexcept(FE_ALL_EXCEPT);
        // volatile makes the host operation happen at run time, under the current mode and after
        // the flags were cleared. A folded constant would be rounded to nearest and raise nothing.
        volatile F fa = as_float<F>(a), fb = as_float<F>(b);
        F r = host(fa, fb);
        if (!with_flags && r == 0) {
          // The library's remainder gets the sign of an exact zero
          // wrong in directed modes; IEEE gives it the dividend's.
          r = std::copysign(F(0), F(fa));
        }
        unsigned hf = host_flags();
        float_exception_flags = 0;
        U z = ours(a, b, mode);
        // With a NaN operand only the result is checked here; the flags for those cases are pinned
        // by the fixed table in SystemConventions.
        bool nan_operand = std::isnan(as_float<F>(a)) || std::isnan(as_float<F>(b));
        if (!same_result<U, F>(z, r) || (with_flags && !nan_operand && float_exception_flags != hf)) {
          ADD_FAILURE() << name << " mode " << mode << std::hex << " a=" << uint64_t(a) << " b=" << uint64_t(b)
                        << " ours=" << uint64_t(z) << " host=" << uint64_t(as_bits<U>(F(r))) << std::dec << " flags "
                        << unsigned(float_exception_flags) << " vs " << hf;
          return;
        }
      }
    }
  }
}

TEST(SoftFloat, Binary32AgreesWithHost) {
  using U = uint32_t;
  check_binary<U, float, 8, 23>(
      "add", float32_add, [](float a, float b) { return a + b; }, true);
  check_binary<U, float, 8, 23>(
      "sub", float32_sub, [](float a, float b) { return a - b; }, true);
  check_binary<U, float, 8, 23>(
      "mul", float32_mul, [](float a, float b) { return a * b; }, true);
  check_binary<U, float, 8, 23>(
      "div", float32_div, [](float a, float b) { return a / b; }, true);
  // An IEEE remainder is exact, so the rounding mode can show only in the sign of a zero, which
  // check_binary settles.
  check_binary<U, float, 8, 23>(
      "rem", [](U a, U b, int m) { return float32_rem(a, b, m); },
      [](float a, float b) { return std::remainder(a, b); }, false);
  // The second operand is drawn but unused. It still counts as an operand in check_binary, so a
  // NaN there leaves the flags of that draw uncompared.
  check_binary<U, float, 8, 23>(
      "sqrt", [](U a, U, int m) { return float32_sqrt(a, m); }, [](float a, float) { return std::sqrt(a); }, true);
}

TEST(SoftFloat, Binary64AgreesWithHost) {
  using U = uint64_t;
  check_binary<U, double, 11, 52>(
      "add", float64_add, [](double a, double b) { return a + b; }, true);
  check_binary<U, double, 11, 52>(
      "sub", float64_sub, [](double a, double b) { return a - b; }, true);
  check_binary<U, double, 11, 52>(
      "mul", float64_mul, [](double a, double b) { return a * b; }, true);
  check_binary<U, double, 11, 52>(
      "div", float64_div, [](double a, double b) { return a / b; }, true);
  check_binary<U, double, 11, 52>(
      "rem", [](U a, U b, int m) { return float64_rem(a, b, m); },
      [](double a, double b) { return std::remainder(a, b); }, false);
  check_binary<U, double, 11, 52>(
      "sqrt", [](U a, U, int m) { return float64_sqrt(a, m); }, [](double a, double) { return std::sqrt(a); }, true);
}

TEST(SoftFloat, ConversionsRoundToIntAndComparisonsAgreeWithHost) {
  std::mt19937_64 rng(777);
  std::vector<uint64_t> ds = operands<uint64_t, 11, 52>(rng, 20000);
  // Doubles near the binary32 range, its subnormals and its ties.
  for (int i = 0; i < 20000; ++i) {
    // Biased exponents 863 to 1162 stand for 2^-160 to 2^139, which passes both ends of binary32
    // (2^-149 to just under 2^128).
    int e = 1023 - 160 + static_cast<int>(rng() % 300);
    uint64_t frac = rng() & ((uint64_t(1) << 52) - 1);
    // Clearing 28 bits leaves 24 fraction bits, one more than binary32 holds. When that last bit
    // is set, a value in the normal range lies exactly halfway between two floats.
    if (i % 3 == 0) frac &= ~((uint64_t(1) << 28) - 1);
    ds.push_back((uint64_t(rng() & 1) << 63) | (uint64_t(e) << 52) | frac);
  }
  std::vector<uint32_t> fs = operands<uint32_t, 8, 23>(rng, 20000);
  for (int mode = 0; mode < 4; ++mode) {
    HostMode hm(mode);
    for (uint64_t d : ds) {
      std::feclearexcept(FE_ALL_EXCEPT);
      volatile double vd = as_float<double>(d);
      // Storing to a volatile forces the narrowing to be done before host_flags reads its effect.
      volatile float r = static_cast<float>(vd);
      unsigned hf = host_flags();
      float_exception_flags = 0;
      uint32_t z = float64_to_float32(d, mode);
      ASSERT_TRUE((same_result<uint32_t, float>(z, r))) << std::hex << d << " mode " << mode;
      if (!std::isnan(vd)) {
        ASSERT_EQ(hf, float_exception_flags) << std::hex << d;
      }
      // nearbyint follows the current host mode but never raises inexact, so only the value is
      // compared.
      volatile double ri = std::nearbyint(vd);
      ASSERT_TRUE((same_result<uint64_t, double>(float64_round_to_int(d, mode), ri)))
          << std::hex << d << " mode " << mode;
    }
    for (uint32_t f : fs) {
      volatile float vf = as_float<float>(f);
      volatile float ri = std::nearbyint(vf);
      ASSERT_TRUE((same_result<uint32_t, float>(float32_round_to_int(f, mode), ri)))
          << std::hex << f << " mode " << mode;
    }
  }
  // Widening is exact for every non-NaN float, hence no mode argument and no loop over modes.
  for (uint32_t f : fs) {
    volatile double wide = as_float<float>(f);
    ASSERT_TRUE((same_result<uint64_t, double>(float32_to_float64(f), wide))) << std::hex << f;
  }
  // Neighbours are compared, and since operands() pushes each base value next to its negative, the
  // first pair is +0 against -0. ds is longer than fs, so indexing it with i + 1 stays in range.
  for (size_t i = 0; i + 1 < fs.size(); ++i) {
    float a = as_float<float>(fs[i]), b = as_float<float>(fs[i + 1]);
    ASSERT_EQ(float32_lt(fs[i], fs[i + 1]), a < b);
    ASSERT_EQ(float32_le(fs[i], fs[i + 1]), a <= b);
    ASSERT_EQ(float32_eq(fs[i], fs[i + 1]), a == b);
    ASSERT_EQ(float32_lt_quiet(fs[i + 1], fs[i]), b < a);
    double c = as_float<double>(ds[i]), d = as_float<double>(ds[i + 1]);
    ASSERT_EQ(float64_lt(ds[i], ds[i + 1]), c < d);
    ASSERT_EQ(float64_le(ds[i], ds[i + 1]), c <= d);
    ASSERT_EQ(float64_eq_signaling(ds[i], ds[i + 1]), c == d);
    ASSERT_EQ(float64_le_quiet(ds[i + 1], ds[i]), d <= c);
  }
}

// One row of expected behaviour: flags must equal the whole flag word after the call, not merely
// be contained in it.
struct Case {
  uint32_t (*op)(uint32_t, uint32_t, int);
  uint32_t a, b;
  int mode;
  uint32_t result;
  unsigned flags;
};

TEST(SoftFloat, SystemConventions) {
  // 0xFF800001 is the default NaN. Mode 1 gives -0 for 1 - 1 and mode 2 gives +0. In the first row
  // with mode 5, 0x33800000 is 2^-24, half an ulp of 1.0: nearest even would return 0x3F800000,
  // while rounding away gives 0x3F800001.
  const Case cases[] = {
      {float32_add, 0x7F800000, 0xFF800000, 0, 0xFF800001, float_flag_invalid},
      {float32_sub, 0x3F800000, 0x3F800000, 1, 0x80000000, 0},
      {float32_sub, 0x3F800000, 0x3F800000, 2, 0x00000000, 0},
      {float32_div, 0x3F800000, 0x00000000, 0, 0x7F800000, float_flag_divbyzero},
      {float32_div, 0x00000000, 0x00000000, 0, 0xFF800001, float_flag_invalid},
      {float32_mul, 0x7F7FFFFF, 0x40000000, 0, 0x7F800000, 40},
      {float32_mul, 0x7F7FFFFF, 0x40000000, 1, 0x7F7FFFFF, 40},
      {float32_mul, 0x7F7FFFFF, 0x40000000, 3, 0x7F7FFFFF, 40},
      {float32_add, 0x7FC00000, 0x3F800000, 0, 0x7FC00000, 0},
      {float32_add, 0x7F800001, 0x3F800000, 0, 0x7FC00001, float_flag_invalid},
      // The default NaN is signalling: it comes out quietened.
      {float32_mul, 0xFF800001, 0x3F800000, 0, 0xFFC00001, float_flag_invalid},
      // Two quiet NaNs: the larger payload wins, then the smaller pattern.
      {float32_add, 0x7FC00001, 0xFFC00002, 0, 0xFFC00002, 0},
      {float32_add, 0xFFC00001, 0x7FC00001, 0, 0x7FC00001, 0},
      // Unknown modes round away from zero.
      {float32_add, 0x3F800000, 0x33800000, 5, 0x3F800001, float_flag_inexact},
      {float32_add, 0xBF800000, 0xB3800000, 5, 0xBF800001, float_flag_inexact},
      {float32_mul, 0x7F7FFFFF, 0x40000000, 5, 0x7F800000, 40},
  };
  for (const Case& c : cases) {
    // The library's flags accumulate as well, so each row starts from zero.
    float_exception_flags = 0;
    EXPECT_EQ(c.op(c.a, c.b, c.mode), c.result) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(float_exception_flags, c.flags) << std::hex << c.a << " " << c.b;
  }
  float_exception_flags = 0;
  // The root of -0 is -0; the other negative operands, -1 and -infinity, yield the default NaN.
  EXPECT_EQ(float32_sqrt(0x80000000, 0), 0x80000000u);
  EXPECT_EQ(float32_sqrt(0xBF800000, 0), 0xFF800001u);
  EXPECT_EQ(float32_sqrt(0xFF800000, 0), 0xFF800001u);
  EXPECT_EQ(float64_sqrt(0xBFF0000000000000, 0), 0xFFF0000000000001u);
  // The payload is aligned at the top of the fraction: bit 0 moves up 29 places to 0x20000000, and
  // the quiet bit is set. Narrowing shifts the other way, so a payload of 1 is lost and only the
  // quiet bit remains.
  EXPECT_EQ(float32_to_float64(0xFF800001), 0xFFF8000020000000u);
  EXPECT_EQ(float64_to_float32(0xFFF0000000000001, 0), 0xFFC00000u);
  // The operand is 1 + 2^-52: rounding up moves to the next float, nearest drops the excess.
  EXPECT_EQ(float64_to_float32(0x3FF0000000000001, 2), 0x3F800001u);
  EXPECT_EQ(float64_to_float32(0x3FF0000000000001, 0), 0x3F800000u);
  // 0.5 is a tie and goes to the even 0, 0.75 goes to 1, and -0.5 rounded down goes to -1.
  EXPECT_EQ(float32_round_to_int(0x3F000000, 0), 0x00000000u);
  EXPECT_EQ(float32_round_to_int(0x3F400000, 0), 0x3F800000u);
  EXPECT_EQ(float32_round_to_int(0xBF000000, 1), 0xBF800000u);
  EXPECT_FALSE(float32_lt(0x80000000, 0x00000000));
  EXPECT_TRUE(float32_le(0x80000000, 0x00000000));
  float_exception_flags = 0;
  // The same quiet NaN pair is unequal in both forms, but only the signalling form raises invalid.
  EXPECT_FALSE(float32_eq(0x7FC00000, 0x7FC00000));
  EXPECT_EQ(float_exception_flags, 0);
  EXPECT_FALSE(float32_eq_signaling(0x7FC00000, 0x7FC00000));
  EXPECT_EQ(float_exception_flags, float_flag_invalid);
  EXPECT_EQ(float32_make_nan(), 0xFF800001u);
  EXPECT_EQ(float64_make_inf(), 0x7FF0000000000000u);
  EXPECT_TRUE(float32_is_signaling_nan(float32_make_nan()));
  // Negation flips the sign bit alone, even on a signalling NaN, which is not quietened.
  EXPECT_EQ(float32_negate(0xFF800001), 0x7F800001u);
  EXPECT_EQ(float64_set_sign(0x3FF0000000000000, true), 0xBFF0000000000000u);
  // Counts the leading zeros of i as an 8-bit value: 0 gives 8, 1 gives 7, 0x10 gives 3 and 128
  // gives 0.
  for (int i = 0; i < 256; ++i) {
    int n = 0;
    while (n < 8 && !(i & (0x80 >> n))) ++n;
    ASSERT_EQ(countLeadingZerosHigh[i], n);
  }
}

}  // namespace
