// Backtrack points of the CDCL engine: pushing and popping points with the
// clauses, variables and state made under them, the removal of clauses by
// variable, by set and of all learnt clauses, and decision dependencies.
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/dpllpreprocessor.h"
#include "smt/dpll/ghostfilter.h"

#include "smt/dpll/theorymanager.h"

#include <algorithm>

namespace zolt {

using namespace dpll;

namespace {

// Compacts a clause list in one pass, in order. remove(c) answers whether
// c left the list; when it throws, c is gone (remove_clause releases it on
// every path) and the rest of the list is kept, so the list never holds a
// freed clause.
template <typename Remove>
uint64_t compact_clauses(std::vector<Clause*>& list, std::size_t from, Remove remove) {
  std::size_t j = from;
  std::size_t i = from;
  uint64_t removed = 0;
  struct Finish {
    std::vector<Clause*>& list;
    std::size_t& i;
    std::size_t& j;
    bool done = false;
    ~Finish() {
      if (done) {
        return;
      }
      for (std::size_t k = i + 1; k < list.size(); ++k) {
        list[j++] = list[k];
      }
      list.resize(j);
    }
  } finish{list, i, j};
  for (; i < list.size(); ++i) {
    Clause* c = list[i];
    if (remove(c)) {
      ++removed;
    } else {
      list[j++] = c;
    }
  }
  list.resize(j);
  finish.done = true;
  return removed;
}

bool clause_has_var(const Clause* c, int x) {
  for (Lit p : *c) {
    if (var(p) == x) {
      return true;
    }
  }
  return false;
}

}  // namespace

int DpllSolver::push_backtrack_point() {
  if (trail_kept) {
    // A solve may have left search assignments above the point levels,
    // and the newest point is re-decided after the older ones below.
    const int k = num_btpoints();
    cancel_until(static_cast<uint64_t>(std::max(k - 1, 0)));
    trail_kept = false;
  }
  const int v = new_var();
  btpoint_lits.push_back(mk_lit(v));
  set_frozen(v, true);
  btpoint_vars.insert(v);
  btpoint_clause_ids.push_back(static_cast<int32_t>(next_clause_id));
  decision_dep_trail.push_back(std::make_pair(-1, -1));
  bool established = true;
  if (conflict_depth == -1) {
    established = establish_btpoints(btpoint_lits.size() - 1);
  }
  if (config->store_tlemmas) {
    btpoint_tlemma_marks.push_back(stored_tlemmas.size());
  }
  if (ghost_filter) {
    ghost_filter->push_backtrack_point();
  }
  if (preprocessor) {
    preprocessor->push_backtrack_point();
  }
  if (theory_manager) {
    theory_manager->push_backtrack_point();
  }
  if (conflict_depth == -1 && established) {
    new_decision_level();
    unchecked_enqueue(btpoint_lits.back(), nullptr);
  }
  return v;
}

bool DpllSolver::establish_btpoints(std::size_t upto) {
  // A point literal already assigned below its level (implied by clauses
  // of newer points) is not enqueued twice: a true one gets an empty
  // level, a false one is left to search_btpoints at the next solve.
  while (decision_level() < upto) {
    const Lit b = btpoint_lits[decision_level()];
    const lbool vb = value_lit(b);
    if (vb == l_False) {
      return false;
    }
    new_decision_level();
    if (is_undef(vb)) {
      unchecked_enqueue(b, nullptr);
    }
  }
  return true;
}

void DpllSolver::pop_backtrack_point() {
  if (btpoint_lits.empty()) {
    throw Exception("no backtrack point to pop");
  }
  const Lit b = btpoint_lits.back();
  const int x = var(b);
  const int open = num_btpoints();
  cancel_until(static_cast<uint64_t>(open - 1));
  bool repair = false;
  if (value_lit(b) == l_False) {
    const int lvl = level[x];
    if (lvl >= 1) {
      cancel_until(static_cast<uint64_t>(lvl - 1));
    } else {
      cancel_until(0);
      repair = true;
    }
  }

  if (preprocessor) {
    preprocessor->pop_backtrack_point();
  }
  popped_clauses.clear();
  collect_popped = repair;
  struct StopCollecting {
    bool& flag;
    ~StopCollecting() { flag = false; }
  } stop{collect_popped};
  remove_clauses_containing(x);
  collect_popped = false;

  while (next_var() > x + 1) {
    const int v = next_var() - 1;
    pop_var();
    if (theory_manager) {
      if (const Term_* t = term_of_var(v)) {
        theory_manager->retract_atom(t, v);
      }
    }
    unproxy(v);
  }
  pop_var();
  if (config->pop_btpoint_reset_var_order) {
    reset_var_order();
  }
  if (preprocessor) {
    preprocessor->flush_model_reconstruction_stack();
  }
  const int nvars = next_var();
  preferred_vars.erase(
      std::remove_if(preferred_vars.begin(), preferred_vars.end(), [nvars](int32_t v) { return v >= nvars; }),
      preferred_vars.end());
  // Popping the point takes back assignments below every level's head.
  rescan_preferred();

  if (!repair) {
    propagation_head = trail.size();
  } else {
    // Level 0 held the point's literal: everything above it on the trail
    // is taken off and put back only where its reason still forces it.
    repair_scratch.clear();
    while (!trail.empty()) {
      const Lit l = trail.back();
      trail.pop_back();
      const int v = var(l);
      if (v == x) {
        break;
      }
      if (v >= nvars) {
        continue;  // a deleted variable: its arrays are gone
      }
      repair_scratch.push_back(std::make_pair(l, reason[v]));
      unassign_value(v);
      trail_pos[v] = -1;
      reason[v] = nullptr;
      insert_var_order(v);
    }
    propagation_head = trail.size();
    if (theory_trail_pos > trail.size()) {
      theory_trail_pos = trail.size();
    }
    for (std::size_t i = repair_scratch.size(); i-- > 0;) {
      const Lit l = repair_scratch[i].first;
      Clause* r = repair_scratch[i].second;
      // A reason removed by this pop has been freed: its literal stays
      // off the trail.
      if (r && popped_clauses.count(r)) {
        continue;
      }
      bool forced = true;
      if (r && r != theory_reason_placeholder && r->size() >= 2) {
        if (r->size() == 2 && (*r)[0] != l) {
          std::swap((*r)[0], (*r)[1]);
        }
        forced = (*r)[0] == l;
        for (uint32_t k = 1; k < r->size() && forced; ++k) {
          forced = value_lit((*r)[k]) == l_False;
        }
      }
      if (forced) {
        unchecked_enqueue(l, r);
      }
    }
    repair_scratch.clear();
  }
  popped_clauses.clear();

  if (config->store_tlemmas && !btpoint_tlemma_marks.empty()) {
    const std::size_t mark = static_cast<std::size_t>(btpoint_tlemma_marks.back());
    btpoint_tlemma_marks.pop_back();
    const Lit nb = neg(b);
    compact_clauses(stored_tlemmas, std::min(mark, stored_tlemmas.size()), [nb](Clause* c) {
      if (std::find(c->begin(), c->end(), nb) == c->end()) {
        return false;
      }
      Clause_release(c);
      return true;
    });
  }

  btpoint_vars.erase(x);
  btpoint_clause_ids.pop_back();
  btpoint_lits.pop_back();
  if (conflict_depth != -1 && conflict_depth > num_btpoints()) {
    conflict_depth = -1;
  }

  while (!decision_dep_trail.empty()) {
    const std::pair<int, int> d = decision_dep_trail.back();
    decision_dep_trail.pop_back();
    if (d.first == -1) {
      break;
    }
    auto it = decision_deps.find(d.first);
    if (it != decision_deps.end()) {
      it->second.erase(d.second);
      if (it->second.size() == 0) {
        decision_deps.erase(d.first);
      }
    }
  }

  if (theory_manager) {
    theory_manager->pop_backtrack_point();
  }
  if (ghost_filter) {
    ghost_filter->pop_backtrack_point();
  }
  if (conflict_depth == -1) {
    establish_btpoints(btpoint_lits.size());
  }
  trail_kept = false;
}

void DpllSolver::remove_clauses_containing(int x) {
  log(4) << "removing clauses containing: " << x << endlog;
  const int32_t a = !btpoint_lits.empty() && var(btpoint_lits.back()) == x ? btpoint_clause_ids.back() : -1;
  auto stays = [a, x](const Clause* c) { return c->id() < a || c->size() == 0 || !clause_has_var(c, x); };
  compact_clauses(pending_clauses, 0, [&stays](Clause* c) { return !stays(c); });

  auto remove = [this, x, &stays](Clause* c) {
    if (stays(c)) {
      return false;
    }
    if (c->size() == 2 && var((*c)[1]) == x) {
      // Keep a reason's implied literal where the reason is read.
      const Lit c0 = (*c)[0], c1 = (*c)[1];
      const bool reason0 = reason[var(c0)] == c && (proof_logging || value_lit(c0) == l_True);
      const bool reason1 = reason[var(c1)] == c && (proof_logging || value_lit(c1) == l_True);
      if (reason0 || reason1) {
        std::swap((*c)[0], (*c)[1]);
      }
    }
    if (reason[x] == c) {
      reason[x] = nullptr;
    }
    if (collect_popped) {
      popped_clauses.insert(c);
    }
    remove_clause(c, true);
    return true;
  };
  // Problem clauses are kept in creation order, so the ones made before
  // the point's push (identifiers below a) form a prefix that cannot
  // mention x. Database reduction reorders the learnt clauses, which are
  // therefore scanned whole.
  std::size_t from = 0;
  // A pop removes every clause made since its push: their watches go in
  // one sweep.
  DetachBatch batch(this);
  if (a > 0 && !preprocessor) {
    for (std::size_t i = clauses.size(); i-- > 0;) {
      if (clauses[i]->id() < a) {
        from = i + 1;
        break;
      }
    }
  }
  uint64_t count = compact_clauses(clauses, from, remove);
  count += compact_clauses(learnts, 0, remove);
  count += compact_clauses(proof_clauses, 0, remove);
  log(4) << "removed " << count << ", clauses; clauses_ = " << clauses.size() << ", learnts_ = " << learnts.size()
         << endlog;
}

uint64_t DpllSolver::remove_clauses(const hsh::HashSet<Clause*>& set) {
  if (set.empty()) {
    return 0;
  }
  // A clause of the set may be the reason of a literal above level 0.
  cancel_until(0);
  uint64_t removed = 0;
  {
    DetachBatch batch(this);
    removed = compact_clauses(clauses, 0,
                              [this, &set](Clause* c) { return set.count(c) && !locked(c) && remove_clause(c, true); });
  }
  if (removed == 0) {
    return 0;
  }
  // What may rest on the removed clauses goes, and the next search finds
  // again what the others still give: a conflict found at the point
  // levels, and the points a learnt unit made false at level 0 (clauses
  // mention points only negated, so nothing at level 0 follows from one).
  if (conflict_depth > 0) {
    conflict_depth = -1;
  }
  uint64_t j = 0;
  uint64_t released_before_theory = 0;
  for (uint64_t i = 0; i < trail.size(); ++i) {
    const Lit l = trail[i];
    const int v = var(l);
    if (!is_btpoint_var(v)) {
      trail_pos[v] = static_cast<int32_t>(j);
      trail[j++] = l;
      continue;
    }
    released_before_theory += i < theory_trail_pos ? 1 : 0;
    propagation_head = std::min(propagation_head, j);
    unassign_value(v);
    trail_pos[v] = -1;
    reason[v] = nullptr;
    insert_var_order(v);
  }
  trail.resize(j);
  rescan_preferred();
  theory_trail_pos -= released_before_theory;
  propagation_head = std::min<uint64_t>(propagation_head, trail.size());
  return removed;
}

uint64_t DpllSolver::remove_learnt_clauses() {
  // A learnt clause that is the reason of an assignment still on the
  // trail (at the point levels) stays: conflict analysis reads it.
  DetachBatch batch(this);
  return compact_clauses(learnts, 0, [this](Clause* c) { return !locked(c) && remove_clause(c, true); });
}

void DpllSolver::get_backtrack_points(std::vector<int>& vars) const {
  vars.clear();
  for (Lit b : btpoint_lits) {
    vars.push_back(var(b));
  }
}

void DpllSolver::set_decision_var_dep(int v, int dep) {
  set_decision_var(v, decision[dep] != 0);
  auto it = decision_deps.find(dep);
  if (it == decision_deps.end()) {
    it = decision_deps.insert(std::make_pair(dep, hsh::HashSet<int>())).first;
  }
  if (it->second.insert(v).second) {
    decision_dep_trail.push_back(std::make_pair(dep, v));
  }
}

}  // namespace zolt
