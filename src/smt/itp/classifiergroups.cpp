// The atom classifier's groups of SAT variables and clauses, with the undo
// trail that takes back what was registered inside a backtrack point.

#include "smt/itp/classifier.h"

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"

#include <algorithm>

namespace zolt::itp {

// Keeps, per interpolation group, how often each SAT variable, clause and symbol was registered,
// and takes back what was registered since a backtrack point. While undo_trail_ is non-empty, the
// add methods append a cell describing how to undo each registration. push_backtrack_point puts
// the first marker there, so registrations made with no point open leave no record and no pop
// undoes them. A group holds one reference per clause registration, so counts and references
// change together. Changed registrations clear symbols_built_, because the query's symbol sets
// come from the groups.
AtomClassifier::~AtomClassifier() {
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    release_clauses(groups_[g]);
  }
}

void AtomClassifier::release_clauses(Group& g) {
  for (const auto& entry : g.clauses) {
    for (unsigned i = 0; i < entry.second; ++i) {
      release_clause(entry.first);
    }
  }
  g.clauses.clear();
}

void AtomClassifier::release_clause(const dpll::Clause* c) { dpll::Clause_release(const_cast<dpll::Clause*>(c)); }

TermManager* AtomClassifier::get_term_manager() const { return dpll_ ? dpll_->get_term_manager() : mgr_; }

int AtomClassifier::new_group_index() {
  groups_.emplace_back();
  const int g = static_cast<int>(groups_.size()) - 1;
  if (!undo_trail_.empty()) {
    // A group made inside a backtrack point is emptied by its pop.
    UndoCell cell;
    // With atom left at -1 and a real group, this cell differs from the marker, whose group is -1
    // too; the pop looks for such cells to find the groups it must empty.
    cell.group = g;
    undo_trail_.push_back(cell);
  }
  return g;
}

// Runs before the callers change anything, so a throw leaves the groups as they were. With three
// groups and g = 5, need is 6 and groups 3 to 5 are made; unlike new_group_index this records no
// cell, so a pop undoes their registrations one by one.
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
  return g;
}

void AtomClassifier::update_symbols(std::size_t g, int a, bool add) {
  TermManager* mgr = get_term_manager();
  const Term_* t = dpll_ ? dpll_->term_of_var(a) : nullptr;
  if (!t || !mgr) {
    return;
  }
  // Only atoms proper count: the Tseitin connectives carry no symbols of
  // the formulas they name.
  const Symbol* s = t->get_symbol();
  if (s->get_output_type() != mgr->get_bool_type() || s == mgr->get_true_symbol() || s == mgr->get_false_symbol() ||
      s == mgr->get_and_symbol() || s == mgr->get_or_symbol() || s == mgr->get_not_symbol() ||
      s == mgr->get_iff_symbol()) {
    return;
  }
  auto& counts = groups_[g].symbols;
  for (const Symbol* sym : get_term_symbols(t)) {
    if (add) {
      ++counts[sym];
      continue;
    }
    // A symbol used by two registrations counts 2, then 1, and is then erased, so a key in the map
    // stands for a symbol still in use.
    auto it = counts.find(sym);
    if (it != counts.end() && --it->second == 0) {
      counts.erase(sym);
    }
  }
}

void AtomClassifier::do_add_atom(int var, int g, bool pre) {
  g = resolve_group(g, "No interpolation group for atom: ", std::to_string(var));
  // A pre-registration holds a variable that has no term yet without
  // counting it: the registration that follows is the one a pop takes
  // back, and the one that counts its symbols.
  unsigned& count = groups_[static_cast<std::size_t>(g)].atoms[var];
  // A pre-registered variable sits in the map with count 0, which has_atom already accepts; the
  // registration that follows makes it 1, and undoing that erases the entry.
  if (!pre) {
    ++count;
    update_symbols(static_cast<std::size_t>(g), var, true);
  }
  symbols_built_ = false;
  if (!pre && !undo_trail_.empty()) {
    UndoCell cell;
    cell.atom = var;
    cell.group = g;
    undo_trail_.push_back(cell);
  }
}

void AtomClassifier::add_atom_to_same_groups(int var, int other) {
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    if (groups_[g].atoms.find(other) != groups_[g].atoms.end()) {
      add_atom(var, static_cast<int>(g));
    }
  }
  symbols_built_ = false;
}

