#ifndef ZOLT_DPLL_DPLLCLAUSESINK_H
#define ZOLT_DPLL_DPLLCLAUSESINK_H

// The sink through which clause converters hand clauses to the CDCL engine:
// a literal names a term, the sink gives the term its engine variable and
// collects the literal; ending the clause adds it to the engine.

#include "smt/dpll/dpllsolver.h"

#include <cstdint>
#include <vector>

namespace zolt {

class PolarityChecker;

class DpllClauseSink {
 public:
  // With lemma lifting, a clause the engine does not keep is still handed
  // back as a detached clause, so cores can name it.
  DpllClauseSink(TermManager* mgr, DpllSolver* dpll, PolarityChecker* polarity, bool lemma_lifting);
  virtual ~DpllClauseSink();
  DpllClauseSink(const DpllClauseSink&) = delete;
  DpllClauseSink& operator=(const DpllClauseSink&) = delete;

  virtual void begin_clause(bool flag);
  // The clause the engine kept, or null; with lemma lifting, in place of
  // null a detached copy of its literals (creation number 0) that lives
  // until the next clause ends: whoever keeps it takes a reference.
  virtual dpll::Clause* end_clause();
  virtual void create_label(const Term_* term);
  virtual void add_literal(const Term_* term, bool negated);

  DpllSolver* get_dpll() const { return dpll_; }
  // The engine is unsatisfiable for good (a conflict under no backtrack
  // point, which no pop or clause removal undoes) and records no proof:
  // every clause written from now on is dropped unread.
  bool engine_refuted() const { return !dpll_->get_proof_logging() && dpll_->get_conflict_depth() == 0; }
  uint64_t num_clauses() const { return clauses_; }
  uint64_t num_vars() const { return vars_; }
  uint64_t num_literals() const { return literals_; }

 private:
  // The engine variable of an atom, made when it has none.
  int variable(const Term_* atom);

  TermManager* mgr_;
  DpllSolver* dpll_;
  PolarityChecker* polarity_;
  bool lemma_lifting_;
  std::vector<dpll::Lit> lits_;
  dpll::Clause* detached_ = nullptr;
  uint64_t clauses_ = 0;
  uint64_t vars_ = 0;
  uint64_t literals_ = 0;
};

}  // namespace zolt

#endif
