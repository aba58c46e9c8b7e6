// The search: solve entry points and limits, the termination test, learning,
// the restart schedules (including settings outside the usable range),
// database reduction and the final conflict over assumptions.
#include "dpll_test_util.h"

#include <climits>
#include <sstream>

namespace {

using namespace dpll_test;
using namespace zolt::dpll;
using zolt::l_False;
using zolt::l_True;
using zolt::l_Undef;

// Conflict counts at which the search calls of one solve began, read from
// the engine's level-2 log.
std::vector<long> restart_points(Engine& e, const Cnf& cnf) {
  zolt::Logger log;
  std::ostringstream text;
  log.set_stream(text);
  log.set_verbosity(2);
  log.enable_section("DPLL");
  e->set_logger(&log, "DPLL", "");
  e.add(cnf);
  e->solve();
  e->set_logger(&log, "", "");  // the logger goes out of scope; quiet again
  std::vector<long> out;
  const std::string key = "restarting (after ";
  const std::string s = text.str();
  for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
    out.push_back(std::stol(s.substr(at + key.size())));
  }
  return out;
}

TEST(DpllSearch, SolveWithoutClauses) {
  Engine e;
  e.vars(3);
  EXPECT_TRUE(e->solve());
  EXPECT_EQ(e->get_stats().checks, 1u);
  EXPECT_EQ(e->get_stats().restarts, 1u);
  ASSERT_EQ(e->get_model().size(), 3u);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(e->get_model_value(v), l_False);  // initial phase 0
  }
  EXPECT_EQ(e->decision_level(), 0u);  // the assignment is undone

  Engine empty;
  EXPECT_TRUE(empty->solve());
  EXPECT_EQ(empty->get_stats().checks, 1u);
  EXPECT_EQ(empty->get_stats().restarts, 1u);
}

TEST(DpllSearch, RestartSchedulesOfEachStrategy) {
  struct Case {
    int strategy;
    int initial;
    std::vector<double> limits;  // of the first search calls
  };
  const std::vector<Case> cases = {
      {0, 200, {200, 300, 450, 675}},
      {1, 200, {200, 200, 400, 200, 200, 400, 800, 200}},
      // Settings outside the usable range fall back to the defaults.
      {-1, 200, {200, 300, 450}},
      {0, 0, {200, 300, 450}},
      {1, -7, {200, 200, 400}},
  };
  for (const Case& k : cases) {
    Engine e([&k](zolt::Configuration::Dpll& d) {
      d.restart_strategy = k.strategy;
      d.restart_initial = k.initial;
    });
    e->restart_schedule_init();
    std::vector<double> got;
    for (std::size_t i = 0; i < k.limits.size(); ++i) {
      got.push_back(e->restart_limit);
      e->restart_schedule_update();
    }
    EXPECT_EQ(got, k.limits) << k.strategy << " " << k.initial;
  }
}

TEST(DpllSearch, AgilityDoublingSaturates) {
  Engine e([](zolt::Configuration::Dpll& d) {
    d.restart_strategy = 2;
    d.restart_initial = INT_MAX / 2 + 10;
  });
  e->restart_schedule_init();
  e->agility = 1.0;  // high: the unit doubles after every call
  for (int i = 0; i < 4; ++i) {
    e->restart_schedule_update();
    EXPECT_GT(e->luby_unit, 0);
    EXPECT_GT(e->restart_limit, 0.0);
  }
  EXPECT_EQ(e->luby_unit, INT_MAX);
  e->agility = 0.0;  // low: halved, never below the initial unit
  e->restart_schedule_update();
  EXPECT_EQ(e->luby_unit, INT_MAX / 2 + 10);
}

