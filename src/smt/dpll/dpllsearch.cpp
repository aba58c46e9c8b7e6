// The CDCL search: solve entry points with limits, the restart loop, the
// search loop, first-UIP conflict analysis with minimisation and LBD,
// learning, activities, restart strategies, learnt-clause database
// reduction, base-level simplification and the final conflict over
// assumptions.
#include "kit/Owned.h"
#include "smt/dpll/dpllproof.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/dpllpreprocessor.h"

#include "smt/dpll/theorymanager.h"
#include "smt/terms/utils/sort.h"

#include <algorithm>
#include <climits>
#include <iomanip>

namespace zolt {

using namespace dpll;
using dpll::proof::BooleanResolutionChain;

namespace {
const char* const RULE = "=============================================================================";
}

bool DpllSolver::solve(const std::vector<Lit>& assumps, bool keep_trail) {
  limits_active = false;
  return do_solve(assumps, keep_trail) == l_True;
}

bool DpllSolver::solve(const std::vector<Lit>& assumps) { return solve(assumps, false); }

bool DpllSolver::solve(bool keep_trail) { return solve(std::vector<Lit>(), keep_trail); }

bool DpllSolver::solve() { return solve(false); }

lbool DpllSolver::solve_limited(const std::vector<Lit>& assumps, uint64_t conflicts, uint64_t propagations,
                                uint64_t decisions, bool keep_trail) {
  conflict_limit = conflicts;
  propagation_limit = propagations;
  decision_limit = decisions;
  limits_active = conflicts != 0 || propagations != 0 || decisions != 0;
  return do_solve(assumps, keep_trail);
}

lbool DpllSolver::do_solve(const std::vector<Lit>& assumps, bool keep_trail) {
  if (conflict_depth >= 0) {
    // Unsatisfiable whatever is assumed: no assumption failed, and those
    // of an earlier solve are no answer for this one.
    final_conflict.clear();
    return l_False;
  }
  check_lits(assumps);
  // A search stopped by the termination test, or a kept trail, may leave
  // decisions (old assumptions among them) on the trail; the new call
  // starts from the base level so that its own assumptions are decided.
  if (decision_level() > static_cast<uint64_t>(num_btpoints())) {
    cancel_until(static_cast<uint64_t>(num_btpoints()));
  }
  ++stats.checks;
  preprocessed_this_solve = false;
  trail_kept = true;
  model.clear();
  final_conflict.clear();
  release_unsat_proof();
  assumptions = assumps;
  // An assumption on an eliminated variable would be decided on a variable
  // the simplified problem no longer constrains, and the model extension
  // would overrule it: such variables come back and stay frozen.
  if (preprocessor && !preprocessor->keep_assumption_vars(assumps)) {
    if (conflict_depth < 0) {
      conflict_depth = num_btpoints();
    }
    return l_False;
  }

  log(2) << RULE << endlog;
  logger->show_interactive_progress();
  solve_conflicts = solve_propagations = solve_decisions = 0;
  log(2) << "searching (vars: " << order_heap.size() << ", clauses: " << clauses.size() << ")" << endlog;
  logger->show_interactive_progress();

  const uint64_t nc = clauses.size();
  reduce_interval = std::max<uint64_t>(nc, 3000);
  max_learnts = std::max<uint64_t>(nc / 3, 1000) * 50;
  reduce_interval_increment = std::max<uint64_t>(nc / 10, 500);

  restart_schedule_init();
  lbool result;
  do {
    Logger& l = log(2) << "restarting (after " << solve_conflicts << " conflicts";
    if (restart_strategy == 2) {
      l << ", with agility " << std::setprecision(3) << agility << " and luby unit " << luby_unit;
    }
    l << ")" << endlog;
    logger->show_interactive_progress();
    result = search();
    restart_schedule_update();
    if (limits_reached()) {
      break;
    }
  } while (result == l_Undef);

  (*logger)(log_section.c_str()) << loglevel(1) << "" << flushlog;
  log(2) << RULE << endlog;

  if (keep_trail) {
    return result;
  }
  if (result == l_True) {
    build_model();
    if (config->minimize_model) {
      minimize_model();
    }
  }
  cancel_until(static_cast<uint64_t>(num_btpoints()));
  return result;
}

bool DpllSolver::limits_reached() const {
  return limits_active && ((conflict_limit != 0 && solve_conflicts >= conflict_limit) ||
                           (decision_limit != 0 && solve_decisions >= decision_limit) ||
                           (propagation_limit != 0 && solve_propagations >= propagation_limit));
}

// Settings outside the usable range fall back to the defaults: a negative
// strategy to geometric restarts, a unit of 0 or less to 200 conflicts.
// Either would otherwise end every search call before its first conflict.
static int effective_restart_initial(const Configuration::Dpll* config) {
  return config->restart_initial > 0 ? config->restart_initial : 200;
}

void DpllSolver::restart_schedule_init() {
  if (restart_strategy < 0 || restart_strategy > 3) {
    restart_strategy = 0;
  }
  const int unit = effective_restart_initial(config);
  switch (restart_strategy) {
    case 0:
      restart_limit = unit;
      break;
    case 1:
    case 2:
      luby_index = 1;
      luby_unit = unit;
      restart_limit = unit;
      break;
    default:
      restart_limit = 0;
      lbd_queue.clear();
      lbd_queue.elems.assign(lbd_queue.capacity, 0);
      break;
  }
}

void DpllSolver::restart_schedule_update() {
  switch (restart_strategy) {
    case 0:
      restart_limit *= config->restart_geometric_factor;
      break;
    case 2:
      if (agility >= config->agility_high) {
        // Doubling saturates at the largest int instead of overflowing.
        luby_unit = luby_unit > INT_MAX / 2 ? INT_MAX : luby_unit * 2;
      } else if (agility <= config->agility_low) {
        luby_unit = std::max(luby_unit / 2, effective_restart_initial(config));
      }
      [[fallthrough]];
    case 1: {
      if (luby_index < INT_MAX) {
        ++luby_index;
      }
      int64_t x = luby_index;
      for (;;) {
        int i = 1;
        while (i <= 31 && x != (int64_t(1) << i) - 1) {
          ++i;
        }
        if (i <= 31) {
          // Computed in floating point: a large unit shifted far would
          // overflow any integer type.
          restart_limit = static_cast<double>(luby_unit) * static_cast<double>(int64_t(1) << (i - 1));
          break;
        }
        int k = 1;
        while (!((int64_t(1) << (k - 1)) <= x && x < (int64_t(1) << k) - 1)) {
          ++k;
        }
        x = x - (int64_t(1) << (k - 1)) + 1;
      }
      break;
    }
    default:
      lbd_queue.clear();
      break;
  }
}

bool DpllSolver::restart_due(uint64_t c) const {
  if (restart_strategy == 3) {
    if (lbd_queue.entries < lbd_queue.capacity || solve_conflicts == 0) {
      return false;
    }
    const uint32_t avg = static_cast<uint32_t>(lbd_queue.sum / 100);
    return avg * 0.7 > restart_limit / static_cast<double>(solve_conflicts);
  }
  // A limit that decayed to 0 or below (a geometric factor under 1) would
  // end every search call before its first conflict.
  return c > 0 && static_cast<double>(c) >= restart_limit;
}

void DpllSolver::LbdQueue::push(uint32_t x) {
  if (entries == capacity) {
    sum -= elems[first];
    first = (first + 1) % capacity;
    --entries;
  }
  elems[last] = x;
  last = (last + 1) % capacity;
  sum += x;
  ++entries;
}

lbool DpllSolver::search() {
  ++stats.restarts;
  uint64_t c = 0;
  const uint64_t base = static_cast<uint64_t>(num_btpoints());
  for (;;) {
    if (termination_test && c % 100 == 0) {
      (*termination_test)();
    }
    if (limits_reached() || restart_due(c)) {
      cancel_until(base);
      return l_Undef;
    }
    if (!pending_clauses.empty() && !add_pending_units()) {
      return l_False;
    }
    if (Clause* confl = propagate()) {
      if (logger->get_verbosity() >= 3) {
        log(3) << "boolean conflict: " << *confl << endlog;
      }
      ++c;
      if (!backjump_and_learn(confl, false)) {
        return l_False;
      }
      continue;
    }
    const lbool bt = search_btpoints();
    if (bt == l_False) {
      return l_False;
    }
    if (bt == l_True) {
      continue;
    }
    if (theory_manager || allsat_hook) {
      check_theory(true);
      if (theory_manager && theory_manager->conflict()) {
        Clause* confl = get_theory_conflict();
        if (logger->get_verbosity() >= 3) {
          log(3) << "theory conflict: " << *confl << endlog;
        }
        ++c;
        if (!backjump_and_learn(confl, true)) {
          return l_False;
        }
        continue;
      }
      const lbool lemmas = add_theory_lemmas();
      if (lemmas == l_False) {
        return l_False;
      }
      const bool enqueued = enqueue_theory_implications();
      if (lemmas == l_True || enqueued) {
        continue;
      }
    }
    if (decision_level() <= base && !simplify()) {
      return l_False;
    }
    if (max_learnts != 0 && learnts.size() > max_learnts) {
      max_learnts = static_cast<uint64_t>(static_cast<double>(max_learnts) * max_learnts_growth);
      reduce_db();
    } else if (solve_conflicts >= reduce_epoch * reduce_interval) {
      reduce_epoch = solve_conflicts / reduce_interval + 1;
      reduce_interval += reduce_interval_increment;
      reduce_db();
    }

    bool decided = false;
    for (;;) {
      const uint64_t k = decision_level() - base;
      if (k >= assumptions.size()) {
        break;
      }
      const Lit a = assumptions[k];
      const lbool va = value_lit(a);
      if (va == l_True) {
        new_decision_level();
      } else if (va == l_False) {
        analyze_final(neg(a), final_conflict);
        build_toplevel_conflict_proof(a);
        return l_False;
      } else {
        new_decision_level();
        unchecked_enqueue(a, nullptr);
        decided = true;
        break;
      }
    }
    if (decided) {
      continue;
    }

    ++stats.decisions;
    ++solve_decisions;
    if (stats.decisions % 100 == 0) {
      logger->show_interactive_progress();
    }
    Lit next = pick_branch_lit();
    if (next != lit_Undef) {
      new_decision_level();
      unchecked_enqueue(next, nullptr);
      continue;
    }

    if (theory_manager) {
      // Every variable is assigned: the complete theory check. What
      // the theories add (conflicts, lemmas, implications, variables
      // of theory combination) sends the search round again.
      lbool step = complete_theory_step();
      if (step == l_False) {
        return l_False;
      }
      if (step == l_True) {
        continue;
      }
      const int back = theory_manager->boolean_model_found();
      if (back >= 0) {
        cancel_until(static_cast<uint64_t>(back));
        continue;
      }
      next = pick_branch_lit();
      if (next != lit_Undef) {
        new_decision_level();
        unchecked_enqueue(next, nullptr);
        continue;
      }
      if (!pending_clauses.empty()) {
        continue;
      }
      step = complete_theory_step();
      if (step == l_False) {
        return l_False;
      }
      if (step == l_True) {
        continue;
      }
    }
    if (allsat_active) {
      // The model is blocked and the search goes on for the next one.
      if (!allsat_backjump_and_learn()) {
        return l_False;
      }
      continue;
    }
    dump_bool_model();
    if (theory_manager && config->owner->model_generation) {
      theory_manager->build_model();
    }
    return l_True;
  }
}

lbool DpllSolver::complete_theory_step() {
  check_theory(false);
  if (theory_manager->conflict()) {
    Clause* confl = get_theory_conflict();
    if (logger->get_verbosity() >= 3) {
      log(3) << "theory complete conflict: " << *confl << endlog;
    }
    return backjump_and_learn(confl, true) ? l_True : l_False;
  }
  const lbool lemmas = add_theory_lemmas();
  if (!pending_clauses.empty() && lemmas != l_False) {
    return l_True;
  }
  if (lemmas != l_Undef) {
    return lemmas;
  }
  return enqueue_theory_implications() ? l_True : l_Undef;
}

void DpllSolver::order_theory_clause(Clause* c) {
  // Held by a clause list as well as by the conflict: the clause is
  // attached, and its watches must follow its new first two literals.
  const bool attached = c->size() >= 2 && c->ref_count() > 1;
  if (attached) {
    detach_clause(c);
  }
  std::vector<Lit> lits(c->begin(), c->end());
  sort_theory_clause(lits);
  std::copy(lits.begin(), lits.end(), c->begin());
  if (attached) {
    attach_clause(c);
  }
}

bool DpllSolver::backjump_and_learn(Clause* confl, bool /*theory*/) {
  if (confl->size() > 0) {
    int clevel = level[var((*confl)[0])];
    if (confl->size() > 1) {
      clevel = std::max(clevel, level[var((*confl)[1])]);
    }
    // A theory conflict may lie wholly below the current level: the
    // search goes back to the level where it became false.
    if (static_cast<uint64_t>(clevel) < decision_level()) {
      cancel_until(static_cast<uint64_t>(clevel));
      order_theory_clause(confl);
    }
  }
  // Every literal of a conflict is false.
  for (uint32_t k = 0; k < confl->size(); ++k) TELD_ASSERT(value_lit((*confl)[k]) == l_False);
  ++stats.conflicts;
  ++solve_conflicts;
  if (decision_level() == 0 || confl->size() == 0) {
    teld::Owned<Clause_release> release(confl);
    conflict_depth = 0;
    build_toplevel_conflict_proof(confl);
    return false;
  }
  if (confl->size() == 1) {
    if (logger->get_verbosity() >= 3) {
      log(3) << "unit conflict, backtracking to level zero" << endlog;
    }
    cancel_until(0);
    const Lit p = (*confl)[0];
    // With proof logging the clause (kept in proof_clauses) is the reason.
    unchecked_enqueue(p, proof_logging ? confl : nullptr);
    if (restart_strategy == 2) {
      restart_strategy_update_agility(var(p));
    }
  } else {
    learnt_buffer.clear();
    int btlevel = 0;
    try {
      analyze(confl, learnt_buffer, btlevel);
    } catch (...) {
      Clause_release(confl);
      throw;
    }
    const uint32_t lbd = compute_lbd(learnt_buffer.data(), learnt_buffer.size());
    if (config->glucose_var_activity) {
      for (Lit q : glucose_bump_lits) {
        const Clause* r = reason[var(q)];
        if (r && r->lbd() < lbd) {
          var_bump_activity(var(q));
        }
      }
      glucose_bump_lits.clear();
    }
    cancel_until(static_cast<uint64_t>(btlevel));
    // After the backjump the learnt clause is unit on its first literal.
    TELD_ASSERT(decision_level() == static_cast<uint64_t>(btlevel) && is_undef(value_lit(learnt_buffer[0])));
    if (logger->get_verbosity() >= 3) {
      log(3) << "backtracking to level " << btlevel << endlog;
      log_clause_lits("learnt clause: ", learnt_buffer);
    }
    if (restart_strategy == 3) {
      lbd_queue.push(lbd);
      restart_limit += lbd;
    }
    if (proof_logging) {
      // The record carries the analysis' proof; a unit one is kept
      // only for the proofs and is not attached.
      zolt::proof::Proof* pf = analyze_proof;
      analyze_proof = nullptr;
      Clause* c;
      try {
        c = Clause_new(false, static_cast<int>(next_clause_id++), learnt_buffer, true, false);
      } catch (...) {
        zolt::proof::release(pf);
        Clause_release(confl);
        throw;
      }
      c->set_lbd(lbd);
      if (learnt_buffer.size() == 1) {
        proof_clauses.push_back(c);
      } else {
        learnts.push_back(c);
        attach_clause(c);
        cla_bump_activity(c);
      }
      unchecked_enqueue(learnt_buffer[0], c);
      store_proof(c, pf);
    } else if (learnt_buffer.size() == 1) {
      unchecked_enqueue(learnt_buffer[0], nullptr);
    } else {
      Clause* c = Clause_new(false, static_cast<int>(next_clause_id++), learnt_buffer, true, false);
      c->set_lbd(lbd);
      learnts.push_back(c);
      attach_clause(c);
      cla_bump_activity(c);
      unchecked_enqueue(learnt_buffer[0], c);
    }
    if (restart_strategy == 2) {
      restart_strategy_update_agility(var(learnt_buffer[0]));
    }
    var_increment *= config->var_activity_factor;
    clause_increment *= config->clause_activity_factor;
  }
  Clause_release(confl);
  return true;
}

Clause* DpllSolver::lazy_theory_reason(Lit p) {
  Clause* r = get_theory_reason(p, true);
  if (!r) {
    throw Exception("a theory declined a required explanation");
  }
  return r;
}

void DpllSolver::analyze(Clause* confl, std::vector<Lit>& out, int& btlevel) {
  // A theory may throw while a reason is built: the marks of the analysis
  // are cleared on the way out, so the next conflict starts clean.
  try {
    do_analyze(confl, out, btlevel);
  } catch (...) {
    std::fill(seen.begin(), seen.end(), 0);
    glucose_bump_lits.clear();
    zolt::proof::release(analyze_proof);
    analyze_proof = nullptr;
    throw;
  }
}

void DpllSolver::do_analyze(Clause* confl, std::vector<Lit>& out, int& btlevel) {
  out.clear();
  out.push_back(lit_Error);
  btlevel = 0;
  const bool skip_level0 = !proof_logging && !config->store_tlemmas;
  const int cur = static_cast<int>(decision_level());
  int path = 0;
  Lit p = lit_Undef;
  std::size_t index = trail.size();
  Clause* c = confl;
  zolt::proof::release(analyze_proof);
  analyze_proof = nullptr;
  BooleanResolutionChain* chain = nullptr;
  if (proof_logging) {
    analyze_proof = chain = new BooleanResolutionChain(zolt::proof::incref(get_proof_of(confl)));
  }
  TELD_ASSERT(cur > 0 && confl->size() >= 2);
  // Resolve the conflict with the reasons of its literals of the current
  // level, newest first along the trail, until one literal of that level is
  // left (the first unique implication point); path counts those still to
  // resolve away.
  for (;;) {
    // A binary reason may hold its implied literal second (propagation does
    // not reorder binary clauses): put it first, where the loop skips it.
    if (p != lit_Undef && c->size() == 2 && var((*c)[0]) != var(p)) {
      std::swap((*c)[0], (*c)[1]);
    }
    TELD_ASSERT(c != theory_reason_placeholder);
    TELD_ASSERT(p == lit_Undef || (*c)[0] == p);
    if (c->learnt()) {
      cla_bump_activity(c);
    }
    for (uint32_t j = (p == lit_Undef ? 0 : 1); j < c->size(); ++j) {
      const Lit q = (*c)[j];
      const int v = var(q);
      TELD_ASSERT(value_lit(q) == l_False && level[v] <= cur);
      if (seen[v] || (level[v] <= 0 && skip_level0)) {
        continue;
      }
      var_bump_activity(v);
      seen[v] = 1;
      if (level[v] < cur) {
        out.push_back(q);
        btlevel = std::max(btlevel, level[v]);
      } else {
        ++path;
        if (config->glucose_var_activity && reason[v] && reason[v]->learnt()) {
          glucose_bump_lits.push_back(q);
        }
      }
    }
    // The newest marked literal is the next to resolve on.
    do {
      TELD_ASSERT(index > 0);
      --index;
    } while (!seen[var(trail[index])]);
    p = trail[index];
    TELD_ASSERT(level[var(p)] == cur);
    c = reason[var(p)];
    // Only the last literal of the level (the UIP) may be a decision.
    TELD_ASSERT(c != nullptr || path == 1);
    if (path > 1 && c == theory_reason_placeholder) {
      // A lazily implied literal: its reason clause is built now and
      // used here; the placeholder stays its recorded reason.
      c = lazy_theory_reason(p);
    }
    seen[var(p)] = 0;
    if (--path == 0) {
      break;
    }
    if (chain && c) {
      chain->add_to_chain(p, zolt::proof::incref(get_proof_of(c)));
    }
  }
  out[0] = neg(p);
  TELD_ASSERT(path == 0);

  const std::size_t before = out.size();
  if (config->conflict_analysis_flag) {
    uint32_t abstract_levels = 0;
    bool has_level0 = false;
    for (std::size_t i = 1; i < out.size(); ++i) {
      abstract_levels |= abstract_level(var(out[i]));
      has_level0 |= level[var(out[i])] == 0;
    }
    bool allow_level0 = true;
    if (has_level0) {
      allow_level0 = config->store_tlemmas;
      const std::size_t end0 = level_start.empty() ? trail.size() : static_cast<std::size_t>(level_start[0]);
      for (std::size_t i = 0; i < end0 && allow_level0; ++i) {
        allow_level0 = reason[var(trail[i])] != theory_reason_placeholder;
      }
    }
    // With proof logging the clear list gathers the literals resolved
    // away by minimisation, for the chain.
    if (proof_logging) {
      analyze_toclear.clear();
    } else {
      analyze_toclear = out;
    }
    std::size_t j = 1;
    for (std::size_t i = 1; i < out.size(); ++i) {
      const int v = var(out[i]);
      const Clause* r = reason[v];
      if (!r || r == theory_reason_placeholder || (!allow_level0 && level[v] == 0) ||
          !lit_redundant(out[i], abstract_levels, allow_level0)) {
        out[j++] = out[i];
      } else if (proof_logging) {
        analyze_toclear.push_back(out[i]);
      }
    }
    out.resize(j);
  } else {
    if (proof_logging) {
      analyze_toclear.clear();
    } else {
      analyze_toclear = out;
    }
    std::size_t j = 1;
    for (std::size_t i = 1; i < out.size(); ++i) {
      const int v = var(out[i]);
      Clause* r = reason[v];
      if (!r || r == theory_reason_placeholder) {
        out[j++] = out[i];
        continue;
      }
      if (r->size() == 2 && var((*r)[0]) != v) {
        std::swap((*r)[0], (*r)[1]);
      }
      bool drop = true;
      for (uint32_t k = 1; k < r->size() && drop; ++k) {
        const int u = var((*r)[k]);
        drop = seen[u] || (level[u] <= 0 && skip_level0);
      }
      if (!drop) {
        out[j++] = out[i];
      } else if (proof_logging) {
        analyze_toclear.push_back(out[i]);
      }
    }
    out.resize(j);
  }
  if (chain) {
    // Each literal minimisation dropped is resolved with its reason,
    // latest on the trail first, so that its negation is still in the
    // clause when its step comes.
    std::sort(analyze_toclear.begin(), analyze_toclear.end(),
              [this](Lit a, Lit b) { return trail_pos[var(a)] > trail_pos[var(b)]; });
    for (Lit q : analyze_toclear) {
      Clause* r = reason[var(q)];
      if (r->size() == 2 && var((*r)[0]) != var(q)) {
        std::swap((*r)[0], (*r)[1]);
      }
      chain->add_to_chain((*r)[0], zolt::proof::incref(get_proof_of(r)));
    }
    analyze_toclear.insert(analyze_toclear.end(), out.begin(), out.end());
    if (chain->steps().empty()) {
      // No resolution took place: the clause is proved by the conflict's proof.
      analyze_proof = zolt::proof::incref(chain->start());
      zolt::proof::release(chain);
    }
  }
  literals_before_minimization += before;
  literals_after_minimization += out.size();

  if (config->glucose_learnt_minimization && !proof_logging && out.size() <= 30) {
    glucose_minimize(out);
  }

  if (out.size() == 1) {
    btlevel = 0;
  } else {
    std::size_t max_i = 1;
    for (std::size_t i = 2; i < out.size(); ++i) {
      if (level[var(out[i])] > level[var(out[max_i])]) {
        max_i = i;
      }
    }
    std::swap(out[1], out[max_i]);
    btlevel = level[var(out[1])];
  }
  for (Lit q : analyze_toclear) {
    seen[var(q)] = 0;
  }
  // The learnt clause asserts its first literal: the only one of the
  // conflict level, the highest of the others second.
  TELD_ASSERT(level[var(out[0])] == cur && btlevel < cur);
  TELD_ASSERT(out.size() == 1 || level[var(out[1])] == btlevel);
  for (Lit q : out) TELD_ASSERT(!seen[var(q)] && value_lit(q) == l_False);
}

// Redundancy of a learnt literal: every path back through reasons ends in
// literals of the learnt clause (marked) or, where allowed, at level 0. The
// abstract level set cuts off paths through levels the clause never meets.
bool DpllSolver::lit_redundant(Lit q, uint32_t abstract_levels, bool /*allow_level0*/) {
  analyze_stack.clear();
  analyze_stack.push_back(q);
  const std::size_t top = analyze_toclear.size();
  while (!analyze_stack.empty()) {
    const Lit x = analyze_stack.back();
    analyze_stack.pop_back();
    Clause* c = reason[var(x)];
    // Only implied literals are pushed: decisions end a path as not redundant.
    TELD_ASSERT(c != nullptr);
    if (c->size() == 2 && var((*c)[0]) != var(x)) {
      std::swap((*c)[0], (*c)[1]);
    }
    if (c->size() <= 1) {
      continue;
    }
    for (uint32_t k = 1; k < c->size(); ++k) {
      const Lit l = (*c)[k];
      const int v = var(l);
      if (seen[v] || (!proof_logging && level[v] <= 0)) {
        continue;
      }
      if (reason[v] && reason[v] != theory_reason_placeholder && (abstract_level(v) & abstract_levels) != 0) {
        seen[v] = 1;
        analyze_stack.push_back(l);
        analyze_toclear.push_back(l);
      } else {
        for (std::size_t i = top; i < analyze_toclear.size(); ++i) {
          seen[var(analyze_toclear[i])] = 0;
        }
        analyze_toclear.resize(top);
        return false;
      }
    }
  }
  return true;
}

// Binary-clause minimisation: a learnt literal l is dropped when a binary
// clause (first ∨ ~l) exists, found through the watches of the asserting
// literal's negation; only short clauses of low LBD are worth the scan.
void DpllSolver::glucose_minimize(std::vector<Lit>& out) {
  if (compute_lbd(out.data(), out.size()) > 6) {
    return;
  }
  for (std::size_t i = 1; i < out.size(); ++i) {
    seen[var(out[i])] = 3;
    analyze_toclear.push_back(out[i]);
  }
  const Lit p = neg(out[0]);
  int found = 0;
  for (const Watch& w : watches[p]) {
    if (w.binary() && value_lit(w.blocker) == l_True && seen[var(w.blocker)] == 3) {
      seen[var(w.blocker)] = 4;
      ++found;
    }
  }
  if (found == 0) {
    return;
  }
  std::size_t n = out.size();
  std::size_t i = 1;
  while (i < n) {
    if (seen[var(out[i])] == 4) {
      out[i] = out[--n];
    } else {
      ++i;
    }
  }
  out.resize(n);
}

uint32_t DpllSolver::compute_lbd(const Lit* lits, std::size_t n) {
  ++lbd_stamp;
  uint32_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int lv = level[var(lits[i])];
    const std::size_t slot = lv < 0 ? 0 : static_cast<std::size_t>(lv);
    if (slot >= lbd_level_marks.size()) {
      lbd_level_marks.grow_to(std::max(lbd_level_marks.size() * 2, slot + 1));
    }
    if (lbd_level_marks[slot] != lbd_stamp) {
      lbd_level_marks[slot] = lbd_stamp;
      ++count;
    }
  }
  lbd_count = count;
  return count;
}

