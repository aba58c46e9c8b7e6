// The engine hook of an outside SAT engine: variables, clauses, solve calls
// and model queries go across; the theory checks run inside the outside
// engine's search on a mirror of its assignment.
#include "smt/dpll/externaldpllenginehook.h"

#include "smt/dpll/ghostfilter.h"
#include "smt/dpll/theorymanager.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zolt {

using namespace dpll;

// Runs the Boolean search in an outside engine and answers its callbacks with theory results.
// Variables, clauses and assumptions go out as signed one-based integers. The outside engine's
// notifications rebuild levels and assignments in the inherited trail, which the theory checks
// then read. Checks run inside a callback bracket: a backtrack asked for within it is remembered,
// assignments that follow are queued, and closing the bracket applies both. Backtrack points are
// guard literals, negated in the clauses added under them and assumed true at each solve.
ExternalDpllEngineHook::ExternalDpllEngineHook(Configuration::Dpll* cfg, TermManager* mgr) : DpllSolver(cfg, mgr) {
  // The test comes before the allocation below: a constructor that throws never reaches its
  // destructor, so events would otherwise leak.
  if (cfg->owner->proof_generation || cfg->owner->interpolation) {
    throw Exception("proof generation is not compatible with external SAT solvers");
  }
  events = new DpllCallbackEvents(this);
}

ExternalDpllEngineHook::~ExternalDpllEngineHook() { delete events; }

// Must run before the first new_var or solve, since both use dpll_engine without a null check. The
// engine is borrowed: the destructor deletes only the events object.
void ExternalDpllEngineHook::set_dpll_engine_interface(ExternalDpllInterface* engine) {
  dpll_engine = engine;
  dpll_engine->set_callback_sink(events);
}

Lit ExternalDpllEngineHook::from_int(int a) const {
  // The outside engine's integers index the engine's arrays: one that
  // names no variable is refused before it reaches them.
  if (a == 0 || a == INT32_MIN || std::abs(a) > next_var()) {
    throw Exception(std::string("external SAT solver passed an invalid literal: ").append(std::to_string(a)));
  }
  // The inverse of to_int: -3 becomes variable 2 with the sign set, and 3 the same variable
  // without it.
  return mk_lit(std::abs(a) - 1, a < 0);
}

// Appends to out without clearing it. The closing 0 ends the clause, which is why no literal may
// map to 0 and variables are shifted by one.
void ExternalDpllEngineHook::append_ints(const Clause* c, std::vector<int>& out) const {
  for (Lit l : *c) {
    out.push_back(to_int(l));
  }
  out.push_back(0);
}

int ExternalDpllEngineHook::new_var() {
  const int v = DpllSolver::new_var();
  dpll_engine->new_var(true, true);
  // Every variable stays frozen in the outside engine from its creation:
  // it may stand for an atom whose clauses come later.
  dpll_engine->set_frozen(v + 1, true);
  frozen.push_back(true);
  if (in_callback) {
    var_added_in_callback = true;
  }
  return v;
}

int ExternalDpllEngineHook::pop_var() { return DpllSolver::pop_var(); }

// Keeps a local copy of each flag so that only changes cross to the outside engine. A variable
// outside the table is ignored without an error.
void ExternalDpllEngineHook::set_frozen(int v, bool f) {
  if (v < 0 || static_cast<std::size_t>(v) >= frozen.size() || frozen[v] == f) {
    return;
  }
  frozen[v] = f;
  dpll_engine->set_frozen(v + 1, f);
}

// Returns true only when a variable was created; a term already known yields its existing variable
// and false. The theory manager is told last, when the lookups in both directions are in place.
bool ExternalDpllEngineHook::make_proxy(const Term_* term, int* out) {
  const int known = term_vars.find(term);
  if (known != -1) {
    *out = known;
    return false;
  }
  const int v = new_var();
  if (static_cast<std::size_t>(v) >= var_terms.size()) {
    // Doubling keeps repeated growth cheap, and v + 1 covers an empty table or a large jump: size
    // 4 with v = 4 gives 8, size 0 with v = 4 gives 5. Skipped slots stay null, marking variables
    // without a term.
    var_terms.resize(std::max(2 * var_terms.size(), static_cast<std::size_t>(v) + 1), nullptr);
  }
  var_terms[v] = term;
  term_vars.insert(term, v);
  if (theory_manager) {
    theory_manager->tell_atom(term, v);
  }
  *out = v;
  return true;
}

