// Floating-point constant folding: the documented cases, the conversions to
// bit-vectors near their bounds, and every fold of Float16 and Float32
// constants checked by an SMT solver on special and random values.

#include "bv_test_util.h"
#include "simplifier_test_util.h"

#include <functional>
#include <random>

namespace zolt::testutil {
namespace {

// Builds floating-point operations over constant operands and checks whether the term manager
// hands back a constant or leaves the application standing. The hand-written tests compare term
// pointers, so an expected equality means the very same shared term, not just an equal value. The
// solver test instead writes each fold as an SMT-LIB query with a description beside it, runs the
// queries as one script and pairs answers with descriptions by position.
class FpFoldTest : public SimplifierTest {
 protected:
  // Takes the raw pattern, sign bit on top. The width s leaves out the hidden bit, so Float32 is
  // (8, 23) here but (8, 24) in SMT-LIB text.
  const Term_* fp(long bits, std::size_t e = 8, std::size_t s = 23) {
    return m.make_fp_bits_number(QNumber(bits), e, s);
  }
  const Term_* value(long num, long den = 1, std::size_t e = 8, std::size_t s = 23) {
    return m.make_fp_rat_number(QNumber(num, den), e, s, m.make_fprounding_even());
  }
  const Term_* rne() { return m.make_fprounding_even(); }
  // Tests only for a leaf, so a free constant would pass too; use it on results of applications.
  bool folded(const Term_* t) { return t->get_arity() == 0; }

