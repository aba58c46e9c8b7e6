// Resolution proofs: every refutation the solver builds must check step by
// step, whatever path made the problem unsatisfiable.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SatTestUtil.h"
#include "sat/Proof.h"
#include "sat/Solver.h"
#include "teld_test_capture.h"

using namespace Tinsat;
using sattest::Cnf;

namespace {

Lit proofL(int l) { return mkLit(std::abs(l) - 1, l < 0); }

std::string trace(const ProofManager& pm, bool* written = nullptr) {
  bool ok = false;
  std::string s = teld_written_text([&](std::FILE* f) { ok = pm.toTrace(f); });
  if (written) *written = ok;
  return s;
}

bool refutes(const Solver& s) {
  ProofManager* pm = s.proof();
  vec<Lit> empty;
  return pm->refutation != 0 && pm->debugCheckProof(pm->refutation, empty);
}

TEST(SatProof, TraceOfUnitContradiction) {
  Solver s(true);
  s.newVar();
  EXPECT_TRUE(s.addClause(proofL(1)));
  EXPECT_FALSE(s.addClause(proofL(-1)));
  ProofManager& pm = *s.proof();
  ASSERT_NE(pm.refutation, 0u);
  EXPECT_FALSE(ProofManager::leaf(pm.refutation));
  EXPECT_EQ(ProofManager::size(pm.refutation), 2);
  EXPECT_EQ(ProofManager::pivot(pm.refutation, 0), 0);
  EXPECT_EQ(trace(pm), "1 1 0 0\n2 -1 0 0\n3 * 2 1 0\n");
  EXPECT_TRUE(refutes(s));
  EXPECT_TRUE(pm.debugCheckReasons());
}

TEST(SatProof, NoRefutation) {
  Solver s(true);
  s.newVar();
  bool written = true;
  EXPECT_EQ(trace(*s.proof(), &written), "");
  EXPECT_FALSE(written);
  vec<Lit> empty;
  EXPECT_FALSE(s.addClause_(empty));  // unsatisfiable without a refutation
  EXPECT_EQ(s.proof()->refutation, 0u);
}

TEST(SatProof, RandomUnsatisfiableProblemsRefute) {
  for (int ccmin = 0; ccmin <= 2; ccmin++) {
    int refuted = 0;
    for (unsigned seed = 0; seed < 40; seed++) {
      Cnf cnf = sattest::random3Sat(14, 70, 500 + seed);
      Solver s(true);
      s.ccmin_mode = ccmin;
      bool added = sattest::load(s, cnf);
      bool sat = added && s.solve();
      ASSERT_TRUE(s.checkInvariants());
      ASSERT_EQ(sat, sattest::bruteForce(cnf)) << "seed " << seed;
      if (sat) {
        EXPECT_TRUE(sattest::satisfies(cnf, sattest::modelOf(s, cnf.nvars)));
        continue;
      }
      ASSERT_TRUE(refutes(s)) << "ccmin " << ccmin << " seed " << seed;
      refuted++;
    }
    EXPECT_GT(refuted, 10);
  }
}

// Enough conflicts to reduce the learnt clauses and compact the arena
// several times: leaves must still name their clauses.
TEST(SatProof, RefutationSurvivesCompaction) {
  struct Case {
    const char* name;
    Cnf cnf;
  };
  const Case cases[] = {
      {"pigeonhole 7/6", sattest::pigeonhole(7, 6)},
      {"K6, 5 colours", sattest::colouring(6, sattest::complete(6), 5)},
      {"random 60", sattest::random3Sat(60, 400, 42)},
  };
  for (const Case& c : cases) {
    Solver s(true);
    s.gc_frac = 0.01;
    ASSERT_TRUE(sattest::load(s, c.cnf)) << c.name;
    ASSERT_FALSE(s.solve()) << c.name;
    EXPECT_TRUE(refutes(s)) << c.name;
    // The leaves are input clauses of the problem.
    std::set<std::vector<int>> inputs;
    for (auto cl : c.cnf.clauses) {
      std::vector<int> codes;
      for (int l : cl) codes.push_back(toInt(proofL(l)));
      std::sort(codes.begin(), codes.end());
      inputs.insert(codes);
    }
    std::vector<ProofNodeRef> stack{s.proof()->refutation};
    std::set<ProofNodeRef> done;
    while (!stack.empty()) {
      ProofNodeRef n = stack.back();
      stack.pop_back();
      if (!done.insert(n).second) continue;
      if (ProofManager::leaf(n)) {
        const Clause& cl = *s.proof()->cls(n);
        std::vector<int> codes;
        for (int i = 0; i < cl.size(); i++) codes.push_back(toInt(cl[i]));
        std::sort(codes.begin(), codes.end());
        ASSERT_TRUE(inputs.count(codes)) << c.name;
      } else {
        for (int i = 0; i < ProofManager::size(n); i++) stack.push_back(ProofManager::ante(n, i));
      }
    }
  }
}

TEST(SatProof, FailedAssumptionsLeaveAssumptionLeaves) {
  std::mt19937 rng(3);
  int failed = 0;
  for (unsigned seed = 0; seed < 30; seed++) {
    Cnf cnf = sattest::random3Sat(12, 40, 900 + seed);
    Solver s(true);
    sattest::load(s, cnf);
    for (int round = 0; round < 3 && s.okay(); round++) {
      vec<Lit> as;
      std::set<int> codes;
      for (int k = 0; k < 5; k++) {
        const int var = (int)(rng() % 12);  // drawn before the sign
        Lit a = mkLit(var, rng() & 1);
        as.push(a);
        codes.insert(toInt(a));
      }
      bool sat = s.solve(as);
      ASSERT_TRUE(s.checkInvariants());
      if (sat) continue;
      if (s.conflict.size() == 0) {
        ASSERT_FALSE(s.okay());
        ASSERT_TRUE(refutes(s));
        continue;
      }
      failed++;
      ASSERT_TRUE(s.okay());
      ASSERT_TRUE(refutes(s)) << "seed " << seed;
      // Every one-literal leaf is an assumption or an input unit.
      std::vector<ProofNodeRef> stack{s.proof()->refutation};
      bool saw_assumption = false;
      while (!stack.empty()) {
        ProofNodeRef n = stack.back();
        stack.pop_back();
        if (!ProofManager::leaf(n)) {
          for (int i = 0; i < ProofManager::size(n); i++) stack.push_back(ProofManager::ante(n, i));
          continue;
        }
        const Clause& cl = *s.proof()->cls(n);
        if (cl.size() == 1 && codes.count(toInt(cl[0]))) saw_assumption = true;
      }
      EXPECT_TRUE(saw_assumption);
    }
  }
  EXPECT_GT(failed, 5);
}

TEST(SatProof, AssumptionFalseAtLevelZero) {
  Solver s(true);
  for (int i = 0; i < 2; i++) s.newVar();
  s.addClause(proofL(-1), proofL(2));
  s.addClause(proofL(-2));
  vec<Lit> as;
  as.push(proofL(1));
  EXPECT_FALSE(s.solve(as));
  EXPECT_TRUE(s.okay());
  ASSERT_EQ(s.conflict.size(), 1);
  EXPECT_EQ(s.conflict[0], proofL(-1));
  EXPECT_TRUE(refutes(s));
  EXPECT_TRUE(s.solve());
  EXPECT_EQ(s.proof()->refutation, 0u);  // dropped by the next solve
}

TEST(SatProof, IncrementalSolvesKeepProofsValid) {
  Cnf cnf = sattest::random3Sat(40, 150, 77);
  Solver s(true);
  s.gc_frac = 0.01;
  sattest::load(s, cnf);
  std::mt19937 rng(5);
  int rounds = 0;
  while (s.solve() && rounds < 200) {
    rounds++;
    // Block the model partially, so that the problem shrinks to UNSAT.
    vec<Lit> block;
    for (int k = 0; k < 6; k++) {
      Var v = (Var)(rng() % 40);
      block.push(mkLit(v, s.model[v] == l_True));
    }
    s.addClause(block);
    ASSERT_TRUE(s.checkInvariants());
  }
  ASSERT_FALSE(s.okay());
  EXPECT_TRUE(refutes(s));
}

TEST(SatProof, ManagerNodesAndRemoval) {
  Solver s(true);
  for (int i = 0; i < 3; i++) s.newVar();
  s.addClause(proofL(1), proofL(2));
  ProofManager& pm = *s.proof();
  EXPECT_EQ(pm.mapSize(), 1);
  // A problem clause is a leaf: removing it keeps it.
  CRef input = ProofManager::clauseRef(pm.nodeOf(0));
  EXPECT_FALSE(pm.remove(input));
  EXPECT_TRUE(pm.shared(input));
  EXPECT_FALSE(pm.shared(input + 1000));
  // A leaf compares as a set.
  vec<Lit> c;
  c.push(proofL(2));
  c.push(proofL(1));
  c.push(proofL(2));
  EXPECT_TRUE(pm.debugCheckProof(pm.nodeOf(input), c));
  c.push(proofL(3));
  EXPECT_FALSE(pm.debugCheckProof(pm.nodeOf(input), c));

  // A chain shared by another chain survives the removal of the clause.
  vec<int> pivots;
  vec<ProofNodeRef> antes;
  antes.push(pm.nodeOf(input));
  ProofNodeRef chain = pm.mkRes(pivots, antes);
  pm.store(77777, chain);
  vec<ProofNodeRef> antes2;
  antes2.push(pm.ref(chain));
  ProofNodeRef outer = pm.mkRes(pivots, antes2);
  EXPECT_TRUE(pm.shared(77777));
  EXPECT_TRUE(pm.remove(77777));
  EXPECT_EQ(ProofManager::count(chain), 1u);
  c.shrink(1);
  EXPECT_TRUE(pm.debugCheckProof(outer, c));
  // A chain with one antecedent is written as a chain line.
  pm.refutation = outer;
  EXPECT_EQ(trace(pm), "1 1 2 0 0\n2 * 1 0\n3 * 2 0\n");
  pm.reset();  // frees both chains
  EXPECT_EQ(pm.refutation, 0u);
}

TEST(SatProof, BadResolutionStepFails) {
  Solver s(true);
  for (int i = 0; i < 3; i++) s.newVar();
  s.addClause(proofL(1), proofL(2));
  s.addClause(proofL(1), proofL(3));
  ProofManager& pm = *s.proof();
  vec<int> pivots;
  pivots.push(0);  // variable 1 occurs positively on both sides
  vec<ProofNodeRef> antes;
  CRef a = ProofManager::clauseRef(pm.nodeOf(0));
  antes.push(pm.nodeOf(a));
  // The second clause follows the first in the arena.
  CRef b = a + 3 + (s.arena()[a].has_extra() ? 1 : 0);
  antes.push(pm.nodeOf(b));
  ProofNodeRef bad = pm.mkRes(pivots, antes);
  vec<Lit> expected;
  expected.push(proofL(2));
  expected.push(proofL(3));
  EXPECT_FALSE(pm.debugCheckProof(bad, expected));
  pm.unref(bad);
}

// A clause unit at level 0 when added is kept and, like every listed clause,
// counted; once satisfied it is removed and uncounted. Left uncounted at
// addition, its removal pulled the counter below the clauses held.
TEST(SatProof, ClauseCountsAgreeInBothModes) {
  for (bool proof : {false, true}) {
    Solver s(proof);
    for (int i = 0; i < 5; i++) s.newVar();
    s.addClause(proofL(2), proofL(3), proofL(4));
    s.addClause(proofL(-1));
    s.addClause(proofL(1), proofL(2));  // implies 2, satisfying (2 3 4)
    s.addClause(proofL(3), proofL(4));
    s.addClause(proofL(1), proofL(3), proofL(5));
    ASSERT_TRUE(s.checkInvariants()) << proof;
    ASSERT_TRUE(s.solve()) << proof;
    ASSERT_TRUE(s.checkInvariants()) << proof;
    // Left: (3 4) and (1 3 5), without its false literal unless in proof mode.
    EXPECT_EQ(s.nClauses(), 2) << proof;
  }
}

}  // namespace

