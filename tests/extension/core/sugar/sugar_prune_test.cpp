// The simplifier: the simulation relation, the label, dead-node and
// edge-merging steps on small fixtures, and on seeded random automata the
// languages (finite words, and lasso words) before and after pruning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/core/sugar/SugarPrune.h"
#include "sugar_fixture.h"
#include "sugar_oracle.h"

namespace {

using Texts = std::vector<std::string>;

std::vector<std::pair<int, int>> relation_ids(SugarAutomaton* a) {
  lsList rel = SugarAutomatonComputeSimRel(a);
  std::vector<std::pair<int, int>> out;
  for (SugarSimPair* pair : sugar_test_items<SugarSimPair>(rel)) out.emplace_back(pair->p->id, pair->q->id);
  lsDestroy(rel, std::free);
  return out;
}

bool has_pair(const std::vector<std::pair<int, int>>& rel, int p, int q) {
  return std::find(rel.begin(), rel.end(), std::make_pair(p, q)) != rel.end();
}

TEST(SugarPruneTest, WeakerLabelsAndAcceptanceDecideSimulation) {
  // r (node 0) has no edge and accepts nothing; p = 1, q = 2.
  struct Case {
    std::vector<std::string> p_label, q_label;
    bool p_sim_q, q_sim_p;
  };
  const Case cases[] = {
      {{"TRUE"}, {"a"}, true, false},
      {{"a"}, {"a", "b"}, true, false},
      {{"a"}, {"b"}, false, false},
      {{"b", "a"}, {"a", "b"}, true, true},
  };
  for (const Case& c : cases) {
    SugarBuild b(3);
    b.edge(1, {0}, c.p_label);
    b.edge(2, {0}, c.q_label);
    const auto rel = relation_ids(b.a);
    SCOPED_TRACE(sugar_label_text(sugar_test_edges(b.a->edges)[0]->label));
    EXPECT_EQ(has_pair(rel, 1, 2), c.p_sim_q);
    EXPECT_EQ(has_pair(rel, 2, 1), c.q_sim_p);
    // Every node simulates r, which has no edge and is not accepting.
    EXPECT_TRUE(has_pair(rel, 1, 0) && has_pair(rel, 2, 0));
    for (const auto& [x, y] : rel) EXPECT_NE(x, y);
  }
  SugarBuild acc(2);
  acc.accept(0);
  acc.accept(1);
  const auto both = relation_ids(acc.a);
  EXPECT_TRUE(has_pair(both, 0, 1) && has_pair(both, 1, 0));
  SugarBuild one(2);
  one.accept(1);
  EXPECT_EQ(relation_ids(one.a), (std::vector<std::pair<int, int>>{{1, 0}}));
}

// p reads a letter and goes on in x1 and x2, q in x1 alone: q accepts more
// (x2 asks for a at the second letter), so q simulates p and not the other
// way round, although each destination of q has one in p.
TEST(SugarPruneTest, AnExtraConjunctIsNoSimulation) {
  SugarBuild b(5);  // p, q, x1, x2, and r that reads a into p, !a into q
  b.edge(0, {2, 3}, {"TRUE"});
  b.edge(1, {2}, {"TRUE"});
  b.edge(2, {2}, {"TRUE"});
  b.edge(3, {2}, {"a"});
  b.edge(4, {0}, {"a"});
  b.edge(4, {1}, {"!a"});
  b.accept(2);
  const auto rel = relation_ids(b.a);
  EXPECT_FALSE(has_pair(rel, 0, 1));
  EXPECT_TRUE(has_pair(rel, 1, 0));
  EXPECT_TRUE(has_pair(rel, 2, 3));

  // Taken for equivalent, p would be merged into q: r would accept a !a !a.
  b.init({4});
  const sugar_oracle::Automaton before = sugar_oracle::from_sugar(b.a, kSugarProps);
  SugarAutomatonPruneLocs(b.a);
  EXPECT_EQ(sugar_oracle::finite_difference(before, sugar_oracle::from_sugar(b.a, kSugarProps), 2, 4), "");
}

TEST(SugarPruneTest, LabelsAreNormalisedAndContradictionsDropped) {
  struct Case {
    std::vector<std::string> label;
    Texts edges;
  };
  const Case cases[] = {
      {{"b", "TRUE", "a"}, {"q0 -> q1 : a & b", "q1 -> q1 : TRUE"}},
      {{"a", "a"}, {"q0 -> q1 : a", "q1 -> q1 : TRUE"}},
      {{"TRUE", "TRUE"}, {"q0 -> q1 : TRUE", "q1 -> q1 : TRUE"}},
      // Without its edge q0 reaches nothing accepting: the canonical empty
      // automaton is left.
      {{"a", "!a"}, {"q2 -> q3 : TRUE"}},
      {{"FALSE"}, {"q2 -> q3 : TRUE"}},
  };
  for (const Case& c : cases) {
    SugarBuild b(2);
    b.edge(0, {1}, c.label);
    b.edge(1, {1}, {"TRUE"});
    b.init({0});
    b.accept(1);
    SCOPED_TRACE(sugar_label_text(sugar_test_edges(b.a->edges)[0]->label));
    SugarAutomatonPruneLocs(b.a);
    EXPECT_EQ(sugar_edges_text(b.a), c.edges);
    EXPECT_EQ(sugar_broken_invariant(b.a), "");
  }
}

TEST(SugarPruneTest, UnreachableAcceptanceLeavesTheCanonicalEmptyAutomaton) {
  SugarBuild b(3);
  b.edge(0, {0}, {"a"});
  b.edge(0, {1}, {"b"});
  b.edge(2, {2}, {"TRUE"});
  b.init({0});
  b.init({0, 1});
  b.accept(2);
  SugarAutomatonPruneLocs(b.a);
  EXPECT_EQ(sugar_ids(sugar_test_nodes(b.a->nodes)), (std::vector<int>{3, 4}));
  ASSERT_EQ(array_n(b.a->initial_terms), 1);
  EXPECT_EQ(sugar_ids(array_fetch(array_t*, b.a->initial_terms, 0)), std::vector<int>{3});
  EXPECT_EQ(sugar_edges_text(b.a), Texts{"q3 -> q4 : TRUE"});
  EXPECT_EQ(array_n(b.a->accepting), 0);
  EXPECT_EQ(sugar_broken_invariant(b.a), "");
}

TEST(SugarPruneTest, EdgesToOneDestinationSetAreMerged) {
  struct Case {
    std::vector<std::vector<std::string>> labels;
    Texts edges;
  };
  const Case cases[] = {
      {{{"a"}, {"!a"}}, {"q0 -> q1,q2 : TRUE"}},
      {{{"a", "b"}, {"a", "!b"}}, {"q0 -> q1,q2 : a"}},
      {{{"a"}, {"a", "b"}}, {"q0 -> q1,q2 : a"}},
      {{{"a", "b"}, {"a"}}, {"q0 -> q1,q2 : a"}},
      // a & b with !a & b gives b, which a & !b does not contain.
      {{{"a", "b"}, {"!a", "b"}, {"a", "!b"}}, {"q0 -> q1,q2 : a & !b", "q0 -> q1,q2 : b"}},
      {{{"a", "c"}, {"b"}}, {"q0 -> q1,q2 : a & c", "q0 -> q1,q2 : b"}},
      {{{"a"}, {"TRUE"}, {"b"}}, {"q0 -> q1,q2 : TRUE"}},
  };
  for (const Case& c : cases) {
    SugarBuild b(3);
    // Two destination lists in other orders form one group.
    bool reversed = false;
    for (const auto& label : c.labels) {
      b.edge(0, reversed ? std::vector<int>{2, 1} : std::vector<int>{1, 2}, label);
      reversed = !reversed;
    }
    b.edge(1, {1}, {"b"});
    b.edge(2, {2}, {"c"});
    b.init({0});
    b.accept(1);
    b.accept(2);
    SCOPED_TRACE(c.edges[0]);
    SugarAutomatonPruneLocs(b.a);
    Texts edges = sugar_edges_text(b.a);
    edges.erase(std::remove_if(edges.begin(), edges.end(), [](const std::string& e) { return e[1] != '0'; }),
                edges.end());
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(edges, c.edges);
    EXPECT_EQ(sugar_broken_invariant(b.a), "");
  }
}

TEST(SugarPruneTest, EquivalentNodesAreMergedIntoTheLaterOne) {
  SugarBuild b(3);
  b.edge(0, {1}, {"a"});
  b.edge(0, {2}, {"b"});
  b.init({0});
  b.accept(1);
  b.accept(2);
  SugarAutomatonPruneLocs(b.a);
  EXPECT_EQ(sugar_ids(sugar_test_nodes(b.a->nodes)), (std::vector<int>{0, 2}));
  EXPECT_EQ(sugar_edges_text(b.a), (Texts{"q0 -> q2 : b", "q0 -> q2 : a"}));
  EXPECT_EQ(sugar_ids(b.a->accepting), std::vector<int>{2});

  // In an initial term the later node takes the earlier one's place; node 2
  // reaches nothing accepting and goes.
  SugarBuild t(4);
  t.edge(3, {3}, {"b"});
  t.init({0, 3});
  t.init({1});
  t.accept(0);
  t.accept(1);
  t.accept(3);
  SugarAutomatonPruneLocs(t.a);
  ASSERT_EQ(array_n(t.a->initial_terms), 2);
  EXPECT_EQ(sugar_ids(array_fetch(array_t*, t.a->initial_terms, 0)), (std::vector<int>{1, 3}));
  EXPECT_EQ(sugar_ids(array_fetch(array_t*, t.a->initial_terms, 1)), std::vector<int>{1});
}

// A non-accepting node may go on in itself and another node and still leave
// itself later: n reads a into {n, m} and b into an accepting node, so
// "a b" is accepted, and the edge into {n, m} must stay.
TEST(SugarPruneTest, AConjunctiveSelfLoopOfANonAcceptingNodeStays) {
  SugarBuild b(3);
  b.edge(0, {0, 1}, {"a"});
  b.edge(0, {2}, {"b"});
  b.edge(1, {1}, {"TRUE"});
  b.edge(2, {2}, {"c"});
  b.init({0});
  b.accept(1);
  b.accept(2);
  const sugar_oracle::Automaton before = sugar_oracle::from_sugar(b.a, kSugarProps);
  ASSERT_TRUE(sugar_oracle::accepts_finite(before, {1, 2}));
  SugarAutomatonPruneLocs(b.a);
  const sugar_oracle::Automaton after = sugar_oracle::from_sugar(b.a, kSugarProps);
  EXPECT_TRUE(sugar_oracle::accepts_finite(after, {1, 2}));
  EXPECT_EQ(sugar_oracle::finite_difference(before, after, 8, 4), "");
  EXPECT_EQ(sugar_edges_text(b.a)[0], "q0 -> q0,q1 : a");
}

TEST(SugarPruneTest, RedundantConjunctsAndEdgesGo) {
  // 1 reads any letter into the accepting 3, 2 only a: 1 simulates 2. In
  // {1, 2} the 1 is redundant; then both edges into {2} are implied by the
  // edge [TRUE] into {1}, and 2 is left unreachable.
  SugarBuild b(4);
  b.edge(0, {1, 2}, {"a"});
  b.edge(0, {2}, {"b"});
  b.edge(0, {1}, {"TRUE"});
  b.edge(1, {3}, {"TRUE"});
  b.edge(2, {3}, {"a"});
  b.init({0});
  b.accept(3);
  const sugar_oracle::Automaton before = sugar_oracle::from_sugar(b.a, kSugarProps);
  SugarAutomatonPruneLocs(b.a);
  EXPECT_EQ(sugar_edges_text(b.a), (Texts{"q0 -> q1 : TRUE", "q1 -> q3 : TRUE"}));
  EXPECT_EQ(sugar_oracle::finite_difference(before, sugar_oracle::from_sugar(b.a, kSugarProps), 4, 4), "");
}

// Seeded random automata keep their languages through pruning, and every
// node left is reachable.
TEST(SugarPruneTest, PruningKeepsTheLanguageOfRandomAutomata) {
  sugar_random_cases("TELD_SUGAR_PRUNE_SEEDS", 60, false, [](SugarAutomaton* a, int props) {
    const sugar_oracle::Automaton before = sugar_oracle::from_sugar(a, kSugarProps);
    SugarAutomatonPruneLocs(a);
    ASSERT_EQ(sugar_broken_invariant(a), "");
    const sugar_oracle::Automaton after = sugar_oracle::from_sugar(a, kSugarProps);
    const int letters = 1 << props;
    EXPECT_EQ(sugar_oracle::finite_difference(before, after, letters, props == 2 ? 6 : 4), "");
    EXPECT_EQ(sugar_oracle::lasso_difference(before, after, letters, 2, props == 2 ? 3 : 2), "");
    SugarAutomatonPruneLocsOptMethod4(a);
    EXPECT_EQ(lsLength(a->nodes), after.nodes) << "pruning left an unreachable node";
  });
}

}  // namespace
