// The SAT vocabulary of the AIG engines: literals, values, clause sinks and
// the solver interface every engine solves through, with the factories that
// make solvers by name.
#ifndef BRENLOX_AIG_SATSOLVER_H
#define BRENLOX_AIG_SATSOLVER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace brenlox {

// Variable v (numbered from 1) is the literal v, its negation -v; 0 is no
// literal and no variable.
typedef int32_t SatLit;
constexpr SatLit satLit_Undef = 0;
constexpr int satVar_Undef = 0;

// Hash of the engines' unordered containers: the standard hash of the
// value, which for integers is the value itself.
template <class T>
struct Hasher {
  std::size_t operator()(const T& x) const { return std::hash<T>()(x); }
};

typedef std::unordered_set<SatLit, Hasher<SatLit>> SatLitSet;

enum SatValue { SAT_UNDEF = 0, SAT_FALSE = 1, SAT_TRUE = 2 };

// Receives the variables and clauses of a CNF conversion.
class CnfSink {
 public:
  virtual ~CnfSink() = default;
  virtual int new_var() = 0;
  virtual void add_clause(const std::vector<SatLit>& clause) = 0;
  virtual void set_frozen(int var, bool frozen) = 0;
  // Whether the search may branch on `var` (every variable may, unless
  // told otherwise); a sink without a search ignores it.
  virtual void set_decision(int /*var*/, bool /*decide*/) {}

  void add_clause(SatLit lit) {
    unit_clause.assign(1, lit);
    add_clause(unit_clause);
  }

 protected:
  std::vector<SatLit> unit_clause;
};

// A SAT solver as the engines see it. The operations with a body are the
// answers of a solver that lacks the feature: engines call every operation
// on every solver.
class SatSolver : public CnfSink {
 public:
  using CnfSink::add_clause;

  virtual void set_random_seed(int /*seed*/) {}
  virtual bool solve(const std::vector<SatLit>& assumptions) = 0;
  // A search that may give up after `budget`; SAT_UNDEF when it did.
  virtual SatValue solve_approx(const std::vector<SatLit>& assumptions, unsigned long /*budget*/) {
    return solve(assumptions) ? SAT_TRUE : SAT_FALSE;
  }
  // The value of a literal in the model of the last satisfiable answer;
  // SAT_UNDEF for a variable without one.
  virtual SatValue get_model_value(SatLit lit) = 0;
  // After an unsatisfiable answer, adds the negations of the assumptions
  // the refutation used.
  virtual void get_unsat_core(SatLitSet& core) = 0;
  // One level of retractable clauses: those added after push hold until pop.
  virtual void push() = 0;
  virtual void pop() = 0;
  virtual void set_all_frozen(bool frozen) = 0;
  virtual void preprocess() = 0;
  // Temporary clauses after which an engine that adds and retracts clauses
  // should rebuild the solver; 0 for never.
  virtual int reset_frequency() const { return 0; }
  virtual uint64_t get_last_propagations() const { return 0; }
  virtual uint64_t get_last_conflicts() const { return 0; }
  virtual uint64_t get_last_decisions() const { return 0; }
  virtual void set_random_phase_hint(bool /*on*/) {}
  // Decide `var` first, with `value` as its sign (SAT_UNDEF: the solver's
  // choice); false when the solver has no preferred variables.
  virtual bool add_preferred(int /*var*/, SatValue /*value*/) { return false; }
  virtual void clear_preferred() {}

  // The resolution proof of the last unsatisfiable answer, for solvers made
  // with proof recording: a node is a leaf (a clause) or a chain of
  // resolutions; 0 names no node.
  virtual unsigned long get_unsat_proof() { return 0; }
  virtual bool proof_is_res(unsigned long /*node*/) { return false; }
  // A leaf's number of literals, a chain's number of antecedents.
  virtual unsigned long proof_size(unsigned long /*node*/) { return 0; }
  virtual SatLit proof_lit(unsigned long /*node*/, unsigned long /*i*/) { return satLit_Undef; }
  // Keeps a node (and what it derives from) alive beyond the solver's own
  // use of it, or lets it go again, so that its number names the same node
  // for as long as it is held; false when the solver cannot hold nodes.
  // Every hold is let go before the solver is destroyed.
  virtual bool proof_hold(unsigned long /*node*/, bool /*hold*/) { return false; }
  // Antecedent i of a chain and the variable it is resolved on (undefined
  // for antecedent 0); false for a leaf.
  virtual bool proof_res(unsigned long /*node*/, unsigned long /*i*/, SatLit& /*pivot*/,
                         unsigned long& /*antecedent*/) {
    return false;
  }
};

class SatSolverFactory {
 public:
  virtual ~SatSolverFactory() = default;
  // A new solver, owned by the caller; with `proof`, one that records the
  // resolution proofs of its unsatisfiable answers.
  virtual SatSolver* new_satsolver(bool proof) = 0;

  // The factory of a solver name, null for an unknown one.
  static SatSolverFactory* get(const std::string& name);
  static std::vector<std::string> getnames();
};

}  // namespace brenlox

#endif