TEST(DpllSearch, RestartsDriveTheSearchCalls) {
  // Luby with unit 1: calls of 1, 1, 2, 1, 1, 2, 4 conflicts.
  Engine luby([](zolt::Configuration::Dpll& d) {
    d.restart_strategy = 1;
    d.restart_initial = 1;
  });
  std::vector<long> points = restart_points(luby, pigeonhole(6, 5));
  ASSERT_GE(points.size(), 8u);
  EXPECT_EQ(std::vector<long>(points.begin(), points.begin() + 8), (std::vector<long>{0, 1, 2, 4, 5, 6, 8, 12}));

  // A geometric factor of 0 and a unit of 0 would end every call before
  // its first conflict; the search still finishes with the right answer.
  for (double factor : {0.0, 1.5}) {
    Engine e([factor](zolt::Configuration::Dpll& d) {
      d.restart_initial = 0;
      d.restart_geometric_factor = factor;
    });
    e.add(pigeonhole(5, 4));
    EXPECT_FALSE(e->solve()) << factor;
    EXPECT_EQ(e->get_conflict_depth(), 0);
  }
  for (int strategy : {-1, 3}) {
    Engine e([strategy](zolt::Configuration::Dpll& d) { d.restart_strategy = strategy; });
    e.add(pigeonhole(6, 5));
    EXPECT_FALSE(e->solve()) << strategy;
  }
}

TEST(DpllSearch, ConflictLimitStopsAtTheBaseLevel) {
  Engine e;
  e.add(pigeonhole(6, 5));
  EXPECT_EQ(e->solve_limited({}, 1, 0, 0), l_Undef);
  EXPECT_EQ(e->decision_level(), 0u);
  EXPECT_EQ(e->get_stats().conflicts, 1u);
  EXPECT_EQ(e->solve_limited({}, 0, 0, 3), l_Undef);  // decision limit
  EXPECT_EQ(e->decision_level(), 0u);
  EXPECT_EQ(e->solve_limited({}, 0, 0, 0), l_False);  // no limit: finishes
}

struct CountingTest : zolt::TerminationTest {
  mutable int polls = 0;
  int stop_at = -1;
  bool operator()() const override {
    if (++polls == stop_at) {
      throw terminated();
    }
    return false;
  }
};

TEST(DpllSearch, TerminationTestIsPolledAndItsExceptionLeavesTheEngineUsable) {
  Engine e;
  e.vars(3);
  CountingTest t;
  e->set_termination_test(&t);
  EXPECT_TRUE(e->solve());
  EXPECT_EQ(t.polls, 4);  // three decisions and the final iteration

  const Cnf cnf = pigeonhole(5, 4);
  Engine f;
  f.add(cnf);
  CountingTest stop;
  stop.stop_at = 6;
  f->set_termination_test(&stop);
  // The first solve decides the assumption 1 (a pigeon in a hole) and
  // is stopped in the middle of the search.
  EXPECT_THROW(f->solve(Engine::lits({1})), zolt::TerminationTest::terminated);
  EXPECT_GT(f->decision_level(), 0u);
  f->set_termination_test(nullptr);
  // The next solve starts from the base level with its own assumptions.
  EXPECT_FALSE(f->solve(Engine::lits({-1})));
  EXPECT_FALSE(f->solve());

  Engine g;
  const Cnf easy = {{1, 2}, {-1, 3}, {-3, -2}};
  g.add(easy);
  CountingTest stop2;
  stop2.stop_at = 2;
  g->set_termination_test(&stop2);
  EXPECT_THROW(g->solve(Engine::lits({1})), zolt::TerminationTest::terminated);
  g->set_termination_test(nullptr);
  ASSERT_TRUE(g->solve(Engine::lits({2})));
  EXPECT_EQ(g->get_model_value(1), l_True);
  EXPECT_TRUE(satisfies(easy, g->get_model()));
}

TEST(DpllSearch, LearntUnitIsAssertedAtLevelZeroWithoutReason) {
  Engine e([](zolt::Configuration::Dpll& d) { d.branching_random_frequency = 0; });
  e.add({{1, 2}, {1, -2}, {3, 4}});
  // The first decision ~x1 implies x2 and then conflicts: x1 is learnt.
  EXPECT_TRUE(e->solve(true));
  EXPECT_EQ(e->get_level(0), 0);
  EXPECT_EQ(e->get_reason(0), nullptr);
  EXPECT_EQ(e->value(0), l_True);
  EXPECT_TRUE(e->get_learnts().empty());
  EXPECT_EQ(e->get_stats().conflicts, 1u);
}

