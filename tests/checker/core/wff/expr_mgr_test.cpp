/*
 * Checks how the expression manager simplifies while it builds. Results are compared by node
 * pointer with the expected node, so a check covers both the shape of the result and the sharing
 * of equal nodes. Facts about symbols are written into the maps of syms and can be seen only by
 * calls that receive syms.st(); the same call with nullptr shows what is folded from the operands
 * alone. Bad operands are checked through the reports helper and the collected error text.
 */
#include <gtest/gtest.h>

#include "expr_fixture.h"

namespace {

class ExprMgrTest : public ExprEnvTest {};

TEST_F(ExprMgrTest, BooleanConnectives) {
  node_ptr p = atom("p"), q = atom("q"), r = atom("r");
  // Nil counts as an absent operand, so two of them give the neutral value: true for a
  // conjunction, false for a disjunction.
  EXPECT_EQ(ExprMgr_and(em, Nil, Nil), T());
  EXPECT_EQ(ExprMgr_or_nil(em, Nil, Nil), F());
  EXPECT_EQ(ExprMgr_and(em, p, p), p);
  EXPECT_EQ(ExprMgr_and(em, p, F()), F());
  EXPECT_EQ(ExprMgr_or(em, F(), p), p);
  // Equal operands are not folded to false here, although a constant operand is simplified.
  EXPECT_EQ(ExprMgr_xor(em, p, p), op(XOR, p, p));
  EXPECT_EQ(ExprMgr_xor(em, T(), p), op(NOT, p));
  EXPECT_EQ(ExprMgr_iff(em, F(), p), op(NOT, p));
  EXPECT_EQ(ExprMgr_not(em, ExprMgr_not(em, p)), p);

  // complementary conjunctions
  node_ptr np = ExprMgr_not(em, p), nq = ExprMgr_not(em, q);
  // (p & q) | (p & !q) is p whatever q is. The next two checks swap the conjuncts, so the match
  // must not depend on their order.
  EXPECT_EQ(ExprMgr_or(em, ExprMgr_and(em, p, q), ExprMgr_and(em, p, nq)), p);
  EXPECT_EQ(ExprMgr_or(em, ExprMgr_and(em, p, q), ExprMgr_and(em, nq, p)), p);
  EXPECT_EQ(ExprMgr_or(em, ExprMgr_and(em, q, p), ExprMgr_and(em, np, q)), q);
  // q and !q are complementary here too, but the other conjuncts p and r differ, so nothing can be
  // factored out.
  node_ptr a = ExprMgr_and(em, p, q), b = ExprMgr_and(em, r, nq);
  EXPECT_EQ(ExprMgr_or(em, a, b), op(OR, a, b));

  // The implication is built as a disjunction: !p -> p becomes p | p, which is p.
  EXPECT_EQ(ExprMgr_implies(em, np, p), p);
  EXPECT_EQ(ExprMgr_implies(em, p, q), op(OR, op(NOT, p), q));
  EXPECT_EQ(ExprMgr_implies(em, p, F()), np);

  // word constants fold bitwise
  EXPECT_EQ(ExprMgr_and(em, uw(0xC, 4), uw(0xA, 4)), uw(0x8, 4));
  // Inverting 0000 gives 1111, which a signed word of 4 bits reads as -1.
  EXPECT_EQ(ExprMgr_not(em, sw(0, 4)), sw(-1, 4));
  EXPECT_EQ(ExprMgr_and(em, uw(0xC, 4), sw(2, 4)), op(AND, uw(0xC, 4), sw(2, 4)));  // different kinds
}

TEST_F(ExprMgrTest, Conditionals) {
  node_ptr c = atom("c"), c2 = atom("c2"), x = atom("x"), v = atom("v"), r = atom("r");
  EXPECT_EQ(ExprMgr_ite(em, c, x, x, nullptr), x);
  EXPECT_EQ(ExprMgr_ite(em, c, T(), F(), nullptr), c);
  EXPECT_EQ(ExprMgr_ite(em, c, F(), T(), nullptr), op(NOT, c));
  // Without a table x is not known to be boolean, so the conditional cannot become a conjunction.
  // The same call folds below once the type is set.
  EXPECT_EQ(ExprMgr_ite(em, c, x, F(), nullptr), op(CASE, op(COLON, c, x), F()));
  syms.type[x] = EXPR_TYPE_BOOLEAN;
  EXPECT_EQ(ExprMgr_ite(em, c, x, F(), syms.st()), op(AND, c, x));
  syms.type[r] = EXPR_TYPE_SET;
  // A set-valued else branch rules out the rewrite to c | r.
  EXPECT_EQ(ExprMgr_ite(em, c, T(), r, syms.st()), op(CASE, op(COLON, c, T()), r));

  node_ptr inner = ExprMgr_ite(em, c2, v, r, nullptr);
  // Both conditions lead to v, so c ? v : (c2 ? v : r) merges into one test of c | c2.
  EXPECT_EQ(ExprMgr_ite(em, c, v, inner, nullptr), op(CASE, op(COLON, op(OR, c, c2), v), r));
  node_ptr then_on_c = op(CASE, op(COLON, c, v), r);
  // Inside the then branch c already holds, so r can never be chosen and drops out.
  EXPECT_EQ(ExprMgr_ite(em, c, then_on_c, x, nullptr), op(CASE, op(COLON, c, v), x));

  // a failure in the else branch is dropped with a warning
  node_ptr fail = ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 7);
  // With the failure gone the result is the same as for a false else branch.
  EXPECT_EQ(ExprMgr_ite(em, c, T(), fail, nullptr), c);
  EXPECT_NE(error_text().find("line: 7"), std::string::npos) << error_text();
}

