// Shared helpers of the CDCL engine tests: an engine over a private
// configuration, clause sets in signed-integer form, generators, a brute
// force oracle and the project's SAT solver as a second oracle.
#ifndef TELD_TESTS_SMT_DPLL_TEST_UTIL_H
#define TELD_TESTS_SMT_DPLL_TEST_UTIL_H

#include "sat/TinSat.h"
#include "smt/dpll/dpllsolver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace dpll_test {

using zolt::DpllSolver;
using zolt::dpll::Lit;
using Cnf = std::vector<std::vector<int>>;  // variables from 1, negative = negated

// An engine subclass that lets tests read and set the search state.
class Probe : public DpllSolver {
 public:
  using DpllSolver::agility;
  using DpllSolver::backjump_and_learn;
  using DpllSolver::DpllSolver;
  using DpllSolver::learnts;
  using DpllSolver::luby_unit;
  using DpllSolver::restart_limit;
  using DpllSolver::restart_schedule_init;
  using DpllSolver::restart_schedule_update;
  using DpllSolver::restart_strategy;
};

inline Lit to_lit(int x) { return zolt::dpll::mk_lit(std::abs(x) - 1, x < 0); }

struct Engine {
  zolt::Configuration cfg;
  std::unique_ptr<Probe> s;

  explicit Engine(const std::function<void(zolt::Configuration::Dpll&)>& tune = nullptr) {
    if (tune) {
      tune(cfg.dpll);
    }
    s = std::make_unique<Probe>(&cfg.dpll, nullptr);
  }
  Probe* operator->() { return s.get(); }

  void vars(int n) {
    while (s->next_var() < n) {
      s->new_var();
    }
  }
  // Adds the clauses; false when the engine became inconsistent.
  bool add(const Cnf& cnf) {
    bool ok = true;
    for (const auto& c : cnf) {
      std::vector<Lit> lits;
      for (int x : c) {
        vars(std::abs(x));
        lits.push_back(to_lit(x));
      }
      s->add_clause_inplace(lits);
      ok = s->get_conflict_depth() < 0;
    }
    return ok;
  }
  static std::vector<Lit> lits(const std::vector<int>& xs) {
    std::vector<Lit> out;
    for (int x : xs) {
      out.push_back(to_lit(x));
    }
    return out;
  }
};

inline int num_vars(const Cnf& cnf) {
  int n = 0;
  for (const auto& c : cnf) {
    for (int x : c) {
      n = std::max(n, std::abs(x));
    }
  }
  return n;
}

// Every clause has a literal true in the model (values by variable from 0).
inline bool satisfies(const Cnf& cnf, const std::vector<zolt::lbool>& model) {
  for (const auto& c : cnf) {
    bool sat = false;
    for (int x : c) {
      const std::size_t v = static_cast<std::size_t>(std::abs(x) - 1);
      sat = sat || (v < model.size() && model[v] == (x > 0 ? zolt::l_True : zolt::l_False));
    }
    if (!sat) {
      return false;
    }
  }
  return true;
}

// Satisfiability by enumeration of all assignments of up to 20 variables,
// with extra unit clauses.
inline bool brute_force(const Cnf& cnf, int nvars, const std::vector<int>& units = {}) {
  for (uint32_t m = 0; m < (1u << nvars); ++m) {
    auto val = [m](int x) { return (((m >> (std::abs(x) - 1)) & 1u) != 0) == (x > 0); };
    bool ok = true;
    for (int u : units) {
      ok = ok && val(u);
    }
    for (std::size_t i = 0; i < cnf.size() && ok; ++i) {
      bool sat = false;
      for (int x : cnf[i]) {
        sat = sat || val(x);
      }
      ok = sat;
    }
    if (ok) {
      return true;
    }
  }
  return false;
}

// The project's SAT solver on the same clauses under assumptions.
inline bool tinsat(const Cnf& cnf, int nvars, const std::vector<int>& assumps = {}) {
  TinSat_ptr t = TinSat_Create();
  for (int i = 0; i < nvars; ++i) {
    TinSat_New_Variable(t);
  }
  for (const auto& c : cnf) {
    TinSat_Add_Clause(t, c.data(), static_cast<unsigned>(c.size()));
  }
  const int r =
      assumps.empty() ? TinSat_Solve(t) : TinSat_Solve_Assume(t, static_cast<int>(assumps.size()), assumps.data());
  TinSat_Delete(t);
  return r == 1;
}

inline Cnf random_kcnf(std::mt19937& rng, int nvars, int nclauses, int maxk, bool fixed_k) {
  Cnf cnf;
  for (int i = 0; i < nclauses; ++i) {
    const int k = fixed_k ? maxk : 1 + static_cast<int>(rng() % maxk);
    std::vector<int> c;
    while (static_cast<int>(c.size()) < k) {
      const int v = 1 + static_cast<int>(rng() % nvars);
      bool dup = false;
      for (int x : c) {
        dup = dup || std::abs(x) == v;
      }
      if (!dup || !fixed_k) {
        c.push_back((rng() & 1) ? v : -v);
      }
    }
    cnf.push_back(c);
  }
  return cnf;
}

// p pigeons in h holes: unsatisfiable when p > h.
inline Cnf pigeonhole(int p, int h) {
  Cnf cnf;
  auto x = [h](int i, int j) { return i * h + j + 1; };
  for (int i = 0; i < p; ++i) {
    std::vector<int> c;
    for (int j = 0; j < h; ++j) {
      c.push_back(x(i, j));
    }
    cnf.push_back(c);
  }
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < p; ++i) {
      for (int k = i + 1; k < p; ++k) {
        cnf.push_back({-x(i, j), -x(k, j)});
      }
    }
  }
  return cnf;
}

}  // namespace dpll_test

#endif
