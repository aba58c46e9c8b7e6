// The CDCL core against independent answers: brute force on small random
// problems, known families, and the documented edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SatTestUtil.h"
#include "sat/Solver.h"

using namespace Tinsat;
using sattest::Cnf;

namespace {

// Turns a signed, 1-based number into a literal over 0-based variables: L(-3) is variable 2
// negated. Zero has no meaning here, as it would give variable -1.
Lit L(int l) { return mkLit(std::abs(l) - 1, l < 0); }

struct Config {
  const char* name;
  int ccmin_mode;
  bool luby;
  double rnd_freq;
  bool random_polarity;
  lbool default_polarity;
};

// The polarities are signs, not values: l_False leaves the literal unnegated and so tries true
// first, l_True tries false first, and l_Undef leaves the choice to the saved phase.
const Config kConfigs[] = {
    {"defaults", 2, true, 0, false, l_Undef},        {"basic-minimisation", 1, true, 0, false, l_Undef},
    {"no-minimisation", 0, false, 0, false, l_True}, {"random-decisions", 2, true, 0.3, true, l_Undef},
    {"true-first", 2, false, 0.02, false, l_False},
};

void configure(Solver& s, const Config& c) {
  s.ccmin_mode = c.ccmin_mode;
  s.luby = c.luby;
  s.rnd_freq = c.rnd_freq;
  s.random_polarity = c.random_polarity;
  s.default_polarity = c.default_polarity;
}

// Every answer agrees with brute force, every model satisfies the clauses.
TEST(SatSolverCore, RandomThreeSatAgreesWithBruteForce) {
  for (const Config& config : kConfigs) {
    int sat = 0, unsat = 0;
    for (unsigned seed = 0; seed < 60; seed++) {
      // With 12 variables, 51 to 55 clauses give ratios of about 4.25 to 4.58, close to where
      // random 3-SAT turns from mostly satisfiable to mostly unsatisfiable, so both answers turn
      // up.
      Cnf cnf = sattest::random3Sat(12, 51 + (int)(seed % 5), seed);
      bool expected = sattest::bruteForce(cnf);
      Solver s;
      configure(s, config);
      sattest::load(s, cnf);
      bool got = s.solve();
      ASSERT_TRUE(s.checkInvariants());
      ASSERT_EQ(got, expected) << config.name << " seed " << seed;
      if (got) {
        ASSERT_TRUE(sattest::satisfies(cnf, sattest::modelOf(s, cnf.nvars))) << config.name << " seed " << seed;
        sat++;
      } else {
        unsat++;
      }
    }
    // Both answers must occur often enough in the 60 problems, or a solver stuck on one of them
    // could pass unnoticed.
    EXPECT_GT(sat, 5) << config.name;
    EXPECT_GT(unsat, 5) << config.name;
  }
}

// Under assumptions a model satisfies clauses and assumptions; a failure
// names only negated assumptions, and those assumptions alone are already
// inconsistent with the clauses.
TEST(SatSolverCore, AssumptionsAndFinalConflicts) {
  std::mt19937 rng(7);
  int failures = 0;
  for (unsigned seed = 0; seed < 40; seed++) {
    // Only 40 clauses on 12 variables, a ratio of about 3.3, so that a failure normally comes from
    // the assumptions and not from the clauses alone.
    Cnf cnf = sattest::random3Sat(12, 40, 100 + seed);
    Solver s;
    sattest::load(s, cnf);
    for (int round = 0; round < 4; round++) {
      vec<Lit> assumps;
      std::vector<int> as;
      for (int k = 0; k < 5; k++) {
        // Variables are drawn with repetition, so a round may assume one literal twice or a
        // literal together with its negation.
        int v = (int)(rng() % 12) + 1;
        int l = (rng() & 1) ? v : -v;
        as.push_back(l);
        assumps.push(L(l));
      }
      bool got = s.solve(assumps);
      ASSERT_TRUE(s.checkInvariants());
      // For the brute force each assumption becomes a unit clause, which asks the same question
      // without any notion of assumptions.
      Cnf with = cnf;
      for (int l : as) with.clauses.push_back({l});
      ASSERT_EQ(got, sattest::bruteForce(with)) << "seed " << seed;
      if (got) {
        ASSERT_TRUE(sattest::satisfies(with, sattest::modelOf(s, cnf.nvars)));
        continue;
      }
      failures++;
      ASSERT_TRUE(s.okay());
      Cnf core = cnf;
      for (int i = 0; i < s.conflict.size(); i++) {
        // The conflict holds negated assumptions, so each literal is flipped back first: a
        // conflict literal for -3 gives l = 3, which must be in the list.
        Lit neg = ~s.conflict[i];
        int l = sign(neg) ? -(var(neg) + 1) : var(neg) + 1;
        ASSERT_NE(std::find(as.begin(), as.end(), l), as.end()) << "not an assumption";
        core.clauses.push_back({l});
      }
      ASSERT_FALSE(sattest::bruteForce(core)) << "final conflict is not a reason";
    }
    // The clause set itself stays satisfiable or not, whatever the assumptions.
    ASSERT_EQ(s.solve(), sattest::bruteForce(cnf));
  }
  // Of the 160 rounds more than 10 have to fail, or the checks on the final conflict would hardly
  // have run.
  EXPECT_GT(failures, 10);
}

TEST(SatSolverCore, KnownFamilies) {
  struct Case {
    const char* name;
    Cnf cnf;
    bool sat;
  };
  // Each family comes as a pair on both sides of its limit: one hole, or one colour, more turns
  // the unsatisfiable problem into a satisfiable one.
  const Case cases[] = {
      {"pigeonhole 6/5", sattest::pigeonhole(6, 5), false},
      {"pigeonhole 5/5", sattest::pigeonhole(5, 5), true},
      {"odd cycle, 2 colours", sattest::colouring(9, sattest::cycle(9), 2), false},
      {"odd cycle, 3 colours", sattest::colouring(9, sattest::cycle(9), 3), true},
      {"K5, 4 colours", sattest::colouring(5, sattest::complete(5), 4), false},
      {"K5, 5 colours", sattest::colouring(5, sattest::complete(5), 5), true},
  };
  for (const Case& c : cases) {
    Solver s;
    sattest::load(s, c.cnf);
    bool got = s.solve();
    EXPECT_EQ(got, c.sat) << c.name;
    if (got) {
      EXPECT_TRUE(sattest::satisfies(c.cnf, sattest::modelOf(s, c.cnf.nvars))) << c.name;
    }
  }
}

// Larger problems run through restarts, clause-database reduction and
// compaction; the models still satisfy every clause.
TEST(SatSolverCore, LargerRandomProblems) {
  int sat = 0;
  for (unsigned seed = 0; seed < 6; seed++) {
    // 120 variables are out of reach for brute force, so a model is checked against the clauses
    // while an unsatisfiable answer goes unconfirmed.
    Cnf cnf = sattest::random3Sat(120, 511, 1000 + seed);
    Solver s;
    // A small fraction makes compaction due after little waste, so that clauses move in memory
    // while the search is running.
    s.gc_frac = 0.01;
    sattest::load(s, cnf);
    if (s.solve()) {
      sat++;
      EXPECT_TRUE(sattest::satisfies(cnf, sattest::modelOf(s, cnf.nvars)));
    }
    // Without a conflict nothing would be learnt, and the run would not touch the machinery it is
    // meant for.
    EXPECT_GT(s.conflicts, 0u);
  }
  EXPECT_GT(sat, 0);
}

TEST(SatSolverCore, AddClauseEdgeCases) {
  {  // The empty clause makes the solver unsatisfiable for good.
    Solver s;
    s.newVar();
    vec<Lit> empty;
    EXPECT_FALSE(s.addClause_(empty));
    EXPECT_FALSE(s.okay());
    // Even a clause that could be satisfied is refused once the solver is contradictory, which is
    // why each block here starts with a fresh one.
    EXPECT_FALSE(s.addClause(L(1)));
    EXPECT_FALSE(s.solve());
    EXPECT_FALSE(s.simplify());
  }
  {  // A unit and its negation.
    Solver s;
    s.newVar();
    EXPECT_TRUE(s.addClause(L(1)));
    EXPECT_FALSE(s.addClause(L(-1)));
    EXPECT_FALSE(s.solve());
  }
  {  // Tautologies and clauses true at level 0 are accepted, not stored.
    Solver s;
    for (int i = 0; i < 3; i++) s.newVar();
    EXPECT_TRUE(s.addClause(L(1), L(-1), L(2)));
    EXPECT_EQ(s.nClauses(), 0);
    EXPECT_TRUE(s.addClause(L(3)));
    EXPECT_TRUE(s.addClause(L(3), L(2)));
    EXPECT_EQ(s.nClauses(), 0);
  }
  {  // Duplicates merge; a clause reduced to one literal is propagated at once.
    Solver s;
    for (int i = 0; i < 3; i++) s.newVar();
    EXPECT_TRUE(s.addClause(L(2), L(-3)));
    // The one clause counted below is (2 -3): this one shrinks to the unit 1, which is assigned
    // and not stored.
    EXPECT_TRUE(s.addClause(L(1), L(1), L(1)));
    EXPECT_EQ(s.nClauses(), 1);
    EXPECT_EQ(s.value(0), l_True);
    vec<Lit> ps;
    ps.push(L(-1));
    ps.push(L(3));
    ps.push(L(3));
    EXPECT_TRUE(s.addClause_(ps));  // -1 is false at level 0: reduces to (3)
    EXPECT_EQ(s.value(2), l_True);
    EXPECT_EQ(s.value(1), l_True);  // through (2, -3)
    // One assignment each from the unit 1, from the reduced clause (3) and from propagating (2
    // -3).
    EXPECT_EQ(s.nAssigns(), 3);
  }
  {  // All literals false at level 0.
    Solver s;
    for (int i = 0; i < 2; i++) s.newVar();
    s.addClause(L(-1));
    s.addClause(L(-2));
    EXPECT_FALSE(s.addClause(L(1), L(2)));
    EXPECT_FALSE(s.okay());
  }
}

TEST(SatSolverCore, EmptyProblemAndNonDecisionVariables) {
  Solver s;
  EXPECT_TRUE(s.solve());
  EXPECT_EQ(s.model.size(), 0);
  for (int i = 0; i < 3; i++) s.newVar();
  // Variable 2 occurs in no clause and may not be decided, so nothing ever assigns it; solve()
  // still succeeds and reports it as l_Undef.
  s.setDecisionVar(2, false);
  EXPECT_TRUE(s.solve());
  ASSERT_EQ(s.model.size(), 3);
  EXPECT_EQ(s.model[0], l_False);  // saved phase: negative first
  EXPECT_EQ(s.model[1], l_False);
  EXPECT_EQ(s.model[2], l_Undef);
}

TEST(SatSolverCore, AssumptionFalseAtLevelZero) {
  Solver s;
  for (int i = 0; i < 3; i++) s.newVar();
  s.addClause(L(-1));
  s.addClause(L(2), L(3));
  vec<Lit> as;
  as.push(L(2));
  as.push(L(1));
  EXPECT_FALSE(s.solve(as));
  // Assumption 2 is compatible with the clauses and stays out of the conflict; only 1, refuted by
  // the unit -1, is named.
  ASSERT_EQ(s.conflict.size(), 1);
  EXPECT_EQ(s.conflict[0], L(-1));
  EXPECT_TRUE(s.okay());
  EXPECT_TRUE(s.solve());
}

TEST(SatSolverCore, ContradictoryAssumptions) {
  Solver s;
  for (int i = 0; i < 2; i++) s.newVar();
  vec<Lit> as;
  as.push(L(1));
  as.push(L(2));
  as.push(L(-1));
  EXPECT_FALSE(s.solve(as));
  std::set<int> got;
  for (int i = 0; i < s.conflict.size(); i++) got.insert(toInt(s.conflict[i]));
  // The conflict lists negations, so the clashing assumptions 1 and -1 appear as -1 and 1, while
  // the unrelated 2 must be absent. The set makes the order irrelevant.
  EXPECT_EQ(got, (std::set<int>{toInt(L(1)), toInt(L(-1))}));
}

TEST(SatSolverCore, PreferredVariablesAndPolarity) {
  struct Case {
    const char* name;
    std::vector<int> preferred;
    lbool upol3;
    bool dvar3;
    std::vector<lbool> expected;
  };
  // Clause (1 2 3) and (1 2); the heap offers 1, 2, 3 in order.
  const Case cases[] = {
      {"heap order", {}, l_Undef, true, {l_False, l_True, l_False}},
      {"preferred first, false first", {3}, l_Undef, true, {l_False, l_True, l_False}},
      {"preferred with own polarity", {3, 1}, l_False, true, {l_False, l_True, l_True}},
      {"non-decision preferred yields to the heap", {3, 2}, l_Undef, false, {l_False, l_True, l_Undef}},
  };
  // In the last case variable 3 cannot be decided and the heap takes over with 1: it becomes false
  // and (1 2) forces 2. Had the preferred 2 been decided next, false first, 1 would have come out
  // true instead.
  for (const Case& c : cases) {
    Solver s;
    s.newVar();
    s.newVar();
    s.newVar(c.upol3, c.dvar3);
    s.addClause(L(1), L(2), L(3));
    s.addClause(L(1), L(2));
    // The table counts variables from 1, addPreferred from 0.
    for (int v : c.preferred) s.addPreferred(v - 1);
    ASSERT_TRUE(s.solve()) << c.name;
    for (int v = 0; v < 3; v++) EXPECT_EQ(s.model[v], c.expected[v]) << c.name << " var " << v + 1;
  }
}

TEST(SatSolverCore, PolarityRules) {
  // Default polarity overrides the saved phase; user polarity overrides both.
  Solver s;
  s.newVar();
  s.newVar(l_True);
  s.default_polarity = l_False;  // assign true first
  ASSERT_TRUE(s.solve());
  EXPECT_EQ(s.model[0], l_True);
  EXPECT_EQ(s.model[1], l_False);
  // The model just found had variable 0 true, yet the next run makes it false again: phase saving
  // is off, so the initial phase is still the saved one.
  s.default_polarity = l_Undef;
  ASSERT_TRUE(s.solve());
  EXPECT_EQ(s.model[0], l_False);
}

TEST(SatSolverCore, EveryDecisionDrawsFromTheGenerator) {
  Solver s;
  for (int i = 0; i < 4; i++) s.newVar();
  double seed = s.rnd_seed;
  ASSERT_TRUE(s.solve());
  // No decision was random, yet the seed has moved on: the generator is drawn from even when the
  // result is not used to pick a variable.
  EXPECT_EQ(s.random_decisions, 0u);
  EXPECT_NE(s.rnd_seed, seed);
  // Four decisions and one final call that finds nothing left.
  double expected = seed;
  for (int i = 0; i < 5; i++) {
    // A multiplication modulo 2147483647 done in doubles. For a whole seed below 2^31 the product
    // stays under 2^52, so every step is exact and the seeds can be compared for equality.
    expected *= 1389796;
    expected -= (double)(int)(expected / 2147483647) * 2147483647;
  }
  EXPECT_EQ(s.rnd_seed, expected);
}

TEST(SatSolverCore, ConflictBudgetStopsBeforeAnyDecision) {
  Cnf cnf = sattest::random3Sat(30, 120, 3);
  Solver s;
  sattest::load(s, cnf);
  s.setConfBudget((int64_t)s.conflicts);
  // solve_() takes its assumptions from this member instead of an argument, so it has to be
  // emptied by hand.
  s.assumptions.clear();
  EXPECT_EQ(s.solve_(), l_Undef);
  EXPECT_EQ(s.decisions, 0u);
  EXPECT_TRUE(s.okay());
  s.setDecisionBudget(3);
  s.setConfBudget(-1);
  EXPECT_EQ(s.solve_(), l_Undef);
  // A search cut short must still undo its decisions, or the next call would start above level 0.
  EXPECT_EQ(s.decisionLevel(), 0);
  s.budgetOff();
  // The budgets are off, so the interrupt alone stops the next call; it is cleared before the last
  // one, which must then reach a definite answer.
  s.interrupt();
  EXPECT_EQ(s.solve_(), l_Undef);
  s.clearInterrupt();
  EXPECT_NE(s.solve_(), l_Undef);
}

TEST(SatSolverCore, RestartLimitsWithDefaults) {
  Solver s;
  std::vector<int> limits;
  // The factors run 1, 1, 2, 1, 1, 2, 4 and so on, each times rfirst: index 6 gives 4 * 100 = 400,
  // and index 14 gives the first 800.
  for (int i = 0; i < 15; i++) limits.push_back((int)(luby(s.rinc, i) * s.rfirst));
  EXPECT_EQ(limits, (std::vector<int>{100, 100, 200, 100, 100, 200, 400, 100, 100, 200, 100, 100, 200, 400, 800}));
  EXPECT_EQ(s.rfirst, 100);
  EXPECT_EQ(s.rinc, 2.0);
  EXPECT_TRUE(s.luby);
  EXPECT_EQ(s.phase_saving, 0);  // switched off whatever the option says
  EXPECT_EQ(s.default_polarity, l_Undef);
}

TEST(SatSolverCore, ReleasedVariablesAreRecycled) {
  Solver s;
  for (int i = 0; i < 3; i++) s.newVar();
  s.addClause(L(1), L(2), L(3));
  s.addClause(L(-3));
  s.releaseVar(L(3));  // assigned: nothing happens
  EXPECT_EQ(s.nAssigns(), 1);
  s.releaseVar(L(2));
  EXPECT_EQ(s.value(1), l_True);
  // The number of a released variable becomes available through simplify(), so this has to come
  // before newVar() for 1 to be handed out again.
  EXPECT_TRUE(s.simplify());
  Var v = s.newVar();
  EXPECT_EQ(v, 1);
  EXPECT_EQ(s.nVars(), 3);
  EXPECT_EQ(s.value(v), l_Undef);
  // The clause (1 2 3) was satisfied by the release and dropped; the reused
  // number starts fresh.
  s.addClause(L(-1));
  ASSERT_TRUE(s.solve());
  EXPECT_EQ(s.model[0], l_False);
  vec<Lit> as;
  as.push(mkLit(v));
  EXPECT_TRUE(s.solve(as));
}

TEST(SatSolverCore, Implies) {
  Solver s;
  for (int i = 0; i < 4; i++) s.newVar();
  s.addClause(L(-1), L(2));
  s.addClause(L(-2), L(3));
  s.addClause(L(-3), L(-4));
  s.addClause(L(-2), L(4), L(1));
  vec<Lit> as, out;
  as.push(L(1));
  ASSERT_TRUE(s.implies(as, out));
  std::set<int> got;
  for (int i = 0; i < out.size(); i++) got.insert(toInt(out[i]));
  // 1 gives 2, then 3, then -4. The assumption itself is not reported, and (-2 4 1) adds nothing
  // because 1 satisfies it.
  EXPECT_EQ(got, (std::set<int>{toInt(L(2)), toInt(L(3)), toInt(L(-4))}));
  EXPECT_EQ(s.decisionLevel(), 0);
  as.push(L(4));
  EXPECT_FALSE(s.implies(as, out));
  // The failed call must take back its assignments too, not just the successful one.
  EXPECT_EQ(s.nAssigns(), 0);
}

TEST(SatSolverCore, IncrementalClauses) {
  // Blocking every model of a small problem, one at a time, counts them.
  Cnf cnf = sattest::random3Sat(8, 20, 11);
  int expected = 0;
  std::vector<bool> values(9);
  for (int m = 0; m < 256; m++) {
    // Bit v - 1 of m is the value of variable v, and index 0 stays unused: m = 5 makes 1 and 3
    // true and the rest false.
    for (int v = 1; v <= 8; v++) values[v] = (m >> (v - 1)) & 1;
    expected += sattest::satisfies(cnf, values);
  }
  Solver s;
  sattest::load(s, cnf);
  int count = 0;
  while (s.solve()) {
    count++;
    vec<Lit> block;
    // Each literal is the opposite of the model's value, so the clause rules out this one
    // assignment and no other. After the last model the clauses are contradictory and the loop
    // ends.
    for (int v = 0; v < 8; v++) block.push(mkLit(v, s.model[v] == l_True));
    s.addClause(block);
    // There are only 2^8 assignments, so a higher count means that a model came back, and the loop
    // would otherwise not end.
    ASSERT_LE(count, 256);
  }
  EXPECT_EQ(count, expected);
}

}  // namespace
