// The SAT-level preprocessor: clause states and occurrence bookkeeping,
// bounded variable elimination, backward subsumption and strengthening, the
// preprocessing loop, backtrack points, re-elimination and model extension.
#include "kit/Owned.h"
#include "smt/dpll/dpllpreprocessor.h"

#include "smt/dpll/dpllsolver.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace zolt {

using namespace dpll;

namespace dpll {

// Compacts one list in order. An entry owns a reference to its clause, so a dropped entry releases
// it. The literal stays in dirties_ with its flag cleared, and clean_all then passes over it.
void OccLists::clean(Lit l) {
  ReallocVector<Clause*>& v = lists_[static_cast<std::size_t>(l)];
  std::size_t j = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (deleted_(v[i])) {
      Clause_release(v[i]);
    } else {
      v[j++] = v[i];
    }
  }
  v.shrink(j);
  dirty_[static_cast<std::size_t>(l)] = 0;
}

void OccLists::clean_all() {
  for (Lit l : dirties_) {
    // dirties_ can name a literal whose list was already cleaned on its own, or one past the end
    // after shrink_to; both are skipped.
    if (static_cast<std::size_t>(l) < lists_.size() && dirty_[static_cast<std::size_t>(l)]) {
      clean(l);
    }
  }
  dirties_.clear();
}

// Forgets the marks without looking at the lists, which is right only when the caller has just
// filtered all the lists itself, as pop_backtrack_point does.
void OccLists::clear_dirty() {
  for (Lit l : dirties_) {
    if (static_cast<std::size_t>(l) < dirty_.size()) {
      dirty_[static_cast<std::size_t>(l)] = 0;
    }
  }
  dirties_.clear();
}

// The entries cut off give back their references first, since resizing would merely lose the
// pointers. Marks in dirties_ are left behind, which is why the other methods check the range.
void OccLists::shrink_to(std::size_t n) {
  for (std::size_t i = n; i < lists_.size(); ++i) {
    for (Clause* c : lists_[i]) {
      Clause_release(c);
    }
  }
  lists_.resize(n);
  dirty_.resize(n);
}

}  // namespace dpll

namespace {

void release_all(std::vector<Clause*>& v) {
  for (Clause* c : v) {
    Clause_release(c);
  }
  v.clear();
}

void release_all(ReallocVector<Clause*>& v) {
  for (Clause* c : v) {
    Clause_release(c);
  }
  v.clear();
}

bool has_lit(const Clause* c, Lit p) { return std::find(c->begin(), c->end(), p) != c->end(); }

// Removes the clauses of guard b from a list, releasing their references.
template <class List>
void drop_guarded(List& v, int b, bool release) {
  std::size_t j = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    Clause* c = v[i];
    // A clause without the extra words has no guard to read and stays, whatever b is.
    if (c->has_extra() && c->guard_var() == b) {
      // The caller says whether the list owns references; pending_shortened borrows its pointers
      // and passes false.
      if (release) {
        Clause_release(c);
      }
    } else {
      v[j++] = c;
    }
  }
  if constexpr (std::is_same_v<List, std::vector<Clause*>>) {
    v.resize(j);
  } else {
    v.shrink(j);
  }
}

}  // namespace

DpllPreprocessor::DpllPreprocessor(Configuration::Dpll::Preprocessor* cfg, DpllSolver& s)
    : config(cfg),
      solver(s),
      occurs(OccursDeleted{this}),
      elim_heap(ElimLt(n_occ)),
      grow_limit(cfg->elimination_grow_limit),
      clause_size_limit(cfg->clause_size_limit),
      subsumption_size_limit(cfg->subsumption_size_limit) {
  // List 0 exists from the start and a push adds one, so there is one list more than there are
  // points and level_clauses.back() can be used without a test.
  level_clauses.emplace_back();
}

// Gives back the references of the lists that own them. pending_units and pending_shortened are
// left out because they borrow. elim_queue holds the same steps as rewrite_stack, so deleting
// through the stack alone frees a step once.
DpllPreprocessor::~DpllPreprocessor() {
  release_all(subsumption_queue);
  occurs.shrink_to(0);
  for (RewriteStep* s : rewrite_stack) {
    delete s;
  }
  for (auto& l : saved_pos) {
    release_all(l);
  }
  for (auto& l : saved_neg) {
    release_all(l);
  }
  for (auto& l : level_clauses) {
    release_all(l);
  }
}

DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep() { release_all(resolvents); }

// ---------------------------------------------------------------- variables

void DpllPreprocessor::new_var() {
  // The number of the new variable is the current array length, so calls must follow the engine's
  // own numbering with no gaps.
  const int v = static_cast<int>(elim_index.size());
  occurs.init(mk_lit(v, true));
  n_occ.push_back(0);
  n_occ.push_back(0);
  frozen.push_back(false);
  blocked.push_back(false);
  touched.push_back(false);
  saved_pos.emplace_back();
  saved_neg.emplace_back();
  elim_index.push_back(-1);
  // This comes last because it reads the frozen, blocked and elimination entries grown above.
  update_elim_heap(v);
}

void DpllPreprocessor::pop_var() {
  const int v = static_cast<int>(elim_index.size()) - 1;
  if (v < 0) {
    return;
  }
  n_occ.resize(static_cast<std::size_t>(2 * v));
  occurs.clean_all();
  occurs.shrink_to(static_cast<std::size_t>(2 * v));
  frozen.pop_back();
  blocked.pop_back();
  touched.pop_back();
  release_all(saved_pos.back());
  release_all(saved_neg.back());
  saved_pos.pop_back();
  saved_neg.pop_back();
  const int idx = elim_index.back();
  elim_index.pop_back();
  if (idx != -1) {
    // The step is only switched off here, since elim_queue and rewrite_stack still point at it.
    // The engine calls flush_model_reconstruction_stack after its last pop_var, and that deletes
    // it.
    elim_queue[static_cast<std::size_t>(idx)]->active = false;
  }
  vars_at_last_preprocessing = v;
}

bool DpllPreprocessor::is_bt_point(int v) const { return solver.btpoint_vars.count(v) != 0; }

bool DpllPreprocessor::is_pending_unit_clause(int v) const {
  for (Clause* c : pending_units) {
    if (c->size() > 0 && var((*c)[0]) == v) {
      return true;
    }
  }
  return false;
}

void DpllPreprocessor::update_elim_heap(int v) {
  // The occurrence counts may have moved either way, so the entry is sifted in both directions. A
  // variable not in the heap enters only if elimination could take it: not frozen, eliminated,
  // assigned or blocked.
  if (elim_heap.in_heap(v)) {
    elim_heap.decrease(v);
    elim_heap.increase(v);
  } else if (!frozen[static_cast<std::size_t>(v)] && !has_been_eliminated(v) && is_undef(solver.value(v)) &&
             !blocked[static_cast<std::size_t>(v)]) {
    elim_heap.insert(v);
  }
}

// ------------------------------------------------------ occurrence lists

void DpllPreprocessor::add_to_subsumption_queue(Clause* c) {
  // The length test applies only when clause_size_limit is non-zero. With subsumption_size_limit
  // 20, a clause of 19 literals is queued and one of 20 is not.
  if (clause_size_limit != 0 && static_cast<int64_t>(c->size()) >= subsumption_size_limit) {
    return;
  }
  // The queue holds its own reference, so a clause dropped while it waits remains readable until
  // backward_subsumption_check reaches it.
  c->inc_ref();
  subsumption_queue.push_back(c);
}

