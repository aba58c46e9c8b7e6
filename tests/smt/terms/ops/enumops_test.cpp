/*
 * Checks how enumeration types are declared, looked up again and refused. A declaration makes a
 * named type plus one symbol per value, and asking again with the same set of values returns the
 * same type. Types and symbols made by one call stay in the manager, so later calls in a test see
 * them, even when the call that made them failed part of the way.
 */
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zolt {
namespace {

using testutil::error_of;

// The hash set holds pointers in no useful order; a sorted set of names makes the comparison
// independent of it.
std::set<std::string> names_of(const hsh::HashSet<const Symbol*>& symbols) {
  std::set<std::string> out;
  for (const Symbol* s : symbols) {
    out.insert(s->get_name());
  }
  return out;
}

struct EnumTest : ::testing::Test {
  TermManager m;
  // Null means that no symbol of that name exists.
  const Symbol* sym(const char* name) { return m.get_signature()->get_symbol(name); }
};

TEST_F(EnumTest, DeclaresTypeAndPlainValueSymbols) {
  const Type* color = m.get_enum_type("Color", {"red", "green", "blue"});
  EXPECT_EQ(color->get_name(), "Color");
  EXPECT_EQ(m.get_simple_type("Color", true), color);

  hsh::HashSet<const Symbol*> values;
  values.insert(m.get_true_symbol());  // replaced, not added to
  ASSERT_TRUE(m.is_enum_type(color, &values));
  EXPECT_EQ(names_of(values), (std::set<std::string>{"blue", "green", "red"}));
  // The value set is optional; passing null just asks the yes or no question.
  EXPECT_TRUE(m.is_enum_type(color, nullptr));

  for (const char* name : {"red", "green", "blue"}) {
    SCOPED_TRACE(name);
    const Symbol* s = sym(name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_type(), color);
    EXPECT_EQ(s->get_arity(), 0u);
    EXPECT_TRUE(m.is_enum_value(s));
    EXPECT_TRUE(m.is_interpreted(s));
    // Values have no arguments but count as interpreted, so they are kept apart from free
    // constants. They carry no tag of their own, so is_enum_value is the way to recognise them.
    EXPECT_FALSE(m.is_constant(s));
    EXPECT_FALSE(m.is_variable(s));
    EXPECT_EQ(m.get_tag(s), SymbolTag::UNKNOWN);
  }

  // A constant of the type that was not declared as a value is no value,
  // and no other type is an enumeration.
  const Symbol* c = m.make_symbol("c", color);
  EXPECT_FALSE(m.is_enum_value(c));
  EXPECT_FALSE(m.is_enum_value(m.get_true_symbol()));
  EXPECT_FALSE(m.is_enum_type(m.get_int_type(), &values));
  EXPECT_FALSE(m.is_enum_type(m.get_simple_type("U", false), nullptr));
  // The two negative answers above left the set alone, so it still holds the three colours.
  EXPECT_EQ(values.size(), 3u);

  // No values at all.
  const Type* empty = m.get_enum_type("Empty", {});
  ASSERT_TRUE(m.is_enum_type(empty, &values));
  // A positive answer replaces the contents, here with nothing, which is how an empty domain
  // differs from a type that is not an enumeration.
  EXPECT_TRUE(values.empty());
}

TEST_F(EnumTest, RedeclarationNeedsTheSameDomain) {
  const Type* color = m.get_enum_type("Color", {"red", "green", "blue"});
  m.make_symbol("c", color);
  m.make_symbol("k", m.get_int_type());
  const Type* empty = m.get_enum_type("Empty", {});
  const std::string different = "enum type `Color' already declared, but with different domain";

  // The domain is compared as a set, so order does not matter.
  EXPECT_EQ(m.get_enum_type("Color", {"blue", "red", "green"}), color);
  EXPECT_EQ(m.get_enum_type("Color", {"red", "green", "blue"}), color);
  EXPECT_EQ(m.get_enum_type("Empty", {}), empty);

  // Each row breaks the match in its own way: too few values, too many, an unknown name, or a
  // known symbol that is no value. In red, red, green the count is right at three, so comparing
  // sizes and membership alone would accept it.
  struct Case {
    std::vector<std::string> values;
    std::string message;
  } cases[] = {
      {{"red", "green"}, different},
      {{"red", "green", "blue", "blue"}, different},
      {{}, different},
      {{"red", "green", "yellow"}, different},
      // Of the right type but not a declared value.
      {{"red", "green", "c"}, different},
      // A repeated value standing for a missing one.
      {{"red", "red", "green"}, different},
      {{"red", "green", "k"}, different},
  };
  std::size_t before = m.get_signature()->size();
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { m.get_enum_type("Color", c.values); }), c.message);
  }
  EXPECT_EQ(error_of([&] { m.get_enum_type("Empty", {"red"}); }),
            "enum type `Empty' already declared, but with different domain");
  // Names such as yellow must not be declared on the way to the refusal.
  EXPECT_EQ(m.get_signature()->size(), before);
}

// The rows run in order in one manager, and some depend on it: E1 exists by the time E4 uses that
// name as a value, which works because types and symbols have separate names.
TEST_F(EnumTest, NamesAlreadyTaken) {
  m.get_simple_type("U", false);
  m.make_symbol("x", m.get_int_type());
  struct Case {
    std::string name;
    std::vector<std::string> values;
    std::string message;
  } cases[] = {
      {"U", {"a"}, "type `U' already declared"},
      // The manager's own types, asked for by name or not.
      {"Int", {"a"}, "type `Int' already declared"},
      {"Bool", {"a"}, "type `Bool' already declared"},
      {"FPRounding", {"a"}, "type `FPRounding' already declared"},
      {"8", {"a"}, "type `8' already declared"},
      {"8:24", {"a"}, "type `8:24' already declared"},
      {"E1", {"x"}, "symbol `x' already declared"},
      {"E2", {"`and`"}, "symbol ``and`' already declared"},
      {"E3", {"p", "q", "p"}, "symbol `p' already declared"},
      {"E4", {"a1", "E1"}, "<no error>"},
      // Quoted and numeric names would pass for bound variables and numerals.
      {"E5", {"'v"}, "Symbols can't start with the \"'\" character"},
      {"E6", {"7"}, "Symbol name 7 is reserved for numerals and constants"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Names are checked as the values are declared, one after another, so what is left behind
    // depends on where the bad value stands.
    EXPECT_EQ(error_of([&] { m.get_enum_type(c.name, c.values); }), c.message);
  }
  EXPECT_FALSE(m.is_enum_type(m.get_int_type()));
  // The quoted name was refused before a symbol was made for it.
  EXPECT_EQ(sym("'v"), nullptr);

  // A failure on a value keeps the type and the values before it.
  const Type* e3 = m.get_simple_type("E3", true);
  ASSERT_NE(e3, nullptr);
  hsh::HashSet<const Symbol*> values;
  ASSERT_TRUE(m.is_enum_type(e3, &values));
  // For p, q, p the first two are declared and the second p fails, so the type remains with p and
  // q as its domain.
  EXPECT_EQ(names_of(values), (std::set<std::string>{"p", "q"}));
  EXPECT_EQ(m.get_enum_type("E3", {"q", "p"}), e3);
  ASSERT_TRUE(m.is_enum_type(m.get_simple_type("E1", true), &values));
  // E1 failed on its first value, x, which leaves the type declared but with no values.
  EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace zolt
