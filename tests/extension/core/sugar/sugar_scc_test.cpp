// Strongly connected components of Sugar automata, against small fixtures
// and against a reachability closure on random automata; the class lookups
// and the odometer over counters.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "extension/core/sugar/SugarScc.h"
#include "sugar_fixture.h"
#include "teld_test_seeds.h"

namespace {

struct Classes {
  std::vector<int> self_loops, singles, cycles;
};

// Copies the identifiers out of the three lists before freeing the classes, so the result does not
// depend on them.
Classes classify(SugarAutomaton* a) {
  SugarSccClasses* c = SugarAutomatonFindSCCs(a);
  Classes out{sugar_ids(sugar_test_nodes(c->self_loops)), sugar_ids(sugar_test_nodes(c->singles)),
              sugar_ids(sugar_test_nodes(c->cycles))};
  SugarAutomatonFreeSCCs(c);
  // The search must leave every node's mark null again; the tests below classify the same
  // automaton twice in a row.
  for (SugarNode* n : sugar_test_nodes(a->nodes)) EXPECT_EQ(n->mark, nullptr);
  return out;
}

TEST(SugarSccTest, SingleNodesAreClassedByLoopAndAcceptance) {
  SugarBuild loop(1);
  loop.edge(0, {0}, {"a"});
  // A looping node that does not accept goes to self_loops. Once it accepts, it moves to singles,
  // the same list as a node without any loop.
  EXPECT_EQ(classify(loop.a).self_loops, std::vector<int>{0});
  loop.accept(0);
  EXPECT_EQ(classify(loop.a).singles, std::vector<int>{0});
  SugarBuild plain(1);
  EXPECT_EQ(classify(plain.a).singles, std::vector<int>{0});
}

TEST(SugarSccTest, ComponentsFollowEveryDestinationOfAConjunction) {
  // 0 -> {1, 2}; 2 -> 0 closes a cycle through the second destination only;
  // 3 <-> 4 is a second cycle; 1 is on its own.
  SugarBuild b(5);
  // One edge with two destinations. If only the first were followed, 0 would reach 1 but never 2,
  // and the cycle 0 -> 2 -> 0 would be missed.
  b.edge(0, {1, 2}, {"a"});
  b.edge(2, {0}, {"TRUE"});
  b.edge(3, {4}, {"a"});
  b.edge(4, {3}, {"b"});
  b.edge(1, {1}, {"b"});
  const Classes c = classify(b.a);
  EXPECT_EQ(c.self_loops, std::vector<int>{1});
  EXPECT_TRUE(c.singles.empty());
  // Components in the order of the second pass, each in its visiting order.
  EXPECT_EQ(c.cycles, (std::vector<int>{4, 3, 2, 0}));
}

TEST(SugarSccTest, ClassLookupsByPointerAndByIdentifier) {
  SugarBuild b(3);
  b.edge(0, {0}, {"a"});
  b.edge(1, {2}, {"a"});
  b.edge(2, {1}, {"a"});
  // Its node also has identifier 0, so the pointer lookup below must return 0 for it although
  // looking up identifier 0 in c finds a node.
  SugarBuild other(1);
  SugarSccClasses* c = SugarAutomatonFindSCCs(b.a);
  // Modes: 1 for self_loops, 2 for singles, 3 for cycles, 0 for a node or identifier in none of
  // the lists.
  EXPECT_EQ(SugarAutomatonDetermineVertexSCCMode(c, b.n[0]), 1);
  EXPECT_EQ(SugarAutomatonDetermineVertexSCCMode(c, b.n[2]), 3);
  EXPECT_EQ(SugarAutomatonDetermineVertexSCCMode(c, other.n[0]), 0);
  EXPECT_EQ(SugarAutomatonDetermineVertexSCCModeByID(c, 1), 3);
  EXPECT_EQ(SugarAutomatonDetermineVertexSCCModeByID(c, 0), 1);
  EXPECT_EQ(SugarAutomatonDetermineVertexSCCModeByID(c, 7), 0);
  SugarAutomatonFreeSCCs(c);
  b.accept(0);
  EXPECT_EQ(SugarAutomatonLocIsAccepting(b.a, b.n[0]), 1);
  EXPECT_EQ(SugarAutomatonLocIsAccepting(b.a, b.n[1]), 0);
}

// Two nodes share a component exactly when each reaches the other; every
// node is in one list, and its class follows from its loop and acceptance.
TEST(SugarSccTest, ComponentsAgreeWithTheReachabilityClosure) {
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_SUGAR_SCC_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    SugarBuild b(sugar_random_automaton(rng, 2, 8));
    std::vector<SugarNode*> nodes = sugar_test_nodes(b.a->nodes);
    const size_t n = nodes.size();
    // The diagonal starts false, so after the closure reach[i][i] means a path of at least one
    // step back to i, not the trivial empty path.
    std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
    // Searches by pointer, so x must be a node of this automaton; for any other it yields n, which
    // is outside reach.
    auto index = [&nodes](SugarNode* x) { return std::find(nodes.begin(), nodes.end(), x) - nodes.begin(); };
    for (SugarEdge* e : sugar_test_edges(b.a->edges)) {
      // A conjunction is flattened here: each destination counts as a direct successor of the
      // source.
      for (SugarNode* d : sugar_test_nodes(e->destinations)) reach[index(e->source)][index(d)] = true;
    }
    // Warshall's closure needs k outermost: after round k, reach covers the paths whose inner
    // nodes are among the first k + 1. With k innermost, some longer paths would be missed.
    for (size_t k = 0; k < n; ++k) {
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) reach[i][j] = reach[i][j] || (reach[i][k] && reach[k][j]);
      }
    }
    SugarSccClasses* c = SugarAutomatonFindSCCs(b.a);
    for (size_t i = 0; i < n; ++i) {
      const int mode = SugarAutomatonDetermineVertexSCCMode(c, nodes[i]);
      bool in_cycle = false;
      // Another node j is required, so a loop on i alone does not count as a cycle.
      for (size_t j = 0; j < n; ++j) in_cycle = in_cycle || (j != i && reach[i][j] && reach[j][i]);
      const bool accepting = SugarAutomatonLocIsAccepting(b.a, nodes[i]);
      // The cycle test comes first because a node on a cycle also reaches itself. Past it,
      // reach[i][i] can only stem from the node's own loop.
      const int expected = in_cycle ? 3 : (!accepting && reach[i][i]) ? 1 : 2;
      EXPECT_EQ(mode, expected) << "node " << nodes[i]->id;
    }
    // The modes above place every node in some list; a total of exactly n then rules out a node
    // listed twice.
    EXPECT_EQ(static_cast<size_t>(lsLength(c->self_loops) + lsLength(c->singles) + lsLength(c->cycles)), n);
    // The members of one component are listed side by side.
    std::vector<SugarNode*> cycles = sugar_test_nodes(c->cycles);
    for (size_t i = 0; i < cycles.size(); ++i) {
      // For two members of one component at least two places apart, the entry just before the
      // later one must belong too. Applied to each k, this covers the whole stretch between them:
      // an order x, y, x' fails at i = 0, k = 2.
      for (size_t k = i + 2; k < cycles.size(); ++k) {
        const size_t x = index(cycles[i]), y = index(cycles[k]), m = index(cycles[k - 1]);
        if (reach[x][y] && reach[y][x]) {
          EXPECT_TRUE(reach[x][m] && reach[m][x]) << "component of q" << cycles[i]->id;
        }
      }
    }
    SugarAutomatonFreeSCCs(c);
  }
}

