// Negation normal form: the documented rewrites, equivalences kept only as
// top-level conjuncts by the partial pass, and random formulas checked equal
// by exhaustive evaluation and normal by their shape.
#include "boolformula_test_util.h"

#include "smt/rewriting/nnfgenerator.h"

#include <gtest/gtest.h>

namespace zolt::testutil {
namespace {

class NnfTest : public SimplifierTest {
 protected:
  const Term_* n(const Term_* t) { return m.make_not(t); }
  const Term_* conj(const Term_* x, const Term_* y) { return m.make_and(x, y); }
  const Term_* disj(const Term_* x, const Term_* y) { return m.make_or(x, y); }
  const Term_* raw_iff(const Term_* x, const Term_* y) { return raw(m.get_iff_symbol(), {x, y}); }

  // Negations only in front of atoms; equivalences only where `kept`
  // allows (top-level conjuncts of the partial pass).
  bool in_nnf(const Term_* t, bool top, bool keep_top_iffs) {
    const Symbol* s = t->get_symbol();
    if (!bool_connective(m, t)) {
      return true;
    }
    if (s == m.get_not_symbol()) {
      return !bool_connective(m, t->get_child(0));
    }
    if (s == m.get_iff_symbol()) {
      return keep_top_iffs && top && in_nnf(t->get_child(0), false, false) && in_nnf(t->get_child(1), false, false);
    }
    bool down = top && s == m.get_and_symbol();
    return in_nnf(t->get_child(0), down, keep_top_iffs) && in_nnf(t->get_child(1), down, keep_top_iffs);
  }

  int count_iffs(const Term_* t) {
    int c = t->get_symbol() == m.get_iff_symbol() ? 1 : 0;
    for (const Term_* a : *t) {
      c += count_iffs(a);
    }
    return c;
  }

  NNFGenerator nnf{&m};
  const Term_* a = cnst("a", B);
  const Term_* b = cnst("b", B);
  const Term_* c = cnst("c", B);
  const Term_* p = cnst("p", B);
  const Term_* q = cnst("q", B);
  const Term_* x = cnst("x", I);
  // Atoms that are not constants: an equivalence over them is never kept.
  const Term_* ge = n(m.make_leq(x, num(0)));
  const Term_* le = m.make_leq(x, num(3));
};

TEST_F(NnfTest, DocumentedRewrites) {
  // not (a and (b or not c)) -> (not a) or ((not b) and c)
  EXPECT_EQ(nnf(raw(m.get_not_symbol(), {conj(a, disj(b, n(c)))})), disj(n(a), conj(n(b), c)));
  EXPECT_EQ(nnf(raw(m.get_not_symbol(), {raw(m.get_not_symbol(), {a})})), a);
  // Full conversion leaves no equivalence.
  EXPECT_EQ(nnf(raw_iff(a, b)), conj(disj(n(a), b), disj(n(b), a)));
  // Atoms are not entered, whatever they hold.
  m.set_forbid_bool_arguments(false);
  const Symbol* f = m.make_symbol("f", m.get_function_type({B}, I));
  const Term_* atom = m.make_equal(m.make_term(f, {raw_iff(a, b)}), num(1));
  EXPECT_EQ(nnf(atom), atom);
  EXPECT_EQ(nnf.apply_partial(atom), atom);
}

TEST_F(NnfTest, PartialKeepsOnlyTopLevelDefinitionsOfConstants) {
  const Term_* def = raw_iff(p, q);
  const Term_* elim = conj(disj(n(p), q), disj(n(q), p));
  struct Case {
    const char* what;
    const Term_* in;
    const Term_* out;
  };
  const Case cases[] = {
      {"the whole formula", def, m.make_iff(p, q)},
      {"a conjunct", raw(m.get_and_symbol(), {def, c}), conj(m.make_iff(p, q), c)},
      {"a conjunct of a conjunct", raw(m.get_and_symbol(), {c, raw(m.get_and_symbol(), {a, def})}),
       conj(c, conj(a, m.make_iff(p, q)))},
      {"under or", raw(m.get_or_symbol(), {def, c}), disj(elim, c)},
      {"under another iff", raw_iff(def, ge), nnf(raw_iff(def, ge))},
      {"over two atoms that are no constants", raw_iff(ge, le), conj(disj(n(ge), le), disj(n(le), ge))},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(nnf.apply_partial(k.in), k.out) << k.what;
    EXPECT_EQ(bool_difference(m, k.in, nnf.apply_partial(k.in)), "") << k.what;
  }
  // Under a negation the definition is no conjunct either.
  const Term_* negated = nnf.apply_partial(raw(m.get_not_symbol(), {def}));
  EXPECT_EQ(count_iffs(negated), 0);
  EXPECT_EQ(bool_difference(m, raw(m.get_not_symbol(), {def}), negated), "");
}

// The same equivalence as a kept conjunct and again under a disjunction: the
// second place is converted on its own (a cache keyed by the term alone
// would keep the iff there and hand it to negation pushing).
TEST_F(NnfTest, PartialJudgesASharedEquivalenceAtEachPlace) {
  const Term_* def = raw_iff(p, q);
  const Term_* in = raw(m.get_and_symbol(), {def, raw(m.get_or_symbol(), {raw(m.get_not_symbol(), {def}), c})});
  const Term_* out = nnf.apply_partial(in);
  EXPECT_EQ(count_iffs(out), 1) << out->to_str();
  EXPECT_TRUE(in_nnf(out, true, true)) << out->to_str();
  EXPECT_EQ(bool_difference(m, in, out), "");
  // Each call starts afresh.
  EXPECT_EQ(nnf.apply_partial(in), out);
  EXPECT_EQ(nnf(in), nnf(in));
}

TEST_F(NnfTest, RandomFormulasKeepTheirMeaning) {
  RandomBoolFormulas gen(m, {a, b, c, p, q, ge, le}, 91);
  for (int i = 0; i < 400; ++i) {
    const Term_* f = gen.make(2 + i % 4);
    const Term_* full = nnf(f);
    const Term_* partial = nnf.apply_partial(f);
    ASSERT_TRUE(in_nnf(full, true, false)) << f->to_str() << " -> " << full->to_str();
    ASSERT_TRUE(in_nnf(partial, true, true)) << f->to_str() << " -> " << partial->to_str();
    ASSERT_EQ(bool_difference(m, f, full), "") << f->to_str() << " -> " << full->to_str();
    ASSERT_EQ(bool_difference(m, f, partial), "") << f->to_str() << " -> " << partial->to_str();
  }
}

}  // namespace
}  // namespace zolt::testutil
