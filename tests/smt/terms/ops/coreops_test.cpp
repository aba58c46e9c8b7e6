/*
 * Checks the constructors for arithmetic, Boolean, equality, conditional and quantified terms.
 * Mixed Int and Real operands lead to the rational operator, and two Int operands to the integer
 * one. Operators that depend on a type get a symbol per type, which recognisers can report back.
 * The error tests pin down the exact message, including the constructor named at its end, and the
 * last test follows constants being turned into bound variables.
 */
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zolt {
namespace {

using testutil::error_of;

// The member initialisers need the manager and the basic types, which the base class has set up
// before they run. Printed names equal member names, so messages below can be read directly.
class CoreOps : public testutil::TermManagerTest {
 protected:
  const Term_* i = cnst("i", I);
  const Term_* j = cnst("j", I);
  const Term_* r = cnst("r", R);
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
};

// Int counts as acceptable where Real is expected, so one Real side is enough to choose the
// rational operator. Division gives Real even for two Int operands, and floor goes from Real to
// Int.
TEST_F(CoreOps, ArithmeticPicksIntegerOperatorOnlyForTwoIntSides) {
  struct Case {
    const Term_* term;
    const Symbol* symbol;
    const Type* type;
  } cases[] = {
      {m.make_plus(i, j), m.get_int_plus_symbol(), I},
      {m.make_plus(i, r), m.get_rat_plus_symbol(), R},
      {m.make_plus(r, i), m.get_rat_plus_symbol(), R},
      {m.make_times(i, j), m.get_int_times_symbol(), I},
      {m.make_times(r, j), m.get_rat_times_symbol(), R},
      {m.make_leq(i, j), m.get_int_leq_symbol(), B},
      {m.make_leq(i, r), m.get_rat_leq_symbol(), B},
      {m.make_divide(i, j), m.get_rat_divide_symbol(), R},
      {m.make_floor(r), m.get_floor_symbol(), I},
      {m.make_exp(i), m.get_exp_symbol(), R},
      {m.make_sin(r), m.get_sin_symbol(), R},
      {m.make_log(r), m.get_log_symbol(), R},
      {m.make_asin(r), m.get_asin_symbol(), R},
      {m.make_pow(r, i), m.get_pow_symbol(), R},
      {m.make_and(p, q), m.get_and_symbol(), B},
      {m.make_or(p, q), m.get_or_symbol(), B},
      {m.make_iff(p, q), m.get_iff_symbol(), B},
      {m.make_not(p), m.get_not_symbol(), B},
  };
  // The cases share one manager, and symbols are compared by pointer, so a second symbol with the
  // same name would not pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term->to_str());
    EXPECT_EQ(c.term->get_symbol(), c.symbol);
    EXPECT_EQ(c.term->get_symbol()->get_output_type(), c.type);
  }
  EXPECT_EQ(m.make_plus(i, r)->to_str(), "(`+_rat` i r)");
  EXPECT_EQ(m.make_pi(), m.make_pi());
  EXPECT_EQ(m.make_pi()->get_symbol(), m.get_pi_symbol());
}

TEST_F(CoreOps, TypeErrorsNameTheConstructor) {
  // p is not Int, so the rational sum is chosen. Int i passes as Real and p is reported, which is
  // why the message expects Real and not Int.
  EXPECT_EQ(error_of([&] { m.make_plus(i, p); }),
            "type error. term p has type Bool, but Real was expected. (make_plus)");
  EXPECT_EQ(error_of([&] { m.make_and(p, i); }), "type error. term i has type Int, but Bool was expected. (make_and)");
  EXPECT_EQ(error_of([&] { m.make_not(r); }), "type error. term r has type Real, but Bool was expected. (make_not)");
  // A failed check leaves no context behind for the next direct make_term.
  EXPECT_EQ(error_of([&] {
              // The operator is named directly, so no promotion takes place and Real r does not
              // fit Int. The message ends with the symbol's name, where a leftover context would
              // have shown make_not.
              m.make_term(m.get_int_plus_symbol(), {i, r});
            }),
            "type error. term r has type Real, but Int was expected. (`+_int`)");
}

TEST_F(CoreOps, EqualityPerType) {
  EXPECT_EQ(m.make_equal(i, j)->get_symbol(), m.get_int_equal_symbol());
  EXPECT_EQ(m.make_equal(i, r)->get_symbol(), m.get_rat_equal_symbol());
  EXPECT_EQ(m.make_equal(r, i)->get_symbol(), m.get_rat_equal_symbol());

  const Type* U = m.get_type_universe()->make_type("U");
  const Term_* u1 = cnst("u1", U);
  const Term_* u2 = cnst("u2", U);
  const Term_* e = m.make_equal(u1, u2);
  // The symbol's name carries the type's name, which keeps equalities of different sorts apart.
  EXPECT_STREQ(e->get_symbol()->get_name(), "`=_U`");
  // Asking for the symbol and building a term through it give the same pointer.
  EXPECT_EQ(m.make_equality_symbol(U), e->get_symbol());
  EXPECT_EQ(m.get_tag(e->get_symbol()), SymbolTag::EQ);
  const Type* reported = nullptr;
  EXPECT_TRUE(m.is_equality(e->get_symbol(), &reported));
  EXPECT_EQ(reported, U);
  EXPECT_TRUE(m.is_equality(m.get_int_equal_symbol(), &reported));
  EXPECT_EQ(reported, I);
  reported = nullptr;
  EXPECT_FALSE(m.is_equality(m.get_and_symbol(), &reported));
  // A recogniser that answers no leaves the caller's type pointer as it was.
  EXPECT_EQ(reported, nullptr);

  // A Boolean on the left is refused at once, whatever the right side is. On the right, as with i
  // and p, it surfaces as a type error against Real, because the pair is not two Int.
  EXPECT_EQ(error_of([&] { m.make_equal(p, q); }), "Equality arguments can't be Boolean");
  EXPECT_EQ(error_of([&] { m.make_equal(p, i); }), "Equality arguments can't be Boolean");
  EXPECT_EQ(error_of([&] { m.make_equal(i, p); }),
            "type error. term p has type Bool, but Real was expected. (make_equal)");
  // The left operand sets the expected sort, so the blame falls on i.
  EXPECT_EQ(error_of([&] { m.make_equal(u1, i); }),
            "type error. term i has type Int, but U was expected. (make_equal)");
}

TEST_F(CoreOps, TermIte) {
  // The branches follow the rule for sums: Int with Real gives the rational conditional, and Int
  // with Int stays Int.
  const Term_* mixed = m.make_term_ite(p, i, r);
  EXPECT_STREQ(mixed->get_symbol()->get_name(), "`ite_rat`");
  EXPECT_EQ(mixed->get_symbol()->get_output_type(), R);
  const Term_* ints = m.make_term_ite(p, i, j);
  EXPECT_STREQ(ints->get_symbol()->get_name(), "`ite_int`");
  EXPECT_EQ(ints->get_symbol()->get_output_type(), I);
  const Type* reported = nullptr;
  EXPECT_TRUE(m.is_term_ite(ints->get_symbol(), &reported));
  EXPECT_EQ(reported, I);
  EXPECT_EQ(m.get_tag(ints->get_symbol()), SymbolTag::ITE);

  EXPECT_EQ(error_of([&] { m.make_term_ite(p, p, q); }), "Term-ITE arguments can't be Boolean");
  // Int branches are fine here; it is the condition that must be Bool.
  EXPECT_EQ(error_of([&] { m.make_term_ite(i, i, j); }),
            "type error. term i has type Int, but Bool was expected. (make_term_ite)");
}

TEST_F(CoreOps, Quantifiers) {
  const Term_* x = m.make_fresh_variable(I);
  const Term_* body = m.make_leq(x, i);
  const Term_* all = m.make_forall(x, body);
  // Child 0 is the bound variable and child 1 the body, an order the copying and closure tests
  // rely on too.
  EXPECT_EQ(all->get_child(0), x);
  EXPECT_EQ(all->get_child(1), body);
  const Type* reported = nullptr;
  EXPECT_TRUE(m.is_forall(all->get_symbol(), &reported));
  EXPECT_EQ(reported, I);
  EXPECT_FALSE(m.is_exists(all->get_symbol()));
  EXPECT_TRUE(m.is_quantifier(all->get_symbol()));
  // This overload takes the kind as a tag and must agree with the separate recognisers.
  EXPECT_TRUE(m.is_quantifier(SymbolTag::FORALL, all->get_symbol()));
  EXPECT_FALSE(m.is_quantifier(SymbolTag::EXISTS, all->get_symbol()));
  EXPECT_STREQ(all->get_symbol()->get_name(), "`forall_int`");

  EXPECT_EQ(m.make_forall_symbol(I), m.make_forall_symbol(I));
  EXPECT_NE(m.make_forall_symbol(I), m.make_exists_symbol(I));
  EXPECT_TRUE(m.is_exists(m.make_exists(x, body)->get_symbol()));
  // A quantifier over Bool is allowed, although equalities and conditionals over Bool are not.
  EXPECT_EQ(m.get_tag(m.make_exists_symbol(B)), SymbolTag::EXISTS);

  // i is a declared constant, not a variable, even though both have no arguments.
  EXPECT_EQ(error_of([&] { m.make_forall(i, body); }), "type error. term i is not a variable");
  // The message prints the operator and replaces its operands with placeholders, so large terms
  // stay readable.
  EXPECT_EQ(error_of([&] { m.make_exists(m.make_plus(i, j), body); }),
            "type error. term (`+_int` _ _) is not a variable");
  EXPECT_EQ(error_of([&] { m.make_forall(x, i); }),
            "type error. term i has type Int, but Bool was expected. (make_forall)");
}

// Closing over constants replaces each one with a new variable named after it, then wraps the body
// in one quantifier per constant.
TEST_F(CoreOps, ExistentialClosureBindsFirstTermOutermost) {
  const Term_* f = m.make_leq(i, j);
  // With nothing to bind, the formula itself comes back.
  EXPECT_EQ(m.existentially_quantify(f, {}), f);

  const Term_* closed = m.existentially_quantify(f, {i, j});
  ASSERT_TRUE(m.is_exists(closed->get_symbol()));
  const Term_* vi = closed->get_child(0);
  const Term_* inner = closed->get_child(1);
  ASSERT_TRUE(m.is_exists(inner->get_symbol()));
  const Term_* vj = inner->get_child(0);
  EXPECT_STREQ(vi->get_symbol()->get_name(), "'i");
  EXPECT_STREQ(vj->get_symbol()->get_name(), "'j");
  // The body must mention the new variables in place of i and j. For the list i, j the result
  // reads exists 'i, exists 'j, 'i <= 'j.
  EXPECT_EQ(inner->get_child(1), m.make_leq(vi, vj));

  // A second closure over the same names gets variables of its own.
  const Term_* again = m.existentially_quantify(f, {i});
  // 'i was taken by the first closure, so a numeric suffix is added, starting at 0.
  EXPECT_STREQ(again->get_child(0)->get_symbol()->get_name(), "'i_0");

  const Term_* digit = cnst("3x", I);
  // A constant may be called 3x, but a variable cannot be made from that name, so closing over it
  // fails.
  EXPECT_EQ(error_of([&] { m.existentially_quantify(f, {digit}); }), "Variable names can't start with a number");
}

}  // namespace
}  // namespace zolt
