// The simplifying solver: subsumption, strengthening, elimination, frozen
// variables, and models extended back to the original clauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "SatTestUtil.h"
#include "sat/SimpSolver.h"
#include "teld_test_capture.h"

using namespace Tinsat;
using sattest::Cnf;

namespace {

Lit simpL(int l) { return mkLit(std::abs(l) - 1, l < 0); }

std::string simp_dimacs(Solver& s) {
  vec<Lit> none;
  return teld_written_text([&](std::FILE* f) { s.toDimacs(f, none); });
}

// Variables 1..n, all frozen except those listed.
void makeVars(SimpSolver& s, int n, std::vector<int> unfrozen = {}) {
  for (int v = 1; v <= n; v++) {
    s.newVar();
    bool frozen = std::find(unfrozen.begin(), unfrozen.end(), v) == unfrozen.end();
    s.setFrozen(v - 1, frozen);
  }
}

TEST(SatSimpSolver, Subsumption) {
  SimpSolver s;
  makeVars(s, 3);
  s.addClause(simpL(1), simpL(2));
  s.addClause(simpL(1), simpL(2), simpL(3));
  EXPECT_EQ(s.nClauses(), 2);
  ASSERT_TRUE(s.eliminate(false));
  EXPECT_EQ(s.nClauses(), 1);
  EXPECT_EQ(simp_dimacs(s), "p cnf 2 1\n1 2 0\n");
}

TEST(SatSimpSolver, Strengthening) {
  SimpSolver s;
  makeVars(s, 3);
  s.addClause(simpL(1), simpL(2));
  s.addClause(simpL(-1), simpL(2), simpL(3));
  ASSERT_TRUE(s.eliminate(false));
  EXPECT_EQ(simp_dimacs(s), "p cnf 3 2\n1 2 0\n2 3 0\n");
}

TEST(SatSimpSolver, StrengtheningToAUnitPropagates) {
  SimpSolver s;
  makeVars(s, 3);
  s.addClause(simpL(1), simpL(2));
  s.addClause(simpL(-1), simpL(2));
  s.addClause(simpL(-2), simpL(3));
  ASSERT_TRUE(s.eliminate(false));
  EXPECT_EQ(s.value(1), l_True);
  EXPECT_EQ(s.value(2), l_True);
}

TEST(SatSimpSolver, EliminationAndModelExtension) {
  for (int v2 : {2, -2}) {
    SimpSolver s;
    makeVars(s, 3, {1});
    s.addClause(simpL(1), simpL(2));
    s.addClause(simpL(-1), simpL(3));
    ASSERT_TRUE(s.eliminate(false));
    EXPECT_TRUE(s.isEliminated(0));
    EXPECT_EQ(s.elimVarCount, 1);
    EXPECT_EQ(simp_dimacs(s), "p cnf 2 1\n1 2 0\n");  // the resolvent (2 3)
    vec<Lit> as;
    as.push(simpL(v2));
    ASSERT_TRUE(s.solve(as));
    // 1 is false unless 2 is false; both original clauses hold.
    EXPECT_EQ(s.modelValue(0), v2 < 0 ? l_True : l_False);
    EXPECT_TRUE(s.modelValue(simpL(1)) == l_True || s.modelValue(simpL(2)) == l_True);
    EXPECT_TRUE(s.modelValue(simpL(-1)) == l_True || s.modelValue(simpL(3)) == l_True);
  }
}

TEST(SatSimpSolver, ResolventLengthLimit) {
  struct Case {
    int side;  // literals besides variable 1 in each clause
    bool eliminated;
  };
  for (Case c : {Case{10, true}, Case{11, false}}) {
    SimpSolver s;
    makeVars(s, 1 + 2 * c.side, {1});
    vec<Lit> a, b;
    a.push(simpL(1));
    b.push(simpL(-1));
    for (int i = 0; i < c.side; i++) {
      a.push(simpL(2 + i));
      b.push(simpL(2 + c.side + i));
    }
    s.addClause(a);
    s.addClause(b);
    ASSERT_TRUE(s.eliminate(false));
    EXPECT_EQ(s.isEliminated(0), c.eliminated) << c.side;
  }
}

TEST(SatSimpSolver, AssumedVariablesAreFrozenOnlyDuringTheSolve) {
  SimpSolver s;
  makeVars(s, 3, {1, 2, 3});
  s.addClause(simpL(1), simpL(2));
  s.addClause(simpL(-1), simpL(3));
  vec<Lit> as;
  as.push(simpL(1));
  ASSERT_TRUE(s.solve(as, true, false));
  EXPECT_FALSE(s.isEliminated(0));
  EXPECT_FALSE(s.isFrozen(0));
  EXPECT_EQ(s.modelValue(0), l_True);
  EXPECT_EQ(s.modelValue(2), l_True);
}

TEST(SatSimpSolver, ReleaseAfterSimplificationIsOff) {
  SimpSolver s;
  makeVars(s, 2);
  s.addClause(simpL(1), simpL(2));
  ASSERT_TRUE(s.eliminate(true));
  EXPECT_FALSE(s.isSimplifying());
  Var later = s.newVar();
  s.releaseVar(mkLit(later));
  s.releaseVar(simpL(1));  // created before: only a unit clause
  EXPECT_EQ(s.value(0), l_True);
  ASSERT_TRUE(s.simplify());
  EXPECT_EQ(s.newVar(), later);
  EXPECT_EQ(s.newVar(), 3);
  EXPECT_TRUE(s.solve());
}

struct SimpConfig {
  const char* name;
  bool asymm, rcheck;
  int grow, cl_lim, sub_lim;
  double simp_gc;
};
const SimpConfig kSimpConfigs[] = {
    {"defaults", false, false, 0, 20, 1000, 0.5},
    {"asymm and rcheck", true, true, 0, 20, 1000, 0.5},
    {"growing, no limits", false, false, 4, -1, -1, 0.01},
    {"small subsumption limit", false, false, 0, 3, 2, 0.5},
};

// Eliminated variables get values through model extension: the extended
// model must satisfy the original clauses, and the answers agree with brute
// force.
TEST(SatSimpSolver, RandomProblemsAgainstBruteForce) {
  for (const SimpConfig& cfg : kSimpConfigs) {
    int sat = 0;
    for (unsigned seed = 0; seed < 40; seed++) {
      Cnf cnf = sattest::random3Sat(13, 45 + (int)(seed % 12), 2000 + seed);
      SimpSolver s;
      s.doAsymm = cfg.asymm;
      s.doRcheck = cfg.rcheck;
      s.growLimit = cfg.grow;
      s.resolventLimit = cfg.cl_lim;
      s.subsumeLimit = cfg.sub_lim;
      s.simpGcFraction = cfg.simp_gc;
      sattest::load(s, cnf);
      bool got = s.solve();
      ASSERT_TRUE(s.checkInvariants());
      ASSERT_EQ(got, sattest::bruteForce(cnf)) << cfg.name << " seed " << seed;
      if (got) {
        sat++;
        ASSERT_TRUE(sattest::satisfies(cnf, sattest::modelOf(s, cnf.nvars))) << cfg.name << " seed " << seed;
      }
    }
    EXPECT_GT(sat, 5) << cfg.name;
  }
}

// Repeated solves with simplification between them, frozen variables
// assumed, clauses added on frozen variables only.
TEST(SatSimpSolver, IncrementalWithFrozenVariables) {
  std::mt19937 rng(9);
  for (unsigned seed = 0; seed < 20; seed++) {
    Cnf cnf = sattest::random3Sat(14, 50, 3000 + seed);
    SimpSolver s;
    makeVars(s, 14, {1, 2, 3, 4, 5, 6, 7});
    sattest::load(s, cnf);
    Cnf all = cnf;
    for (int round = 0; round < 4; round++) {
      vec<Lit> as;
      Cnf with = all;
      int a = 8 + (int)(rng() % 7);
      int l = (rng() & 1) ? a : -a;
      as.push(simpL(l));
      with.clauses.push_back({l});
      bool got = s.solve(as);
      ASSERT_TRUE(s.checkInvariants());
      ASSERT_EQ(got, sattest::bruteForce(with)) << "seed " << seed << " round " << round;
      if (got) {
        ASSERT_TRUE(sattest::satisfies(with, sattest::modelOf(s, 14)));
      }
      std::vector<int> extra{8 + (int)(rng() % 7), -(8 + (int)(rng() % 7))};
      all.clauses.push_back(extra);
      s.addClause(simpL(extra[0]), simpL(extra[1]));
    }
  }
}

// The solver's own problem clauses and top-level assignments.
struct InspectedSimp : SimpSolver {
  std::vector<std::vector<int>> problem() const {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < clauses.size(); i++) {
      const Clause& c = ca[clauses[i]];
      if (c.mark() != 0) continue;
      std::vector<int> lits;
      for (int k = 0; k < c.size(); k++) lits.push_back(sign(c[k]) ? -(var(c[k]) + 1) : var(c[k]) + 1);
      out.push_back(lits);
    }
    return out;
  }
  std::vector<int> units() const {
    std::vector<int> out;
    for (int i = 0; i < trail.size(); i++) out.push_back(sign(trail[i]) ? -(var(trail[i]) + 1) : var(trail[i]) + 1);
    return out;
  }
};

