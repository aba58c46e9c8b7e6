// The engine's side of the theories: proxy variables of terms, handing
// assigned literals to the theory manager, and turning theory conflicts,
// implications and lemmas into clauses; the Boolean model.
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"

#include "smt/dpll/ghostfilter.h"
#include "smt/dpll/theorymanager.h"
#include "smt/terms/termmanager.h"

#include "smt/dpll/dpllpreprocessor.h"

#include <algorithm>

namespace zolt {

using namespace dpll;

bool DpllSolver::make_proxy(const Term_* term, int* out) {
  const int known = term_vars.find(term);
  if (known != -1) {
    *out = known;
    return false;
  }
  const int v = new_var();
  // Theory atoms are never eliminated by a SAT-level preprocessor;
  // Boolean constants and connective proxies may be.
  bool frozen = false;
  if (term_manager && theory_manager) {
    const Symbol* s = term->get_symbol();
    frozen = s->get_output_type() == term_manager->get_bool_type() && s != term_manager->get_true_symbol() &&
             s != term_manager->get_false_symbol() && s != term_manager->get_and_symbol() &&
             s != term_manager->get_or_symbol() && s != term_manager->get_not_symbol() &&
             s != term_manager->get_iff_symbol() && !term_manager->is_constant(s);
  }
  set_frozen(v, frozen);
  if (static_cast<std::size_t>(v) >= var_terms.size()) {
    var_terms.resize(std::max(2 * var_terms.size(), static_cast<std::size_t>(v) + 1), nullptr);
  }
  var_terms[v] = term;
  term_vars.insert(term, v);
  *out = v;
  if (logger->get_verbosity() >= 4) {
    log(4) << "proxied term: " << term->to_shallow_str() << ", with var: " << v << endlog;
  }
  if (theory_manager) {
    try {
      theory_manager->tell_atom(term, v);
    } catch (...) {
      // The variable is the newest one: taking it back leaves the
      // engine as before the call, and a later call tells it again.
      unproxy(v);
      pop_var();
      throw;
    }
  }
  return true;
}

int DpllSolver::proxy_for_term(const Term_* term) const { return term_vars.find(term); }

void DpllSolver::unproxy(int v) {
  if (v < 0 || static_cast<std::size_t>(v) >= var_terms.size() || !var_terms[v]) {
    return;
  }
  term_vars.erase(var_terms[v]);
  var_terms[v] = nullptr;
}

bool DpllSolver::check_theory(bool approx) {
  if (!theory_manager) {
    return false;
  }
  // Before any theory atom no literal is a theory one.
  if (!theory_manager->atoms_told()) {
    theory_trail_pos = trail.size();
  }
  // The position advances literal by literal: when a theory throws, the
  // literals it already took are not handed to it again.
  while (theory_trail_pos < trail.size()) {
    const Lit l = trail[theory_trail_pos];
    if (theory_manager->is_theory_var(var(l))) {
      theory_manager->do_assume(l, true);
    }
    ++theory_trail_pos;
  }
  return approx ? theory_manager->check_approx() : theory_manager->check_complete();
}

Lit DpllSolver::btpoint_tag(const std::vector<Lit>& lits) const {
  if (btpoint_lits.empty() || lits.empty()) {
    return lit_Undef;
  }
  int newest = -1;
  for (Lit p : lits) {
    newest = std::max(newest, var(p));
  }
  // Backtrack-point variables grow in push order: the newest point made
  // before the clause's newest variable is the one whose pop deletes it.
  for (std::size_t i = btpoint_lits.size(); i-- > 0;) {
    if (var(btpoint_lits[i]) < newest) {
      return btpoint_lits[i];
    }
  }
  return lit_Undef;
}

Clause* DpllSolver::get_theory_conflict() {
  std::vector<Lit>& lits = theory_lits;
  theory_manager->get_conflict(lits);
  const Lit tag = btpoint_tag(lits);
  if (tag != lit_Undef) {
    lits.push_back(tag);
  }
  sort_theory_clause(lits);
  // All true: the last assigned comes first and the one before it second,
  // the two the watches and the backjump need.
  std::size_t j = 0;
  for (Lit p : lits) {
    if (j > 0 && lits[j - 1] == neg(p)) {
      continue;
    }
    lits[j++] = neg(p);
  }
  lits.resize(j);
  Clause* c = make_clause(lits, true, true);
  c->set_lbd(compute_lbd(lits.data(), lits.size()));
  if (c->size() >= 2) {
    c->inc_ref();
    learnts.push_back(c);
    attach_clause(c);
    cla_bump_activity(c);
    ++learnt_theory_clauses;
  } else if (proof_logging) {
    c->inc_ref();
    proof_clauses.push_back(c);
  }
  if (config->store_tlemmas) {
    c->inc_ref();
    stored_tlemmas.push_back(c);
  }
  ++stats.theory_conflicts;
  if (proof_logging) {
    try {
      store_theory_lemma_proof(c, theory_manager->get_conflict_proof());
    } catch (...) {
      Clause_release(c);
      throw;
    }
  }
  return c;
}

Clause* DpllSolver::get_theory_reason(Lit lit, bool required) {
  std::vector<Lit>& lits = theory_lits;
  if (!theory_manager->get_explanation(lit, required, lits)) {
    return nullptr;
  }
  lits.push_back(lit);
  const Lit tag = btpoint_tag(lits);
  if (tag != lit_Undef) {
    lits.push_back(tag);
  }
  sort_theory_clause(lits);
  // lit is unassigned or the last assigned of the set, so it sorts first;
  // a theory that lists lit among its own reasons must not move it.
  auto at = std::find(lits.begin(), lits.end(), lit);
  std::rotate(lits.begin(), at, at + 1);
  std::size_t j = 1;
  for (std::size_t i = 1; i < lits.size(); ++i) {
    const Lit n = neg(lits[i]);
    if (n == lits[j - 1] || lits[i] == lit) {
      continue;
    }
    lits[j++] = n;
  }
  lits.resize(j);
  Clause* c = make_clause(lits, true, true);
  // An unassigned lit counts at the level it is about to take.
  const int v = var(lit);
  const int32_t saved = level[v];
  if (saved < 0) {
    level[v] = static_cast<int32_t>(decision_level());
  }
  c->set_lbd(compute_lbd(lits.data(), lits.size()));
  level[v] = saved;
  learnts.push_back(c);
  if (c->size() >= 2) {
    attach_clause(c);
  }
  cla_bump_activity(c);
  if (config->store_tlemmas) {
    c->inc_ref();
    stored_tlemmas.push_back(c);
  }
  ++learnt_theory_clauses;
  if (proof_logging) {
    store_theory_lemma_proof(c, theory_manager->get_implied_proof(lit));
  }
  return c;
}

void DpllSolver::store_theory_lemma_proof(Clause* c, dpll::proof::TheoryProof* tp) {
  c->inc_ref();
  dpll::proof::TheoryLemma* node;
  try {
    node = new dpll::proof::TheoryLemma(c, tp);
  } catch (...) {
    Clause_release(c);
    zolt::proof::release(tp);
    throw;
  }
  store_proof(c, node);
}

bool DpllSolver::enqueue_theory_implications() {
  if (!theory_manager || decision_level() < static_cast<uint64_t>(num_btpoints())) {
    return false;
  }
  bool any = false;
  for (Lit l = theory_manager->get_next_implied(); l != lit_Undef; l = theory_manager->get_next_implied()) {
    // A theory that declines to explain now is asked again only when
    // conflict analysis needs the reason.
    Clause* r = get_theory_reason(l, false);
    unchecked_enqueue(l, r ? r : theory_reason_placeholder);
    ++stats.theory_propagations;
    any = true;
  }
  return any;
}

bool DpllSolver::pending_theory_lemmas() {
  return (theory_manager && theory_manager->has_lemmas()) || allsat_has_hook_clauses();
}

unsigned DpllSolver::next_theory_lemma(std::vector<Lit>& lits, bool* ghost_tracked, bool* permanent) {
  if (theory_manager && theory_manager->has_lemmas()) {
    return theory_manager->get_lemma(lits, ghost_tracked, permanent);
  }
  // A clause of the All-SAT callback: its terms get variables as needed.
  lits.clear();
  std::vector<TheoryLit> tc;
  allsat_hook->get_new_clause(tc);
  for (TheoryLit t : tc) {
    int v = -1;
    make_proxy(tlit_atom(t), &v);
    lits.push_back(mk_lit(v, tlit_negated(t)));
  }
  *ghost_tracked = true;
  *permanent = false;
  return 0;
}

unsigned DpllSolver::lemma_id_of(const Clause* c) const {
  auto it = lemma_ids.find(c->id());
  return it == lemma_ids.end() ? 0u : it->second;
}

lbool DpllSolver::add_theory_lemmas() {
  if ((!theory_manager && !allsat_hook) || decision_level() < static_cast<uint64_t>(num_btpoints())) {
    return l_Undef;
  }
  lbool r = l_Undef;
  int64_t target = -1;
  std::vector<Clause*> conflicts;
  std::vector<Lit> lits;
  bool top_conflict = false;
  while (pending_theory_lemmas()) {
    bool ghost_tracked = true, permanent = true;
    const unsigned id = next_theory_lemma(lits, &ghost_tracked, &permanent);
    // A clause the ghost filter lists must leave its lists with the
    // newest point, so it carries that point's literal.
    const Lit tag = ghost_tracked && ghost_filter && !btpoint_lits.empty() ? btpoint_lits.back() : btpoint_tag(lits);
    if (tag != lit_Undef) {
      lits.push_back(neg(tag));
    }
    // A theory may name a literal twice (or the point's tag may already be
    // there): one copy is kept, so that the two watches are on different
    // literals and the clause is unit as soon as all but one are false.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lits.size(); ++i) {
      if (std::find(lits.begin(), lits.begin() + static_cast<std::ptrdiff_t>(kept), lits[i]) ==
          lits.begin() + static_cast<std::ptrdiff_t>(kept)) {
        lits[kept++] = lits[i];
      }
    }
    lits.resize(kept);
    sort_theory_clause(lits);
    Clause* c = make_clause(lits, !permanent, true);
    if (id != 0) {
      lemma_ids[c->id()] = id;
    }
    if (logger->get_verbosity() >= 3) {
      log(3) << "adding theory lemma: " << *c << endlog;
    }
    // A satisfied lemma is watched properly only once its true literals
    // are undone: the engine goes back to just below the earliest one.
    // A false literal whose negation is a ghost counts as well: its
    // value may be re-decided once the lemma is watched.
    for (std::size_t i = lits.size(); i-- > 0;) {
      const lbool vi = value_lit(lits[i]);
      if (vi == l_True || (vi == l_False && ghost_filter && ghost_filter->is_ghost(neg(lits[i]), true))) {
        const int lv = level[var(lits[i])];
        if (target < 0 || target >= lv) {
          target = std::max(lv - 1, 0);
        }
        break;
      }
    }
    (permanent ? clauses : learnts).push_back(c);
    if (permanent && preprocessor) {
      preprocessor->tell_clause(c);
    }
    if (ghost_tracked && ghost_filter) {
      ghost_filter->tell_clause(c);
      // What the filter set aside may be needed by the new clause.
      for (int v : ghost_deferred) {
        insert_var_order(v);
      }
      ghost_deferred.clear();
    }
    if (config->store_tlemmas) {
      c->inc_ref();
      stored_tlemmas.push_back(c);
    }
    // The proof is recorded once the clause is in place (listed, and
    // attached when watched): a theory that throws here leaves a
    // consistent database.
    auto record_proof = [this, c, id]() {
      if (!proof_logging) {
        return;
      }
      if (id != 0) {
        store_theory_lemma_proof(c, theory_manager->get_lemma_proof(id));
        return;
      }
      c->inc_ref();
      zolt::proof::AllSatNewClause* node;
      try {
        node = new zolt::proof::AllSatNewClause(c);
      } catch (...) {
        Clause_release(c);
        throw;
      }
      store_proof(c, node);
    };
    if (c->size() <= 1) {
      log(3) << "unit lemma, backtracking to level zero" << endlog;
      pending_clauses.push_back(c);
      record_proof();
      r = l_True;
      continue;
    }
    attach_clause(c);
    record_proof();
    const Lit c0 = (*c)[0];
    const lbool v0 = value_lit(c0);
    if (v0 == l_False) {
      bool all_false = true;
      for (uint32_t i = 1; i < c->size() && all_false; ++i) {
        all_false = value_lit((*c)[i]) == l_False;
      }
      if (all_false) {
        log(3) << "conflict lemma!" << endlog;
        if (level[var(c0)] > 0) {
          conflicts.push_back(c);
        } else {
          conflict_depth = 0;
          cancel_until(0);
          build_toplevel_conflict_proof(c);
          r = l_False;
          top_conflict = true;
          break;
        }
      }
    } else if (is_undef(v0) && !is_undef(value_lit((*c)[1]))) {
      bool rest_false = true;
      for (uint32_t i = 1; i < c->size() && rest_false; ++i) {
        rest_false = value_lit((*c)[i]) == l_False;
      }
      if (rest_false) {
        log(3) << "unit lemma, adding to pending" << endlog;
        pending_clauses.push_back(c);
      }
    }
    r = l_True;
  }
  if (!top_conflict && !conflicts.empty()) {
    Clause* c = conflicts[0];
    for (Clause* d : conflicts) {
      if (trail_pos[var((*d)[0])] < trail_pos[var((*c)[0])]) {
        c = d;
      }
    }
    const Lit c0 = (*c)[0];
    const int l0 = level[var(c0)];
    const int l1 = level[var((*c)[1])];
    if (l1 == l0 && l0 <= num_btpoints()) {
      // No search decision is involved: the open backtrack points
      // themselves are inconsistent.
      analyze_final(c0, final_conflict);
      build_toplevel_conflict_proof(c);
      conflict_depth = l0;
      return l_False;
    }
    if (l1 == l0) {
      log(3) << "backtracking to level " << (l0 - 1) << endlog;
      cancel_until(static_cast<uint64_t>(l0 - 1));
    } else {
      log(3) << "backtracking to level " << l1 << endlog;
      cancel_until(static_cast<uint64_t>(l1));
      unchecked_enqueue(c0, c);
    }
  }
  if (target >= 0 && static_cast<uint64_t>(target) < decision_level()) {
    cancel_until(static_cast<uint64_t>(target));
  }
  max_learnts = std::max<uint64_t>(max_learnts, 50 * std::max<uint64_t>(1000, clauses.size() / 3));
  if (preprocessor && r != l_False && preprocessor->get_first_touched_eliminated() != -1) {
    // A lemma mentions an eliminated variable: it is re-eliminated or
    // restored at the base level before the search goes on.
    if (!pending_clauses.empty() && !add_pending_units()) {
      return l_False;
    }
    cancel_until(static_cast<uint64_t>(num_btpoints()));
    preprocessor->mark_satisfied_clauses_as_dropped();
    preprocessor->clean_occurrences();
    const bool ok = preprocessor->perform_reelimination();
    preprocessor->clean_solver_database();
    if (!ok) {
      if (conflict_depth < 0) {
        conflict_depth = num_btpoints();
      }
      return l_False;
    }
    r = l_True;
  }
  return r;
}

void DpllSolver::build_model() {
  model = assignment;
  if (preprocessor) {
    preprocessor->extend_model();
  }
}

bool DpllSolver::model_is_good(bool partial) const {
  for (const Clause* c : clauses) {
    bool ok = false;
    for (Lit p : *c) {
      const int v = var(p);
      const lbool val = static_cast<std::size_t>(v) < model.size() ? model[v] ^ (p & 1) : l_Undef;
      if (val == l_True) {
        ok = true;
        break;
      }
      if (partial && is_undef(val) && !decision[v]) {
        ok = true;
        break;
      }
    }
    if (!ok) {
      return false;
    }
  }
  return true;
}

}  // namespace zolt
