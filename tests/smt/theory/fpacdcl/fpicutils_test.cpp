// Neighbour steps, extreme values and split points of IEEE values: every
// value and pair of the small formats against the packed order written down
// independently and exact rationals, and the common formats against the
// host's nextafter, float.h limits and downward-rounded arithmetic.

#include "fpic_test_model.h"
#include "smt/theory/fpacdcl/fpicutils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>

using namespace zolt;
using namespace fpic_test;
using zolt::fp::utils::pick_mid_avg;
using zolt::fp::utils::pick_mid_packed;

namespace {

const Fmt binary32(8, 23), binary64(11, 52);

IEEEFloat f32(uint32_t bits) { return from_pattern(bits, binary32); }

IEEEFloat stepped(IEEEFloat x, bool up, bool through_zero) {
  if (up) {
    x.increment(through_zero);
  } else {
    x.decrement(through_zero);
  }
  return x;
}

template <class H>
auto host_bits(H x) {
  return std::bit_cast<std::conditional_t<sizeof(H) == 4, uint32_t, uint64_t>>(x);
}

// The steps of every pattern against the host's nextafter, in the host
// type H of the format.
template <class H>
void check_steps_against_host(const std::vector<uint64_t>& patterns, Fmt f) {
  for (uint64_t p : patterns) {
    const H h = std::bit_cast<H>(static_cast<decltype(host_bits(H()))>(p));
    for (bool through_zero : {false, true}) {
      IEEEFloat up = stepped(from_pattern(p, f), true, through_zero);
      IEEEFloat down = stepped(from_pattern(p, f), false, through_zero);
      if (std::isnan(h)) {
        EXPECT_TRUE(up.is_nan() && down.is_nan());
        continue;
      }
      H hu = through_zero && h == 0 && std::signbit(h) ? H(0) : std::nextafter(h, H(INFINITY));
      H hd = through_zero && h == 0 && !std::signbit(h) ? -H(0) : std::nextafter(h, -H(INFINITY));
      EXPECT_EQ(pattern(up), host_bits(hu)) << std::hex << p << " " << through_zero;
      EXPECT_EQ(pattern(down), host_bits(hd)) << std::hex << p << " " << through_zero;
    }
  }
}

// The expected packed split of two patterns, read off the packed line: half
// the distance up from the first operand, or one step when a comes first and
// half the distance is nothing.
uint64_t expected_packed_mid(const Layout& L, uint64_t a, uint64_t b) {
  a = L.canonical(a);
  b = L.canonical(b);
  if ((a | b) == L.sign_bit && a != b) {
    return 0;  // -0 and +0
  }
  if (a == b) {
    // The next value after a in the packed order; +infinity wraps to NaN.
    if (a == L.inf) {
      return L.nan;
    }
    if (a == L.sign_bit) {
      return 0;
    }
    return L.neg(a) ? a - 1 : a + 1;
  }
  bool a_first = L.key(a) < L.key(b);
  uint64_t lo = a_first ? a : b, hi = a_first ? b : a;
  u128 k = (L.pos(hi) - L.pos(lo)) / 2;
  if (a_first && k == 0) {
    k = 1;
  }
  return L.at(L.pos(lo) + k, L.neg(hi));
}

}  // namespace

TEST(FpIntervalSteps, ThroughZeroAndAtTheEnds) {
  struct Case {
    uint32_t in;
    bool up, through_zero;
    uint32_t out;
  };
  const Case cases[] = {
      {0x80000000, true, true, 0x00000000},   {0x80000000, true, false, 0x00000001},
      {0x00000000, true, true, 0x00000001},   {0x00000000, false, true, 0x80000000},
      {0x00000000, false, false, 0x80000001}, {0x80000000, false, true, 0x80000001},
      {0x80000001, true, true, 0x80000000},   {0x7F7FFFFF, true, false, 0x7F800000},
      {0x7F800000, true, true, 0x7F800000},   {0x7F800000, false, false, 0x7F7FFFFF},
      {0xFF800000, true, false, 0xFF7FFFFF},  {0xFF800000, false, true, 0xFF800000},
      {0xFF800001, true, true, 0xFF800001},   {0xFF800001, false, false, 0xFF800001},
  };
  for (const Case& c : cases) {
    IEEEFloat x = stepped(f32(c.in), c.up, c.through_zero);
    EXPECT_EQ(pattern(x), c.out) << std::hex << c.in << (c.up ? " up" : " down") << c.through_zero;
  }
}

