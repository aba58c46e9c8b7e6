// The CDCL engine's foundation: construction, variables, clause addition,
// two watched literals with blockers, unit propagation and backtracking.
#include "kit/Owned.h"
#include "smt/dpll/dpllsolver.h"

#include "smt/dpll/dpllpreprocessor.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/ghostfilter.h"
#include "smt/dpll/theorymanager.h"

#include <algorithm>
#include <bit>

namespace zolt {

using namespace dpll;

DpllSolver::DpllSolver(Configuration::Dpll* cfg, TermManager* mgr)
    : config(cfg),
      restart_strategy(cfg->restart_strategy),
      order_heap(VarOrderLt(activity)),
      random_state(static_cast<uint32_t>(cfg->owner->random_seed)),
      term_manager(mgr),
      own_logger(std::make_unique<Logger>()),
      logger(own_logger.get()),
      log_section("DPLL"),
      theory_reason_placeholder(nullptr) {
  theory_trail_pos_by_level.push_back(0);
  // With a preprocessor, satisfied problem clauses leave through its clause
  // states instead of the engine's own removal.
  if (cfg->preprocessor.mode != 0) {
    // Eliminated clauses have no resolution proof to give.
    if (cfg->owner->proof_generation) {
      throw Exception("proof generation is not compatible with SAT-level preprocessing");
    }
    remove_satisfied_problem_clauses = false;
    preprocessor = new DpllPreprocessor(&cfg->preprocessor, *this);
  } else {
    remove_satisfied_problem_clauses = cfg->engine_flag;
  }
  theory_reason_placeholder = Clause_new(preprocessor != nullptr, -1, std::vector<Lit>(), false, false);
  if (cfg->owner->proof_generation) {
    set_proof_logging(true);
  }
  if (cfg->minimize_model || cfg->allsat_minimize_model) {
    ghost_filter = new GhostFilter(this, true);
  } else if (cfg->ghost_filtering) {
    ghost_filter = new GhostFilter(this, false);
  }
}

void DpllSolver::set_theory_manager(TheoryManager* tm) {
  theory_manager = tm;
  if (ghost_filter) {
    ghost_filter->set_theory_manager(tm);
  }
}

DpllSolver::~DpllSolver() {
  if (preprocessor) {
    // Clauses the preprocessor moved out of the problem still sit in the
    // list until it is cleaned; their reference belongs to its lists.
    preprocessor->clean_solver_database();
    delete preprocessor;
  }
  for (Clause* c : clauses) {
    Clause_release(c);
  }
  for (Clause* c : learnts) {
    Clause_release(c);
  }
  for (Clause* c : stored_tlemmas) {
    Clause_release(c);
  }
  for (Clause* c : proof_clauses) {
    Clause_release(c);
  }
  for (auto& e : proofs) {
    zolt::proof::release(e.second);
  }
  zolt::proof::release(unsat_proof);
  zolt::proof::release(analyze_proof);
  Clause_release(theory_reason_placeholder);
  delete ghost_filter;
}

void DpllSolver::set_logger(Logger* l, const std::string& section, const std::string& prefix) {
  own_logger.reset();
  logger = l;
  log_section = section;
  log_prefix = prefix;
}

Logger& DpllSolver::log(int lvl) { return (*logger)(log_section.c_str()) << loglevel(lvl) << log_prefix; }

void DpllSolver::log_clause_lits(const char* what, const std::vector<Lit>& lits) {
  Logger& l = log(3) << what;
  for (std::size_t i = 0; i < lits.size(); ++i) {
    if (i) {
      l << " ";
    }
    l << lit_out(lits[i]);
  }
  l << endlog;
}

int DpllSolver::new_var() {
  const int v = next_var();
  watches.emplace_back();
  watches.emplace_back();
  reason.push_back(nullptr);
  assignment.push_back(l_Undef);
  lit_values.push_back(l_Undef);
  lit_values.push_back(l_Undef ^ 1);
  saved_phase.push_back(config->branching_initial_phase == 1 ? l_True : l_False);
  level.push_back(-1);
  activity.push_back(0.0);
  seen.push_back(0);
  preferred_phase.push_back(l_Undef);
  decision.push_back(1);
  trail_pos.push_back(-1);
  problem_var.push_back(false);
  insert_var_order(v);
  if (preprocessor) {
    preprocessor->new_var();
  }
  return v;
}

int DpllSolver::pop_var() {
  if (assignment.empty()) {
    return 0;
  }
  if (preprocessor) {
    preprocessor->pop_var();
  }
  watches.pop_back();
  watches.pop_back();
  reason.pop_back();
  assignment.pop_back();
  lit_values.pop_back();
  lit_values.pop_back();
  saved_phase.pop_back();
  level.pop_back();
  activity.pop_back();
  seen.pop_back();
  preferred_phase.pop_back();
  decision.pop_back();
  trail_pos.pop_back();
  problem_var.pop_back();
  // The variable may stay in the order heap: entries beyond the variables
  // are dropped when they reach the top.
  return next_var();
}

void DpllSolver::set_problem_var(int v, bool yes) {
  problem_var[v] = yes;
  if (yes) {
    set_decision_var(v, true);
    if (theory_manager) {
      theory_manager->include_atom(term_of_var(v), v);
    }
  }
}

Clause* DpllSolver::make_clause(const std::vector<Lit>& lits, bool learnt, bool theory) {
  Clause* c = Clause_new(preprocessor != nullptr, static_cast<int>(next_clause_id), lits, learnt, theory);
  ++next_clause_id;
  return c;
}

void DpllSolver::check_lits(const std::vector<Lit>& lits) const {
  for (Lit p : lits) {
    if (p < 0 || var(p) >= next_var()) {
      throw Exception("invalid literal");
    }
  }
}

bool DpllSolver::do_add_clause(std::vector<Lit>& lits) {
  Clause* out = nullptr;
  return do_add_clause(lits, out, true);
}

bool DpllSolver::do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simplify_flag) {
  out = nullptr;
  const bool simp =
      simplify_flag && !proof_logging && decision_level() == 0 && config->owner->unsat_core_generation == 0;
  if (conflict_depth >= 0) {
    return false;
  }
  check_lits(lits);
  std::sort(lits.begin(), lits.end());
  std::size_t kept = 0;
  Lit last = lit_Undef;
  for (Lit p : lits) {
    const lbool val = value_lit(p);
    // Satisfied at level 0 or a tautology: nothing to add. A literal true
    // at the point levels may rest on clauses that are removed while this
    // one stays, so the clause is kept.
    if ((val == l_True && level[var(p)] == 0) || p == neg(last)) {
      return true;
    }
    if ((val == l_False && simp) || p == last) {
      continue;
    }
    lits[kept++] = last = p;
  }
  lits.resize(kept);
  if (lits.empty()) {
    conflict_depth = num_btpoints();
    if (proof_logging) {
      out = make_clause(lits, false, false);
      clauses.push_back(out);
      store_hyp_proof(out);
      build_toplevel_conflict_proof(out);
    }
    return false;
  }

  Clause* confl = nullptr;
  if (lits.size() >= 2) {
    if (!simp) {
      // Keep the watched pair non-false where possible.
      for (std::size_t pos = 0; pos < 2; ++pos) {
        if (value_lit(lits[pos]) != l_False) {
          continue;
        }
        for (std::size_t k = pos + 1; k < lits.size(); ++k) {
          if (value_lit(lits[k]) != l_False) {
            std::swap(lits[pos], lits[k]);
            break;
          }
        }
      }
    }
    out = make_clause(lits, false, false);
    clauses.push_back(out);
    attach_clause(out);
    if (proof_logging) {
      store_hyp_proof(out);
    }
    const lbool v0 = value_lit(lits[0]);
    const lbool v1 = value_lit(lits[1]);
    if (v0 == l_False) {
      conflict_depth = num_btpoints();
      build_toplevel_conflict_proof(out);
      return false;
    }
    if (is_undef(v0) && v1 == l_False) {
      unchecked_enqueue(lits[0], out);
    } else {
      return conflict_depth < 0;
    }
  } else {
    // With proof logging a unit is a record, the reason of its literal;
    // model minimisation needs it as a record in the ghost filter.
    const bool minimizing = ghost_filter && (config->minimize_model || config->allsat_minimize_model);
    if (!remove_satisfied_problem_clauses || proof_logging || minimizing) {
      out = make_clause(lits, false, false);
      clauses.push_back(out);
      if (proof_logging) {
        store_hyp_proof(out);
      }
    }
    if (value_lit(lits[0]) == l_False) {
      conflict_depth = num_btpoints();
      build_toplevel_conflict_proof(out);
      return false;
    }
    unchecked_enqueue(lits[0], proof_logging || minimizing ? out : nullptr);
  }
  confl = propagate();
  if (confl) {
    conflict_depth = num_btpoints();
    teld::Owned<Clause_release> release(confl);
    build_toplevel_conflict_proof(confl);
  }
  return conflict_depth < 0;
}

