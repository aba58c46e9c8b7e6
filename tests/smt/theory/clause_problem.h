// Clause-form problems of the theory oracle tests: clauses over a problem's
// atoms (each named by its index in the problem or by its term), random
// clauses drawn over them, the problem as one formula for the oracle, and
// the CDCL engine given a proxy variable per atom and the clauses over them;
// the exact value of a linear atom's sum under a model.
#ifndef TELD_TESTS_SMT_THEORY_CLAUSE_PROBLEM_H
#define TELD_TESTS_SMT_THEORY_CLAUSE_PROBLEM_H

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/numbers.h"

#include <cstddef>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace smt_oracle {

// Clauses of (atom, positive) literals, the atom an index into the
// problem's atoms or the atom's term.
using IndexClauses = std::vector<std::vector<std::pair<std::size_t, bool>>>;
using TermClauses = std::vector<std::vector<std::pair<const zolt::Term_*, bool>>>;

// n clauses of one to three literals over natoms atoms; positive(r) tells
// the polarity from a draw. Each literal draws its atom, then its polarity.
template <typename Positive>
void add_random_clauses(std::mt19937& rng, std::size_t natoms, int n, IndexClauses* clauses, Positive positive) {
  for (int i = 0; i < n; ++i) {
    std::vector<std::pair<std::size_t, bool>> c;
    const int len = 1 + static_cast<int>(rng() % 3);
    for (int j = 0; j < len; ++j) {
      c.push_back({rng() % natoms, positive(rng())});
    }
    clauses->push_back(c);
  }
}

// The conjunction of the clauses, term_of giving a literal's atom term.
template <typename Atom, typename TermOf>
const zolt::Term_* clause_formula(zolt::TermManager& m, const std::vector<std::vector<std::pair<Atom, bool>>>& clauses,
                                  TermOf term_of) {
  const zolt::Term_* f = m.get_true_term();
  for (const auto& cl : clauses) {
    const zolt::Term_* c = m.get_false_term();
    for (const auto& l : cl) {
      const zolt::Term_* a = l.second ? term_of(l.first) : m.make_not(term_of(l.first));
      c = c == m.get_false_term() ? a : m.make_or(c, a);
    }
    f = f == m.get_true_term() ? c : m.make_and(f, c);
  }
  return f;
}

inline const zolt::Term_* clause_formula(zolt::TermManager& m, const TermClauses& clauses) {
  return clause_formula(m, clauses, [](const zolt::Term_* a) { return a; });
}

// Adds the clauses to the engine, var_of giving a literal's variable.
template <typename Clauses, typename VarOf>
void add_clauses(zolt::DpllSolver& engine, const Clauses& clauses, VarOf var_of) {
  for (const auto& c : clauses) {
    std::vector<zolt::dpll::Lit> lits;
    for (const auto& l : c) {
      lits.push_back(zolt::dpll::mk_lit(var_of(l.first), !l.second));
    }
    engine.add_clause_inplace(lits);
  }
}

// Gives the engine a proxy of every atom (term_of(atom) its term) and the
// clauses over them; the variables by atom index.
template <typename Atom, typename TermOf>
std::vector<int> load_clauses(zolt::DpllSolver& engine, const std::vector<Atom>& atoms, const IndexClauses& clauses,
                              TermOf term_of) {
  std::vector<int> var(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    engine.make_proxy(term_of(atoms[i]), &var[i]);
  }
  add_clauses(engine, clauses, [&](std::size_t i) { return var[i]; });
  return var;
}

inline std::vector<int> load_clauses(zolt::DpllSolver& engine, const std::vector<const zolt::Term_*>& atoms,
                                     const IndexClauses& clauses) {
  return load_clauses(engine, atoms, clauses, [](const zolt::Term_* a) { return a; });
}

// The same for clauses over atom terms; the variables by atom term.
inline std::map<const zolt::Term_*, int> load_clauses(zolt::DpllSolver& engine,
                                                      const std::vector<const zolt::Term_*>& atoms,
                                                      const TermClauses& clauses) {
  std::map<const zolt::Term_*, int> var;
  for (const zolt::Term_* a : atoms) {
    int v = -1;
    engine.make_proxy(a, &v);
    var[a] = v;
  }
  add_clauses(engine, clauses, [&](const zolt::Term_* a) { return var[a]; });
  return var;
}

// sum(coeffs[i] * values[i]), exactly.
template <typename Coeff>
zolt::QNumber linear_sum(const std::vector<Coeff>& coeffs, const std::vector<zolt::QNumber>& values) {
  zolt::QNumber sum(0L);
  for (std::size_t j = 0; j < values.size(); ++j) {
    sum += zolt::QNumber(coeffs[j]) * values[j];
  }
  return sum;
}

}  // namespace smt_oracle

#endif
