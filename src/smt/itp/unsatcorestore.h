#ifndef ZOLT_ITP_UNSATCORESTORE_H
#define ZOLT_ITP_UNSATCORESTORE_H

// The unsatisfiable core of the asserted formulas: every formula a solver
// instance asserts is recorded with its backtrack points, and after an
// unsatisfiable check the core is computed from labels that guard the
// formulas (unsat_core_generation 3), from the leaves of the engine's
// resolution proof, or by an external Boolean core extractor.

#include "smt/dpll/dpllclause.h"
#include "smt/itp/proof.h"
#include "smt/terms/freshsymbols.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt {

class DpllSolver;
class Term_;

class BooleanUnsatCoreExtractor {
 public:
  virtual ~BooleanUnsatCoreExtractor() = default;
  // The clauses as DIMACS numbers, the group of each (0: needs no
  // formula); fills out with the groups of a core. False on failure.
  virtual bool operator()(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                          std::vector<int>& out) = 0;
};

// The clause leaves of a resolution proof, in the order of a depth-first
// walk; a clause under two hypotheses is collected twice. One reference is
// held on the proof and on each clause collected.
class CNFUnsatCoreStore {
 public:
  explicit CNFUnsatCoreStore(proof::Proof* proof) : proof_(proof::incref(proof)) {}
  ~CNFUnsatCoreStore();
  CNFUnsatCoreStore(const CNFUnsatCoreStore&) = delete;
  CNFUnsatCoreStore& operator=(const CNFUnsatCoreStore&) = delete;

  void compute();
  std::vector<dpll::Clause*>::const_iterator begin() {
    if (!computed_) {
      compute();
    }
    return clauses_.begin();
  }
  std::vector<dpll::Clause*>::const_iterator end() {
    if (!computed_) {
      compute();
    }
    return clauses_.end();
  }

 private:
  proof::Held<> proof_;
  std::vector<dpll::Clause*> clauses_;
  bool computed_ = false;
};

class UnsatCoreStore {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  typedef hsh::HashSet<const Term_*>::const_iterator iterator;

  explicit UnsatCoreStore(DpllSolver* solver);
  ~UnsatCoreStore();
  UnsatCoreStore(const UnsatCoreStore&) = delete;
  UnsatCoreStore& operator=(const UnsatCoreStore&) = delete;

  // The formula to assert in place of f, the negated label or f; the label
  // of a formula added last is assumed after all the others.
  const Term_* add_formula(const Term_* f, bool last = false);
  // The negated label of the formula added last, or null without labels:
  // the clause conversion spreads it over the conjuncts of a conjunction.
  const Term_* last_guard() const { return last_guard_; }
  void add_clause(dpll::Clause* c);
  void get_assumptions(std::vector<dpll::Lit>& out) const;
  void push_backtrack_point();
  void pop_backtrack_point();
  void set_trivial_unsat_core();
  void set_external_core_extractor(BooleanUnsatCoreExtractor* e) { external_ = e; }
  iterator begin();
  iterator end();

  static void clause_to_dimacs(const dpll::Clause* c, const hsh::HashSet<int>& excluded, std::vector<int>& out);

 private:
  void compute();
  void compute_from_labels();
  void compute_from_proof();
  void compute_external();
  void invalidate();

  DpllSolver* solver_;
  hsh::HashSet<const Term_*> core_;
  int trivial_index_ = -1;
  std::vector<const Term_*> formulas_;
  std::vector<dpll::Lit> labels_;
  std::vector<char> labels_last_;      // per entry of labels_: assumed after the others
  const Term_* last_guard_ = nullptr;  // the negated label of the last formula, or null
  hsh::HashMap<dpll::Clause*, const Term_*> clause_formula_;
  hsh::HashMap<const Term_*, hsh::HashSet<dpll::Clause*>> formula_clauses_;
  bool core_valid_ = false;
  bool use_labels_;
  BooleanUnsatCoreExtractor* external_ = nullptr;
  // The labels' constants: never a symbol the user declared.
  FreshSymbols label_symbols_;
  // The label constant of each entry index once made: a name freed by a
  // pop comes back as the same constant.
  std::vector<const Term_*> label_terms_;
};

}  // namespace zolt

#endif
