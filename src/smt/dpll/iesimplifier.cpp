// Canonical equality atoms between interface terms.
#include "smt/dpll/iesimplifier.h"

#include "smt/dpll/theoryeqpropagator.h"

namespace zolt {

InterfaceEqSimplifier::~InterfaceEqSimplifier() = default;

const Term_* InterfaceEqSimplifier::operator()(const Symbol* symbol, const std::vector<const Term_*>& args) {
  if (!mgr_->is_equality(symbol) || args.size() != 2) {
    return mgr_->do_make_term(symbol, args);
  }
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) {
    return mgr_->get_true_term();
  }
  QNumber va, vb;
  const bool na = mgr_->is_number(a->get_symbol(), &va);
  const bool nb = mgr_->is_number(b->get_symbol(), &vb);
  if (na && nb) {
    return va == vb ? mgr_->get_true_term() : mgr_->get_false_term();
  }
  const bool ia = mgr_->is_interpreted(a->get_symbol());
  const bool ib = mgr_->is_interpreted(b->get_symbol());
  std::vector<const Term_*> ordered{a, b};
  if ((ia && !na) || (ib && !nb) || (!ia && !ib)) {
    if (b->get_id() < a->get_id()) {
      std::swap(ordered[0], ordered[1]);
    }
  } else if (na) {
    // One side is a numeral, the other uninterpreted: numeral second.
    std::swap(ordered[0], ordered[1]);
  }
  return mgr_->do_make_term(symbol, ordered);
}

const Term_* make_interface_equality(TermManager* tm, const Term_* a, const Term_* b) {
  InterfaceEqSimplifier simp(tm);
  // The guards put the manager's own simplifier and switch back on every
  // path, an exception from make_equal (incompatible sorts) included.
  TermManager::SimplifierSwitch simplifier(*tm, &simp);
  TermManager::SimplifySwitch on(*tm, true);
  return tm->make_equal(a, b);
}

}  // namespace zolt