bool DpllSolver::TheoryClauseLitLess::operator()(Lit a, Lit b) const {
  const lbool va = s.value_lit(a), vb = s.value_lit(b);
  const bool ua = is_undef(va), ub = is_undef(vb);
  if (ua != ub) {
    return ua;
  }
  if (ua || va == vb) {
    const int32_t ta = s.trail_pos[var(a)], tb = s.trail_pos[var(b)];
    if (ta != tb) {
      return ta > tb;
    }
    return a < b;
  }
  return false;
}

// The literal order leaves a true and a false literal unordered, so it is
// no strict weak order and a library sort may run out of bounds on it. An
// insertion sort needs only an irreflexive relation: it stays in bounds and
// terminates for any comparison.
//
// Without both a true and a false literal the order is total (two distinct
// literals of one value have distinct trail positions), so the insertion
// sort's result is the one sorted sequence: long clauses of that kind (the
// theory conflicts and their backjumps, all of one value) are sorted by
// key in n log n steps instead.
void DpllSolver::sort_theory_clause(std::vector<Lit>& lits) const {
  const TheoryClauseLitLess less{*this};
  if (lits.size() > 8) {
    bool seen_true = false, seen_false = false, seen_undef = false, plain = true;
    int32_t oldest = INT32_MAX;
    for (const Lit p : lits) {
      if (p < 0) {
        plain = false;
        break;
      }
      const lbool v = value_lit(p);
      seen_true |= v == l_True;
      seen_false |= v == l_False;
      seen_undef |= is_undef(v);
      oldest = std::min(oldest, trail_pos[var(p)]);
    }
    const std::size_t span = oldest == INT32_MAX ? 0 : trail.size() - static_cast<std::size_t>(oldest);
    if (plain && !seen_undef && seen_true != seen_false && span <= 8 * lits.size()) {
      // All true or all false, over a short stretch of the trail (a theory
      // conflict, or one after its backjump): the order is the trail's,
      // newest first, read off the trail itself. Copies of one literal
      // stay together.
      std::vector<uint32_t>& count = sort_marks;
      if (count.size() < assignment.size()) {
        count.resize(assignment.size(), 0);
      }
      for (const Lit p : lits) {
        ++count[var(p)];
      }
      const Lit flip = seen_true ? 0 : 1;
      std::size_t out = 0;
      for (std::size_t i = trail.size(); out < lits.size();) {
        TELD_ASSERT(i > static_cast<std::size_t>(oldest));
        const Lit t = trail[--i];
        for (uint32_t& k = count[var(t)]; k > 0; --k) {
          lits[out++] = t ^ flip;
        }
      }
      return;
    }
    if (plain && !(seen_true && seen_false)) {
      // Key: unassigned first, then the later trail position, then the
      // code (trail positions are at least -1, codes not negative).
      std::vector<uint64_t>& keys = sort_keys;
      keys.clear();
      for (const Lit p : lits) {
        const uint64_t assigned = is_undef(value_lit(p)) ? 0 : 1;
        const uint64_t later = static_cast<uint64_t>(INT32_MAX - static_cast<int64_t>(trail_pos[var(p)]));
        keys.push_back(assigned << 63 | later << 31 | static_cast<uint64_t>(p));
      }
      std::sort(keys.begin(), keys.end());
      for (std::size_t i = 0; i < lits.size(); ++i) {
        lits[i] = static_cast<Lit>(keys[i] & 0x7FFFFFFFu);
      }
      return;
    }
  }
  for (std::size_t i = 1; i < lits.size(); ++i) {
    Lit x = lits[i];
    std::size_t k = i;
    while (k > 0 && less(x, lits[k - 1])) {
      lits[k] = lits[k - 1];
      --k;
    }
    lits[k] = x;
  }
}

