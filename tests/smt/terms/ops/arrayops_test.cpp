/*
 * Checks how a TermManager builds array reads, writes and constant arrays, how it refuses
 * ill-typed ones, and how its recognisers take the operator symbols apart again. Sharing is tested
 * by pointer equality and by the size of the signature, which must not grow when a known symbol is
 * asked for again. Tables hold the cases: symbols are made while a table is initialised, whereas
 * failing calls are wrapped in closures so that they throw inside error_of.
 */
#include "smt/terms/termmanager.h"
#include "smt/terms/term_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zolt {
namespace {

using testutil::error_of;

struct ArrayTest : testutil::TermManagerTest {
  const Type* U = m.get_simple_type("U", false);
  const Type* IR = m.get_array_type(I, R);
};

TEST_F(ArrayTest, SymbolsAreNamedTypedAndShared) {
  struct Case {
    const Symbol* s;
    // The backquotes are part of the expected name, which keeps an operator apart from a plain
    // symbol spelt const_int_rat.
    const char* name;
    SymbolTag::tag tag;
    std::vector<const Type*> args;
    const Type* result;
  } cases[] = {
      {m.make_array_read_symbol(I, R), "`read_int_rat`", SymbolTag::ARRAY_READ, {IR, I}, R},
      {m.make_array_write_symbol(I, R), "`write_int_rat`", SymbolTag::ARRAY_WRITE, {IR, I, R}, IR},
      {m.make_array_const_symbol(I, R), "`const_int_rat`", SymbolTag::ARRAY_CONST, {R}, IR},
      {m.make_array_read_symbol(U, I), "`read_U_int`", SymbolTag::ARRAY_READ, {m.get_array_type(U, I), U}, I},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.s->get_name(), c.name);
    EXPECT_EQ(m.get_tag(c.s), c.tag);
    EXPECT_TRUE(m.is_interpreted(c.s));
    // A wrong arity ends the test here, because the loop below would otherwise ask for components
    // the type may not have.
    ASSERT_EQ(c.s->get_arity(), c.args.size());
    // Component 0 of a function type is its application marker, so argument k sits at k + 1: for
    // the first read symbol, component 1 is IR and component 2 is I.
    for (std::size_t k = 0; k < c.args.size(); ++k) {
      EXPECT_EQ(c.s->get_type()->get_component(k + 1), c.args[k]);
    }
    EXPECT_EQ(c.s->get_output_type(), c.result);
  }
  // A compound index type is named by its id.
  const Symbol* nested = m.make_array_read_symbol(IR, I);
  // The id is taken from the type itself, so the test does not rely on the number it was given.
  EXPECT_EQ(std::string(nested->get_name()), "`read_T(" + std::to_string(IR->get_id()) + ")_int`");

  // One symbol per operator and pair; terms over arrays of the same types
  // share it.
  std::size_t before = m.get_signature()->size();
  // The table already made this symbol before the size was taken, so neither this request nor the
  // reads below may add it to the count.
  EXPECT_EQ(m.make_array_read_symbol(I, R), cases[0].s);
  const Term_* a = cnst("a", IR);
  const Term_* b = cnst("b", IR);
  const Term_* ra = m.make_array_read(a, m.make_number(1));
  const Term_* rb = m.make_array_read(b, cnst("i", I));
  EXPECT_EQ(ra->get_symbol(), cases[0].s);
  EXPECT_EQ(rb->get_symbol(), cases[0].s);
  EXPECT_EQ(m.get_signature()->size(), before + 4);  // a, b, i and the numeral 1
  // Terms are shared as well: the same array and an equal numeral give back the same pointer.
  EXPECT_EQ(m.make_array_read(a, m.make_number(1)), ra);
}

TEST_F(ArrayTest, TermsHaveTheirOperandsInOrder) {
  const Term_* a = cnst("a", IR);
  const Term_* i = cnst("i", I);
  const Term_* e = cnst("e", R);
  const Term_* w = m.make_array_write(a, i, e);
  EXPECT_EQ(w->to_str(), "(`write_int_rat` a i e)");
  EXPECT_EQ(w->get_symbol()->get_output_type(), IR);
  // The constructor takes the whole array type, not the index type; e supplies the element stored
  // everywhere.
  const Term_* c = m.make_array_const(IR, e);
  EXPECT_EQ(c->to_str(), "(`const_int_rat` e)");
  // Reading at the index just written is not simplified to 1/2; the printed term keeps the read,
  // the write and the constant array.
  const Term_* r = m.make_array_read(m.make_array_write(c, i, m.make_number(QNumber(1, 2))), i);
  EXPECT_EQ(r->to_str(), "(`read_int_rat` (`write_int_rat` (`const_int_rat` e) i 1/2) i)");
  EXPECT_EQ(r->get_symbol()->get_output_type(), R);
  // An Int element fits a Real array.
  EXPECT_NO_THROW(m.make_array_write(a, i, m.make_number(3)));
}