void DpllSolver::var_bump_activity(int v) {
  if ((activity[v] += var_increment) > 1e100) {
    for (double& a : activity) {
      a *= 1e-100;
    }
    var_increment *= 1e-100;
  }
  if (order_heap.in_heap(v)) {
    order_heap.decrease(v);
  }
}

void DpllSolver::cla_bump_activity(Clause* c) {
  const float a = c->activity() + static_cast<float>(clause_increment);
  c->set_activity(a);
  if (static_cast<double>(a) > 1e20) {
    for (Clause* l : learnts) {
      l->set_activity(l->activity() * 1e-20f);
    }
    clause_increment *= 1e-20;
  }
}

void DpllSolver::restart_strategy_update_agility(int v) {
  const lbool ph = saved_phase[v];
  if (ph & 2) {
    return;
  }
  agility *= config->agility_decay;
  if (assignment[v] != ph) {
    agility += 1 - config->agility_decay;
  }
}

uint64_t DpllSolver::reduce_db() {
  const std::size_t before = learnts.size();
  const double limit = before ? clause_increment / static_cast<double>(before) : 0.0;
  const ReduceDbClauseLess less{static_cast<float>(config->reduce_db_factor)};
  std::vector<ReduceDbClauseLess::Key>& keys = reduce_keys;
  keys.clear();
  for (Clause* c : learnts) {
    keys.push_back(less.key(c));
  }
  sortimpl::sort(keys.data(), keys.size(), less);
  for (std::size_t i = 0; i < before; ++i) {
    learnts[i] = keys[i].clause;
  }
  const std::size_t unconditional = static_cast<std::size_t>(static_cast<double>(before) * reduce_fraction);
  std::size_t j = 0;
  // The watches of the removed clauses go in one sweep at the end.
  DetachBatch batch(this);
  for (std::size_t i = 0; i < before; ++i) {
    Clause* c = learnts[i];
    const bool keep_lbd = c->lbd() == 1 || c->lbd() == 2;
    bool remove = !keep_lbd && !locked(c);
    if (remove && i >= unconditional) {
      remove = c->activity() < limit;
    }
    if (remove && remove_clause(c, true)) {
      continue;
    }
    learnts[j++] = c;
  }
  learnts.resize(j);
  const uint64_t removed = before - j;
  log(2) << "reduced clause db (removed " << removed << " / " << before << " learnt clauses)" << endlog;
  logger->show_interactive_progress();
  return removed;
}

