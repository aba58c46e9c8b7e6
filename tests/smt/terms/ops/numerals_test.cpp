/*
 * Checks how TermManager turns rational values into numeral terms: the text and type they get,
 * that equal values share one term, and how numerals and other symbols compete for a name.
 * Numerals live in the signature under their text, so a clash can arise from either side, and both
 * are refused with TermManager::error.
 */
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <string>

namespace zolt {
namespace {

TEST(Numerals, NamedByValueTypedByText) {
  TermManager m;
  // The value is reduced before name and type are chosen: 10/2 becomes 5 and is an Int, while -5/2
  // stays a fraction and is a Real. The 30-digit value does not fit a machine integer and must
  // keep every digit.
  struct Case {
    QNumber value;
    const char* name;
    const Type* type;
  } cases[] = {
      {QNumber(0), "0", m.get_int_type()},
      {QNumber(-7), "-7", m.get_int_type()},
      {QNumber(1, 3), "1/3", m.get_real_type()},
      {QNumber(-5, 2), "-5/2", m.get_real_type()},
      {QNumber(10, 2), "5", m.get_int_type()},
      {QNumber(mpz_class("123456789012345678901234567890"), mpz_class(1)), "123456789012345678901234567890",
       m.get_int_type()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Term_* t = m.make_number(c.value);
    const Symbol* s = t->get_symbol();
    EXPECT_STREQ(s->get_name(), c.name);
    EXPECT_EQ(s->get_output_type(), c.type);
    EXPECT_EQ(s->get_arity(), 0u);
    QNumber back;
    ASSERT_TRUE(m.is_number(s, &back));
    EXPECT_EQ(back, c.value);
    EXPECT_TRUE(m.is_interpreted(s));
    // A numeral has arity 0 but does not count as a constant, which is_constant keeps for symbols
    // without a fixed meaning.
    EXPECT_FALSE(m.is_constant(s));
    EXPECT_EQ(m.make_number(c.value), t);
  }
}

TEST(Numerals, SharedAcrossEqualValues) {
  TermManager m;
  const Term_* two = m.make_number(QNumber(6, 3));
  EXPECT_EQ(m.make_number(2), two);
  EXPECT_EQ(m.make_number(QNumber(2)), two);
  EXPECT_NE(m.make_number(3), two);
  EXPECT_EQ(m.make_number(QNumber(4, 6)), m.make_number(QNumber(2, 3)));
  // Many values: the cache grows and still finds each one.
  for (int k = -300; k < 300; ++k) {
    const Term_* t = m.make_number(QNumber(k, 7));
    // Doubling both parts leaves the value unchanged, so -600/14 must find the term made for
    // -300/7.
    ASSERT_EQ(m.make_number(QNumber(2 * k, 14)), t);
  }
  EXPECT_FALSE(m.is_number(m.get_true_symbol()));
}

TEST(Numerals, NameTakenBySymbolOfOtherTypeIsRefused) {
  TermManager m;
  // Goes straight to the signature because make_symbol would refuse the name.
  m.get_signature()->add_symbol("7", m.get_bool_type());
  try {
    m.make_number(7);
    FAIL() << "no error";
  } catch (const TermManager::error& e) {
    EXPECT_STREQ(e.what(), "a symbol for 7 already exists, but it has the wrong type: Bool");
  }
  // The failed attempt must not have registered the Bool symbol as a numeral.
  EXPECT_FALSE(m.is_number(m.get_signature()->get_symbol("7")));
  // A numeric symbol of the name that is not a numeral is not taken over.
  m.get_signature()->add_symbol("8", m.get_int_type());
  // The type fits this time, so matching name and type is not enough to be accepted as a numeral.
  EXPECT_THROW(m.make_number(8), TermManager::error);
  EXPECT_FALSE(m.is_number(m.get_signature()->get_symbol("8")));
}

TEST(Numerals, UserSymbolsCannotTakeConstantNames) {
  TermManager m;
  const Type* I = m.get_int_type();
  const Type* U = m.get_type_universe()->make_type("U");
  for (const char* name : {"5", "-7", "1/3", "5_8", "2139095040_8_23"}) {
    SCOPED_TRACE(name);
    try {
      m.make_symbol(name, I);
      FAIL() << "accepted";
    } catch (const TermManager::error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Symbol name ") + name + " is reserved for numerals and constants");
    }
    // The refusal depends on the name alone, so an unrelated type such as U does not help.
    EXPECT_THROW(m.make_symbol(name, U), TermManager::error);
  }
  // Once the numeral exists, declaring its name still yields no user symbol.
  const Term_* five = m.make_number(5);
  // The signature now holds a 5 of type Int, and make_symbol must not hand that one out as a
  // match.
  EXPECT_THROW(m.make_symbol("5", I), TermManager::error);
  EXPECT_EQ(m.make_number(5), five);
  // Names that merely contain digits stay available.
  for (const char* name : {"x5", "5x", "-", "-x", "_5", "5_x"}) {
    // None of these is digits throughout: - has no digits at all, and _5 and 5_x lack them on one
    // side of the underscore.
    EXPECT_NO_THROW(m.make_symbol(name, I)) << name;
  }
}

}  // namespace
}  // namespace zolt