Clause* DpllSolver::add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma, bool tell_ghost_filter) {
  if (logger->get_verbosity() >= 3) {
    Logger& l = log(3) << "adding clause (size " << lits.size() << "): ";
    for (std::size_t i = 0; i < lits.size(); ++i) {
      if (i) {
        l << " ";
      }
      l << lit_out(lits[i]);
    }
    l << endlog;
  }
  if (!btpoint_lits.empty()) {
    lits.push_back(neg(btpoint_lits.back()));
  }
  Clause* out = nullptr;
  if (decision_level() > static_cast<uint64_t>(num_btpoints())) {
    check_lits(lits);
    if (lits.size() <= 1) {
      // Units (and the empty clause) are asserted at level 0 before
      // the next propagation; nothing is attached.
      out = make_clause(lits, false, false);
      pending_clauses.push_back(out);
      clauses.push_back(out);
      if (proof_logging) {
        store_hyp_proof(out);
      }
    } else {
      sort_theory_clause(lits);
      out = make_clause(lits, false, false);
      attach_clause(out);
      clauses.push_back(out);
      if (proof_logging) {
        store_hyp_proof(out);
      }
      const lbool v0 = value_lit(lits[0]);
      bool rest_false = true;
      for (std::size_t i = 1; i < lits.size() && rest_false; ++i) {
        rest_false = value_lit(lits[i]) == l_False;
      }
      if (!is_undef(v0) || rest_false) {
        pending_clauses.push_back(out);
      }
    }
  } else {
    do_add_clause(lits, out, !theory_lemma);
  }
  if (out && preprocessor && !btpoint_lits.empty()) {
    out->set_guard_var(var(btpoint_lits.back()));
    out->calc_abstraction(var(btpoint_lits.back()));
  }
  if (out && theory_lemma) {
    out->set_theory(true);
  }
  if (out && tell_ghost_filter && ghost_filter) {
    ghost_filter->tell_clause(out);
  }
  if (out && preprocessor) {
    preprocessor->tell_clause(out);
  }
  return out;
}