TEST_F(ExprMgrTest, EqualityAndOrdering) {
  node_ptr x = atom("x"), y = atom("y"), k1 = atom("k1"), k2 = atom("k2");
  EXPECT_EQ(ExprMgr_equal(em, num(3), num(3), nullptr), T());
  EXPECT_EQ(ExprMgr_equal(em, x, ExprMgr_not(em, x), nullptr), F());
  // The widths differ, but the value 5 on both sides decides the comparison.
  EXPECT_EQ(ExprMgr_equal(em, uw(5, 8), uw(5, 16), nullptr), T());
  EXPECT_EQ(ExprMgr_notequal(em, T(), F(), nullptr), T());
  // Two different atoms may still be variables with equal values. Only when both are known
  // constants do different names mean different values.
  EXPECT_EQ(ExprMgr_equal(em, k1, k2, nullptr), op(EQUAL, k1, k2));
  syms.category[k1] = syms.category[k2] = EXPR_SYMBOL_CONSTANT;
  EXPECT_EQ(ExprMgr_equal(em, k1, k2, syms.st()), F());
  EXPECT_EQ(ExprMgr_notequal(em, k1, k2, syms.st()), T());
  syms.type[y] = EXPR_TYPE_BOOLEAN;
  EXPECT_EQ(ExprMgr_equal(em, F(), y, syms.st()), op(NOT, y));
  EXPECT_EQ(ExprMgr_notequal(em, F(), y, syms.st()), y);

  node_ptr zero = uw(0, 8), umax = uw(255, 8), smax = sw(127, 8);
  // No unsigned value lies below 0, so x < 0 is false and x <= 0 can hold only as x = 0. The
  // maximum mirrors this: nothing exceeds 255.
  EXPECT_EQ(ExprMgr_lt(em, x, zero), F());
  EXPECT_EQ(ExprMgr_le(em, x, zero, nullptr), op(EQUAL, x, zero));
  EXPECT_EQ(ExprMgr_ge(em, zero, x, nullptr), op(EQUAL, zero, x));
  EXPECT_EQ(ExprMgr_gt(em, x, umax), F());
  EXPECT_EQ(ExprMgr_le(em, x, smax, nullptr), T());
  EXPECT_EQ(ExprMgr_lt(em, umax, x), F());
  // the extreme values count only for their own kind: signed all-ones is -1
  // and 127 is no bound of an unsigned word
  EXPECT_EQ(ExprMgr_lt(em, sw(-1, 8), x), op(LT, sw(-1, 8), x));
  EXPECT_EQ(ExprMgr_le(em, x, uw(127, 8), nullptr), op(LE, x, uw(127, 8)));
  // Signed -1 and unsigned 255 have the same eight bits; the kind of the word decides the order.
  EXPECT_EQ(ExprMgr_lt(em, sw(-1, 8), sw(0, 8)), T());
  EXPECT_EQ(ExprMgr_lt(em, uw(255, 8), uw(0, 8)), F());
  EXPECT_EQ(ExprMgr_ge(em, num(2), num(3), nullptr), F());
  // the same wide-word bounds at 100 bits
  EXPECT_EQ(ExprMgr_gt(em, x, ExprMgr_word_max_value(em, 100, NUMBER_UNSIGNED_WORD)), F());
}

