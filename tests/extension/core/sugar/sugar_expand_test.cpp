// The breakpoint expansion: its states on small fixtures, and on seeded
// random automata the lasso language of the alternating automaton against
// that of its expansion, both by the brute-force evaluators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/core/sugar/SugarExpand.h"
#include "extension/core/sugar/SugarPrune.h"
#include "sugar_fixture.h"
#include "sugar_oracle.h"

namespace {

using Texts = std::vector<std::string>;

// The expansion, freed at the end of the scope.
struct Expanded : SugarBuild {
  explicit Expanded(SugarAutomaton* a) : SugarBuild(Sugar_AutomatonExpand(a)) {}
};

std::vector<int> initial_ids(SugarAutomaton* a) {
  std::vector<int> out;
  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    array_t* term = array_fetch(array_t*, a->initial_terms, i);
    EXPECT_EQ(array_n(term), 1);
    out.push_back(array_fetch(SugarNode*, term, 0)->id);
  }
  return out;
}

TEST(SugarExpandTest, ALoopStaysOneStateAcceptingOrNot) {
  for (bool accepting : {true, false}) {
    SugarBuild b(1);
    b.edge(0, {0}, {"TRUE"});
    b.init({0});
    if (accepting) b.accept(0);
    Expanded r(b.a);
    EXPECT_EQ(lsLength(r.a->nodes), 1);
    EXPECT_EQ(initial_ids(r.a), std::vector<int>{0});
    EXPECT_EQ(sugar_edges_text(r.a), Texts{"q0 -> q0 : TRUE"});
    EXPECT_EQ(sugar_ids(r.a->accepting), accepting ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(sugar_broken_invariant(r.a), "");
  }
}

TEST(SugarExpandTest, ASimulatingConjunctIsDropped) {
  // m loops on b and reads anything into k, k loops on a: m simulates k,
  // neither is released, so {m, k} is stored as {k} and steps only on a.
  SugarBuild b(3);  // n, m, k
  b.edge(0, {1, 2}, {"TRUE"});
  b.edge(1, {2}, {"TRUE"});
  b.edge(1, {1}, {"b"});
  b.edge(2, {2}, {"a"});
  b.init({0});
  Expanded r(b.a);
  EXPECT_EQ(sugar_edges_text(r.a), (Texts{"q0 -> q1 : TRUE", "q1 -> q1 : a"}));
  // n is transient (alone, no loop): the first state owes nothing.
  EXPECT_EQ(sugar_ids(r.a->accepting), std::vector<int>{0});
}

TEST(SugarExpandTest, ContradictoryCombinationsAreDropped) {
  SugarBuild b(3);  // x, y, f
  b.edge(0, {2}, {"a"});
  b.edge(0, {2}, {"!a"});
  b.edge(1, {2}, {"a"});
  b.edge(2, {2}, {"TRUE"});
  b.init({0, 1});
  b.accept(2);
  Expanded r(b.a);
  EXPECT_EQ(sugar_edges_text(r.a), (Texts{"q0 -> q1 : a", "q1 -> q1 : TRUE"}));
}

TEST(SugarExpandTest, EqualInitialTermsGiveTwoStatesFoundByTheFirst) {
  SugarBuild b(1);
  b.edge(0, {0}, {"TRUE"});
  b.init({0});
  b.init({0});
  b.accept(0);
  Expanded r(b.a);
  EXPECT_EQ(initial_ids(r.a), (std::vector<int>{0, 1}));
  // The second state is expanded first; its loop finds the first by name.
  EXPECT_EQ(sugar_edges_text(r.a), (Texts{"q1 -> q0 : TRUE", "q0 -> q0 : TRUE"}));
}

// From the state owing q2 with q0 settled, !a & !b leads to the breakpoint
// (all of q0, q2 settled) and !b back to the state itself. Both targets hold
// the same nodes, but only the breakpoint accepts: the edge to it must not
// be taken for one the loop subsumes, or (!a & !b)^ω is lost.
TEST(SugarExpandTest, AnEdgeIntoABreakpointIsNotSubsumedByOneThatOwes) {
  SugarBuild b(2);  // q0, q2 of the comment as 0 and 1
  b.edge(0, {0, 1}, {"!b"});
  b.edge(1, {0}, {"!a", "!b"});
  b.edge(1, {1}, {"!b"});
  b.init({1});
  b.accept(0);
  Expanded r(b.a);
  const sugar_oracle::Automaton alternating = sugar_oracle::from_sugar(b.a, kSugarProps);
  const sugar_oracle::Automaton expanded = sugar_oracle::from_sugar(r.a, kSugarProps);
  ASSERT_TRUE(sugar_oracle::accepts_lasso(alternating, {}, {0}));
  EXPECT_TRUE(sugar_oracle::accepts_lasso(expanded, {}, {0}));
  EXPECT_EQ(sugar_oracle::lasso_difference(alternating, expanded, 4, 2, 3), "");
}

TEST(SugarExpandTest, TheResultOwnsItsSymbols) {
  SugarAutomaton* a = nullptr;
  {
    SugarBuild b(2);
    b.edge(0, {1}, {"a", "!b"});
    b.edge(1, {1}, {"b"});
    b.init({0});
    b.accept(1);
    a = b.release();
  }
  SugarBuild r(Sugar_AutomatonExpand(a));
  const std::vector<char*> own = sugar_test_items<char>(r.a->symbols);
  const std::vector<char*> theirs = sugar_test_items<char>(a->symbols);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_NE(own[0], theirs[0]);
  EXPECT_NE(own[1], theirs[1]);
  Sugar_AutomatonFree(a);
  // Read after the source is gone: the sanitizer sees any shared string.
  EXPECT_EQ(sugar_edges_text(r.a), (Texts{"q0 -> q1 : a & !b", "q1 -> q1 : b"}));
  EXPECT_EQ(sugar_broken_invariant(r.a), "");
}

// An unreachable node with a conjunctive edge turns a nondeterministic
// automaton into one the alternating evaluator reads, with the same language.
sugar_oracle::Automaton as_alternating(sugar_oracle::Automaton a) {
  const int z = a.nodes++;
  a.accepting.push_back(false);
  a.edges.push_back(sugar_oracle::Edge{z, {z, z}, {}});
  return a;
}

TEST(SugarExpandTest, ExpansionKeepsTheLassoLanguageOfRandomAutomata) {
  sugar_random_cases("TELD_SUGAR_EXPAND_SEEDS", 50, true, [](SugarAutomaton* a, int props) {
    const Texts before = sugar_edges_text(a);
    Expanded r(a);
    EXPECT_EQ(sugar_edges_text(a), before);
    ASSERT_EQ(sugar_broken_invariant(r.a), "");
    ASSERT_EQ(sugar_broken_invariant(a), "");
    const sugar_oracle::Automaton alternating = sugar_oracle::from_sugar(a, kSugarProps);
    const sugar_oracle::Automaton expanded = sugar_oracle::from_sugar(r.a, kSugarProps);
    ASSERT_TRUE(expanded.nondeterministic());
    const int letters = 1 << props;
    EXPECT_EQ(sugar_oracle::lasso_difference(alternating, expanded, letters, 2, props == 2 ? 3 : 2), "");
    // The two evaluators agree on the expansion itself.
    if (expanded.nodes < 64) {
      EXPECT_EQ(sugar_oracle::lasso_difference(as_alternating(expanded), expanded, letters, 1, 2), "");
    }
  });
}

}  // namespace