// Takes one reference for each literal's list entry, plus one if the clause is queued: a queued
// clause of three literals gains four. The problem-list reference is not touched here.
void DpllPreprocessor::add_to_occurence_and_update_following_clause_addition(Clause* c) {
  add_to_subsumption_queue(c);
  for (Lit l : *c) {
    const int v = var(l);
    c->inc_ref();
    occurs[l].push_back(c);
    ++n_occ[static_cast<std::size_t>(l)];
    touched[static_cast<std::size_t>(v)] = true;
    const int idx = elim_index[static_cast<std::size_t>(v)];
    // During a walk of perform_reelimination, a clause may bring back a variable whose step was
    // already passed. The smallest such index is kept: with the walk at 7, hits on 4 and then 2
    // leave 2, where the next walk starts.
    if (idx != -1 && walk_position != -1 && idx < walk_position && (missed_step == -1 || idx < missed_step)) {
      missed_step = idx;
    }
    if (idx != -1) {
      // The walk of re-elimination covers the stretch of the
      // elimination queue between these two variables.
      if (first_touched_eliminated == -1 || elim_index[static_cast<std::size_t>(first_touched_eliminated)] > idx) {
        first_touched_eliminated = v;
      }
      if (last_touched_eliminated == -1 || elim_index[static_cast<std::size_t>(last_touched_eliminated)] < idx) {
        last_touched_eliminated = v;
      }
    }
    update_elim_heap(v);
  }
}

// The counts drop at once, while the list entries stay until a marked list is cleaned. So n_occ
// holds the active occurrences even when a list still has stale ones.
void DpllPreprocessor::updates_occurence_stats_following_clause_removal(Clause* c) {
  ++st.clauses_removed;
  for (Lit l : *c) {
    --n_occ[static_cast<std::size_t>(l)];
    update_elim_heap(var(l));
    occurs.smudge(l);
    // A variable blocked for having too many resolvents may have few enough now, so it becomes a
    // candidate again.
    blocked[static_cast<std::size_t>(var(l))] = false;
  }
}

// ------------------------------------------------------------- clause states

void DpllPreprocessor::tell_clause(Clause* c) {
  // Learnt clauses take no part in elimination or subsumption; only clean_learnt_clauses deals
  // with them.
  if (c->learnt()) {
    return;
  }
  c->set_prep_state(PREP_ACTIVE);
  add_to_occurence_and_update_following_clause_addition(c);
}

// Only an active clause is counted in the occurrence figures, so any other state returns early and
// is not subtracted twice. Watches and references are left alone.
void DpllPreprocessor::retract_clause(Clause* c) {
  if (c->learnt() || !c->has_extra() || c->prep_state() != PREP_ACTIVE) {
    return;
  }
  c->set_prep_state(PREP_DROPPED);
  updates_occurence_stats_following_clause_removal(c);
}

// Clamps the level to the lists there are: with two points the lists are 0 to 2, so level 5 goes
// to list 2 and level -1 to list 0. No reference is added; the list takes over one the clause
// already has.
void DpllPreprocessor::file_at_level(Clause* c, int level) {
  std::size_t k = static_cast<std::size_t>(std::max(level, 0));
  if (k >= level_clauses.size()) {
    k = level_clauses.size() - 1;
  }
  level_clauses[k].push_back(c);
}

// With release set, the reference of the occurrence entry the caller is walking is dropped, and
// the caller must then clear that list. The problem list's reference stays until
// clean_solver_database settles it. Clauses under two literals were not attached, so they are not
// detached.
void DpllPreprocessor::make_active_clause_inactive(Clause* c, bool release) {
  c->set_prep_state(PREP_INACTIVE);
  if (c->size() >= 2) {
    solver.detach_clause(c);
  }
  updates_occurence_stats_following_clause_removal(c);
  if (release) {
    Clause_release(c);
  }
}

void DpllPreprocessor::make_active_clause_dropped(Clause* c, bool release) {
  c->set_prep_state(PREP_DROPPED);
  if (c->size() >= 2) {
    solver.detach_clause(c);
  }
  updates_occurence_stats_following_clause_removal(c);
  if (release) {
    Clause_release(c);
  }
}

void DpllPreprocessor::make_active_clause_ignored(Clause* c, int level, bool release) {
  c->set_prep_state(PREP_IGNORED);
  if (c->size() >= 2) {
    solver.detach_clause(c);
  }
  file_at_level(c, level);
  updates_occurence_stats_following_clause_removal(c);
  if (release) {
    Clause_release(c);
  }
}

// Unlike the other changes away from active, this one keeps the watches: the clause is the reason
// of an assignment and must go on serving as one.
void DpllPreprocessor::make_active_clause_locked(Clause* c, int level, bool release) {
  c->set_prep_state(PREP_LOCKED);
  file_at_level(c, level);
  updates_occurence_stats_following_clause_removal(c);
  if (release) {
    Clause_release(c);
  }
}

// An empty clause counts as all false, so it is taken as a conflict.
bool DpllPreprocessor::all_false(const Clause* c) const {
  for (Lit p : *c) {
    if (solver.value_lit(p) != l_False) {
      return false;
    }
  }
  return true;
}

bool DpllPreprocessor::make_inactive_clause_active(Clause* c) {
  // The state is set before the clause is added, because is_pending answers false for any clause
  // that is not active and the unit would go unnoticed.
  c->set_prep_state(PREP_ACTIVE);
  add_clause_to_problem(c);
  add_to_occurence_and_update_following_clause_addition(c);
  // True means the returned clause is a conflict under the present assignment.
  return all_false(c);
}

void DpllPreprocessor::make_inactive_clause_ignored(Clause* c, int level) {
  c->set_prep_state(PREP_IGNORED);
  file_at_level(c, level);
}

void DpllPreprocessor::make_inactive_clause_dropped(Clause* c) {
  c->set_prep_state(PREP_DROPPED);
  Clause_release(c);
}

void DpllPreprocessor::make_ignored_clause_active(Clause* c) {
  c->set_prep_state(PREP_ACTIVE);
  add_clause_to_problem(c);
  add_to_occurence_and_update_following_clause_addition(c);
}

void DpllPreprocessor::make_ignored_clause_dropped(Clause* c) {
  c->set_prep_state(PREP_DROPPED);
  Clause_release(c);
}

void DpllPreprocessor::make_locked_clause_active(Clause* c) {
  c->set_prep_state(PREP_ACTIVE);
  // The watches were kept while the clause was locked, so it goes straight into the problem list;
  // add_clause_to_problem would attach it a second time.
  solver.clauses.push_back(c);
  add_to_occurence_and_update_following_clause_addition(c);
}

// True when one literal is unassigned and the others are false. With a and b false and c open, (a
// b c) is pending; with a true, or with b open too, it is not.
bool DpllPreprocessor::is_pending(Clause* c) const {
  if (c->has_extra() && c->prep_state() != PREP_ACTIVE) {
    return false;
  }
  int undef = 0;
  for (Lit p : *c) {
    const lbool v = solver.value_lit(p);
    if (is_undef(v)) {
      ++undef;
    } else if (v == l_True) {
      return false;
    }
  }
  return undef == 1;
}

// Moves the caller's reference into solver.clauses without adding one. The literals are sorted
// first because the level test reads literal 1 and the first two literals are the watched ones.
void DpllPreprocessor::add_clause_to_problem(Clause* c) {
  std::vector<Lit> lits(c->begin(), c->end());
  solver.sort_theory_clause(lits);
  std::copy(lits.begin(), lits.end(), c->begin());
  if (is_pending(c)) {
    // A clause that is a unit only because of an assignment above level 0 cannot be asserted at
    // level 0, so it is kept apart from the real units.
    if (c->size() > 1 && solver.level[static_cast<std::size_t>(var((*c)[1]))] != 0) {
      pending_shortened.push_back(c);
    } else {
      pending_units.push_back(c);
    }
  }
  ++st.clauses_added;
  if (c->size() >= 2) {
    solver.attach_clause(c);
  }
  solver.clauses.push_back(c);
}

