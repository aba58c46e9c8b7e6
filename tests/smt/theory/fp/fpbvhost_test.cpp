// The encoder's operations on Float32 and Float64 constants against the
// host's own IEEE arithmetic in each rounding mode: the named edge cases,
// and random operands with zeros, subnormals, infinities and NaN weighted
// up (TELD_FP_HOST_ROUNDS per operator; 200 for Float32 and 100 for Float64
// by default).

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fp/fpbvencoder.h"

#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace zolt::fp {
namespace {

// Constants are encoded, folded down to a number and compared bit for bit with what the host's
// arithmetic gives for the same operands. HostFixture turns host values into literals of one
// manager and encodes them into a second, whose simplifier reduces each result to a single
// constant. One test walks through fixed cases, the other draws random operands for float and
// double. A rounding mode is an index from 0 to 3 shared by this array and rm(), so the two orders
// must match. NaN results are compared through one fixed pattern, since a host NaN may carry other
// bits.
const int kHostModes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};

class HostFixture : public ::testing::Test {
 protected:
  // Only the target manager simplifies. Without it an encoding would stay an expression over
  // constants and fold() would find no number to read.
  HostFixture() {
    dst.set_simplifier(&simp);
    dst.set_simplify_enabled(true);
  }
  // The simplifier is declared after dst and so is destroyed before it; unhooking it here keeps
  // dst from holding a dangling pointer.
  ~HostFixture() override { dst.set_simplifier(nullptr); }

  const Term_* rm(int i) {
    const Term_* modes[4] = {src.make_fprounding_even(), src.make_fprounding_zero(), src.make_fprounding_plus_inf(),
                             src.make_fprounding_minus_inf()};
    return modes[i];
  }
  // The bits are copied rather than the value converted, so the sign of zero and a NaN's payload
  // survive: 1.0 gives 0x3ff0000000000000. mpz_import reads one 8-byte word in host byte order,
  // whatever the width of long.
  static mpz_class bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    mpz_class z;
    mpz_import(z.get_mpz_t(), 1, 1, 8, 0, 0, &b);
    return z;
  }
  static mpz_class bits_of(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return mpz_class(static_cast<unsigned long>(b));
  }
  template <class T>
  const Term_* lit(T v) {
    // The operand's size picks the format as exponent and fraction widths: (8, 23) for four bytes,
    // otherwise (11, 52).
    const unsigned e = sizeof(T) == 4 ? 8 : 11, s = sizeof(T) == 4 ? 23 : 52;
    return src.make_fp_bits_number(QNumber(bits_of(v), mpz_class(1)), e, s);
  }
  // The folded encoding: a pattern, or 1 and 0 for true and false.
  mpz_class fold(const Term_* t) {
    // The encoding is retracted at once, so a later call does not find this term in the cache.
    // Constants need no fresh variables, hence no side constraints; a non-empty list means some
    // leaf was not a constant.
    const Term_* r = enc.get_bv_encoding(t, &side);
    enc.retract_upto(t);
    EXPECT_TRUE(side.empty()) << t->to_str();
    // Predicates fold to the Boolean constants, which are not numbers, so they have to be caught
    // before is_number.
    if (r == dst.get_true_term() || r == dst.get_false_term()) {
      return r == dst.get_true_term() ? 1 : 0;
    }
    QNumber q;
    EXPECT_TRUE(dst.is_number(r->get_symbol(), &q)) << "not folded: " << t->to_str();
    return q.to_mpq().get_num();
  }
  template <class T>
  static mpz_class canonical(T v) {
    // The one NaN of the encoding: sign 1, exponent all ones, fraction 1.
    if (std::isnan(v)) {
      // The Float64 pattern is put together from its high word, giving 0xfff0000000000001, so no
      // literal wider than 32 bits is needed.
      return sizeof(T) == 4 ? mpz_class(0xff800001ul) : (mpz_class(0xfff00000ul) << 32) + 1;
    }
    return bits_of(v);
  }

  Configuration cfg;
  TermManager src;
  TermManager dst;
  StdTermSimplifier simp{&dst};
  // Holds pointers to both managers and to cfg, so it has to be declared after them.
  FpBvEncoder enc{&src, &dst, &cfg.theory.fp};
  std::vector<const Term_*> side;
};

