// The difference-logic graph and solver front on small fixed cases: how
// bounds become edges, checks, conflicts and their sets, pops and
// retractions with their internal errors, the lemma search of two
// consecutive conflicts, statistics and dumps.
#include "smt/theory/dl/dl_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dl_test {
namespace {

using zolt::dl::Edge;
using zolt::dl::Graph;

std::string dump_of(const zolt::dl::Solver& s) {
  std::ostringstream o;
  s.dump_debug_status(o);
  return o.str();
}

TEST(DlSolver, SingleVariableBoundsAreEdgesToTheZeroNode) {
  World w(2);
  w.solver.tell_upper_bound(1, 1, nullptr, DNumber(3, 0));
  w.solver.tell_lower_bound(2, 1, nullptr, DNumber(3, 0));
  w.solver.tell_upper_bound(3, 1, nullptr, DNumber(2, 0));
  Graph& g = w.solver.graph();
  EXPECT_EQ(g.get_edge(2).to_str(), "x0 -[3]-> x1 [id: 1]");
  EXPECT_EQ(g.get_edge(4).to_str(), "x1 -[-3]-> x0 [id: 2]");
  // x >= 3 and x <= 2.
  w.solver.push_constraint(2);
  EXPECT_TRUE(w.solver.check(false));
  w.solver.push_constraint(3);
  EXPECT_FALSE(w.solver.check(false));
  EXPECT_TRUE(w.solver.is_unsat());
  std::vector<int> cs;
  w.solver.get_conflict_set(&cs);
  std::sort(cs.begin(), cs.end());
  EXPECT_EQ(cs, (std::vector<int>{2, 3}));
  // Popping a constraint of the cycle ends the conflict.
  EXPECT_EQ(w.solver.pop_constraint(3), 3);
  EXPECT_FALSE(w.solver.is_unsat());
  EXPECT_TRUE(w.solver.check(false));
}

TEST(DlSolver, AnEqualityOnADifferenceRowIsAPairOfEdges) {
  World w(8);
  const Equation row = World::diff(7, 3);
  w.solver.tell_equal_bound(5, 20, &row, DNumber(QNumber(5L, 2L), -1));
  Graph& g = w.solver.graph();
  EXPECT_EQ(g.get_edge(10).to_str(), "x3 -[5/2 - eps]-> x7 [id: 5]");
  EXPECT_EQ(g.get_edge(11).to_str(), "x7 -[-5/2 + eps]-> x3 [id: 5]");
  w.solver.push_constraint(5);
  EXPECT_EQ(g.unchecked_, (std::vector<int>{10, 11}));
  // An upper bound on the same row is its first edge alone.
  const Equation r2 = World::diff(7, 3);
  w.solver.tell_upper_bound(3, 7, &r2, DNumber(QNumber(5L, 2L), -1));
  EXPECT_EQ(g.get_edge(6).to_str(), "x3 -[5/2 - eps]-> x7 [id: 3]");
  std::ostringstream o;
  o << g.get_edge(6);
  EXPECT_EQ(o.str(), "x3 -[5/2 - eps]-> x7 [id: 3]");
}

// Rows that are no difference of two variables, and disequalities, reach
// no edge: only the simplex sees them.
TEST(DlSolver, OnlyUnitDifferencesAreTold) {
  World w(3);
  auto row = [](std::vector<std::pair<long, int>> terms) {
    Equation e;
    for (auto [c, v] : terms) {
      e.add_var(QNumber(c), v);
    }
    return e;
  };
  const std::vector<Equation> refused = {
      row({{2, 1}, {-3, 2}}),          // 2x - 3y: its signs alone would say x - y
      row({{1, 1}, {1, 2}}),           // x + y
      row({{-1, 1}, {-1, 2}}),         // -x - y
      row({{1, 1}, {-1, 2}, {1, 3}}),  // three terms
      row({{1, 1}}),                   // one term in a row
  };
  int c = 1;
  for (const Equation& e : refused) {
    w.solver.tell_upper_bound(c, 9, &e, DNumber(1, 0));
    EXPECT_FALSE(w.solver.has_constraint(c)) << e.to_str(false);
    ++c;
  }
  const Equation d = World::diff(1, 2);
  w.solver.tell_diseq_bound(c, 9, &d, DNumber(0, 0));
  EXPECT_FALSE(w.solver.has_constraint(c));
  // x != y pushed alone stays consistent.
  w.solver.push_constraint(c);
  EXPECT_TRUE(w.solver.check(false));
  // -x + y is y - x.
  const Equation flipped = row({{-1, 1}, {1, 2}});
  w.solver.tell_upper_bound(++c, 9, &flipped, DNumber(4, 0));
  ASSERT_TRUE(w.solver.has_constraint(c));
  EXPECT_EQ(w.solver.graph().get_edge(2 * c).to_str(),
            std::string("x1 -[4]-> x2 [id: ").append(std::to_string(c)).append("]"));
  EXPECT_TRUE(w.solver.graph().edges_.num_keys() == 1);
}

TEST(DlSolver, StrictOppositeBoundsConflictNonStrictOnesDoNot) {
  for (bool strict : {true, false}) {
    World w(2);
    const Equation xy = World::diff(1, 2);
    const Equation yx = World::diff(2, 1);
    const int k = strict ? -1 : 0;
    // x - y < 4 and y - x < -4 (or <= each).
    w.solver.tell_upper_bound(1, 9, &xy, DNumber(4, k));
    w.solver.tell_upper_bound(2, 9, &yx, DNumber(-4, k));
    w.solver.push_constraint(1);
    w.solver.push_constraint(2);
    EXPECT_EQ(w.solver.check(false), !strict);
    if (strict) {
      std::vector<int> cs;
      w.solver.get_conflict_set(&cs);
      std::sort(cs.begin(), cs.end());
      EXPECT_EQ(cs, (std::vector<int>{1, 2}));
    }
  }
}

TEST(DlSolver, AFailedCheckLeavesThePotentialsAndQueue) {
  World w(3);
  const Equation e12 = World::diff(2, 1);
  const Equation e23 = World::diff(3, 2);
  const Equation e31 = World::diff(1, 3);
  w.solver.tell_upper_bound(1, 9, &e12, DNumber(-2, 0));  // x2 - x1 <= -2
  w.solver.tell_upper_bound(2, 9, &e23, DNumber(-1, 0));  // x3 - x2 <= -1
  w.solver.tell_upper_bound(3, 9, &e31, DNumber(2, 0));   // x1 - x3 <= 2
  w.solver.tell_upper_bound(4, 9, nullptr, DNumber(5, 0));
  for (int c : {1, 2}) {
    w.solver.push_constraint(c);
  }
  ASSERT_TRUE(w.solver.check(false));
  const std::string before = dump_of(w.solver);
  w.solver.push_constraint(3);
  w.solver.push_constraint(4);
  EXPECT_FALSE(w.solver.check(false));
  // The potentials are those before the check; the cycle's edge and the
  // one after it stay queued.
  std::string after = dump_of(w.solver);
  after.replace(after.find("unsat"), 5, "sat");
  EXPECT_EQ(after, before);
  Graph& g = w.solver.graph();
  EXPECT_EQ(g.unchecked_, (std::vector<int>{6, 8}));
  EXPECT_EQ(g.cur_conflict_, (std::vector<int>{6, 2, 4}));
  EXPECT_FALSE(g.has_negative_cycle(g.saved_beta_));
  // Popping queued edges only unqueues them.
  w.solver.pop_constraint(4);
  w.solver.pop_constraint(3);
  EXPECT_TRUE(g.unchecked_.empty());
  EXPECT_TRUE(w.solver.check(false));
  EXPECT_EQ(g.nodes_.find(1)->pushed, (std::vector<int>{2}));
}

TEST(DlSolver, SelfLoopAndPairOnOneCycle) {
  World w(2);
  Graph& g = w.solver.graph();
  g.tell_edge(1, Edge(1, 1, DNumber(-1, 0), 1));
  g.push_edge(1);
  EXPECT_EQ(g.check(false), 0);
  EXPECT_EQ(g.cur_conflict_, (std::vector<int>{2}));
  g.pop_edge(1);
  // A pair whose two edges close a cycle of weight -delta together: the
  // set names its constraint twice.
  g.tell_bi_edge(2, Edge(2, 1, DNumber(1, 0), 2), Edge(1, 2, DNumber(-1, -1), 2));
  g.push_edge(2);
  EXPECT_EQ(g.check(false), 0);
  std::vector<int> cs;
  g.get_conflict_set(&cs);
  EXPECT_EQ(cs, (std::vector<int>{2, 2}));
}

TEST(DlSolver, UnknownIdsChangeNothingAndLogNothing) {
  World w(2);
  zolt::Logger logger;
  std::ostringstream out;
  logger.set_stream(out);
  logger.set_verbosity(10);
  logger.enable_all_sections(true);
  w.solver.set_logger(&logger);
  EXPECT_TRUE(w.solver.push_constraint(7));
  EXPECT_EQ(w.solver.pop_constraint(7), 7);
  w.solver.retract_bound(7);
  EXPECT_EQ(out.str(), "");
  w.solver.tell_upper_bound(1, 1, nullptr, DNumber(3, 0));
  w.solver.push_constraint(1);
  w.solver.check(false);
  EXPECT_NE(out.str().find("DL - tell constraint: 1 -- x0 -[3]-> x1 [id: 1]"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("DL - push constraint: 1"), std::string::npos);
  EXPECT_NE(out.str().find("DL - check: sat"), std::string::npos);
}

// Pops out of activation order and retractions of edges still in use are
// internal errors, not silent corruption.
TEST(DlGraph, OutOfOrderPopAndRetractOfUsedEdgesAreInternalErrors) {
  World w(3);
  Graph& g = w.solver.graph();
  g.tell_edge(1, Edge(1, 2, DNumber(1, 0), 1));
  g.tell_edge(2, Edge(1, 3, DNumber(1, 0), 2));
  g.push_edge(1);
  g.push_edge(2);
  ASSERT_EQ(g.check(false), 1);
  EXPECT_THROW(g.pop_edge(1), Graph::error);
  EXPECT_THROW(g.retract_edge(2), Graph::error);
  g.tell_edge(3, Edge(2, 3, DNumber(1, 0), 3));
  g.push_edge(3);
  EXPECT_THROW(g.retract_edge(3), Graph::error);
  g.pop_edge(3);
  g.pop_edge(2);
  g.pop_edge(1);
  g.retract_edge(2);
  EXPECT_FALSE(g.edges_.has_key(4));
  EXPECT_TRUE(g.nodes_.find(1)->notified == std::vector<int>{2});
  EXPECT_TRUE(g.nodes_.find(1)->pushed.empty());
  try {
    g.push_edge(1);
    g.check(false);
    g.nodes_[1].pop_edge(9);
    FAIL();
  } catch (const Graph::error& e) {
    EXPECT_EQ(std::string(e.what()), "DL(graph) - internal error: edge 9 is not the last active edge of its source");
  }
}

// The previous cycle a->b [1], b->c [2], c->d [1], d->a [-5]; the new one
// a->b [1], b->c [2], c->a [-4] (a, b, c, d are x1..x4).
struct Example {
  explicit Example(int mode, float threshold = 0.5f) {
    w.cfg.theory.la.dl_lemma_mode = mode;
    w.cfg.theory.la.dl_lemma_threshold = threshold;
    const int a = 1, b = 2, c = 3, d = 4;
    add(1, a, b, 1);
    add(2, b, c, 2);
    add(3, c, d, 1);
    add(4, d, a, -5);
    add(5, c, a, -4);
    for (int k : {1, 2, 3}) {
      w.solver.push_constraint(k);
    }
    first = w.solver.check(false);
    w.solver.push_constraint(4);
    second = w.solver.check(false);
    w.solver.pop_constraint(4);
    w.solver.push_constraint(5);
    third = w.solver.check(false);
  }
  void add(int k, int from, int to, int weight) {
    w.name_edge(k, from, to, DNumber(weight, 0));
    const Equation row = World::diff(to, from);
    w.solver.tell_upper_bound(k, 9, &row, DNumber(weight, 0));
  }
  World w{4};
  bool first, second, third;
};

TEST(DlLemmas, TheWorkedExample) {
  Example ex(3);
  EXPECT_TRUE(ex.first);
  EXPECT_FALSE(ex.second);
  EXPECT_FALSE(ex.third);
  Graph& g = ex.w.solver.graph();
  EXPECT_EQ(g.searches_, 1u);
  EXPECT_EQ(g.short_tlemmas_, 2u);
  EXPECT_EQ(g.long_tlemmas_, 1u);
  TermManager& m = ex.w.m;
  auto x = [&](int i) { return ex.w.x[i]; };
  const Term_* short_atom = m.make_leq(x(1), m.make_plus(x(3), m.make_number(-4)));
  const Term_* long_atom = m.make_leq(x(3), m.make_plus(x(1), m.make_number(3)));
  auto not_atom = [&](int k) { return m.make_not(zolt::tlit_atom(ex.w.mapper.constraint_to_lit(k))); };
  std::vector<std::vector<const Term_*>> want = {
      {not_atom(5), short_atom},
      {not_atom(3), not_atom(4), short_atom},
      {not_atom(1), not_atom(2), long_atom},
  };
  std::vector<std::vector<zolt::TheoryLit>> got;
  while (ex.w.solver.has_lemmas()) {
    const Graph::Lemma front = g.lemmas_.front();
    const std::vector<const Term_*>& lits = front.second;
    EXPECT_EQ(front.first,
              lits.size() == 2 ? m.make_or(lits[0], lits[1]) : m.make_or(m.make_or(lits[0], lits[1]), lits[2]));
    EXPECT_EQ(lits, want[got.size()]);
    got.emplace_back();
    const zolt::TheoryLemmaInfo info = ex.w.solver.get_lemma(got.back());
    EXPECT_EQ(info.flags, 11u);
    EXPECT_EQ(info.lemma, front.first);
  }
  ASSERT_EQ(got.size(), 3u);
  // The negated atoms come back as negative literals of the atoms.
  EXPECT_EQ(got[0][0], zolt::mk_tlit(zolt::tlit_atom(ex.w.mapper.constraint_to_lit(5)), true));
  EXPECT_EQ(got[0][1], zolt::mk_tlit(short_atom));
}

TEST(DlLemmas, ModesChooseWhatIsLearnt) {
  struct Case {
    int mode;
    uint64_t searches, shorts, longs;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 1, 2, 0}, Case{2, 1, 0, 1}}) {
    Example ex(c.mode);
    const Graph& g = ex.w.solver.graph();
    EXPECT_EQ(g.searches_, c.searches) << c.mode;
    EXPECT_EQ(g.short_tlemmas_, c.shorts) << c.mode;
    EXPECT_EQ(g.long_tlemmas_, c.longs) << c.mode;
    EXPECT_EQ(g.lemmas_.size(), c.shorts + c.longs);
  }
  // Two common edges of four: a share of 0.5 searches at the threshold
  // 0.5 and not above it.
  Example high(3, 0.51f);
  EXPECT_EQ(high.w.solver.graph().searches_, 0u);
  EXPECT_FALSE(high.w.solver.has_lemmas());
}

