// The atom classifier's groups of SAT variables and clauses, with the undo
// trail that takes back what was registered inside a backtrack point.

#include "smt/itp/classifier.h"

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"

namespace zolt::itp {

AtomClassifier::~AtomClassifier() {
  for (auto& clauses : group_clauses_) {
    for (const dpll::Clause* c : clauses) {
      release_clause(c);
    }
  }
}

void AtomClassifier::release_clause(const dpll::Clause* c) { dpll::Clause_release(const_cast<dpll::Clause*>(c)); }

int AtomClassifier::resolve_group(int g, const char* msg, const std::string& what) {
  if (g < 0) {
    g = current_group_;
  }
  if (g < 0) {
    throw error(std::string(msg).append(what));
  }
  const std::size_t need = static_cast<std::size_t>(g) + 1;
  if (groups_.size() < need) {
    groups_.resize(need);
  }
  if (group_atoms_.size() < groups_.size()) {
    group_atoms_.resize(groups_.size());
    group_clauses_.resize(groups_.size());
  }
  return g;
}

void AtomClassifier::count_atom_symbols(int g, int var, bool add) {
  const Term_* t = dpll_ ? dpll_->term_of_var(var) : nullptr;
  if (!t || !mgr_) {
    return;
  }
  const Symbol* s = t->get_symbol();
  if (t->get_symbol()->get_output_type() != mgr_->get_bool_type() || s == mgr_->get_true_symbol() ||
      s == mgr_->get_false_symbol() || s == mgr_->get_and_symbol() || s == mgr_->get_or_symbol() ||
      s == mgr_->get_not_symbol() || s == mgr_->get_iff_symbol()) {
    return;
  }
  if (add) {
    add_atom_term(t, g);
    return;
  }
  // The symbols the matching registration counted, counted down.
  hsh::HashSet<const Term_*> seen;
  hsh::HashSet<const Symbol*> symbols;
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* x = todo.back();
    todo.pop_back();
    if (seen.insert(x).second) {
      symbols.insert(x->get_symbol());
      for (const Term_* c : *x) {
        todo.push_back(c);
      }
    }
  }
  auto& counts = groups_[static_cast<std::size_t>(g)];
  for (const Symbol* sym : symbols) {
    auto it = counts.find(sym);
    if (it != counts.end() && --it->second == 0) {
      counts.erase(sym);
    }
  }
}

void AtomClassifier::do_add_atom(int var, int g, bool pre) {
  g = resolve_group(g, "No interpolation group for atom: ", std::to_string(var));
  group_atoms_[static_cast<std::size_t>(g)].insert(var);
  if (!pre) {
    count_atom_symbols(g, var, true);
    if (!undo_trail_.empty()) {
      UndoCell cell;
      cell.atom = var;
      cell.group = g;
      undo_trail_.push_back(cell);
    }
  }
}

void AtomClassifier::add_atom_to_same_groups(int var, int other) {
  for (std::size_t g = 0; g < group_atoms_.size(); ++g) {
    if (group_atoms_[g].count(other)) {
      add_atom(var, static_cast<int>(g));
    }
  }
}

void AtomClassifier::add_clause(const dpll::Clause* c, int g) {
  std::string what;
  if (g < 0 && current_group_ < 0) {
    for (dpll::Lit l : *c) {
      what.append(what.empty() ? "" : " ").append(dpll::sign(l) ? "-" : "").append(std::to_string(dpll::var(l)));
    }
  }
  g = resolve_group(g, "No interpolation group for clause: ", what);
  const_cast<dpll::Clause*>(c)->inc_ref();
  group_clauses_[static_cast<std::size_t>(g)].insert(c);
  if (!undo_trail_.empty()) {
    UndoCell cell;
    cell.clause = c;
    cell.group = g;
    cell.is_atom = false;
    undo_trail_.push_back(cell);
  }
}

void AtomClassifier::add_btpoint_atom(int var) {
  btpoint_atoms_.insert(var);
  if (!undo_trail_.empty()) {
    UndoCell cell;
    cell.atom = var;
    undo_trail_.push_back(cell);
  }
}

bool AtomClassifier::has_atom(int var) const {
  if (var == -1) {
    return false;
  }
  for (const auto& atoms : group_atoms_) {
    if (atoms.count(var)) {
      return true;
    }
  }
  return false;
}

bool AtomClassifier::has_atom(int var, int g) const {
  return var != -1 && g >= 0 && static_cast<std::size_t>(g) < group_atoms_.size() &&
         group_atoms_[static_cast<std::size_t>(g)].count(var) != 0;
}

bool AtomClassifier::has_clause(const dpll::Clause* c, int g) const {
  return g >= 0 && static_cast<std::size_t>(g) < group_clauses_.size() &&
         group_clauses_[static_cast<std::size_t>(g)].count(c) != 0;
}

void AtomClassifier::push_backtrack_point() {
  // The marker: no atom, no group.
  undo_trail_.push_back(UndoCell());
}

void AtomClassifier::pop_backtrack_point() {
  // Groups made since the marker are emptied whole, the rest record by record.
  hsh::HashSet<int> fresh;
  for (std::size_t i = undo_trail_.size(); i-- > 0;) {
    const UndoCell& cell = undo_trail_[i];
    if (cell.is_atom && cell.atom == -1 && cell.group == -1) {
      break;
    }
    if (cell.is_atom && cell.atom == -1) {
      fresh.insert(cell.group);
    }
  }
  for (int g : fresh) {
    const std::size_t gi = static_cast<std::size_t>(g);
    if (gi < group_clauses_.size()) {
      for (const dpll::Clause* c : group_clauses_[gi]) {
        release_clause(c);
      }
      group_clauses_[gi].clear();
      group_atoms_[gi].clear();
    }
    if (gi < groups_.size()) {
      groups_[gi].clear();
    }
  }
  while (!undo_trail_.empty()) {
    const UndoCell cell = undo_trail_.back();
    undo_trail_.pop_back();
    if (cell.is_atom && cell.atom == -1 && cell.group == -1) {
      break;
    }
    if (cell.group >= 0 && fresh.count(cell.group)) {
      continue;
    }
    if (!cell.is_atom) {
      group_clauses_[static_cast<std::size_t>(cell.group)].erase(cell.clause);
      release_clause(cell.clause);
    } else if (cell.atom != -1 && cell.group >= 0) {
      group_atoms_[static_cast<std::size_t>(cell.group)].erase(cell.atom);
      count_atom_symbols(cell.group, cell.atom, false);
    } else if (cell.atom != -1) {
      btpoint_atoms_.erase(cell.atom);
    }
  }
}

void AtomClassifier::set_A_groups(const std::vector<int>& groups) {
  A_groups_.clear();
  for (int g : groups) {
    if (g >= 0 && static_cast<std::size_t>(g) < groups_.size()) {
      A_groups_.insert(g);
    }
  }
}

}  // namespace zolt::itp
