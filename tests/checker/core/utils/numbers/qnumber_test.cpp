/*
 * Checks exact rational numbers that live in a small form, a pair of 64-bit integers, and move to
 * a big GMP form when a result does not fit. Operations return new values or change their first
 * operand, and the tests look at both the value and the form it ended up in. Big expected values
 * are parsed from decimal text, since no integer literal could hold them. The last test covers the
 * BigNumber handles, which are freed by hand, while the other tests leave cleanup to a small
 * owning wrapper.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "checker/core/utils/QNumber.h"

namespace {

// Owns a QNumber for the length of a test.
struct Q {
  QNumber v;
  // Takes over x together with any GMP memory behind it; x must not be cleaned elsewhere.
  explicit Q(QNumber x) : v(x) {}
  ~Q() { QNumber_clean_gmp(&v); }
  // A copy would share the GMP memory and clean it a second time.
  Q(const Q&) = delete;
  // Lets &q be passed directly where the number functions expect a QNumber pointer.
  QNumber* operator&() { return &v; }
};

// Copies the printed digits into a string and frees the C buffer, which the caller owns.
std::string text(const QNumber* x, int base = 10) {
  char* s = QNumber_print_integer(x, base);
  std::string r = s;
  free(s);
  return r;
}

// Parses base 10 digits of any length. The result is built directly in the caller's variable, so
// the deleted copy constructor is no obstacle.
Q from_text(const char* t) {
  QNumber r = QNumber_from_nothing();
  EXPECT_EQ(QNumber_integer_from_string(t, nullptr, 10, &r), 0);
  return Q(r);
}

TEST(QNumberTest, SmallRationalsNormalise) {
  Q half(QNumber_from_two_longs(1, 2)), third(QNumber_from_two_longs(1, 3));
  Q sum(QNumber_operator_plus(&half, &third));
  EXPECT_FALSE(QNumber_big(&sum));
  EXPECT_EQ(sum.v.num, 5);
  EXPECT_EQ(sum.v.den, 6);
  Q sixth(QNumber_from_two_longs(1, 6));
  // 1/6 + 1/3 is 3/6 and has to be reduced to 1/2.
  Q s2(QNumber_operator_plus(&sixth, &third));
  EXPECT_EQ(s2.v.num, 1);
  EXPECT_EQ(s2.v.den, 2);
  // The sign belongs to the numerator and the denominator stays positive: 4/-6 becomes -2/3. Zero
  // has the single form 0/1.
  Q n(QNumber_from_two_longs(4, -6));
  EXPECT_EQ(n.v.num, -2);
  EXPECT_EQ(n.v.den, 3);
  Q z(QNumber_from_two_longs(0, -5));
  EXPECT_EQ(z.v.num, 0);
  EXPECT_EQ(z.v.den, 1);
}

TEST(QNumberTest, OverflowMovesToTheBigFormAndComparesAcrossForms) {
  Q max(QNumber_from_long(INT64_MAX)), one(QNumber_from_long(1));
  Q sum(QNumber_operator_plus(&max, &one));
  EXPECT_TRUE(QNumber_big(&sum));
  Q expected = from_text("9223372036854775808");
  EXPECT_TRUE(QNumber_operator_equals(&sum, &expected));
  EXPECT_TRUE(QNumber_operator_more_than(&sum, &max));
  EXPECT_EQ(QNumber_cmp(&max, &sum), -1);
  EXPECT_EQ(text(&sum), "9223372036854775808");

  Q minv(QNumber_from_two_longs(INT64_MIN + 1, 1));
  Q m1(QNumber_from_long(1));
  // The small form leaves out -2^63 although int64_t could hold it, so negating a small number
  // cannot overflow.
  QNumber_operator_self_minus(&minv, &m1);  // exactly -2^63: counted as overflow
  EXPECT_TRUE(QNumber_big(&minv));
  Q neg(QNumber_neg(&minv));
  EXPECT_TRUE(QNumber_operator_equals(&neg, &expected));

  // big - (small -5) = big + 5
  Q k(QNumber_from_long(-5));
  Q diff(QNumber_operator_minus(&sum, &k));
  Q exp2 = from_text("9223372036854775813");
  EXPECT_TRUE(QNumber_operator_equals(&diff, &exp2));

  // back to the small form where a result fits again
  Q shifted(BVQNumber_bit_right_shift(&sum, 10));
  // 2^63 shifted right by 10 is 2^53, which fits the small form; the shift by 0 has to keep it
  // there.
  Q back(BVQNumber_bit_left_shift(&shifted, 0));
  EXPECT_FALSE(QNumber_big(&back));
  EXPECT_EQ(back.v.num, INT64_C(1) << 53);
}

TEST(QNumberTest, ZeroProductsFloorDivmodAndGcd) {
  Q big = from_text("100000000000000000000001");
  Q zero(QNumber_from_nothing());
  Q bigint_zero(QNumber_operator_mul(&big, &zero));
  EXPECT_TRUE(QNumber_operator_equals(&bigint_zero, &zero));
  Q three(QNumber_from_long(3));
  // The digits of the dividend add up to 2, so 3 does not divide it and the quotient remains a big
  // fraction.
  Q frac(QNumber_operator_div(&big, &three));  // not an integer
  EXPECT_TRUE(QNumber_big(&frac));
  // Multiplying by zero brings even a big fraction back to the small form.
  QNumber_operator_self_mul(&frac, &zero);
  EXPECT_FALSE(QNumber_big(&frac));
  EXPECT_EQ(QNumber_sgn(&frac), 0);

  Q a(QNumber_from_long(-7)), b(QNumber_from_long(2));
  Q q(QNumber_from_nothing()), r(QNumber_from_nothing());
  // Division truncates toward zero, so -7 by 2 gives -3 with remainder -1. Floor rounds down
  // instead and takes -7/2 to -4.
  QNumber_divmod(&a, &b, &q, &r);
  EXPECT_EQ(q.v.num, -3);
  EXPECT_EQ(r.v.num, -1);
  Q h(QNumber_from_two_longs(-7, 2));
  Q f(QNumber_floor(&h));
  EXPECT_EQ(f.v.num, -4);

  Q negbig(QNumber_neg(&big));
  // The gcd with zero is the absolute value of the other operand, also for a negative big number.
  Q g(QNumber_gcd(&negbig, &zero));
  EXPECT_TRUE(QNumber_operator_equals(&g, &big));

  // -2^63 divided by -1 and -2^63 mod -1 take the big path instead of trapping
  Q mn = from_text("-9223372036854775808");
  Q m1(QNumber_from_long(-1));
  Q q2(QNumber_from_nothing()), r2(QNumber_from_nothing());
  QNumber_divmod(&mn, &m1, &q2, &r2);
  Q two63 = from_text("9223372036854775808");
  EXPECT_TRUE(QNumber_operator_equals(&q2, &two63));
  EXPECT_EQ(QNumber_sgn(&r2), 0);
}

TEST(QNumberTest, BitStringsIncludingNegativeSmallNumbers) {
  Q v(QNumber_from_long(255)), w(QNumber_from_long(256));
  EXPECT_TRUE(BVQNumber_fits(&v, 8));
  EXPECT_FALSE(BVQNumber_fits(&w, 8));
  EXPECT_TRUE(BVQNumber_fits(&w, 64));
  EXPECT_EQ(text(&v, 16), "FF");
  EXPECT_FALSE(BVQNumber_test_bit(&v, 64));

  // negative numbers: bits above 63 repeat the sign
  Q m(QNumber_from_long(-2));
  EXPECT_TRUE(BVQNumber_test_bit(&m, 64));
  EXPECT_TRUE(BVQNumber_test_bit(&m, 1000));
  EXPECT_FALSE(BVQNumber_test_bit(&m, 0));
  EXPECT_EQ(text(&m), "-2");        // a negative numerator prints as negative
  BVQNumber_set_bit(&m, 70, true);  // already set: nothing changes
  EXPECT_FALSE(QNumber_big(&m));
  EXPECT_EQ(m.v.num, -2);
  // Bit 70 of -2 is set through sign extension, so clearing it subtracts 2^70 and forces the big
  // form. Bit 71 still repeats the sign.
  BVQNumber_set_bit(&m, 70, false);  // -2 - 2^70
  EXPECT_TRUE(QNumber_big(&m));
  Q exp = from_text("-1180591620717411303426");
  EXPECT_TRUE(QNumber_operator_equals(&m, &exp));
  EXPECT_FALSE(BVQNumber_test_bit(&m, 70));
  EXPECT_TRUE(BVQNumber_test_bit(&m, 71));

  Q p(QNumber_from_long(1));
  // 1 + 2^63 is positive and exceeds the small range, so setting bit 63 must not turn the number
  // negative.
  BVQNumber_set_bit(&p, 63, true);
  EXPECT_TRUE(QNumber_big(&p));
  Q e2 = from_text("9223372036854775809");
  EXPECT_TRUE(QNumber_operator_equals(&p, &e2));

  Q sh(BVQNumber_bit_right_shift(&v, 100));
  EXPECT_EQ(sh.v.num, 0);
  Q neg8(QNumber_from_long(-8));
  // Right shifts round down: shifting every significant bit out leaves 0 for a positive number but
  // -1 for a negative one.
  Q sh2(BVQNumber_bit_right_shift(&neg8, 100));
  EXPECT_EQ(sh2.v.num, -1);
  Q pw(BVQNumber_pow2(70));
  size_t e = 0;
  EXPECT_TRUE(BVQNumber_is_pow2(&pw, &e));
  EXPECT_EQ(e, 70u);
  // In 8 bits, -8 is represented as 256 - 8 = 248.
  Q tc(BVQNumber_twos_complement(&neg8, 8));
  EXPECT_EQ(tc.v.num, 248);
}

TEST(QNumberTest, HeapHandlesAndTextConversion) {
  BigNumber a = BigNumber_make_number_from_unsigned_long_long(~0ULL);
  BigNumber p70 = BigNumber_pow2(70);
  unsigned long long u = 0;
  // 2^70 is too large for the target and saturates to all ones, yet the call reports success; the
  // result alone cannot reveal it.
  EXPECT_TRUE(BigNumber_to_unsigned_long_long(&p70, &u));
  EXPECT_EQ(u, ~0ULL);
  EXPECT_TRUE(BigNumber_to_unsigned_long_long(&a, &u));
  EXPECT_EQ(u, ~0ULL);
  BigNumber c = BigNumber_copy(&a);
  EXPECT_TRUE(BigNumber_equal(&a, &c));
  // Identity compares the handles, equality the numbers behind them, so a copy is equal but not
  // identical.
  EXPECT_FALSE(BigNumber_identity(&a, &c));
  EXPECT_FALSE(BigNumber_assign_number_from_string("12x", nullptr, 10, &c));
  EXPECT_TRUE(BigNumber_equal(&a, &c));  // untouched on failure
  EXPECT_FALSE(BigNumber_assign_number_from_string(nullptr, nullptr, 10, &c));
  EXPECT_TRUE(BigNumber_assign_number_from_string("ff", nullptr, 16, &c));
  char* t = BigNumber_print_as_number(&c, 10);
  EXPECT_STREQ(t, "255");
  free(t);
  BigNumber_free_number(&a);
  BigNumber_free_number(&p70);
  BigNumber_free_number(&c);
}

}  // namespace