bool DpllSolver::simplify() {
  if (conflict_depth >= 0) {
    return false;
  }
  if (decision_level() == 0) {
    if (Clause* confl = propagate()) {
      teld::Owned<Clause_release> release(confl);
      conflict_depth = num_btpoints();
      build_toplevel_conflict_proof(confl);
      return false;
    }
  }
  // A clause that mentions an eliminated variable again must meet
  // re-elimination before the search goes on: that variable is neither
  // decided nor valued by the model extension against the new clause.
  // So must units of an earlier run that ended in a conflict, which a pop
  // may have left to decide at level 0.
  const bool reelimination_due =
      preprocessor && (preprocessor->get_first_touched_eliminated() != -1 || preprocessor->has_pending_units());
  if (!reelimination_due && (static_cast<int64_t>(trail.size()) == simplify_assigns || simplify_budget > 0 ||
                             order_heap.size() > clauses.size() + learnts.size())) {
    return true;
  }
  const int guard = decision_level() == 0 ? -1 : var(btpoint_lits.back());
  const std::size_t clauses_before = clauses.size();
  const std::size_t learnts_before = learnts.size();
  remove_satisfied(learnts, guard);
  if (remove_satisfied_problem_clauses) {
    remove_satisfied(clauses, guard);
  }
  if (preprocessor && ((config->preprocessor.mode == 1 && !preprocessed_this_solve) || config->preprocessor.mode == 2 ||
                       reelimination_due)) {
    preprocessed_this_solve = true;
    if (!preprocessor->boolean_preprocessing()) {
      if (conflict_depth < 0) {
        conflict_depth = num_btpoints();
      }
      return false;
    }
  }
  const std::size_t heap_before = order_heap.size();
  if (decision_level() == 0 && !order_heap.empty()) {
    const int nvars = next_var();
    order_heap.filter([this, nvars](int v) { return v < nvars && decision[v] && is_undef(assignment[v]); });
  }
  simplify_assigns = static_cast<int64_t>(trail.size());
  simplify_budget = static_cast<int64_t>(clause_literals + learnt_literals);
  log(2) << "simplified clause db (removed " << (clauses_before - clauses.size()) << " / " << clauses_before
         << " orig clauses, " << (learnts_before - learnts.size()) << " / " << learnts_before << " learnt, "
         << (heap_before - order_heap.size()) << " / " << heap_before << " vars)" << endlog;
  logger->show_interactive_progress();
  return true;
}

