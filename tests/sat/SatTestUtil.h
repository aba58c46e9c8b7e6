// Problem generators, a brute-force decision procedure and model checks
// shared by the SAT solver tests.
#ifndef TELD_TESTS_SAT_SATTESTUTIL_H
#define TELD_TESTS_SAT_SATTESTUTIL_H

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sat/SolverTypes.h"

namespace sattest {

// Clauses over variables 1..nvars, literals as signed integers.
struct Cnf {
  int nvars = 0;
  std::vector<std::vector<int>> clauses;
};

inline Cnf random3Sat(int nvars, int nclauses, unsigned seed) {
  std::mt19937 rng(seed);
  Cnf cnf;
  cnf.nvars = nvars;
  std::uniform_int_distribution<int> pick(1, nvars);
  for (int i = 0; i < nclauses; i++) {
    std::vector<int> c;
    while (c.size() < 3) {
      int v = pick(rng);
      bool dup = false;
      for (int l : c) dup |= std::abs(l) == v;
      if (!dup) c.push_back((rng() & 1) ? v : -v);
    }
    cnf.clauses.push_back(c);
  }
  return cnf;
}

// p pigeons into h holes; unsatisfiable when p > h.
inline Cnf pigeonhole(int p, int h) {
  Cnf cnf;
  cnf.nvars = p * h;
  auto x = [h](int i, int j) { return i * h + j + 1; };
  for (int i = 0; i < p; i++) {
    std::vector<int> c;
    for (int j = 0; j < h; j++) c.push_back(x(i, j));
    cnf.clauses.push_back(c);
  }
  for (int j = 0; j < h; j++)
    for (int i = 0; i < p; i++)
      for (int k = i + 1; k < p; k++) cnf.clauses.push_back({-x(i, j), -x(k, j)});
  return cnf;
}

// k-colouring of a graph with n vertices.
inline Cnf colouring(int n, const std::vector<std::pair<int, int>>& edges, int k) {
  Cnf cnf;
  cnf.nvars = n * k;
  auto x = [k](int v, int c) { return v * k + c + 1; };
  for (int v = 0; v < n; v++) {
    std::vector<int> c;
    for (int i = 0; i < k; i++) c.push_back(x(v, i));
    cnf.clauses.push_back(c);
    for (int i = 0; i < k; i++)
      for (int j = i + 1; j < k; j++) cnf.clauses.push_back({-x(v, i), -x(v, j)});
  }
  for (auto [a, b] : edges)
    for (int i = 0; i < k; i++) cnf.clauses.push_back({-x(a, i), -x(b, i)});
  return cnf;
}

inline std::vector<std::pair<int, int>> cycle(int n) {
  std::vector<std::pair<int, int>> edges;
  for (int i = 0; i < n; i++) edges.push_back({i, (i + 1) % n});
  return edges;
}

inline std::vector<std::pair<int, int>> complete(int n) {
  std::vector<std::pair<int, int>> edges;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) edges.push_back({i, j});
  return edges;
}

// values[v] for v in 1..nvars.
inline bool satisfies(const Cnf& cnf, const std::vector<bool>& values) {
  for (const auto& c : cnf.clauses) {
    bool sat = false;
    for (int l : c) sat |= values[std::abs(l)] == (l > 0);
    if (!sat) return false;
  }
  return true;
}

inline bool bruteForce(const Cnf& cnf) {
  // Each clause as two bit masks over the assignment word: the test files
  // are compiled without optimisation, and the plain evaluation over
  // vector<bool> made the random-problem tests take many seconds.
  std::vector<std::pair<unsigned long, unsigned long>> masks;
  for (const auto& c : cnf.clauses) {
    unsigned long pos = 0, neg = 0;
    for (int l : c) (l > 0 ? pos : neg) |= 1ul << (std::abs(l) - 1);
    masks.emplace_back(pos, neg);
  }
  for (unsigned long m = 0; m < (1ul << cnf.nvars); m++) {
    bool all = true;
    for (const auto& [pos, neg] : masks) {
      if (((m & pos) | (~m & neg)) == 0) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

// Loads the problem into a solver of the Tinsat family; answers what the
// solver answered to the last clause.
template <class S>
bool load(S& solver, const Cnf& cnf) {
  while (solver.nVars() < cnf.nvars) solver.newVar();
  bool ok = true;
  Tinsat::vec<Tinsat::Lit> lits;
  for (const auto& c : cnf.clauses) {
    lits.clear();
    for (int l : c) lits.push(Tinsat::mkLit(std::abs(l) - 1, l < 0));
    ok = solver.addClause_(lits);
  }
  return ok;
}

// The solver's model as values[1..nvars]; undefined values read as false.
template <class S>
std::vector<bool> modelOf(const S& solver, int nvars) {
  std::vector<bool> values(nvars + 1);
  for (int v = 1; v <= nvars; v++) values[v] = solver.modelValue(v - 1) == Tinsat::l_True;
  return values;
}

inline std::string toDimacs(const Cnf& cnf) {
  std::string s = "p cnf " + std::to_string(cnf.nvars) + " " + std::to_string(cnf.clauses.size()) + "\n";
  for (const auto& c : cnf.clauses) {
    for (int l : c) s += std::to_string(l) + " ";
    s += "0\n";
  }
  return s;
}

}  // namespace sattest

#endif
