#ifndef ZOLT_IC3_IC3SOLVER_H
#define ZOLT_IC3_IC3SOLVER_H

// The incremental solver interface the IC3 engine's provers work through,
// with temporary, permanent and collected clause groups, the settings of
// its adapter, and the registry of the factories that make solvers.

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zolt::ic3 {

class ModelManager;
class OptionsManager;
class SmtAbstractor;
class AbsRefiner;
struct ZoltrixOptions;

struct IC3SatSolverOptions {
  // How many uses of the solver between rebuilds of it.
  int reset_frequency = 250;
};

namespace polarity {
enum Polarity { NONE = 0, NEGATIVE = 1, POSITIVE = 2, BOTH = 3 };
}

// An opaque name of one stored clause; null when none was stored.
using ClauseHandle = dpll::Clause*;

class IC3SatSolver {
 public:
  IC3SatSolver() = default;
  IC3SatSolver(const IC3SatSolver&) = delete;
  IC3SatSolver& operator=(const IC3SatSolver&) = delete;
  virtual ~IC3SatSolver() = default;

  // A fresh Boolean variable, for activation labels.
  virtual const Term_* new_var() = 0;
  // The formula, or with a label the formula whenever the label holds.
  virtual void add_formula(const Term_* formula, TheoryLit label) = 0;
  virtual ClauseHandle add_clause(const std::vector<TheoryLit>& lits) = 0;
  virtual ClauseHandle add_clause(TheoryLit a) { return add_clause(std::vector<TheoryLit>{a}); }
  virtual ClauseHandle add_clause(TheoryLit a, TheoryLit b) { return add_clause(std::vector<TheoryLit>{a, b}); }
  virtual ClauseHandle add_clause(TheoryLit a, TheoryLit b, TheoryLit c) {
    return add_clause(std::vector<TheoryLit>{a, b, c});
  }
  // Satisfiable under the assumptions; an answer the solver could not
  // give is an error, never a false.
  virtual bool solve(const std::vector<TheoryLit>& assumptions) = 0;
  // The same check with the solver's own answer: undefined when it could
  // not decide, for callers that stop without a verdict then.
  virtual lbool check(const std::vector<TheoryLit>& assumptions) { return solve(assumptions) ? l_True : l_False; }
  // The conflicts each later check may take before it answers undefined;
  // 0 for no limit. A solver without limits ignores it.
  virtual void set_conflict_limit(uint64_t) {}
  virtual lbool get_model_value(TheoryLit lit) = 0;
  // The complements of the assumptions the last unsatisfiable answer rests
  // on: a clause the asserted clauses imply.
  virtual void get_unsat_core(hsh::HashSet<TheoryLit>& core) = 0;
  virtual void enable_model(bool) {}
  virtual void reset_heuristics() = 0;
  virtual void begin_temp_clauses() = 0;
  virtual void end_temp_clauses() = 0;
  virtual void begin_perm_clauses() = 0;
  virtual void end_perm_clauses() = 0;
  virtual void begin_gc_clauses(TheoryLit label) = 0;
  // Marks a clause of the frame being collected: kept, or dropped at
  // end_gc_clauses; returns the handle under which a kept clause lives.
  virtual ClauseHandle gc_mark_clause(ClauseHandle h, const std::vector<TheoryLit>* lits, bool keep) = 0;
  // The literal that replaces the frame's label, or tlit_Undef.
  virtual TheoryLit end_gc_clauses() = 0;
  virtual bool add_preferred_for_branching(TheoryLit) { return false; }
  virtual lbool solve_approx(const std::vector<TheoryLit>& assumptions, uint64_t) {
    return solve(assumptions) ? l_True : l_False;
  }
  // Whether theory values can be read after a satisfiable answer.
  virtual bool build_smt_model() = 0;
  virtual const Term_* get_smt_model_value(const Term_* t) = 0;
  virtual void set_polarity_info(const Term_*, polarity::Polarity) {}
  virtual bool has_var(const Term_* t) = 0;
  virtual void ensure_var(const Term_* t) = 0;
};

class IC3SolverFactory {
 public:
  IC3SolverFactory() = default;
  IC3SolverFactory(const IC3SolverFactory&) = delete;
  IC3SolverFactory& operator=(const IC3SolverFactory&) = delete;
  virtual ~IC3SolverFactory() = default;

  // A new solver over the model's term manager, owned by the caller: with
  // the IC3 job's configuration or the plain one, with model generation
  // forced on when asked.
  virtual IC3SatSolver* new_satsolver(ModelManager* mm, const OptionsManager* opts, bool ic3_config,
                                      bool model_generation) = 0;
  virtual AbsRefiner* new_absrefiner(SmtAbstractor* abstractor, const OptionsManager* opts) = 0;
  virtual ZoltrixOptions get_solveropts(const OptionsManager* opts) = 0;

  // The factory registered under the name, compared exactly; null for
  // any other.
  static IC3SolverFactory* get(const std::string& name);
  // The factory the option "solver" of section "ic3core" names.
  static IC3SolverFactory* get(const OptionsManager& opts);
  // The names under which factories are registered, in a fixed order.
  static std::vector<std::string> get_names();
};

}  // namespace zolt::ic3

#endif