TEST_F(HostFixture, NamedEdgeCases) {
  const float inf = INFINITY, nan = NAN;
  const Term_* one = lit(1.0f);
  for (int i = 0; i < 4; ++i) {
    // An exact zero sum of opposite signs is +0, except toward minus infinity (index 3), where it
    // is -0. Comparing bits is what makes the difference visible, as the host's == treats both
    // zeros as equal.
    EXPECT_EQ(fold(src.make_fp_add(rm(i), one, lit(-1.0f))), bits_of(i == 3 ? -0.0f : 0.0f)) << i;
    EXPECT_EQ(fold(src.make_fp_add(rm(i), lit(-0.0f), lit(-0.0f))), bits_of(-0.0f)) << i;
    EXPECT_EQ(fold(src.make_fp_sub(rm(i), lit(0.0f), lit(0.0f))), bits_of(i == 3 ? -0.0f : 0.0f)) << i;
  }
  EXPECT_EQ(fold(src.make_fp_add(rm(0), lit(inf), lit(-inf))), canonical(nan));
  EXPECT_EQ(fold(src.make_fp_sub(rm(0), lit(inf), lit(inf))), canonical(nan));
  EXPECT_EQ(fold(src.make_fp_add(rm(0), lit(-inf), lit(5.0f))), bits_of(-inf));
  // Less than half an ulp above 1: the sticky bit decides.
  const float tiny = std::ldexp(1.0f, -25);
  // The spacing above 1 is 2^-23, so 2^-25 is a quarter of it: to nearest it vanishes, while
  // toward plus infinity any non-zero remainder moves the result to 0x3f800001.
  EXPECT_EQ(fold(src.make_fp_add(rm(0), one, lit(tiny))), bits_of(1.0f));
  EXPECT_EQ(fold(src.make_fp_add(rm(2), one, lit(tiny))), bits_of(std::nextafter(1.0f, 2.0f)));
  EXPECT_EQ(fold(src.make_fp_mul(rm(0), lit(0.0f), lit(inf))), canonical(nan));
  EXPECT_EQ(fold(src.make_fp_mul(rm(0), lit(-2.0f), lit(0.0f))), bits_of(-0.0f));
  // A non-zero number over zero is an infinity whose sign combines both operands' signs; zero over
  // zero has no value and becomes NaN.
  EXPECT_EQ(fold(src.make_fp_div(rm(0), lit(-3.0f), lit(0.0f))), bits_of(-inf));
  EXPECT_EQ(fold(src.make_fp_div(rm(0), lit(0.0f), lit(0.0f))), canonical(nan));
  EXPECT_EQ(fold(src.make_fp_div(rm(0), lit(3.0f), lit(-inf))), bits_of(-0.0f));
  // Negative zero is its own square root, whereas numbers below zero give NaN.
  EXPECT_EQ(fold(src.make_fp_sqrt(rm(0), lit(-0.0f))), bits_of(-0.0f));
  EXPECT_EQ(fold(src.make_fp_sqrt(rm(0), lit(-1.0f))), canonical(nan));
  EXPECT_EQ(fold(src.make_fp_sqrt(rm(0), lit(4.0f))), bits_of(2.0f));
  EXPECT_EQ(fold(src.make_fp_sqrt(rm(0), lit(inf))), bits_of(inf));
  // Each row is a mode index, an input and its integral value. Ties to even send 2.5 down to 2 but
  // 3.5 up to 4, -0.3 keeps its sign as -0, and 1e30 is already an integer and passes unchanged.
  const struct {
    int mode;
    float in, out;
  } integral[] = {{0, 2.5f, 2.0f}, {0, 3.5f, 4.0f},   {3, -2.5f, -3.0f}, {1, -2.5f, -2.0f}, {0, 0.75f, 1.0f},
                  {0, 0.5f, 0.0f}, {0, -0.3f, -0.0f}, {3, -0.3f, -1.0f}, {2, 0.3f, 1.0f},   {1, 1e30f, 1e30f}};
  for (const auto& c : integral) {
    EXPECT_EQ(fold(src.make_fp_round_to_int(rm(c.mode), lit(c.in))), bits_of(c.out)) << c.in << " " << c.mode;
  }
  // Narrowing: 1e300 overflows Float32.
  EXPECT_EQ(fold(src.make_fp_cast(8, 23, rm(0), lit(1e300))), bits_of(inf));
  // Toward zero, overflow stops at the largest finite value instead of infinity.
  EXPECT_EQ(fold(src.make_fp_cast(8, 23, rm(1), lit(1e300))), bits_of(3.40282347e38f));
  // The smallest Float32 subnormal is a normal number in Float64, so widening has to normalise the
  // fraction and adjust the exponent.
  EXPECT_EQ(fold(src.make_fp_cast(11, 52, rm(0), lit(std::ldexp(1.0f, -149)))), bits_of(std::ldexp(1.0, -149)));
  const Term_* b80 = src.make_bv_number(0x80, 8);
  EXPECT_EQ(fold(src.make_fp_from_ubv(8, 23, rm(0), b80)), bits_of(128.0f));
  EXPECT_EQ(fold(src.make_fp_from_sbv(8, 23, rm(0), b80)), bits_of(-128.0f));
  // 2^24 + 1 = 16777217 lies midway between the neighbouring floats 16777216 and 16777218: nearest
  // takes the even one, upward the larger.
  const Term_* big = src.make_bv_number(QNumber((1L << 24) + 1), 32);
  EXPECT_EQ(fold(src.make_fp_from_ubv(8, 23, rm(0), big)), bits_of(16777216.0f));
  EXPECT_EQ(fold(src.make_fp_from_ubv(8, 23, rm(2), big)), bits_of(16777218.0f));
  EXPECT_EQ(fold(src.make_fp_equal(lit(nan), lit(nan))), 0);
  EXPECT_EQ(fold(src.make_fp_equal(lit(0.0f), lit(-0.0f))), 1);
  EXPECT_EQ(fold(src.make_fp_lt(lit(-0.0f), lit(0.0f))), 0);
  EXPECT_EQ(fold(src.make_fp_le(lit(-0.0f), lit(0.0f))), 1);
  EXPECT_EQ(fold(src.make_fp_lt(lit(-3.0f), lit(-2.0f))), 1);
  EXPECT_EQ(fold(src.make_fp_lt(lit(-2.0f), lit(-3.0f))), 0);
  EXPECT_EQ(fold(src.make_fp_lt(lit(-inf), lit(inf))), 1);
  // With one NaN operand the minimum is the other operand, whichever side the NaN is on.
  EXPECT_EQ(fold(src.make_fp_min(lit(nan), one)), bits_of(1.0f));
  EXPECT_EQ(fold(src.make_fp_min(one, lit(nan))), bits_of(1.0f));
  EXPECT_EQ(fold(src.make_fp_neg(lit(nan))), canonical(nan));
  // Even abs leaves the canonical NaN with its sign bit set, and isneg below still answers false
  // for it.
  EXPECT_EQ(fold(src.make_fp_abs(lit(nan))), canonical(nan));
  EXPECT_EQ(fold(src.make_fp_abs(lit(-0.0f))), bits_of(0.0f));
  EXPECT_EQ(fold(src.make_fp_isneg(lit(-0.0f))), 1);
  EXPECT_EQ(fold(src.make_fp_ispos(lit(0.0f))), 1);
  EXPECT_EQ(fold(src.make_fp_isneg(lit(nan))), 0);
  EXPECT_EQ(fold(src.make_fp_issubnormal(lit(std::ldexp(1.0f, -149)))), 1);
  EXPECT_EQ(fold(src.make_fp_isnormal(lit(inf))), 0);
}

