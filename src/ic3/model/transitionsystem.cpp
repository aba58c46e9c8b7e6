// The transition system: the caller's model, and the visible terms and
// symbols kept up to date with every formula it is given.

#include "ic3/model/transitionsystem.h"

#include "smt/rewriting/termnormalizer.h"
#include "smt/terms/termvisitor.h"

namespace zolt::ic3 {

// Both formulas start as true, the neutral element of conjunction, so add_init and add_trans work
// before any set_init or set_trans, and an empty system constrains nothing.
TransitionSystem::TransitionSystem(TermManager* mgr)
    : mgr_(mgr), init_(mgr->get_true_term()), trans_(mgr->get_true_term()) {}

// The delegated constructor sets mgr_ before the normalizer takes it. Properties are passed on by
// formula and kind alone, so their status and witness start afresh. Inputs are not copied as a
// list; they appear only as visible variables of the terms that mention them.
TransitionSystem::TransitionSystem(ModelManager* mm) : TransitionSystem(mm->term_manager()) {
  TermNormalizer normalize(mgr_);
  for (const Term_* v : mm->statevars()) {
    add_state_var(v, mm->next(v));
  }
  set_init(normalize(mm->init_formula()));
  set_trans(normalize(mm->trans_formula()));
  for (const Property& p : mm->properties()) {
    add_property(normalize(p.formula), p.kind);
  }
  for (const Term_* p : mm->params()) {
    add_parameter(p);
  }
  for (const Term_* p : mm->predicates()) {
    add_predicate(p);
  }
  set_kzeno_time_var(mm->kzeno_time_var());
  for (std::size_t i = 0; i < mm->properties().size(); ++i) {
    // Properties were added in the manager's order above, so index i names the same property here.
    // A null bound means there is none to copy.
    if (const Term_* bound = mm->get_klive_data(i).bound) {
      add_kzeno_bound(i, bound);
    }
  }
  for (const auto& [var, preds] : mm->diverging_preds()) {
    for (const Term_* p : preds) {
      add_diverging_var_predicate(var, p);
    }
  }
}

void TransitionSystem::add_state_var(const Term_* cur, const Term_* next) {
  statevars_.emplace_back(cur, next);
  visible_vars_.insert(cur);
  visible_vars_.insert(next);
}

// Replaces the formula, while the visible sets only grow: variables of the replaced formula stay
// visible.
void TransitionSystem::set_init(const Term_* f) {
  init_ = f;
  update_visible_vars(f);
}

void TransitionSystem::add_init(const Term_* f) { set_init(mgr_->make_and(init_, f)); }

void TransitionSystem::set_trans(const Term_* f) {
  trans_ = f;
  update_visible_vars(f);
}

void TransitionSystem::add_trans(const Term_* f) { set_trans(mgr_->make_and(trans_, f)); }

void TransitionSystem::add_property(const Term_* f, Property::Kind k) {
  properties_.emplace_back(f, k);
  update_visible_vars(f);
}

void TransitionSystem::add_parameter(const Term_* p) {
  params_.push_back(p);
  visible_vars_.insert(p);
}

void TransitionSystem::add_predicate(const Term_* p) {
  predicates_.push_back(p);
  update_visible_vars(p);
}

// Null unsets the variable, though one set earlier stays visible.
void TransitionSystem::set_kzeno_time_var(const Term_* v) {
  kzeno_time_var_ = v;
  if (v != nullptr) {
    visible_vars_.insert(v);
  }
}

void TransitionSystem::add_kzeno_bound(uint64_t property_index, const Term_* bound) {
  kzeno_bounds_.emplace_back(property_index, bound);
  update_visible_vars(bound);
}

void TransitionSystem::add_diverging_var_predicate(const Term_* var, const Term_* pred) {
  diverging_[var].insert(pred);
}

void TransitionSystem::remove_properties() { properties_.clear(); }

void TransitionSystem::remove_predicates() { predicates_.clear(); }

void TransitionSystem::remove_kzeno_bounds() { kzeno_bounds_.clear(); }

// Two walks share scratch_ and marks_, each in its own scope so that the first visitor is gone
// before the second borrows marks_. For f(g(x)) = y with f and g uninterpreted, the first finds x
// and y, the second g(x) and then f(g(x)), and visible_ufs_ gains g and f.
void TransitionSystem::update_visible_vars(const Term_* t) {
  scratch_.clear();
  {
    VarsCollector<TrueVarsClassifier> vars(mgr_, &scratch_);
    TermVisitor<VarsCollector<TrueVarsClassifier>> walk(&vars, true, &marks_);
    walk.visit(t, true);
  }
  for (const Term_* v : scratch_) {
    visible_vars_.insert(v);
  }

  // Otherwise the variables of the first walk would be taken for applications below and their
  // symbols put into visible_ufs_.
  scratch_.clear();
  {
    UFCollector ufs(mgr_, &scratch_);
    TermVisitor<UFCollector> walk(&ufs, true, &marks_);
    walk.visit(t, true);
  }
  for (const Term_* a : scratch_) {
    visible_vars_.insert(a);
  }
  for (const Term_* a : scratch_) {
    visible_ufs_.insert(a->get_symbol());
  }
  scratch_.clear();
}

}  // namespace zolt::ic3
