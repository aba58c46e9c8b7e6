/*
 * Checks fixed-width words: parsing from tokens, printing, wrapping arithmetic, shifts and
 * comparisons. One manager creates the words and returns the same pointer for the same width and
 * value, so most checks compare pointers and thereby test width and value together. A fixture
 * makes a fresh manager per test, and the words are not freed one by one. Readings as 64-bit
 * integers saturate for wider words, so extreme wide values are also checked through their printed
 * hexadecimal text.
 */
#include <gtest/gtest.h>

#include <string>

#include "checker/core/utils/WordNumber.h"

namespace {

class WordNumberTest : public ::testing::Test {
 protected:
  void SetUp() override { mgr = WordNumberMgr_create(nullptr); }
  void TearDown() override { WordNumberMgr_destroy(mgr); }

  // Parses a token that must be valid. On failure it reports the parser's message and returns
  // null, so callers that read the word should assert first.
  WordNumber_ptr parse(const char* token) {
    const char* err = nullptr;
    WordNumber_ptr w = WordNumberMgr_parsed_string_to_word_number(mgr, token, &err);
    EXPECT_NE(w, nullptr) << token << ": " << (err ? err : "");
    return w;
  }
  std::string parse_error(const char* token) {
    const char* err = nullptr;
    EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(mgr, token, &err), nullptr) << token;
    return err != nullptr ? err : "<none>";
  }
  // Builds the word of the given width and value, the usual way to write an expected result.
  WordNumber_ptr w(uint64_t v, int width) { return WordNumberMgr_integer_to_word_number(mgr, v, width); }
  static std::string str(WordNumber_ptr x, int base, bool s = false) { return WordNumber_to_based_string(x, base, s); }

  WordNumberMgr_ptr mgr = nullptr;
};

// Without a width, the digits determine it: one bit per binary digit, three per octal and four per
// hexadecimal, leading zeros included, so "0uh_0F" is 8 bits wide. Underscores between digits are
// skipped. A signed decimal may reach 128 in 8 bits, because that is the magnitude of the lowest
// value.
TEST_F(WordNumberTest, TokensParseToUniqueWords) {
  struct Case {
    const char* token;
    int width;
    uint64_t value;
  } cases[] = {
      {"0ub_1010", 4, 10},    {"0uh_0F", 8, 15},    {"0uo_17", 6, 15},
      {"0uh16_F_F", 16, 255}, {"0sd8_128", 8, 128}, {"0sh8_FF", 8, 255},
      {"0b_1", 1, 1},         {"0uD4_9", 4, 9},     {"0ud70_590295810358705651712", 70, ~0ULL},  // 2^69 reads saturated
  };
  for (const Case& c : cases) {
    WordNumber_ptr x = parse(c.token);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(WordNumber_get_width(x), c.width) << c.token;
    EXPECT_EQ(WordNumber_get_unsigned_value(x), c.value) << c.token;
  }
  EXPECT_EQ(parse("0uh8_FF"), parse("0ub8_11111111"));
  EXPECT_EQ(parse("0uh8_FF"), w(255, 8));
  // The same number at two widths makes two distinct words, which WordNumber_equal nevertheless
  // treats as equal.
  WordNumber_ptr a = parse("0ud8_5"), b = parse("0ud16_5");
  EXPECT_NE(a, b);
  EXPECT_TRUE(WordNumber_equal(a, b));
}

TEST_F(WordNumberTest, TokenErrors) {
  EXPECT_EQ(parse_error("0ud_5"), "decimal Word constant without width specifier");
  EXPECT_EQ(parse_error("0ud8_256"), "value of a Word constant 0ud8_256 is outside of its width");
  // The limit for a signed 8-bit decimal is 128, one above the largest positive value, so 129 is
  // the first to fail.
  EXPECT_EQ(parse_error("0sd8_129"), "value of a decimal Signed Word constant 0sd8_129 is outside of its width");
  EXPECT_EQ(parse_error("0ud0_0"), "width of a Word constant is out of range 1..16777215");
  EXPECT_EQ(parse_error("0ud3000000000_0"), "width of a Word constant is out of range 1..16777215");
  // A width no word can hold is refused before anything is allocated for
  // it (this one used to take gigabytes and half a minute).
  EXPECT_EQ(parse_error("0uh2147483647_1"), "width of a Word constant is out of range 1..16777215");
  EXPECT_EQ(parse_error("0ub16777216_1"), "width of a Word constant is out of range 1..16777215");
  // 16777215 is the widest width accepted, and the line before shows that one more is refused.
  WordNumber_ptr widest = parse("0ub16777215_1");
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(WordNumber_get_width(widest), WordNumber_max_width());
  // Here the width number itself is too large to convert, which is reported differently from a
  // width out of range.
  EXPECT_EQ(parse_error("0ud99999999999999999999_0"),
            "overflow or underflow in the width specifier of a Word constant");
  // The digit 2 is not binary.
  EXPECT_EQ(parse_error("0ub4_12"), "undefined error with a Word constant");
  // a token longer than the message buffer still fails with a usable text
  std::string longtok = "0ud8_" + std::string(400, '9');
  std::string e = parse_error(longtok.c_str());
  EXPECT_EQ(e.rfind("value of a Word constant 0ud8_999", 0), 0u);
  // The message pointer may be null, both when parsing succeeds and when it fails.
  EXPECT_NE(WordNumberMgr_parsed_string_to_word_number(mgr, "0ub4_1", nullptr), nullptr);
  EXPECT_EQ(WordNumberMgr_parsed_string_to_word_number(mgr, "0ud_5", nullptr), nullptr);
}