TEST(DlLemmas, DuplicateFilter) {
  for (bool filter : {false, true}) {
    World w(2);
    w.cfg.theory.la.dl_lemma_dup_check = filter;
    Graph& g = w.solver.graph();
    // Two cycles through x1 -> x2, left by different edges back, over and
    // over: each pair of conflicts learns the same short lemmas.
    for (int k = 1; k <= 3; ++k) {
      w.name_edge(k, k == 1 ? 1 : 2, k == 1 ? 2 : 1, DNumber(k == 1 ? 1 : -k, 0));
    }
    g.tell_edge(1, Edge(1, 2, DNumber(1, 0), 1));
    g.tell_edge(2, Edge(2, 1, DNumber(-2, 0), 2));
    g.tell_edge(3, Edge(2, 1, DNumber(-3, 0), 3));
    g.push_edge(1);
    ASSERT_EQ(g.check(false), 1);
    for (int round = 0; round < 4; ++round) {
      const int k = 2 + round % 2;
      g.push_edge(k);
      EXPECT_EQ(g.check(false), 0);
      g.pop_edge(k);
    }
    EXPECT_EQ(g.searches_, 3u);
    EXPECT_EQ(g.short_tlemmas_ + g.dup_short_tlemmas_, 6u);
    EXPECT_EQ(g.dup_short_tlemmas_, filter ? 4u : 0u);
  }
}

