// Clause recognition and parent counting of the clause converter's helper.
#include "simplifier_test_util.h"

#include "smt/rewriting/cnfhelper.h"

#include <gtest/gtest.h>

namespace zolt::testutil {
namespace {

class CnfHelperTest : public SimplifierTest {
 protected:
  CnfHelperTest() { m.set_simplify_enabled(false); }

  const Term_* n(const Term_* t) { return m.make_not(t); }
  const Term_* conj(const Term_* l, const Term_* r) { return m.make_and(l, r); }
  const Term_* disj(const Term_* l, const Term_* r) { return m.make_or(l, r); }
  const Term_* iff(const Term_* l, const Term_* r) { return m.make_iff(l, r); }

  bool clause(const Term_* t) {
    CnfHelper::ClauseCache cache;
    const bool verdict = helper.check_clause(t, cache);
    EXPECT_TRUE(cache.known(t));
    EXPECT_EQ(cache.get(t), verdict);
    for (const Term_* c : *t) {
      EXPECT_FALSE(cache.known(c)) << "only the formula asked about gets an entry";
    }
    return verdict;
  }

  CnfHelper helper{&m};
  const Term_* x = cnst("x", B);
  const Term_* y = cnst("y", B);
  const Term_* z = cnst("z", B);
  const Term_* i = cnst("i", I);
  const Term_* atom = m.make_leq(i, num(3));
};

TEST_F(CnfHelperTest, RecognisesClauses) {
  struct Case {
    const char* what;
    const Term_* t;
    bool clause;
  };
  const Case cases[] = {
      {"x", x, true},
      {"not x", n(x), true},
      {"x or y", disj(x, y), true},
      {"not (x and y)", n(conj(x, y)), true},
      {"x or not not y", disj(x, n(n(y))), true},
      {"x or (y or z)", disj(x, disj(y, z)), true},
      {"x or atom", disj(x, atom), true},
      {"x and y", conj(x, y), false},
      {"not (x or y)", n(disj(x, y)), false},
      {"x or (y and z)", disj(x, conj(y, z)), false},
      {"x or true", disj(x, m.get_true_term()), false},
      {"x or iff(y, z)", disj(x, iff(y, z)), false},
      {"iff(x, not y)", iff(x, n(y)), true},
      {"not iff(x, y)", n(iff(x, y)), true},
      {"iff(x, y or z)", iff(x, disj(y, z)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clause(c.t), c.clause) << c.what;
  }
}

TEST_F(CnfHelperTest, UsesTheCallersCache) {
  const Term_* inner = disj(y, conj(x, z));  // no clause, but entered as one
  CnfHelper::ClauseCache cache;
  cache.set(inner, true);
  EXPECT_TRUE(helper.check_clause(disj(x, inner), cache));
  EXPECT_TRUE(cache.get(disj(x, inner))) << "a cached clause is taken as it is";

  // A cached clause under a negation, a cached non-clause and a cached
  // iff make the whole formula no clause.
  CnfHelper::ClauseCache other;
  other.set(disj(y, z), true);
  EXPECT_FALSE(helper.check_clause(disj(x, n(disj(y, z))), other));
  EXPECT_FALSE(other.get(disj(x, n(disj(y, z)))));
  other.set(disj(x, z), false);
  EXPECT_FALSE(helper.check_clause(disj(y, disj(x, z)), other));
  EXPECT_FALSE(other.get(disj(y, disj(x, z))));
  const Term_* e = iff(x, y);
  other.set(e, true);
  EXPECT_FALSE(helper.check_clause(disj(z, e), other));
  EXPECT_FALSE(other.get(disj(z, e)));

  // An entry present is never recomputed.
  other.set(conj(x, y), true);
  EXPECT_TRUE(helper.check_clause(conj(x, y), other));
  EXPECT_TRUE(other.get(conj(x, y)));
}

TEST_F(CnfHelperTest, NegatedDisjunctionInsideADisjunctionIsNoClause) {
  // The walk takes the last argument first: not (y or z) is met before
  // the positive (y or z) and stops the walk.
  const Term_* d = disj(y, z);
  EXPECT_FALSE(clause(disj(d, n(d))));
  EXPECT_FALSE(clause(disj(x, n(disj(d, x)))));
}

TEST_F(CnfHelperTest, CountsParentsUpAndDown) {
  const Term_* l = disj(x, y);
  const Term_* r = disj(x, z);
  const Term_* f = conj(l, r);
  CnfHelper::CountMap counts;
  helper.find_parents(f, counts, true);
  EXPECT_EQ(counts.get(x), 2);
  EXPECT_EQ(counts.get(y), 1);
  EXPECT_EQ(counts.get(z), 1);
  EXPECT_EQ(counts.get(l), 1);
  EXPECT_EQ(counts.get(r), 1);
  EXPECT_EQ(counts.get(f), 0);

  // Atoms' arguments get no count; an argument twice in one parent
  // counts twice.
  const Term_* g = m.make_term(m.get_and_symbol(), {atom, atom});
  helper.find_parents(g, counts, true);
  EXPECT_EQ(counts.get(atom), 2);
  EXPECT_EQ(counts.get(i), 0);

  helper.find_parents(f, counts, false);
  helper.find_parents(g, counts, false);
  for (const Term_* t : {x, y, z, l, r, f, atom, g, i}) {
    EXPECT_EQ(counts.get(t), 0) << t->to_str();
  }
  // The shared marks are left clear for the next walk.
  helper.find_parents(f, counts, true);
  EXPECT_EQ(counts.get(x), 2);
}

}  // namespace
}  // namespace zolt::testutil