// Returns 0 when no literal is true, 3 when the clause is satisfied but serves as a reason, 2 when
// it is satisfied only for now, and 4 when it is satisfied for as long as it exists or is a
// tautology. level receives the lowest level of a true literal, and unit the one open literal when
// the rest are false.
int DpllPreprocessor::check_satsified(Clause* c, int& level, Lit& unit) {
  // Starts one above the current level, so any true literal lowers it.
  level = static_cast<int>(solver.decision_level()) + 1;
  int own = 0;
  const int g = c->has_extra() ? c->guard_var() : -1;
  if (g >= 0 && g < solver.next_var() && !is_undef(solver.value(g))) {
    own = solver.level[static_cast<std::size_t>(g)];
  }
  int undef = 0, falses = 0, trues = 0;
  Lit remembered = lit_Undef;
  const uint32_t n = c->size();
  for (uint32_t i = 0; i < n; ++i) {
    const Lit p = (*c)[i];
    // A complementary pair makes the clause a tautology; a repeated
    // literal of the same sign changes nothing about it.
    for (uint32_t k = i + 1; k < n; ++k) {
      if ((*c)[k] == neg(p)) {
        unit = lit_Undef;
        return 4;
      }
    }
    const lbool v = solver.value_lit(p);
    if (is_undef(v)) {
      ++undef;
      remembered = p;
    } else if (v == l_False) {
      ++falses;
    } else {
      ++trues;
      level = std::min(level, solver.level[static_cast<std::size_t>(var(p))]);
    }
  }
  unit = undef == 1 && falses == static_cast<int>(n) - 1 ? remembered : lit_Undef;
  if (trues == 0) {
    return 0;
  }
  if (solver.locked(c)) {
    return 3;
  }
  // own is the level of the clause's guard, or 0 without one. With the guard at level 2, a literal
  // true at level 1 outlives the clause and gives 4; one true at level 3 can be taken back first
  // and gives 2.
  return level > own ? 2 : 4;
}

// trail_done remembers how far the trail was read, so a call handles only literals added since the
// last one. Code that shortens the trail must lower it, as repropagate_base and
// pop_backtrack_point do.
void DpllPreprocessor::mark_satisfied_clauses_as_dropped() {
  const std::vector<Lit>& trail = solver.trail;
  for (; trail_done < trail.size(); ++trail_done) {
    const Lit l = trail[trail_done];
    ReallocVector<Clause*>& occ = occurs[l];
    for (Clause* c : occ) {
      // A clause with two true literals is met twice: the first meeting changes its state, and the
      // second only gives back the reference of this entry.
      if (c->has_extra() && c->prep_state() != PREP_ACTIVE) {
        Clause_release(c);
        continue;
      }
      int level;
      Lit unit;
      switch (check_satsified(c, level, unit)) {
        case 3:
          make_active_clause_locked(c, level, true);
          break;
        case 2:
          make_active_clause_ignored(c, level, true);
          break;
        case 4:
          make_active_clause_dropped(c, true);
          break;
        default:
          // Cannot happen for a clause holding a true literal; the
          // entry's reference still goes with the list.
          Clause_release(c);
          break;
      }
    }
    // The loop has released the references or passed them on, so the list is emptied without
    // releasing again.
    occ.clear();
    touched[static_cast<std::size_t>(var(l))] = true;
  }
}

// The state changes leave a clause in solver.clauses; this pass takes the inactive ones out
// together, so it must run before the engine goes on with the list.
void DpllPreprocessor::clean_solver_database() {
  std::vector<Clause*>& cs = solver.clauses;
  std::size_t j = 0;
  for (Clause* c : cs) {
    if (!c->has_extra() || c->prep_state() == PREP_ACTIVE) {
      cs[j++] = c;
    } else if (c->prep_state() == PREP_DROPPED) {
      Clause_release(c);
    }
    // Inactive, ignored and locked clauses: the reference passes to the
    // saved or per-level list that holds them.
  }
  cs.resize(j);
}

// ---------------------------------------------------------------- resolution

int DpllPreprocessor::merge(Clause* c1, Clause* c2, int v, std::vector<Lit>& out) {
  // Builds the resolvent on v and returns 4 for a tautology, 2 if a literal is already true, and 0
  // otherwise; callers pass the code on as the resolvent's state. From (v a b) and (~v b c) it
  // writes (c a b), b once; with ~a in the second clause it returns 4.
  Clause* lng = c1->size() >= c2->size() ? c1 : c2;
  Clause* sht = lng == c1 ? c2 : c1;
  out.clear();
  for (Lit p : *sht) {
    if (var(p) == v) {
      continue;
    }
    if (has_lit(lng, neg(p))) {
      return 4;
    }
    if (has_lit(lng, p)) {
      continue;
    }
    out.push_back(p);
  }
  for (Lit p : *lng) {
    if (var(p) != v) {
      out.push_back(p);
    }
  }
  for (Lit p : out) {
    if (solver.value_lit(p) == l_True) {
      return 2;
    }
  }
  return 0;
}

// Does the work of merge without writing the clause, so that eliminate can count before it changes
// anything. For (v a b) and (~v b c), size starts at 2 and c makes it 3. On false the size has no
// meaning.
bool DpllPreprocessor::test_merge(Clause* c1, Clause* c2, int v, int& size) {
  Clause* lng = c1->size() >= c2->size() ? c1 : c2;
  Clause* sht = lng == c1 ? c2 : c1;
  size = static_cast<int>(lng->size()) - 1;
  for (Lit p : *sht) {
    if (var(p) == v) {
      continue;
    }
    if (has_lit(lng, neg(p))) {
      return false;
    }
    if (!has_lit(lng, p)) {
      ++size;
    }
  }
  return true;
}

Clause* DpllPreprocessor::create_resolvent(const std::vector<Lit>& lits, int state, Clause* p1, Clause* p2) {
  Clause* r = Clause_new(true, static_cast<int>(solver.next_clause_id), lits, false, false);
  ++solver.next_clause_id;
  r->set_prep_state(static_cast<uint32_t>(state));
  // The resolvent rests on both parents, so it must go when the newer point goes. Newer points
  // have higher variable numbers: guards 7 and 12 give 12, and an unguarded parent counts as -1.
  const int g = std::max(p1->has_extra() ? p1->guard_var() : -1, p2->has_extra() ? p2->guard_var() : -1);
  r->set_guard_var(g);
  r->calc_abstraction(g);
  return r;
}

// Takes over the creation reference: it goes to the newest level list, to the problem list, or is
// dropped when the state is neither ignored nor active.
void DpllPreprocessor::add_resolvant(Clause* r) {
  // A unit resolvent joins the problem like any other: it is then listed
  // among the pending units, which keeps its variable from being
  // eliminated before the unit is asserted.
  if (r->prep_state() == PREP_IGNORED) {
    level_clauses.back().push_back(r);
    return;
  }
  if (r->prep_state() != PREP_ACTIVE) {
    Clause_release(r);
    return;
  }
  add_clause_to_problem(r);
  add_to_occurence_and_update_following_clause_addition(r);
}

// False means a conflict was found. True covers both success and a refusal, and a refusal sets
// blocked so that the variable is not tried again until one of its clauses is removed.
bool DpllPreprocessor::eliminate(int v) {
  ++st.elimination_calls;
  const Lit pl = mk_lit(v), nl = mk_lit(v, true);
  // With more than 20 occurrences on both sides there are at least 441 pairs, so the count is not
  // even begun.
  if (n_occ[static_cast<std::size_t>(pl)] > 20 && n_occ[static_cast<std::size_t>(nl)] > 20) {
    blocked[static_cast<std::size_t>(v)] = true;
    return true;
  }
  ReallocVector<Clause*>& pos = occurs.lookup(pl);
  ReallocVector<Clause*>& neg_ = occurs.lookup(nl);
  // With five active occurrences and grow_limit 0, five resolvents are accepted and the sixth
  // blocks the variable. Tautologies are not counted.
  const int64_t limit = get_number_of_active_occurences(v) + grow_limit;
  int64_t count = 0;
  for (Clause* p : pos) {
    for (Clause* n : neg_) {
      int size;
      if (!test_merge(p, n, v, size)) {
        continue;
      }
      ++count;
      if (count > limit || (clause_size_limit != 0 && size > clause_size_limit)) {
        blocked[static_cast<std::size_t>(v)] = true;
        return true;
      }
    }
  }
  ++st.eliminated_vars;
  auto* step = new VariableEliminationStep(this, v);
  // The step goes on both lists: elim_queue drives re-elimination, and rewrite_stack, which owns
  // it, drives the model extension.
  rewrite_stack.push_back(step);
  elim_queue.push_back(step);
  bool conflict = false;
  for (Clause* p : pos) {
    for (Clause* n : neg_) {
      const int m = merge(p, n, v, merge_buffer);
      // A resolvent does not mention v, so adding it does not grow the two lists being walked.
      if (m == 4) {
        continue;
      }
      Clause* r = create_resolvent(merge_buffer, m, p, n);
      // The conflict is only noted, so that the remaining resolvents are still made and the
      // parents still reach the saved lists before the method returns.
      if (r->size() == 0 || all_false(r)) {
        conflict = true;
      }
      // The creation reference goes to the list add_resolvant files
      // the clause in; the step holds one more.
      r->inc_ref();
      step->resolvents.push_back(r);
      add_resolvant(r);
    }
  }
  // The occurrence entries of v are released; the problem-list reference
  // of each parent passes to the saved list when the engine's list is
  // cleaned.
  for (Clause* n : neg_) {
    make_active_clause_inactive(n, true);
    saved_neg[static_cast<std::size_t>(v)].push_back(n);
  }
  for (Clause* p : pos) {
    make_active_clause_inactive(p, true);
    saved_pos[static_cast<std::size_t>(v)].push_back(p);
  }
  pos.clear();
  neg_.clear();
  // The index is set after the parents are moved and is what marks v as eliminated; restore uses
  // it to find the step again.
  elim_index[static_cast<std::size_t>(v)] = static_cast<int>(elim_queue.size()) - 1;
  if (conflict) {
    return false;
  }
  solver.set_decision_var(v, false);
  return true;
}

