/*
 * Checks floating-point types, operators, conversions and constants. A format is a pair of
 * exponent and significand widths, without the sign bit, and a pattern takes e + m + 1 bits.
 * Symbols are made per format, and recognisers hand the widths back. Constants are named by bit
 * pattern and format, whether they come from a pattern, a special value or a rounded rational, so
 * equal values meet in one term. Several tests switch type checking off to show which limits still
 * hold without it.
 */
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zolt {
namespace {

using testutil::error_of;

// Initialisers run in order of declaration, so the format types must stay above the operands that
// use them. b32 has the width of an F32 pattern: 8 + 23 + 1 = 32.
class FPOps : public testutil::TermManagerTest {
 protected:
  // Returning a string makes EXPECT_EQ compare text rather than character pointers.
  std::string name_of(const Term_* t) { return t->get_symbol()->get_name(); }

  const Type* RM = m.get_fprounding_type();
  const Type* F32 = m.get_fp_type(8, 23);
  const Type* F64 = m.get_fp_type(11, 52);
  const Term_* x = cnst("x", F32);
  const Term_* y = cnst("y", F32);
  const Term_* d = cnst("d", F64);
  const Term_* rne = m.make_fprounding_even();
  const Term_* b32 = cnst("b32", m.get_bv_type(32));
  const Term_* p = cnst("p", B);
};

TEST_F(FPOps, TypesPerFormatAndWidthErrors) {
  EXPECT_EQ(F32, m.get_fp_type(8, 23));
  EXPECT_NE(F32, F64);
  // A format type is a compound of a marker type and a type named after the widths, so 8:23 is
  // enough to tell it from 11:52.
  EXPECT_EQ(F32->get_component(0), m.get_fp_marker_type());
  EXPECT_EQ(F32->get_component(1)->get_name(), "8:23");
  std::size_t e = 0, mw = 0;
  ASSERT_TRUE(m.is_fp_type(F64, &e, &mw));
  EXPECT_EQ(e, 11u);
  EXPECT_EQ(mw, 52u);
  EXPECT_TRUE(m.is_fp_type(m.get_fp_type(2, 2)));
  EXPECT_FALSE(m.is_fp_type(m.get_bv_type(32), &e, &mw));
  EXPECT_FALSE(m.is_fp_type(m.get_real_type()));

  // Taken before the refusals, so that half-made pieces, such as a type named 1:5, would show up
  // in the count.
  std::size_t types = m.get_type_universe()->size();
  struct Case {
    std::size_t e, m;
    const char* message;
  } cases[] = {
      {1, 5, "too small exponent and/or mantissa width for FP numbers: 1, 5 (min is 2, 2)"},
      {5, 1, "too small exponent and/or mantissa width for FP numbers: 5, 1 (min is 2, 2)"},
      {0, 0, "too small exponent and/or mantissa width for FP numbers: 0, 0 (min is 2, 2)"},
  };
  for (const Case& c : cases) {
    // The same message must come from the type, an operator symbol, a constant and a conversion,
    // since each of them has to make the format first.
    EXPECT_EQ(error_of([&] { m.get_fp_type(c.e, c.m); }), c.message);
    EXPECT_EQ(error_of([&] { m.make_fp_add_symbol(c.e, c.m); }), c.message);
    EXPECT_EQ(error_of([&] { m.make_fp_nan(c.e, c.m); }), c.message);
    EXPECT_EQ(error_of([&] { m.make_fp_to_sbv_symbol(c.e, c.m, 8); }), c.message);
  }
  // Nothing of a refused format was made.
  EXPECT_EQ(m.get_type_universe()->size(), types);

  // The minimum widths belong to type checking; with it off, the type is made and reports the
  // widths it was given.
  TermManager::TypecheckSwitch off(m, false);
  const Type* small = m.get_fp_type(1, 5);
  ASSERT_TRUE(m.is_fp_type(small, &e, &mw));
  EXPECT_EQ(e, 1u);
  EXPECT_EQ(mw, 5u);
}

// A compound that starts with the marker but has Int in second place looks like a format without
// having widths.
TEST_F(FPOps, HandMadeFPPairHasNoWidths) {
  m.set_forbid_bool_arguments(false);
  const Type* odd = m.get_compound_type({m.get_fp_marker_type(), m.get_int_type()});
  EXPECT_TRUE(m.is_fp_type(odd));
  std::size_t e = 7;
  // Asking for a width turns the answer into no, and e keeps its 7. A caller who needs widths must
  // therefore ask for them rather than rely on the plain question.
  EXPECT_FALSE(m.is_fp_type(odd, &e, nullptr));
  EXPECT_EQ(e, 7u);
  const Term_* z = cnst("z", odd);
  // The constructor needs widths to choose its symbol, so this operand is turned down as no FP at
  // all.
  EXPECT_EQ(error_of([&] { m.make_fp_neg(z); }), "type error. term z is not a FP");
  EXPECT_FALSE(m.is_finite_domain_type(odd));
}

TEST_F(FPOps, RoundingModes) {
  const Symbol* modes[] = {m.get_fprounding_even(), m.get_fprounding_zero(), m.get_fprounding_plus_inf(),
                           m.get_fprounding_minus_inf()};
  const char* names[] = {"`fprounding_even`", "`fprounding_zero`", "`fprounding_plus_inf`", "`fprounding_minus_inf`"};
  const Term_* terms[] = {m.make_fprounding_even(), m.make_fprounding_zero(), m.make_fprounding_plus_inf(),
                          m.make_fprounding_minus_inf()};
  const Symbol* made[] = {m.make_fprounding_even_symbol(), m.make_fprounding_zero_symbol(),
                          m.make_fprounding_plus_inf_symbol(), m.make_fprounding_minus_inf_symbol()};
  // Pointers to the four recognisers, in the same order as the modes, so that equal indices belong
  // together.
  bool (TermManager::*is[])(const Symbol*)
      const = {&TermManager::is_fprounding_even, &TermManager::is_fprounding_zero, &TermManager::is_fprounding_plus_inf,
               &TermManager::is_fprounding_minus_inf};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(modes[i]->get_name(), std::string(names[i]));
    EXPECT_EQ(modes[i]->get_output_type(), RM);
    EXPECT_EQ(made[i], modes[i]);
    EXPECT_EQ(terms[i]->get_symbol(), modes[i]);
    for (int j = 0; j < 4; ++j) {
      // Checks the full four by four grid: each recogniser accepts its own mode and rejects the
      // other three.
      EXPECT_EQ((m.*is[j])(modes[i]), i == j);
    }
  }
}

TEST_F(FPOps, OperatorsOfOneFormat) {
  const Type* F = F32;
  // One row per operator, with its expected name, tag, signature and recogniser. Operators that
  // round take the mode as first argument; min, max, neg, abs and the comparisons and tests do
  // not.
  struct Case {
    const Term_* term;
    const char* name;
    SymbolTag::tag tag;
    std::vector<const Type*> args;
    const Type* result;
    // Every recogniser in the table has this signature, which lets the loop call any of them on
    // any symbol.
    bool (TermManager::*is)(const Symbol*, std::size_t*, std::size_t*) const;
  } cases[] = {
      {m.make_fp_equal(x, y), "`fpeq_8_23`", SymbolTag::FP_EQ, {F, F}, B, &TermManager::is_fp_equal},
      {m.make_fp_lt(x, y), "`fplt_8_23`", SymbolTag::FP_LT, {F, F}, B, &TermManager::is_fp_lt},
      {m.make_fp_le(x, y), "`fple_8_23`", SymbolTag::FP_LE, {F, F}, B, &TermManager::is_fp_le},
      {m.make_fp_min(x, y), "`fpmin_8_23`", SymbolTag::FP_MIN, {F, F}, F, &TermManager::is_fp_min},
      {m.make_fp_max(x, y), "`fpmax_8_23`", SymbolTag::FP_MAX, {F, F}, F, &TermManager::is_fp_max},
      {m.make_fp_add(rne, x, y), "`fpadd_8_23`", SymbolTag::FP_ADD, {RM, F, F}, F, &TermManager::is_fp_add},
      {m.make_fp_sub(rne, x, y), "`fpsub_8_23`", SymbolTag::FP_SUB, {RM, F, F}, F, &TermManager::is_fp_sub},
      {m.make_fp_mul(rne, x, y), "`fpmul_8_23`", SymbolTag::FP_MUL, {RM, F, F}, F, &TermManager::is_fp_mul},
      {m.make_fp_div(rne, x, y), "`fpdiv_8_23`", SymbolTag::FP_DIV, {RM, F, F}, F, &TermManager::is_fp_div},
      {m.make_fp_neg(x), "`fpneg_8_23`", SymbolTag::FP_NEG, {F}, F, &TermManager::is_fp_neg},
      {m.make_fp_abs(x), "`fpabs_8_23`", SymbolTag::FP_ABS, {F}, F, &TermManager::is_fp_abs},
      {m.make_fp_sqrt(rne, x), "`fpsqrt_8_23`", SymbolTag::FP_SQRT, {RM, F}, F, &TermManager::is_fp_sqrt},
      {m.make_fp_round_to_int(rne, x),
       "`fproundtoint_8_23`",
       SymbolTag::FP_ROUND_TO_INT,
       {RM, F},
       F,
       &TermManager::is_fp_round_to_int},
      {m.make_fp_isnan(x), "`fpisnan_8_23`", SymbolTag::FP_ISNAN, {F}, B, &TermManager::is_fp_isnan},
      {m.make_fp_isinf(x), "`fpisinf_8_23`", SymbolTag::FP_ISINF, {F}, B, &TermManager::is_fp_isinf},
      {m.make_fp_iszero(x), "`fpiszero_8_23`", SymbolTag::FP_ISZERO, {F}, B, &TermManager::is_fp_iszero},
      {m.make_fp_issubnormal(x),
       "`fpissubnormal_8_23`",
       SymbolTag::FP_ISSUBNORMAL,
       {F},
       B,
       &TermManager::is_fp_issubnormal},
      {m.make_fp_isnormal(x), "`fpisnormal_8_23`", SymbolTag::FP_ISNORMAL, {F}, B, &TermManager::is_fp_isnormal},
      {m.make_fp_isneg(x), "`fpisneg_8_23`", SymbolTag::FP_ISNEG, {F}, B, &TermManager::is_fp_isneg},
      {m.make_fp_ispos(x), "`fpispos_8_23`", SymbolTag::FP_ISPOS, {F}, B, &TermManager::is_fp_ispos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Symbol* s = c.term->get_symbol();
    EXPECT_EQ(s->get_name(), std::string(c.name));
    EXPECT_EQ(m.get_tag(s), c.tag);
    std::vector<const Type*> args;
    const Type* result = nullptr;
    // Reads the signature back from the symbol's type, so argument order is checked as well as the
    // result.
    ASSERT_TRUE(m.is_function_type(s->get_type(), &args, &result));
    EXPECT_EQ(args, c.args);
    EXPECT_EQ(result, c.result);
    std::size_t e = 0, mw = 0;
    EXPECT_TRUE((m.*c.is)(s, &e, &mw));
    EXPECT_EQ(e, 8u);
    EXPECT_EQ(mw, 23u);
    // Runs every recogniser of the table on this symbol, without asking for widths. Exactly one
    // may claim it, which catches a recogniser that tests just for some FP operator of the format.
    int claims = 0;
    for (const Case& o : cases) {
      claims += (m.*o.is)(s, nullptr, nullptr) ? 1 : 0;
    }
    EXPECT_EQ(claims, 1);
  }

  const Term_* a = m.make_fp_add(rne, d, d);
  EXPECT_EQ(name_of(a), "`fpadd_11_52`");
  // The rounding mode is an ordinary argument and not part of the symbol, so two additions with
  // different modes share it.
  EXPECT_EQ(a->get_symbol(), m.make_fp_add(m.make_fprounding_zero(), d, d)->get_symbol());
  std::size_t e = 0, mw = 0;
  ASSERT_TRUE(m.is_fp_add(a->get_symbol(), &e, &mw));
  EXPECT_EQ(e, 11u);
  EXPECT_EQ(mw, 52u);
  e = 5;
  EXPECT_FALSE(m.is_fp_sub(a->get_symbol(), &e, &mw));
  // The failed question leaves e at 5, so outputs must not be read without checking the answer.
  EXPECT_EQ(e, 5u);
}

TEST_F(FPOps, Conversions) {
  // The call gives the target format first, but the symbol lists source, then target: 8, 23 and
  // then 11, 52. The recogniser reports them in the symbol's order.
  const Term_* c = m.make_fp_cast(11, 52, rne, x);
  EXPECT_EQ(name_of(c), "`fpcast__8_23_11_52`");
  EXPECT_EQ(c->get_symbol()->get_output_type(), F64);
  std::size_t a = 0, b = 0, e2 = 0, m2 = 0;
  ASSERT_TRUE(m.is_fp_cast(c->get_symbol(), &a, &b, &e2, &m2));
  EXPECT_EQ((std::vector<std::size_t>{a, b, e2, m2}), (std::vector<std::size_t>{8, 23, 11, 52}));

  // The bit-vector width comes from the operand and goes first in the name, since it describes the
  // source.
  const Term_* fs = m.make_fp_from_sbv(8, 23, rne, b32);
  EXPECT_EQ(name_of(fs), "`fpfromsbv__32_8_23`");
  EXPECT_EQ(fs->get_symbol()->get_output_type(), F32);
  std::size_t w = 0;
  ASSERT_TRUE(m.is_fp_from_sbv(fs->get_symbol(), &w, &a, &b));
  EXPECT_EQ((std::vector<std::size_t>{w, a, b}), (std::vector<std::size_t>{32, 8, 23}));
  const Term_* fu = m.make_fp_from_ubv(11, 52, rne, b32);
  EXPECT_EQ(name_of(fu), "`fpfromubv__32_11_52`");
  // Signed and unsigned conversions have the same key, 32, 11, 52, and are told apart by kind.
  EXPECT_FALSE(m.is_fp_from_sbv(fu->get_symbol()));
  EXPECT_TRUE(m.is_fp_from_ubv(fu->get_symbol()));

  // Going the other way the width is the target, so it moves to the end of both the name and the
  // reported values.
  const Term_* ts = m.make_fp_to_sbv(16, rne, x);
  EXPECT_EQ(name_of(ts), "`fptosbv__8_23_16`");
  EXPECT_EQ(ts->get_symbol()->get_output_type(), m.get_bv_type(16));
  ASSERT_TRUE(m.is_fp_to_sbv(ts->get_symbol(), &a, &b, &w));
  EXPECT_EQ((std::vector<std::size_t>{a, b, w}), (std::vector<std::size_t>{8, 23, 16}));
  EXPECT_EQ(name_of(m.make_fp_to_ubv(64, rne, d)), "`fptoubv__11_52_64`");

  // The width is not passed in but follows from the format, one sign bit plus 8 plus 23, giving
  // 32.
  const Term_* as = m.make_fp_as_ieeebv(x);
  EXPECT_EQ(name_of(as), "`fpasbv__8_23_32`");
  EXPECT_EQ(as->get_symbol()->get_output_type(), m.get_bv_type(32));
  ASSERT_TRUE(m.is_fp_as_ieeebv(as->get_symbol(), &a, &b));
  EXPECT_EQ((std::vector<std::size_t>{a, b}), (std::vector<std::size_t>{8, 23}));

  const Term_* fi = m.make_fp_from_ieeebv(8, 23, b32);
  EXPECT_EQ(name_of(fi), "`fpfromieeebv__32_8_23`");
  EXPECT_EQ(fi->get_symbol()->get_output_type(), F32);
  // Cleared because a and b already hold 8 and 23 from the check above, which would let a
  // recogniser that writes nothing pass.
  a = b = 0;
  ASSERT_TRUE(m.is_fp_from_ieeebv(fi->get_symbol(), &a, &b));
  EXPECT_EQ((std::vector<std::size_t>{a, b}), (std::vector<std::size_t>{8, 23}));
  // The bit layout conversions take no rounding mode.
  EXPECT_EQ(fi->get_symbol()->get_arity(), 1u);
  EXPECT_EQ(as->get_symbol()->get_arity(), 1u);

  // Equal keys of different kinds are different symbols.
  EXPECT_NE(m.make_fp_to_sbv_symbol(8, 23, 32), m.make_fp_as_ieeebv_symbol(8, 23));
  // Both symbols are made from the numbers 8, 23, 32, so the tag must still be that of the
  // conversion asked for.
  EXPECT_EQ(m.get_tag(m.make_fp_to_sbv_symbol(8, 23, 32)), SymbolTag::FP_TO_SBV);
}

// Operands are checked in two stages. Whether an operand is FP or BV at all is checked while the
// symbol is chosen, and those messages carry no constructor name. Mismatches between formats show
// up when the term is built, and those do.
TEST_F(FPOps, OperandErrors) {
  // One bit below and one above the 32 that the format needs, so an inequality in place of an
  // exact comparison would be noticed.
  const Term_* b31 = cnst("b31", m.get_bv_type(31));
  const Term_* b33 = cnst("b33", m.get_bv_type(33));
  // The text of the compound types is asked for instead of written out, since it can depend on
  // type ids.
  std::string rm = RM->to_str();
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { m.make_fp_equal(b32, x); }, "type error. term b32 is not a FP"},
      {[&] { m.make_fp_add(rne, p, x); }, "type error. term p is not a FP"},
      {[&] { m.make_fp_isnan(b32); }, "type error. term b32 is not a FP"},
      {[&] { m.make_fp_cast(11, 52, rne, b32); }, "type error. term b32 is not a FP"},
      {[&] { m.make_fp_to_ubv(8, rne, p); }, "type error. term p is not a FP"},
      {[&] { m.make_fp_as_ieeebv(b32); }, "type error. term b32 is not a FP"},
      {[&] { m.make_fp_from_sbv(8, 23, rne, x); }, "type error. term x is not a BV"},
      {[&] { m.make_fp_from_ubv(8, 23, rne, p); }, "type error. term p is not a BV"},
      {[&] { m.make_fp_from_ieeebv(8, 23, b31); }, "type error. term b31 is not of the correct BV type"},
      {[&] { m.make_fp_from_ieeebv(8, 23, b33); }, "type error. term b33 is not of the correct BV type"},
      {[&] { m.make_fp_from_ieeebv(8, 23, x); }, "type error. term x is not of the correct BV type"},
      {[&] { m.make_fp_add(rne, x, d); },
       "type error. term d has type " + F64->to_str() + ", but " + F32->to_str() + " was expected. (make_fp_add)"},
      {[&] { m.make_fp_add(x, x, y); },
       "type error. term x has type " + F32->to_str() + ", but " + rm + " was expected. (make_fp_add)"},
      {[&] { m.make_fp_lt(x, d); },
       "type error. term d has type " + F64->to_str() + ", but " + F32->to_str() + " was expected. (make_fp_lt)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.call), c.message);
  }
}

// Infinity has all exponent bits set and a zero fraction. For 2, 2 that is 3 shifted left by 2, or
// 12; the sign bit adds 16 for 28, and NaN is the pattern after it, 29.
TEST_F(FPOps, SpecialConstantEncodings) {
  struct Case {
    std::size_t e, m;
    const char *plus_inf, *minus_inf, *nan;
  } cases[] = {
      {8, 23, "2139095040_8_23", "4286578688_8_23", "4286578689_8_23"},
      {2, 2, "12_2_2", "28_2_2", "29_2_2"},
      {11, 52, "9218868437227405312_11_52", "18442240474082181120_11_52", "18442240474082181121_11_52"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plus_inf);
    const Type* F = m.get_fp_type(c.e, c.m);
    const Term_* pinf = m.make_fp_plus_inf(c.e, c.m);
    EXPECT_EQ(name_of(pinf), c.plus_inf);
    EXPECT_EQ(name_of(m.make_fp_minus_inf(c.e, c.m)), c.minus_inf);
    const Term_* nan = m.make_fp_nan(c.e, c.m);
    EXPECT_EQ(name_of(nan), c.nan);
    EXPECT_EQ(pinf->get_symbol()->get_output_type(), F);
    EXPECT_EQ(nan, m.make_fp_nan(c.e, c.m));
    QNumber bits;
    ASSERT_TRUE(m.is_number(nan->get_symbol(), &bits));
    // Rebuilds the name from the value read back, so name and stored pattern cannot drift apart.
    EXPECT_EQ(bits.to_str() + "_" + std::to_string(c.e) + "_" + std::to_string(c.m), c.nan);
    EXPECT_TRUE(m.is_interpreted(nan->get_symbol()));
  }
  // Every NaN pattern is the one NaN constant; infinities are no NaN.
  for (long pattern : {0x7F800001L, 0x7FC00000L, 0xFFFFFFFFL, 0xFF800001L}) {
    // The patterns differ in sign and fraction bits, but all have a full exponent and a nonzero
    // fraction, so they collapse into the constant built by make_fp_nan.
    EXPECT_EQ(m.make_fp_bits_number(QNumber(pattern), 8, 23), m.make_fp_nan(8, 23)) << pattern;
  }
  // In the 5-bit format, 13 is 0 11 01 and 30 is 1 11 10: exponent full, fraction nonzero. 12 and
  // 28 are missing here because their fraction is zero.
  for (long pattern : {13L, 14L, 15L, 30L, 31L}) {
    EXPECT_EQ(m.make_fp_bits_number(QNumber(pattern), 2, 2), m.make_fp_nan(2, 2)) << pattern;
  }
  EXPECT_EQ(m.make_fp_bits_number(QNumber(0x7F800000L), 8, 23), m.make_fp_plus_inf(8, 23));
  // An ordinary value keeps its pattern; 0x3F800000 is 1065353216 in decimal.
  EXPECT_EQ(name_of(m.make_fp_bits_number(QNumber(0x3F800000L), 8, 23)), "1065353216_8_23");
}

TEST_F(FPOps, BitPatternErrors) {
  // Counted first to show that a refused pattern declares no symbol.
  std::size_t symbols = m.get_signature()->size();
  struct Case {
    QNumber bits;
    std::size_t e, m;
    std::string message;
  } cases[] = {
      {QNumber(1L << 32), 8, 23, "the number 4294967296 doesn't fit in 32 bits"},
      {QNumber(32), 2, 2, "the number 32 doesn't fit in 5 bits"},
      {BVNumber::pow2(64), 11, 52, "the number " + BVNumber::pow2(64).to_str() + " doesn't fit in 64 bits"},
      {QNumber(-1), 8, 23, "can't make a FP number from a negative number: -1"},
      {QNumber(1, 2), 8, 23, "can't make a FP number from a fractional number: 1/2"},
      {QNumber(3), 1, 5, "too small exponent and/or mantissa width for FP numbers: 1, 5 (min is 2, 2)"},
  };
  for (const Case& c : cases) {
    // A value of 2 to the power of the width is the first that does not fit, as 32 in 5 bits or
    // 4294967296 in 32.
    EXPECT_EQ(error_of([&] { m.make_fp_bits_number(c.bits, c.e, c.m); }), c.message);
  }
  EXPECT_EQ(m.get_signature()->size(), symbols);

  // Puts a symbol straight into the signature under a name the constant would use, with another
  // type.
  m.get_signature()->add_symbol("7_8_23", m.get_int_type());
  // An existing symbol is reused only if its type is the format, so the clash is reported instead
  // of returning an Int.
  EXPECT_EQ(error_of([&] { m.make_fp_bits_number(QNumber(7), 8, 23); }),
            "a symbol for 7_8_23 already exists, but it has the wrong type: Int");

  // Unchecked: no normalisation and any pattern.
  TermManager::TypecheckSwitch off(m, false);
  // This pattern became the common NaN while checking was on; now it keeps its own name, so two
  // NaN terms of one format can differ.
  EXPECT_EQ(name_of(m.make_fp_bits_number(QNumber(0x7FC00000L), 8, 23)), "2143289344_8_23");
  EXPECT_EQ(name_of(m.make_fp_bits_number(QNumber(-1), 8, 23)), "-1_8_23");
}

// 1/3 has no exact binary form, so the modes give neighbouring patterns. With biased exponent 125
// the fraction is about 2796202.67; rounding toward zero keeps 2796202, while nearest even and
// plus infinity take 2796203.
TEST_F(FPOps, RationalConstantsRoundByTheirMode) {
  QNumber third(1, 3);
  const Term_* even = m.make_fp_rat_number(third, 8, 23, rne);
  const Term_* zero = m.make_fp_rat_number(third, 8, 23, m.make_fprounding_zero());
  EXPECT_NE(even, zero);
  EXPECT_EQ(name_of(even), "1051372203_8_23");  // 0x3EAAAAAB
  EXPECT_EQ(name_of(zero), "1051372202_8_23");
  EXPECT_EQ(name_of(m.make_fp_rat_number(third, 8, 23, m.make_fprounding_plus_inf())), "1051372203_8_23");
  // Toward minus infinity a negative value grows in magnitude, so the fraction rounds up as above,
  // and the sign bit adds 2147483648.
  EXPECT_EQ(name_of(m.make_fp_rat_number(-third, 8, 23, m.make_fprounding_minus_inf())), "3198855851_8_23");
  EXPECT_EQ(name_of(m.make_fp_rat_number(QNumber(1), 8, 23, rne)), "1065353216_8_23");

  const Term_* r = cnst("r", RM);
  // r has the rounding type but no known value, so there is no mode to round by when the constant
  // is computed. A term of another type gets the same answer.
  EXPECT_EQ(error_of([&] { m.make_fp_rat_number(third, 8, 23, r); }), "unsupported rounding mode: r");
  EXPECT_EQ(error_of([&] { m.make_fp_rat_number(third, 8, 23, x); }), "unsupported rounding mode: x");
}

TEST_F(FPOps, BitLayoutOfFormatsPastTheWordIsRefused) {
  // e + m + 1 would wrap around and the layout conversions would name a
  // bit-vector of a few bits.
  const std::size_t half = std::size_t(1) << 63;
  // With a 64-bit size, each width is 2 to the 63, so their sum wraps to 0 and the sign bit makes
  // it 1.
  std::string message = "floating-point format " + std::to_string(half) + ", " + std::to_string(half) + " is too wide";
  EXPECT_EQ(error_of([&] { m.make_fp_as_ieeebv_symbol(half, half); }), message);
  EXPECT_EQ(error_of([&] { m.make_fp_from_ieeebv_symbol(half, half); }), message);
  EXPECT_EQ(error_of([&] { m.make_fp_bits_number(QNumber(0), half, half); }), message);
  // Has exactly the wrapped width, so a plain comparison of widths would accept it as a full
  // pattern.
  const Term_* b1 = cnst("b1", m.get_bv_type(1));
  EXPECT_EQ(error_of([&] { m.make_fp_from_ieeebv(half, half, b1); }),
            "type error. term b1 is not of the correct BV type");
  QNumber size;
  // Only the request for the domain size has to compute with the total width, so it fails, while
  // the plain question below still answers yes.
  EXPECT_NE(error_of([&] { m.is_finite_domain_type(m.get_fp_type(half, half), &size); }), "<no error>");
  EXPECT_TRUE(m.is_finite_domain_type(m.get_fp_type(half, half), nullptr));
}

TEST_F(FPOps, ComputedConstantsNeedARealFormatEvenUnchecked) {
  // Types of any widths may be made unchecked, but a value computed by the
  // float package needs room for its fields: an exponent of no bits used
  // to abort the process inside the rounding, and a NaN of no significand
  // bits came out wider than its format.
  TermManager::TypecheckSwitch off(m, false);
  // Goes through the nine pairs of widths from 0 to 2 and leaves out 2, 2, the smallest format
  // that is accepted.
  for (std::size_t e : {0, 1, 2}) {
    for (std::size_t w : {0, 1, 2}) {
      if (e == 2 && w == 2) {
        continue;
      }
      std::string message = "too small exponent and/or mantissa width for FP numbers: " + std::to_string(e) + ", " +
                            std::to_string(w) + " (min is 2, 2)";
      EXPECT_EQ(error_of([&] { m.make_fp_rat_number(QNumber(1, 3), e, w, rne); }), message);
      EXPECT_EQ(error_of([&] { m.make_fp_plus_inf(e, w); }), message);
      EXPECT_EQ(error_of([&] { m.make_fp_minus_inf(e, w); }), message);
      EXPECT_EQ(error_of([&] { m.make_fp_nan(e, w); }), message);
      // Making the type for the same widths still works, so the refusals above come from computing
      // the value and not from the type.
      EXPECT_TRUE(m.is_fp_type(m.get_fp_type(e, w)));
    }
  }
  // In this format the smallest steps are 1/4, so 1/3 lies between patterns 1 (1/4) and 2 (1/2)
  // and rounds to the nearer, 1.
  EXPECT_EQ(name_of(m.make_fp_rat_number(QNumber(1, 3), 2, 2, rne)), "1_2_2");
}

}  // namespace
}  // namespace zolt
