// Bit-vector constant folding: the documented cases at width 8, every
// operator against the reference evaluator up to width 6, and the integer
// conversions.

#include "bv_test_util.h"
#include "simplifier_test_util.h"

#include <functional>
#include <random>

namespace zolt::testutil {
namespace {

// The tests compare terms by pointer, so a fold passes only when the manager hands back the very
// term that make_bv_number gives for the expected value.
class BvFoldTest : public SimplifierTest {
 protected:
  const Term_* bv(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }
  const Term_* var(const char* name, unsigned long w) { return cnst(name, m.get_bv_type(w)); }
};

TEST_F(BvFoldTest, DocumentedCasesAtWidthEight) {
  // The term is built through a callable, so folding happens inside the checking loop. The
  // expected value is the unsigned reading of the eight result bits, so -3 is written as 253.
  struct Case {
    const char* what;
    std::function<const Term_*()> make;
    long expect;
  };
  auto b = [this](long v) { return bv(v, 8); };
  // Results are reduced modulo 256: 200 + 100 = 300 gives 44, and -300 + 512 gives 212. Signed
  // operands are written unsigned as well, 249 for -7 and 254 for -2. Signed division truncates
  // toward zero, so -7 by 2 is -3, or 253. The quotient of -128 by -1 would be 128, which wraps
  // back to the pattern of -128.
  std::vector<Case> cases = {
      {"200 + 100", [&] { return m.make_bv_add(b(200), b(100)); }, 44},
      {"3 - 5", [&] { return m.make_bv_sub(b(3), b(5)); }, 254},
      {"16 * 16", [&] { return m.make_bv_mul(b(16), b(16)); }, 0},
      {"neg 0", [&] { return m.make_bv_neg(b(0)); }, 0},
      {"neg 1", [&] { return m.make_bv_neg(b(1)); }, 255},
      {"not 0", [&] { return m.make_bv_not(b(0)); }, 255},
      {"200 udiv 7", [&] { return m.make_bv_udiv(b(200), b(7)); }, 28},
      {"200 urem 7", [&] { return m.make_bv_urem(b(200), b(7)); }, 4},
      {"-7 sdiv 2", [&] { return m.make_bv_sdiv(b(249), b(2)); }, 253},
      {"7 sdiv -2", [&] { return m.make_bv_sdiv(b(7), b(254)); }, 253},
      {"-8 sdiv -2", [&] { return m.make_bv_sdiv(b(248), b(254)); }, 4},
      {"-128 sdiv -1", [&] { return m.make_bv_sdiv(b(128), b(255)); }, 128},
      {"-7 srem 2", [&] { return m.make_bv_srem(b(249), b(2)); }, 255},
      {"7 srem -2", [&] { return m.make_bv_srem(b(7), b(254)); }, 1},
      {"1 << 8", [&] { return m.make_bv_lshl(b(1), b(8)); }, 0},
      {"1 << 7", [&] { return m.make_bv_lshl(b(1), b(7)); }, 128},
      {"128 >> 9", [&] { return m.make_bv_lshr(b(128), b(9)); }, 0},
      {"128 ashr 1", [&] { return m.make_bv_ashr(b(128), b(1)); }, 192},
      {"128 ashr 8", [&] { return m.make_bv_ashr(b(128), b(8)); }, 255},
      {"128 ashr 200", [&] { return m.make_bv_ashr(b(128), b(200)); }, 255},
      {"64 ashr 8", [&] { return m.make_bv_ashr(b(64), b(8)); }, 0},
      {"int2bv(-1)", [&] { return m.make_int_to_bv(8, num(-1)); }, 255},
      {"int2bv(256)", [&] { return m.make_int_to_bv(8, num(256)); }, 0},
      {"int2bv(257)", [&] { return m.make_int_to_bv(8, num(257)); }, 1},
      {"int2bv(-300)", [&] { return m.make_int_to_bv(8, num(-300)); }, 212},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.make(), b(c.expect)) << c.what;
  }
  // Width 4 rotations, extraction, concatenation and extensions.
  EXPECT_EQ(m.make_bv_rotate_left(1, bv(9, 4)), bv(3, 4));
  // A rotation count is taken modulo the width: 4 is a full turn and 5 acts like 1, which takes
  // 1001 to 0011.
  EXPECT_EQ(m.make_bv_rotate_left(4, bv(9, 4)), bv(9, 4));
  EXPECT_EQ(m.make_bv_rotate_left(5, bv(9, 4)), bv(3, 4));
  EXPECT_EQ(m.make_bv_rotate_right(1, bv(9, 4)), bv(12, 4));
  // 171 is 10 * 16 + 11, so its upper four bits are 10. The concatenation below puts the two
  // halves together again.
  EXPECT_EQ(m.make_bv_extract(7, 4, b(171)), bv(10, 4));
  EXPECT_EQ(m.make_bv_concat(bv(10, 4), bv(11, 4)), b(171));
  // The sign bit of 1000 is set and fills the four new bits, giving 248. For 5, 0101, it is clear
  // and the value stays.
  EXPECT_EQ(m.make_bv_sign_extend(4, bv(8, 4)), b(248));
  EXPECT_EQ(m.make_bv_zero_extend(4, bv(8, 4)), b(8));
  EXPECT_EQ(m.make_bv_sign_extend(4, bv(5, 4)), b(5));
  EXPECT_EQ(m.make_bv_sign_extend(0, bv(5, 4)), bv(5, 4));
  // The result of bvcomp is a bit-vector of width 1, not a Boolean term.
  EXPECT_EQ(m.make_bv_comp(b(7), b(7)), bv(1, 1));
  // Comparisons: 200 is -56 read as signed.
  EXPECT_EQ(m.make_bv_ult(b(200), b(100)), m.get_false_term());
  EXPECT_EQ(m.make_bv_slt(b(200), b(100)), m.get_true_term());
  EXPECT_EQ(m.make_bv_ule(b(5), b(5)), m.get_true_term());
  EXPECT_EQ(m.make_bv_sle(b(5), b(5)), m.get_true_term());
  EXPECT_EQ(m.make_bv_ult(b(5), b(5)), m.get_false_term());
  EXPECT_EQ(m.make_bv_slt(b(5), b(5)), m.get_false_term());
  // Integer values of bit-vectors.
  EXPECT_EQ(m.make_int_from_sbv(b(255)), num(-1));
  EXPECT_EQ(m.make_int_from_ubv(b(255)), num(255));
}

TEST_F(BvFoldTest, DivisionByZeroStaysUnfolded) {
  const Term_* seven = bv(7, 8);
  const Term_* zero = bv(0, 8);
  for (auto make : {&TermManager::make_bv_udiv, &TermManager::make_bv_urem, &TermManager::make_bv_sdiv,
                    &TermManager::make_bv_srem}) {
    const Term_* t = (m.*make)(seven, zero);
    // Must stop the test on failure, because a folded numeral would have no children for the next
    // two lines to read.
    ASSERT_EQ(t->get_arity(), 2u) << t->to_str();
    EXPECT_EQ(t->get_child(0), seven);
    EXPECT_EQ(t->get_child(1), zero);
  }
}

// These widths are beyond the 64 bits of BvEval, so the expected values are written out as exact
// numbers.
TEST_F(BvFoldTest, WideValuesFoldExactly) {
  // 2^100 - 1 plus 1 wraps to 0 at width 100; at width 101 it does not.
  QNumber ones = BVNumber::pow2(100) - 1;
  EXPECT_EQ(m.make_bv_add(m.make_bv_number(ones, 100), m.make_bv_number(QNumber(1), 100)),
            m.make_bv_number(QNumber(0), 100));
  EXPECT_EQ(m.make_bv_add(m.make_bv_number(ones, 101), m.make_bv_number(QNumber(1), 101)),
            m.make_bv_number(BVNumber::pow2(100), 101));
  // 2^99 is the sign bit at width 100. Shifting by 98 copies it into bits 99 down to 1 and leaves
  // bit 0 clear, which is 2^100 - 2.
  EXPECT_EQ(m.make_bv_ashr(m.make_bv_number(BVNumber::pow2(99), 100), m.make_bv_number(QNumber(98), 100)),
            m.make_bv_number(ones - 1, 100));
}

// Every operator on constants against the reference evaluator: all operand
// pairs up to width 4, a random sample at widths 5 and 6.
TEST_F(BvFoldTest, FoldsAgreeWithReferenceEvaluator) {
  using Bin = const Term_* (TermManager::*)(const Term_*, const Term_*);
  // The names are more than labels: the loop below compares them to find the four divisions that
  // must stay unfolded for a zero divisor.
  const std::vector<std::pair<const char*, Bin>> binary = {
      {"bvadd", &TermManager::make_bv_add},     {"bvsub", &TermManager::make_bv_sub},
      {"bvmul", &TermManager::make_bv_mul},     {"bvudiv", &TermManager::make_bv_udiv},
      {"bvsdiv", &TermManager::make_bv_sdiv},   {"bvurem", &TermManager::make_bv_urem},
      {"bvsrem", &TermManager::make_bv_srem},   {"bvshl", &TermManager::make_bv_lshl},
      {"bvlshr", &TermManager::make_bv_lshr},   {"bvashr", &TermManager::make_bv_ashr},
      {"bvand", &TermManager::make_bv_and},     {"bvor", &TermManager::make_bv_or},
      {"bvxor", &TermManager::make_bv_xor},     {"bvult", &TermManager::make_bv_ult},
      {"bvule", &TermManager::make_bv_ule},     {"bvslt", &TermManager::make_bv_slt},
      {"bvsle", &TermManager::make_bv_sle},     {"bvcomp", &TermManager::make_bv_comp},
      {"concat", &TermManager::make_bv_concat},
  };
  // No variable values are needed, since the operands are numerals.
  BvEval eval(m);
  std::mt19937 rng(87);
  // Folded result against the reference value of the raw application.
  auto check = [&](const Term_* folded, const Term_* raw_term, bool by_zero) {
    // The raw term was built with simplification off, so pointer equality shows that the manager
    // left the division alone.
    if (by_zero) {
      EXPECT_EQ(folded, raw_term) << "division by zero folded: " << folded->to_str();
      return;
    }
    // Without this, a term that failed to fold would be evaluated against itself and pass.
    ASSERT_TRUE(m.is_number(folded->get_symbol()) || folded == m.get_true_term() || folded == m.get_false_term())
        << raw_term->to_str() << " gave " << folded->to_str();
    EXPECT_EQ(eval(folded), eval(raw_term)) << raw_term->to_str() << " gave " << folded->to_str();
  };
  for (unsigned w = 1; w <= 6; ++w) {
    const uint64_t n = uint64_t(1) << w;
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    if (w <= 4) {
      for (uint64_t a = 0; a < n; ++a) {
        for (uint64_t b = 0; b < n; ++b) {
          pairs.push_back({a, b});
        }
      }
    } else {
      for (int i = 0; i < 400; ++i) {
        // Braces evaluate their elements from left to right, so the fixed seed gives the same
        // pairs on each run.
        pairs.push_back({rng() % n, rng() % n});
      }
    }
    for (auto [a, b] : pairs) {
      const Term_* x = bv(static_cast<long>(a), w);
      const Term_* y = bv(static_cast<long>(b), w);
      // The plain applications, then each folded through the manager.
      std::vector<const Term_*> plain;
      // Runs parallel to plain: entry i tells whether plain[i] divides by zero.
      std::vector<bool> by_zero;
      {
        // Simplification is off until the end of this block, so the calls inside give raw
        // applications. The check loop must stay outside it, or nothing would fold.
        TermManager::SimplifySwitch off(m, false);
        for (auto& [name, make] : binary) {
          std::string op = name;
          plain.push_back((m.*make)(x, y));
          by_zero.push_back(b == 0 && (op == "bvudiv" || op == "bvsdiv" || op == "bvurem" || op == "bvsrem"));
        }
        plain.push_back(m.make_bv_neg(x));
        plain.push_back(m.make_bv_not(x));
        // The count runs past two full turns, to at most 2w + 1, in steps of 1 to 3 that depend on
        // b, so different pairs try different counts.
        for (unsigned long k = 0; k <= 2 * w + 1; k += (b % 3) + 1) {
          plain.push_back(m.make_bv_rotate_left(k, x));
          plain.push_back(m.make_bv_rotate_right(k, x));
        }
        for (unsigned long k = 0; k <= 3; ++k) {
          plain.push_back(m.make_bv_zero_extend(k, x));
          plain.push_back(m.make_bv_sign_extend(k, x));
        }
        for (unsigned long h = 0; h < w; ++h) {
          // The low index is reduced modulo h + 1 and so never exceeds the high one.
          plain.push_back(m.make_bv_extract(h, b % (h + 1), x));
        }
        // The unary operators were added to plain only, so the flags are padded to the same
        // length.
        by_zero.resize(plain.size(), false);
      }
      for (std::size_t i = 0; i < plain.size(); ++i) {
        const Term_* p = plain[i];
        std::vector<const Term_*> args(p->begin(), p->end());
        // Applying the same symbol to the same arguments with simplification on again is what
        // triggers the fold.
        check(m.make_term(p->get_symbol(), args), p, by_zero[i]);
      }
    }
  }
}

TEST_F(BvFoldTest, IntegerConversionPairs) {
  const Term_* x = var("x", 8);
  // With a variable inside there is no constant to fold. The pair of conversions becomes an
  // extension by 16 - 8 = 8 bits, signed or unsigned as the inner conversion was.
  EXPECT_EQ(m.make_int_to_bv(16, m.make_int_from_sbv(x)), m.make_bv_sign_extend(8, x));
  EXPECT_EQ(m.make_int_to_bv(16, m.make_int_from_ubv(x)), m.make_bv_zero_extend(8, x));
  // At equal width both readings of x agree modulo 256, so either pair gives x back.
  EXPECT_EQ(m.make_int_to_bv(8, m.make_int_from_sbv(x)), x);
  EXPECT_EQ(m.make_int_to_bv(8, m.make_int_from_ubv(x)), x);
  // Narrowing keeps the conversion.
  const Term_* narrow = m.make_int_to_bv(4, m.make_int_from_ubv(x));
  EXPECT_TRUE(m.is_int_to_bv(narrow->get_symbol()));
  const Term_* i = cnst("i", I);
  // An integer variable holds no inner conversion to cancel, so the application stays.
  EXPECT_TRUE(m.is_int_to_bv(m.make_int_to_bv(8, i)->get_symbol()));
}

}  // namespace
}  // namespace zolt::testutil