void DpllSolver::attach_clause(Clause* c) {
  TELD_ASSERT(c->size() >= 2);
  // The two watched literals must differ, or one falsification would leave
  // the clause without a watch on an unassigned literal.
  TELD_ASSERT((*c)[0] != (*c)[1]);
  const bool binary = c->size() == 2;
  watches[neg((*c)[0])].push_back(Watch((*c)[1], c, binary));
  watches[neg((*c)[1])].push_back(Watch((*c)[0], c, binary));
  (c->learnt() ? learnt_literals : clause_literals) += c->size();
}

static void remove_watch(ReallocVector<DpllSolver::Watch>& ws, Clause* c) {
  // From the back: the clauses detached most often (theory conflicts being
  // reordered) were attached last.
  std::size_t i = ws.size();
  while (i > 0 && ws[i - 1].clause() != c) {
    --i;
  }
  if (i == 0) {
    return;
  }
  for (--i; i + 1 < ws.size(); ++i) {
    ws[i] = ws[i + 1];
  }
  ws.pop_back();
}

void DpllSolver::detach_clause(Clause* c) {
  TELD_ASSERT(c->size() >= 2);
  if (detach_later) {
    c->inc_ref();
    detached.push_back(c);
    detached_lists.push_back(neg((*c)[0]));
    detached_lists.push_back(neg((*c)[1]));
  } else {
    remove_watch(watches[neg((*c)[0])], c);
    remove_watch(watches[neg((*c)[1])], c);
  }
  TELD_ASSERT((c->learnt() ? learnt_literals : clause_literals) >= c->size());
  (c->learnt() ? learnt_literals : clause_literals) -= c->size();
  if (c->learnt() && c->theory()) {
    --learnt_theory_clauses;
  }
}