// An operation on values the compiler cannot see, so that it runs in the
// current rounding mode rather than folded early.
template <class T, class F>
T host_op(T a, T b, F f) {
  volatile T va = a, vb = b;
  // The volatile store completes the operation before the caller switches the rounding mode back,
  // and leaves the result in type T's own precision.
  volatile T r = f(va, vb);
  return r;
}

// One operator on host values: its term and its value in the current
// rounding mode.
template <class T>
struct HostOp {
  const char* name;
  bool boolean;
  // All operators share this signature so that one loop can drive them; unary ones ignore b and
  // comparisons ignore rm.
  std::function<const Term_*(TermManager&, const Term_* rm, const Term_* a, const Term_* b)> make;
  std::function<T(T, T)> host;  // a Boolean result as 1 or 0
};

template <class T>
std::vector<HostOp<T>> host_ops() {
  using M = TermManager;
  // Comparisons skip host_op because they do not round. With a NaN operand all three are false on
  // the host, so 0 is expected. nearbyint is used since it follows the current rounding mode.
  return {
      {"add", false, [](M& m, auto r, auto a, auto b) { return m.make_fp_add(r, a, b); },
       [](T a, T b) { return host_op(a, b, [](T x, T y) { return x + y; }); }},
      {"sub", false, [](M& m, auto r, auto a, auto b) { return m.make_fp_sub(r, a, b); },
       [](T a, T b) { return host_op(a, b, [](T x, T y) { return x - y; }); }},
      {"mul", false, [](M& m, auto r, auto a, auto b) { return m.make_fp_mul(r, a, b); },
       [](T a, T b) { return host_op(a, b, [](T x, T y) { return x * y; }); }},
      {"div", false, [](M& m, auto r, auto a, auto b) { return m.make_fp_div(r, a, b); },
       [](T a, T b) { return host_op(a, b, [](T x, T y) { return x / y; }); }},
      {"sqrt", false, [](M& m, auto r, auto a, auto) { return m.make_fp_sqrt(r, a); },
       [](T a, T b) { return host_op(a, b, [](T x, T) { return T(std::sqrt(x)); }); }},
      {"roundToIntegral", false, [](M& m, auto r, auto a, auto) { return m.make_fp_round_to_int(r, a); },
       [](T a, T b) { return host_op(a, b, [](T x, T) { return T(std::nearbyint(x)); }); }},
      {"lt", true, [](M& m, auto, auto a, auto b) { return m.make_fp_lt(a, b); },
       [](T a, T b) { return T(a < b ? 1 : 0); }},
      {"leq", true, [](M& m, auto, auto a, auto b) { return m.make_fp_le(a, b); },
       [](T a, T b) { return T(a <= b ? 1 : 0); }},
      {"eq", true, [](M& m, auto, auto a, auto b) { return m.make_fp_equal(a, b); },
       [](T a, T b) { return T(a == b ? 1 : 0); }},
  };
}