void AtomClassifier::add_clause(const dpll::Clause* c, int g) {
  std::string what;
  if (g < 0 && current_group_ < 0) {
    for (dpll::Lit l : *c) {
      what.append(what.empty() ? "" : " ").append(dpll::sign(l) ? "-" : "").append(std::to_string(dpll::var(l)));
    }
  }
  g = resolve_group(g, "No interpolation group for clause: ", what);
  // Taken after resolve_group, so a missing group leaks no reference, and once per registration to
  // match the count below.
  const_cast<dpll::Clause*>(c)->inc_ref();
  ++groups_[static_cast<std::size_t>(g)].clauses[c];
  symbols_built_ = false;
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

void AtomClassifier::reset_group(int g) {
  Group& group = groups_.at(static_cast<std::size_t>(g));
  // Must precede the assignment, which discards the counts that say how many references to give
  // back.
  release_clauses(group);
  group = Group();
  symbols_built_ = false;
}

bool AtomClassifier::has_atom(int var) const {
  if (var == -1) {
    return false;
  }
  for (const Group& g : groups_) {
    if (g.atoms.find(var) != g.atoms.end()) {
      return true;
    }
  }
  return false;
}

bool AtomClassifier::has_atom(const Term_* t) const { return has_atom(dpll_ ? dpll_->proxy_for_term(t) : -1); }

bool AtomClassifier::has_atom(int var, int g) const {
  return var != -1 && g >= 0 && static_cast<std::size_t>(g) < groups_.size() &&
         groups_[static_cast<std::size_t>(g)].atoms.find(var) != groups_[static_cast<std::size_t>(g)].atoms.end();
}

bool AtomClassifier::has_clause(const dpll::Clause* c, int g) const {
  return g >= 0 && static_cast<std::size_t>(g) < groups_.size() &&
         groups_[static_cast<std::size_t>(g)].clauses.find(c) != groups_[static_cast<std::size_t>(g)].clauses.end();
}

void AtomClassifier::push_backtrack_point() {
  // The marker: no atom, no group.
  undo_trail_.push_back(UndoCell());
  symbols_built_ = false;
}

void AtomClassifier::pop_backtrack_point() {
  // Groups made since the marker are emptied whole, the rest record by record.
  hsh::HashSet<int> fresh;
  // A group's creation cell lies below the records made in it, so popping from the back would meet
  // those records before learning that the group is new; hence this separate pass.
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
    reset_group(g);
  }
  while (!undo_trail_.empty()) {
    const UndoCell cell = undo_trail_.back();
    undo_trail_.pop_back();
    if (cell.is_atom && cell.atom == -1 && cell.group == -1) {
      break;
    }
    // reset_group has already given back this group's clause references; undoing the record as
    // well would release them twice.
    if (cell.group >= 0 && fresh.count(cell.group)) {
      continue;
    }
    Group& group = groups_[static_cast<std::size_t>(std::max(cell.group, 0))];
    if (!cell.is_atom) {
      auto it = group.clauses.find(cell.clause);
      if (it != group.clauses.end() && --it->second == 0) {
        group.clauses.erase(cell.clause);
      }
      release_clause(cell.clause);
    } else if (cell.atom != -1 && cell.group >= 0) {
      auto it = group.atoms.find(cell.atom);
      // A count of 0 is a mere pre-registration and is erased without decrementing, since the
      // unsigned count would wrap.
      if (it != group.atoms.end() && (it->second == 0 || --it->second == 0)) {
        group.atoms.erase(cell.atom);
      }
      // Reads the atom's term from the engine again, so the pop must run while the engine still
      // maps the variable to the term that was counted.
      update_symbols(static_cast<std::size_t>(cell.group), cell.atom, false);
    } else if (cell.atom != -1) {
      btpoint_atoms_.erase(cell.atom);
    }
  }
  symbols_built_ = false;
}

void AtomClassifier::gc(bool clauses) {
  symbols_built_ = false;
  A_symbols_.clear();
  B_symbols_.clear();
  atom_colors_.clear();
  if (!clauses) {
    return;
  }
  // A clause whose references are all the groups' was deleted by the
  // engine.
  hsh::HashMap<const dpll::Clause*, unsigned> held;
  // A clause registered twice in one group and once in another is held 3 times; a ref_count of 3
  // then means that nobody else refers to it.
  for (const Group& g : groups_) {
    for (const auto& entry : g.clauses) {
      held[entry.first] += entry.second;
    }
  }
  for (Group& g : groups_) {
    std::vector<const dpll::Clause*> dead;
    for (const auto& entry : g.clauses) {
      if (entry.first->ref_count() == held[entry.first]) {
        dead.push_back(entry.first);
      }
    }
    for (const dpll::Clause* c : dead) {
      for (unsigned i = g.clauses[c]; i > 0; --i) {
        // Falls in step with the reference count, so a later group holding the same clause still
        // finds the two equal and drops it too.
        --held[c];
        release_clause(c);
      }
      g.clauses.erase(c);
    }
  }
}

}  // namespace zolt::itp