TEST_F(ExprMgrTest, IntegerArithmeticWrapsAndDividesSafely) {
  // Division truncates toward zero, and the remainder takes the sign of the dividend: -3 * 2 + -1
  // = -7.
  EXPECT_EQ(ExprMgr_divide(em, num(-7), num(2)), num(-3));
  EXPECT_EQ(ExprMgr_mod(em, num(-7), num(2)), num(-1));
  EXPECT_EQ(ExprMgr_plus(em, num(INT32_MAX), num(1)), num(INT32_MIN));
  // The true quotient, 2147483648, does not fit 32 bits, and dividing directly in C++ would be
  // undefined. The result wraps back to INT32_MIN with remainder 0.
  EXPECT_EQ(ExprMgr_divide(em, num(INT32_MIN), num(-1)), num(INT32_MIN));
  EXPECT_EQ(ExprMgr_mod(em, num(INT32_MIN), num(-1)), num(0));
  EXPECT_EQ(ExprMgr_unary_minus(em, num(INT32_MIN)), num(INT32_MIN));
  node_ptr x = atom("x");
  EXPECT_EQ(ExprMgr_times(em, x, num(0)), num(0));
  EXPECT_EQ(ExprMgr_times(em, num(1), x), x);
  EXPECT_EQ(ExprMgr_minus(em, num(0), x), op(UMINUS, x));
  EXPECT_EQ(ExprMgr_unary_minus(em, op(UMINUS, x)), x);
  // 200 + 100 = 300, which modulo 256 leaves 44.
  EXPECT_EQ(ExprMgr_plus(em, uw(200, 8), uw(100, 8)), uw(44, 8));
  EXPECT_EQ(ExprMgr_divide(em, sw(-7, 8), sw(2, 8)), sw(-3, 8));
  EXPECT_EQ(ExprMgr_times(em, x, uw(0, 8)), uw(0, 8));
  EXPECT_EQ(ExprMgr_plus_one(em, uw(255, 8)), uw(0, 8));
  EXPECT_EQ(ExprMgr_minus_one(em, num(0)), num(-1));
  // The plain number takes on the width and sign of the word: 1 - 3 = -2 in 8 bits.
  EXPECT_EQ(ExprMgr_plus_number(em, sw(1, 8), num(-3)), sw(-2, 8));
  EXPECT_TRUE(ExprMgr_is_equal_to_zero(em, uw(0, 3)));
  EXPECT_TRUE(ExprMgr_is_ge_to_number(em, uw(200, 8), num(100)));
  // -56 has the same bits as unsigned 200 but is compared as a signed value, so it falls below
  // 100.
  EXPECT_FALSE(ExprMgr_is_ge_to_number(em, sw(-56, 8), num(100)));
}

TEST_F(ExprMgrTest, DivisionByZero) {
  // Integer division by zero still returns a node, left unfolded, along with a message. The
  // modulus and the word operations below are checked through reports instead.
  EXPECT_EQ(ExprMgr_divide(em, num(7), num(0)), op(DIVIDE, num(7), num(0)));
  EXPECT_NE(error_text().find("There is a division by 0"), std::string::npos);
  EXPECT_TRUE(reports([&] { ExprMgr_mod(em, num(7), num(0)); }));
  EXPECT_NE(error_text().find("Division by zero: 0"), std::string::npos) << error_text();
  EXPECT_TRUE(reports([&] { ExprMgr_divide(em, uw(7, 8), uw(0, 8)); }));
  EXPECT_TRUE(reports([&] { ExprMgr_mod(em, sw(7, 8), sw(0, 8)); }));
}