bool hasLit(const std::vector<int>& c, int l) { return std::find(c.begin(), c.end(), l) != c.end(); }

// The models over variables 1..n (n below 16), one bit per assignment.
std::vector<bool> models(const std::vector<std::vector<int>>& clauses, int n) {
  std::vector<std::pair<unsigned, unsigned>> masks;
  for (const auto& c : clauses) {
    unsigned pos = 0, neg = 0;
    for (int l : c) (l > 0 ? pos : neg) |= 1u << (std::abs(l) - 1);
    masks.push_back({pos, neg});
  }
  std::vector<bool> out(1u << n);
  for (unsigned m = 0; m < (1u << n); m++) {
    bool sat = true;
    for (const auto& [pos, neg] : masks) sat = sat && ((m & pos) != 0 || (~m & neg) != 0);
    out[m] = sat;
  }
  return out;
}

// The simplified database against everything added: the same models over
// variables 1..n, and no clause left that another one (shorter than the
// subsumption limit) subsumes or strengthens.
void expectSimplified(const InspectedSimp& s, const Cnf& all, int n, int limit, const std::string& where) {
  const auto db = s.problem();
  std::vector<std::vector<int>> now = db;
  for (int u : s.units()) now.push_back({u});
  ASSERT_EQ(models(now, n), models(all.clauses, n)) << where;
  for (std::size_t i = 0; i < db.size(); i++) {
    for (std::size_t j = 0; j < db.size(); j++) {
      if (i == j || (int)db[j].size() >= limit) continue;
      int missing = 0, negated = 0;
      for (int l : db[i]) {
        if (hasLit(db[j], l)) continue;
        if (hasLit(db[j], -l))
          negated++;
        else
          missing++;
      }
      ASSERT_FALSE(missing == 0 && negated <= 1)
          << where << ": clause " << i << (negated == 0 ? " subsumes " : " strengthens ") << j;
    }
  }
}