TEST(SugarSccTest, CounterIncrementIsAnOdometer) {
  auto ints = [](std::vector<int> values) {
    array_t* a = array_alloc(int, 0);
    for (int v : values) array_insert_last(int, a, v);
    return a;
  };
  auto values = [](array_t* a) {
    std::vector<int> out;
    for (int i = 0; i < array_n(a); ++i) out.push_back(array_fetch(int, a, i));
    return out;
  };
  array_t* empty = ints({});
  // With no digits to advance, the increment wraps at once and returns 1.
  EXPECT_EQ(counter_array_incr(empty, empty), 1);
  array_t* bounds = ints({2, 3});
  array_t* counters = ints({1, 0});
  // The first counter runs fastest: 1 + 1 reaches its bound 2, so it resets to 0 and carries into
  // the second, giving {0, 1}. The return is 0 because the carry was absorbed.
  EXPECT_EQ(counter_array_incr(counters, bounds), 0);
  EXPECT_EQ(values(counters), (std::vector<int>{0, 1}));
  array_t* last = ints({1, 2});
  // Both counters stand at their last value, so the carry runs off the end: all are reset and 1 is
  // returned.
  EXPECT_EQ(counter_array_incr(last, bounds), 1);
  EXPECT_EQ(values(last), (std::vector<int>{0, 0}));
  // From zero, six steps visit every combination once and wrap.
  array_t* all = ints({0, 0});
  std::vector<std::vector<int>> seen{values(all)};
  int wrapped = 0;
  while ((wrapped = counter_array_incr(all, bounds)) == 0) seen.push_back(values(all));
  // 2 * 3 = 6 entries including the start. The sixth increment returns 1, which ends the loop
  // before the wrapped {0, 0} is stored again.
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
  for (array_t* a : {empty, bounds, counters, last, all}) array_free(a);
}

}  // namespace