// --------------------------------------------------------------- subsumption

bool DpllPreprocessor::strenghten_clause(Clause* c, Lit l) {
  // A shorter clause may subsume or strengthen others that the longer one could not, so it is
  // queued again.
  add_to_subsumption_queue(c);
  // Detached before the literal is taken out, since the watches belong to the old first two
  // literals.
  if (c->size() >= 2) {
    solver.detach_clause(c);
  }
  for (uint32_t i = 0; i < c->size(); ++i) {
    if ((*c)[i] == l) {
      c->remove_lit_at(i);
      break;
    }
  }
  c->calc_abstraction(c->guard_var());
  ReallocVector<Clause*>& occ = occurs[l];
  for (std::size_t i = 0; i < occ.size(); ++i) {
    if (occ[i] == c) {
      for (std::size_t k = i; k + 1 < occ.size(); ++k) {
        occ[k] = occ[k + 1];
      }
      occ.pop_back();
      Clause_release(c);
      break;
    }
  }
  // The list entry was removed by hand rather than marked, so the count is lowered here and the
  // list is not marked dirty.
  --n_occ[static_cast<std::size_t>(l)];
  update_elim_heap(var(l));
  blocked[static_cast<std::size_t>(var(l))] = false;

  if (c->size() == 1) {
    const Lit u = (*c)[0];
    // Above level 0 a unit cannot be entered where it belongs. It waits for repropagate_base,
    // unless it speaks about a point variable, which is reported as a conflict.
    if (solver.decision_level() > 0) {
      if (is_bt_point(var(u))) {
        return false;
      }
      pending_units.push_back(c);
      return true;
    }
    const lbool val = solver.value_lit(u);
    if (is_undef(val)) {
      solver.unchecked_enqueue(u, nullptr);
      if (Clause* confl = solver.propagate()) {
        Clause_release(confl);
        return false;
      }
      return true;
    }
    return val == l_True;
  }
  std::vector<Lit> lits(c->begin(), c->end());
  solver.sort_theory_clause(lits);
  std::copy(lits.begin(), lits.end(), c->begin());
  solver.attach_clause(c);
  if (!is_pending(c)) {
    return true;
  }
  const int lv = solver.level[static_cast<std::size_t>(var((*c)[1]))];
  // When the last false literal was assigned at the current level, the implication belongs here
  // and is propagated at once. Otherwise it belongs lower down, and the clause waits until the
  // trail is rebuilt.
  if (static_cast<uint64_t>(lv) == solver.decision_level()) {
    solver.unchecked_enqueue((*c)[0], c);
    if (Clause* confl = solver.propagate()) {
      Clause_release(confl);
      return false;
    }
    return true;
  }
  (lv == 0 ? pending_units : pending_shortened).push_back(c);
  return true;
}

bool DpllPreprocessor::backward_subsumption_check() {
  bool ok = true;
  // Strengthening a clause appends to the queue during the scan, so the loop goes by index and
  // reads the size anew.
  for (std::size_t qi = 0; qi < subsumption_queue.size() && ok; ++qi) {
    Clause* c = subsumption_queue[qi];
    // The clause stays alive while it is examined: its queue reference
    // is released afterwards.
    teld::Owned<Clause_release> release(c);
    // The slot is emptied because release now owns the reference; the loop at the end then frees
    // only the slots that were not reached.
    subsumption_queue[qi] = nullptr;
    if (c->has_extra() && c->prep_state() != PREP_ACTIVE) {
      continue;
    }
    if (c->size() == 0) {
      continue;
    }
    // Any clause that c can subsume or strengthen holds this variable, so scanning the one with
    // the fewest occurrences is enough.
    int b = var((*c)[0]);
    for (Lit p : *c) {
      if (get_number_of_active_occurences(var(p)) < get_number_of_active_occurences(b)) {
        b = var(p);
      }
    }
    const int cbt = c->has_extra() ? c->guard_var() : -1;
    int L = 0;
    if (cbt >= 0 && !is_undef(solver.value(cbt))) {
      // L is the level of c's guard: an assignment at or below it lasts at least as long as c
      // does.
      L = solver.level[static_cast<std::size_t>(cbt)];
    }
    for (int side = 0; side < 2 && ok; ++side) {
      // Both signs are scanned, since a clause to be strengthened may hold b with the opposite
      // sign.
      const Lit bl = mk_lit(b, side == 0);
      occurs.clean(bl);
      ReallocVector<Clause*>& occ = occurs[bl];
      for (std::size_t k = 0; k < occ.size(); ++k) {
        Clause* d = occ[k];
        if (clause_size_limit != 0 && static_cast<int64_t>(d->size()) >= subsumption_size_limit) {
          continue;
        }
        // A locked clause is the reason of an assignment, so it must be neither dropped nor
        // shortened.
        if ((d->has_extra() && d->prep_state() != PREP_ACTIVE) || d == c || solver.locked(d)) {
          continue;
        }
        if (d->size() < c->size() || static_cast<int64_t>(d->size()) > subsumption_size_limit || d->size() == 1) {
          ++st.half_subsumption_calls;
          continue;
        }
        ++st.full_subsumption_calls;
        const int dbt = d->has_extra() ? d->guard_var() : -1;
        Lit result = lit_Undef;
        bool fits = true;
        for (Lit x : *c) {
          if (var(x) == cbt) {
            continue;
          }
          // A literal false at or below L adds nothing to c while c exists, so d need not contain
          // it.
          if (solver.value_lit(x) == l_False && solver.level[static_cast<std::size_t>(var(x))] <= L) {
            continue;
          }
          if (x == (*d)[0]) {
            continue;
          }
          bool found = false;
          if (result == lit_Undef) {
            for (uint32_t i = 0; i < d->size(); ++i) {
              // One literal may match with the opposite sign, and that literal is then cut from d.
              // For c = (a b) and d = (~a b e), d becomes (b e); d = (a b e) is subsumed outright.
              // The guard test allows the cut only if c does not leave before d.
              if ((*d)[i] == neg(x) && cbt <= dbt) {
                result = x;
                found = true;
                break;
              }
              if (i > 0 && (*d)[i] == x) {
                found = true;
                break;
              }
            }
          } else {
            for (uint32_t i = 1; i < d->size(); ++i) {
              if ((*d)[i] == x) {
                found = true;
                break;
              }
            }
          }
          if (!found) {
            fits = false;
            break;
          }
        }
        if (!fits) {
          continue;
        }
        // c belongs to a newer point than d, so d must come back after that point is popped. This
        // marker has d filed as ignored instead of dropped.
        if (cbt > dbt) {
          result = mk_lit(cbt);
        }
        // Tested before the marker, because without a guard mk_lit(-1) is -2, the same value as
        // lit_Undef.
        if (result == lit_Undef) {
          ++st.subsumptions;
          make_active_clause_dropped(d, false);
        } else if (result == mk_lit(cbt)) {
          make_active_clause_ignored(d, static_cast<int>(solver.decision_level()), false);
        } else {
          ++st.strengthened;
          if (!strenghten_clause(d, neg(result))) {
            ok = false;
            break;
          }
          if (var(result) == b && occ.size() > k && occ[k] != d) {
            // The next entry has moved into position k, so k is stepped back to visit it. At k = 0
            // the unsigned value wraps around and the loop's increment brings it back to 0.
            --k;  // d left the list being scanned
          }
        }
      }
    }
  }
  // Whatever was not reached (after a conflict) still holds its reference.
  for (Clause* c : subsumption_queue) {
    if (c) {
      Clause_release(c);
    }
  }
  subsumption_queue.clear();
  if (!ok) {
    return false;
  }
  if (!add_pending_shortend_clauses()) {
    return false;
  }
  // Runs after the pending units have been propagated, so that clauses they satisfied are found
  // too.
  mark_satisfied_clauses_as_dropped();
  return true;
}

