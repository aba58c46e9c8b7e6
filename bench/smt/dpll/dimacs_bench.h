// DIMACS instances for the engine benchmarks: the clauses, the variable
// count and the file's "c expect" answer, a stopwatch, and a run of the
// engine on an instance.
#ifndef TELD_BENCH_SMT_DPLL_DIMACS_BENCH_H
#define TELD_BENCH_SMT_DPLL_DIMACS_BENCH_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dimacs_bench {

struct Instance {
  std::string name;
  std::string expect;
  int nvars = 0;
  std::vector<std::vector<int>> clauses;
};

inline bool read_dimacs(const std::filesystem::path& path, Instance& inst) {
  std::ifstream in(path);
  if (!in) {
    return false;
  }
  inst.name = path.filename().string();
  std::string line;
  std::vector<int> cur;
  while (std::getline(in, line)) {
    if (line.rfind("c expect ", 0) == 0) {
      inst.expect = line.substr(9);
      continue;
    }
    if (line.empty() || line[0] == 'c') {
      continue;
    }
    std::istringstream ls(line);
    if (line[0] == 'p') {
      std::string p, cnf;
      ls >> p >> cnf >> inst.nvars;
      continue;
    }
    int x;
    while (ls >> x) {
      if (x == 0) {
        inst.clauses.push_back(cur);
        cur.clear();
      } else {
        inst.nvars = std::max(inst.nvars, std::abs(x));
        cur.push_back(x);
      }
    }
  }
  return true;
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Solves with a fresh engine of the given configuration; "sat", "unsat"
// or "WRONG MODEL" (every model is checked against the clauses).
inline std::string run_engine(const Instance& inst, zolt::Configuration& cfg, double& secs) {
  const auto start = std::chrono::steady_clock::now();
  zolt::DpllSolver s(&cfg.dpll, nullptr);
  for (int i = 0; i < inst.nvars; ++i) {
    s.new_var();
  }
  std::vector<zolt::dpll::Lit> lits;
  for (const auto& c : inst.clauses) {
    lits.clear();
    for (int x : c) {
      lits.push_back(zolt::dpll::mk_lit(std::abs(x) - 1, x < 0));
    }
    s.add_clause_inplace(lits);
  }
  const bool sat = s.solve();
  secs = seconds_since(start);
  if (!sat) {
    return "unsat";
  }
  for (const auto& c : inst.clauses) {
    bool ok = false;
    for (int x : c) {
      ok = ok || s.get_model_value(std::abs(x) - 1) == (x > 0 ? zolt::l_True : zolt::l_False);
    }
    if (!ok) {
      return "WRONG MODEL";
    }
  }
  return "sat";
}

}  // namespace dimacs_bench

#endif