TEST_F(WordNumberTest, PrintingInEveryBaseRoundTrips) {
  WordNumber_ptr x = w(255, 8);
  EXPECT_EQ(str(x, 2), "0ub8_11111111");
  EXPECT_EQ(str(x, 8), "0uo8_377");
  EXPECT_EQ(str(x, 10), "0ud8_255");
  EXPECT_EQ(str(x, 16), "0uh8_FF");
  EXPECT_EQ(str(x, 16, true), "0sh8_FF");
  // Read as signed, 255 in 8 bits is -1. The minus goes before the whole token and the digits give
  // the magnitude, whereas signed hexadecimal in the line above keeps the bit pattern.
  EXPECT_EQ(str(x, 10, true), "-0sd8_1");
  EXPECT_EQ(str(w(128, 8), 10, true), "-0sd8_128");
  // In a 1-bit word the single bit is the sign, so 1 means -1.
  EXPECT_EQ(str(w(1, 1), 10, true), "-0sd1_1");
  EXPECT_EQ(str(w(0, 5), 2), "0ub5_0");
  for (int base : {2, 8, 10, 16}) {
    for (WordNumber_ptr v : {w(0, 3), w(5, 3), w(200, 9), WordNumberMgr_max_unsigned_value(mgr, 100)}) {
      std::string t = str(v, base);
      // Comparing pointers shows that the printed text preserves the width as well as the value,
      // even at 100 bits.
      EXPECT_EQ(parse(t.c_str()), v) << t;
    }
  }
}

// Results wrap to the operand width: 200 + 100 = 300 gives 300 - 256 = 44, and 16 * 17 = 272 gives
// 16.
TEST_F(WordNumberTest, Arithmetic) {
  EXPECT_EQ(WordNumberMgr_unary_minus(mgr, w(1, 8)), w(255, 8));
  EXPECT_EQ(WordNumberMgr_plus(mgr, w(200, 8), w(100, 8)), w(44, 8));
  EXPECT_EQ(WordNumberMgr_minus(mgr, w(3, 8), w(5, 8)), w(254, 8));
  EXPECT_EQ(WordNumberMgr_times(mgr, w(16, 8), w(17, 8)), w(16, 8));
  // 0xF9 is 249 unsigned, so half is 124 = 0x7C. Signed it is -7, and the quotient truncates to -3
  // = 0xFD.
  EXPECT_EQ(WordNumberMgr_unsigned_divide(mgr, w(0xF9, 8), w(2, 8)), w(0x7C, 8));
  EXPECT_EQ(WordNumberMgr_signed_divide(mgr, w(0xF9, 8), w(2, 8)), w(0xFD, 8));
  EXPECT_EQ(WordNumberMgr_signed_mod(mgr, w(0xF9, 8), w(2, 8)), w(0xFF, 8));
  // The remainder takes the sign of the dividend: 7 by -2 leaves 1, while -7 by 2 leaves -1.
  EXPECT_EQ(WordNumberMgr_signed_mod(mgr, w(7, 8), w(0xFE, 8)), w(1, 8));
  EXPECT_EQ(WordNumberMgr_signed_divide(mgr, w(0x80, 8), w(0xFF, 8)), w(0x80, 8));  // wraps
  EXPECT_EQ(WordNumberMgr_not(mgr, w(0x0F, 8)), w(0xF0, 8));
  // Implication works bit by bit as not-a or b: 0xF0 | 0x01 = 0xF1.
  EXPECT_EQ(WordNumberMgr_implies(mgr, w(0x0F, 8), w(0x01, 8)), w(0xF1, 8));
  EXPECT_EQ(WordNumberMgr_xnor(mgr, w(0x0F, 8), w(0x01, 8)), w(0xF1, 8));
  // The first operand supplies the high bits.
  EXPECT_EQ(WordNumberMgr_concatenate(mgr, w(1, 4), w(2, 4)), w(0x12, 8));
  // Both bounds are inclusive: bits 5 to 2 of 10110100 are 1101, a 4-bit word.
  EXPECT_EQ(WordNumberMgr_bit_select(mgr, w(0xB4, 8), 5, 2), w(0xD, 4));
}