bool DpllPreprocessor::add_pending_shortend_clauses() {
  if (pending_units.empty() && pending_shortened.empty()) {
    return true;
  }
  return repropagate_base();
}

// Rebuilds the trail from level 0: the waiting units are asserted and propagated, then the points
// are decided again in order, each with its own propagation. False means a conflict, also when a
// point already has a value before its turn.
bool DpllPreprocessor::repropagate_base() {
  solver.cancel_until(0);
  // The trail is rebuilt: mark_satisfied_clauses_as_dropped reads it anew.
  trail_done = std::min<uint64_t>(trail_done, solver.trail.size());
  bool ok = true;
  for (Clause* c : pending_units) {
    if (c->size() == 0) {
      if (!c->has_extra() || c->prep_state() == PREP_ACTIVE) {
        ok = false;
        break;
      }
      continue;
    }
    if (c->has_extra() && c->prep_state() != PREP_ACTIVE) {
      continue;
    }
    bool sat = false, undef = false;
    Lit first_undef = lit_Undef;
    // The clause is judged afresh, since an earlier unit of this loop may have satisfied it or
    // made its last literal false.
    for (Lit p : *c) {
      const lbool v = solver.value_lit(p);
      sat = sat || v == l_True;
      if (is_undef(v) && !undef) {
        undef = true;
        first_undef = p;
      }
    }
    if (sat) {
      continue;
    }
    if (!undef) {
      ok = false;
      break;
    }
    // A longer clause is kept as the reason, while a clause of one literal needs none.
    solver.unchecked_enqueue(first_undef, c->size() == 1 ? nullptr : c);
  }
  // On a conflict the units stay pending: once a pop has taken the points
  // away, the next run meets the conflict again and sees whether it still
  // holds.
  if (!ok) {
    return false;
  }
  if (Clause* confl = solver.propagate()) {
    Clause_release(confl);
    return false;
  }
  // The shortened clauses are not asserted by hand: they are attached, and propagating the points
  // below finds what they imply.
  pending_units.clear();
  pending_shortened.clear();
  for (Lit b : solver.btpoint_lits) {
    if (!is_undef(solver.value_lit(b))) {
      return false;
    }
    solver.new_decision_level();
    solver.unchecked_enqueue(b, nullptr);
    if (Clause* confl = solver.propagate()) {
      Clause_release(confl);
      return false;
    }
  }
  return true;
}

void DpllPreprocessor::gather_touched_clauses() {
  for (int v = 0; v < static_cast<int>(touched.size()); ++v) {
    if (!touched[static_cast<std::size_t>(v)] || has_been_eliminated(v)) {
      continue;
    }
    for (int s = 0; s < 2; ++s) {
      for (Clause* c : occurs[mk_lit(v, s != 0)]) {
        // The mark keeps a clause reached through several variables from being queued more than
        // once: (a b c) with all three touched is queued once.
        if (c->has_extra() && c->prep_state() == PREP_ACTIVE && !c->gather_mark()) {
          add_to_subsumption_queue(c);
          c->set_gather_mark(true);
        }
      }
    }
    touched[static_cast<std::size_t>(v)] = false;
  }
  for (Clause* c : subsumption_queue) {
    c->set_gather_mark(false);
  }
}

void DpllPreprocessor::reset_elimination_stats() {
  st.strengthened = st.reeliminated = st.full_subsumption_calls = st.half_subsumption_calls = 0;
  st.subsumptions = st.eliminated_vars = st.clauses_added = st.clauses_removed = 0;
  st.elimination_calls = 0;
}

// ------------------------------------------------------ the preprocessing loop

bool DpllPreprocessor::boolean_preprocessing_loop() {
  // True here means only that no conflict was found; the formula is left as it was.
  if (solver.pending_theory_lemmas()) {
    return true;
  }
  // The engine re-decides the point levels at a push without propagating
  // in between, so implications of an older point may sit on a newer
  // level or be missing. Clause states are decided from the trail: it is
  // rebuilt as the closure of each point in turn.
  if (!repropagate_base()) {
    return false;
  }
  occurs.clean_all();
  reset_elimination_stats();
  if (!backward_subsumption_check() || !perform_reelimination()) {
    return false;
  }
  // Subsumption and re-elimination run on every call that gets here, but new eliminations only
  // when the check count is a multiple of the phase: with phase 3, at checks 3, 6 and 9. Raising
  // it to at least 1 avoids a division by zero.
  const uint64_t phase = static_cast<uint64_t>(std::max(config->elimination_phase, 1));
  if (solver.stats.checks % phase != 0) {
    return true;
  }
  for (;;) {
    if (!backward_subsumption_check()) {
      return false;
    }
    while (!elim_heap.empty()) {
      // An elimination queues its resolvents, so they are worked off before the next variable is
      // judged by its counts.
      if (!backward_subsumption_check()) {
        return false;
      }
      const int v = elim_heap.remove_min();
      // A variable can be assigned, frozen or blocked after it entered the heap, so the conditions
      // are tested again on the way out.
      if (v < solver.next_var() && !has_been_eliminated(v) && is_undef(solver.value(v)) &&
          !frozen[static_cast<std::size_t>(v)] && !blocked[static_cast<std::size_t>(v)] && !is_pending_unit_clause(v) &&
          !(config->elimination_recent_vars_only && v < vars_at_last_preprocessing)) {
        if (!eliminate(v)) {
          return false;
        }
      }
    }
    // The loop ends only when the heap and the queue are both empty and no touched variable yields
    // a further clause to examine.
    if (subsumption_queue.empty()) {
      gather_touched_clauses();
      if (subsumption_queue.empty()) {
        const int nvars = solver.next_var();
        // Eliminated and assigned variables leave the branching heap, so the search does not pick
        // them.
        solver.order_heap.filter([this, nvars](int x) {
          return x < nvars && solver.decision[static_cast<std::size_t>(x)] && is_undef(solver.value(x));
        });
        return true;
      }
    }
  }
}

bool DpllPreprocessor::boolean_preprocessing() {
  // Some point is not decided, or the engine is above the point levels; preprocessing relies on
  // the trail holding exactly the points and is skipped.
  if (static_cast<uint64_t>(solver.num_btpoints()) != solver.decision_level()) {
    return true;
  }
  solver.log(2) << "starting preprocessing with " << elim_heap.size() << " candidates" << endlog;
  const std::clock_t start = std::clock();
  const bool result = boolean_preprocessing_loop();
  // Both lists are cleaned on a conflict as well, since clauses have changed state by then and
  // variables may be gone.
  clean_solver_database();
  clean_learnt_clauses(solver.learnts);
  const double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  const uint64_t phase = static_cast<uint64_t>(std::max(config->elimination_phase, 1));
  if ((st.eliminated_vars || st.subsumptions || st.strengthened || st.clauses_removed) &&
      solver.stats.checks % phase == 0) {
    print_stats(elapsed, !result);
  }
  vars_at_last_preprocessing = solver.next_var();
  return result;
}

