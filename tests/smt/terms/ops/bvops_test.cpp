/*
 * Checks the bit-vector side of a TermManager: types per width, operator symbols and their
 * recognisers, constants, and the conversions and congruences that involve Int. Widths are the
 * common thread, as they decide which symbol is shared, what type a result has and which operands
 * are refused. A term is usually built through a make function, then its symbol is handed to the
 * matching recogniser, which must return the same indices. Error tests compare whole messages, and
 * several also compare the signature's size before and after to show that a refused call adds no
 * symbol.
 */
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zolt {
namespace {

using testutil::error_of;

// The constants are made along with the fixture, so they are already in the signature when a test
// body takes its size as a baseline.
class BVOps : public testutil::TermManagerTest {
 protected:
  unsigned long width_of(const Term_* t) {
    // EXPECT_TRUE reports a term of another type, since an ASSERT cannot be used in a function
    // that returns a value. The caller then gets ~0UL, which is also a real width in one test, so
    // the value alone does not signal failure.
    unsigned long w = ~0UL;
    EXPECT_TRUE(m.is_bv_type(t->get_symbol()->get_output_type(), &w)) << t->to_str();
    return w;
  }

  const Term_* x8 = cnst("x8", m.get_bv_type(8));
  const Term_* y8 = cnst("y8", m.get_bv_type(8));
  const Term_* z4 = cnst("z4", m.get_bv_type(4));
  const Term_* a32 = cnst("a32", m.get_bv_type(32));
  const Term_* b32 = cnst("b32", m.get_bv_type(32));
  const Term_* p = cnst("p", B);
  const Term_* i = cnst("i", I);
};

TEST_F(BVOps, TypesAreSharedPerWidthAndReportTheirWidth) {
  const Type* t = m.get_bv_type(32);
  EXPECT_EQ(t, m.get_bv_type(32));
  EXPECT_NE(t, m.get_bv_type(33));
  unsigned long w = 0;
  ASSERT_TRUE(m.is_bv_type(t, &w));
  EXPECT_EQ(w, 32u);
  // A bit-vector type has the marker as component 0 and the width, itself encoded as a type named
  // by its decimal digits, as component 1.
  EXPECT_EQ(t->get_component(0), m.get_bv_marker_type());
  EXPECT_EQ(t->get_component(1), m.get_type_from_width(32));
  EXPECT_EQ(t->get_component(1)->get_name(), "32");
  EXPECT_EQ(m.get_width_from_type(t->get_component(1)), 32u);

  // Starting from 7 shows that the 0 found below was written by the call. Width 0 is a legal type.
  w = 7;
  ASSERT_TRUE(m.is_bv_type(m.get_bv_type(0), &w));
  EXPECT_EQ(w, 0u);
  // This width, 2^40 + 1, does not fit in 32 bits.
  EXPECT_TRUE(m.is_bv_type(m.get_bv_type(1 + (1UL << 40))));

  // Neither a type of another theory nor the marker alone counts as a bit-vector type, and a
  // refusal leaves w at the 0 stored above.
  EXPECT_FALSE(m.is_bv_type(I, &w));
  EXPECT_FALSE(m.is_bv_type(m.get_bv_marker_type()));
  EXPECT_EQ(w, 0u);
  EXPECT_NE(error_of([&] { m.get_width_from_type(I); }), "<no error>");
}

TEST_F(BVOps, WidthOperatorsShareOneSymbolPerWidth) {
  const Term_* s1 = m.make_bv_add(a32, b32);
  const Term_* s2 = m.make_bv_add(b32, a32);
  // Operands are not reordered: swapping them gives another term over the same symbol.
  EXPECT_NE(s1, s2);
  EXPECT_EQ(s1->get_symbol(), s2->get_symbol());
  EXPECT_EQ(s1->get_symbol(), m.make_bv_add_symbol(32));
  EXPECT_NE(s1->get_symbol(), m.make_bv_add_symbol(8));
  EXPECT_EQ(s1->get_symbol()->get_name(), std::string("`bvadd_32`"));
  EXPECT_EQ(m.get_tag(s1->get_symbol()), SymbolTag::BV_ADD);
  unsigned long w = 0;
  EXPECT_TRUE(m.is_bv_add(s1->get_symbol(), &w));
  EXPECT_EQ(w, 32u);
  // The value 99 stands for untouched; a recogniser that answers no must not write to it.
  w = 99;
  EXPECT_FALSE(m.is_bv_sub(s1->get_symbol(), &w));
  EXPECT_EQ(w, 99u);
  EXPECT_TRUE(m.is_bv_add(s1->get_symbol(), nullptr));
  // Only cached symbols are recognised, whatever their name.
  EXPECT_FALSE(m.is_bv_add(m.get_and_symbol()));
  // A second manager has a cache of its own, so the first one's symbol is unknown there although
  // its name would fit.
  TermManager other;
  EXPECT_FALSE(other.is_bv_add(s1->get_symbol()));
}

// One row per operator, all at width 8. The comparisons return B, except bvcomp, which returns a
// one-bit vector. For int2bv the 8 is the width of the result, for the two conversions to Int that
// of the operand.
TEST_F(BVOps, EveryOperatorHasItsNameTagResultAndRecogniser) {
  const Type* bv8 = m.get_bv_type(8);
  struct Case {
    const Term_* term;
    const char* name;
    SymbolTag::tag tag;
    const Type* result;
    // Default arguments are not part of a member pointer's type, so calls through it must pass the
    // width pointer explicitly, null included.
    bool (TermManager::*is)(const Symbol*, unsigned long*) const;
  } cases[] = {
      {m.make_bv_not(x8), "`bvnot_8`", SymbolTag::BV_NOT, bv8, &TermManager::is_bv_not},
      {m.make_bv_and(x8, y8), "`bvand_8`", SymbolTag::BV_AND, bv8, &TermManager::is_bv_and},
      {m.make_bv_or(x8, y8), "`bvor_8`", SymbolTag::BV_OR, bv8, &TermManager::is_bv_or},
      {m.make_bv_xor(x8, y8), "`bvxor_8`", SymbolTag::BV_XOR, bv8, &TermManager::is_bv_xor},
      {m.make_bv_ult(x8, y8), "`bvult_8`", SymbolTag::BV_ULT, B, &TermManager::is_bv_ult},
      {m.make_bv_slt(x8, y8), "`bvslt_8`", SymbolTag::BV_SLT, B, &TermManager::is_bv_slt},
      {m.make_bv_ule(x8, y8), "`bvule_8`", SymbolTag::BV_ULE, B, &TermManager::is_bv_ule},
      {m.make_bv_sle(x8, y8), "`bvsle_8`", SymbolTag::BV_SLE, B, &TermManager::is_bv_sle},
      {m.make_bv_comp(x8, y8), "`bvcomp_8`", SymbolTag::BV_COMP, m.get_bv_type(1), &TermManager::is_bv_comp},
      {m.make_bv_neg(x8), "`bvneg_8`", SymbolTag::BV_NEG, bv8, &TermManager::is_bv_neg},
      {m.make_bv_add(x8, y8), "`bvadd_8`", SymbolTag::BV_ADD, bv8, &TermManager::is_bv_add},
      {m.make_bv_sub(x8, y8), "`bvsub_8`", SymbolTag::BV_SUB, bv8, &TermManager::is_bv_sub},
      {m.make_bv_mul(x8, y8), "`bvmul_8`", SymbolTag::BV_MUL, bv8, &TermManager::is_bv_mul},
      {m.make_bv_udiv(x8, y8), "`bvudiv_8`", SymbolTag::BV_UDIV, bv8, &TermManager::is_bv_udiv},
      {m.make_bv_sdiv(x8, y8), "`bvsdiv_8`", SymbolTag::BV_SDIV, bv8, &TermManager::is_bv_sdiv},
      {m.make_bv_urem(x8, y8), "`bvurem_8`", SymbolTag::BV_UREM, bv8, &TermManager::is_bv_urem},
      {m.make_bv_srem(x8, y8), "`bvsrem_8`", SymbolTag::BV_SREM, bv8, &TermManager::is_bv_srem},
      {m.make_bv_lshl(x8, y8), "`bvlshl_8`", SymbolTag::BV_LSHL, bv8, &TermManager::is_bv_lshl},
      {m.make_bv_lshr(x8, y8), "`bvlshr_8`", SymbolTag::BV_LSHR, bv8, &TermManager::is_bv_lshr},
      {m.make_bv_ashr(x8, y8), "`bvashr_8`", SymbolTag::BV_ASHR, bv8, &TermManager::is_bv_ashr},
      {m.make_int_from_ubv(x8), "`ubv2int_8`", SymbolTag::INT_FROM_UBV, I, &TermManager::is_int_from_ubv},
      {m.make_int_from_sbv(x8), "`sbv2int_8`", SymbolTag::INT_FROM_SBV, I, &TermManager::is_int_from_sbv},
      {m.make_int_to_bv(8, i), "`int2bv_8`", SymbolTag::INT_TO_BV, bv8, &TermManager::is_int_to_bv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Symbol* s = c.term->get_symbol();
    EXPECT_EQ(s->get_name(), std::string(c.name));
    EXPECT_EQ(m.get_tag(s), c.tag);
    EXPECT_EQ(s->get_output_type(), c.result);
    unsigned long w = 0;
    EXPECT_TRUE((m.*c.is)(s, &w));
    EXPECT_EQ(w, 8u);
    // No other recogniser of the table claims the symbol.
    int claims = 0;
    // The symbol goes through every recogniser in the table. Its own has just accepted it, so a
    // count of 1 means that the others all refused.
    for (const Case& d : cases) {
      claims += (m.*d.is)(s, nullptr) ? 1 : 0;
    }
    EXPECT_EQ(claims, 1);
  }
  // The width lives in the symbol, not in an argument: component 1, the first argument after the
  // marker, is the integer.
  EXPECT_EQ(m.make_int_to_bv(8, i)->get_symbol()->get_type()->get_component(1), I);
}

TEST_F(BVOps, ConcatenationAndExtractionWidths) {
  // Widths add up, 8 + 4 = 12, and the name lists the left operand's width first.
  const Term_* c = m.make_bv_concat(x8, z4);
  EXPECT_EQ(width_of(c), 12u);
  EXPECT_EQ(c->get_symbol()->get_name(), std::string("`bvconcat_8_4`"));
  unsigned long w1 = 0, w2 = 0;
  ASSERT_TRUE(m.is_bv_concat(c->get_symbol(), &w1, &w2));
  EXPECT_EQ(w1, 8u);
  EXPECT_EQ(w2, 4u);
  // The result would again be 12 bits wide, but the symbol depends on the two widths in order, so
  // 4 and 8 give a different one.
  EXPECT_NE(m.make_bv_concat(z4, x8)->get_symbol(), c->get_symbol());

  const Term_* e = m.make_bv_extract(7, 0, x8);
  EXPECT_EQ(width_of(e), 8u);
  // Both ends of the range are included, so the width is msb - lsb + 1: here 5 - 5 + 1 = 1, and
  // for [6:2] below 5.
  EXPECT_EQ(width_of(m.make_bv_extract(5, 5, x8)), 1u);
  const Term_* e2 = m.make_bv_extract(6, 2, x8);
  EXPECT_EQ(width_of(e2), 5u);
  EXPECT_EQ(e2->get_symbol()->get_name(), std::string("`bvextract_6_2_8`"));
  unsigned long msb = 0, lsb = 0, w = 0;
  // The recogniser gives back both bounds and also the operand's width, which cannot be derived
  // from the bounds.
  ASSERT_TRUE(m.is_bv_extract(e2->get_symbol(), &msb, &lsb, &w));
  EXPECT_EQ(msb, 6u);
  EXPECT_EQ(lsb, 2u);
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(m.get_tag(e2->get_symbol()), SymbolTag::BV_EXTRACT);
}

TEST_F(BVOps, ExtractionRangeErrors) {
  // Taken before the failing calls, to show at the end that none of them left a symbol behind.
  std::size_t symbols = m.get_signature()->size();
  // For width 8 the highest bit is 7, so 8 is the first bound to be refused.
  EXPECT_EQ(error_of([&] { m.make_bv_extract(8, 0, x8); }),
            "range too large in bv extraction. arg has width 8, but range is [8:0]");
  EXPECT_EQ(error_of([&] { m.make_bv_extract(100, 9, x8); }),
            "range too large in bv extraction. arg has width 8, but range is [100:9]");
  // The empty range is found first, even on an operand of another type.
  EXPECT_EQ(error_of([&] { m.make_bv_extract(0, 1, p); }), "bv extraction of an empty range: [0:1]");
  EXPECT_EQ(error_of([&] { m.make_bv_extract(0, 1, x8); }), "bv extraction of an empty range: [0:1]");
  // With a range that is not empty, the operand's type is what gets reported.
  EXPECT_EQ(error_of([&] { m.make_bv_extract(3, 0, p); }), "type error. term p is not a bit-vector");
  EXPECT_EQ(m.get_signature()->size(), symbols);
}

TEST_F(BVOps, RotationsAndExtensions) {
  // Extending by 0 keeps the width at 8 but still builds an operator of its own instead of
  // returning x8.
  const Term_* z = m.make_bv_zero_extend(0, x8);
  EXPECT_EQ(z->get_symbol()->get_output_type(), m.get_bv_type(8));
  EXPECT_EQ(z->get_symbol()->get_name(), std::string("`bvzext_0_8`"));
  // The first argument is the number of bits added, not the final width: 24 + 8 = 32.
  EXPECT_EQ(width_of(m.make_bv_sign_extend(24, x8)), 32u);
  EXPECT_EQ(width_of(m.make_bv_zero_extend(3, z4)), 7u);
  // A rotation by more than the width is kept as given: the symbol says 20, not 20 mod 8 = 4.
  const Term_* r = m.make_bv_rotate_left(20, x8);
  EXPECT_EQ(width_of(r), 8u);
  EXPECT_EQ(r->get_symbol()->get_name(), std::string("`bvrol_20_8`"));
  EXPECT_EQ(width_of(m.make_bv_rotate_right(3, x8)), 8u);

  unsigned long k = 0, w = 0;
  ASSERT_TRUE(m.is_bv_rotate_left(r->get_symbol(), &k, &w));
  EXPECT_EQ(k, 20u);
  EXPECT_EQ(w, 8u);
  EXPECT_FALSE(m.is_bv_rotate_right(r->get_symbol(), &k, &w));
  // Each out-parameter can be left out separately; here only the amount is asked for.
  ASSERT_TRUE(m.is_bv_sign_extend(m.make_bv_sign_extend(24, x8)->get_symbol(), &k, nullptr));
  EXPECT_EQ(k, 24u);
  EXPECT_TRUE(m.is_bv_zero_extend(z->get_symbol()));
  EXPECT_EQ(m.get_tag(m.make_bv_rotate_right(3, x8)->get_symbol()), SymbolTag::BV_ROR);
  // Asking for the symbol directly, amount first and then operand width, gives the one the term
  // already uses.
  EXPECT_EQ(m.make_bv_rotate_left_symbol(20, 8), r->get_symbol());
}

TEST_F(BVOps, ResultWidthsPastSixtyFourBitsAreRefused) {
  // The width of an extension or a concatenation would wrap around to a
  // small type and the term would claim a width it does not have.
  const unsigned long top = ~0UL;
  // This leaves room for exactly 3 more bits. Adding 4 would wrap around to 0, so the three calls
  // below must throw.
  const Term_* wide = cnst("wide", m.get_bv_type(top - 3));
  std::string message = "bit-vector width " + std::to_string(top - 3) + " + 4 is too large";
  EXPECT_EQ(error_of([&] { m.make_bv_zero_extend(4, wide); }), message);
  EXPECT_EQ(error_of([&] { m.make_bv_sign_extend(4, wide); }), message);
  EXPECT_EQ(error_of([&] { m.make_bv_concat(wide, z4); }), message);
  // The limit itself is allowed: top - 3 + 3 is the largest width an unsigned long holds.
  EXPECT_EQ(width_of(m.make_bv_zero_extend(3, wide)), top);
  // Bits 2 to 0 of z4 make a 3-bit operand, so the concatenation reaches the same limit.
  EXPECT_EQ(width_of(m.make_bv_concat(wide, m.make_bv_extract(2, 0, z4))), top);
}

TEST_F(BVOps, OperandErrorsAndTheManagersTypeCheck) {
  // The type's own text is used in the expected messages, so they do not depend on how a
  // bit-vector type is printed.
  std::string bv8 = m.get_bv_type(8)->to_str();
  // Messages must match to the letter, including both spellings, bit-vector and bit vector. The
  // first operand of bvadd sets the width: p in first place is no bit vector at all, while p or z4
  // in second place fails against the 8-bit type expected there. Concatenation has no common
  // width, so both of its operands are tried.
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { m.make_bv_not(p); }, "type error. term p is not a bit-vector"},
      {[&] { m.make_bv_neg(i); }, "type error. term i is not a bit-vector"},
      {[&] { m.make_bv_rotate_left(1, p); }, "type error. term p is not a bit-vector"},
      {[&] { m.make_bv_sign_extend(1, p); }, "type error. term p is not a bit-vector"},
      {[&] { m.make_bv_add(p, x8); }, "type error. term p is not a bit vector"},
      {[&] { m.make_bv_ult(i, x8); }, "type error. term i is not a bit vector"},
      {[&] { m.make_int_from_ubv(p); }, "type error. term p is not a bit vector"},
      {[&] { m.make_bv_concat(p, x8); }, "type error. term p is not a bit vector"},
      {[&] { m.make_bv_concat(x8, i); }, "type error. term i is not a bit vector"},
      {[&] { m.make_bv_add(x8, p); }, "type error. term p has type Bool, but " + bv8 + " was expected. (make_bv_add)"},
      {[&] { m.make_bv_add(x8, z4); },
       "type error. term z4 has type " + m.get_bv_type(4)->to_str() + ", but " + bv8 + " was expected. (make_bv_add)"},
      {[&] { m.make_int_to_bv(8, p); }, "type error. term p has type Bool, but Int was expected. (make_int_to_bv)"},
      {[&] { m.make_int_modular_congruence(QNumber(3), i, p); },
       "type error. term p has type Bool, but Int was expected. (make_int_modular_congruence)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.call), c.message);
  }
  // The operand check does not depend on the type-check switch; the
  // manager's argument check does.
  TermManager::TypecheckSwitch off(m, false);
  EXPECT_EQ(error_of([&] { m.make_bv_add(p, x8); }), "type error. term p is not a bit vector");
  // With the switch off a Bool second operand gets through, and the symbol still follows the width
  // of the first operand, 8.
  const Term_* t = m.make_bv_add(x8, p);
  EXPECT_EQ(t->get_symbol(), m.make_bv_add_symbol(8));
}

TEST_F(BVOps, ConstantsAndTheirErrors) {
  // In width 0 the value 0 is accepted, while 1 is refused in the table below. The name is the
  // value, an underscore and the width.
  const Term_* zero = m.make_bv_number(0, 0);
  EXPECT_EQ(zero->get_symbol()->get_name(), std::string("0_0"));
  EXPECT_EQ(zero->get_symbol()->get_output_type(), m.get_bv_type(0));
  const Term_* c = m.make_bv_number(255, 8);
  EXPECT_EQ(c->get_symbol()->get_name(), std::string("255_8"));
  // The fraction 510/2 reduces to 255, and equal values of equal width share one term.
  EXPECT_EQ(c, m.make_bv_number(QNumber(510, 2), 8));
  QNumber v;
  ASSERT_TRUE(m.is_number(c->get_symbol(), &v));
  EXPECT_EQ(v, QNumber(255));
  EXPECT_TRUE(m.is_interpreted(c->get_symbol()));
  // A constant is interpreted but has no operator tag; is_number is the way to recognise it.
  EXPECT_EQ(m.get_tag(c->get_symbol()), SymbolTag::UNKNOWN);
  EXPECT_NE(c, m.make_bv_number(255, 9));

  // Big widths and values in the big-number form.
  QNumber big = BVNumber::pow2(100);
  // The value 2^100 needs 101 bits, while 2^100 - 1 on the next line just fits in 100.
  EXPECT_EQ(m.make_bv_number(big, 101)->get_symbol()->get_name(), big.to_str() + "_101");
  EXPECT_EQ(m.make_bv_number(big - QNumber(1), 100)->get_symbol()->get_output_type(), m.get_bv_type(100));
  // The value 2^63 - 1 is the largest that fits in 63 bits.
  EXPECT_EQ(width_of(m.make_bv_number(QNumber(-1L) + BVNumber::pow2(63), 63)), 63u);

  std::size_t symbols = m.get_signature()->size();
  // The value 256 is the first one too big for 8 bits, as 255 was accepted above. The last row is
  // both negative and fractional and must be reported as fractional, which fixes the order of the
  // two checks.
  struct Case {
    QNumber n;
    unsigned long w;
    std::string message;
  } cases[] = {
      {QNumber(256), 8, "the number 256 doesn't fit in 8 bits"},
      {QNumber(1), 0, "the number 1 doesn't fit in 0 bits"},
      {big, 100, "the number " + big.to_str() + " doesn't fit in 100 bits"},
      {QNumber(-1), 8, "can't make a bv number from a negative number: -1"},
      {QNumber(1, 2), 8, "can't make a bv number from a fractional number: 1/2"},
      {QNumber(-3, 2), 8, "can't make a bv number from a fractional number: -3/2"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(error_of([&] { m.make_bv_number(k.n, k.w); }), k.message);
  }
  EXPECT_EQ(m.get_signature()->size(), symbols);

  // Adding the symbol straight to the signature occupies the constant's name with type Int, so the
  // manager must refuse it instead of returning a term of the wrong type.
  m.get_signature()->add_symbol("5_8", I);
  EXPECT_EQ(error_of([&] { m.make_bv_number(5, 8); }),
            "a symbol for 5_8 already exists, but it has the wrong type: Int");

  // From here on the range checks no longer apply: negative and fractional values are accepted.
  TermManager::TypecheckSwitch off(m, false);
  const Term_* neg = m.make_bv_number(-1, 8);
  EXPECT_EQ(neg->get_symbol()->get_name(), std::string("-1_8"));
  ASSERT_TRUE(m.is_number(neg->get_symbol(), &v));
  // The value is kept as it was given, not reduced to 255, its 8-bit pattern.
  EXPECT_EQ(v, QNumber(-1));
  EXPECT_EQ(m.make_bv_number(QNumber(1, 2), 8)->get_symbol()->get_name(), std::string("1/2_8"));
}

TEST_F(BVOps, ConstantOfAPlainSymbolGetsTheValueItsNameSays) {
  // A symbol declared under a constant's name without going through the
  // manager is taken over with the value of its name, so that every
  // constant term reads back as a number.
  const Symbol* s = m.get_signature()->add_symbol("6_8", m.get_bv_type(8));
  // Here the existing symbol has the right type, so it is reused, unlike the Int symbol 5_8 in the
  // test before.
  const Term_* t = m.make_bv_number(6, 8);
  EXPECT_EQ(t->get_symbol(), s);
  QNumber v;
  // The symbol was added without a value, so a positive answer shows that building the term
  // recorded one.
  ASSERT_TRUE(m.is_number(s, &v));
  EXPECT_EQ(v, QNumber(6));
}

TEST_F(BVOps, CongruenceModulus) {
  // The smallest modulus accepted is 1; 0 is refused below.
  const Symbol* one = m.make_int_modular_congruence_symbol(QNumber(1));
  EXPECT_EQ(one->get_name(), std::string("`int_mod_congr_1`"));
  EXPECT_EQ(m.get_tag(one), SymbolTag::INT_MOD_CONGR);
  const Symbol* six = m.make_int_modular_congruence_symbol(QNumber(6));
  // Moduli are compared by value: 12/2 equals 6 and finds the same symbol.
  EXPECT_EQ(six, m.make_int_modular_congruence_symbol(QNumber(12, 2)));
  QNumber mod;
  ASSERT_TRUE(m.is_int_modular_congruence(six, &mod));
  EXPECT_EQ(mod, QNumber(6));
  EXPECT_TRUE(m.is_int_modular_congruence(one, nullptr));
  // On a symbol of another kind the answer is no, and mod keeps the 6 from the call before.
  EXPECT_FALSE(m.is_int_modular_congruence(m.get_int_plus_symbol(), &mod));
  EXPECT_EQ(mod, QNumber(6));
  // The modulus is part of the symbol, so the term has just the two integers as arguments and B as
  // its type.
  const Term_* t = m.make_int_modular_congruence(QNumber(6), i, m.make_number(3));
  EXPECT_EQ(t->get_symbol(), six);
  EXPECT_EQ(t->get_symbol()->get_output_type(), B);

  // A modulus must be a positive integer: zero, a negative number and a fraction are each refused,
  // with the value printed in the message.
  for (const QNumber& bad : {QNumber(0), QNumber(-3), QNumber(3, 2)}) {
    EXPECT_EQ(error_of([&] { m.make_int_modular_congruence_symbol(bad); }),
              "invalid modulus in make_int_modular_congruence_symbol: " + bad.to_str());
  }
}

}  // namespace
}  // namespace zolt