bool ExternalDpllEngineHook::ClauseLitLess::operator()(Lit a, Lit b) const {
  auto rank = [this](Lit l) {
    const lbool v = h.value_lit(l);
    return is_undef(v) ? 0 : (v == l_False ? 1 : 2);
  };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) {
    return ra < rb;
  }
  // A higher trail position means a later assignment, so the first false literal after sorting is
  // the one a backtrack frees first. The final comparison by code keeps the order strict for equal
  // positions, as std::sort requires.
  const int32_t ta = h.trail_pos[var(a)], tb = h.trail_pos[var(b)];
  if (ta != tb) {
    return ta > tb;
  }
  return a < b;
}

bool ExternalDpllEngineHook::send_clause(std::vector<int>& ints, bool tell_ghost_filter) {
  if (dpll_engine->add_clause(ints, tell_ghost_filter, in_callback)) {
    return true;
  }
  // Dropping it would let the outside engine answer for a weaker
  // problem: it is kept and offered again before the next solve.
  log(1) << "the external SAT solver rejected a clause; it is offered again before the next solve" << endlog;
  rejected_clauses.push_back(ints);
  return false;
}

// Changes the caller's vector: the guard of the innermost open point is appended and the literals
// are sorted. The result is null even on success, because the clause lives in the outside engine
// and there is no local record to hand back.
DpllSolver::Clause* ExternalDpllEngineHook::add_clause_inplace(std::vector<Lit>& lits, bool /*theory_lemma*/,
                                                               bool tell_ghost_filter) {
  if (logger->get_verbosity() >= 4) {
    Logger& l = log(4) << "adding clause: ";
    for (std::size_t i = 0; i < lits.size(); ++i) {
      l << (i ? " " : "") << lit_out(lits[i]);
    }
    l << endlog;
  }
  // With the guard g assumed true, not-g is false and the clause binds. Once g is gone the clause
  // can be removed through that variable.
  if (!btpoint_lits.empty()) {
    lits.push_back(neg(btpoint_lits.back()));
  }
  check_lits(lits);
  std::sort(lits.begin(), lits.end(), ClauseLitLess{*this});
  std::vector<int> ints;
  ints.reserve(lits.size() + 1);
  for (Lit l : lits) {
    ints.push_back(to_int(l));
  }
  ints.push_back(0);
  if (in_callback && !lits.empty()) {
    bool rest_false = true;
    // Sorting put unassigned literals first and true ones last, so the clause is a conflict or a
    // unit exactly when all literals after the first are false; the first then decides which.
    for (std::size_t i = 1; i < lits.size() && rest_false; ++i) {
      rest_false = value_lit(lits[i]) == l_False;
    }
    const lbool v0 = value_lit(lits[0]);
    const bool conflict = v0 == l_False && rest_false;
    const bool unit = is_undef(v0) && rest_false;
    // lits[1] is the most recently falsified literal, so its level is where the clause became
    // unit. If that is 2 while the search stands at 5, the implication was due three levels ago. A
    // unit at the current level needs no reset.
    const bool stale_unit = unit && lits.size() > 1 && static_cast<uint64_t>(level[var(lits[1])]) != decision_level();
    // The outside engine's propagation state may not cover this clause.
    if (conflict || lits.size() == 1 || stale_unit) {
      dpll_engine->fiver_reset();
    }
  }
  send_clause(ints, tell_ghost_filter);
  return nullptr;
}

// Takes the assumptions without terminator and appends the 0 itself, so the caller's vector is
// changed. On an unsatisfiable answer final_conflict holds the engine's conflict up to its first
// 0.
bool ExternalDpllEngineHook::call_solve(std::vector<int>& assumptions) {
  // Clauses refused earlier are part of the problem: an answer without
  // them would be for a weaker one.
  if (!rejected_clauses.empty()) {
    std::vector<std::vector<int>> again;
    again.swap(rejected_clauses);
    for (auto& c : again) {
      if (!dpll_engine->add_clause(c, true, false)) {
        // Still refused clauses go back on the list before the throw, so a later solve tries them
        // again.
        rejected_clauses.push_back(c);
      }
    }
    if (!rejected_clauses.empty()) {
      throw Exception("the external SAT solver rejected a clause");
    }
  }
  assumptions.push_back(0);
  final_conflict.clear();
  engine_conflict.clear();
  const bool sat = dpll_engine->solve(assumptions, engine_conflict);
  if (!sat) {
    // The final conflict over the assumptions, without the point
    // literals, as the engine's own search gives it.
    for (int a : engine_conflict) {
      if (a == 0) {
        break;
      }
      const Lit l = from_int(a);
      if (!btpoint_vars.count(var(l))) {
        final_conflict.push_back(l);
      }
    }
  }
  return sat;
}

