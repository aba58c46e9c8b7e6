// The atom classifier's view of one interpolation query: the A and B
// symbol sets and atom colours, the sides of clauses and atoms, and the
// purity of terms in the query's sides and in single groups.

#include "smt/itp/classifier.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"

#include <algorithm>
#include <iostream>

namespace zolt::itp {

// Decides to which side of an interpolation query clauses, atoms and terms belong: A is the groups
// in A_groups_, B is all other groups. Choosing the A groups rebuilds cached symbol sets and atom
// colours, and while symbols_built_ holds the side queries for atoms and symbols read these caches
// instead of scanning the groups. Questions about terms walk the subterms and test each symbol
// against a side or a single group. Those walks reuse member buffers even in const methods, so
// they must not be nested or run concurrently on one classifier.
bool AtomClassifier::is_interpreted(const Symbol* s) const {
  const TermManager* mgr = get_term_manager();
  return mgr && mgr->is_interpreted(s);
}

namespace {

// Whether a group's atoms use a symbol.
auto in_group(const AtomClassifier::Group& g) {
  // The lambda keeps a reference to g, so it must not outlive the group or a resize of groups_.
  return [&g](const Symbol* s) { return g.symbols.find(s) != g.symbols.end(); };
}

}  // namespace

// Temporary marks are consulted before colours and groups. Since build_symbols_sets calls this,
// marks have to be set after the A side is chosen.
void AtomClassifier::clear_temporary_atoms() {
  temporary_A_atoms_.clear();
  temporary_B_atoms_.clear();
}

// Not the opposite of is_of_B: a clause held by groups on both sides is of A and of B.
bool AtomClassifier::is_of_A(const dpll::Clause* c) const {
  for (int g : A_groups_) {
    if (has_clause(c, g)) {
      return true;
    }
  }
  return false;
}

bool AtomClassifier::is_of_B(const dpll::Clause* c) const {
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (!in_A_groups(g) && has_clause(c, static_cast<int>(g))) {
      return true;
    }
  }
  return false;
}

bool AtomClassifier::atom_is_of_A(int var) const {
  if (temporary_A_atoms_.count(var)) {
    return true;
  }
  if (symbols_built_) {
    // Bit 1 is the A colour. A variable outside the table has no colour and gets false without a
    // look at the groups.
    return var >= 0 && static_cast<std::size_t>(var) < atom_colors_.size() && (atom_colors_[var] & 1);
  }
  // Stale colours: the groups answer.
  for (int g : A_groups_) {
    if (has_atom(var, g)) {
      return true;
    }
  }
  return false;
}

bool AtomClassifier::atom_is_of_B(int var) const {
  if (temporary_B_atoms_.count(var)) {
    return true;
  }
  if (symbols_built_) {
    // Bit 2 is the B colour. With A = {0}, an atom in groups 0 and 1 has colour 1 | 2 = 3 and
    // belongs to both sides.
    return var >= 0 && static_cast<std::size_t>(var) < atom_colors_.size() && (atom_colors_[var] & 2);
  }
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (!in_A_groups(g) && has_atom(var, static_cast<int>(g))) {
      return true;
    }
  }
  return false;
}

// Indices outside groups_ are dropped, not created: with three groups, {-1, 0, 2, 7} gives A = {0,
// 2}.
void AtomClassifier::set_A_groups(const std::vector<int>& groups) {
  A_groups_.clear();
  for (int g : groups) {
    if (g >= 0 && static_cast<std::size_t>(g) < groups_.size()) {
      A_groups_.insert(g);
    }
  }
  build_symbols_sets();
}

// Makes groups 0 to f the A side and creates missing ones empty. With two groups and f = 3,
// groups_ grows to four and B has no group; a negative f leaves A empty.
void AtomClassifier::set_frontier(int f) {
  A_groups_.clear();
  if (f >= 0 && static_cast<std::size_t>(f) >= groups_.size()) {
    groups_.resize(static_cast<std::size_t>(f) + 1);
  }
  for (int g = 0; g <= f; ++g) {
    A_groups_.insert(g);
  }
  build_symbols_sets();
}

void AtomClassifier::build_symbols_sets() {
  A_symbols_.clear();
  B_symbols_.clear();
  // The table covers the variables the engine has now, and assign also wipes the colours of the
  // previous split. Without an engine it is empty.
  atom_colors_.assign(dpll_ ? static_cast<std::size_t>(dpll_->next_var()) : 0, 0);
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const bool a = in_A_groups(g);
    auto& symbols = a ? A_symbols_ : B_symbols_;
    for (const auto& entry : groups_[g].symbols) {
      symbols.insert(entry.first);
    }
    const char colour = a ? 1 : 2;
    for (const auto& entry : groups_[g].atoms) {
      const int var = entry.first;
      // Pre-registered variables the engine has not made yet have no
      // colour; the groups still hold them.
      if (var >= 0 && static_cast<std::size_t>(var) < atom_colors_.size()) {
        // Or-ing keeps the colour given by an earlier group, so an atom shared by both sides keeps
        // both bits.
        atom_colors_[static_cast<std::size_t>(var)] |= colour;
      }
    }
  }
  clear_temporary_atoms();
  symbols_built_ = true;
}