TEST(DpllSearch, LateConflictBacktracksToItsLevelBeforeAnalysis) {
  Engine e;
  e.vars(3);
  for (int v = 0; v < 3; ++v) {  // ~a, ~b, ~c at levels 1, 2, 3
    e->new_decision_level();
    e->unchecked_enqueue(mk_lit(v, true));
  }
  // a | b is false since level 2, found at level 3 (as a theory conflict).
  Clause* confl = zolt::dpll::Clause_new(false, 99, {mk_lit(0), mk_lit(1)}, false, true);
  ASSERT_TRUE(e->backjump_and_learn(confl, true));
  EXPECT_EQ(e->decision_level(), 1u);
  EXPECT_EQ(e->value(1), l_True);
  ASSERT_EQ(e->get_learnts().size(), 1u);
  const Clause* learnt = e->get_learnts()[0];
  EXPECT_EQ(e->get_reason(1), learnt);
  EXPECT_EQ(std::vector<Lit>(learnt->begin(), learnt->end()), (std::vector<Lit>{mk_lit(1), mk_lit(0)}));
  EXPECT_EQ(learnt->lbd(), 2u);

  // A one-literal conflict clause: back to level 0, the literal asserted.
  Clause* unit = zolt::dpll::Clause_new(false, 100, {mk_lit(0)}, false, true);
  ASSERT_TRUE(e->backjump_and_learn(unit, true));
  EXPECT_EQ(e->decision_level(), 0u);
  EXPECT_EQ(e->value(0), l_True);
  EXPECT_EQ(e->get_reason(0), nullptr);
  EXPECT_EQ(e->get_stats().conflicts, 2u);
}

TEST(DpllSearch, FinalConflictNamesTheFailedAssumptions) {
  Engine e;
  e.add({{-1, -2}, {3, 4}});
  EXPECT_FALSE(e->solve(Engine::lits({1, 3, 2})));
  EXPECT_EQ(e->get_conflict_depth(), -1);  // consistent: only the assumptions fail
  EXPECT_EQ(e->get_final_conflict(), (std::vector<Lit>{to_lit(-2), to_lit(-1)}));
  EXPECT_TRUE(e->solve());
  EXPECT_TRUE(e->solve(Engine::lits({2, 3})));
  EXPECT_EQ(e->get_model_value(0), l_False);
}

TEST(DpllSearch, ReductionKeepsGlueClausesAndLockedOnes) {
  Engine empty;
  EXPECT_EQ(empty->reduce_db(), 0u);

  Engine e([](zolt::Configuration::Dpll& d) { d.restart_initial = 50; });
  e.add(pigeonhole(7, 6));
  ASSERT_EQ(e->solve_limited({}, 400, 0, 0), l_Undef);
  std::vector<const Clause*> glue;
  for (const Clause* c : e->get_learnts()) {
    if (c->lbd() <= 2) {
      glue.push_back(c);
    }
  }
  const std::size_t before = e->get_learnts().size();
  ASSERT_GT(before, glue.size());
  const uint64_t removed = e->reduce_db();
  EXPECT_GT(removed, 0u);
  EXPECT_EQ(e->get_learnts().size(), before - removed);
  for (const Clause* c : glue) {
    EXPECT_NE(std::find(e->get_learnts().begin(), e->get_learnts().end(), c), e->get_learnts().end());
  }
  uint64_t lits = 0;
  for (const Clause* c : e->get_learnts()) {
    lits += c->size();
  }
  EXPECT_EQ(e->get_learnt_literals(), lits);
  EXPECT_FALSE(e->solve());  // the reduced database still gives the answer
}

}  // namespace