TEST_F(ExprMgrTest, ShiftsRotationsAndWordBuilders) {
  node_ptr x = atom("x");
  // An amount equal to the width is still accepted and shifts every bit out. Nine, one more than
  // the width, is rejected below.
  EXPECT_EQ(ExprMgr_word_left_shift(em, uw(1, 8), num(8)), uw(0, 8));
  // A negative amount is left unfolded.
  EXPECT_EQ(ExprMgr_word_left_shift(em, uw(1, 8), num(-1)), op(LSHIFT, uw(1, 8), num(-1)));
  EXPECT_EQ(ExprMgr_word_left_shift(em, uw(1, 8), num(0)), uw(1, 8));
  // A signed right shift copies the sign bit, so -128 becomes -64, while unsigned 128 becomes 64.
  // The amount may itself be a word.
  EXPECT_EQ(ExprMgr_word_right_shift(em, sw(-128, 8), uw(1, 8)), sw(-64, 8));
  EXPECT_EQ(ExprMgr_word_right_shift(em, uw(128, 8), num(1)), uw(64, 8));
  // 1000 0001 rotated left by one brings the top bit round to the bottom: 0000 0011.
  EXPECT_EQ(ExprMgr_word_left_rotate(em, uw(0x81, 8), num(1)), uw(0x03, 8));
  EXPECT_EQ(ExprMgr_word_left_shift(em, x, num(3)), op(LSHIFT, x, num(3)));
  EXPECT_TRUE(reports([&] { ExprMgr_word_left_shift(em, uw(1, 8), num(9)); }));
  EXPECT_NE(error_text().find("Right operand of shift is out of range"), std::string::npos);
  EXPECT_TRUE(reports([&] { ExprMgr_word_right_rotate(em, uw(1, 8), num(9)); }));
  EXPECT_NE(error_text().find("Right operand of rotate is out of range"), std::string::npos);
  // an amount that does not fit 32 bits is out of range, not wrapped
  EXPECT_TRUE(reports([&] { ExprMgr_word_left_shift(em, uw(1, 8), uw((1ULL << 32) + 3, 40)); }));

  node_ptr range = op(COLON, num(5), num(2));
  // 0xB4 is 1011 0100; bits 5 down to 2 are 1101, which is 0xD, and the width is 5 - 2 + 1 = 4.
  EXPECT_EQ(ExprMgr_word_bit_select(em, uw(0xB4, 8), range), uw(0xD, 4));
  EXPECT_EQ(ExprMgr_word_bit_select(em, x, range), op(BIT_SELECTION, x, range));
  node_ptr b0 = atom("b0"), b1 = atom("b1"), b2 = atom("b2");
  // The list holds the highest bit first, so b0 comes last and selecting 1:0 keeps the tail of the
  // list.
  node_ptr vec = op(UNSIGNED_WORD, op(CONS, b2, op(CONS, b1, op(CONS, b0, Nil))), num(3));
  EXPECT_EQ(ExprMgr_word_bit_select(em, vec, op(COLON, num(1), num(0))),
            op(UNSIGNED_WORD, op(CONS, b1, op(CONS, b0, Nil)), num(2)));
  // The first operand supplies the high bits, 0001 then 0010, and the result is unsigned even
  // though that operand is signed.
  EXPECT_EQ(ExprMgr_word_concatenate(em, sw(1, 4), uw(2, 4)), uw(0x12, 8));
  EXPECT_EQ(ExprMgr_word1_to_bool(em, uw(1, 1)), T());
  EXPECT_EQ(ExprMgr_bool_to_word1(em, F()), uw(0, 1));
  EXPECT_EQ(ExprMgr_unsigned_word_to_signed(em, uw(255, 8)), sw(-1, 8));
  EXPECT_EQ(ExprMgr_wsizeof(em, uw(0, 12)), num(12));
  // The second operand is the number of bits added, not the final width. The sign bit fills them:
  // 1001 becomes 1111 1001, still -7.
  EXPECT_EQ(ExprMgr_word_extend(em, sw(-7, 4), num(4), syms.st()), sw(-7, 8));
  EXPECT_EQ(ExprMgr_simplify_word_resize(em, syms.st(), sw(-2, 8), num(4)), sw(-2, 4));
  // Narrowing an unsigned word keeps the low bits: 1 1111 becomes 1111.
  EXPECT_EQ(ExprMgr_simplify_word_resize(em, syms.st(), uw(0x1F, 8), num(4)), uw(0xF, 4));
  EXPECT_EQ(ExprMgr_simplify_word_resize(em, syms.st(), uw(3, 4), num(8)), uw(3, 8));

  // bit selection through a zero extension
  node_ptr w4 = atom("w4");
  // Four zero bits above w4 make a word of 8. Types and widths are entered for both nodes because
  // the table answers for exactly the nodes it holds.
  node_ptr ext = op(EXTEND, w4, num(4));
  syms.type[ext] = syms.type[w4] = EXPR_TYPE_UNSIGNED_WORD;
  syms.width[ext] = 8;
  syms.width[w4] = 4;
  // Bits 7 to 5 lie wholly in the added zeros, while bits 3 to 0 are exactly w4.
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(em, syms.st(), ext, op(COLON, num(7), num(5))), uw(0, 3));
  EXPECT_EQ(ExprMgr_simplify_word_bit_select(em, syms.st(), ext, op(COLON, num(3), num(0))), w4);
}