class FpIntervalSmallFormat : public ::testing::TestWithParam<Fmt> {};

INSTANTIATE_TEST_SUITE_P(Table, FpIntervalSmallFormat, ::testing::ValuesIn(kSmallFormats),
                         [](const ::testing::TestParamInfo<Fmt>& i) { return format_name(i.param); });

// Through zero the steps walk the packed order; otherwise they skip the other
// zero, as next_representable does; NaN and the far infinity stay.
TEST_P(FpIntervalSmallFormat, StepsFollowThePackedOrder) {
  SmallModel M(GetParam());
  const size_t n = M.order.size();
  for (size_t i = 0; i < n; ++i) {
    const uint64_t p = M.order[i];
    const bool is_nan = i == 0, pos_inf = i + 1 == n, neg_inf = i == 1;
    uint64_t up_tz = is_nan || pos_inf ? p : M.order[i + 1];
    uint64_t down_tz = is_nan || neg_inf ? p : M.order[i - 1];
    uint64_t up = p == M.sign_bit ? 1 : up_tz;
    uint64_t down = p == 0 ? (M.sign_bit | 1) : down_tz;
    EXPECT_EQ(pattern(stepped(M.values[i], true, true)), up_tz) << i;
    EXPECT_EQ(pattern(stepped(M.values[i], false, true)), down_tz) << i;
    EXPECT_EQ(pattern(stepped(M.values[i], true, false)), up) << i;
    EXPECT_EQ(pattern(stepped(M.values[i], false, false)), down) << i;
    IEEEFloat nr = M.values[i];
    nr.next_representable(true);
    EXPECT_EQ(pattern(nr), up) << i;
    nr = M.values[i];
    nr.next_representable(false);
    EXPECT_EQ(pattern(nr), down) << i;
  }
}

TEST(FpIntervalSteps, AgreeWithHostNextafter) {
  std::mt19937_64 rng(172);
  std::vector<uint64_t> pats32 = {0,          0x80000000, 1,          0x80000001, 0x007FFFFF, 0x00800000,
                                  0x807FFFFF, 0x7F7FFFFF, 0x7F800000, 0xFF800000, 0xFF7FFFFF, 0x3F800000};
  std::vector<uint64_t> pats64 = {0,
                                  0x8000000000000000ULL,
                                  1,
                                  0x8000000000000001ULL,
                                  0x000FFFFFFFFFFFFFULL,
                                  0x0010000000000000ULL,
                                  0x7FEFFFFFFFFFFFFFULL,
                                  0x7FF0000000000000ULL,
                                  0xFFF0000000000000ULL,
                                  0xFFEFFFFFFFFFFFFFULL,
                                  0x3FF0000000000000ULL};
  for (int i = 0; i < 4000; ++i) {
    uint64_t r = rng();
    pats32.push_back(r & 0xFFFFFFFFu);
    pats64.push_back(rng());
  }
  check_steps_against_host<float>(pats32, binary32);
  check_steps_against_host<double>(pats64, binary64);
}