void DpllPreprocessor::print_stats(double elapsed, bool unsat) {
  solver.log(2) << "number of calls to the elimination method: " << st.elimination_calls << endlog;
  solver.log(2) << "number of eliminated vars: " << st.eliminated_vars << endlog;
  solver.log(2) << "subsumption calls: " << (st.half_subsumption_calls + st.full_subsumption_calls) << " ("
                << st.half_subsumption_calls << " half, " << st.full_subsumption_calls << " full)" << endlog;
  solver.log(2) << "number of subsumptions: " << st.subsumptions << endlog;
  solver.log(2) << "strengthened clauses: " << st.strengthened << endlog;
  solver.log(2) << "clauses added: " << st.clauses_added << endlog;
  solver.log(2) << "clauses removed: " << st.clauses_removed << endlog;
  std::ostringstream t;
  t << std::fixed << std::setprecision(3) << elapsed;
  solver.log(2) << "elapsed time: " << t.str() << " s" << endlog;
  solver.log(2) << "result: " << solver.order_heap.size() << " vars, " << solver.clauses.size() << " clauses" << endlog;
  if (unsat) {
    solver.log(2) << "simplification resulted in UNSAT classification" << endlog;
  }
}

// ------------------------------------------------------------ incrementality

void DpllPreprocessor::push_backtrack_point() { level_clauses.emplace_back(); }

// Must be called while the point is still on the engine's list, because its variable is read from
// there. It is the first half of the engine's pop: the clauses of the point leave these lists
// before the engine removes the clauses and the variables.
void DpllPreprocessor::pop_backtrack_point() {
  const int b = solver.btpoint_lits.empty() ? -1 : var(solver.btpoint_lits.back());
  drop_guarded(pending_shortened, b, false);
  drop_guarded(subsumption_queue, b, true);
  for (std::size_t l = 0; l < occurs.size(); ++l) {
    ReallocVector<Clause*>& occ = occurs[static_cast<Lit>(l)];
    std::size_t j = 0;
    for (std::size_t i = 0; i < occ.size(); ++i) {
      Clause* c = occ[i];
      // Stale entries go together with those of the popped point, so after this loop the lists
      // hold active clauses only and the dirty marks can be forgotten.
      const bool gone = c->has_extra() ? (c->prep_state() != PREP_ACTIVE || c->guard_var() == b) : b == -1;
      if (gone) {
        Clause_release(c);
      } else {
        occ[j++] = c;
      }
    }
    occ.shrink(j);
  }
  occurs.clear_dirty();
  for (VariableEliminationStep* s : elim_queue) {
    drop_guarded(s->resolvents, b, true);
  }
  for (auto& l : saved_neg) {
    drop_guarded(l, b, true);
  }
  for (auto& l : saved_pos) {
    drop_guarded(l, b, true);
  }
  update_ignored_clauses_following_a_pop(b);
  // The pop took assignments back, so the trail is read again from its start.
  trail_done = 0;
}

// Sorts the clauses that were set aside for being satisfied or in use: those of b are released,
// and the others are judged by what is still assigned. The engine must have gone back to the lower
// level before this runs.
void DpllPreprocessor::update_ignored_clauses_following_a_pop(int b) {
  // A clause of b may have been filed below the popped level (satisfied
  // early); wherever it is, it leaves with its point.
  for (std::size_t k = 0; k + 1 < level_clauses.size(); ++k) {
    std::vector<Clause*>& list = level_clauses[k];
    std::size_t j = 0;
    for (Clause* c : list) {
      if (c->guard_var() == b) {
        // A locked clause is still watched, so it is detached before its reference is given up.
        if (c->prep_state() == PREP_LOCKED && c->size() >= 2) {
          solver.detach_clause(c);
        }
        Clause_release(c);
      } else {
        list[j++] = c;
      }
    }
    list.resize(j);
  }
  // The engine may have gone below the remaining points (a point literal
  // forced false at a lower level): every list above the current level
  // then lost the assignments it was filed for and is examined as well.
  const std::size_t top = level_clauses.size() - 1;
  // With three points the lists are 0 to 3. After a plain pop the engine stands at level 2 and
  // only list 3 is examined; had it gone down to level 0, lists 1 to 3 would be.
  const std::size_t from = std::min<std::size_t>(top, solver.decision_level() + 1);
  std::vector<Clause*> keep;
  for (std::size_t k = top + 1; k-- > from;) {
    std::vector<Clause*> list;
    // The list is taken out whole, so its survivors can be gathered in keep and filed again at the
    // end.
    list.swap(level_clauses[k]);
    for (Clause* c : list) {
      if (c->guard_var() == b) {
        if (c->prep_state() == PREP_LOCKED && c->size() >= 2) {
          solver.detach_clause(c);
        }
        Clause_release(c);
        continue;
      }
      int level;
      Lit unit;
      const int r = check_satsified(c, level, unit);
      if (c->prep_state() == PREP_IGNORED) {
        // Still satisfied for now, it stays aside; with no true literal it returns to the problem;
        // satisfied for good, it is dropped.
        if (r == 2) {
          keep.push_back(c);
        } else if (r == 0) {
          make_ignored_clause_active(c);
        } else {
          make_ignored_clause_dropped(c);
        }
      } else if (c->prep_state() == PREP_LOCKED) {
        // The clause lost its true literal but all others are still false, so it forces that
        // literal again and remains locked as its reason.
        if (r == 0 && unit != lit_Undef) {
          solver.unchecked_enqueue(unit, c);
          keep.push_back(c);
        } else if (r == 0) {
          make_locked_clause_active(c);
        } else {
          // Ignored (2) as well as locked or dropped: the clause is
          // kept with the clauses to restore, never lost.
          keep.push_back(c);
        }
      } else {
        Clause_release(c);
      }
    }
  }
  // The popped point's list goes, but list 0 stays, and the survivors are filed in what is now the
  // last list.
  if (level_clauses.size() > 1) {
    level_clauses.pop_back();
  }
  std::vector<Clause*>& dst = level_clauses.back();
  dst.insert(dst.end(), keep.begin(), keep.end());
}

// Closes the gaps left by inactive steps and renumbers the rest, so that elim_index points at the
// right step again: with the middle of three inactive, the third moves from index 2 to 1.
void DpllPreprocessor::flush_elimination_queue() {
  std::size_t j = 0;
  for (VariableEliminationStep* s : elim_queue) {
    if (s->active) {
      elim_index[static_cast<std::size_t>(s->var)] = static_cast<int>(j);
      elim_queue[j++] = s;
    }
  }
  elim_queue.resize(j);
}

void DpllPreprocessor::flush_model_reconstruction_stack() {
  // The queue is flushed first because it shares the steps with the stack; deleting them before
  // that would leave freed pointers in it.
  flush_elimination_queue();
  std::size_t j = 0;
  for (RewriteStep* s : rewrite_stack) {
    if (s->active) {
      rewrite_stack[j++] = s;
    } else {
      delete s;
    }
  }
  rewrite_stack.resize(j);
}

// Puts the clauses saved by the elimination of v back into use, judged by the present assignment.
// The saved list's reference moves with the clause or is released, so the list is simply cleared.
// True means a clause came back with all its literals false.
bool DpllPreprocessor::return_saved_clauses(int v) {
  // A saved clause may still have stale entries in dirty occurrence lists;
  // they go first, or the clause would be listed twice once it is active.
  occurs.clean_all();
  bool any_false = false;
  for (int s = 0; s < 2; ++s) {
    ReallocVector<Clause*>& list =
        s == 0 ? saved_neg[static_cast<std::size_t>(v)] : saved_pos[static_cast<std::size_t>(v)];
    for (Clause* c : list) {
      int level;
      Lit unit;
      switch (check_satsified(c, level, unit)) {
        case 0:
          // The call stands before the ||, so it is made even when an earlier clause was already
          // false.
          any_false = make_inactive_clause_active(c) || any_false;
          break;
        case 4:
          make_inactive_clause_dropped(c);
          break;
        default:
          make_inactive_clause_ignored(c, level);
          break;
      }
    }
    list.clear();
  }
  return any_false;
}

