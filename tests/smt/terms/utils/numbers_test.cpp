/*
 * Checks exact rationals (QNumber) and the bit-vector operations built on them (BVNumber). A
 * QNumber holds its value either in machine words or in a big GMP form, and much of the testing
 * asks whether both forms give the same values, order and hashes, and when one turns into the
 * other. Expected results come from hand-worked cases or from GMP itself. The helper big forces a
 * small value into the big form so that mixed operands can be tried.
 */
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>
#include <string>

namespace {

using zolt::BVNumber;
using zolt::QNumber;

QNumber big(long n, long d = 1) {
  QNumber q(n, d);
  // The value is normalised in words first, so the result is a big-form number that would also fit
  // in words.
  q.make_big();
  return q;
}

QNumber parse(const std::string& s) { return QNumber::from_str(s); }

TEST(QNumber, NormalisationAndText) {
  EXPECT_EQ(QNumber(6, -4).to_str(), "-3/2");
  EXPECT_EQ(QNumber(0, 5).to_str(), "0");
  EXPECT_EQ(QNumber(0, 5), QNumber(0));
  EXPECT_EQ(QNumber(42).to_str(), "42");
  EXPECT_EQ(QNumber(-7).to_str(), "-7");
  EXPECT_EQ(QNumber(1, 3).to_str(), "1/3");
  EXPECT_EQ(QNumber(-5, 2).to_str(), "-5/2");
  EXPECT_EQ(big(-5, 2).to_str(), "-5/2");
  EXPECT_EQ(big(10, -4).to_str(), "-5/2");
  // From GMP integers past the word, with the sign on the denominator.
  const mpz_class huge("100000000000000000000000000000");
  EXPECT_EQ(QNumber(mpz_class(-3), mpz_class(-huge)).to_str(), "3/" + huge.get_str());
  // 2 * 10^29 / -4 is -5 * 10^28, with the sign moved to the numerator.
  EXPECT_EQ(QNumber(huge * 2, mpz_class(-4)).to_str(), "-50000000000000000000000000000");
  std::ostringstream os;
  os << QNumber(-5, 2) << ' ' << big(7) << ' ' << QNumber(0);
  EXPECT_EQ(os.str(), "-5/2 7 0");
  EXPECT_EQ(QNumber(1, 3).to_float_str(3), "0.333");
  EXPECT_EQ(QNumber(-2).to_float_str(3), "-2.000");
  // The word form leaves out LONG_MIN, whose negation would not fit in a long.
  EXPECT_TRUE(QNumber(LONG_MIN).is_big());
  EXPECT_EQ(QNumber(LONG_MIN).to_str(), "-9223372036854775808");
}

TEST(QNumber, WordOverflowSwitchesToBigForm) {
  const long p62 = 1L << 62;
  QNumber a(p62);
  // 2^62 + 2^62 is 2^63, one more than LONG_MAX.
  a += QNumber(p62);
  EXPECT_TRUE(a.is_big());
  EXPECT_EQ(a.to_str(), "9223372036854775808");

  QNumber b(LONG_MAX);
  b += 1L;
  EXPECT_EQ(b.to_str(), "9223372036854775808");

  QNumber c(-LONG_MAX);
  c -= 1L;
  EXPECT_TRUE(c.is_big());  // -2^63 is not held in words
  EXPECT_EQ(c.to_str(), "-9223372036854775808");

  QNumber d(LONG_MAX, 3);
  d *= QNumber(LONG_MAX, 5);
  EXPECT_TRUE(d.is_big());
  // The product is LONG_MAX^2 / 15, so multiplying by 15 must give the exact square, with nothing
  // lost when the word overflowed.
  EXPECT_EQ(d * QNumber(15), QNumber(LONG_MAX) * QNumber(LONG_MAX));
  EXPECT_EQ(d / d, QNumber(1));

  QNumber e(1, LONG_MAX);
  // The denominators are consecutive and so coprime, which makes the common denominator their
  // product, close to 2^126.
  e += QNumber(1, LONG_MAX - 1);
  EXPECT_TRUE(e.is_big());
  // Arithmetic stays in the big form even when the value becomes small.
  e -= QNumber(1, LONG_MAX - 1);
  EXPECT_TRUE(e.is_big());
  EXPECT_EQ(e, QNumber(1, LONG_MAX));
  // ... except for multiplication by a small zero.
  e *= QNumber(0);
  EXPECT_FALSE(e.is_big());
  EXPECT_EQ(e.to_str(), "0");
}

// Small and big arithmetic agree with GMP on random operands near the
// overflow boundary.
TEST(QNumber, ArithmeticAgreesWithGmp) {
  std::mt19937_64 rng(7);
  // Mixes four ranges: -1000 to 999, either sign up to 63 bits, either sign up to 31 bits, and 1
  // to 2^31. Products of the middle sizes land near the word limit, and LONG_MIN cannot come up.
  auto pick = [&rng]() -> long {
    switch (rng() % 4) {
      case 0:
        return long(rng() % 2000) - 1000;
      case 1:
        return long(rng() >> 1) * ((rng() & 1) ? 1 : -1);
      case 2:
        return long(rng() % 0xFFFFFFFFUL) - 0x7FFFFFFFL;
      default:
        return long(rng() >> 33) + 1;
    }
  };
  for (int i = 0; i < 1500; ++i) {
    long an = pick(), ad = pick(), bn = pick(), bd = pick();
    // Zero denominators are replaced, and so is a zero numerator of b, because b is also used as a
    // divisor.
    if (ad == 0) ad = 1;
    if (bd == 0) bd = 3;
    if (bn == 0) bn = 5;
    // Bit 0 of form makes a big and bit 1 makes b big, so the four rounds cover each pairing of
    // forms.
    for (int form = 0; form < 4; ++form) {
      QNumber a(an, ad), b(bn, bd);
      if (form & 1) a.make_big();
      if (form & 2) b.make_big();
      mpq_class qa = a.to_mpq(), qb = b.to_mpq();
      EXPECT_EQ((a + b).to_mpq(), qa + qb);
      EXPECT_EQ((a - b).to_mpq(), qa - qb);
      EXPECT_EQ((a * b).to_mpq(), qa * qb);
      EXPECT_EQ((a / b).to_mpq(), qa / qb);
      EXPECT_EQ(a < b, qa < qb);
      EXPECT_EQ(a == b, qa == qb);
      // Parsing picks the word form whenever the value fits, while the sum may be in the big form,
      // so this compares hashes across forms.
      EXPECT_EQ((a + b).hash(), QNumber::from_str((a + b).to_str()).hash());
      QNumber acc(a);
      acc.self_addmul(a, b);
      EXPECT_EQ(acc.to_mpq(), qa + qa * qb);
      mpz_class fl;
      // GMP's fdiv rounds towards minus infinity, which is the rounding floor must have for
      // negative values as well.
      mpz_fdiv_q(fl.get_mpz_t(), qa.get_num_mpz_t(), qa.get_den_mpz_t());
      EXPECT_EQ(a.floor().to_mpq(), mpq_class(fl));
    }
  }
}

TEST(QNumber, FormsCompareAndHashAlike) {
  const QNumber pairs[][2] = {
      {QNumber(1, 2), big(1, 2)},
      {QNumber(-3), big(-3)},
      {QNumber(1L << 40, 3), big(1L << 40, 3)},  // needs more than 32 bits
      {QNumber(LONG_MAX), big(LONG_MAX)},
      {QNumber(0), big(0)},
  };
  for (const auto& p : pairs) {
    EXPECT_TRUE(p[0] == p[1]);
    EXPECT_TRUE(p[1] == p[0]);
    EXPECT_FALSE(p[0] < p[1]);
    EXPECT_FALSE(p[1] < p[0]);
    EXPECT_EQ(p[0].hash(), p[1].hash()) << p[0];
  }
  // A value that came back from an overflow hashes like its word form.
  QNumber v(LONG_MAX);
  // The step past LONG_MAX moves v to the big form, and coming back does not undo that, so a big
  // LONG_MAX is hashed without calling make_big.
  v += 1L;
  v -= 1L;
  EXPECT_TRUE(v.is_big());
  EXPECT_EQ(v.hash(), QNumber(LONG_MAX).hash());

  zolt::hsh::HashSet<QNumber, zolt::Hasher<QNumber>> set;
  set.insert(QNumber(1L << 40, 3));
  EXPECT_TRUE(set.find(big(1L << 40, 3)) != set.end());
  EXPECT_FALSE(parse("123456789012345678901234567890").hash() == parse("123456789012345678901234567891").hash());
  EXPECT_LT(QNumber(1, 2), big(2, 3));
  EXPECT_LT(big(-2, 3), QNumber(1, 2));
  EXPECT_LT(-1L, QNumber(0));
  EXPECT_TRUE(QNumber(3) <= 3L && QNumber(3) >= 3 && QNumber(3) == 3);
}

TEST(QNumber, FromStr) {
  struct Case {
    const char* text;
    const char* value;
    bool is_big;
  };
  // A missing number reads as 0, and text after a complete exponent is ignored, as in 1e3x. The
  // two values around 2^63 check where parsing switches to the big form, on both signs. 12.345 is
  // 12345/1000, reduced to 2469/200.
  const Case cases[] = {
      {"", "0", false},
      {"-", "0", false},
      {"007", "7", false},
      {"-0", "0", false},
      {"9223372036854775807", "9223372036854775807", false},
      {"9223372036854775808", "9223372036854775808", true},
      {"-9223372036854775807", "-9223372036854775807", false},
      {"-9223372036854775808", "-9223372036854775808", true},
      {"1.5", "3/2", false},
      {"-.25", "-1/4", false},
      {"3.", "3", false},
      {"1.5e3", "1500", false},
      {"15e3", "15000", false},
      {"1e-2", "1/100", false},
      {"2/4", "1/2", false},
      {"-7/21", "-1/3", false},
      {"1e3x", "1000", false},
      {"12.345", "2469/200", false},
      {"1E+2", "100", false},
      {"123456789012345678901234567890", "123456789012345678901234567890", true},
  };
  for (const Case& c : cases) {
    QNumber q = parse(c.text);
    EXPECT_EQ(q.to_str(), c.value) << c.text;
    EXPECT_EQ(q.is_big(), c.is_big) << c.text;
  }
  EXPECT_EQ(parse("1e400").to_mpq(), mpq_class(mpz_class("1" + std::string(400, '0'))));
}

TEST(QNumber, FromStrErrors) {
  // Oversized exponents are refused in both directions, as is an exponent after a fraction, while
  // 1e400 in the test above is still accepted.
  for (const char* bad : {"abc", "1/0", "1.2.3", "2e", "hello", "1/2e3", ".", "e5", "1e99999999999999999999",
                          "1e1000001", "1e-1000001", "5e9223372036854775807"}) {
    try {
      parse(bad);
      // This does not throw, so an accepted text is reported and the loop goes on to the next one.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const zolt::Exception& e) {
      EXPECT_EQ(e.get_msg(), std::string("invalid argument to Number::from_str: ") + bad);
    }
  }
}

TEST(QNumber, DivisionRemainderAndDecompositionIgnoreForm) {
  struct Case {
    long x, y, q, r;
  };
  // The quotient is cut towards zero and the remainder takes the sign of x, so that x = q * y + r:
  // for -7 and 2, -3 * 2 - 1 = -7. Flooring would give -4 and 1.
  const Case cases[] = {{-7, 2, -3, -1}, {7, 2, 3, 1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {6, 3, 2, 0}};
  for (const Case& c : cases) {
    for (int form = 0; form < 4; ++form) {
      QNumber x = (form & 1) ? big(c.x) : QNumber(c.x);
      QNumber y = (form & 2) ? big(c.y) : QNumber(c.y);
      QNumber q, r;
      x.divmod(y, q, r);
      EXPECT_EQ(q, QNumber(c.q)) << c.x << "/" << c.y << " form " << form;
      EXPECT_EQ(r, QNumber(c.r)) << c.x << "%" << c.y << " form " << form;
    }
  }
  for (bool b : {false, true}) {
    QNumber x = b ? big(-7, 2) : QNumber(-7, 2);
    // The integer part is returned and the fraction stays in x, again cut towards zero: -7/2
    // splits into -3 and -1/2.
    QNumber i = x.self_decompose();
    EXPECT_EQ(i, QNumber(-3));
    EXPECT_EQ(x, QNumber(-1, 2));
    QNumber y = b ? big(9, 4) : QNumber(9, 4);
    EXPECT_EQ(y.self_decompose(), QNumber(2));
    EXPECT_EQ(y, QNumber(1, 4));
  }
  // divmod may write into its own operand.
  QNumber x(17);
  QNumber r;
  // The quotient goes into the dividend itself, so the remainder must not be worked out from x
  // after it has been overwritten: 17 = 3 * 5 + 2.
  x.divmod(QNumber(5), x, r);
  EXPECT_EQ(x, QNumber(3));
  EXPECT_EQ(r, QNumber(2));
}

TEST(QNumber, FloorInverseNegationAbs) {
  EXPECT_EQ(QNumber(-7, 2).floor(), QNumber(-4));
  EXPECT_EQ(QNumber(7, 2).floor(), QNumber(3));
  EXPECT_EQ(QNumber(-3).floor(), QNumber(-3));
  EXPECT_EQ(big(-7, 2).floor(), QNumber(-4));
  // The inverse has to move the sign from the new denominator back to the numerator.
  EXPECT_EQ(QNumber(-2, 3).inv(), QNumber(-3, 2));
  EXPECT_EQ(big(-2, 3).inv(), QNumber(-3, 2));
  EXPECT_EQ(QNumber(5, 3).neg(), QNumber(-5, 3));
  EXPECT_EQ(zolt::abs(big(-5, 3)), QNumber(5, 3));
  EXPECT_EQ(QNumber(7, 3).get_num(), QNumber(7));
  EXPECT_EQ(big(7, 3).get_den(), QNumber(3));
  EXPECT_FALSE(big(7, 3).get_den().is_big());  // back to words
  EXPECT_THROW(QNumber(0).inv(), zolt::Exception);
  EXPECT_THROW(QNumber(1) / QNumber(0), zolt::Exception);
  EXPECT_THROW(QNumber(1, 0), zolt::Exception);
}

TEST(QNumber, AssignmentKeepsBigTargetsBig) {
  QNumber t = big(5);
  // Assignment changes the value but not the form of a big target, whereas a word-form target
  // takes on the big form when the source needs it, as s shows below.
  t = QNumber(3);
  EXPECT_TRUE(t.is_big());
  EXPECT_EQ(t, 3L);
  t = 9L;
  EXPECT_TRUE(t.is_big());
  EXPECT_EQ(t, 9L);
  QNumber s;
  s = big(4);
  EXPECT_TRUE(s.is_big());
  s = s;
  EXPECT_EQ(s, 4);
  QNumber c(s);
  EXPECT_TRUE(c.is_big());
}

TEST(QNumber, GcdLcmAndCache) {
  EXPECT_EQ(zolt::gcd(12L, -18L), 6);
  EXPECT_EQ(zolt::gcd(-5L, 0L), 5);
  EXPECT_EQ(zolt::gcd(0L, 0L), 0);
  EXPECT_EQ(zolt::gcd(QNumber(0), big(-6)), QNumber(6));
  // A zero operand hands back the other one's magnitude, big form included. Otherwise one
  // word-form operand is enough for a word-form result, as the next line shows.
  EXPECT_TRUE(zolt::gcd(QNumber(0), big(-6)).is_big());
  EXPECT_FALSE(zolt::gcd(QNumber(4), big(6)).is_big());
  EXPECT_TRUE(zolt::gcd(big(4), big(6)).is_big());
  EXPECT_EQ(zolt::gcd(big(4), big(6)), QNumber(2));
  EXPECT_EQ(zolt::lcm(QNumber(4), QNumber(-6)), QNumber(12));
  // Consecutive numbers are coprime, so the result is their product, just under 2^80.
  EXPECT_TRUE(zolt::lcm(QNumber(1L << 40), QNumber((1L << 40) - 1)).is_big());

  EXPECT_EQ(zolt::gcd(1023L, 1023L), 1023);
  // The table is indexed by first * 1024 + second, so this is its last entry, the same one as 1024
  // * 1024 - 1 below.
  EXPECT_EQ(zolt::gcd_cache[1023 * 1024 + 1023], 1023);
  zolt::gcd_cache[1023 * 1024 + 1023] = 77;  // a second call is answered from the table
  EXPECT_EQ(zolt::gcd(1023L, 1023L), 77);
  // The table outlives this test, so the planted value has to be taken out again or later calls
  // would return 77.
  zolt::gcd_cache[1023 * 1024 + 1023] = 1023;
  // 1024 is just past the table, so one reduction comes first: 1024 = 170 * 6 + 4. The pair 6 and
  // 4 is then looked up, and its result 2 is stored under both orders.
  EXPECT_EQ(zolt::gcd(1024L, 6L), 2);
  EXPECT_EQ(zolt::gcd_cache[1024 * 1024 - 1], 1023);  // untouched
  EXPECT_EQ(zolt::gcd_cache[6 * 1024 + 4], 2);
  EXPECT_EQ(zolt::gcd_cache[4 * 1024 + 6], 2);
}

TEST(QNumber, Fits) {
  // Widths are unsigned: 255 is the largest value of 8 bits and 256 needs a ninth.
  EXPECT_TRUE(QNumber(255).fits(8));
  EXPECT_FALSE(QNumber(256).fits(8));
  EXPECT_TRUE(QNumber(LONG_MAX).fits(64));
  EXPECT_TRUE(big(256).fits(9));
  EXPECT_FALSE(big(256).fits(8));
}

TEST(BVNumber, Operations) {
  // Taking 2^8 - 0 literally would give 256, which is outside the 8-bit range, so zero must map to
  // itself.
  EXPECT_EQ(BVNumber::neg(8, QNumber(0)), 0);
  EXPECT_EQ(BVNumber::neg(8, QNumber(1)), 255);
  EXPECT_EQ(BVNumber::twos_complement(QNumber(-1), 8), 255);
  EXPECT_EQ(BVNumber::twos_complement(QNumber(5), 8), 5);

  struct Div {
    long x, y, q;
  };
  // Operands and results are 8-bit patterns: 246 stands for -10 and 253 for -3. So 246 by 3 is -10
  // / 3, cut to -3 and written as 253, while 246 by 253 has two negative operands and gives 3.
  for (const Div& d : {Div{255, 1, 255}, Div{246, 3, 253}, Div{10, 253, 253}, Div{246, 253, 3}, Div{7, 2, 3}}) {
    QNumber out;
    BVNumber::sdiv(8, QNumber(d.x), QNumber(d.y), out);
    EXPECT_EQ(out, QNumber(d.q)) << d.x << " sdiv " << d.y;
  }

  QNumber out;
  // 129 * 2 = 258, which wraps to 258 - 256 = 2.
  BVNumber::lshl(8, QNumber(129), QNumber(1), out);
  EXPECT_EQ(out, 2);
  BVNumber::lshl(8, QNumber(1), QNumber(8), out);
  EXPECT_EQ(out, 0);
  BVNumber::lshl(100, QNumber(5), QNumber(98), out);  // 5 * 2^98 wraps to 2^98
  EXPECT_EQ(out, BVNumber::pow2(98));
  BVNumber::lshr(8, QNumber(200), QNumber(3), out);
  EXPECT_EQ(out, 25);
  // A shift by more than the width must give 0.
  BVNumber::lshr(8, QNumber(200), QNumber(9), out);
  EXPECT_EQ(out, 0);
  BVNumber::lshr(128, BVNumber::pow2(100), QNumber(90), out);
  EXPECT_EQ(out, 1024);

  EXPECT_EQ(BVNumber::count_leading_zeros(QNumber(1), 8), 7u);
  EXPECT_EQ(BVNumber::count_leading_zeros(QNumber(0), 8), 8u);
  // 256 takes nine bits, so the count stops at 0 instead of going to 8 - 9 = -1.
  EXPECT_EQ(BVNumber::count_leading_zeros(QNumber(256), 8), 0u);
  // 2^70 has 71 significant bits, and 128 - 71 = 57.
  EXPECT_EQ(BVNumber::count_leading_zeros(BVNumber::pow2(70), 128), 57u);

  EXPECT_FALSE(BVNumber::pow2(62).is_big());
  EXPECT_TRUE(BVNumber::pow2(63).is_big());
  EXPECT_EQ(BVNumber::pow2(63).to_str(), "9223372036854775808");
  QNumber p = big(0);
  BVNumber::pow2(3, p);
  EXPECT_TRUE(p.is_big());
  EXPECT_EQ(p, 8);

  QNumber x(5);
  EXPECT_TRUE(BVNumber::test_bit(x, 2));
  EXPECT_FALSE(BVNumber::test_bit(x, 1));
  // Positions past the word need a check of their own, since shifting a long by 100 is undefined
  // in C++.
  EXPECT_FALSE(BVNumber::test_bit(x, 100));
  BVNumber::set_bit(x, 70, true);
  EXPECT_TRUE(x.is_big());
  EXPECT_TRUE(BVNumber::test_bit(x, 70));
  BVNumber::set_bit(x, 70, false);
  EXPECT_EQ(x, 5);
  QNumber y(5);
  BVNumber::set_bit(y, 63, false);
  EXPECT_EQ(y, 5);
  // In two's complement -2^62 has bits 63 and 62 set, so clearing bit 62 leaves bit 63 alone.
  QNumber m(-(1L << 62));
  BVNumber::set_bit(m, 62, false);  // would be -2^63 in a word
  EXPECT_TRUE(m.is_big());
  EXPECT_EQ(m.to_str(), "-9223372036854775808");

  // 3 * 2^61 is still below 2^63, but 3 * 2^62 is not, so the result form changes between shifts
  // 61 and 62.
  BVNumber::bit_left_shift(QNumber(3), 61, out);
  EXPECT_FALSE(out.is_big());
  BVNumber::bit_left_shift(QNumber(3), 62, out);
  EXPECT_TRUE(out.is_big());
  EXPECT_EQ(out.to_mpq(), mpq_class(mpz_class(3) << 62));
  BVNumber::bit_left_shift(QNumber(1), 62, out);
  // Out was big after the previous shift, so this operation returns its target to words when the
  // result fits, unlike plain assignment.
  EXPECT_FALSE(out.is_big());
  EXPECT_EQ(BVNumber::bit_right_shift(QNumber(-8), 1), -4);
  // A shift by the full word width is undefined for a long, so it cannot be left to the machine
  // shift.
  EXPECT_EQ(BVNumber::bit_right_shift(QNumber(8), 64), 0);

  QNumber t(0x1FF);
  BVNumber::trim(t, 8);
  EXPECT_EQ(t, 0xFF);
  QNumber tb = BVNumber::pow2(80) + QNumber(6);
  BVNumber::trim(tb, 4);
  EXPECT_EQ(tb, 6);

  // The caller passes the same operation twice, once for words and once for GMP. Here 1100 xor
  // 1010 is 0110; the next call has an operand past the word and needs the GMP version, where 12
  // or 10 gives 14 below the untouched 2^70.
  BVNumber::bit_op(QNumber(12), QNumber(10), BVNumber::bit_xor_l, mpz_xor, out);
  EXPECT_EQ(out, 6);
  BVNumber::bit_op(BVNumber::pow2(70) + QNumber(12), QNumber(10), BVNumber::bit_or_l, mpz_ior, out);
  EXPECT_EQ(out, BVNumber::pow2(70) + QNumber(14));
}

}  // namespace