void DpllSolver::sweep_detached() {
  detach_later = false;
  if (detached.empty()) {
    return;
  }
  std::sort(detached_lists.begin(), detached_lists.end());
  detached_lists.erase(std::unique(detached_lists.begin(), detached_lists.end()), detached_lists.end());
  // Every watch of those lists is tested against the detached clauses: an
  // open-addressing set of their addresses (at most half full) answers in
  // about one probe, where a search of the sorted list took a dozen
  // unpredictable steps.
  const std::size_t cap = std::bit_ceil(std::max<std::size_t>(16, 2 * detached.size()));
  const int shift = std::countl_zero(cap) + 1;  // the top log2(cap) bits pick the slot
  std::vector<uintptr_t>& table = sweep_table;
  table.assign(cap, 0);
  auto slot = [shift](uintptr_t a) {
    return static_cast<std::size_t>(((a >> 3) * UINT64_C(0x9E3779B97F4A7C15)) >> shift);
  };
  for (const Clause* c : detached) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(c);
    std::size_t k = slot(a);
    while (table[k] != 0 && table[k] != a) {
      k = (k + 1) & (cap - 1);
    }
    table[k] = a;
  }
  auto is_detached = [&table, &slot, cap](const Clause* c) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(c);
    for (std::size_t k = slot(a);; k = (k + 1) & (cap - 1)) {
      if (table[k] == a) {
        return true;
      }
      if (table[k] == 0) {
        return false;
      }
    }
  };
  for (const Lit p : detached_lists) {
    ReallocVector<Watch>& ws = watches[p];
    std::size_t j = 0;
    for (std::size_t i = 0; i < ws.size(); ++i) {
      if (!is_detached(ws[i].clause())) {
        ws[j++] = ws[i];
      }
    }
    ws.shrink(j);
  }
  for (Clause* c : detached) {
    // detach_clause took a reference, so the clause outlived the sweep.
    TELD_ASSERT(c->ref_count() >= 1);
    Clause_release(c);
  }
  detached.clear();
  detached_lists.clear();
}

bool DpllSolver::locked(const Clause* c) const {
  if (c->size() == 0) {
    return false;
  }
  const Lit c0 = (*c)[0];
  if (reason[var(c0)] == c && (proof_logging || value_lit(c0) == l_True)) {
    return true;
  }
  if (c->size() == 2) {
    const Lit c1 = (*c)[1];
    return reason[var(c1)] == c && (proof_logging || value_lit(c1) == l_True);
  }
  return false;
}

bool DpllSolver::remove_clause(Clause* c, bool retract) {
  unsigned id = 0;
  if (c->theory() && lemma_ids.size() != 0) {
    auto it = lemma_ids.find(c->id());
    if (it != lemma_ids.end()) {
      // A theory lemma may still justify assignments above level 0;
      // only a retraction (or level 0) lets it go.
      if (!retract && decision_level() > 0) {
        return false;
      }
      id = it->second;
      lemma_ids.erase(c->id());
    }
  }
  if (c->size() >= 2) {
    detach_clause(c);
  }
  // The clause is released even when the theory throws on the retraction.
  teld::Owned<Clause_release> release(c);
  if (preprocessor && !c->learnt()) {
    preprocessor->retract_clause(c);
  }
  if (proof_logging) {
    delete_proof(c);
  }
  if (id != 0 && retract && ghost_filter) {
    ghost_filter->retract_lemma(c);
  }
  if (id != 0 && retract && theory_manager) {
    theory_manager->retract_lemma(id);
  }
  return true;
}