  static constexpr long kOddNaN = 0x7fc00001;  // a NaN other than the canonical one
  static constexpr long kPlusZero = 0, kMinusZero = 0x80000000L;
};

TEST_F(FpFoldTest, MinimumMaximumAndComparisons) {
  const Term_* one = value(1);
  const Term_* nan = m.make_fp_nan(8, 23);
  EXPECT_EQ(m.make_fp_min(nan, one), one);
  EXPECT_EQ(m.make_fp_min(one, nan), one);
  EXPECT_EQ(m.make_fp_max(nan, one), one);
  EXPECT_EQ(m.make_fp_min(nan, nan), nan);
  // The sign of a zero result is left open.
  for (auto make : {&TermManager::make_fp_min, &TermManager::make_fp_max}) {
    EXPECT_FALSE(folded((m.*make)(fp(kPlusZero), fp(kMinusZero))));
    EXPECT_FALSE(folded((m.*make)(fp(kMinusZero), fp(kPlusZero))));
  }
  EXPECT_EQ(m.make_fp_min(value(2), value(-3)), value(-3));
  EXPECT_EQ(m.make_fp_max(value(2), value(-3)), value(2));
  // Floating-point equality is not term identity: NaN differs from itself, while the two zeros are
  // distinct terms that compare equal.
  EXPECT_EQ(m.make_fp_equal(nan, nan), m.get_false_term());
  EXPECT_EQ(m.make_fp_equal(fp(kPlusZero), fp(kMinusZero)), m.get_true_term());
  EXPECT_EQ(m.make_fp_lt(nan, one), m.get_false_term());
  EXPECT_EQ(m.make_fp_le(one, nan), m.get_false_term());
  EXPECT_EQ(m.make_fp_le(one, one), m.get_true_term());
  // The sign bit decides for zeros, but a NaN is neither negative nor positive.
  EXPECT_EQ(m.make_fp_isneg(fp(kMinusZero)), m.get_true_term());
  EXPECT_EQ(m.make_fp_ispos(fp(kPlusZero)), m.get_true_term());
  EXPECT_EQ(m.make_fp_isneg(nan), m.get_false_term());
  EXPECT_EQ(m.make_fp_ispos(nan), m.get_false_term());
}

TEST_F(FpFoldTest, NaNPatterns) {
  // Declared outside the block so that the pattern outlives the switch, and the folds below run
  // after the switch has gone out of scope.
  const Term_* odd_nan;
  {
    // The checked constructor would make it the canonical NaN.
    TermManager::TypecheckSwitch raw_bits(m, false);
    odd_nan = fp(kOddNaN);
  }
  const Term_* canonical = m.make_fp_nan(8, 23);
  ASSERT_NE(odd_nan, canonical);
  // Negation must not just flip bit 31, which would give 0xffc00001: a NaN operand yields the
  // canonical NaN.
  EXPECT_EQ(m.make_fp_neg(odd_nan), canonical);
  EXPECT_EQ(m.make_fp_abs(odd_nan), canonical);
  // Reinterpreting the bits keeps the NaN's payload in both directions, unlike the arithmetic
  // folds above.
  EXPECT_EQ(m.make_fp_as_ieeebv(odd_nan), m.make_bv_number(QNumber(kOddNaN), 32));
  const Term_* back = m.make_fp_from_ieeebv(8, 23, m.make_bv_number(QNumber(kOddNaN), 32));
  QNumber bits;
  ASSERT_TRUE(m.is_number(back->get_symbol(), &bits));
  EXPECT_EQ(bits, QNumber(kOddNaN));
}

TEST_F(FpFoldTest, TheSquareRootOfANegativeNumberIsNaN) {
  // (fp #b1 #b0001 #b0101) of format (4, 4): a negative normal number.
  const Term_* neg = fp(0x115, 4, 4);
  const Term_* root = m.make_fp_sqrt(m.make_fprounding_plus_inf(), neg);
  EXPECT_EQ(m.make_fp_isnan(root), m.get_true_term());
  EXPECT_EQ(m.make_fp_issubnormal(root), m.get_false_term());
}

TEST_F(FpFoldTest, OperandOrderAndCasts) {
  const Term_* x = cnst("x", m.get_fp_type(8, 23));
  const Term_* r = cnst("r", m.get_fprounding_type());
  const Term_* c = value(3);
  // With x symbolic nothing can fold, so equal pointers show that both operand orders are built as
  // one term. Subtraction must keep its order.
  EXPECT_EQ(m.make_fp_add(rne(), x, c), m.make_fp_add(rne(), c, x));
  EXPECT_EQ(m.make_fp_mul(rne(), x, c), m.make_fp_mul(rne(), c, x));
  EXPECT_EQ(m.make_fp_equal(x, c), m.make_fp_equal(c, x));
  EXPECT_NE(m.make_fp_sub(rne(), x, c), m.make_fp_sub(rne(), c, x));
  // A symbolic rounding mode blocks the fold even though 3 + 3 is exact in every mode.
  EXPECT_FALSE(folded(m.make_fp_add(r, c, c)));
  // A cast to the operand's own format never rounds, so it vanishes whatever r is.
  EXPECT_EQ(m.make_fp_cast(8, 23, r, x), x);
  EXPECT_EQ(m.make_fp_from_sbv(8, 23, rne(), m.make_bv_number(QNumber(255), 8)), value(-1));
  EXPECT_EQ(m.make_fp_from_ubv(8, 23, rne(), m.make_bv_number(QNumber(255), 8)), value(255));
}

TEST_F(FpFoldTest, ConversionsToBitVectorsRoundBeforeTheRangeTest) {
  const Term_* rtp = m.make_fprounding_plus_inf();
  const Term_* rtn = m.make_fprounding_minus_inf();
  const Term_* rtz = m.make_fprounding_zero();
  struct Case {
    bool is_signed;
    const Term_* rm;
    long num, den;
    long expect;  // -1: not folded
  };
  // Expected values are unsigned 8-bit patterns, so a signed -128 is written 128 and a signed -1
  // is written 255. That leaves -1 free as the marker.
  const Case cases[] = {
      {true, rne(), 255, 2, -1},                                  // 127.5 rounds to 128, out of range
      {true, rtz, 255, 2, 127},                                   // 127.5 towards zero is 127
      {true, rne(), 1274, 10, 127}, {true, rne(), -257, 2, 128},  // -128.5 ties to -128
      {true, rtn, -257, 2, -1},                                   // -129
      {true, rtp, -257, 2, 128},    {true, rne(), -1, 1, 255},
      {false, rne(), -1, 4, 0},   // -0.25 rounds to -0, which is 0
      {false, rne(), -3, 4, -1},  // -0.75 rounds to -1
      {false, rtz, -3, 4, 0},       {false, rne(), 2539, 10, 254},
      {false, rne(), 511, 2, -1},  // 255.5 rounds to 256
      {false, rtz, 511, 2, -1},    // 255 itself is left unfolded: the bound is exclusive
  };
  for (const Case& c : cases) {
    const Term_* x = value(c.num, c.den);
    const Term_* t = c.is_signed ? m.make_fp_to_sbv(8, c.rm, x) : m.make_fp_to_ubv(8, c.rm, x);
    if (c.expect < 0) {
      EXPECT_FALSE(folded(t)) << c.num << "/" << c.den << " gave " << t->to_str();
    } else {
      EXPECT_EQ(t, m.make_bv_number(QNumber(c.expect), 8)) << c.num << "/" << c.den;
    }
  }
  // NaN and infinities never fold; the model store's objects fold anything.
  EXPECT_FALSE(folded(m.make_fp_to_sbv(8, rne(), m.make_fp_nan(8, 23))));
  EXPECT_FALSE(folded(m.make_fp_to_ubv(8, rne(), m.make_fp_plus_inf(8, 23))));
  termsimpl::FpToSBvSimpl any(false);
  // 127.5 rounds to 128 and stays an application, which supplies the symbol and the arguments to
  // pass to the simplifier object directly.
  const Term_* plain = m.make_fp_to_sbv(8, rne(), value(255, 2));
  std::vector<const Term_*> args(plain->begin(), plain->end());
  EXPECT_TRUE(folded(any(&m, plain->get_symbol(), args)));
}

// Expects one of the four constant modes; anything else, a variable included, would come out as
// RTN.
std::string smt_rm(const TermManager& m, const Term_* rm) {
  const Symbol* s = rm->get_symbol();
  return m.is_fprounding_even(s)       ? "RNE"
         : m.is_fprounding_zero(s)     ? "RTZ"
         : m.is_fprounding_plus_inf(s) ? "RTP"
                                       : "RTN";
}

std::string bits_text(const QNumber& v, std::size_t from, std::size_t n) {
  std::string r = "#b";
  // Visits bits from + n - 1 down to from. Testing before decrementing keeps the unsigned index
  // from wrapping when from is 0. For 0x115 with from 4 and n 4 the result is #b0001.
  for (std::size_t i = from + n; i-- > from;) {
    r += BVNumber::test_bit(v, i) ? '1' : '0';
  }
  return r;
}

// Every fold of Float16 and Float32 constants, special and random, under
// every rounding mode, checked by the solver in one run.
TEST_F(FpFoldTest, FoldsAgreeWithOracle) {
  std::string solver = oracle_solver();
  if (solver.empty()) {
    GTEST_SKIP() << "neither z3 nor cvc5 installed";
  }
  // The fixed seed makes a failing query reproducible.
  std::mt19937 rng(140);
  std::string checks;
  std::vector<std::string> what;
  // Expects a folded term. The formats e and s matter only for floating-point results; a
  // bit-vector takes its width from the term itself.
  auto text = [&](const Term_* t, std::size_t e, std::size_t s) -> std::string {
    QNumber v;
    if (t == m.get_true_term()) return "true";
    if (t == m.get_false_term()) return "false";
    m.is_number(t->get_symbol(), &v);
    if (m.is_fp_type(t->get_symbol()->get_output_type())) {
      // For Float16 1.0, which is 0x3C00, this gives sign 0, exponent 01111 and ten zero bits.
      return "(fp " + bits_text(v, e + s, 1) + " " + bits_text(v, s, e) + " " + bits_text(v, 0, s) + ")";
    }
    return "(_ bv" + v.to_str() + " " + std::to_string(width_of(m, t)) + ")";
  };
  auto check = [&](const Term_* result, const std::string& expr, std::size_t e, std::size_t s) {
    // Unfolded results are skipped without a failure, so the count asserted at the end is what
    // shows that folding happened.
    if (!folded(result)) {
      return;
    }
    // The query denies the fold, so unsat confirms it. It uses = and not fp.eq because = tells the
    // two zeros apart and holds between NaNs. Each query has one check-sat, matching one entry in
    // what.
    checks += "(push 1)\n(assert (not (= " + expr + " " + text(result, e, s) + ")))\n(check-sat)\n(pop 1)\n";
    what.push_back(expr + " folded to " + result->to_str());
  };
  const Term_* modes[] = {m.make_fprounding_even(), m.make_fprounding_zero(), m.make_fprounding_plus_inf(),
                          m.make_fprounding_minus_inf()};
  for (auto [e, s] : {std::pair<std::size_t, std::size_t>{5, 10}, {8, 23}}) {
    // For Float16 this is 15 << 10 = 0x3C00; sign is 0x8000 and inf is 0x7C00.
    const long bias_one = ((1L << (e - 1)) - 1) << s;  // 1.0
    const long sign = 1L << (e + s), inf = ((1L << e) - 1) << s;
    // Covers both zeros and infinities, a NaN, the smallest and largest subnormal, the smallest
    // normal and the largest finite values. Then come 1, -1, 1.5, 8 and the number just above 64.
    std::vector<long> pats = {0,
                              sign,
                              inf,
                              inf | sign,
                              inf | 1,
                              1,
                              (1L << s) - 1,
                              1L << s,
                              inf - 1,
                              (inf - 1) | sign,
                              bias_one,
                              bias_one | sign,
                              bias_one + (1L << (s - 1)),
                              bias_one + (3L << s),
                              (bias_one + (6L << s)) | 1};
    while (pats.size() < 40) {
      // The mask keeps e + s + 1 bits, 0xFFFF for Float16.
      pats.push_back(static_cast<long>(rng() & ((sign << 1) - 1)));
    }
    std::vector<const Term_*> vals;
    for (long p : pats) {
      vals.push_back(fp(p, e, s));
    }
    // Prints the built term and not the raw pattern, so a NaN made canonical on construction reads
    // the same in the query. The bindings e and s are captured by name because C++17 does not let
    // a lambda capture structured bindings directly.
    auto v = [&, e = e, s = s](std::size_t i) { return text(vals[i], e, s); };
    for (std::size_t i = 0; i < vals.size(); ++i) {
      const Term_* a = vals[i];
      check(m.make_fp_neg(a), "(fp.neg " + v(i) + ")", e, s);
      check(m.make_fp_abs(a), "(fp.abs " + v(i) + ")", e, s);
      check(m.make_fp_isnan(a), "(fp.isNaN " + v(i) + ")", e, s);
      check(m.make_fp_isinf(a), "(fp.isInfinite " + v(i) + ")", e, s);
      check(m.make_fp_iszero(a), "(fp.isZero " + v(i) + ")", e, s);
      check(m.make_fp_issubnormal(a), "(fp.isSubnormal " + v(i) + ")", e, s);
      check(m.make_fp_isnormal(a), "(fp.isNormal " + v(i) + ")", e, s);
      check(m.make_fp_isneg(a), "(fp.isNegative " + v(i) + ")", e, s);
      check(m.make_fp_ispos(a), "(fp.isPositive " + v(i) + ")", e, s);
      for (const Term_* rm : modes) {
        std::string r = smt_rm(m, rm);
        check(m.make_fp_sqrt(rm, a), "(fp.sqrt " + r + " " + v(i) + ")", e, s);
        check(m.make_fp_round_to_int(rm, a), "(fp.roundToIntegral " + r + " " + v(i) + ")", e, s);
        for (std::size_t w : {8, 16, 32}) {
          std::string ws = std::to_string(w);
          check(m.make_fp_to_sbv(w, rm, a), "((_ fp.to_sbv " + ws + ") " + r + " " + v(i) + ")", e, s);
          check(m.make_fp_to_ubv(w, rm, a), "((_ fp.to_ubv " + ws + ") " + r + " " + v(i) + ")", e, s);
        }
        // Casts go to the other of the two formats, so Float16 widens and Float32 narrows, where
        // rounding and overflow matter. The result is printed in the target format.
        std::size_t e2 = e == 5 ? 8 : 5, s2 = e == 5 ? 23 : 10;
        check(m.make_fp_cast(e2, s2, rm, a),
              "((_ to_fp " + std::to_string(e2) + " " + std::to_string(s2 + 1) + ") " + r + " " + v(i) + ")", e2, s2);
      }
      // Random strides of 1 to 5 sample the 40 by 40 pairs to keep the script short.
      for (std::size_t j = 0; j < vals.size(); j += 1 + rng() % 5) {
        const Term_* b = vals[j];
        std::string ab = v(i) + " " + v(j);
        check(m.make_fp_min(a, b), "(fp.min " + ab + ")", e, s);
        check(m.make_fp_max(a, b), "(fp.max " + ab + ")", e, s);
        check(m.make_fp_equal(a, b), "(fp.eq " + ab + ")", e, s);
        check(m.make_fp_lt(a, b), "(fp.lt " + ab + ")", e, s);
        check(m.make_fp_le(a, b), "(fp.leq " + ab + ")", e, s);
        const Term_* rm = modes[rng() % 4];
        std::string r = smt_rm(m, rm) + " ";
        check(m.make_fp_add(rm, a, b), "(fp.add " + r + ab + ")", e, s);
        check(m.make_fp_sub(rm, a, b), "(fp.sub " + r + ab + ")", e, s);
        check(m.make_fp_mul(rm, a, b), "(fp.mul " + r + ab + ")", e, s);
        check(m.make_fp_div(rm, a, b), "(fp.div " + r + ab + ")", e, s);
      }
    }
    // 127 and 128 straddle the sign bit: 128 reads as -128 signed and 128 unsigned. All these
    // integers are exact in both formats, so the rounding mode must not change the result.
    for (long k : {0L, 1L, 5L, 127L, 128L, 200L, 255L}) {
      const Term_* b8 = m.make_bv_number(QNumber(k), 8);
      std::string bt = "(_ bv" + std::to_string(k) + " 8)";
      for (const Term_* rm : modes) {
        std::string head = "((_ to_fp " + std::to_string(e) + " " + std::to_string(s + 1) + ") " + smt_rm(m, rm);
        check(m.make_fp_from_sbv(e, s, rm, b8), head + " " + bt + ")", e, s);
        check(m.make_fp_from_ubv(e, s, rm, b8),
              "((_ to_fp_unsigned " + std::to_string(e) + " " + std::to_string(s + 1) + ") " + smt_rm(m, rm) + " " +
                  bt + ")",
              e, s);
      }
    }
  }
  ASSERT_GT(what.size(), 1000u);
  std::vector<std::string> answers = run_oracle(solver, "(set-logic QF_FPBV)\n" + checks);
  // Must stop the test on a mismatch, since the loop indexes both lists together. The first answer
  // is shown in case it holds an error message.
  ASSERT_EQ(answers.size(), what.size()) << (answers.empty() ? "" : answers[0]);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], "unsat") << what[i];
  }
}

}  // namespace
}  // namespace zolt::testutil