// Implication chains (two-literal clauses, whose watchers propagate without
// reading the clause) mixed with three-literal clauses, in both modes,
// incrementally under assumptions and with the arena compacted between
// solves: answers agree with brute force, models satisfy the clauses and
// every refutation checks.
TEST(SatProof, TwoLiteralClausesInBothModes) {
  for (bool proof : {false, true}) {
    int sat = 0, unsat = 0;
    for (unsigned seed = 0; seed < 60; seed++) {
      std::mt19937 rng(900 + seed);
      const int n = 10;
      std::uniform_int_distribution<int> pick(1, n);
      auto lit = [&](int v) { return (rng() & 1) ? v : -v; };
      Cnf cnf;
      cnf.nvars = n;
      Solver s(proof);
      s.gc_frac = 0.01;
      for (int v = 0; v < n; v++) s.newVar();
      for (int round = 0; round < 3; round++) {
        for (int i = 0; i < 6 + round * 2; i++) {
          std::vector<int> c;
          const std::size_t width = i % 3 == 2 ? 3 : 2;
          while (c.size() < width) {
            const int v = pick(rng);
            bool dup = false;
            for (int l : c) dup |= std::abs(l) == v;
            if (!dup) c.push_back(lit(v));
          }
          cnf.clauses.push_back(c);
          vec<Lit> ps;
          for (int l : c) ps.push(proofL(l));
          s.addClause(ps);
        }
        // Two assumptions, tried as unit clauses by brute force.
        Cnf assumed = cnf;
        const int a = lit(pick(rng)), b = lit(pick(rng));
        assumed.clauses.push_back({a});
        assumed.clauses.push_back({b});
        vec<Lit> as;
        as.push(proofL(a));
        as.push(proofL(b));
        const bool got = s.okay() && s.solve(as);
        ASSERT_TRUE(s.checkInvariants());
        ASSERT_EQ(got, sattest::bruteForce(assumed)) << proof << " seed " << seed << " round " << round;
        if (got) {
          ASSERT_TRUE(sattest::satisfies(assumed, sattest::modelOf(s, n))) << seed;
          sat++;
        } else {
          unsat++;
          if (proof) {
            ASSERT_TRUE(refutes(s)) << "seed " << seed << " round " << round;
          }
        }
        s.garbageCollect();
      }
    }
    EXPECT_GT(sat, 20) << proof;
    EXPECT_GT(unsat, 20) << proof;
  }
}