// A constraint without a literal (an interface equality) cannot be named
// in a clause: the lemmas over it are dropped, the others stay.
TEST(DlLemmas, ConstraintsWithoutLiteralsGiveNoLemma) {
  World w(2);
  Graph& g = w.solver.graph();
  w.name_edge(1, 1, 2, DNumber(1, 0));
  w.name_edge(3, 2, 1, DNumber(-3, 0));
  g.tell_edge(1, Edge(1, 2, DNumber(1, 0), 1));
  g.tell_edge(2, Edge(2, 1, DNumber(-2, 0), 2));
  g.tell_edge(3, Edge(2, 1, DNumber(-3, 0), 3));
  g.push_edge(1);
  ASSERT_EQ(g.check(false), 1);
  for (int k : {2, 3}) {
    g.push_edge(k);
    EXPECT_EQ(g.check(false), 0);
    g.pop_edge(k);
  }
  EXPECT_EQ(g.searches_, 1u);
  ASSERT_EQ(g.lemmas_.size(), 1u);
  EXPECT_EQ(g.lemmas_.front().second.size(), 2u);
}

// Cycles of the same edges never diverge; walks that both halt at
// different shared nodes cannot go on. Both searches end.
TEST(DlLemmas, SearchesThatCannotWalkEnd) {
  World w(4);
  Graph& g = w.solver.graph();
  for (int k = 1; k <= 8; ++k) {
    w.name_edge(k, 1, 2, DNumber(0, 0));
  }
  g.tell_edge(1, Edge(1, 2, DNumber(1, 0), 1));
  g.tell_edge(2, Edge(2, 1, DNumber(-2, 0), 2));
  g.push_edge(1);
  g.push_edge(2);
  EXPECT_EQ(g.check(false), 0);
  EXPECT_EQ(g.check(false), 0);  // the same cycle again
  EXPECT_EQ(g.searches_, 1u);
  EXPECT_TRUE(g.lemmas_.empty());
  g.pop_edge(2);
  g.pop_edge(1);
  // Previous cycle 1 -> 2 -> 3 -> 4 -> 1, current 1 -> 3 -> 2 -> 4 -> 1
  // over the same four nodes: every node is shared.
  g.reset(true);
  g.prev_conflict_.clear();
  g.tell_edge(1, Edge(1, 2, DNumber(1, 0), 1));
  g.tell_edge(2, Edge(2, 3, DNumber(1, 0), 2));
  g.tell_edge(3, Edge(3, 4, DNumber(1, 0), 3));
  g.tell_edge(4, Edge(4, 1, DNumber(-4, 0), 4));
  g.tell_edge(5, Edge(1, 3, DNumber(1, 0), 5));
  g.tell_edge(6, Edge(3, 2, DNumber(1, 0), 6));
  g.tell_edge(7, Edge(2, 4, DNumber(1, 0), 7));
  g.cur_conflict_ = {2, 4, 6, 8};
  g.prev_conflict_ = {10, 12, 14, 8};
  w.cfg.theory.la.dl_lemma_threshold = 0.0f;
  const uint64_t before = g.searches_;
  g.do_search_lemmas();
  EXPECT_EQ(g.searches_, before + 1);
  EXPECT_TRUE(g.lemmas_.empty());
}

