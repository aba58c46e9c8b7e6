#ifndef ZOLT_IC3_IC3ZOLTSOLVER_H
#define ZOLT_IC3_IC3ZOLTSOLVER_H

// The IC3 engine's solver adapter over a private SMT solver instance that
// shares the model's term manager, and the factory registered as
// "zoltrix" that makes it.

#include "ic3/core/ic3solver.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"

#include <memory>
#include <sstream>

namespace zolt::ic3 {

class IC3ZoltSolver : public IC3SatSolver {
 public:
  IC3ZoltSolver(ModelManager* mm, const Configuration& config);
  ~IC3ZoltSolver() override;

  using IC3SatSolver::add_clause;

  const Term_* new_var() override;
  void add_formula(const Term_* formula, TheoryLit label) override;
  ClauseHandle add_clause(const std::vector<TheoryLit>& lits) override;
  bool solve(const std::vector<TheoryLit>& assumptions) override;
  lbool check(const std::vector<TheoryLit>& assumptions) override;
  void set_conflict_limit(uint64_t conflicts) override;
  lbool solve_approx(const std::vector<TheoryLit>& assumptions, uint64_t limit) override;
  lbool get_model_value(TheoryLit lit) override;
  void get_unsat_core(hsh::HashSet<TheoryLit>& core) override;
  void enable_model(bool) override {}
  void reset_heuristics() override;
  void begin_temp_clauses() override;
  void end_temp_clauses() override;
  void begin_perm_clauses() override;
  void end_perm_clauses() override;
  void begin_gc_clauses(TheoryLit) override {}
  ClauseHandle gc_mark_clause(ClauseHandle h, const std::vector<TheoryLit>* lits, bool keep) override;
  TheoryLit end_gc_clauses() override;
  bool add_preferred_for_branching(TheoryLit lit) override;
  bool build_smt_model() override;
  const Term_* get_smt_model_value(const Term_* t) override;
  void set_polarity_info(const Term_*, polarity::Polarity) override {}
  bool has_var(const Term_* t) override;
  void ensure_var(const Term_* t) override;

  // The instance, for tests and diagnostics.
  zolt::Environment* instance() const { return env_.get(); }

 private:
  // The instance gives its engine a backtrack point only when it next
  // asserts; clauses go to the engine directly, so a new point must reach
  // the engine before them.
  void push_level();

  ModelManager* mm_;
  Configuration config_;
  std::unique_ptr<zolt::Environment> env_;
  bool in_perm_ = false;
  bool temp_suspended_ = false;
  std::ostringstream name_;
  uint64_t var_counter_ = 1;
  std::vector<dpll::Lit> lits_;
  hsh::HashSet<dpll::Clause*> garbage_;
  std::vector<const Term_*> side_;
  // The assumptions of the last check, which the core is made of.
  hsh::HashSet<TheoryLit> last_assumptions_;
};

class IC3ZoltSolverFactory : public IC3SolverFactory {
 public:
  IC3SatSolver* new_satsolver(ModelManager* mm, const OptionsManager* opts, bool ic3_config,
                              bool model_generation) override;
  AbsRefiner* new_absrefiner(SmtAbstractor* abstractor, const OptionsManager* opts) override;
  ZoltrixOptions get_solveropts(const OptionsManager* opts) override;
};

}  // namespace zolt::ic3

#endif