TEST_F(ArrayTest, Errors) {
  const Term_* x = cnst("x", I);
  const Term_* a = cnst("a", IR);
  // The term f applied to x is compound, which shows that the message prints its arguments
  // shortened, as (f _).
  const Term_* f = m.make_uninterpreted_function(
      m.make_symbol("f", m.get_type_universe()->make_type({m.get_type_universe()->get_application_type(), I, R})), {x});
  struct Case {
    std::function<void()> op;
    std::string message;
  } cases[] = {
      {[&] { m.make_array_read(x, x); }, "type error. term x is not an array"},
      {[&] { m.make_array_write(f, x, x); }, "type error. term (f _) is not an array"},
      {[&] { m.make_array_const(I, x); }, "type error. type Int is not an array"},
      // A three-component type with another marker is no array.
      {[&] {
         // The expected message requests this type a second time, so it matches only if equal
         // components give a type with the same id.
         m.make_array_const(m.get_type_universe()->make_type({U, I, R}), x);
       },
       "type error. type T(" + std::to_string(m.get_type_universe()->make_type({U, I, R})->get_id()) +
           ") is not an array"},
      {[&] { m.make_array_read(a, cnst("y", R)); },
       "type error. term y has type Real, but Int was expected. (make_array_read)"},
      {[&] { m.make_array_write(a, x, cnst("p", B)); },
       "type error. term p has type Bool, but Real was expected. (make_array_write)"},
      {[&] { m.make_array_const(IR, cnst("q", U)); },
       "type error. term q has type U, but Real was expected. (make_array_const)"},
      {[&] { m.make_array_read_symbol(I, B); }, "Arrays with Bool as argument are not supported"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.op), c.message);
    // A failed construction lends its name to no later error.
    EXPECT_STREQ(m.get_context_name(), "");
  }
  // A failing symbol request leaves nothing behind; the array-type check
  // holds with type checking off as well.
  std::size_t before = m.get_signature()->size();
  // The size was taken after the loop, since closures in the table create the constants y, p and q
  // as they run.
  EXPECT_NE(error_of([&] { m.make_array_write_symbol(B, I); }), "<no error>");
  EXPECT_EQ(m.get_signature()->size(), before);
  // The switch object lives to the end of the test, so the read below runs with checking off.
  TermManager::TypecheckSwitch off(m, false);
  EXPECT_EQ(error_of([&] { m.make_array_read(x, x); }), "type error. term x is not an array");
}

TEST_F(ArrayTest, Recognisers) {
  const Symbol* r = m.make_array_read_symbol(I, R);
  const Symbol* w = m.make_array_write_symbol(U, I);
  // The index type is itself an array type and must come back whole as IR.
  const Symbol* c = m.make_array_const_symbol(IR, U);
  using Recogniser = bool (TermManager::*)(const Symbol*, const Type**, const Type**) const;
  struct Case {
    Recogniser rec;
    const Symbol* s;
    bool expected;
    const Type* index;
    const Type* element;
  } cases[] = {
      {&TermManager::is_array_read, r, true, I, R},
      {&TermManager::is_array_write, r, false, nullptr, nullptr},
      {&TermManager::is_array_const, r, false, nullptr, nullptr},
      {&TermManager::is_array_write, w, true, U, I},
      {&TermManager::is_array_read, w, false, nullptr, nullptr},
      {&TermManager::is_array_const, c, true, IR, U},
      {&TermManager::is_array_read, m.get_and_symbol(), false, nullptr, nullptr},
      {&TermManager::is_array_const, m.make_symbol("const_int_rat", m.get_array_type(I, R)), false, nullptr, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.s->get_name());
    // No row expects B as index or element type, so finding it afterwards means that the
    // recogniser wrote nothing.
    const Type* sentinel = B;
    const Type* index = sentinel;
    const Type* element = sentinel;
    EXPECT_EQ((m.*k.rec)(k.s, &index, &element), k.expected);
    // On a refusal both out-parameters must keep what the caller put there; the null pointers in
    // the false rows are not compared.
    EXPECT_EQ(index, k.expected ? k.index : sentinel);
    EXPECT_EQ(element, k.expected ? k.element : sentinel);
    // Null out-parameters: only the answer.
    EXPECT_EQ((m.*k.rec)(k.s, nullptr, nullptr), k.expected);
  }
}

}  // namespace
}  // namespace zolt
