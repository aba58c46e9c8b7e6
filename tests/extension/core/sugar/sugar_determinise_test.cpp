// The subset construction and the determinisation on small fixtures, and on
// seeded random automata: the subset construction keeps the finite-word
// language, the determinisation keeps that of the expanded automaton (read
// as a nondeterministic automaton) and leads each letter to one state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/core/sugar/SugarDeterminise.h"
#include "extension/core/sugar/SugarExpand.h"
#include "extension/core/sugar/SugarPrune.h"
#include "sugar_fixture.h"
#include "sugar_oracle.h"

namespace {

using Texts = std::vector<std::string>;

TEST(SugarSubsetTest, AStateIsTheConjunctionOfItsNodes) {
  SugarBuild b(4);
  b.edge(0, {2}, {"a"});
  b.edge(0, {3}, {"b"});
  b.edge(1, {2}, {"TRUE"});
  b.init({1, 0});
  b.accept(2);
  SugarBuild r(Sugar_AutomatonSubsetConstruction(b.a));
  // {0, 1} reads a into {2} and b into {2, 3}; the TRUE of node 1 adds
  // nothing to the labels. Only {2} is accepting: 3 is not.
  EXPECT_EQ(sugar_edges_text(r.a), (Texts{"q0 -> q1 : a", "q0 -> q2 : b"}));
  EXPECT_EQ(sugar_ids(r.a->accepting), std::vector<int>{1});
  ASSERT_EQ(array_n(r.a->initial_terms), 1);
  EXPECT_EQ(sugar_ids(array_fetch(array_t*, b.a->initial_terms, 0)), (std::vector<int>{0, 1}));
  EXPECT_EQ(sugar_broken_invariant(r.a), "");
}

TEST(SugarSubsetTest, ContradictoryChoicesAndDeadMembersGiveNoEdge) {
  SugarBuild b(3);
  b.edge(0, {2}, {"a"});
  b.edge(1, {2}, {"!a"});
  b.edge(2, {2}, {"TRUE"});
  b.init({0, 1});
  b.init({0, 2});
  b.init({2, 0});
  b.accept(2);
  SugarBuild r(Sugar_AutomatonSubsetConstruction(b.a));
  // {0, 2} is one state for both orders of its term; {0, 1} has no edge.
  EXPECT_EQ(array_n(r.a->initial_terms), 2);
  EXPECT_EQ(sugar_edges_text(r.a), (Texts{"q1 -> q2 : a", "q2 -> q2 : TRUE"}));
  EXPECT_EQ(sugar_ids(r.a->accepting), std::vector<int>{2});
}

TEST(SugarDeterminiseTest, LabelsAreSplitPerLetter) {
  // n reads a into m and b into k.
  SugarBuild b(3);
  b.edge(0, {1}, {"a"});
  b.edge(0, {2}, {"b"});
  b.init({0});
  b.accept(1);
  b.accept(2);
  SugarBuild r(Sugar_AutomatonDeterministic(b.a));
  // {m, k} on b & a, {m} on !b & a, {k} on b & !a; nothing on !b & !a.
  EXPECT_EQ(sugar_edges_text(r.a), (Texts{"q0 -> q1 : b & a", "q0 -> q2 : !b & a", "q0 -> q3 : b & !a"}));
  EXPECT_EQ(sugar_ids(r.a->accepting), (std::vector<int>{0, 1, 2, 3}));

  SugarBuild one(2);
  one.edge(0, {1}, {"a", "b"});
  one.init({0});
  one.accept(1);
  SugarBuild d(Sugar_AutomatonDeterministic(one.a));
  EXPECT_EQ(sugar_edges_text(d.a), Texts{"q0 -> q1 : a & b"});
}

TEST(SugarDeterminiseTest, AStateAcceptsWhenOneOfItsNodesDoes) {
  // From the start, TRUE leads to the pending state of n and, on a, also to
  // the accepting one of f.
  SugarBuild b(3);
  b.edge(0, {1}, {"TRUE"});
  b.edge(0, {2}, {"a"});
  b.edge(1, {1}, {"TRUE"});
  b.edge(2, {2}, {"TRUE"});
  b.init({0});
  b.accept(2);
  SugarBuild r(Sugar_AutomatonDeterministic(b.a));
  SugarBuild n(Sugar_AutomatonExpand(b.a));
  const sugar_oracle::Automaton expanded = sugar_oracle::from_sugar(n.a, kSugarProps);
  const sugar_oracle::Automaton det = sugar_oracle::from_sugar(r.a, kSugarProps);
  EXPECT_TRUE(sugar_oracle::accepts_finite(det, {1}));
  EXPECT_FALSE(sugar_oracle::accepts_finite(det, {0}));
  EXPECT_EQ(sugar_oracle::finite_difference(expanded, det, 2, 5), "");
}

// For every state and letter, the edges the letter allows all lead to one
// state; "" when so, else the first state and letter that break it.
std::string nondeterminism(const sugar_oracle::Automaton& a, int letters) {
  for (int s = 0; s < a.nodes; ++s) {
    for (int l = 0; l < letters; ++l) {
      int target = -1;
      for (const sugar_oracle::Edge& e : a.edges) {
        if (e.source != s || !e.label.holds(l)) continue;
        if (target >= 0 && e.dests[0] != target) return "state " + std::to_string(s) + " letter " + std::to_string(l);
        target = e.dests[0];
      }
    }
  }
  return a.initial.size() > 1 ? "several initial states" : "";
}

TEST(SugarDeterminiseTest, RandomAutomataKeepTheirFiniteWordLanguages) {
  sugar_random_cases("TELD_SUGAR_DETERMINISE_SEEDS", 50, true, [](SugarAutomaton* a, int props) {
    const int letters = 1 << props;
    const int length = props == 2 ? 6 : 4;
    const sugar_oracle::Automaton alternating = sugar_oracle::from_sugar(a, kSugarProps);

    SugarBuild subset(Sugar_AutomatonSubsetConstruction(a));
    ASSERT_EQ(sugar_broken_invariant(subset.a), "");
    const sugar_oracle::Automaton s = sugar_oracle::from_sugar(subset.a, kSugarProps);
    ASSERT_TRUE(s.nondeterministic());
    EXPECT_EQ(sugar_oracle::finite_difference(alternating, s, letters, length), "");

    SugarBuild expanded(Sugar_AutomatonExpand(a));
    SugarBuild det(Sugar_AutomatonDeterministic(a));
    ASSERT_EQ(sugar_broken_invariant(det.a), "");
    const sugar_oracle::Automaton d = sugar_oracle::from_sugar(det.a, kSugarProps);
    EXPECT_EQ(nondeterminism(d, letters), "");
    EXPECT_EQ(sugar_oracle::finite_difference(sugar_oracle::from_sugar(expanded.a, kSugarProps), d, letters, length),
              "");
  });
}

}  // namespace