void DpllSolver::remove_satisfied(std::vector<Clause*>& list, int guard) {
  const int32_t g = guard >= 0 ? trail_pos[guard] : -1;
  // As when the database is reduced, the watches of the removed clauses
  // go in one sweep.
  DetachBatch batch(this);
  std::size_t j = 0;
  for (Clause* c : list) {
    const uint32_t n = c->size();
    bool stays = n == 0 || locked(c);
    if (!stays) {
      bool satisfied = false;
      for (Lit p : *c) {
        if (value_lit(p) == l_True && (guard < 0 || trail_pos[var(p)] <= g)) {
          satisfied = true;
          break;
        }
      }
      if (satisfied && guard >= 0) {
        bool all_below = true;
        for (Lit p : *c) {
          all_below = all_below && var(p) < guard;
        }
        satisfied = !all_below;
      }
      stays = !satisfied || !remove_clause(c, false);
    }
    if (stays) {
      list[j++] = c;
    }
  }
  list.resize(j);
}

lbool DpllSolver::search_btpoints() {
  while (decision_level() < btpoint_lits.size()) {
    const uint64_t d = decision_level();
    const Lit b = btpoint_lits[d];
    const lbool vb = value_lit(b);
    if (vb == l_True) {
      new_decision_level();
    } else if (is_undef(vb)) {
      new_decision_level();
      unchecked_enqueue(b, nullptr);
      return l_True;
    } else {
      analyze_final(neg(b), final_conflict);
      build_toplevel_conflict_proof(b);
      conflict_depth = static_cast<int32_t>(d) + 1;
      return l_False;
    }
  }
  return l_Undef;
}