// Clause sets added round after round, simplified between the rounds: each
// round's clauses stay equivalent to everything added so far, and no clause
// is left that another one subsumes or strengthens, whether the clauses it
// meets were added long ago or in the last round (the re-queued old clauses
// are only tested against recent ones).
TEST(SatSimpSolver, IncrementalSimplificationLeavesNoRedundantPair) {
  for (int limit : {1000, 4}) {
    for (unsigned seed = 0; seed < 6; seed++) {
      std::mt19937 rng(500 + seed);
      const int n = 11;
      InspectedSimp s;
      s.subsumeLimit = limit;
      makeVars(s, n);
      Cnf all;
      all.nvars = n;
      for (int round = 0; round < 14 && s.okay(); round++) {
        for (int i = 0; i < 5; i++) {
          std::vector<int> c;
          const int width = 2 + (int)(rng() % 4);
          while ((int)c.size() < width) {
            const int v = 1 + (int)(rng() % n);
            if (hasLit(c, v) || hasLit(c, -v)) continue;
            c.push_back((rng() & 1) ? v : -v);
          }
          all.clauses.push_back(c);
          vec<Lit> ps;
          for (int l : c) ps.push(simpL(l));
          s.addClause(ps);
        }
        if (round % 4 == 3) s.solve();
        if (!s.eliminate(false)) break;
        expectSimplified(
            s, all, n, limit,
            "limit " + std::to_string(limit) + " seed " + std::to_string(seed) + " round " + std::to_string(round));
      }
    }
  }
}

// The same with a variable made in every round, as an incremental unrolling
// makes a group variable per step: most of a round's clauses hold it, and
// those are tested against the clauses of the rounds since the one before
// only. Old clauses still meet them: the rest of a round's clauses, units
// included, are made of old variables alone.
TEST(SatSimpSolver, IncrementalSimplificationWithFreshVariables) {
  for (int limit : {1000, 4}) {
    for (unsigned seed = 0; seed < 20; seed++) {
      std::mt19937 rng(900 + seed);
      int n = 6;
      InspectedSimp s;
      s.subsumeLimit = limit;
      makeVars(s, n);
      Cnf all;
      for (int round = 0; round < 9 && s.okay(); round++) {
        s.newVar();
        s.setFrozen(n, true);
        n += 1;
        all.nvars = n;
        for (int i = 0; i < 6; i++) {
          std::vector<int> c;
          const bool fresh = rng() % 4 != 0;
          if (fresh) c.push_back((rng() % 3 != 0) ? n : -n);
          const int width = (fresh ? 1 : 1 + (int)(rng() % 2)) + (int)(rng() % 3);
          while ((int)c.size() < width) {
            // Half of the picks among the variables of the last rounds.
            const int v = (rng() & 1) ? n - 1 - (int)(rng() % 3) : 1 + (int)(rng() % n);
            if (hasLit(c, v) || hasLit(c, -v)) continue;
            c.push_back((rng() & 1) ? v : -v);
          }
          all.clauses.push_back(c);
          vec<Lit> ps;
          for (int l : c) ps.push(simpL(l));
          s.addClause(ps);
        }
        if (round % 3 == 2) s.solve();
        if (!s.eliminate(false)) break;
        expectSimplified(
            s, all, n, limit,
            "limit " + std::to_string(limit) + " seed " + std::to_string(seed) + " round " + std::to_string(round));
      }
    }
  }
}

