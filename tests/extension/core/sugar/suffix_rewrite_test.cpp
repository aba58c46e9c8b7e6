// Suffix-operator rewriting: the rules on their own premises, what is left
// alone, and the meaning of random formulas on every lasso word.
#include "psl_rewrite_fixture.h"
#include "teld_test_seeds.h"

namespace {

class SuffixRewriteTest : public PslRewriteTest {
 protected:
  node_ptr pass(node_ptr f, bool* changed) { return PSL_suffix_operators_rewrite_1(env, f, changed); }

  // Passes until one changes nothing; null when that takes more than 100.
  node_ptr rewrite(node_ptr f) {
    bool changed = true;
    for (int i = 0; i < 100 && changed; ++i) f = pass(f, &changed);
    return changed ? Nil : f;
  }

  // The formula with every |-> turned into <>->.
  node_ptr existential(node_ptr f) {
    if (f == Nil || psl_node_is_leaf(f) || psl_node_is_id(f) || psl_node_is_sere(f)) return f;
    const int k = node_get_type(f) == PSL_SUFFIX_OVERLAP ? PSL_SUFFIX_DIAMOND : node_get_type(f);
    return op(k, existential(car(f)), existential(cdr(f)));
  }

  node_ptr diamond(node_ptr premise, node_ptr consequence) {
    return op(PSL_SUFFIX_DIAMOND, op(COLON, premise, consequence), op(NOT, Nil));
  }
};

TEST_F(SuffixRewriteTest, PremisesArePeeledIntoTemporalOperators) {
  struct Case {
    const char* formula;
    const char* expect;
  } cases[] = {
      {"{a}(c)", "a -> c"},
      {"{TRUE}(c)", "c"},
      {"{a ; b}(c)", "a -> X! (b -> c)"},
      {"{{a} : {b}}(c)", "a -> (b -> c)"},
      {"{{a} | {b}}(c)", "(a -> c) & (b -> c)"},
      {"{a[*] ; b}(c)", "!(a until! !(b -> c))"},
      {"{a[*0]}(c)", "TRUE"},
      {"{a ; b[*]}(c)", "a -> !((X! b) until! !c)"},
      {"{a[+] ; b}(c)", "a -> X! !(a until! !(b -> c))"},
      {"a & TRUE", "a"},
  };
  // The shapes, first: once rewritten, a formula is settled in the memo.
  bool changed = false;
  node_ptr a = atom("a"), b = atom("b"), cc = atom("c");
  EXPECT_EQ(pass(prop("{a ; b}(c)"), &changed), op(IMPLIES, a, op(PSL_X_S, op(IMPLIES, b, cc))));
  EXPECT_TRUE(changed);
  EXPECT_EQ(rewrite(prop("{a[*] ; b}(c)")), op(RELEASES, op(NOT, a), op(IMPLIES, b, cc)));
  EXPECT_EQ(rewrite(diamond(sere("a"), cc)), op(AND, a, cc));
  EXPECT_EQ(rewrite(diamond(sere("{a} | {b}"), cc)), op(OR, op(AND, a, cc), op(AND, b, cc)));
  EXPECT_EQ(rewrite(diamond(sere("a[*0]"), cc)), op(FALSE, Nil));
  for (const Case& c : cases) {
    // V is written through until!: a V b is !(!a until! !b).
    node_ptr expect = prop(c.expect);
    node_ptr got = rewrite(prop(c.formula));
    ASSERT_NE(got, Nil) << c.formula;
    EXPECT_EQ(lasso_difference(got, expect, 3, 2, 2), "") << c.formula << " gave " << sx(got);
  }
  // No suffix operator: the builders simplify, the flag stays clear.
  changed = true;
  EXPECT_EQ(pass(prop("a & TRUE"), &changed), a);
  EXPECT_FALSE(changed);
}

TEST_F(SuffixRewriteTest, SeresOutsidePremisesAndTheMemo) {
  // A SERE consequence keeps its compound: its operator node is no
  // formula for the builders to fold.
  node_ptr consequence = sere("{b} & {b}");
  node_ptr f = op(PSL_SUFFIX_OVERLAP, op(COLON, sere("a"), consequence), op(NOT, Nil));
  node_ptr r = rewrite(f);
  EXPECT_EQ(r, op(IMPLIES, atom("a"), consequence)) << sx(r);
  // A formula rewritten before reaches its end again inside another one
  // (one pass leaves the consequence of g for the next).
  node_ptr g = prop("{a}({b ; c}(d))");
  node_ptr rg = rewrite(g);
  node_ptr bigger = op(AND, g, atom("e"));
  node_ptr rb = rewrite(bigger);
  EXPECT_EQ(rb, op(AND, rg, atom("e")));
  EXPECT_EQ(lasso_difference(rb, bigger, 5, 1, 1), "");
}

// Premises on which a peel as first stated would change the meaning: a
// rest that matches the empty word, a spine that mixes ; and :.
TEST_F(SuffixRewriteTest, PeelsKeepTheMeaningWhereEmptyMatchesMatter) {
  const char* cases[] = {
      "{a[+] ; b[*]}(c)",       "{{{a} : {b[*]}} ; c}(!c)", "{a ; b[*]}(c)",  "{a[*] ; b[*]}(c)",
      "{a[*] ; {b} : {c}}(!a)", "{{a ; b[*]} : {c}}(!b)",   "{a[*0] ; b}(c)", "{{a} | {b[*]}}(c)",
  };
  for (const char* c : cases) {
    node_ptr f = prop(c);
    node_ptr r = rewrite(f);
    ASSERT_NE(r, Nil) << c;
    EXPECT_EQ(lasso_difference(f, r, 3, 2, 2), "") << c;
    EXPECT_EQ(lasso_difference(existential(f), rewrite(existential(f)), 3, 2, 2), "") << c;
  }
}

TEST_F(SuffixRewriteTest, ANextSuffixImplicationIsReported) {
  node_ptr f = prop("{a} |=> {b}");
  clear_errors();
  bool changed = false;
  EXPECT_TRUE(reports([&] { pass(f, &changed); }));
  EXPECT_NE(error_text().find("PSL_suffix_operators_rewrite_1: Unexpected suffix operator |=> \n"), std::string::npos);
}

// The rewriting keeps the value of seeded random formulas on every lasso
// u v^w with |u| up to 2 and |v| from 1 to 3 over two atoms (up to 1 and 2
// over three, every third seed); half of them existential.
TEST_F(SuffixRewriteTest, RandomFormulasKeepTheirValueOnLassos) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 40; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUFFIX_SEEDS", defaults)) {
    const int atoms = seed % 3 == 0 ? 3 : 2;
    psl_oracle::RandomPsl gen(seed, atoms);
    const std::string t = "(" + gen.sere(2, false) + "(" + gen.formula(2) + "))";
    SCOPED_TRACE(std::to_string(seed) + ": " + t);
    node_ptr f = prop(t);
    if (seed % 2 == 0) f = existential(f);
    node_ptr r = rewrite(f);
    ASSERT_NE(r, Nil) << "no end";
    EXPECT_EQ(lasso_difference(f, r, atoms, atoms == 3 ? 1 : 2, atoms == 3 ? 2 : 3), "");
  }
}

}  // namespace