TEST(DlSolver, StatisticsAndStatus) {
  World w(1);
  w.solver.initialize();
  EXPECT_EQ(dump_of(w.solver).rfind("DL - last status: sat\n", 0), 0u);
  std::ostringstream plain;
  w.solver.print_stats(plain);
  EXPECT_EQ(plain.str(),
            "DL - Conflicts: 0\nDL - TLemma Searches: 0\nDL - Short TLemmas: 0\nDL - Long TLemmas: 0\n"
            "DL - Dup Short TLemmas: 0\nDL - Dup Long TLemmas: 0\n");
  std::vector<std::pair<std::string, std::string>> st;
  w.solver.get_stats(st);
  EXPECT_EQ(st.size(), 6u);

  Example ex(3);
  std::ostringstream o;
  o << 1.5;  // the stream's own format comes back afterwards
  ex.w.solver.print_stats(o);
  o << 2.25;
  EXPECT_EQ(o.str(),
            "1.5DL - Conflicts: 2\nDL - TLemma Searches: 1\nDL - Short TLemmas: 2\nDL - Long TLemmas: 1\n"
            "DL - Dup Short TLemmas: 0\nDL - Dup Long TLemmas: 0\nDL - Avg. Searches for Conflicts: 0.50\n"
            "DL - Avg. Short TLemmas for search: 2.00\nDL - Avg. Long TLemmas for search: 1.00\n2.25");
  st.clear();
  ex.w.solver.get_stats(st);
  ASSERT_EQ(st.size(), 9u);
  EXPECT_EQ(st[6], (std::pair<std::string, std::string>{"dl avg searches for conflicts", "0.50"}));
  EXPECT_EQ(st[8], (std::pair<std::string, std::string>{"dl avg long tlemmas for search", "1.00"}));
  const std::string dump = dump_of(ex.w.solver);
  EXPECT_EQ(dump.rfind("DL - last status: unsat\nDL - Saved Beta:\nsaved_beta_[1]: ", 0), 0u) << dump;
  EXPECT_NE(dump.find("DL - Graph:\nnodes_[1] - pushed: { x1 -[1]-> x2 [id: 1], }, notified: { }\n"), std::string::npos)
      << dump;
  std::ostringstream list;
  ex.w.solver.graph().dump_edge_list({2, 4}, list, true);
  ex.w.solver.graph().dump_edge_list({}, list, false);
  ex.w.solver.graph().dump_edge_list({2, 4}, list, false);
  EXPECT_EQ(list.str(), "{ x1 -[1]-> x2 [id: 1], x2 -[2]-> x3 [id: 2] }{ }{ 2, 4 }");
}

}  // namespace
}  // namespace dl_test