TEST(FpIntervalExtremes, LargestFiniteAndSubnormal) {
  // The host's limits for the machine formats.
  EXPECT_EQ(pattern(IEEEFloat::max_value(binary32)), 0x7F7FFFFFu);
  EXPECT_EQ(pattern(IEEEFloat::max_value(binary32)), host_bits(FLT_MAX));
  EXPECT_EQ(pattern(IEEEFloat::max_subnormal_value(binary32)), 0x007FFFFFu);
  EXPECT_EQ(pattern(IEEEFloat::max_subnormal_value(binary32)), host_bits(std::nextafterf(FLT_MIN, 0.0f)));
  EXPECT_EQ(pattern(IEEEFloat::max_subnormal_value(binary32)), host_bits(FLT_MIN - FLT_TRUE_MIN));
  EXPECT_EQ(pattern(IEEEFloat::max_value(binary64)), host_bits(DBL_MAX));
  EXPECT_EQ(pattern(IEEEFloat::max_subnormal_value(binary64)), host_bits(std::nextafter(DBL_MIN, 0.0)));
  EXPECT_EQ(IEEEFloat::max_value(Fmt(5, 10)).to_number(), QNumber(65504));
  // Every other format, against (2 - 2^-m) 2^bias and 2^(1-bias) (1 - 2^-m),
  // the number-held widths beyond a word included.
  const Fmt formats[] = {Fmt(2, 2), Fmt(3, 2), Fmt(2, 3), Fmt(4, 3), Fmt(5, 10), Fmt(15, 112), Fmt(20, 60)};
  for (const Fmt& f : formats) {
    const mpz_class one(1);
    const long bias = (1L << (f.exp_width - 1)) - 1;
    const mpq_class ulp_frac(one, one << f.mant_width);
    mpq_class largest = (2 - ulp_frac) * mpq_class(one << bias);
    mpq_class subnormal = (1 - ulp_frac) / mpq_class(one << (bias - 1));
    for (const IEEEFloat& x : {IEEEFloat::max_value(f), IEEEFloat::max_subnormal_value(f)}) {
      EXPECT_FALSE(x.get_sign()) << format_name(f);
      EXPECT_EQ(x.get_rounding_mode(), IEEEFloat::ROUND_EVEN) << format_name(f);
      EXPECT_EQ(x.get_format(), f);
    }
    EXPECT_EQ(IEEEFloat::max_value(f).to_number().to_mpq(), largest) << format_name(f);
    EXPECT_EQ(IEEEFloat::max_subnormal_value(f).to_number().to_mpq(), subnormal) << format_name(f);
    IEEEFloat next = IEEEFloat::max_value(f);
    next.increment(false);
    EXPECT_TRUE(next.is_inf()) << format_name(f);
    next = IEEEFloat::max_subnormal_value(f);
    next.increment(false);
    EXPECT_TRUE(next.is_normal()) << format_name(f);
  }
  EXPECT_THROW(IEEEFloat::max_value(Fmt()), IEEEFloat::error);
  EXPECT_THROW(IEEEFloat::max_subnormal_value(Fmt(8, 0)), IEEEFloat::error);
}

TEST(FpIntervalSplit, AverageCases) {
  const uint32_t one = 0x3F800000, two = 0x40000000, inf = 0x7F800000, ninf = 0xFF800000;
  struct Case {
    uint32_t x, y, out;
  };
  const Case cases[] = {
      {one, two, 0x3FC00000}, {two, one, 0x3FC00000}, {ninf, inf, 0},        {inf, inf, 0},
      {one, one + 1, one},    {one + 1, one, one},    {0, ninf, 0xFEFFFFFF},  // -max / 2: -max stands for -infinity
      {inf, 0, 0x7EFFFFFF},
  };
  for (const Case& c : cases) {
    IEEEFloat r = pick_mid_avg(f32(c.x), f32(c.y));
    EXPECT_EQ(pattern(r), c.out) << std::hex << c.x << " " << c.y;
    bool special = (c.x & 0x7FFFFFFF) == inf && (c.y & 0x7FFFFFFF) == inf;
    EXPECT_EQ(r.get_rounding_mode(), special ? IEEEFloat::ROUND_EVEN : IEEEFloat::ROUND_MINUS_INF);
  }
  // The operands' own rounding modes do not matter.
  IEEEFloat a = f32(one), b = f32(0x3F800003);
  a.set_rounding_mode(IEEEFloat::ROUND_PLUS_INF);
  b.set_rounding_mode(IEEEFloat::ROUND_PLUS_INF);
  EXPECT_EQ(pattern(pick_mid_avg(a, b)), 0x3F800001u);
  // A NaN operand hands over to the packed split.
  EXPECT_EQ(pattern(pick_mid_avg(f32(one), f32(0xFF800001))), pattern(pick_mid_packed(f32(one), f32(0xFF800001))));
}

TEST(FpIntervalSplit, PackedCases) {
  const uint32_t one = 0x3F800000, four = 0x40800000, nan = 0xFF800001, inf = 0x7F800000;
  struct Case {
    uint32_t a, b, out;
  };
  const Case cases[] = {
      {one, four, 0x40000000}, {four, one, 0x40000000}, {one, 0x40000000, 0x3FC00000}, {0xBF800000, one, 0},
      {0x80000000, 0, 0},      {0, 0x80000000, 0},      {one, one + 1, one + 1},       {one + 1, one, one},
      {one, one, one + 1},     {nan, nan, 0xFF800000},  {0x80000000, 0x80000000, 0},   {inf, inf, nan},
      {one, nan, 0xA0000001},  {nan, one, 0xA0000001},  {0xBF800000, nan, 0xDF800001}, {0x80000000, 1, 1},
      {1, 0x80000000, 0},
  };
  for (const Case& c : cases) {
    IEEEFloat r = pick_mid_packed(f32(c.a), f32(c.b));
    EXPECT_EQ(pattern(r), c.out) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(r.get_rounding_mode(), IEEEFloat::ROUND_EVEN);
  }
}