bool ExternalDpllEngineHook::solve() {
  std::vector<int> assumptions;
  for (Lit b : btpoint_lits) {
    assumptions.push_back(to_int(b));
  }
  return call_solve(assumptions);
}

bool ExternalDpllEngineHook::solve(const std::vector<Lit>& assumps) {
  check_lits(assumps);
  // The open points hold as well: without their literals the clauses
  // they guard would not bind.
  std::vector<int> assumptions;
  for (Lit b : btpoint_lits) {
    assumptions.push_back(to_int(b));
  }
  std::vector<bool> was;
  for (Lit l : assumps) {
    assumptions.push_back(to_int(l));
    // The old flag is saved before freezing. If a variable occurs twice, the second entry records
    // true; restoring from the back then ends with the first entry, the original flag.
    was.push_back(frozen[var(l)]);
    set_frozen(var(l), true);
  }
  // A destructor does the restoring so that it also happens when call_solve throws.
  struct Restore {
    ExternalDpllEngineHook& h;
    const std::vector<Lit>& lits;
    const std::vector<bool>& was;
    ~Restore() {
      for (std::size_t i = lits.size(); i-- > 0;) {
        h.set_frozen(var(lits[i]), was[i]);
      }
    }
  } restore{*this, assumps, was};
  return call_solve(assumptions);
}

// Asks about every variable by its one-based number; any answer other than 1 or -1 leaves it
// undefined.
void ExternalDpllEngineHook::build_model() {
  model.assign(static_cast<std::size_t>(next_var()), l_Undef);
  for (int v = 0; v < next_var(); ++v) {
    const int x = dpll_engine->model_value(v + 1);
    model[v] = x == 1 ? l_True : (x == -1 ? l_False : l_Undef);
  }
}

// Undoes all levels above lvl and keeps lvl itself. The theory manager is told even when no level
// is removed, and deferred variables return to the order in that case too.
void ExternalDpllEngineHook::cancel_until(uint64_t lvl) {
  log(4) << "canceling until " << lvl << " .." << endlog;
  const uint64_t cur = decision_level();
  if (theory_manager) {
    if (cur > lvl) {
      // Read before the resize below, which drops one entry per undone level.
      theory_trail_pos = theory_trail_pos_by_level[lvl + 1];
      theory_trail_pos_by_level.resize(theory_trail_pos_by_level.size() - (cur - lvl));
    }
    theory_manager->cancel_until(static_cast<int>(lvl));
  }
  if (lvl < cur) {
    // level_start[lvl] is the trail length at which level lvl + 1 began. With level_start {3, 7},
    // nine literals and lvl 1, entries 8 and 7 are undone and seven remain.
    const std::size_t start = static_cast<std::size_t>(level_start[lvl]);
    for (std::size_t i = trail.size(); i-- > start;) {
      const int v = var(trail[i]);
      unassign_value(v);
      trail_pos[v] = -1;
    }
    trail.resize(start);
    propagation_head = start;
    level_start.resize(lvl);
    preferred_head = preferred_head_by_level[lvl];
    preferred_head_by_level.resize(lvl);
  }
  for (int v : ghost_deferred) {
    insert_var_order(v);
  }
  ghost_deferred.clear();
}

void ExternalDpllEngineHook::set_incallback() { in_callback = true; }

void ExternalDpllEngineHook::call_back_safe_cancel_until(uint64_t lvl) {
  log(3) << "Recieved a safe_cancel_unit request to: " << lvl << " level_to_go_back_to_:" << pending_cancel_level
         << " d:" << decision_level() << " .." << endlog;
  if (in_callback) {
    // The running theory check reads the assignment: only the lowest
    // target is remembered, and what was assigned after an earlier
    // request is undone by this one anyway.
    if (pending_cancel_level == -1 || static_cast<int64_t>(lvl) < pending_cancel_level) {
      pending_cancel_level = static_cast<int32_t>(lvl);
      deferred_assignments.clear();
    }
  } else {
    cancel_until(lvl);
  }
}