void DpllSolver::set_frozen(int v, bool frozen) {
  if (preprocessor) {
    preprocessor->set_frozen(v, frozen);
  }
}

void DpllSolver::unchecked_enqueue(Lit p, Clause* from) {
  const int v = var(p);
  // An eliminated variable takes no value from a learnt clause until a
  // clause that mentions it again has been seen by re-elimination. A
  // problem clause being added assigns it: the preprocessor hears of that
  // clause only afterwards, and its unit would otherwise be lost.
  if (preprocessor && from && from->learnt() && preprocessor->has_been_eliminated(v) &&
      preprocessor->get_first_touched_eliminated() == -1) {
    return;
  }
  TELD_ASSERT(is_undef(value_lit(p)));
  assign_value(p);
  level[v] = static_cast<int32_t>(decision_level());
  reason[v] = from;
  trail_pos[v] = static_cast<int32_t>(trail.size());
  trail.push_back(p);
  TELD_ASSERT(value_lit(p) == l_True);
}

void DpllSolver::new_decision_level() {
  if (theory_manager) {
    theory_manager->new_decision_level();
    theory_trail_pos_by_level.push_back(theory_trail_pos);
  }
  level_start.push_back(static_cast<int32_t>(trail.size()));
  preferred_head_by_level.push_back(preferred_head);
  TELD_ASSERT(!theory_manager || theory_trail_pos_by_level.size() == level_start.size() + 1);  // level 0 included
}

Clause* DpllSolver::propagate() {
  enqueue_theory_implications();
  Clause* confl = nullptr;
  uint64_t props = 0, visits = 0, bin_visits = 0;
  // Assigning never moves the values: the loop reads them through one
  // pointer instead of the vector, one load per literal.
  const lbool* const values = lit_values.data();
  auto val = [values](Lit q) { return values[q]; };
  while (propagation_head < trail.size()) {
    const Lit p = trail[propagation_head++];
    const Lit false_lit = neg(p);
    TELD_ASSERT(value_lit(p) == l_True);
    ++props;
    ReallocVector<Watch>& ws = watches[p];
    Watch* i = ws.begin();
    Watch* const end = ws.end();
    // Watches with a true blocker stay where they are: until the first one
    // that must be looked at, none needs to be copied.
    while (i != end && val(i->blocker) == l_True) {
      ++i;
    }
    Watch* j = i;
    while (i != end) {
      // A true blocker satisfies the clause without reading it; for a
      // binary clause the blocker is the other literal, so the clause is
      // never read at all.
      const lbool bv = val(i->blocker);
      if (bv == l_True) {
        *j++ = *i++;
        continue;
      }
      if (i->binary()) {
        ++visits;
        ++bin_visits;
        Clause* c = i->clause();
        TELD_ASSERT(c->size() == 2 && ((*c)[0] == false_lit || (*c)[1] == false_lit));
        *j++ = *i++;
        if (bv == l_False) {
          c->inc_ref();
          confl = c;
          propagation_head = trail.size();
          // The conflict's first literal is the one falsified last.
          if ((*c)[0] == false_lit) {
            std::swap((*c)[0], (*c)[1]);
          }
          while (i != end) {
            *j++ = *i++;
          }
        } else {
          unchecked_enqueue(j[-1].blocker, c);
          if (restart_strategy == 2) {
            restart_strategy_update_agility(var(j[-1].blocker));
          }
        }
        continue;
      }
      Clause* c = i->clause();
      Clause& cl = *c;
      // Keep the falsified watch second, so that cl[0] is the other watch.
      if (cl[0] == false_lit) {
        cl[0] = cl[1];
        cl[1] = false_lit;
      }
      TELD_ASSERT(cl[1] == false_lit && value_lit(false_lit) == l_False);
      const Lit first = cl[0];
      if (first != i->blocker && val(first) == l_True) {
        *j++ = Watch(first, c, cl.size() == 2);
        ++i;
        continue;
      }
      ++visits;
      // Look for a new literal to watch; the clause moves to its list and
      // leaves this one (j does not advance).
      bool moved = false;
      const uint32_t n = cl.size();
      for (uint32_t k = 2; k < n; ++k) {
        if (val(cl[k]) != l_False) {
          cl[1] = cl[k];
          cl[k] = false_lit;
          watches[neg(cl[1])].push_back(Watch(first, c, n == 2));
          moved = true;
          break;
        }
      }
      if (moved) {
        ++i;
        continue;
      }
      // No other literal: the clause is unit on cl[0] or, with cl[0] false
      // too, a conflict; the watches not yet visited are copied back unread.
      *j++ = *i++;
      if (val(first) == l_False) {
        // The conflict is handed out with a reference of its own, which
        // backjump_and_learn releases.
        c->inc_ref();
        confl = c;
        propagation_head = trail.size();
        while (i != end) {
          *j++ = *i++;
        }
      } else {
        unchecked_enqueue(first, c);
        if (restart_strategy == 2) {
          restart_strategy_update_agility(var(first));
        }
      }
    }
    ws.shrink(static_cast<std::size_t>(j - ws.begin()));
    if (confl) {
      break;
    }
  }
  TELD_ASSERT(confl || propagation_head == trail.size());
  stats.propagations += props;
  solve_propagations += props;
  stats.watched_clauses_visited += visits;
  stats.binary_watched_clauses_visited += bin_visits;
  simplify_budget -= static_cast<int64_t>(props);
  return confl;
}

