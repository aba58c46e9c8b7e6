// The AIG round trip: constants, merged and complementary structure,
// disjunctions and equivalences back as and/or/not, atoms kept with stable
// variable indices, and random formulas equal by exhaustive evaluation.
#include "boolformula_test_util.h"

#include "smt/rewriting/termaig.h"

#include <gtest/gtest.h>

#include <memory>

namespace zolt::testutil {
namespace {

// Fixture whose inputs and expectations take different paths: raw2 builds a term past the
// simplifier, so that any collapsing seen is the AIG's work, while n, conj and disj go through the
// make functions with simplification enabled and give the expected results. Terms are compared by
// pointer.
class TermAigTest : public SimplifierTest {
 protected:
  const Term_* n(const Term_* t) { return m.make_not(t); }
  const Term_* conj(const Term_* l, const Term_* r) { return m.make_and(l, r); }
  const Term_* disj(const Term_* l, const Term_* r) { return m.make_or(l, r); }
  const Term_* raw2(const Symbol* s, const Term_* l, const Term_* r) { return raw(s, {l, r}); }

  TermAigSimplifier aig{&m, nullptr};
  const Term_* a = cnst("a", B);
  const Term_* b = cnst("b", B);
  const Term_* x = cnst("x", I);
  // An equality over I, which the AIG has to take as an atom beside the plain constants a and b.
  // Its initializer reads x, so x must stay declared above it.
  const Term_* eq = m.make_equal(x, num(2));
};

TEST_F(TermAigTest, ConstantsAndCollapsingStructure) {
  AigManager* g = aig.get_aig_manager();
  EXPECT_EQ(aig.term2aig(m.get_true_term()), g->aig_true());
  EXPECT_EQ(aig.term2aig(m.get_false_term()), g->aig_false());
  EXPECT_EQ(aig(m.get_true_term()), m.get_true_term());
  // This check has to precede the first conversion of a or b: the two constants bind no variable,
  // so index 1 is still free here.
  EXPECT_THROW(aig.aig_term(1), TermAigSimplifier::error) << "no variable was bound";

  // x and not x, built past the simplifier, is the false literal.
  const Term_* contradiction = raw2(m.get_and_symbol(), a, raw(m.get_not_symbol(), {a}));
  EXPECT_EQ(aig.term2aig(contradiction), g->aig_false());
  EXPECT_EQ(aig(contradiction), m.get_false_term());

  const Term_* ab = raw2(m.get_and_symbol(), a, b);
  EXPECT_EQ(aig.term2aig(raw2(m.get_or_symbol(), ab, ab)), aig.term2aig(ab));
  EXPECT_EQ(aig(raw2(m.get_or_symbol(), ab, ab)), conj(a, b));
}

TEST_F(TermAigTest, DisjunctionAndEquivalenceComeBackWithoutIff) {
  EXPECT_EQ(aig(raw2(m.get_or_symbol(), a, b)), disj(a, b));
  const Term_* e = aig(raw2(m.get_iff_symbol(), a, b));
  // The conjunction inside says that a and b differ, and its negation that they agree. With a true
  // and b false, both parts hold and the result is false; with both true, the first part fails and
  // the result is true.
  EXPECT_EQ(e, n(conj(n(conj(a, b)), disj(a, b)))) << e->to_str();
  EXPECT_EQ(bool_difference(m, e, raw2(m.get_iff_symbol(), a, b)), "");
}

TEST_F(TermAigTest, AtomsKeepTheirVariableAcrossCalls) {
  const Term_* f = raw2(m.get_and_symbol(), eq, raw(m.get_not_symbol(), {a}));
  EXPECT_EQ(aig(f), conj(eq, n(a)));
  // Variables are bound last argument first.
  EXPECT_EQ(aig.aig_term(1), a);
  // The raw conjunction has eq first and the negated a second, so a got index 1 and eq index 2.
  EXPECT_EQ(aig.aig_term(2), eq);
  unsigned long v = aig.aig_var(eq);
  EXPECT_EQ(aig.term2aig(raw2(m.get_or_symbol(), eq, eq)), v);
  EXPECT_EQ(aig.aig_var(cnst("c", B)), aig.get_aig_manager()->aig_var(3));
  std::string dump = aig.aig2str(v);
  // The dump is asked for eq's literal, yet it also lists a and c, which eq does not contain.
  EXPECT_NE(dump.find("1 --> a\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("3 --> c\n"), std::string::npos) << dump;
}

TEST_F(TermAigTest, SharedManagerOutlivesTheSimplifier) {
  AigManager shared;
  unsigned long lit;
  {
    TermAigSimplifier borrowed(&m, &shared);
    // Reading last argument first binds b to 1 and a to 2, hence the operands of aig_and below.
    lit = borrowed.term2aig(raw2(m.get_and_symbol(), a, b));
  }
  // The nodes made through the simplifier are still the manager's.
  EXPECT_EQ(shared.aig_and(shared.aig_var(2), shared.aig_var(1)), lit);
  auto owned = std::make_unique<TermAigSimplifier>(&m, nullptr);
  EXPECT_NE(owned->get_aig_manager(), &shared);
}

TEST_F(TermAigTest, RandomFormulasKeepTheirMeaning) {
  const Term_* c = cnst("c", B);
  RandomBoolFormulas gen(m, {a, b, c, eq, m.get_true_term()}, 7);
  for (int i = 0; i < 400; ++i) {
    const Term_* f = gen.make(2 + i % 4);
    const Term_* g = aig(f);
    ASSERT_EQ(bool_difference(m, f, g), "") << f->to_str() << " -> " << g->to_str();
    std::set<const Term_*> atoms_f;
    std::set<const Term_*> atoms_g;
    bool_atoms_of(m, f, atoms_f);
    bool_atoms_of(m, g, atoms_g);
    // The check runs one way: simplification may drop an atom of f, but must not bring in a new
    // one.
    for (const Term_* t : atoms_g) {
      ASSERT_TRUE(atoms_f.count(t)) << t->to_str() << " is no atom of " << f->to_str();
    }
    ASSERT_EQ(std::string(g->to_str()).find("iff"), std::string::npos) << g->to_str();
  }
}

}  // namespace
}  // namespace zolt::testutil