// Unless strict, an interpreted symbol is common even if neither side uses it.
bool AtomClassifier::symbol_is_common(const Symbol* s, bool strict) const {
  if (!strict && is_interpreted(s)) {
    return true;
  }
  return side_has_symbol(s, true) && side_has_symbol(s, false);
}

// The result refers to a member that the next call overwrites, so a caller that needs it longer
// must copy it.
const hsh::HashSet<const Symbol*>& AtomClassifier::get_term_symbols(const Term_* t) {
  term_symbols_.clear();
  std::vector<const Term_*> visited;
  // visited is declared before this guard, so it is still alive when the guard is destroyed.
  const TermIdMap<bool>::Reset unmark{visit_marks_, visited};
  term_stack_.assign(1, t);
  while (!term_stack_.empty()) {
    const Term_* u = term_stack_.back();
    term_stack_.pop_back();
    // A shared subterm can be pushed several times before its first visit, as x in f(x, x), so the
    // mark is tested on popping.
    if (visit_marks_.get(u)) {
      continue;
    }
    visit_marks_.set(u, true);
    visited.push_back(u);
    term_symbols_.insert(u->get_symbol());
    for (const Term_* c : *u) {
      term_stack_.push_back(c);
    }
  }
  return term_symbols_;
}

// A term is pure when holds accepts each of its symbols; unless strict, interpreted symbols pass
// without being asked. The walk stops at the first rejected symbol. holds must not start another
// purity walk, which would overwrite the shared stack and seen set.
template <class Holds>
bool AtomClassifier::term_is_pure(const Term_* t, Holds holds, bool strict) const {
  // Each distinct subterm once: a walk of every path is exponential on
  // terms that share subterms.
  pure_seen_.clear();
  term_stack_.assign(1, t);
  while (!term_stack_.empty()) {
    const Term_* u = term_stack_.back();
    term_stack_.pop_back();
    if (!pure_seen_.insert(u).second) {
      continue;
    }
    const Symbol* s = u->get_symbol();
    if (!(!strict && is_interpreted(s)) && !holds(s)) {
      term_stack_.clear();
      return false;
    }
    for (const Term_* c : *u) {
      term_stack_.push_back(c);
    }
  }
  return true;
}

bool AtomClassifier::side_has_symbol(const Symbol* s, bool a) const {
  if (symbols_built_) {
    return (a ? A_symbols_ : B_symbols_).count(s) != 0;
  }
  // Sets made before the last registration, reset or pop may be stale:
  // the groups answer.
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (in_A_groups(g) == a && groups_[g].symbols.find(s) != groups_[g].symbols.end()) {
      return true;
    }
  }
  return false;
}

bool AtomClassifier::term_is_A_pure(const Term_* t) const {
  return term_is_pure(
      t, [this](const Symbol* s) { return side_has_symbol(s, true); }, false);
}

bool AtomClassifier::term_is_B_pure(const Term_* t) const {
  return term_is_pure(
      t, [this](const Symbol* s) { return side_has_symbol(s, false); }, false);
}

// B is tested first, so a term pure on both sides gives 1. The result is 0 for a term pure only in
// A and 2 for one pure in neither.
int AtomClassifier::get_term_status(const Term_* t) {
  if (term_is_B_pure(t)) {
    return 1;
  }
  return term_is_A_pure(t) ? 0 : 2;
}

// Indices come out in ascending order, and the list is empty when no single group holds all the
// symbols needed.
std::vector<int> AtomClassifier::get_compatible_groups(const Term_* t, bool strict) {
  std::vector<int> out;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (term_is_pure(t, in_group(groups_[g]), strict)) {
      out.push_back(static_cast<int>(g));
    }
  }
  return out;
}

// One and the same group must accept both terms: if a fits only group 0 and b only group 1, the
// answer is false.
bool AtomClassifier::are_compatible(const Term_* a, const Term_* b, bool strict) {
  for (const Group& g : groups_) {
    if (term_is_pure(a, in_group(g), strict) && term_is_pure(b, in_group(g), strict)) {
      return true;
    }
  }
  return false;
}

bool AtomClassifier::term_is_mixed(const Term_* t) const {
  // A term whose proxy variable is a registered atom is answered here, before any walk over its
  // subterms.
  if (dpll_ && has_atom(dpll_->proxy_for_term(t))) {
    return false;
  }
  int rejected = 0;
  for (const Group& g : groups_) {
    if (!term_is_pure(t, in_group(g), false) && ++rejected == 2) {
      return true;
    }
  }
  return false;
}

void AtomClassifier::debug_dump(std::ostream& out) const {
  out << "BEGIN CLASSIFIER DUMP\n";
  out << "A INDICES: ";
  for (int g : A_groups_) {
    out << g << " ";
  }
  out << "\nGROUPS:\n";
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    std::vector<int> atoms;
    for (const auto& entry : groups_[g].atoms) {
      atoms.push_back(entry.first);
    }
    // Sorting makes the listing independent of the order in which the container yields its atoms.
    std::sort(atoms.begin(), atoms.end());
    out << "#" << g << ": ";
    for (int a : atoms) {
      out << a << " ";
    }
    out << "\n";
  }
  out << "END CLASSIFIER DUMP" << std::endl;
}

void AtomClassifier::debug_dump() const { debug_dump(std::cout); }

}  // namespace zolt::itp
