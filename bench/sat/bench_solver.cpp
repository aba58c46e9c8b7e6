// In-process benchmarks of the SAT solver on generated problems: random
// 3-SAT near the threshold, pigeonhole, and incremental solving under
// assumptions as bounded model checking does it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "sat/SimpSolver.h"
#include "sat/TinSat.h"

namespace {

using Clauses = std::vector<std::vector<int>>;

// Draws m clauses of three different variables from 1 to n, with a negative number for a negated
// variable. A variable already in the clause is drawn again, so n below 3 would loop forever. The
// same seed gives the same clauses.
Clauses random3Sat(int n, int m, unsigned seed) {
  std::mt19937 rng(seed);
  Clauses cs;
  for (int i = 0; i < m; i++) {
    std::vector<int> c;
    while (c.size() < 3) {
      int v = (int)(rng() % n) + 1;
      bool dup = false;
      for (int l : c) dup |= std::abs(l) == v;
      if (!dup) c.push_back((rng() & 1) ? v : -v);
    }
    cs.push_back(c);
  }
  return cs;
}

Clauses pigeonhole(int p, int h) {
  Clauses cs;
  // Numbers "pigeon i sits in hole j" from 1, because 0 could not carry a sign: with h = 6, pigeon
  // 1 in hole 2 is 1 * 6 + 2 + 1 = 9.
  auto x = [h](int i, int j) { return i * h + j + 1; };
  for (int i = 0; i < p; i++) {
    std::vector<int> c;
    for (int j = 0; j < h; j++) c.push_back(x(i, j));
    cs.push_back(c);
  }
  for (int j = 0; j < h; j++)
    for (int i = 0; i < p; i++)
      for (int k = i + 1; k < p; k++) cs.push_back({-x(i, j), -x(k, j)});
  return cs;
}

template <class S>
bool solve(const Clauses& cs, int nvars) {
  S s;
  for (int i = 0; i < nvars; i++) s.newVar();
  Tinsat::vec<Tinsat::Lit> lits;
  for (const auto& c : cs) {
    lits.clear();
    // The solver counts variables from 0, so -3 becomes variable 2 with the negated flag set.
    for (int l : c) lits.push(Tinsat::mkLit(std::abs(l) - 1, l < 0));
    s.addClause_(lits);
  }
  return s.solve();
}

void BM_Random3Sat(benchmark::State& state) {
  int n = (int)state.range(0);
  std::vector<Clauses> problems;
  // About 4.26 clauses per variable, rounded down: n = 175 gives 74550 / 100 = 745 clauses.
  for (unsigned seed = 0; seed < 8; seed++) problems.push_back(random3Sat(n, n * 426 / 100, seed));
  for (auto _ : state)
    for (const auto& p : problems) benchmark::DoNotOptimize(solve<Tinsat::SimpSolver>(p, n));
}
BENCHMARK(BM_Random3Sat)->Arg(100)->Arg(150)->Arg(175)->Unit(benchmark::kMillisecond);

void BM_Pigeonhole(benchmark::State& state) {
  int h = (int)state.range(0);
  // One pigeon more than holes makes the problem unsatisfiable. For h = 6 it has 42 variables and
  // 7 + 6 * 21 = 133 clauses.
  Clauses p = pigeonhole(h + 1, h);
  for (auto _ : state) benchmark::DoNotOptimize(solve<Tinsat::Solver>(p, (h + 1) * h));
}
BENCHMARK(BM_Pigeonhole)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

// Many small solves under assumptions on one handle through the flat
// interface, the pattern of incremental bounded model checking.
void BM_FlatIncremental(benchmark::State& state) {
  Clauses p = random3Sat(120, 420, 99);
  for (auto _ : state) {
    TinSat_ptr h = TinSat_Create();
    for (int i = 0; i < 120; i++) TinSat_New_Variable(h);
    for (const auto& c : p) TinSat_Add_Clause(h, c.data(), (unsigned)c.size());
    // Seeded inside the timed loop, so each iteration replays the same 200 assumption sets. A set
    // may name one variable twice, even with opposite signs.
    std::mt19937 rng(1);
    for (int round = 0; round < 200; round++) {
      int as[6];
      for (int& a : as) {
        const int var = (int)(rng() % 120 + 1);  // drawn before the sign
        a = var * ((rng() & 1) ? 1 : -1);
      }
      benchmark::DoNotOptimize(TinSat_Solve_Assume(h, 6, as));
    }
    TinSat_Delete(h);
  }
}
BENCHMARK(BM_FlatIncremental)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