void DpllSolver::cancel_until(uint64_t lvl) {
  const uint64_t cur = decision_level();
  if (theory_manager) {
    if (cur > lvl) {
      theory_trail_pos = theory_trail_pos_by_level[lvl + 1];
      theory_trail_pos_by_level.resize(theory_trail_pos_by_level.size() - (cur - lvl));
    }
    theory_manager->cancel_until(static_cast<int>(lvl));
  }
  if (lvl < cur) {
    const std::size_t start = static_cast<std::size_t>(level_start[lvl]);
    TELD_ASSERT(start <= trail.size());
    const int cache = config->branching_cache_phase;
    // With cache mode 1 only the implications of the highest level undone
    // are remembered, not its decision.
    const std::size_t cache_from =
        cache == 2 ? start : (cache == 1 ? static_cast<std::size_t>(level_start[cur - 1]) + 1 : trail.size());
    const lbool initial = config->branching_initial_phase == 1 ? l_True : l_False;
    for (std::size_t i = trail.size(); i-- > start;) {
      const int v = var(trail[i]);
      TELD_ASSERT(level[v] > static_cast<int32_t>(lvl) && trail_pos[v] == static_cast<int32_t>(i));
      if (i >= cache_from) {
        saved_phase[v] = saved_phase[v] == 4 ? initial : assignment[v];
      }
      unassign_value(v);
      trail_pos[v] = -1;
      reason[v] = nullptr;
      insert_var_order(v);
    }
    trail.resize(start);
    propagation_head = start;
    level_start.resize(lvl);
    preferred_head = preferred_head_by_level[lvl];
    preferred_head_by_level.resize(lvl);
  }
  TELD_ASSERT(decision_level() <= lvl && propagation_head <= trail.size());
  TELD_ASSERT(!theory_manager || theory_trail_pos_by_level.size() == level_start.size() + 1);  // level 0 included
  for (int v : ghost_deferred) {
    insert_var_order(v);
  }
  ghost_deferred.clear();
}

void DpllSolver::optimization_set(std::vector<opt::OptSearch*>::iterator, std::vector<opt::OptSearch*>::iterator) {
  throw Exception("unimplemented");
}

void DpllSolver::optimization_unset() { throw Exception("unimplemented"); }

void DpllSolver::learnt_clauses(std::vector<std::vector<Lit>>&) { throw Exception("unimplemented"); }

void DpllSolver::get_conflicts(std::vector<std::vector<Lit>>&) { throw Exception("unimplemented"); }

}  // namespace zolt
