// Sugar automata of PSL operators: the literal shortcuts of the
// combinators, the minimal initial terms, and the SERE translation checked
// on every finite word against the brute-force matcher.
#include <algorithm>
#include <functional>
#include <map>

#include "extension/core/sugar/SugarCombinators.h"
#include "extension/core/sugar/SugarFlush.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"
#include "extension/core/sugar/SugarNegate.h"
#include "extension/core/sugar/SugarTextFormats.h"
#include "psl_rewrite_fixture.h"
#include "sugar_translate_fixture.h"
#include "sugar_fixture.h"
#include "sugar_oracle.h"
#include "teld_test_capture.h"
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

class SugarSereTest : public SugarTranslateTest {
 protected:
  // The automaton of the SERE (kSere), of its negation (kNot), or the
  // complement of its automaton (kComplement, which must be deterministic
  // and complete), on every word up to len over the atoms; the last two
  // accept the words the SERE does not match.
  enum How { kSere, kNot, kComplement };
  std::string difference(node_ptr s, int atoms, int len, How how = kSere) {
    auto make = [&]() -> SugarAutomaton* {
      if (how == kNot) return SugarMarvoAutomatonNot(env, s);
      SugarAutomaton* a = SugarMarvoAutomatonSere(env, s);
      if (how == kSere) return a;
      SugarAutomaton* x = SugarAutomatonNegate(a);
      Sugar_AutomatonFree(a);
      return x;
    };
    return finite_difference_of(s, make, how != kSere, how == kComplement, atoms, len);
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

TEST_F(SugarSereTest, NegatedSeresAcceptTheWordsTheyDoNotMatch) {
  // Empty matches, a loop that passes a match and leaves it, an automaton
  // whose nodes are all accepting, FALSE.
  const char* cases[] = {"a ; b", "a[*]",  "{a ; b}[*]", "{a ; b[*]} : {b}",
                         "[*]",   "FALSE", "b[->2]",     "{a} && {b ; TRUE}"};
  for (const char* c : cases) {
    EXPECT_EQ(difference(sere(c), 2, 5, kNot), "") << c;
    EXPECT_EQ(difference(sere(c), 2, 5, kComplement), "") << c;
  }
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
    EXPECT_EQ(difference(sere(t.substr(1, t.size() - 2)), atoms, atoms == 3 ? 4 : 5, kNot), "") << "negated";
  }
}

}  // namespace

namespace {

class SugarFormulaTest : public SugarTranslateTest {
 protected:
  // The first lasso (|u| up to max_u, |v| from 1 to max_v) on which the
  // automaton of f, or of its negation, disagrees with the evaluator.
  std::string disagreement(node_ptr f, int atoms, int max_u, int max_v) {
    return lasso_disagreement_of(
        f, [&] { return Sugar_MarvoAutomatonGenerate(env, f); }, [&] { return SugarMarvoAutomatonNot(env, f); }, atoms,
        max_u, max_v);
  }
};

TEST_F(SugarFormulaTest, OperatorsAndTheirNegations) {
  const char* cases[] = {
      "a",
      "!a",
      "a & b",
      "a | !b",
      "a -> b",
      "a <-> b",
      "X! a",
      "X a",
      "next! a",
      "a until! b",
      "a until b",
      "always a",
      "eventually! a",
      "never a",
      "always (a -> eventually! b)",
      "{a ; b}(c)",
      "{a[*] ; b}(!a)",
      "always {a ; b}",
      "never {a ; b}",
      "eventually! {a ; b}",
      "{a}|->{b}!",
      "{a ; b}|=>{a}!",
      "a before! b",
      "a before b",
      "a until!_ b",
      "a until_ b",
      "X! [2] (a)",
      // Empty matches of the premise, matches whose letter the consequence
      // cannot start on, a consequence whose start needs every conjunct.
      "{a[*0]}(FALSE)",
      "{TRUE[*0:1]}(a)",
      "{b[=1]}(a & b)",
      "{c[=0:1]}((c & (TRUE | !c)) & (a & b))",
      "!({c[*]}(!a))",
      // SEREs with an empty match hold as properties only on a match of a
      // letter or more.
      "always {a[*]}",
      "never {a[*]}",
      "eventually! {b[*] ; a[*]}",
      "{a} |-> {b[*]}!",
      "{a} |=> {b[*]}!",
      "{a} |=> {b[*] ; c}!",
  };
  for (const char* c : cases) EXPECT_EQ(disagreement(prop(c), 3, 1, 2), "") << c;
  // A release is the right operand weakly until both hold.
  node_ptr release = op(RELEASES, atom("a"), atom("b"));
  EXPECT_EQ(disagreement(release, 2, 2, 3), "");
}

TEST_F(SugarFormulaTest, SeresAsOperandsReadStrongly) {
  // A SERE under a property operator (as rewritings build them; the parser
  // takes SEREs only under always, never, eventually! and suffix
  // implications) holds where a match starts.
  node_ptr ab = sere("a ; b"), astar = sere("a[*]"), bc = sere("b ; c"), bplus = sere("b[+]");
  node_ptr a = atom("a"), c = atom("c");
  const node_ptr cases[] = {
      op(AND, ab, c),
      op(NOT, ab),
      op(NOT, astar),
      op(PSL_X_S, ab),
      op(PSL_UNTIL_S, sere("a"), atom("b")),
      op(PSL_UNTIL, a, bc),
      op(IMPLIES, ab, c),
      op(IFF, sere("a[*] ; b"), c),
      op(OR, ab, op(NOT, bplus)),
      op(PSL_BEFORE, a, bc),
      op(NOT, op(AND, op(NOT, ab), c)),
      op(PSL_UNTIL_S, sere("b[->2]"), c),
      op(RELEASES, bc, ab),
  };
  for (node_ptr f : cases) EXPECT_EQ(disagreement(f, 3, 1, 2), "") << text(f);
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 10; ++s) defaults.push_back(s);
  const int ops[] = {AND, OR, IMPLIES, PSL_UNTIL_S, PSL_UNTIL};
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_SERE_OPERAND_SEEDS", defaults)) {
    psl_oracle::RandomPsl gen(seed, 2);
    const std::string r = gen.sere(2, false), g = gen.formula(1);
    node_ptr f = op(ops[seed % 5], sere(r.substr(1, r.size() - 2)), prop(g));
    if (seed % 2 == 0) f = op(NOT, f);
    SCOPED_TRACE(std::to_string(seed) + ": " + text(f));
    EXPECT_EQ(disagreement(f, 2, 2, 2), "");
  }
}

