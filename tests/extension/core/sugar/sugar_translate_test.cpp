// Sugar automata of PSL operators: the literal shortcuts of the
// combinators, the minimal initial terms, and the SERE translation checked
// on every finite word against the brute-force matcher.
#include <map>

#include "extension/core/sugar/SugarCombinators.h"
#include "extension/core/sugar/SugarFlush.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"
#include "psl_rewrite_fixture.h"
#include "sugar_fixture.h"
#include "sugar_oracle.h"
#include "teld_test_seeds.h"

namespace {

TEST(SugarCombinatorsTest, LiteralShortcutsOfUnionAndConjunction) {
  struct Case {
    bool negate_second;
    const char* second;
    bool conjunction;
    std::vector<std::string> edges;
  } cases[] = {
      {true, "a", false, {"q0 -> q1 : TRUE"}},
      {true, "a", true, {"q0 -> q1 : FALSE"}},
      {false, "b", false, {"q0 -> q1 : a", "q0 -> q1 : b"}},
      {false, "b", true, {"q0 -> q1 : a & b"}},
      {false, "a", false, {"q0 -> q1 : a"}},
  };
  for (const Case& c : cases) {
    SugarAutomaton* a = SugarAutomatonIdentifier("a", 0, 0);
    SugarAutomaton* b = SugarAutomatonIdentifier(c.second, c.negate_second ? 1 : 0, 0);
    if (c.conjunction) {
      SugarAutomatonAndEq(a, b);
    } else {
      SugarAutomatonOr(a, b);
    }
    EXPECT_EQ(sugar_edges_text(a), c.edges) << c.second << (c.conjunction ? " and" : " or");
    EXPECT_EQ(sugar_broken_invariant(a), "");
    Sugar_AutomatonFree(a);
  }
}

TEST(SugarCombinatorsTest, MinimalInitialTerms) {
  SugarBuild b(4);
  auto terms = [&](const std::vector<std::vector<int>>& ts) {
    array_t* out = array_alloc(array_t*, 0);
    for (const auto& t : ts) {
      array_t* term = array_alloc(SugarNode*, 0);
      for (int i : t) array_insert_last(SugarNode*, term, b.n[i]);
      array_insert_last(array_t*, out, term);
    }
    return out;
  };
  auto ids = [](array_t* ts) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < array_n(ts); ++i) out.push_back(sugar_ids(array_fetch(array_t*, ts, i)));
    return out;
  };
  struct Case {
    std::vector<std::vector<int>> in, out;
  } cases[] = {
      {{{0, 1}, {0}}, {{0}}},
      {{{0, 1}, {1, 2}}, {{0, 1}, {1, 2}}},
      {{{0, 1, 2}, {0, 3}, {1}}, {{0, 1, 2}, {0, 3}, {1}}},
      {{{0, 1}, {0, 1}}, {{0, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    array_t* out = SugarAutomatonMinimizeTermArray(terms(c.in));
    EXPECT_EQ(ids(out), c.out);
    for (int i = 0; i < array_n(out); ++i) array_free(array_fetch(array_t*, out, i));
    array_free(out);
  }
}

class SugarSereTest : public PslRewriteTest {
 protected:
  // The automaton's language on every word up to len over the atoms,
  // against the matcher's; its letters are printed expressions, evaluated
  // by reading them back.
  std::string difference(node_ptr s, int atoms, int len) {
    SugarAutomaton* a = nullptr;
    if (reports([&] { a = SugarMarvoAutomatonSere(env, s); })) return "reported: " + error_text();
    std::vector<std::string> names;
    for (char* n : sugar_items<char>(a->symbols)) {
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    const std::vector<std::string> atom_list = atom_names(atoms);
    std::vector<int> extended(1 << atoms, 0);
    for (size_t i = 0; i < names.size(); ++i) {
      node_ptr e = parse(names[i] + ";");
      for (int l = 0; l < (1 << atoms); ++l) extended[l] |= psl_oracle::holds(e, l, atom_list) ? 1 << i : 0;
    }
    const sugar_oracle::Automaton plain = sugar_oracle::from_sugar(a, names);
    const sugar_oracle::Evaluator ev(plain, 1 << names.size());
    Sugar_AutomatonFree(a);
    psl_oracle::SereMatcher m(atom_list);
    std::string out;
    m.for_each_word({s}, 1 << atoms, len, [&](const psl_oracle::Word& w, const std::vector<bool>& in) {
      psl_oracle::Word x;
      for (int l : w) x.push_back(extended[l]);
      if (ev.finite(x) == in[0]) return true;
      out = psl_oracle::word_text(w) + (in[0] ? " matched, not accepted" : " accepted, not matched");
      return false;
    });
    return out;
  }
};

TEST_F(SugarSereTest, RepetitionsAndGotos) {
  const char* cases[] = {"a[*0]",    "[*]",   "a[*2:3]", "a[*1:inf]", "b[->]",      "b[->0]",    "b[->2]",
                         "b[->1:2]", "b[=0]", "b[=2]",   "b[=1:2]",   "{a ; b}[+]", "{a ; b}[*]"};
  for (const char* c : cases) {
    if (std::string(c).find("inf") != std::string::npos) continue;
    EXPECT_EQ(difference(sere(c), 2, 5), "") << c;
  }
  // b[->] and b[=] without count are the goto sequence.
  node_ptr go = op(PSL_SERE_REPEAT, op(PSL_REPEAT_GOTO, atom("b")));
  node_ptr ne = op(PSL_SERE_REPEAT, op(PSL_REPEAT_EQUAL, atom("b")));
  SugarAutomaton* x = SugarMarvoAutomatonSere(env, go);
  SugarAutomaton* y = SugarMarvoAutomatonSere(env, ne);
  EXPECT_EQ(sugar_edges_text(x), sugar_edges_text(y));
  Sugar_AutomatonFree(x);
  Sugar_AutomatonFree(y);
  clear_errors();
  EXPECT_TRUE(reports([&] { SugarMarvoAutomatonSere(env, sere("a[*100000]")); }));
  EXPECT_NE(error_text().find("beyond the bound of 1024"), std::string::npos);
}

TEST_F(SugarSereTest, RandomSeresAcceptTheWordsTheyMatch) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 30; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_SERE_SEEDS", defaults)) {
    const int atoms = seed % 3 == 0 ? 3 : 2;
    psl_oracle::RandomPsl gen(seed, atoms);
    const std::string t = gen.sere(2);
    SCOPED_TRACE(std::to_string(seed) + ": " + t);
    EXPECT_EQ(difference(sere(t.substr(1, t.size() - 2)), atoms, atoms == 3 ? 4 : 5), "");
  }
}

}  // namespace
