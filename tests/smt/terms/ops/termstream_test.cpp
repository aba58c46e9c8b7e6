/*
 * Pins the exact text that terms turn into, both through the manager's literal printer and through
 * the stream adaptors for terms, lists, sets and maps. The fixture builds terms with one manager,
 * and text() drains an adaptor into a string for comparison. Where the text contains a term's id,
 * the test reads that id from the term, so creation order does not matter.
 */
#include "smt/terms/termstream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zolt {
namespace {

class TermText : public ::testing::Test {
 protected:
  const Type* fun(std::initializer_list<const Type*> comps) {
    std::vector<const Type*> v{m.get_type_universe()->get_application_type()};
    v.insert(v.end(), comps);
    return m.get_type_universe()->make_type(v);
  }
  template <class T>
  std::string text(const T& adaptor) {
    std::ostringstream out;
    out << adaptor;
    return out.str();
  }

  // The manager must stay above the other fields: their initialisers call it, and members are
  // initialised in declaration order.
  TermManager m;
  const Type* I = m.get_int_type();
  const Type* B = m.get_bool_type();
  const Term_* a = m.make_constant(m.make_symbol("a", I));
  const Term_* b = m.make_constant(m.make_symbol("b", I));
  const Symbol* f = m.make_symbol("f", fun({I, I, I}));
  const Symbol* g = m.make_symbol("g", fun({I, I}));
  const Symbol* p = m.make_symbol("p", fun({I, B}));
};

TEST_F(TermText, LiteralTextUnfoldsAtomsButNotConnectives) {
  EXPECT_EQ(m.to_shallow_str_literal(a), "a");
  const Term_* fgab = m.make_uninterpreted_function(f, {m.make_uninterpreted_function(g, {a}), b});
  EXPECT_EQ(m.to_shallow_str_literal(fgab), "(f (g a) b)");
  const Term_* pa = m.make_uninterpreted_function(p, {a});
  EXPECT_EQ(m.to_shallow_str_literal(m.make_not(pa)), "(`not` (p a))");
  EXPECT_EQ(m.to_shallow_str_literal(m.make_and(pa, m.make_not(pa))), "(`and` _ _)");
  EXPECT_EQ(m.to_shallow_str_literal(m.make_iff(pa, pa)), "(`iff` _ _)");

  const Term_* ite = m.make_term_ite(pa, a, b);
  const Term_* atom = m.make_uninterpreted_function(p, {ite});
  // The conditional inside the atom is cut short: its name, its id in angle brackets, and one
  // underscore for each of its three arguments.
  EXPECT_EQ(m.to_shallow_str_literal(atom), "(p (`ite_int`<" + std::to_string(ite->get_id()) + "> _ _ _))");

  // Depth 10 is written shallow: p(g^10(a)) shows nine g's in full.
  const Term_* deep = a;
  for (int k = 0; k < 10; ++k) {
    deep = m.make_uninterpreted_function(g, {deep});
  }
  std::string expected = "(p";
  for (int k = 0; k < 9; ++k) {
    expected += " (g";
  }
  // The tenth g closes itself in " (g _)"; the nine brackets after it close the g's written in
  // full, and the last one closes p.
  expected += " (g _)" + std::string(9, ')') + ")";
  EXPECT_EQ(m.to_shallow_str_literal(m.make_uninterpreted_function(p, {deep})), expected);
}

TEST_F(TermText, DebugLookupById) {
  const Term_* t = m.make_plus(a, b);
  EXPECT_EQ(m.debug_get_term(t->get_id()), t);
  EXPECT_EQ(m.debug_get_term(a->get_id()), a);
  EXPECT_EQ(m.debug_get_term(1000000), nullptr);
}

TEST_F(TermText, StreamAdaptors) {
  EXPECT_EQ(text(outterm(&m, nullptr)), "<NULL>");
  EXPECT_EQ(text(outterm(&m, a)), "a");
  const Term_* sum = m.make_plus(a, m.make_number(-3));
  EXPECT_EQ(text(outterm(&m, sum)), "(+ a (- 3))");
  EXPECT_EQ(text(outshallowterm(&m, sum)), text(outterm(&m, sum)));
  // Comparing a Real with an Int puts a conversion around the Int side, which shows in the text.
  EXPECT_EQ(text(outterm(&m, m.make_leq(m.make_number(QNumber(1, 3)), a))), "(<= (/ 1 3) (to_real a))");

  const Term_* x = m.make_named_variable("x", I);
  const Term_* all = m.make_forall(x, m.make_equal(x, a));
  EXPECT_EQ(text(outterm(&m, all)), "(forall ((x Int)) (= x a))");

  // A subterm used twice is let-bound under a label made from its id.
  const Term_* ga = m.make_uninterpreted_function(g, {a});
  std::string label = ".def_" + std::to_string(ga->get_id());
  EXPECT_EQ(text(outterm(&m, m.make_uninterpreted_function(f, {ga, ga}))),
            "(let ((" + label + " (g a))) (f " + label + " " + label + "))");

  std::vector<const Term_*> two{a, b};
  EXPECT_EQ(text(outtermlist(&m, two)), "[ a b ]");
  std::vector<const Term_*> none;
  EXPECT_EQ(text(outtermlist(&m, none)), "[ ]");
  hsh::HashSet<const Term_*> set;
  EXPECT_EQ(text(outtermset(&m, set)), "{ }");
  // With at most one element in the set or map, the expected text cannot depend on hash order.
  set.insert(a);
  EXPECT_EQ(text(outtermset(&m, set)), "{ a }");
  hsh::HashMap<const Term_*, const Term_*> map;
  map[a] = b;
  EXPECT_EQ(text(outtermmap(&m, map)), "{ (a, b) }");

  // Deep terms are written without recursion.
  const Term_* deep = a;
  for (int k = 0; k < 100000; ++k) {
    deep = m.make_uninterpreted_function(g, {deep});
  }
  // Each layer adds "(g " and ")", four characters, and the innermost a adds one: 400001 in total.
  // No subterm occurs twice, so no let adds to the length.
  EXPECT_EQ(text(outterm(&m, deep)).size(), 100000 * 4 + 1);
}

}  // namespace
}  // namespace zolt
