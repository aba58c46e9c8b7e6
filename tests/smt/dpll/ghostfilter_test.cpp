// Ghost filter: eligibility, the ghost tests under controlled assignment
// orders, never-ghost marks and the reference counts kept across backtrack
// points, telling and retraction.
#include "dpll_test_util.h"
#include "smt/dpll/ghostfilter.h"

#include <gtest/gtest.h>

namespace {

using dpll_test::Engine;
using dpll_test::to_lit;
using zolt::dpll::Clause;
using zolt::dpll::GhostFilter;

// An engine with n variables and a filter over all of them, plus clause
// records the test tells by hand.
struct GhostFixture {
  Engine e;
  GhostFilter f;
  std::vector<Clause*> made;

  explicit GhostFixture(int n, bool all_vars = true) : f(e.s.get(), all_vars) { e.vars(n); }
  ~GhostFixture() {
    for (Clause* c : made) {
      zolt::dpll::Clause_release(c);
    }
  }
  Clause* clause(const std::vector<int>& xs) {
    made.push_back(zolt::dpll::Clause_new(false, static_cast<int>(made.size()), Engine::lits(xs), false, false));
    return made.back();
  }
  // Assigns x (signed, from 1) on a new decision level.
  void assign(int x) {
    e->new_decision_level();
    e->unchecked_enqueue(to_lit(x));
  }
};

TEST(GhostFilter, TheoryAtomsModeWithoutTheoryManagerRecordsNothing) {
  GhostFixture g(2, false);
  Clause* c = g.clause({1, 2});
  g.f.tell_clause(c);
  EXPECT_EQ(c->ref_count(), 1u);
  EXPECT_EQ(g.f.get_clauses_of(to_lit(1)), nullptr);
  EXPECT_FALSE(g.f.is_ghost(0));
  EXPECT_FALSE(g.f.is_ghost(to_lit(1), true));
}

TEST(GhostFilter, LiteralGhostDependsOnWhatWasTrueBeforeIt) {
  {
    // A variable in no told clause is a ghost either way.
    GhostFixture g(3);
    g.f.tell_clause(g.clause({1, 2}));
    EXPECT_TRUE(g.f.is_ghost(to_lit(3), true));
    EXPECT_TRUE(g.f.is_ghost(to_lit(-3), false));
    EXPECT_TRUE(g.f.is_ghost(2));
  }
  {
    // (a, b) with a true first: b was not needed.
    GhostFixture g(2);
    g.f.tell_clause(g.clause({1, 2}));
    g.assign(1);
    g.assign(2);
    EXPECT_TRUE(g.f.is_ghost(to_lit(2), true));
    EXPECT_FALSE(g.f.is_ghost(to_lit(1), true));
  }
  {
    // b first, a later: b satisfied the clause on its own.
    GhostFixture g(2);
    g.f.tell_clause(g.clause({1, 2}));
    g.assign(2);
    g.assign(1);
    EXPECT_FALSE(g.f.is_ghost(to_lit(2), true));
    EXPECT_TRUE(g.f.is_ghost(to_lit(1), true));
  }
}

TEST(GhostFilter, VariableGhostNeedsEveryClauseOfBothLiteralsSatisfied) {
  GhostFixture g(4);
  g.f.tell_clause(g.clause({1, 2}));
  g.f.tell_clause(g.clause({-1, 3}));
  g.assign(2);
  EXPECT_FALSE(g.f.is_ghost(0));  // (~a, c) has no true literal
  g.assign(3);
  EXPECT_TRUE(g.f.is_ghost(0));
  // The empty clause can never be satisfied.
  g.f.tell_clause(g.clause({}));
  g.f.tell_clause(g.clause({4}));
  EXPECT_FALSE(g.f.is_ghost(3));
}

// A clause over many variables is read from the literal last found true
// in it: that literal undone, the others still count, before it and after.
TEST(GhostFilter, ALongClauseIsSatisfiedByWhicheverLiteralIsTrueNow) {
  GhostFixture g(40);
  std::vector<int> all;
  for (int x = 1; x <= 40; ++x) all.push_back(x);
  g.f.tell_clause(g.clause(all));
  EXPECT_FALSE(g.f.is_ghost(0));
  struct Step {
    std::vector<int> assigned;  // on a fresh assignment
    bool ghost;
  };
  const Step steps[] = {{{30}, true}, {{}, false}, {{-30, 35}, true}, {{3}, true}, {{-3, -35}, false}};
  for (const Step& s : steps) {
    g.e->cancel_until(0);
    for (int x : s.assigned) g.assign(x);
    EXPECT_EQ(g.f.is_ghost(0), s.ghost) << s.assigned.size();
  }
}

TEST(GhostFilter, NeverGhostMarks) {
  GhostFixture g(2);
  g.f.tell_clause(g.clause({1, 2}));
  g.assign(1);
  g.assign(2);
  g.f.set_never_ghost(1);
  EXPECT_FALSE(g.f.is_ghost(1));
  EXPECT_FALSE(g.f.is_ghost(to_lit(2), true));
  EXPECT_TRUE(g.f.is_ghost(to_lit(2), false));
}

TEST(GhostFilter, LevelZeroNeverGhostMarkSurvivesThePopOfALaterPoint) {
  // A mark made with no point open is permanent, even when the variable
  // is marked again under a point that is popped later.
  GhostFixture g(2);
  g.f.set_never_ghost(0);
  g.f.push_backtrack_point();
  g.f.set_never_ghost(0);
  g.f.set_never_ghost(1);
  g.f.pop_backtrack_point();
  EXPECT_TRUE(g.f.is_never_ghost(0));
  EXPECT_FALSE(g.f.is_ghost(0));
  EXPECT_FALSE(g.f.is_never_ghost(1));
  // Nested points: the mark belongs to the outer one.
  g.f.push_backtrack_point();
  g.f.set_never_ghost(1);
  g.f.push_backtrack_point();
  g.f.set_never_ghost(1);
  g.f.pop_backtrack_point();
  EXPECT_TRUE(g.f.is_never_ghost(1));
  g.f.pop_backtrack_point();
  EXPECT_FALSE(g.f.is_never_ghost(1));
}

TEST(GhostFilter, ReferencesAcrossPointsTellingAndRetraction) {
  GhostFixture g(3);
  // Told under a point, then popped: out of every list, count as before.
  Clause* c = g.clause({1, 2, -3});
  g.f.push_backtrack_point();
  g.f.tell_clause(c);
  EXPECT_EQ(c->ref_count(), 4u);
  g.f.pop_backtrack_point();
  EXPECT_EQ(c->ref_count(), 1u);
  for (int x : {1, 2, -3}) {
    ASSERT_NE(g.f.get_clauses_of(to_lit(x)), nullptr);
    EXPECT_TRUE(g.f.get_clauses_of(to_lit(x))->empty());
  }

  // Told at level 0, retracted under a point, popped: stays out and keeps
  // the retraction's reference until the filter goes.
  Clause* d = g.clause({1, 3});
  g.f.tell_clause(d);
  g.f.push_backtrack_point();
  g.f.retract_lemma(d);
  EXPECT_EQ(d->ref_count(), 2u);
  g.f.pop_backtrack_point();
  EXPECT_EQ(d->ref_count(), 2u);
  EXPECT_TRUE(g.f.get_clauses_of(to_lit(3))->empty());
  EXPECT_EQ(g.f.num_retracted(), 1u);

  // Told and retracted under one point: the pop drops the extra reference.
  Clause* e = g.clause({2, 3});
  g.f.push_backtrack_point();
  g.f.tell_clause(e);
  g.f.retract_lemma(e);
  g.f.pop_backtrack_point();
  EXPECT_EQ(e->ref_count(), 1u);
  EXPECT_TRUE(g.f.get_clauses_of(to_lit(2))->empty());

  // Retracting what was never told takes no reference.
  Clause* u = g.clause({1});
  g.f.push_backtrack_point();
  g.f.retract_lemma(u);
  EXPECT_EQ(u->ref_count(), 1u);
  g.f.pop_backtrack_point();
}

TEST(GhostFilter, BranchingSetsGhostsAsideAndTheEngineStillFindsModels) {
  // With filtering on, a satisfied variable is not decided; every clause
  // still holds in the model.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    Engine f([](zolt::Configuration::Dpll& d) {
      d.ghost_filtering = true;
      d.minimize_model = true;
    });
    const auto cnf = dpll_test::random_kcnf(rng, 8, 12, 3, true);
    f.vars(10);
    f.add(cnf);
    const bool sat = f->solve();
    EXPECT_EQ(sat, dpll_test::brute_force(cnf, 8));
    if (sat) {
      // Partial models: every clause keeps a true literal (the
      // generator makes no tautology).
      EXPECT_TRUE(dpll_test::satisfies(cnf, f->get_model()));
    }
    // Assumed literals stay in the minimised model, one on a variable
    // no clause mentions among them.
    // One draw per statement: the operands of a product are evaluated in
    // an order the compiler chooses.
    const int other = static_cast<int>(1 + rng() % 8);
    const std::vector<int> assumed{round % 2 ? 9 : -9, other * (rng() % 2 ? 1 : -1)};
    std::vector<zolt::dpll::Lit> lits;
    for (int x : assumed) {
      lits.push_back(dpll_test::to_lit(x));
    }
    if (f->solve(lits)) {
      dpll_test::Cnf with = cnf;
      for (int x : assumed) {
        with.push_back({x});
      }
      EXPECT_TRUE(dpll_test::satisfies(with, f->get_model())) << "round " << round;
    }
  }
}

}  // namespace