// Cases whose answer is the same in every format, the wide ones counted
// with unbounded integers among them.
TEST(FpIntervalSplit, PackedCasesInEveryWidth) {
  for (const Fmt& f : {binary32, binary64, Fmt(15, 112), Fmt(4, 3)}) {
    auto v = [&](long n) { return IEEEFloat::from_number(QNumber(n), f, IEEEFloat::ROUND_EVEN); };
    IEEEFloat nan(f, IEEEFloat::ROUND_EVEN), inf(f, IEEEFloat::ROUND_EVEN), minus_zero(f, IEEEFloat::ROUND_EVEN);
    nan.self_nan();
    inf.self_inf(false);
    minus_zero.self_zero(true);
    IEEEFloat minus_inf = inf, one_up = v(1);
    minus_inf.self_neg();
    one_up.packed_next(true);
    const std::string name = format_name(f);
    EXPECT_EQ(pick_mid_packed(v(1), v(4)).get_bits(), v(2).get_bits()) << name;
    EXPECT_EQ(pick_mid_packed(v(4), v(1)).get_bits(), v(2).get_bits()) << name;
    EXPECT_EQ(pick_mid_packed(v(-1), v(1)).get_bits(), v(0).get_bits()) << name;
    EXPECT_EQ(pick_mid_packed(minus_zero, minus_zero).get_bits(), v(0).get_bits()) << name;
    EXPECT_EQ(pick_mid_packed(nan, nan).get_bits(), minus_inf.get_bits()) << name;
    EXPECT_EQ(pick_mid_packed(inf, inf).get_bits(), nan.get_bits()) << name;
    EXPECT_EQ(pick_mid_packed(v(1), v(1)).get_bits(), one_up.get_bits()) << name;
    IEEEFloat low = pick_mid_packed(v(1), nan);
    EXPECT_TRUE(low.get_sign() && IEEEFloat::Packed(nan) < IEEEFloat::Packed(low) &&
                IEEEFloat::Packed(low) < IEEEFloat::Packed(v(1)))
        << name;
    EXPECT_EQ(pick_mid_avg(v(1), v(2)).to_number(), QNumber(3, 2)) << name;
  }
}

TEST(FpIntervalSplit, TwoFormatsAreRefused) {
  IEEEFloat x = IEEEFloat::max_value(binary32), y = IEEEFloat::max_value(binary64), z(Fmt(4, 3), IEEEFloat::ROUND_EVEN);
  EXPECT_THROW(pick_mid_packed(x, y), IEEEFloat::error);
  EXPECT_THROW(pick_mid_avg(x, y), IEEEFloat::error);
  EXPECT_THROW(pick_mid_packed(z, x), IEEEFloat::error);
  EXPECT_THROW(pick_mid_avg(IEEEFloat(), IEEEFloat()), IEEEFloat::error);
}

class FpIntervalSplitShard : public ::testing::TestWithParam<Shard> {};

INSTANTIATE_TEST_SUITE_P(Table, FpIntervalSplitShard, ::testing::ValuesIn(sharded_formats()), shard_name);

