// The classifier of atoms by interpolation group.

#include "smt/itp/classifier.h"

#include "smt/terms/termmanager.h"

namespace zolt::itp {

int AtomClassifier::new_group_index() {
  groups_.emplace_back();
  const int g = static_cast<int>(groups_.size()) - 1;
  if (!undo_trail_.empty()) {
    // A group made inside a backtrack point is emptied by its pop.
    UndoCell cell;
    cell.group = g;
    undo_trail_.push_back(cell);
  }
  return g;
}

void AtomClassifier::add_atom_term(const Term_* atom, int g) {
  if (g < 0) {
    g = current_group_;
  }
  if (g < 0) {
    return;
  }
  if (static_cast<std::size_t>(g) >= groups_.size()) {
    groups_.resize(static_cast<std::size_t>(g) + 1);
  }
  // Each distinct subterm's symbol once per registration.
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> todo{atom};
  hsh::HashSet<const Symbol*> symbols;
  while (!todo.empty()) {
    const Term_* t = todo.back();
    todo.pop_back();
    if (!seen.insert(t).second) {
      continue;
    }
    symbols.insert(t->get_symbol());
    for (const Term_* c : *t) {
      todo.push_back(c);
    }
  }
  for (const Symbol* s : symbols) {
    ++groups_[static_cast<std::size_t>(g)][s];
  }
}

bool AtomClassifier::term_is_pure(const Term_* t, const hsh::HashMap<const Symbol*, unsigned>& symbols,
                                  bool strict) const {
  hsh::HashSet<const Term_*> seen;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* x = todo.back();
    todo.pop_back();
    if (!seen.insert(x).second) {
      continue;
    }
    const Symbol* s = x->get_symbol();
    const bool ignored = !strict && mgr_ && mgr_->is_interpreted(s);
    if (!ignored && symbols.find(s) == symbols.end()) {
      return false;
    }
    for (const Term_* c : *x) {
      todo.push_back(c);
    }
  }
  return true;
}

std::vector<int> AtomClassifier::get_compatible_groups(const Term_* t, bool strict) {
  std::vector<int> out;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (term_is_pure(t, groups_[g], strict)) {
      out.push_back(static_cast<int>(g));
    }
  }
  return out;
}

}  // namespace zolt::itp
