// The evaluator of terms in the linear-arithmetic solver's model.

#include "smt/theory/na/linutils.h"

#include "smt/terms/termmanager.h"
#include "smt/theory/la/lasolverinterface.h"

namespace zolt::na {

ModelEvaluator::~ModelEvaluator() = default;

LinearModelEvaluator::LinearModelEvaluator(TermManager* mgr, LaSolverInterface* la) : mgr_(mgr), la_(la) {}

LinearModelEvaluator::~LinearModelEvaluator() { reset(); }

void LinearModelEvaluator::reset() { cache_.clear(); }

bool LinearModelEvaluator::get_model(const Term_* t, QNumber& value) {
  auto it = cache_.find(t);
  if (it != cache_.end()) {
    if (!it->second) {
      return false;
    }
    value = *it->second;
    return true;
  }
  QNumber v;
  bool known = mgr_->is_number(t->get_symbol(), &v);
  if (!known) {
    const Term_* n = la_->get_model_value(t);
    known = n && mgr_->is_number(n->get_symbol(), &v);
  }
  // A miss is remembered too: the solver is not asked again for this model.
  std::optional<QNumber>& slot = cache_[t];
  if (!known) {
    return false;
  }
  slot = v;
  value = v;
  return true;
}

lbool LinearModelEvaluator::cmp_model(const Term_* a, const Term_* b, Relation rel, bool absolute) {
  QNumber va, vb;
  // Through the virtual get_model, so that a derived evaluator's values count.
  if (!get_model(a, va) || !get_model(b, vb)) {
    return l_Undef;
  }
  if (absolute) {
    va = abs(va);
    vb = abs(vb);
  }
  bool holds;
  switch (rel) {
    case la::LinearTerm::LT:
      holds = va < vb;
      break;
    case la::LinearTerm::LE:
      holds = va <= vb;
      break;
    case la::LinearTerm::EQ:
      holds = va == vb;
      break;
    case la::LinearTerm::NEQ:
      holds = va != vb;
      break;
    case la::LinearTerm::GE:
      holds = va >= vb;
      break;
    case la::LinearTerm::GT:
      holds = va > vb;
      break;
    default:
      return l_Undef;
  }
  return holds ? l_True : l_False;
}

}  // namespace zolt::na