bool DpllSolver::add_pending_units() {
  cancel_until(0);
  for (Clause* c : pending_clauses) {
    if (c->size() == 0) {
      // An empty clause arrived during search: unsatisfiable for good.
      conflict_depth = 0;
      pending_clauses.clear();
      build_toplevel_conflict_proof(c);
      return false;
    }
    const Lit c0 = (*c)[0];
    bool rest_false = true;
    for (uint32_t i = 1; i < c->size() && rest_false; ++i) {
      rest_false = value_lit((*c)[i]) == l_False;
    }
    if (!rest_false) {
      continue;
    }
    const lbool v0 = value_lit(c0);
    if (v0 == l_False) {
      conflict_depth = 0;
      pending_clauses.clear();
      build_toplevel_conflict_proof(c);
      return false;
    }
    if (is_undef(v0)) {
      unchecked_enqueue(c0, c->size() == 1 && !proof_logging ? nullptr : c);
    }
  }
  pending_clauses.clear();
  return true;
}

void DpllSolver::analyze_final(Lit p, std::vector<Lit>& out) {
  try {
    do_analyze_final(p, out);
  } catch (...) {
    std::fill(seen.begin(), seen.end(), 0);
    throw;
  }
}

void DpllSolver::do_analyze_final(Lit p, std::vector<Lit>& out) {
  out.clear();
  const bool is_point = std::find_if(btpoint_lits.begin(), btpoint_lits.end(),
                                     [p](Lit b) { return var(b) == var(p); }) != btpoint_lits.end();
  if (!is_point) {
    out.push_back(p);
  }
  if (decision_level() == 0) {
    return;
  }
  seen[var(p)] = 1;
  const std::size_t start = static_cast<std::size_t>(level_start[0]);
  // Theories explain their implications from the newest down: before a
  // lazy reason is built, those of the later lazily implied literals are,
  // each part of the trail once.
  std::size_t lazy_from = trail.size();
  for (std::size_t i = trail.size(); i-- > start;) {
    const Lit l = trail[i];
    const int x = var(l);
    if (!seen[x]) {
      continue;
    }
    Clause* r = reason[x];
    if (r == theory_reason_placeholder) {
      for (std::size_t j = lazy_from; j-- > i + 1;) {
        const int y = var(trail[j]);
        if (reason[y] == theory_reason_placeholder) {
          reason[y] = lazy_theory_reason(trail[j]);
        }
      }
      lazy_from = i;
      r = reason[x] = lazy_theory_reason(l);
    }
    const bool implied = r != nullptr || (i > 0 && level[var(trail[i - 1])] == level[x]);
    if (implied) {
      if (r) {
        if (r->size() == 2 && var((*r)[0]) != x) {
          std::swap((*r)[0], (*r)[1]);
        }
        // A reason implies its first literal from the others, all false.
        TELD_ASSERT(var((*r)[0]) == x);
        for (uint32_t k = 1; k < r->size(); ++k) {
          TELD_ASSERT(value_lit((*r)[k]) == l_False);
          if (level[var((*r)[k])] > 0) {
            seen[var((*r)[k])] = 1;
          }
        }
      }
    } else {
      bool point = false;
      for (Lit b : btpoint_lits) {
        point = point || var(b) == x;
      }
      if (!point) {
        out.push_back(neg(l));
        if (proof_logging) {
          create_assumption_proof(l);
        }
      }
    }
    seen[x] = 0;
  }
  seen[var(p)] = 0;
  // Conflict analysis counts on finding every mark cleared.
  TELD_ASSERT(std::all_of(seen.begin(), seen.end(), [](auto m) { return m == 0; }));
}

}  // namespace zolt
