// The classifying clause sink.

#include "smt/itp/classifiersink.h"

#include "smt/dpll/dpllclausesink.h"
#include "smt/itp/classifier.h"
#include "smt/terms/termmanager.h"

namespace zolt::itp {

void AtomClassifierSink::begin_clause(bool b) { sink_->begin_clause(b); }

void AtomClassifierSink::create_label(const Term_* t) { sink_->create_label(t); }

void AtomClassifierSink::add_literal(const Term_* t, bool negated) {
  const Term_* atom = t;
  while (atom->get_symbol() == mgr_->get_not_symbol()) {
    atom = atom->get_child(0);
  }
  DpllSolver* dpll = sink_->get_dpll();
  const bool is_new = dpll->proxy_for_term(atom) == -1;
  if (is_new) {
    // Registered before the engine makes it, so a missing group fails
    // before anything is forwarded.
    classifier_->pre_add_atom(dpll->next_var(), -1);
  }
  sink_->add_literal(t, negated);
  const int v = dpll->proxy_for_term(atom);
  if (!is_new && classifier_->has_atom(v, classifier_->get_current_group())) {
    return;
  }
  // Now that the variable has its term, its symbols are counted.
  classifier_->add_atom(v, -1);
}

dpll::Clause* AtomClassifierSink::end_clause() {
  dpll::Clause* c = sink_->end_clause();
  if (c) {
    classifier_->add_clause(c, -1);
  }
  return c;
}

}  // namespace zolt::itp