// A random operand: specials, subnormals and raw patterns.
template <class T>
T pick_operand(std::mt19937_64& rng) {
  {
    const T special[] = {T(0),
                         -T(0),
                         T(1),
                         T(-1),
                         T(0.5),
                         INFINITY,
                         -INFINITY,
                         NAN,
                         std::numeric_limits<T>::denorm_min(),
                         -std::numeric_limits<T>::denorm_min(),
                         std::numeric_limits<T>::min(),
                         std::numeric_limits<T>::max(),
                         -std::numeric_limits<T>::max(),
                         T(3),
                         T(2.5)};
    // A quarter of the draws are specials, a quarter subnormals and half raw bit patterns. The
    // subnormal factor is at most 100000, below 2^17, so the product is exact and stays under the
    // smallest normal number of either type.
    switch (rng() % 4) {
      case 0:
        return special[rng() % (sizeof special / sizeof special[0])];
      case 1: {
        // A subnormal.
        const T v = std::numeric_limits<T>::denorm_min() * T(rng() % 100000 + 1);
        return rng() % 2 ? v : -v;
      }
      default: {
        // Raw bits spread the exponents over the whole range, which arithmetic on uniform values
        // would not; a float takes just four of the eight bytes.
        uint64_t bits = rng();
        T v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
      }
    }
  }
}

