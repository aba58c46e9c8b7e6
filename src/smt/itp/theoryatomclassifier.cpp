// The theory atom classifier: the sides of the terms and symbols of one
// lemma, chosen by the atom classifier's groups, and the status of a term
// by the symbols it is built from; and the map of split mixed equalities.

#include "smt/itp/theoryatomclassifier.h"

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theoryeqpropagator.h"
#include "smt/itp/classifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termstream.h"

#include <algorithm>
#include <iostream>

namespace zolt::itp {

namespace {

// Sorts the terms and symbols of a lemma into an A and a B set, then answers status queries by
// membership in those sets. Atoms and clauses have to be added first, since a query sees just what
// has been added so far. Adding and classifying both walk terms with one shared stack and visited
// set, so no walk may start while another is running. The equality map at the end records how
// mixed equalities are split and passes both halves to the classifier attached to it.
int status_of(bool in_a, bool in_b) {
  using C = TheoryAtomClassifier;
  // Membership alone never gives AB_MIXED: in both sets is AB_COMMON, in neither is UNKNOWN.
  return in_a && in_b ? C::AB_COMMON : in_a ? C::A_LOCAL : in_b ? C::B_LOCAL : C::UNKNOWN;
}

// The SAT variable of a term, -1 for none.
int var_of(const AtomClassifier* c, const Term_* t) {
  // A missing classifier or solver also gives -1, so add_A_atom and add_B_atom then fill just
  // their own sets.
  return c && c->get_dpll() ? c->get_dpll()->proxy_for_term(t) : -1;
}

// Null when there is no classifier or solver; the callers test for it before using the term.
const Term_* term_of(const AtomClassifier* c, int var) {
  return c && c->get_dpll() ? c->get_dpll()->term_of_var(var) : nullptr;
}

}  // namespace

// The classifier is dereferenced here, so it must not be null. The virtual calls in the body run
// this class's own versions, even when a derived object is being built.
TheoryAtomClassifier::TheoryAtomClassifier(AtomClassifier* c) : classifier_(c), mgr_(c->get_term_manager()) {
  if (mgr_) {
    add_A_atom(mgr_->get_true_term());
    add_B_atom(mgr_->get_true_term());
  }
}

// Without a term manager no term counts as an if-then-else, and the walks enter the children of
// every term.
bool TheoryAtomClassifier::is_ite(const Term_* t) const { return mgr_ && mgr_->is_term_ite(t->get_symbol()); }

// Walks with an explicit stack, and visited_ makes a shared subterm expand once: f(x, x) adds the
// terms f(x, x) and x and the symbols f and x. The symbol of an if-then-else is not recorded by
// its visit, which is why other methods look such a term up in the term sets.
void TheoryAtomClassifier::do_add_term(const Term_* t, hsh::HashSet<const Symbol*>& symbols,
                                       hsh::HashSet<const Term_*>& terms) const {
  visited_.clear();
  term_stack_.assign(1, t);
  while (!term_stack_.empty()) {
    const Term_* u = term_stack_.back();
    term_stack_.pop_back();
    if (!visited_.insert(u).second) {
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
      term_stack_.push_back(c);
    }
  }
}

void TheoryAtomClassifier::add_A_atom(const Term_* t) {
  do_add_term(t, A_symbols_, A_terms_);
  // The Boolean side must see the atom on the same side.
  if (const int v = var_of(classifier_, t); v != -1) {
    classifier_->add_temporary_A_atom(v);
  }
}

// A term given to both add_A_atom and add_B_atom sits in both sets and so becomes AB_COMMON.
void TheoryAtomClassifier::add_B_atom(const Term_* t) {
  do_add_term(t, B_symbols_, B_terms_);
  if (const int v = var_of(classifier_, t); v != -1) {
    classifier_->add_temporary_B_atom(v);
  }
}

// Fills the local sets only; unlike add_A_atom and add_B_atom it registers no temporary atom. With
// a null list, as add_atom passes, a mixed atom leaves no trace.
void TheoryAtomClassifier::do_add_atom(int var, std::vector<const Term_*>* mixed) {
  const Term_* t = term_of(classifier_, var);
  if (!t) {
    return;
  }
  // B wins when the groups put the atom on both sides.
  bool to_b = classifier_->atom_is_of_B(var);
  bool to_a = !to_b && classifier_->atom_is_of_A(var);
  // Purity is asked only when the groups give no side. An atom pure for both goes to B: both flags
  // true give to_b true and to_a false.
  if (!to_a && !to_b) {
    const bool a_pure = classifier_->term_is_A_pure(t);
    const bool b_pure = classifier_->term_is_B_pure(t);
    to_b = b_pure;
    to_a = a_pure && !b_pure;
  }
  if (to_b) {
    do_add_term(t, B_symbols_, B_terms_);
  } else if (to_a) {
    do_add_term(t, A_symbols_, A_terms_);
  } else if (mixed) {
    // The list receives the atom itself and its subterms; an if-then-else is listed, but its
    // branches are not.
    visited_.clear();
    term_stack_.assign(1, t);
    while (!term_stack_.empty()) {
      const Term_* u = term_stack_.back();
      term_stack_.pop_back();
      if (!visited_.insert(u).second) {
        continue;
      }
      mixed->push_back(u);
      if (!is_ite(u)) {
        for (const Term_* c : *u) {
          term_stack_.push_back(c);
        }
      }
    }
  }
}

// True if either side knows the term. Ordinary terms are tested by their top symbol, so after f(x)
// was added f(y) counts as known as well.
bool TheoryAtomClassifier::known_to_a_side(const Term_* t) const {
  if (is_ite(t)) {
    return A_terms_.count(t) || B_terms_.count(t);
  }
  return A_symbols_.count(t->get_symbol()) || B_symbols_.count(t->get_symbol());
}

void TheoryAtomClassifier::add_clause(const dpll::Clause& clause, bool with_interface_equalities) {
  const auto& btpoints = classifier_->get_btpoint_atoms();
  std::vector<const Term_*> mixed;
  for (dpll::Lit l : clause) {
    // Atoms of backtrack points are left out here and in the equality pass below.
    if (!btpoints.count(dpll::var(l))) {
      do_add_atom(dpll::var(l), &mixed);
    }
  }
  // The subterms of mixed atoms that both sides may use become common, so
  // that the theory sees them as shared.
  std::sort(mixed.begin(), mixed.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  // The order matters: each term added here can make known_to_a_side true for later ones. Sorting
  // by id keeps the result independent of the order of the literals.
  for (const Term_* u : mixed) {
    // A term that a side already knows keeps its status instead of being widened to common.
    if (known_to_a_side(u)) {
      continue;
    }
    if (classifier_->term_is_A_pure(u) && classifier_->term_is_B_pure(u)) {
      do_add_term(u, A_symbols_, A_terms_);
      do_add_term(u, B_symbols_, B_terms_);
    }
  }
  if (!with_interface_equalities || !mgr_) {
    return;
  }
  // Runs after all atoms are placed. Negated literals are skipped, so only equalities that occur
  // positively are split.
  for (dpll::Lit l : clause) {
    const int v = dpll::var(l);
    if (btpoints.count(v) || dpll::sign(l)) {
      continue;
    }
    const Term_* t = term_of(classifier_, v);
    if (t && mgr_->is_equality(t->get_symbol())) {
      add_mixed_interface_equality(v);
    }
  }
}

bool TheoryAtomClassifier::add_mixed_interface_equality(int var) {
  const Term_* t = term_of(classifier_, var);
  if (!t || !mgr_ || !mgr_->is_equality(t->get_symbol()) || t->get_arity() != 2) {
    return false;
  }
  // Atoms with a side of their own, by group or by purity, were already placed whole by
  // do_add_atom and are not split.
  if (classifier_->atom_is_of_A(var) || classifier_->atom_is_of_B(var)) {
    return false;
  }
  if (classifier_->term_is_A_pure(t) || classifier_->term_is_B_pure(t)) {
    return false;
  }
  const Term_* x = t->get_child(0);
  const Term_* y = t->get_child(1);
  // For b = a, where only a is A-pure, the swap makes x = a and y = b, so a goes to A and b to B.
  if (!classifier_->term_is_A_pure(x)) {
    std::swap(x, y);
  }
  // Only the two children are added; the equality itself enters neither term set.
  do_add_term(x, A_symbols_, A_terms_);
  do_add_term(y, B_symbols_, B_terms_);
  return true;
}

// Looks up the term itself without a walk, so a term that was never added is UNKNOWN even if all
// its symbols are known.
int TheoryAtomClassifier::classify_atom(const Term_* t) const {
  return status_of(A_terms_.count(t), B_terms_.count(t));
}

int TheoryAtomClassifier::classify_symbol(const Symbol* s) const {
  return status_of(A_symbols_.count(s), B_symbols_.count(s));
}

// Each flag stays true while every subterm visited so far fits its side. With f common, x only in
// A and y only in B, f(x, y) loses all_b at x and all_a at y and ends as AB_MIXED.
int TheoryAtomClassifier::classify(const Term_* t, bool strict) const {
  bool all_a = true, all_b = true;
  visited_.clear();
  term_stack_.assign(1, t);
  while (!term_stack_.empty()) {
    const Term_* u = term_stack_.back();
    term_stack_.pop_back();
    if (!visited_.insert(u).second) {
      continue;
    }
    // Both start true, so an interpreted symbol skipped in non-strict mode restricts neither side.
    bool in_a = true, in_b = true;
    if (is_ite(u)) {
      in_a = A_terms_.count(u) != 0;
      in_b = B_terms_.count(u) != 0;
    } else {
      if (strict || !mgr_ || !mgr_->is_interpreted(u->get_symbol())) {
        in_a = A_symbols_.count(u->get_symbol()) != 0;
        in_b = B_symbols_.count(u->get_symbol()) != 0;
      }
      for (const Term_* c : *u) {
        term_stack_.push_back(c);
      }
    }
    // One subterm that neither side knows decides the whole term, even if the others would have
    // made it AB_MIXED.
    if (!in_a && !in_b) {
      term_stack_.clear();
      return UNKNOWN;
    }
    all_a = all_a && in_a;
    all_b = all_b && in_b;
  }
  return all_a && all_b ? AB_COMMON : all_a ? A_LOCAL : all_b ? B_LOCAL : AB_MIXED;
}

// The order of the tests sets the priority: AB_MIXED wins over UNKNOWN, and AB_COMMON yields to
// the other status. A_LOCAL with B_LOCAL falls through to UNKNOWN, not to AB_MIXED.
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

// Only the sets of the copy are exchanged. The atom classifier is shared and keeps its own sides,
// so questions put to it directly are not flipped.
TheoryAtomClassifier TheoryAtomClassifier::flip() const {
  TheoryAtomClassifier out(*this);
  std::swap(out.A_symbols_, out.B_symbols_);
  std::swap(out.A_terms_, out.B_terms_);
  return out;
}

void TheoryAtomClassifier::debug_dump(std::ostream& out) const {
  auto side = [&](const hsh::HashSet<const Symbol*>& symbols, const hsh::HashSet<const Term_*>& terms, char name) {
    out << "SYMBOLS OF " << name << ":\n";
    for (const Symbol* s : symbols) {
      out << "  " << s->get_name() << "\n";
    }
    out << "TERMS OF " << name << ":\n";
    for (const Term_* t : terms) {
      out << "  <" << t->get_id() << ">  " << t->to_str() << "\n";
    }
  };
  out << "BEGIN TCLASSIFIER DUMP\n";
  side(A_symbols_, A_terms_, 'A');
  out << "\n";
  side(B_symbols_, B_terms_, 'B');
  out << "END TCLASSIFIER DUMP" << std::endl;
}

void TheoryAtomClassifier::debug_dump() const { debug_dump(std::cout); }

EqItpMap::EqItpMap(TermManager* mgr) : mgr_(mgr), simplifier_(mgr) {}

// Needs an attached classifier; both callers check for one. C_term takes part in both halves,
// which is how it comes to be known to both sides.
void EqItpMap::tell_classifier(const EqItpInfo& info) {
  classifier_->add_A_atom(make_interface_equality(mgr_, info.A_term, info.C_term));
  classifier_->add_B_atom(make_interface_equality(mgr_, info.B_term, info.C_term));
}

// Without a classifier the entry just waits in the map until set_classifier replays it. Replacing
// an entry does not withdraw halves already given to the classifier.
void EqItpMap::insert(const Term_* eq, const EqItpInfo& info) {
  map_[eq] = info;
  if (classifier_) {
    tell_classifier(info);
  }
}

// The pointer is kept but not owned, and it is compared by address. Detach with null before the
// classifier dies, or a new one at the same address would be taken for the old and get no replay.
void EqItpMap::set_classifier(TheoryAtomClassifier* c) {
  if (c == classifier_) {
    return;
  }
  classifier_ = c;
  if (c) {
    for (const auto& entry : map_) {
      tell_classifier(entry.second);
    }
  }
}

void EqItpMap::debug_dump(std::ostream& out) const {
  out << "BEGING EQ ITP MAP\n";
  for (const auto& entry : map_) {
    out << outshallowterm(mgr_, entry.first) << " ->"
        << "\n    A: " << outshallowterm(mgr_, entry.second.A_term)
        << "\n    B: " << outshallowterm(mgr_, entry.second.B_term)
        << "\n    C: " << outshallowterm(mgr_, entry.second.C_term) << "\n";
  }
  out << "END EQ ITP MAP" << std::endl;
}

}  // namespace zolt::itp