// Every pair of values: the packed split against the packed line, the
// average against exact values rounded down; both between the operands.
// The small formats' values and the differences and halves of two of them
// are exact in a double, which keeps the loop free of allocations.
TEST_P(FpIntervalSplitShard, SplitPointsOfEveryPair) {
  SmallModel M(GetParam().f);
  const size_t shard = GetParam().index, shards = GetParam().count;
  const size_t n = M.order.size();
  std::vector<double> value(n), finite;  // finite: by increasing value, one zero
  std::vector<size_t> place(2 * M.sign_bit);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t p = M.order[i];
    place[p] = i;
    if (!M.is_nan(p) && M.mag(p) != M.inf) {
      ASSERT_EQ(mpq_class(M.value(p).get_d()), M.value(p));
      value[i] = M.value(p).get_d();
      if (p != M.sign_bit) {
        finite.push_back(value[i]);
      }
    }
  }
  auto round_down = [&](double q) { return *(std::upper_bound(finite.begin(), finite.end(), q) - 1); };
  const double largest = finite.back();
  for (size_t i = shard; i < n; i += shards) {
    for (size_t j = 0; j < n; ++j) {
      const uint64_t a = M.order[i], b = M.order[j];
      const uint64_t packed = pattern(pick_mid_packed(M.values[i], M.values[j]));
      ASSERT_EQ(packed, expected_packed_mid(M, a, b)) << i << " " << j;
      const IEEEFloat avg_value = pick_mid_avg(M.values[i], M.values[j]);
      const uint64_t avg = pattern(avg_value);
      const u128 lo = std::min(M.key(a), M.key(b)), hi = std::max(M.key(a), M.key(b));
      if (i != j) {
        ASSERT_TRUE(lo <= M.key(packed) && M.key(packed) <= hi) << i << " " << j;
        if ((a | b) != M.sign_bit) {  // both zeros split at +0, whichever comes first
          ASSERT_NE(packed, a) << i << " " << j;
        }
        ASSERT_TRUE(lo <= M.key(avg) && M.key(avg) <= hi) << i << " " << j;
      }
      if (M.is_nan(a) || M.is_nan(b)) {
        ASSERT_EQ(avg, packed);
        continue;
      }
      const bool a_inf = M.mag(a) == M.inf, b_inf = M.mag(b) == M.inf;
      if (a_inf && b_inf) {
        ASSERT_EQ(avg, 0u) << i << " " << j;
        continue;
      }
      double x = a_inf ? (M.neg(a) ? -largest : largest) : value[i];
      double y = b_inf ? (M.neg(b) ? -largest : largest) : value[j];
      if (x < y) {
        std::swap(x, y);
      }
      const double half = round_down(round_down(x - y) / 2);
      ASSERT_EQ(value[place[avg]], round_down(half + y)) << i << " " << j;
      ASSERT_EQ(avg_value.get_rounding_mode(), IEEEFloat::ROUND_MINUS_INF);
    }
  }
}

// The host's lower + (upper - lower) / 2 rounded downward, infinities as
// the largest finite values; the caller has set the downward rounding. False
// where the host has no such split (a NaN, or two infinities).
template <class H>
bool host_mid(H x, H y, H& mid) {
  if (std::isnan(x) || std::isnan(y) || (std::isinf(x) && std::isinf(y))) {
    return false;
  }
  // volatile keeps every operation at run time, under the rounding set.
  volatile H hi = x < y ? y : x, lo = x < y ? x : y;
  if (std::isinf(hi)) hi = std::numeric_limits<H>::max();
  if (std::isinf(lo)) lo = -std::numeric_limits<H>::max();
  volatile H d = hi - lo;
  volatile H h = d / H(2);
  volatile H m = h + lo;
  mid = m;
  return true;
}

// The machine formats: the average against the host's arithmetic rounded
// downward, the packed split against the packed line.
TEST(FpIntervalSplit, MachineFormatsAgreeWithHost) {
  std::mt19937_64 rng(26107);
  const int saved = std::fegetround();
  std::fesetround(FE_DOWNWARD);
  for (int i = 0; i < 3000; ++i) {
    uint64_t r1 = rng();
    uint64_t r2 = rng();
    // Often of one sign and binade, where the two splits differ least.
    if (i % 2) {
      r2 = (r1 & 0xFFFFFFFFFF000000ULL) | (r2 & 0xFFFFFF);
    }
    IEEEFloat a32 = f32(uint32_t(r1)), b32 = f32(uint32_t(r2));
    IEEEFloat a64 = from_pattern(r1, binary64), b64 = from_pattern(r2, binary64);
    EXPECT_EQ(pattern(pick_mid_packed(a32, b32)), expected_packed_mid(Layout(binary32), uint32_t(r1), uint32_t(r2)));
    EXPECT_EQ(pattern(pick_mid_packed(a64, b64)), expected_packed_mid(Layout(binary64), r1, r2));
    float mid32;
    if (host_mid(std::bit_cast<float>(uint32_t(r1)), std::bit_cast<float>(uint32_t(r2)), mid32)) {
      EXPECT_EQ(pattern(pick_mid_avg(a32, b32)), host_bits(mid32)) << std::hex << r1 << " " << r2;
    }
    double mid64;
    if (host_mid(std::bit_cast<double>(r1), std::bit_cast<double>(r2), mid64)) {
      EXPECT_EQ(pattern(pick_mid_avg(a64, b64)), host_bits(mid64)) << std::hex << r1 << " " << r2;
    }
  }
  std::fesetround(saved);
}