#include "smt/dpll/theorymanager.h"
#include "theory_test_util.h"

namespace {

TEST(GhostFilter, TheoriesDoNotHearOfAGhostImpliedThroughALearntClause) {
  for (bool filtering : {false, true}) {
    theory_test::Terms t;
    zolt::Configuration cfg;
    cfg.dpll.ghost_filtering = filtering;
    dpll_test::Probe engine(&cfg.dpll, &t.m);
    theory_test::ScriptedSolver* solver = nullptr;
    auto factory = [&](int index, zolt::Configuration::Theory* c, zolt::TermManager* m, zolt::DpllSolver* d,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      if (index == 0) {
        return {solver = new theory_test::ScriptedSolver(m, "euf"), true};
      }
      return zolt::default_theory_solver_factory(index, c, m, d, made);
    };
    zolt::TheoryManager tm(&cfg.theory, &t.m, &engine, factory);
    engine.set_theory_manager(&tm);
    int a = -1, b = -1;
    engine.make_proxy(t.pred("p", t.cnst("c1", t.U)), &a);
    engine.make_proxy(t.pred("p", t.cnst("c2", t.U)), &b);
    std::vector<zolt::dpll::Lit> ab{zolt::dpll::mk_lit(a), zolt::dpll::mk_lit(b)};
    engine.add_clause_inplace(ab);
    // a decided, then b implied by a learnt clause though (a, b) needs
    // it no longer.
    Clause* learnt =
        zolt::dpll::Clause_new(false, 100, {zolt::dpll::mk_lit(b), zolt::dpll::mk_lit(a, true)}, true, false);
    engine.new_decision_level();
    engine.unchecked_enqueue(zolt::dpll::mk_lit(a));
    engine.unchecked_enqueue(zolt::dpll::mk_lit(b), learnt);
    engine.check_theory(true);
    const bool told_b = std::find(solver->calls.begin(), solver->calls.end(), "assume (p c2)") != solver->calls.end();
    EXPECT_EQ(told_b, !filtering) << filtering;
    EXPECT_NE(std::find(solver->calls.begin(), solver->calls.end(), "assume (p c1)"), solver->calls.end());
    engine.cancel_until(0);
    zolt::dpll::Clause_release(learnt);
  }
}

}  // namespace
