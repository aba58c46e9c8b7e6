// The engine's clause sink: terms to engine literals, clauses to the engine.

#include "smt/dpll/dpllclausesink.h"

#include "smt/terms/polaritychecker.h"
#include "smt/terms/termmanager.h"

namespace zolt {

DpllClauseSink::DpllClauseSink(TermManager* mgr, DpllSolver* dpll, PolarityChecker* polarity, bool lemma_lifting)
    : mgr_(mgr), dpll_(dpll), polarity_(polarity), lemma_lifting_(lemma_lifting) {}

DpllClauseSink::~DpllClauseSink() {
  if (detached_) {
    dpll::Clause_release(detached_);
  }
}

void DpllClauseSink::begin_clause(bool) {
  lits_.clear();
  ++clauses_;
}

int DpllClauseSink::variable(const Term_* atom) {
  int v = -1;
  if (dpll_->make_proxy(atom, &v) && polarity_) {
    ++vars_;
    if (dpll_->get_config()->branching_initial_phase == 2) {
      // By the atom's recorded polarity: false when it occurs only
      // positively, true otherwise.
      dpll_->set_initial_phase(v, (*polarity_)(atom) == POLARITY_POSITIVE ? l_False : l_True);
    }
  }
  dpll_->set_problem_var(v, true);
  return v;
}

void DpllClauseSink::add_literal(const Term_* term, bool negated) {
  while (term->get_symbol() == mgr_->get_not_symbol()) {
    term = term->get_child(0);
    negated = !negated;
  }
  lits_.push_back(dpll::mk_lit(variable(term), negated));
  ++literals_;
}

void DpllClauseSink::create_label(const Term_* term) { variable(term); }

dpll::Clause* DpllClauseSink::end_clause() {
  // The engine's own copy: add_clause_inplace may extend the buffer.
  std::vector<dpll::Lit> lits(lits_);
  dpll::Clause* c = dpll_->add_clause_inplace(lits, false, true);
  if (detached_) {
    dpll::Clause_release(detached_);
    detached_ = nullptr;
  }
  if (!c && lemma_lifting_) {
    // A unit or satisfied clause still belongs to its formula's group
    // for an outside core extractor, which must see every clause.
    detached_ = dpll::Clause_new(false, 0, lits_, false, false);
    return detached_;
  }
  return c;
}

}  // namespace zolt