// Undoes one elimination. The saved parents return first; the resolvents they imply are then
// superfluous and are dropped, apart from one that is still the reason of an assignment.
void DpllPreprocessor::restore(VariableEliminationStep* step, bool& conflict) {
  const int v = step->var;
  // Cleared before the clauses return: otherwise
  // add_to_occurence_and_update_following_clause_addition would record v as a touched eliminated
  // variable.
  elim_index[static_cast<std::size_t>(v)] = -1;
  conflict = return_saved_clauses(v) || conflict;
  step->active = false;
  // Elimination took the variable out of the branching; it is a decision
  // variable again once its clauses are back.
  solver.set_decision_var(v, true);
  solver.insert_var_order(v);
  solver.rescan_preferred();
  for (Clause* r : step->resolvents) {
    if (r->prep_state() == PREP_ACTIVE && !solver.locked(r)) {
      make_active_clause_dropped(r, false);
    }
  }
  release_all(step->resolvents);
  // Keeps v from being eliminated again straight away; the flag is lifted when a clause containing
  // v is removed.
  blocked[static_cast<std::size_t>(v)] = true;
  if (elim_heap.in_heap(v)) {
    elim_heap.decrease(v);
    elim_heap.increase(v);
  } else {
    elim_heap.insert(v);
  }
  ++st.not_reeliminated;
}

// True means v remains eliminated, false that it was restored. conflict is set only through
// restore, when a returning clause is false.
bool DpllPreprocessor::reeliminate(VariableEliminationStep* step, bool force, bool& conflict) {
  const int v = step->var;
  const Lit pl = mk_lit(v), nl = mk_lit(v, true);
  // No clause added since the elimination mentions v, so the saved clauses and resolvents still
  // stand.
  if (get_number_of_active_occurences(v) == 0 && !force) {
    ++st.did_not_reappear;
    return true;
  }
  ++st.reelimination_calls;
  ReallocVector<Clause*>& pos = occurs.lookup(pl);
  ReallocVector<Clause*>& negs = occurs.lookup(nl);
  if (force) {
    restore(step, conflict);
    return false;
  }
  ReallocVector<Clause*>& spos = saved_pos[static_cast<std::size_t>(v)];
  ReallocVector<Clause*>& sneg = saved_neg[static_cast<std::size_t>(v)];
  const int64_t total = static_cast<int64_t>(spos.size() + sneg.size() + pos.size() + negs.size());
  int64_t count = static_cast<int64_t>(step->resolvents.size());
  // Saved against saved is missing because those resolvents exist already. With two saved positive
  // clauses, one saved negative and one new positive, only the new one and the saved negative are
  // resolved; count goes from 2 to 3 against a total of 4.
  const std::pair<ReallocVector<Clause*>*, ReallocVector<Clause*>*> pairs[3] = {
      {&pos, &negs}, {&sneg, &pos}, {&spos, &negs}};
  for (const auto& pr : pairs) {
    for (Clause* a : *pr.first) {
      for (Clause* b : *pr.second) {
        int size;
        if (!test_merge(a, b, v, size)) {
          continue;
        }
        ++count;
        // The count runs before any resolvent is built, so a step that has grown too large is
        // restored with nothing to undo.
        if (count > total + grow_limit || (clause_size_limit != 0 && size > clause_size_limit)) {
          restore(step, conflict);
          return false;
        }
      }
    }
  }
  for (const auto& pr : pairs) {
    for (Clause* a : *pr.first) {
      for (Clause* b : *pr.second) {
        const int m = merge(a, b, v, merge_buffer);
        if (m == 4) {
          continue;
        }
        Clause* r = create_resolvent(merge_buffer, m, a, b);
        r->inc_ref();
        step->resolvents.push_back(r);
        add_resolvant(r);
      }
    }
  }
  ++st.reeliminated;
  for (Clause* c : pos) {
    make_active_clause_inactive(c, true);
    spos.push_back(c);
  }
  for (Clause* c : negs) {
    make_active_clause_inactive(c, true);
    sneg.push_back(c);
  }
  if (!solver.pending_clauses.empty()) {
    solver.add_pending_units();
  }
  pos.clear();
  negs.clear();
  return true;
}

// Walks the stretch of elim_queue between the first and last eliminated variables that new clauses
// have mentioned, re-eliminating or restoring each active step. False means a conflict.
bool DpllPreprocessor::perform_reelimination() {
  if (first_touched_eliminated == -1) {
    return true;
  }
  if (!solver.pending_clauses.empty()) {
    solver.add_pending_units();
  }
  st.reelimination_calls = st.did_not_reappear = st.reeliminated = st.not_reeliminated = 0;
  const int start = elim_index[static_cast<std::size_t>(first_touched_eliminated)];
  solver.log(2) << "starting an elimination at step " << start << endlog;
  bool conflict = false;
  std::size_t i = static_cast<std::size_t>(std::max(start, 0));
  // The walk ends after the last touched step, read anew after each step:
  // clauses brought back by a restoration may mention variables
  // eliminated later. One eliminated earlier than the walk's position is
  // missed by it and starts a further walk.
  for (;;) {
    walk_position = static_cast<int>(i);
    missed_step = -1;
    for (; i < elim_queue.size(); ++i) {
      walk_position = static_cast<int>(i);
      VariableEliminationStep* step = elim_queue[i];
      if (!step->active) {
        continue;
      }
      const int v = step->var;
      // An assigned variable, or one about to be assigned by a pending unit, must be back in the
      // formula, so its step is restored whatever the counts say.
      const bool force = !is_undef(solver.value(v)) || is_pending_unit_clause(v) || !config->try_reelimination;
      bool c = false;
      if (!reeliminate(step, force, c)) {
        conflict = conflict || c;
      }
      if (v == last_touched_eliminated) {
        break;
      }
    }
    walk_position = -1;
    if (missed_step == -1) {
      break;
    }
    // The walk starts again at the earliest step it had passed. Restored steps are inactive and
    // are skipped, so a repeat handles only what is still eliminated.
    i = static_cast<std::size_t>(missed_step);
  }
  solver.log(2) << "stopped @ elimination step " << i << " / " << elim_queue.size() << endlog;
  solver.log(2) << "rewrite trail size: " << rewrite_stack.size() << endlog;
  solver.log(2) << "reliminate calls made: " << st.reelimination_calls << endlog;
  solver.log(2) << "did not reappear: " << st.did_not_reappear << endlog;
  solver.log(2) << "reeliminated: " << st.reeliminated << endlog;
  solver.log(2) << "not_reeliminated: " << st.not_reeliminated << endlog;
  solver.log(2) << "UNSAT: " << (conflict ? 1 : 0) << endlog;
  first_touched_eliminated = last_touched_eliminated = -1;
  if (!add_pending_shortend_clauses() || conflict) {
    return false;
  }
  if (Clause* confl = solver.propagate()) {
    Clause_release(confl);
    return false;
  }
  return backward_subsumption_check();
}

// Goes through the whole queue: variables of the clause are restored by force, and the others are
// kept or restored by the usual count. The queue is compacted on the way, with elim_index
// following the new positions.
void DpllPreprocessor::refine_formula_on_conflict(Clause* c) {
  std::vector<int> vars;
  for (Lit p : *c) {
    vars.push_back(var(p));
  }
  std::size_t j = 0;
  for (std::size_t i = 0; i < elim_queue.size(); ++i) {
    VariableEliminationStep* s = elim_queue[i];
    bool conflict = false;
    const bool force = std::find(vars.begin(), vars.end(), s->var) != vars.end();
    if (s->active && reeliminate(s, force, conflict)) {
      elim_index[static_cast<std::size_t>(s->var)] = static_cast<int>(j);
      elim_queue[j++] = s;
    }
  }
  elim_queue.resize(j);
}

