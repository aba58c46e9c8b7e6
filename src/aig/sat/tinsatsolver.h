// The engines' SAT solver over the system's TinSat: the simplifying solver
// ("tinsat") or the plain one ("tinsat-core"); a solver that records proofs
// is always the plain one.
#ifndef BRENLOX_AIG_TINSATSOLVER_H
#define BRENLOX_AIG_TINSATSOLVER_H

#include <memory>

#include "aig/sat/satsolver.h"
#include "sat/SimpSolver.h"

namespace brenlox {

class TinsatSolver : public SatSolver {
 public:
  TinsatSolver(bool simp, bool proof);
  ~TinsatSolver() override;
  TinsatSolver(const TinsatSolver&) = delete;
  TinsatSolver& operator=(const TinsatSolver&) = delete;

  using SatSolver::add_clause;
  int new_var() override;
  void add_clause(const std::vector<SatLit>& clause) override;
  // The clause with `extra` (when defined) before the activation literal.
  void add_clause(const std::vector<SatLit>& clause, SatLit extra);
  void set_frozen(int var, bool frozen) override;
  void set_decision(int var, bool decide) override;
  void set_random_seed(int seed) override;
  bool solve(const std::vector<SatLit>& assumptions) override;
  SatValue solve_approx(const std::vector<SatLit>& assumptions, unsigned long budget) override;
  SatValue get_model_value(SatLit lit) override;
  void get_unsat_core(SatLitSet& core) override;
  void push() override;
  void pop() override;
  void set_all_frozen(bool frozen) override;
  void preprocess() override;
  int reset_frequency() const override { return 5000; }
  uint64_t get_last_propagations() const override { return solver->propagations; }
  uint64_t get_last_conflicts() const override { return solver->conflicts; }
  uint64_t get_last_decisions() const override { return solver->decisions; }
  void set_random_phase_hint(bool on) override;
  bool add_preferred(int var, SatValue value) override;
  void clear_preferred() override;

  unsigned long get_unsat_proof() override;
  bool proof_is_res(unsigned long node) override;
  unsigned long proof_size(unsigned long node) override;
  SatLit proof_lit(unsigned long node, unsigned long i) override;
  bool proof_hold(unsigned long node, bool hold) override;
  bool proof_res(unsigned long node, unsigned long i, SatLit& pivot, unsigned long& antecedent) override;

  // The wrapped solver, for tests that read its state.
  Tinsat::Solver* tinsat() const { return solver.get(); }

 private:
  Tinsat::SimpSolver* simp_solver() const { return static_cast<Tinsat::SimpSolver*>(solver.get()); }
  Tinsat::Lit map(SatLit l) const;
  bool proof_node(unsigned long node) const;

  // Whether the solver is the simplifying one (then a SimpSolver).
  bool simp;
  // The wrapped solver, owned; its watches and trail are its own and
  // checked there.
  std::unique_ptr<Tinsat::Solver> solver;
  // A scratch clause in the solver's literals.
  Tinsat::vec<Tinsat::Lit> lits;
  // Whether a clause group is open, and the activation literal its
  // clauses carry negated (undefined when none is open).
  bool pushed = false;
  Tinsat::Lit act = Tinsat::lit_Undef;
};

class TinsatSolverFactory : public SatSolverFactory {
 public:
  explicit TinsatSolverFactory(bool s) : simp(s) {}
  SatSolver* new_satsolver(bool proof) override { return new TinsatSolver(simp, proof); }

 private:
  bool simp;
};

extern TinsatSolverFactory tinsat_core_factory;
extern TinsatSolverFactory tinsat_simp_factory;

}  // namespace brenlox

#endif