TEST_F(ExprMgrTest, WordConstantOperator) {
  SymbTable_ptr st = syms.st();
  // Without a symbol table the operator is kept even when both operands are constants.
  EXPECT_EQ(ExprMgr_word_constant(em, nullptr, UWCONST, num(5), num(8)), op(UWCONST, num(5), num(8)));
  EXPECT_EQ(ExprMgr_word_constant(em, st, UWCONST, num(255), num(8)), uw(255, 8));
  EXPECT_EQ(ExprMgr_word_constant(em, st, SWCONST, num(127), num(8)), sw(127, 8));
  // A negative value is accepted for an unsigned word and wraps: -1 becomes 255. Too large a value
  // is refused, as 256 needs nine bits.
  EXPECT_EQ(ExprMgr_word_constant(em, st, UWCONST, num(-1), num(8)), uw(255, 8));
  EXPECT_EQ(ExprMgr_word_constant(em, st, UWCONST, num(5), num(40)), uw(5, 40));
  EXPECT_TRUE(reports([&] { ExprMgr_word_constant(em, st, UWCONST, num(256), num(8)); }));
  EXPECT_NE(error_text().find("value specifier of swconst/uwconst operator is not representable with provided width"),
            std::string::npos);
  EXPECT_TRUE(reports([&] { ExprMgr_word_constant(em, st, SWCONST, num(128), num(8)); }));
  EXPECT_TRUE(reports([&] { ExprMgr_word_constant(em, st, UWCONST, num(0), num(0)); }));
  EXPECT_NE(error_text().find("size specifier is out of range [0, 16777215]"), std::string::npos);
  // A value that is not a constant keeps the operator, table or not.
  EXPECT_EQ(ExprMgr_word_constant(em, st, UWCONST, atom("v"), num(4)), op(UWCONST, atom("v"), num(4)));
}

TEST_F(ExprMgrTest, SetsNextAndAttime) {
  node_ptr x = atom("x");
  EXPECT_EQ(ExprMgr_union(em, x, x), x);
  // The range 3..3 holds the single value 3, so the union has equal sides and collapses.
  EXPECT_EQ(ExprMgr_union(em, op(TWODOTS, num(3), num(3)), num(3)), num(3));
  EXPECT_EQ(ExprMgr_range(em, num(2), num(2)), num(2));
  EXPECT_EQ(ExprMgr_setin(em, num(2), op(TWODOTS, num(1), num(3)), nullptr), T());
  syms.category[atom("k1")] = syms.category[atom("k2")] = EXPR_SYMBOL_CONSTANT;
  // Membership in a single constant comes down to equality, and two different constants are never
  // equal.
  EXPECT_EQ(ExprMgr_setin(em, atom("k1"), atom("k2"), syms.st()), F());
  EXPECT_EQ(ExprMgr_next(em, num(4), nullptr), num(4));
  node_ptr real = op(NUMBER_REAL, (node_ptr)UStringMgr_find_string(strings, "1.5"));
  // Integer and symbolic constants lose the next operator, but a real number keeps it.
  EXPECT_EQ(ExprMgr_next(em, real, nullptr), op(NEXT, real));
  EXPECT_EQ(ExprMgr_next(em, atom("k1"), syms.st()), atom("k1"));
  EXPECT_EQ(ExprMgr_attime(em, x, 3, nullptr), op(ATTIME, x, num(3)));
  EXPECT_EQ(ExprMgr_attime_get_time(em, op(ATTIME, x, num(3))), 3);
}

}  // namespace

namespace {

TEST_F(ExprMgrTest, WordConstantsPrintThroughThePrinters) {
  EXPECT_EQ(wff_text(uw(255, 8)), "0ud8_255");
  // The minus sign goes before the prefix and the magnitude follows the width.
  EXPECT_EQ(wff_text(sw(-1, 8)), "-0sd8_1");
  EXPECT_EQ(wff_text(ExprMgr_plus(em, uw(1, 4), atom("x"))), "0ud4_1 + x");
}

}  // namespace
