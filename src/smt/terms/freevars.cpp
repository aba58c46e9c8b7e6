/*
 * Computes free variables from the leaves up: the post-order visit builds a term's set from those
 * its children already have in the shared result map. get_free_variable_map reuses that walk and
 * copies each set into a vector.
 */
#include "smt/terms/freevars.h"

#include "smt/terms/termvisitor.h"

namespace zolt {

int FreeVariableVisitorCallback::visit(const Term_* t, bool preorder) {
  if (result_.count(t)) {
    return 1;
  }
  if (preorder) {
    return 2;
  }
  scratch_.clear();
  const Symbol* s = t->get_symbol();
  if (manager_->is_variable(s)) {
    scratch_.insert(s);
  } else if (manager_->is_quantifier(s)) {
    auto body = result_.find(t->get_child(1));
    if (body != result_.end()) {
      for (const Symbol* v : body->second) {
        scratch_.insert(v);
      }
    }
    // Erased after the body's set is merged: a body with x and y under a quantifier over x leaves
    // just y.
    scratch_.erase(t->get_child(0)->get_symbol());
  } else {
    for (const Term_* c : *t) {
      auto it = result_.find(c);
      if (it != result_.end()) {
        for (const Symbol* v : it->second) {
          scratch_.insert(v);
        }
      }
    }
  }
  // A closed term gets no entry, so for a subterm of t a missing key means no free variables.
  if (!scratch_.empty()) {
    result_[t] = scratch_;
  }
  return 2;
}

TermManager::FreeVariableSetMap TermManager::get_free_variable_set_map(const Term_* t) {
  FreeVariableSetMap result;
  FreeVariableVisitorCallback callback(result, this);
  TermVisitor<FreeVariableVisitorCallback> visitor(&callback, true);
  visitor.visit(t, false);
  return result;
}

TermManager::FreeVariableMap TermManager::get_free_variable_map(const Term_* t) {
  FreeVariableMap lists;
  for (const auto& entry : get_free_variable_set_map(t)) {
    std::vector<const Symbol*>& list = lists[entry.first];
    list.assign(entry.second.begin(), entry.second.end());
  }
  return lists;
}

}  // namespace zolt
