// The theory atom classifier: the sides of the terms and symbols of one
// lemma, and the status of a term by the symbols it is built from.

#include "smt/itp/theoryatomclassifier.h"

#include "smt/dpll/theoryeqpropagator.h"
#include "smt/terms/termmanager.h"

namespace zolt::itp {

TheoryAtomClassifier::TheoryAtomClassifier(TermManager* mgr) : mgr_(mgr) {
  if (mgr_) {
    add_A_atom(mgr_->get_true_term());
    add_B_atom(mgr_->get_true_term());
  }
}

bool TheoryAtomClassifier::is_ite(const Term_* t) const { return mgr_ && mgr_->is_term_ite(t->get_symbol()); }

void TheoryAtomClassifier::do_add_term(const Term_* t, hsh::HashSet<const Symbol*>& symbols,
                                       hsh::HashSet<const Term_*>& terms) {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    terms.insert(u);
    // A term if-then-else is one unit: its branches may belong to
    // either side.
    if (is_ite(u)) {
      continue;
    }
    symbols.insert(u->get_symbol());
    for (const Term_* c : *u) {
      stack.push_back(c);
    }
  }
}

int TheoryAtomClassifier::classify_atom(const Term_* t) {
  const bool in_a = a_terms_.count(t) != 0, in_b = b_terms_.count(t) != 0;
  return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : UNKNOWN;
}

int TheoryAtomClassifier::classify_symbol(const Symbol* s) const {
  const bool in_a = a_symbols_.count(s) != 0, in_b = b_symbols_.count(s) != 0;
  return in_a && in_b ? AB_COMMON : in_a ? A_LOCAL : in_b ? B_LOCAL : UNKNOWN;
}

int TheoryAtomClassifier::classify(const Term_* t, bool strict) const {
  bool all_a = true, all_b = true;
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    bool in_a = true, in_b = true;
    if (is_ite(u)) {
      in_a = a_terms_.count(u) != 0;
      in_b = b_terms_.count(u) != 0;
    } else {
      if (strict || !mgr_ || !mgr_->is_interpreted(u->get_symbol())) {
        in_a = a_symbols_.count(u->get_symbol()) != 0;
        in_b = b_symbols_.count(u->get_symbol()) != 0;
      }
      for (const Term_* c : *u) {
        stack.push_back(c);
      }
    }
    if (!in_a && !in_b) {
      return UNKNOWN;
    }
    all_a = all_a && in_a;
    all_b = all_b && in_b;
  }
  return all_a && all_b ? AB_COMMON : all_a ? A_LOCAL : all_b ? B_LOCAL : AB_MIXED;
}

int TheoryAtomClassifier::get_common_status(int a, int b) {
  if (a == AB_MIXED || b == AB_MIXED) {
    return AB_MIXED;
  }
  if (a == UNKNOWN || b == UNKNOWN) {
    return UNKNOWN;
  }
  if (a == AB_COMMON) {
    return b;
  }
  if (b == AB_COMMON || a == b) {
    return a;
  }
  return UNKNOWN;
}

std::string TheoryAtomClassifier::to_str(int status) const {
  switch (status) {
    case A_LOCAL:
      return "A_LOCAL";
    case B_LOCAL:
      return "B_LOCAL";
    case AB_COMMON:
      return "AB_COMMON";
    case AB_MIXED:
      return "AB_MIXED";
    default:
      return "UNKNOWN";
  }
}

void EqItpMap::insert(const Term_* eq, const EqItpInfo& info) {
  map_[eq] = info;
  if (classifier_) {
    classifier_->add_A_atom(make_interface_equality(mgr_, info.t1, info.t3));
    classifier_->add_B_atom(make_interface_equality(mgr_, info.t2, info.t3));
  }
}

}  // namespace zolt::itp
