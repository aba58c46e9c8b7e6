// The ghost filter: occurrence lists of told clauses, undone by backtrack
// point, and the ghost tests over the engine's assignment.
#include "smt/dpll/ghostfilter.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"

namespace zolt::dpll {

namespace {
constexpr GhostFilter::UndoInfo BTPOINT_MARK = 1;
}

GhostFilter::GhostFilter(DpllSolver* s, bool all) : solver(s), all_vars(all) {}

GhostFilter::~GhostFilter() {
  for (Clause* c : retracted_clauses) {
    Clause_release(c);
  }
  for (auto& list : occurrences) {
    for (Clause* c : list) {
      Clause_release(c);
    }
  }
}

bool GhostFilter::eligible(int v) const { return all_vars || (theory_manager && theory_manager->is_theory_var(v)); }

void GhostFilter::tell_clause(Clause* c) {
  bool recorded = false;
  for (Lit l : *c) {
    if (!eligible(var(l))) {
      continue;
    }
    if (static_cast<std::size_t>(l) >= occurrences.size()) {
      occurrences.resize(static_cast<std::size_t>(l) + 1);
    }
    occurrences[l].push_back(c);
    c->inc_ref();
    recorded = true;
  }
  if (recorded && !trail.empty()) {
    trail.push_back(reinterpret_cast<uintptr_t>(c) | 1u);
  }
}

void GhostFilter::retract_lemma(Clause* c) {
  witnesses.erase(c);
  // The reference taken here keeps the record alive until the pop that
  // matches the telling, which reads its address.
  bool extra = false;
  if (!trail.empty() && retracted_clauses.insert(c).second) {
    c->inc_ref();
    extra = true;
  }
  bool removed = false;
  for (Lit l : *c) {
    if (static_cast<std::size_t>(l) >= occurrences.size()) {
      continue;
    }
    std::vector<Clause*>& list = occurrences[l];
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] == c) {
        list[i] = list.back();
        list.pop_back();
        Clause_release(c);  // not the last reference: the caller holds one
        removed = true;
        break;
      }
    }
  }
  if (!removed && extra) {
    retracted_clauses.erase(c);
    Clause_release(c);
  }
}

void GhostFilter::push_backtrack_point() { trail.push_back(BTPOINT_MARK); }

void GhostFilter::set_never_ghost(int v) {
  // A record only for a new mark: popping a point must not take back a
  // mark made outside it, at level 0 or under an outer point.
  const bool added = never_ghost_vars.insert(v).second;
  if (added && !trail.empty()) {
    trail.push_back(static_cast<UndoInfo>(v) * 2);
  }
}

void GhostFilter::pop_backtrack_point() {
  while (!trail.empty()) {
    const UndoInfo u = trail.back();
    trail.pop_back();
    if (u == BTPOINT_MARK) {
      break;
    }
    if ((u & 1u) == 0) {
      never_ghost_vars.erase(static_cast<int>(u / 2));
      continue;
    }
    Clause* c = reinterpret_cast<Clause*>(u & ~UndoInfo(1));
    if (retracted_clauses.erase(c)) {
      Clause_release(c);
    } else {
      clauses_to_drop.insert(c);
    }
  }
  // Every occurrence list is read only when some clause leaves them.
  if (clauses_to_drop.empty()) {
    return;
  }
  for (Clause* c : clauses_to_drop) {
    witnesses.erase(c);
  }
  for (auto& list : occurrences) {
    std::size_t j = 0;
    for (Clause* c : list) {
      if (clauses_to_drop.count(c)) {
        Clause_release(c);
      } else {
        list[j++] = c;
      }
    }
    list.resize(j);
  }
  clauses_to_drop.clear();
}

bool GhostFilter::satisfied(const Clause* c) const {
  if (c->size() <= kShortClause) {
    for (Lit q : *c) {
      if (solver->value_lit(q) == l_True) {
        return true;
      }
    }
    return false;
  }
  // The literal found true last time mostly still is; the others are
  // read from there on, round the clause.
  uint32_t& witness = witnesses[c];
  const uint32_t n = c->size();
  const Lit* lits = c->begin();
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t i = (witness + k) % n;
    if (solver->value_lit(lits[i]) == l_True) {
      witness = i;
      return true;
    }
  }
  return false;
}

bool GhostFilter::is_ghost(int v) const {
  if (!eligible(v)) {
    return false;
  }
  if (!never_ghost_vars.empty() && never_ghost_vars.count(v)) {
    return false;
  }
  for (Lit l : {mk_lit(v, false), mk_lit(v, true)}) {
    if (static_cast<std::size_t>(l) >= occurrences.size()) {
      return true;
    }
    for (const Clause* c : occurrences[l]) {
      if (!satisfied(c)) {
        return false;
      }
    }
  }
  return true;
}

bool GhostFilter::is_ghost(Lit lit, bool check_never_ghost) const {
  const int v = var(lit);
  if (!eligible(v)) {
    return false;
  }
  if (check_never_ghost && !never_ghost_vars.empty() && never_ghost_vars.count(v)) {
    return false;
  }
  if (static_cast<std::size_t>(lit) >= occurrences.size() || occurrences[lit].empty()) {
    return true;
  }
  // Satisfied before lit was assigned: lit's own value was not needed.
  const int p = solver->get_trail_pos(v);
  for (const Clause* c : occurrences[lit]) {
    bool sat = false;
    for (Lit q : *c) {
      if (q != lit && solver->value_lit(q) == l_True && solver->get_trail_pos(var(q)) < p) {
        sat = true;
        break;
      }
    }
    if (!sat) {
      return false;
    }
  }
  return true;
}

const std::vector<Clause*>* GhostFilter::get_clauses_of(Lit lit) const {
  if (lit < 0 || static_cast<std::size_t>(lit) >= occurrences.size()) {
    return nullptr;
  }
  return &occurrences[lit];
}

}  // namespace zolt::dpll