TEST_F(SugarFormulaTest, ConstructsWithoutATranslationAreReported) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"forall i in boolean : a", "Sugar_MarvoAutomatonGenerate: Unexpected \"forall\" construct\n"},
      {"within! ({a}, b) {c}", "within_* \"1017\" operator not yet handled"},
      {"whilenot (b) {c}", "whilenot_* \"1022\" operator not yet handled"},
      {"next_event (b) (a)", "next_* \"1030\" operator not yet handled"},
  };
  for (const Case& c : cases) {
    clear_errors();
    EXPECT_TRUE(reports([&] { Sugar_MarvoAutomatonGenerate(env, prop(c.text)); })) << c.text;
    EXPECT_NE(error_text().find(c.message), std::string::npos) << c.text << ": " << error_text();
  }
}

TEST_F(SugarFormulaTest, RandomFormulasAndTheirNegationsOnLassos) {
  std::vector<unsigned> defaults;
  for (unsigned s = 1; s <= 30; ++s) defaults.push_back(s);
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_FORMULA_SEEDS", defaults)) {
    const int atoms = seed % 3 == 0 ? 3 : 2;
    psl_oracle::RandomPsl gen(seed, atoms);
    const std::string t = gen.formula(3);
    SCOPED_TRACE(std::to_string(seed) + ": " + t);
    EXPECT_EQ(disagreement(prop(t), atoms, atoms == 3 ? 1 : 2, 2), "");
  }
  EXPECT_LT(too_big, 5);
}

}  // namespace

namespace {

class SugarDriverTest : public PslRewriteTest {};

TEST_F(SugarDriverTest, DriversWriteTheTranslatedAutomaton) {
  node_ptr f = prop("forall i in boolean : X! a");
  const std::string plain = teld_written_text([&](std::FILE* file) { PSLToAut(env, file, f, 0, 0); });
  EXPECT_EQ(plain.rfind("\n -> q", 0), 0u) << plain;
  EXPECT_NE(plain.find("Label \"a\""), std::string::npos) << plain;
  const std::string expanded = teld_written_text([&](std::FILE* file) { PSLToAut(env, file, f, 1, 0); });
  const std::string determinised = teld_written_text([&](std::FILE* file) { PSLToAut(env, file, f, 0, 1); });
  EXPECT_NE(expanded.find("AcceptStates"), std::string::npos);
  EXPECT_NE(determinised.find("AcceptStates"), std::string::npos);
  const std::string aba = teld_written_text([&](std::FILE* file) { PSLToWABA(env, file, f); });
  EXPECT_EQ(aba.rfind("\naba {\n", 0), 0u) << aba;
}

}  // namespace