void ExternalDpllEngineHook::assign_mirror(Lit l) {
  log(4) << "Assigning " << lit_out(l) << " .." << endlog;
  const int v = var(l);
  assign_value(l);
  level[v] = static_cast<int32_t>(decision_level());
  trail_pos[v] = static_cast<int32_t>(trail.size());
  trail.push_back(l);
}

void ExternalDpllEngineHook::unset_incallback() {
  in_callback = false;
  if (pending_cancel_level >= 0) {
    // Cancel first, replay second: the queued literals belong to the target level, and
    // assign_mirror stamps them with the current one. In the reverse order they would be undone
    // along with the old levels.
    cancel_until(static_cast<uint64_t>(pending_cancel_level));
    for (Lit l : deferred_assignments) {
      assign_mirror(l);
    }
    deferred_assignments.clear();
  }
  pending_cancel_level = -1;
  var_added_in_callback = false;
}

void ExternalDpllEngineHook::notify_new_level() { new_decision_level(); }

void ExternalDpllEngineHook::notify_backtrack(int lvl) {
  if (lvl < 0) {
    throw Exception(std::string("external SAT solver passed an invalid level: ").append(std::to_string(lvl)));
  }
  call_back_safe_cancel_until(static_cast<uint64_t>(lvl));
}

void ExternalDpllEngineHook::notify_assignment(int a) {
  const Lit l = from_int(a);
  log(4) << "hook being told about assignment " << a << " ==> " << lit_out(l) << endlog;
  // While a backtrack is pending the mirror still shows the old levels, so a new literal must wait
  // for them to go.
  if (pending_cancel_level == -1) {
    assign_mirror(l);
  } else {
    deferred_assignments.push_back(l);
  }
}

// The clause is copied to out before the bracket closes, since closing may backtrack. Returns 0,
// the callbacks' answer for a conflict; 1 means the search must go on with new input, 2 that
// nothing was found.
int ExternalDpllEngineHook::answer_conflict(std::vector<int>& out, bool log_it) {
  Clause* c = get_theory_conflict();
  append_ints(c, out);
  unset_incallback();
  Clause_release(c);
  if (log_it && logger->get_verbosity() >= 3) {
    Logger& l = log(3) << "T-Conflict: ";
    for (std::size_t i = 0; i < out.size(); ++i) {
      l << (i ? " " : "") << out[i];
    }
    l << " .." << endlog;
  }
  return 0;
}

int ExternalDpllEngineHook::no_conflict_ater_bcp(std::vector<int>& out) {
  log(4) << "BCP sucessfull .." << endlog;
  set_incallback();
  check_theory(true);
  // A pending backtrack is handled before conflicts and lemmas, because the assignment they were
  // computed on is about to change.
  if (pending_cancel_level != -1) {
    unset_incallback();
    log(4) << "Early case splits .." << endlog;
    return 1;
  }
  if (theory_manager && theory_manager->conflict()) {
    return answer_conflict(out, true);
  }
  // Implications are passed down only when no lemma was added, as the first true operand ends the
  // test.
  if (add_theory_lemmas() != l_Undef || enqueue_theory_implications()) {
    log(4) << "Late case splits .." << endlog;
    unset_incallback();
    return 1;
  }
  unset_incallback();
  log(4) << "OK .." << endlog;
  return 2;
}

int ExternalDpllEngineHook::model_found(std::vector<int>& out) {
  log(3) << "Worker finds model .." << endlog;
  set_incallback();
  check_theory(false);
  if (pending_cancel_level != -1) {
    unset_incallback();
    return 1;
  }
  if (theory_manager) {
    if (theory_manager->conflict()) {
      return answer_conflict(out, false);
    }
    // New variables must be assigned by the outside engine before a
    // model can be accepted.
    if (theory_manager->boolean_model_found() >= 0 || var_added_in_callback) {
      unset_incallback();
      return 1;
    }
    check_theory(false);
    if (theory_manager->conflict()) {
      return answer_conflict(out, false);
    }
  }
  if (add_theory_lemmas() != l_Undef || enqueue_theory_implications()) {
    unset_incallback();
    return 1;
  }
  // Runs inside the bracket, while the assignment is still the one just checked.
  dump_bool_model();
  unset_incallback();
  return 2;
}