template <class T>
class HostRandom : public HostFixture {};

using HostFpTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HostRandom, HostFpTypes);

TYPED_TEST(HostRandom, RandomOperandsAgreeWithTheHost) {
  using T = TypeParam;
  const char* env = std::getenv("TELD_FP_HOST_ROUNDS");
  // An unset or empty variable selects the default count. Text that is not a number reads as 0,
  // and then neither loop runs.
  const int rounds = env && *env ? std::atoi(env) : (sizeof(T) == 4 ? 200 : 100);
  // The seed is fixed, 4 or 8 by type, so a failure comes back with the same operands on the next
  // run.
  std::mt19937_64 rng(sizeof(T));
  for (const HostOp<T>& op : host_ops<T>()) {
    for (int i = 0; i < rounds; ++i) {
      const int mode = i % 4;
      const T a = pick_operand<T>(rng);
      const T b = pick_operand<T>(rng);
      // Only the host operation runs in the chosen mode. Nearest is restored before terms are
      // built and before an assertion can leave the test, so the mode never leaks out.
      std::fesetround(kHostModes[mode]);
      const T want = op.host(a, b);
      std::fesetround(FE_TONEAREST);
      const Term_* t = op.make(this->src, this->rm(mode), this->lit(a), this->lit(b));
      const mpz_class expected = op.boolean ? mpz_class(want != 0 ? 1 : 0) : this->canonical(want);
      ASSERT_EQ(this->fold(t), expected) << op.name << " " << a << " " << b << " mode " << mode;
    }
  }
  // Casts between the two formats and conversions from 64-bit integers.
  for (int i = 0; i < rounds; ++i) {
    const int mode = i % 4;
    const double d = pick_operand<double>(rng);
    const float f = pick_operand<float>(rng);
    // The random shift varies the magnitude while keeping the sign: a shift of 0 leaves a full
    // 64-bit value, which must be rounded, and a shift of 63 leaves 0 or -1.
    const int64_t n = static_cast<int64_t>(rng()) >> (rng() % 64);
    std::fesetround(kHostModes[mode]);
    // Volatile operands keep these conversions at run time, between the two fesetround calls.
    volatile double vd = d;
    volatile int64_t vn = n;
    volatile uint64_t vu = static_cast<uint64_t>(n);
    const float narrowed = static_cast<float>(vd);
    const T from_s = static_cast<T>(vn);
    // Not every compiler's unsigned 64-bit conversion rounds in the current
    // mode; a long double holds every 64-bit integer exactly, so the one
    // rounding left is the host's IEEE conversion.
    const T from_u = static_cast<T>(static_cast<long double>(vu));
    std::fesetround(FE_TONEAREST);
    const unsigned e = sizeof(T) == 4 ? 8 : 11, s = sizeof(T) == 4 ? 23 : 52;
    ASSERT_EQ(this->fold(this->src.make_fp_cast(8, 23, this->rm(mode), this->lit(d))), this->canonical(narrowed))
        << d << " mode " << mode;
    // Each Float32 value is exact in Float64, so one expected value, computed in nearest mode,
    // serves every rounding mode.
    ASSERT_EQ(this->fold(this->src.make_fp_cast(11, 52, this->rm(mode), this->lit(f))),
              this->canonical(static_cast<double>(f)))
        << f;
    // The same word feeds both conversions below: n = -1 becomes 64 one bits, read as -1 by the
    // signed conversion and as 2^64 - 1 by the unsigned one.
    const Term_* bv = this->src.make_bv_number(QNumber(mpz_class(static_cast<unsigned long>(n)), mpz_class(1)), 64);
    ASSERT_EQ(this->fold(this->src.make_fp_from_sbv(e, s, this->rm(mode), bv)), this->canonical(from_s))
        << n << " mode " << mode;
    ASSERT_EQ(this->fold(this->src.make_fp_from_ubv(e, s, this->rm(mode), bv)), this->canonical(from_u))
        << static_cast<uint64_t>(n) << " mode " << mode;
  }
}

}  // namespace
}  // namespace zolt::fp
