// The per-operator simplifications seen through the term manager: Boolean
// connectives, arithmetic, equalities and inequalities, arrays and values.
#include "simplifier_test_util.h"

#include <gtest/gtest.h>

namespace zolt::testutil {
namespace {

using termsimpl::eval_array_values;
using termsimpl::is_value;
using termsimpl::TermList;

// Terms made through the manager are simplified in this fixture, while raw gives the term for a
// symbol and its arguments as they stand. The comparisons are by pointer, since equal terms are
// shared.
class SimplificationsTest : public SimplifierTest {};

TEST_F(SimplificationsTest, BooleanConnectives) {
  const Term_* x = cnst("x", B);
  const Term_* y = cnst("y", B);
  const Term_* T = m.get_true_term();
  const Term_* F = m.get_false_term();
  const Term_* nx = m.make_not(x);
  const Term_* ny = m.make_not(y);
  EXPECT_EQ(m.make_not(nx), x);
  EXPECT_EQ(m.make_not(T), F);
  EXPECT_EQ(m.make_not(F), T);
  EXPECT_EQ(m.make_and(y, x), m.make_and(x, y));
  // The arguments of commutative connectives are ordered by term id. x was made before y, so it
  // comes first however the call is written.
  EXPECT_EQ(m.make_and(y, x)->get_child(0), x);
  EXPECT_EQ(m.make_or(y, x), raw(m.get_or_symbol(), {x, y}));
  EXPECT_EQ(m.make_iff(y, x), raw(m.get_iff_symbol(), {x, y}));

  // The terms are built while the table is initialised; the loop below merely compares pointers
  // and names the case that differs.
  struct Case {
    const char* what;
    const Term_* got;
    const Term_* want;
  } cases[] = {
      {"x and x", m.make_and(x, x), x},
      {"x or x", m.make_or(x, x), x},
      {"x iff x", m.make_iff(x, x), T},
      {"x and not x", m.make_and(x, nx), F},
      {"not x and x", m.make_and(nx, x), F},
      {"x or not x", m.make_or(nx, x), T},
      {"x iff not x", m.make_iff(x, nx), F},
      {"true and x", m.make_and(T, x), x},
      {"x and false", m.make_and(x, F), F},
      {"false or x", m.make_or(F, x), x},
      {"x or true", m.make_or(x, T), T},
      {"false iff x", m.make_iff(F, x), nx},
      {"false iff not x", m.make_iff(F, nx), x},
      {"x iff true", m.make_iff(x, T), x},
      // two negations are never complementary
      {"not x and not y", m.make_and(ny, nx), raw(m.get_and_symbol(), {nx, ny})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what << ": " << c.got->to_str();
  }
}

TEST_F(SimplificationsTest, TermIfThenElse) {
  const Term_* c = cnst("c", B);
  const Term_* a = cnst("a", I);
  const Term_* b = cnst("b", I);
  EXPECT_EQ(m.make_term_ite(m.get_true_term(), a, b), a);
  EXPECT_EQ(m.make_term_ite(m.get_false_term(), a, b), b);
  EXPECT_EQ(m.make_term_ite(c, a, a), a);
  // The branches are not interchangeable, so they are not sorted: b stays the first branch
  // although a is the older term. Child 0 is the condition.
  EXPECT_EQ(m.make_term_ite(c, b, a)->get_child(1), b);
}

TEST_F(SimplificationsTest, SumsProductsQuotients) {
  const Term_* x = cnst("x", R);
  const Term_* y = cnst("y", R);
  // Numerals are folded exactly, 6 / 4 giving 3/2, and a numeral factor moves to the front.
  // Division by a nonzero numeral becomes multiplication, x / 2 giving 1/2 * x. Division by zero
  // is left standing, even between numerals.
  struct Case {
    const char* what;
    const Term_* got;
    const Term_* want;
  } cases[] = {
      {"x + 0", m.make_plus(x, num(0)), x},
      {"0 + x", m.make_plus(num(0), x), x},
      {"2 + 3", m.make_plus(num(2), num(3)), num(5)},
      {"y + x", m.make_plus(y, x), raw(m.get_rat_plus_symbol(), {x, y})},
      {"0 * x", m.make_times(num(0), x), num(0)},
      {"1 * x", m.make_times(num(1), x), x},
      {"x * 3", m.make_times(x, num(3)), raw(m.get_rat_times_symbol(), {num(3), x})},
      {"6 / 4", m.make_divide(num(6), num(4)), num(3, 2)},
      {"x / 1", m.make_divide(x, num(1)), x},
      {"x / 2", m.make_divide(x, num(2)), raw(m.get_rat_times_symbol(), {num(1, 2), x})},
      {"x / 0", m.make_divide(x, num(0)), raw(m.get_rat_divide_symbol(), {x, num(0)})},
      {"3 / 0", m.make_divide(num(3), num(0)), raw(m.get_rat_divide_symbol(), {num(3), num(0)})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what << ": " << c.got->to_str();
  }
  // x is Real, yet the product with zero is the Int numeral 0. A simplification may thus change
  // the sort from Real to Int.
  EXPECT_EQ(m.make_times(num(0), x)->get_symbol()->get_output_type(), I);
}

TEST_F(SimplificationsTest, Floor) {
  const Term_* i = cnst("i", I);
  const Term_* j = cnst("j", I);
  const Term_* y = cnst("y", R);
  EXPECT_EQ(m.make_floor(i), i);
  // Rounding is towards minus infinity: -5/2 gives -3, where truncation would give -2.
  EXPECT_EQ(m.make_floor(num(-5, 2)), num(-3));
  EXPECT_EQ(m.make_floor(num(5, 2)), num(2));
  // floor(i + (j + y)) = (i + j) + floor(y)
  const Term_* f = m.make_floor(m.make_plus(i, m.make_plus(j, y)));
  EXPECT_EQ(f, m.make_plus(m.make_plus(i, j), raw(m.get_floor_symbol(), {y})));
  // The Int summand moves out and floor(1/2) = 0 disappears from the sum, leaving i alone.
  EXPECT_EQ(m.make_floor(m.make_plus(i, num(1, 2))), i);
  // Neither summand is Int, so nothing can be moved out and the floor stays at the root.
  EXPECT_EQ(m.make_floor(m.make_plus(y, y))->get_symbol(), m.get_floor_symbol());

  // A Real sum of Int summands only (the Real plus over Int terms): its
  // integer part is its own floor; the rest is never read.
  const Term_* real_sum = raw(m.get_rat_plus_symbol(), {i, j});
  // Moving the Int summands out also replaces the Real plus with the Int plus, which is why the
  // result equals m.make_plus(i, j) and not real_sum.
  const Term_* g = m.make_floor(real_sum);
  EXPECT_EQ(g, m.make_plus(i, j)) << g->to_str();
}

TEST_F(SimplificationsTest, Powers) {
  const Term_* x = cnst("x", R);
  const Term_* y = cnst("y", R);
  const Term_* xx = m.make_times(x, x);
  EXPECT_EQ(m.make_pow(x, num(0)), num(1));
  EXPECT_EQ(m.make_pow(x, num(1)), x);
  // Small integer exponents are expanded into products. An odd one takes out a single factor
  // first, x^3 = x * x^2, and a negative one becomes one divided by the positive power.
  EXPECT_EQ(m.make_pow(x, num(2)), xx);
  EXPECT_EQ(m.make_pow(x, num(3)), m.make_times(x, xx));
  EXPECT_EQ(m.make_pow(x, num(-2)), raw(m.get_rat_divide_symbol(), {num(1), xx}));
  // A numeral base is evaluated outright, with a negative exponent giving a fraction: 2^-2 = 1/4.
  EXPECT_EQ(m.make_pow(num(2), num(10)), num(1024));
  EXPECT_EQ(m.make_pow(num(2), num(-2)), num(1, 4));
  // x^8 is built from shared squares: three products, not seven.
  const Term_* x8 = m.make_pow(x, num(8));
  EXPECT_EQ(x8, m.make_times(m.make_times(xx, xx), m.make_times(xx, xx)));
  // Exponents that must leave the power as it is: a fraction, a variable, both ends of the 32-bit
  // range and one far beyond it. The smallest value is written as a subtraction because the
  // literal 2147483648 does not fit an int before it is negated.
  for (const Term_* e : {num(1, 2), y, num(2147483647), num(-2147483647 - 1L), num(1L << 40)}) {
    const Term_* p = m.make_pow(x, e);
    EXPECT_EQ(p, raw(m.get_pow_symbol(), {x, e})) << e->to_str();
  }
}

TEST_F(SimplificationsTest, IntegerCongruences) {
  const Term_* x = cnst("x", I);
  const Term_* y = cnst("y", I);
  // congr goes through the simplifier. raw_congr builds the expected atom with the same modulus
  // and no normalisation.
  auto congr = [&](long mod, const Term_* a, const Term_* b) {
    return m.make_int_modular_congruence(QNumber(mod), a, b);
  };
  auto raw_congr = [&](long mod, const Term_* a, const Term_* b) {
    return raw(m.make_int_modular_congruence_symbol(QNumber(mod)), {a, b});
  };
  const Term_* minus_y = raw(m.get_int_times_symbol(), {num(-1), y});
  // Modulo 1 any two integers are congruent, so the arguments do not matter.
  EXPECT_EQ(congr(1, x, y), m.get_true_term());
  // 7 - 1 = 6 is divisible by 3, while 7 - 2 = 5 in the next check is not.
  EXPECT_EQ(congr(3, num(7), num(1)), m.get_true_term());
  EXPECT_EQ(congr(3, num(7), num(2)), m.get_false_term());
  // The variables stay on the left and the constant goes to the right, reduced by the modulus: 4
  // becomes 1.
  EXPECT_EQ(congr(3, m.make_plus(x, minus_y), num(4)),
            raw_congr(3, raw(m.get_int_plus_symbol(), {x, minus_y}), num(1)));
  // -x congruent to y is turned into x + y congruent to 0, so that the leading coefficient is
  // positive.
  EXPECT_EQ(congr(5, m.make_times(num(-1), x), y), raw_congr(5, raw(m.get_int_plus_symbol(), {x, y}), num(0)));
  // Moving 4 across gives -4, which is reduced to -1 and not to 2: the remainder keeps the sign of
  // the constant.
  EXPECT_EQ(congr(3, m.make_plus(x, num(4)), num(0)), raw_congr(3, x, num(-1)));
  // x cancels and leaves 3 against 0, which holds modulo 3 for whatever value x has.
  EXPECT_EQ(congr(3, m.make_plus(x, num(3)), x), m.get_true_term());
}

TEST_F(SimplificationsTest, LinearForm) {
  const Term_* x = cnst("x", R);
  const Term_* y = cnst("y", R);
  const Term_* i = cnst("i", I);
  // Collects the outputs of poly_norm: the atoms in order, the coefficient of each atom, the
  // constant part and whether the atoms met were Int.
  struct Form {
    TermList atoms;
    termsimpl::CoeffMap coeffs;
    QNumber constant;
    bool all_int = false;
  };
  // Passing b gives the form of a - b, and a null b the form of a alone. With scaling set, the
  // form is multiplied or divided by a positive factor to get small whole coefficients.
  auto form = [&](const Term_* a, const Term_* b, bool scaling) {
    auto f = std::make_unique<Form>();
    termsimpl::poly_norm(&m, a, b, scaling, f->atoms, f->coeffs, f->constant, f->all_int);
    return f;
  };
  {
    // The sums must reach poly_norm as written. Otherwise the simplifier would have normalised
    // them already and the test would see little of poly_norm's own work.
    TermManager::SimplifySwitch off(m, false);
    // 2 * (x + 1) - (x + 2)
    const Term_* lhs = m.make_times(num(2), m.make_plus(x, num(1)));
    // 2x + 2 - x - 2 leaves x with coefficient 1 and the constant 0.
    auto f = form(lhs, m.make_plus(x, num(2)), false);
    ASSERT_EQ(f->atoms, TermList{x});
    EXPECT_EQ(f->coeffs[x], 1);
    EXPECT_EQ(f->constant, 0);
    EXPECT_FALSE(f->all_int);
    // A coefficient that becomes zero removes its atom, so x - x has no atoms left.
    auto g = form(x, x, false);
    EXPECT_TRUE(g->atoms.empty());
    // A product of two variables is not linear and counts as one atom.
    const Term_* xy = m.make_times(x, y);
    EXPECT_EQ(form(xy, nullptr, false)->atoms, TermList{xy});
    // 1/2 x + 1/3 y + 1 scaled by 6
    auto h =
        form(m.make_plus(m.make_times(num(1, 2), x), m.make_plus(m.make_times(num(1, 3), y), num(1))), nullptr, true);
    ASSERT_EQ(h->atoms, (TermList{x, y}));
    // The factor 6 clears both denominators: 1/2 gives 3, 1/3 gives 2 and the constant 1 gives 6.
    EXPECT_EQ(h->coeffs[x], 3);
    EXPECT_EQ(h->coeffs[y], 2);
    EXPECT_EQ(h->constant, 6);
    // Scaling also removes common factors: 4 and 6 are divided by 2.
    auto k = form(m.make_plus(m.make_times(num(4), x), m.make_times(num(6), y)), nullptr, true);
    EXPECT_EQ(k->coeffs[x], 2);
    EXPECT_EQ(k->coeffs[y], 3);
    // A non-Int atom clears the flag even when it cancels.
    auto c = form(m.make_plus(i, x), x, false);
    EXPECT_EQ(c->atoms, TermList{i});
    EXPECT_FALSE(c->all_int);
    EXPECT_TRUE(form(i, nullptr, false)->all_int);
  }
}

TEST_F(SimplificationsTest, ArithmeticAtoms) {
  const Term_* x = cnst("x", I);
  const Term_* y = cnst("y", I);
  const Term_* i = cnst("i", I);
  const Term_* r = cnst("r", R);
  const Term_* T = m.get_true_term();
  const Term_* F = m.get_false_term();
  const Symbol* ILEQ = m.get_int_leq_symbol();
  const Symbol* IEQ = m.get_int_equal_symbol();
  // With an Int variable the bound is rounded after dividing by the coefficient. 2i <= 5 becomes i
  // <= 2, 5 <= 2i becomes 3 <= i, and 2i = 5 has no solution and is false. With the Real r the
  // bound stays 5/2.
  const Term_* two_i = m.make_times(num(2), i);
  // Both sides are first brought to one difference. If no variable remains, the constant decides:
  // x + 1 <= x comes down to 1 <= 0, which is false. Terms with a negative coefficient go to the
  // other side, so x - y <= 0 is x <= y and -i <= 3 is -3 <= i. An equality is symmetric and may
  // be turned around, putting the numeral on the right; an inequality keeps its direction.
  struct Case {
    const char* what;
    const Term_* got;
    const Term_* want;
  } cases[] = {
      {"x = x", m.make_equal(x, x), T},
      {"x <= x", m.make_leq(x, x), T},
      {"2 = 3", m.make_equal(num(2), num(3)), F},
      {"2 <= 3", m.make_leq(num(2), num(3)), T},
      {"3 <= 2", m.make_leq(num(3), num(2)), F},
      {"y = x", m.make_equal(y, x), raw(IEQ, {x, y})},
      {"5 = x", m.make_equal(num(5), x), raw(IEQ, {x, num(5)})},
      {"i = 5/2", m.make_equal(i, num(5, 2)), F},
      {"r = 5/2", m.make_equal(r, num(5, 2)), raw(m.get_rat_equal_symbol(), {r, num(5, 2)})},
      {"x + 1 <= x", m.make_leq(m.make_plus(x, num(1)), x), F},
      {"x <= x + 1", m.make_leq(x, m.make_plus(x, num(1))), T},
      {"x = x + 1", m.make_equal(x, m.make_plus(x, num(1))), F},
      {"2i <= 5", m.make_leq(two_i, num(5)), raw(ILEQ, {i, num(2)})},
      {"5 <= 2i", m.make_leq(num(5), two_i), raw(ILEQ, {num(3), i})},
      {"2i = 5", m.make_equal(two_i, num(5)), F},
      {"-i <= 3", m.make_leq(m.make_times(num(-1), i), num(3)), raw(ILEQ, {num(-3), i})},
      {"2r <= 5", m.make_leq(m.make_times(num(2), r), num(5)), raw(m.get_rat_leq_symbol(), {r, num(5, 2)})},
      {"x <= y", m.make_leq(x, y), raw(ILEQ, {x, y})},
      {"y <= x", m.make_leq(y, x), raw(ILEQ, {y, x})},
      {"x - y <= 0", m.make_leq(m.make_plus(x, m.make_times(num(-1), y)), num(0)), raw(ILEQ, {x, y})},
      {"y - x <= 0", m.make_leq(m.make_plus(y, m.make_times(num(-1), x)), num(0)), raw(ILEQ, {y, x})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what << ": " << c.got->to_str();
  }
  // 3x + 6y = 9 becomes x + 2y = 3
  const Term_* e = m.make_equal(m.make_plus(m.make_times(num(3), x), m.make_times(num(6), y)), num(9));
  // The coefficients 3 and 6 and the constant 9 share the factor 3, which is divided out.
  const Term_* sum = raw(m.get_int_plus_symbol(), {x, raw(m.get_int_times_symbol(), {num(2), y})});
  EXPECT_EQ(e, raw(IEQ, {sum, num(3)})) << e->to_str();
  // x + y = 0 stays a sum compared with 0
  EXPECT_EQ(m.make_equal(m.make_plus(x, y), num(0)), raw(IEQ, {raw(m.get_int_plus_symbol(), {x, y}), num(0)}));
}

TEST_F(SimplificationsTest, UninterpretedFunctionArguments) {
  const Term_* x = cnst("x", I);
  const Term_* y = cnst("y", I);
  const Type* app = m.get_type_universe()->get_application_type();
  // The type list starts with the application type, followed by the argument sort and the result
  // sort.
  const Symbol* f = m.make_symbol("f", m.get_type_universe()->make_type({app, I, I}));
  auto fx = [&](const Term_* a) { return m.make_uninterpreted_function(f, {a}); };
  const Term_* two_x = raw(m.get_int_times_symbol(), {num(2), x});
  // Int arguments of a function are put into polynomial form, so calls with equal sums written
  // differently become one term. y + x is stored as x + y.
  EXPECT_EQ(fx(m.make_plus(y, x)), raw(f, {raw(m.get_int_plus_symbol(), {x, y})}));
  // The product is multiplied out: 2 * (x + 1) becomes 2x + 2.
  EXPECT_EQ(fx(m.make_times(num(2), m.make_plus(x, num(1)))), raw(f, {raw(m.get_int_plus_symbol(), {two_x, num(2)})}));
  {
    TermManager::SimplifySwitch off(m, false);
    // Built with simplification off, so that the cancelling sum is still a sum when f receives it.
    // The inner switch then turns simplification on for the call alone, and the two switches end
    // in reverse order.
    const Term_* cancel = m.make_plus(x, m.make_times(num(-1), x));
    TermManager::SimplifySwitch on(m, true);
    EXPECT_EQ(fx(cancel), raw(f, {num(0)}));
  }
  EXPECT_EQ(fx(num(3)), raw(f, {num(3)}));
}

TEST_F(SimplificationsTest, OtherEqualities) {
  const Type* BV8 = m.get_bv_type(8);
  const Type* E = m.get_enum_type("color", {"red", "green"});
  // Creating the enum type has put its elements into the signature, so the lookup must come after
  // it.
  const Term_* red = m.make_constant(m.get_signature()->get_symbol("red"));
  const Term_* green = m.make_constant(m.get_signature()->get_symbol("green"));
  const Term_* c = cnst("c", E);
  const Term_* b = cnst("b", BV8);
  EXPECT_EQ(m.make_equal(m.make_bv_number(1, 8), m.make_bv_number(2, 8)), m.get_false_term());
  // A numeral given first moves to the right of a free bit-vector constant.
  EXPECT_EQ(m.make_equal(m.make_bv_number(1, 8), b)->get_child(0), b);
  EXPECT_EQ(m.make_equal(red, green), m.get_false_term());
  // Enum values get no such preference. The older term comes first, and the expectation is
  // computed from the ids rather than assumed.
  EXPECT_EQ(m.make_equal(green, c)->get_child(0), green->get_id() < c->get_id() ? green : c);
  const Type* A = m.get_array_type(I, I);
  // Constant arrays with different elements differ at every index, so the equality is false.
  EXPECT_EQ(m.make_equal(m.make_array_const(A, num(0)), m.make_array_const(A, num(1))), m.get_false_term());
}

TEST_F(SimplificationsTest, FloatingPointNumeralsCompareByValue) {
  // Two NaN patterns are one value; +0 and -0 are two.
  const Term_* nan1 = nullptr;
  const Term_* nan2 = nullptr;
  {
    // Without type checking the patterns are kept as given.
    TermManager::TypecheckSwitch off(m, false);
    // Five exponent bits, ten fraction bits and a sign make 16 bits. Both patterns have the
    // exponent bits all set and a nonzero fraction, which makes them NaN.
    nan1 = m.make_fp_bits_number(QNumber(0x7c01), 5, 10);
    nan2 = m.make_fp_bits_number(QNumber(0x7e00), 5, 10);
  }
  // If the two were one term, the equality below would hold trivially and show nothing about
  // comparison by value.
  ASSERT_NE(nan1, nan2);
  EXPECT_EQ(m.make_equal(nan1, nan2), m.get_true_term());
  const Term_* pz = m.make_fp_bits_number(QNumber(0), 5, 10);
  const Term_* nz = m.make_fp_bits_number(QNumber(0x8000), 5, 10);
  // This is equality of values, not the IEEE comparison, under which the zeros would be equal and
  // a NaN would differ from itself. 0x8000 sets the sign bit alone.
  EXPECT_EQ(m.make_equal(pz, nz), m.get_false_term());
  EXPECT_EQ(m.make_equal(pz, nan1), m.get_false_term());
}

TEST_F(SimplificationsTest, ArrayReadsAndWrites) {
  const Type* A = m.get_array_type(I, I);
  const Term_* a = cnst("a", A);
  const Term_* i = cnst("i", I);
  const Term_* v = cnst("v", I);
  const Term_* w = cnst("w", I);
  const Term_* zero = m.make_array_const(A, num(0));
  // Maps 1 to 5 and 2 to 7, with 0 elsewhere. A read goes from the outermost write inwards: index
  // 1 passes the write at 2, since the numerals differ, and index 3 passes both and ends at the
  // constant array.
  const Term_* arr = m.make_array_write(m.make_array_write(zero, num(1), num(5)), num(2), num(7));
  EXPECT_EQ(m.make_array_read(arr, num(1)), num(5));
  EXPECT_EQ(m.make_array_read(arr, num(2)), num(7));
  EXPECT_EQ(m.make_array_read(arr, num(3)), num(0));
  // A constant array has the same element everywhere, so even a symbolic index can be answered.
  EXPECT_EQ(m.make_array_read(zero, i), num(0));
  // not a value: not folded, even at the same index
  const Term_* ai = m.make_array_write(a, i, v);
  EXPECT_EQ(m.make_array_read(ai, i)->get_child(0), ai);
  // a symbolic index stops the walk where it cannot decide
  const Term_* r = m.make_array_read(arr, i);
  // i may or may not be 2, so the outermost write can be neither used nor skipped, and the read
  // keeps the whole array.
  EXPECT_EQ(r->get_child(0), arr);

  // A second write to the same index hides the first, which is dropped.
  EXPECT_EQ(m.make_array_write(ai, i, w), m.make_array_write(a, i, w));
  // Writes that change nothing vanish: the same element again, an element just read from that
  // place, and the default element of a constant array.
  EXPECT_EQ(m.make_array_write(ai, i, v), ai);
  EXPECT_EQ(m.make_array_write(a, i, m.make_array_read(a, i)), a);
  EXPECT_EQ(m.make_array_write(zero, i, num(0)), zero);
  // a chain of writes collapsing twice
  const Term_* aiv_iw = raw(m.make_array_write_symbol(I, I), {ai, i, w});
  // Writing v hides the write of w. That leaves v written at i over ai, which holds v there
  // already, so the second reduction ends at ai itself.
  EXPECT_EQ(m.make_array_write(aiv_iw, i, v), ai);
  // arithmetic arguments are normalised
  EXPECT_EQ(m.make_array_read(a, m.make_plus(i, num(0))), m.make_array_read(a, i));
  // The index 1 + i is stored as i + 1, with the constant last, so reads at equal indices become
  // the same term.
  EXPECT_EQ(m.make_array_read(a, m.make_plus(num(1), i))->get_child(1), raw(m.get_int_plus_symbol(), {i, num(1)}));
}

TEST_F(SimplificationsTest, Values) {
  const Term_* x = cnst("x", R);
  const Type* A = m.get_array_type(I, I);
  const Type* U = m.get_simple_type("U", false);
  {
    // The divisions have to stay in place here; with simplification on, 1/2 would already be a
    // numeral.
    TermManager::SimplifySwitch off(m, false);
    // A numeral divided by zero cannot be reduced further and counts as a value. 1/2 as an open
    // division does not, because it can still be evaluated; with simplification on, the same call
    // gives a numeral and is accepted.
    EXPECT_TRUE(is_value(&m, m.make_divide(num(1), num(0)), false));
    EXPECT_FALSE(is_value(&m, m.make_divide(x, num(0)), false));
    EXPECT_FALSE(is_value(&m, m.make_divide(num(1), num(2)), false));
  }
  EXPECT_TRUE(is_value(&m, m.make_divide(num(1), num(2)), false));
  EXPECT_TRUE(is_value(&m, m.get_true_term(), false));
  EXPECT_FALSE(is_value(&m, cnst("p", B), false));
  EXPECT_TRUE(is_value(&m, m.make_fprounding_even(), false));
  // An array is a value when it consists of writes of values over a constant array. One free
  // element, as in the next check, is enough to spoil that.
  const Term_* arr = m.make_array_write(m.make_array_const(A, num(0)), num(1), num(2));
  EXPECT_TRUE(is_value(&m, arr, false));
  EXPECT_FALSE(is_value(&m, m.make_array_write(m.make_array_const(A, num(0)), num(1), cnst("e", I)), false));
  EXPECT_FALSE(is_value(&m, cnst("arr", A), false));

  // Abstract constants are known by their mark, not by their name.
  const Term_* abs = m.make_constant(m.make_abstract_constant_symbol("@u1", U));
  const Term_* plain = cnst("@u2", U);
  // The last argument of is_value says whether abstract constants are accepted.
  EXPECT_TRUE(is_value(&m, abs, true));
  EXPECT_FALSE(is_value(&m, abs, false));
  EXPECT_FALSE(is_value(&m, plain, true));
  // cnst has made @u2 an ordinary constant above, and the mark cannot be added to an existing
  // symbol later. Asking again for @u1, which has the mark, returns the same symbol.
  EXPECT_EQ(error_of([&] { m.make_abstract_constant_symbol("@u2", U); }),
            "Symbol @u2 already exists and is not an abstract constant");
  EXPECT_EQ(error_of([&] { m.make_abstract_constant_symbol("u3", U); }),
            "Abstract constant u3 must start with the \"@\" character");
  EXPECT_EQ(m.make_abstract_constant_symbol("@u1", U), abs->get_symbol());
  // The mark travels with a copy to another manager.
  TermManager other;
  // The copy has a symbol of its own in the other manager, so the mark has to be looked up there.
  EXPECT_TRUE(other.is_abstract_constant(other.copy_term(&m, abs)->get_symbol()));
}

// The result of eval_array_values is 1 for equal, -1 for different and 0 when the arrays cannot be
// decided.
TEST_F(SimplificationsTest, ArrayValueComparison) {
  const Type* A = m.get_array_type(I, I);
  auto cst = [&](const Type* t, long d) { return m.make_array_const(t, num(d)); };
  auto wr = [&](const Term_* a, const Term_* i, const Term_* e) { return m.make_array_write(a, i, e); };
  const Term_* c0 = cst(A, 0);
  // same writes in another order: equal
  EXPECT_EQ(
      eval_array_values(&m, wr(wr(c0, num(1), num(5)), num(2), num(7)), wr(wr(c0, num(2), num(7)), num(1), num(5))), 1);
  // an overwritten write does not count
  EXPECT_EQ(eval_array_values(&m, wr(wr(c0, num(1), num(9)), num(1), num(5)), wr(c0, num(1), num(5))), 1);
  EXPECT_EQ(eval_array_values(&m, wr(c0, num(1), num(5)), wr(c0, num(1), num(6))), -1);
  // Writing the default element at index 1 leaves the array equal to the plain constant array.
  EXPECT_EQ(eval_array_values(&m, wr(c0, num(1), num(0)), c0), 1);
  // different defaults over an infinite index sort
  EXPECT_EQ(eval_array_values(&m, wr(c0, num(1), num(5)), wr(cst(A, 1), num(1), num(5))), -1);

  // Over a 1-bit index written at both indices the defaults do not matter.
  const Type* AB = m.get_array_type(m.get_bv_type(1), I);
  // T and F are the one-bit numerals 1 and 0 here, the two indices of the array sort.
  const Term_* T = m.make_bv_number(1, 1);
  const Term_* F = m.make_bv_number(0, 1);
  // Both arrays hold 1 at index 1 and 2 at index 0. They differ in the default and in the order of
  // the writes, and neither can be observed once both indices are written.
  const Term_* full0 = wr(wr(cst(AB, 0), T, num(1)), F, num(2));
  const Term_* full1 = wr(wr(cst(AB, 1), F, num(2)), T, num(1));
  EXPECT_EQ(eval_array_values(&m, full0, full1), 1);
  EXPECT_EQ(m.make_equal(full0, full1), m.get_true_term());
  // Index 0 is not written, so the defaults 0 and 1 show through there and the arrays differ.
  EXPECT_EQ(eval_array_values(&m, wr(cst(AB, 0), T, num(1)), wr(cst(AB, 1), T, num(1))), -1);
  EXPECT_EQ(m.make_array_read(full0, F), num(2));

  // Divisions by zero may name one element: matching them by term says nothing.
  const Type* AR = m.get_array_type(R, I);
  // d1 and d2 are different terms, but 1/0 and 2/0 may have the same value. Different terms are
  // therefore no proof of different indices.
  const Term_* d1 = m.make_divide(num(1), num(0));
  const Term_* d2 = m.make_divide(num(2), num(0));
  EXPECT_EQ(eval_array_values(&m, wr(cst(AR, 0), d1, num(5)), wr(cst(AR, 0), d2, num(5))), 0);
  // An undecided comparison must leave the equality in place: folding it to true or false would
  // fix something that is still open.
  EXPECT_EQ(m.make_equal(wr(cst(AR, 0), d1, num(5)), wr(cst(AR, 0), d2, num(5)))->get_symbol(),
            m.make_equality_symbol(AR));
  // an undecided element comparison
  const Type* AA = m.get_array_type(I, R);
  // The index is the same on both sides and the elements are d1 and d2, so the doubt about the
  // elements carries over to the arrays.
  EXPECT_EQ(eval_array_values(&m, wr(m.make_array_const(AA, num(0)), num(1), d1),
                              wr(m.make_array_const(AA, num(0)), num(1), d2)),
            0);
}

}  // namespace
}  // namespace zolt::testutil