TEST(SatSimpSolver, KnownFamilies) {
  struct Case {
    const char* name;
    Cnf cnf;
    bool sat;
  };
  const Case cases[] = {
      {"pigeonhole 6/5", sattest::pigeonhole(6, 5), false},
      {"odd cycle, 3 colours", sattest::colouring(11, sattest::cycle(11), 3), true},
      {"K5, 4 colours", sattest::colouring(5, sattest::complete(5), 4), false},
      {"random 150", sattest::random3Sat(150, 600, 17), true},
  };
  for (const Case& c : cases) {
    SimpSolver s;
    sattest::load(s, c.cnf);
    bool got = s.solve(true, true);
    EXPECT_EQ(got, c.sat) << c.name;
    if (got) {
      EXPECT_TRUE(sattest::satisfies(c.cnf, sattest::modelOf(s, c.cnf.nvars))) << c.name;
    }
  }
}

TEST(SatSimpSolver, QueueKeepsOrderWhileGrowing) {
  Queue<int> q;
  for (int i = 0; i < 10; i++) q.insert(i);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(q.peek(), i);
    q.pop();
  }
  for (int i = 10; i < 30; i++) q.insert(i);
  EXPECT_EQ(q.size(), 26);
  for (int i = 4; i < 30; i++) {
    EXPECT_EQ(q[0], i);
    q.pop();
  }
  EXPECT_EQ(q.size(), 0);
}

}  // namespace

// Strengthening off a literal that is not watched, on many clauses at once
// (an activation literal made false by a unit), and on the scanned
// variable itself (a binary clause strengthens the longer clauses of its
// rarer variable): the clauses lose exactly that literal, the literal count
// follows, the watches still propagate, and the occurrence lists keep the
// clauses that were not changed, so a later unit still strengthens them.
TEST(SatSimpSolver, StrengtheningKeepsWatchesAndOccurrences) {
  auto add = [](SimpSolver& to, std::initializer_list<int> c) {
    vec<Lit> ps;
    for (int l : c) ps.push(simpL(l));
    to.addClause(ps);
  };
  const int m = 40;
  // Variables: g = 1, a = 2, b = 3, then x_i, y_i, z_i from 4.
  InspectedSimp s;
  makeVars(s, 3 + 3 * m);
  auto x = [](int i) { return 4 + 3 * i; };
  for (int i = 0; i < m; i++) add(s, {x(i), x(i) + 1, x(i) + 2, 1});
  s.addClause(simpL(-1));
  ASSERT_TRUE(s.eliminate(false));
  for (const auto& c : s.problem()) EXPECT_EQ(c.size(), 3u) << "g left in a clause";
  EXPECT_EQ(s.problem_literals, (uint64_t)(3 * m));
  for (int i = 0; i < m; i += 7) {
    vec<Lit> as;
    as.push(simpL(-x(i)));
    as.push(simpL(-(x(i) + 1)));
    ASSERT_TRUE(s.solve(as));
    EXPECT_EQ(s.modelValue(simpL(x(i) + 2)), l_True) << "clause " << i << " lost its watches";
    as.push(simpL(-(x(i) + 2)));
    EXPECT_FALSE(s.solve(as));
  }

  // a occurs in few clauses, b in many: the scan of (a b) runs over a's list,
  // strengthening the clauses with -a and b and leaving those with a alone.
  InspectedSimp t;
  makeVars(t, 3 + 3 * m);
  for (int i = 0; i < m; i++) t.addClause(simpL(3), simpL(x(i)), simpL(x(i) + 1));
  for (int i = 0; i < 6; i++) {
    add(t, {-2, 3, x(i), x(i) + 2});
    t.addClause(simpL(2), simpL(x(i) + 1), simpL(x(i) + 2));
  }
  t.addClause(simpL(2), simpL(3));
  ASSERT_TRUE(t.eliminate(false));
  for (const auto& c : t.problem()) EXPECT_FALSE(hasLit(c, -2)) << "-a left in a clause";
  t.addClause(simpL(-2));
  ASSERT_TRUE(t.eliminate(false));
  for (const auto& c : t.problem()) EXPECT_FALSE(hasLit(c, 2)) << "a left in a clause: its occurrence was lost";
}
