/*
 * Builds small quantified formulas over a shared atom p(x, y) and checks which variable symbols
 * TermManager reports as free in each subterm. The maps are keyed by term, so a shared subterm has
 * one entry whichever quantifier stands above it. A closed term has no entry at all, which the
 * tests check through map sizes and counts. The last test holds the list form of the map against
 * the set form.
 */
#include "smt/terms/termmanager.h"

#include <gtest/gtest.h>

#include <set>

namespace zolt {
namespace {

using Names = std::set<std::string>;

class FreeVars : public ::testing::Test {
 protected:
  // The application type goes first in the vector and the result type last, so fun({I, I, B})
  // types a predicate over two integers.
  const Type* fun(std::initializer_list<const Type*> comps) {
    std::vector<const Type*> v{m.get_type_universe()->get_application_type()};
    v.insert(v.end(), comps);
    return m.get_type_universe()->make_type(v);
  }
  // A term without an entry and a term with an empty entry both give an empty set here, so absence
  // has to be tested with size() or count().
  Names names(const TermManager::FreeVariableSetMap& fv, const Term_* t) {
    Names out;
    auto it = fv.find(t);
    if (it != fv.end()) {
      for (const Symbol* s : it->second) {
        out.insert(s->get_name());
      }
    }
    return out;
  }

  // Must stay the first member: the initialisers below call into m, and members are initialised in
  // declaration order.
  TermManager m;
  const Type* I = m.get_int_type();
  const Type* B = m.get_bool_type();
  const Term_* x = m.make_named_variable("x", I);
  const Term_* y = m.make_named_variable("y", I);
  const Symbol* p = m.make_symbol("p", fun({I, I, B}));
  const Term_* pxy = m.make_uninterpreted_function(p, {x, y});
};

TEST_F(FreeVars, NoVariablesNoEntries) {
  // c is a declared constant, not a variable, so neither it nor the sum and comparison around it
  // get an entry.
  const Term_* c = m.make_constant(m.make_symbol("c", I));
  const Term_* t = m.make_leq(m.make_plus(c, m.make_number(1)), c);
  EXPECT_EQ(m.get_free_variable_set_map(t).size(), 0u);
  EXPECT_EQ(m.get_free_variable_map(t).size(), 0u);
}

TEST_F(FreeVars, QuantifierRemovesOnlyItsOwnVariable) {
  const Term_* all = m.make_forall(x, pxy);
  auto fv = m.get_free_variable_set_map(all);
  // The four entries are x, y, pxy and all. The bound x still counts as free in itself.
  EXPECT_EQ(fv.size(), 4u);
  EXPECT_EQ(names(fv, x), Names({"'x"}));
  EXPECT_EQ(names(fv, y), Names({"'y"}));
  EXPECT_EQ(names(fv, pxy), Names({"'x", "'y"}));
  EXPECT_EQ(names(fv, all), Names({"'y"}));

  // Nested: exists y. (forall x. p(x, y)) and p(x, y) -- the shared atom
  // keeps one entry, x is free again in the right conjunct.
  const Term_* nested = m.make_exists(y, m.make_and(all, pxy));
  fv = m.get_free_variable_set_map(nested);
  EXPECT_EQ(names(fv, pxy), Names({"'x", "'y"}));
  EXPECT_EQ(names(fv, all), Names({"'y"}));
  // Child 0 of a quantifier is the bound variable and child 1 the body. The conjunction unites {y}
  // from all with {x, y} from pxy, and the outer exists then removes y.
  EXPECT_EQ(names(fv, nested->get_child(1)), Names({"'x", "'y"}));
  EXPECT_EQ(names(fv, nested), Names({"'x"}));

  // Closed: forall x. exists y. p(x, y).
  const Term_* closed = m.make_forall(x, m.make_exists(y, pxy));
  fv = m.get_free_variable_set_map(closed);
  EXPECT_EQ(fv.count(closed), 0u);
  EXPECT_EQ(names(fv, closed->get_child(1)), Names({"'x"}));

  // The same variable bound twice: neither quantifier has an entry.
  const Term_* px = m.make_uninterpreted_function(p, {x, x});
  const Term_* twice = m.make_forall(x, m.make_forall(x, px));
  fv = m.get_free_variable_set_map(twice);
  // Only x and px remain: the inner quantifier already removes x, which leaves the outer one
  // nothing to pass on.
  EXPECT_EQ(fv.size(), 2u);
  EXPECT_EQ(names(fv, px), Names({"'x"}));

  // A body without variables gives only the bound variable an entry.
  const Term_* q = m.make_constant(m.make_symbol("q", B));
  fv = m.get_free_variable_set_map(m.make_forall(x, q));
  EXPECT_EQ(fv.size(), 1u);
  EXPECT_EQ(names(fv, x), Names({"'x"}));
}

TEST_F(FreeVars, ListMapMatchesSetMap) {
  const Term_* z = m.make_fresh_variable(I);
  const Term_* t = m.make_exists(z, m.make_and(pxy, m.make_leq(z, x)));
  auto sets = m.get_free_variable_set_map(t);
  auto lists = m.get_free_variable_map(t);
  ASSERT_EQ(lists.size(), sets.size());
  for (const auto& entry : sets) {
    auto it = lists.find(entry.first);
    ASSERT_NE(it, lists.end());
    std::set<const Symbol*> members(it->second.begin(), it->second.end());
    // Building the set drops duplicates, so equal sizes show that the list names each symbol once.
    EXPECT_EQ(members.size(), it->second.size());
    EXPECT_EQ(members, std::set<const Symbol*>(entry.second.begin(), entry.second.end()));
  }
}

}  // namespace
}  // namespace zolt