TEST_F(WordNumberTest, ShiftsRotationsExtensions) {
  WordNumber_ptr x = w(0x81, 8);
  EXPECT_EQ(WordNumberMgr_signed_right_shift(mgr, x, 1), w(0xC0, 8));
  // Shifts by the width or more are allowed. A signed shift then leaves copies of the sign bit, an
  // unsigned one zero.
  EXPECT_EQ(WordNumberMgr_signed_right_shift(mgr, x, 8), w(0xFF, 8));
  EXPECT_EQ(WordNumberMgr_signed_right_shift(mgr, x, 20), w(0xFF, 8));
  EXPECT_EQ(WordNumberMgr_unsigned_right_shift(mgr, x, 9), w(0, 8));
  EXPECT_EQ(WordNumberMgr_left_shift(mgr, x, 1), w(0x02, 8));
  // Rotation counts are taken modulo the width, so 9 acts like 1 on 8 bits: 10000001 becomes
  // 00000011.
  EXPECT_EQ(WordNumberMgr_left_rotate(mgr, x, 9), w(0x03, 8));
  EXPECT_EQ(WordNumberMgr_left_rotate(mgr, x, 1), w(0x03, 8));
  EXPECT_EQ(WordNumberMgr_right_rotate(mgr, x, 1), w(0xC0, 8));
  // A negative count returns the word unchanged rather than rotating the other way.
  EXPECT_EQ(WordNumberMgr_right_rotate(mgr, x, -1), x);
  // The last argument is the number of bits added, not the final width. The top bit of 1001 is
  // copied into them.
  EXPECT_EQ(WordNumberMgr_signed_extend(mgr, w(9, 4), 4), w(0xF9, 8));
  EXPECT_EQ(WordNumberMgr_signed_extend(mgr, w(9, 4), 0), w(9, 4));
  EXPECT_EQ(WordNumberMgr_unsigned_extend(mgr, w(9, 4), 4), w(9, 8));
  EXPECT_EQ(WordNumberMgr_signed_right_shift(mgr, w(1, 1), 3), w(1, 1));
}

TEST_F(WordNumberTest, ReadingsAndComparisonsAtEveryWidth) {
  EXPECT_EQ(WordNumber_get_signed_value(w(255, 8)), -1);
  EXPECT_EQ(WordNumber_get_signed_value(w(~0ULL, 64)), -1);
  EXPECT_EQ(WordNumber_get_signed_value(w(5, 64)), 5);
  // extreme values are exact at widths above 64 too
  WordNumber_ptr umax = WordNumberMgr_max_unsigned_value(mgr, 100);
  WordNumber_ptr smax = WordNumberMgr_max_signed_value(mgr, 100);
  WordNumber_ptr smin = WordNumberMgr_min_signed_value(mgr, 100);
  // 100 bits are 25 hexadecimal digits. The signed extremes differ from this in the leading digit,
  // 7 or 8.
  EXPECT_EQ(str(umax, 16), "0uh100_FFFFFFFFFFFFFFFFFFFFFFFFF");
  EXPECT_EQ(str(smax, 16), "0uh100_7FFFFFFFFFFFFFFFFFFFFFFFF");
  EXPECT_EQ(str(smin, 16), "0uh100_8000000000000000000000000");
  EXPECT_EQ(WordNumberMgr_signed_integer_to_word_number(mgr, -1, 100), umax);
  EXPECT_EQ(WordNumberMgr_signed_integer_to_word_number(mgr, -1, 4), w(15, 4));
  EXPECT_EQ(WordNumber_get_signed_value(WordNumberMgr_signed_integer_to_word_number(mgr, -7, 100)), -7);
  // -2^99 does not fit 64 bits, so the signed reading is clamped to the nearest end of the range;
  // the maximum is clamped likewise.
  EXPECT_EQ(WordNumber_get_signed_value(smin), INT64_MIN);
  EXPECT_EQ(WordNumber_get_signed_value(smax), INT64_MAX);
  EXPECT_TRUE(WordNumber_signed_less(smin, smax));
  // Unsigned, the order of the two extremes is reversed: 2^99 - 1 is below 2^99.
  EXPECT_TRUE(WordNumber_unsigned_less(smax, smin));
  EXPECT_TRUE(WordNumber_signed_less(umax, w(0, 100)));
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_min_signed_value(mgr, 70)), ~0ULL);
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_max_signed_value(mgr, 8)), 127u);
  EXPECT_EQ(WordNumber_get_unsigned_value(WordNumberMgr_min_signed_value(mgr, 8)), 128u);

  WordNumber_ptr a = w(5, 8), b = w(5, 16);
  // The values are equal despite the different widths, so this fixes the tie: max returns the
  // first operand and min the second.
  EXPECT_EQ(WordNumber_max(a, b, false), a);
  EXPECT_EQ(WordNumber_min(a, b, false), b);
  EXPECT_TRUE(WordNumber_signed_less(w(0x80, 8), w(0x7F, 8)));
  EXPECT_TRUE(WordNumber_signed_less_or_equal(w(0xFF, 8), w(0xFF, 8)));
  EXPECT_TRUE(WordNumber_unsigned_greater(w(0x80, 8), w(0x7F, 8)));
  EXPECT_TRUE(WordNumber_unsigned_greater_or_equal(w(1, 8), w(1, 8)));
  EXPECT_TRUE(WordNumber_is_zero(w(0, 8)));
  EXPECT_TRUE(WordNumber_get_sign(w(0x80, 8)));
  // A word built from an integer has no source token to return.
  EXPECT_EQ(WordNumber_get_parsed_string(a), nullptr);
}

}  // namespace