void ExternalDpllEngineHook::ask_hook_for_theory_reason(int a, std::vector<int>& out) {
  const Lit l = from_int(a);
  log(3) << "Asking for the reaons for " << lit_out(l) << " <== " << a << " .." << endlog;
  Clause* r = get_theory_reason(l, true);
  if (!r) {
    throw Exception("a theory declined a required explanation");
  }
  append_ints(r, out);
  if (logger->get_verbosity() >= 3) {
    Logger& lg = log(3) << "hook explained " << a << " ==> ";
    for (std::size_t i = 0; i < out.size(); ++i) {
      lg << (i ? " " : "") << out[i];
    }
    lg << " .." << endlog;
  }
}

// Drains every pending lemma into the outside engine. Returns l_True if at least one was sent and
// l_Undef otherwise, never l_False.
lbool ExternalDpllEngineHook::add_theory_lemmas() {
  if (!theory_manager && !allsat_hook) {
    return l_Undef;
  }
  bool any = false;
  std::vector<Lit> lits;
  while (pending_theory_lemmas()) {
    bool ghost_tracked = true, permanent = true;
    next_theory_lemma(lits, &ghost_tracked, &permanent);
    if (!btpoint_lits.empty() && !lits.empty()) {
      int m = -1;
      for (Lit p : lits) {
        m = std::max(m, var(p));
      }
      // The newest point made before the lemma's newest variable:
      // popping it deletes that variable, so the lemma goes with it.
      for (std::size_t i = btpoint_lits.size(); i-- > 0;) {
        if (var(btpoint_lits[i]) < m) {
          if (btpoint_lits[i] != lit_Undef) {
            lits.push_back(neg(btpoint_lits[i]));
          }
          break;
        }
      }
    }
    add_clause_inplace(lits, true, true);
    any = true;
  }
  // The limit only rises, and is at least 50000: 9000 clauses give 50 * 3000 = 150000.
  max_learnts = std::max<uint64_t>(max_learnts, 50 * std::max<uint64_t>(1000, clauses.size() / 3));
  return any ? l_True : l_Undef;
}

bool ExternalDpllEngineHook::enqueue_theory_implications() {
  // Until each open point has its decision level, nothing is taken from the theory manager: with
  // two points open, level 1 is too early.
  if (!theory_manager || static_cast<uint64_t>(num_btpoints()) > decision_level()) {
    return false;
  }
  bool any = false;
  for (Lit l = theory_manager->get_next_implied(); l != lit_Undef; l = theory_manager->get_next_implied()) {
    Clause* r = get_theory_reason(l, false);
    if (!r) {
      r = theory_reason_placeholder;
    }
    log(4) << "Passing down assigment l:" << lit_out(l) << " ==> " << to_int(l) << " .." << endlog;
    // The mirror is not changed here; literals enter it through notify_assignment.
    dpll_engine->enqueue_assignment(to_int(l));
    ++stats.theory_propagations;
    any = true;
  }
  return any;
}

int ExternalDpllEngineHook::push_backtrack_point() {
  trail_kept = false;
  const int v = new_var();
  btpoint_lits.push_back(mk_lit(v));
  btpoint_vars.insert(v);
  btpoint_clause_ids.push_back(static_cast<int32_t>(next_clause_id));
  if (ghost_filter) {
    ghost_filter->push_backtrack_point();
  }
  if (theory_manager) {
    theory_manager->push_backtrack_point();
  }
  return v;
}

void ExternalDpllEngineHook::pop_backtrack_point() {
  if (btpoint_lits.empty()) {
    throw Exception("no backtrack point to pop");
  }
  dpll_engine->fiver_reset();
  const int x = var(btpoint_lits.back());
  // Clauses go before variables, so none is left naming a deleted variable. Those added under this
  // point carry the guard x and are found by it.
  remove_clauses_containing(x);
  // Newest first, down to the guard itself: with x = 10 and 13 variables, 12, 11, 10. The atom is
  // retracted while its term can still be looked up.
  for (int w = next_var() - 1; w >= x; --w) {
    if (theory_manager) {
      if (const Term_* t = term_of_var(w)) {
        theory_manager->retract_atom(t, w);
      }
    }
    unproxy(w);
  }
  btpoint_vars.erase(x);
  btpoint_lits.pop_back();
  btpoint_clause_ids.pop_back();
  if (theory_manager) {
    theory_manager->pop_backtrack_point();
  }
  if (ghost_filter) {
    ghost_filter->pop_backtrack_point();
  }
  trail_kept = false;
}

void ExternalDpllEngineHook::remove_clauses_containing(int x) {
  log(4) << "removing clauses containing: " << x << " ==> " << (x + 1) << endlog;
  dpll_engine->remove_clauses_containing(x + 1);
}

}  // namespace zolt