// Freezing keeps the variables out of later eliminations, and those already eliminated are
// restored, because an assumption needs its variable in the formula. False means a conflict came
// up while the clauses were returning.
bool DpllPreprocessor::keep_assumption_vars(const std::vector<Lit>& assumps) {
  bool conflict = false;
  bool restored = false;
  for (Lit p : assumps) {
    const int v = var(p);
    frozen[static_cast<std::size_t>(v)] = true;
    const int idx = elim_index[static_cast<std::size_t>(v)];
    if (idx != -1) {
      restore(elim_queue[static_cast<std::size_t>(idx)], conflict);
      restored = true;
    }
  }
  if (!restored) {
    return true;
  }
  // Restored clauses may mention other eliminated variables.
  const bool ok = perform_reelimination() && add_pending_shortend_clauses();
  clean_solver_database();
  return ok && !conflict;
}

// A clause with a true literal says nothing at present, and one with an eliminated variable speaks
// of something the problem no longer contains.
bool DpllPreprocessor::should_drop_learnt_clause(const Clause* c) const {
  for (Lit p : *c) {
    if (solver.value_lit(p) == l_True || has_been_eliminated(var(p))) {
      return true;
    }
  }
  return false;
}

void DpllPreprocessor::clean_learnt_clauses(std::vector<Clause*>& learnts) {
  std::size_t j = 0;
  uint64_t removed = 0;
  for (Clause* c : learnts) {
    // Clauses of LBD 1 or 2 and reasons are kept. remove_clause stands last, so it is tried only
    // on a clause meant to go, and one it refuses stays in the list.
    if (c->lbd() == 1 || c->lbd() == 2 || solver.locked(c) || !should_drop_learnt_clause(c) ||
        !solver.remove_clause(c, false)) {
      learnts[j++] = c;
    } else {
      ++removed;
    }
  }
  learnts.resize(j);
  solver.log(4) << "We could remove " << removed << " learnt clauses that now have become obsolete .." << endlog;
}

// ----------------------------------------------------------- model extension

void DpllPreprocessor::extend_model_with_assignment(Lit l) {
  std::vector<lbool>& m = solver.model;
  const std::size_t v = static_cast<std::size_t>(var(l));
  if (v >= m.size()) {
    m.resize(v + 1, l_Undef);
  }
  // The sign bit is already the truth value: a positive literal gives 0, which is l_True, and a
  // negative one gives 1, l_False.
  m[v] = static_cast<lbool>(l & 1);
}

void DpllPreprocessor::extend_model() {
  // Runs from the newest elimination back. If a was eliminated before b, the saved clauses of a
  // may mention b, so b needs its value first.
  for (std::size_t i = rewrite_stack.size(); i-- > 0;) {
    if (rewrite_stack[i]->active) {
      rewrite_stack[i]->extend_model_based_on_this_rewrite();
    }
  }
}

// Looks at the smaller saved side. If one of its clauses is not satisfied by the other variables,
// v gets the sign found there; if all are, v gets the opposite sign, which satisfies the other
// side. With (v a), (v b) and (~v c) the last is examined: c false makes v false, c true makes v
// true.
void DpllPreprocessor::VariableEliminationStep::extend_model_based_on_this_rewrite() {
  const ReallocVector<Clause*>& sp = owner->saved_pos[static_cast<std::size_t>(var)];
  const ReallocVector<Clause*>& sn = owner->saved_neg[static_cast<std::size_t>(var)];
  const bool use_neg = sn.size() < sp.size();
  const ReallocVector<Clause*>& list = use_neg ? sn : sp;
  const Lit l = mk_lit(var, use_neg);
  const std::vector<lbool>& m = owner->solver.model;
  for (Clause* c : list) {
    bool sat = false;
    for (Lit p : *c) {
      const std::size_t pv = static_cast<std::size_t>(dpll::var(p));
      // v itself is left out, as its value is being decided here. An undefined value stays
      // undefined under either sign: 2 ^ 1 is 3, which is not l_True.
      if (pv < m.size() && dpll::var(p) != var && (m[pv] ^ (p & 1)) == l_True) {
        sat = true;
        break;
      }
    }
    if (owner->solver.logger->get_verbosity() >= 3) {
      owner->solver.log(3) << "Checking: " << *c << " satisfied:" << (sat ? 1 : 0) << " .." << endlog;
    }
    if (!sat) {
      owner->extend_model_with_assignment(l);
      return;
    }
  }
  owner->extend_model_with_assignment(neg(l));
}

// A check on the model that changes nothing. Extending the model relies on the resolvents being
// true, so the first one that is not is logged.
bool DpllPreprocessor::VariableEliminationStep::resolvants_satisfied() const {
  const std::vector<lbool>& m = owner->solver.model;
  for (Clause* r : resolvents) {
    bool sat = false;
    for (Lit p : *r) {
      const std::size_t pv = static_cast<std::size_t>(dpll::var(p));
      sat = sat || (pv < m.size() && (m[pv] ^ (p & 1)) == l_True);
    }
    if (!sat) {
      owner->solver.log(2) << "Error: Resolvant " << *r << " was not satisfied by original model .." << endlog;
      const uint32_t s = r->prep_state();
      owner->solver.log(2) << "Showing status:" << (s == PREP_ACTIVE ? "A" : s == PREP_INACTIVE ? "I" : "T") << endlog;
      return false;
    }
  }
  return true;
}

// Counts the value of the eliminated variable too, so it tells something only after the model has
// been extended for this step.
bool DpllPreprocessor::VariableEliminationStep::saved_clause_satisfied() const {
  const std::vector<lbool>& m = owner->solver.model;
  for (int s = 0; s < 2; ++s) {
    const ReallocVector<Clause*>& list =
        s == 0 ? owner->saved_pos[static_cast<std::size_t>(var)] : owner->saved_neg[static_cast<std::size_t>(var)];
    for (Clause* c : list) {
      bool sat = false;
      for (Lit p : *c) {
        const std::size_t pv = static_cast<std::size_t>(dpll::var(p));
        sat = sat || (pv < m.size() && (m[pv] ^ (p & 1)) == l_True);
      }
      if (!sat) {
        owner->solver.log(2) << "Error: " << *c << " is not satisfied !!" << endlog;
        return false;
      }
    }
  }
  return true;
}

// -------------------------------------------------------- consistency checks

bool DpllPreprocessor::is_unit(const Clause* c) const {
  // True when one literal is true and all others are false, which is how a reason clause looks: (T
  // F F) passes, while (T T F) and (T F undefined) do not.
  int trues = 0;
  for (Lit p : *c) {
    const lbool v = solver.value_lit(p);
    if (v == l_True) {
      ++trues;
    } else if (v != l_False) {
      return false;
    }
  }
  return trues == 1;
}

bool DpllPreprocessor::watches_correct() {
  for (Clause* c : solver.clauses) {
    // Locked clauses are included because they stay attached; inactive, ignored and dropped ones
    // have had their watches removed.
    const bool counted = !c->has_extra() || c->prep_state() == PREP_ACTIVE || c->prep_state() == PREP_LOCKED;
    if (!counted || c->size() == 1 || c->size() == 0) {
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      // A clause is found under the negations of its first two literals, the lists visited when
      // one of them becomes false.
      const auto& ws = solver.watches[neg((*c)[static_cast<uint32_t>(k)])];
      bool found = false;
      for (const auto& w : ws) {
        found = found || w.clause() == c;
      }
      if (!found) {
        solver.log(2) << (k == 0 ? "A-Error: " : "B-Error: ") << *c << " watches are corrupt .." << endlog;
        return false;
      }
    }
  }
  return true;
}

bool DpllPreprocessor::no_outstanding_units() {
  for (Clause* c : solver.clauses) {
    if ((!c->has_extra() || c->prep_state() == PREP_ACTIVE) && is_pending(c)) {
      solver.log(2) << "A-Error: " << *c << " is pending .." << endlog;
      return false;
    }
  }
  for (const auto& list : level_clauses) {
    for (Clause* c : list) {
      // is_pending answers false for a clause that is not active, so the literals of the locked
      // ones are counted here.
      if (c->prep_state() == PREP_LOCKED) {
        int undef = 0;
        bool sat = false;
        for (Lit p : *c) {
          const lbool v = solver.value_lit(p);
          undef += is_undef(v) ? 1 : 0;
          sat = sat || v == l_True;
        }
        if (!sat && undef == 1) {
          solver.log(2) << "B-Error: " << *c << " is pending .." << endlog;
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace zolt
