// The solver instance's assertion stack: formulas wait on it until a check
// replays them through preprocessing and the CNF generator into the engine;
// backtrack points are engine levels, or labels with shallow incrementality.

#include "smt/api/environment.h"

#include "smt/dpll/dpllclausesink.h"
#include "smt/dpll/externaldpllenginehook.h"
#include "smt/dpll/theorymanager.h"
#include "smt/itp/classifier.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/terms/polaritychecker.h"
#include "smt/rewriting/rewritestack.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/rewriting/freecoder.h"
#include "smt/rewriting/nnfgenerator.h"
#include "smt/rewriting/termnormalizer.h"
#include "smt/smtlib/apitracer.h"
#include "smt/terms/termmanager.h"

namespace zolt {

namespace {

// NO_THEORY: decided by the solvers that are always on; BOOL_ARGUMENTS: a
// function or array over Booleans, which the congruence and array solvers do
// not relate to the truth values of their arguments.
enum UnbuiltTheory { NO_THEORY = -1, BOOL_ARGUMENTS = -2 };

// The theory-manager slot of a sort that only a theory the configuration can
// switch off reasons about:
// bit-vector and floating-point values, also inside arrays and function
// sorts (a finite index sort bounds how many arrays differ).
int sort_theory(const TermManager* mgr, const Type* t, hsh::HashMap<const Type*, int>& memo) {
  auto it = memo.find(t);
  if (it != memo.end()) {
    return it->second;
  }
  int slot = NO_THEORY;
  if (mgr->is_bv_type(t)) {
    slot = TheoryManager::BV;
  } else if (mgr->is_fp_type(t) || t == mgr->get_fprounding_type()) {
    slot = TheoryManager::FP;
  } else if (t->get_num_components() == 3 && t->get_component(0) == mgr->get_array_marker_type()) {
    for (const Type* c : t->get_components()) {
      if (c == mgr->get_bool_type()) {
        slot = BOOL_ARGUMENTS;
      }
    }
  }
  if (slot == NO_THEORY) {
    for (const Type* c : t->get_components()) {
      if ((slot = sort_theory(mgr, c, memo)) != NO_THEORY) {
        break;
      }
    }
  }
  memo[t] = slot;
  return slot;
}

// The slot of the theory that decides the operator of t, when it is one of
// the theories beyond the linear solvers' reach.
int operator_theory(const TermManager* mgr, const Term_* t) {
  const SymbolTag::tag tag = mgr->get_tag(t->get_symbol());
  if (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) {
    return TheoryManager::BV;
  }
  if (tag >= SymbolTag::INT_FROM_UBV && tag <= SymbolTag::INT_TO_BV) {
    return TheoryManager::BV;
  }
  if (tag >= SymbolTag::FP_EQ && tag <= SymbolTag::FP_FROM_IEEEBV) {
    return TheoryManager::FP;
  }
  if (tag >= SymbolTag::PI && tag <= SymbolTag::ASIN) {
    return TheoryManager::NA;
  }
  // A product of two unknowns or a division by one: the linear solver
  // takes such a term for an opaque variable, which no model checks.
  if (tag == SymbolTag::TIMES && t->get_arity() == 2 && !mgr->is_number((*t)[0]->get_symbol()) &&
      !mgr->is_number((*t)[1]->get_symbol())) {
    return TheoryManager::NA;
  }
  if (tag == SymbolTag::DIVIDE && t->get_arity() == 2 && !mgr->is_number((*t)[1]->get_symbol())) {
    return TheoryManager::NA;
  }
  return NO_THEORY;
}

}  // namespace

void Environment::refuse_unbuilt_theories(const Term_* term) const {
  const TermManager* mgr = term_manager;
  if (theories_checked.get(term)) {
    return;
  }
  // The walk's marks go however it ends; the terms it reached join the
  // checked ones only when nothing below them was refused.
  std::vector<const Term_*>& reached = theories_walk;
  cnf_detail::TermBits::Reset unsee{theories_seen, reached};
  std::vector<const Term_*> todo{term};
  while (!todo.empty()) {
    const Term_* t = todo.back();
    todo.pop_back();
    if (theories_checked.get(t) || theories_seen.get(t)) {
      continue;
    }
    theories_seen.set(t, true);
    reached.push_back(t);
    const Symbol* s = t->get_symbol();
    int slot = sort_theory(mgr, s->get_output_type(), theories_sorts);
    if (slot == NO_THEORY) {
      slot = operator_theory(mgr, t);
    }
    if (slot == NO_THEORY && t->get_arity() > 0 && !mgr->is_interpreted(s)) {
      for (const Term_* c : *t) {
        if (c->get_symbol()->get_output_type() == mgr->get_bool_type()) {
          slot = BOOL_ARGUMENTS;
        }
      }
    }
    // Every theory solver is built: a refusal here means the configuration
    // switched the theory off, or asked for Boolean arguments that the
    // solver does not take.
    if (slot == BOOL_ARGUMENTS) {
      throw unsupported_theory(
          "Boolean arguments of functions and arrays are not supported by the solver, the answer is "
          "unknown (term: " +
          t->to_shallow_str() + ")");
    }
    const SymbolTag::tag tag = mgr->get_tag(t->get_symbol());
    // Transcendental terms need the non-linear solver's transcendental
    // part: without it they would be plain variables of the linear
    // abstraction.
    const bool transcendental = tag >= SymbolTag::PI && tag <= SymbolTag::ASIN;
    if (slot != NO_THEORY && (!theory_manager->enabled(slot) || (transcendental && !config.theory.na.nta_enabled))) {
      const char* what = slot == TheoryManager::BV   ? "the bit-vector theory is switched off (theory.bv.enabled)"
                         : slot == TheoryManager::FP ? "the floating-point theory is switched off (theory.fp.enabled)"
                         : !theory_manager->enabled(slot)
                             ? "the non-linear arithmetic theory is switched off (theory.na.enabled)"
                             : "transcendental functions are switched off (theory.na.nta_enabled)";
      throw unsupported_theory(std::string(what) + ", the answer is unknown (term: " + t->to_shallow_str() + ")");
    }
    for (const Term_* c : *t) {
      todo.push_back(c);
    }
  }
  for (const Term_* t : reached) {
    theories_checked.set(t, true);
  }
}

void Environment::assert_formula(const Term_* term) {
  if (config.interpolation && classifier->get_current_group() < 0) {
    throw error("Interpolation enabled, but no interpolation group set");
  }
  assertion_stack.push_back(term);
  if (config.interpolation) {
    group_stack.push_back(classifier->get_current_group());
  }
  if (ApiTracer* t = traced()) {
    try {
      t->trace_assert_formula(term);
    } catch (...) {
      // A formula the trace could not write is not asserted: the call
      // fails as a whole, and the trace still repeats what the instance
      // holds.
      assertion_stack.pop_back();
      if (config.interpolation) {
        group_stack.pop_back();
      }
      throw;
    }
  }
}

void Environment::push_backtrack_point() {
  if (ApiTracer* t = traced()) {
    t->trace_push_backtrack_point();
  }
  assertion_stack.push_back(nullptr);
  if (config.interpolation) {
    group_stack.push_back(-1);
  }
}

void Environment::pop_backtrack_point() {
  if (ApiTracer* t = traced()) {
    t->trace_pop_backtrack_point();
  }
  if (num_backtrack_points() == 0) {
    throw error("no backtrack points to pop");
  }
  // A marker the engine never saw costs nothing; nor does any marker while
  // the next check is to rebuild the engine from the stack anyway.
  if (interrupted || replay_pending) {
    asserted_count = 0;
  }
  while (assertion_stack.size() > asserted_count) {
    const Term_* t = assertion_stack.back();
    assertion_stack.pop_back();
    if (config.interpolation) {
      group_stack.pop_back();
    }
    if (!t) {
      return;
    }
  }
  do_pop_backtrack_point();
}

unsigned Environment::num_backtrack_points() const {
  unsigned n = 0;
  for (const Term_* t : assertion_stack) {
    n += t == nullptr;
  }
  return n;
}

int32_t Environment::open_levels() const {
  return config.shallow_incrementality ? static_cast<int32_t>(label_stack.size()) : dpll->num_btpoints();
}

void Environment::do_pop_backtrack_point() {
  logger("ENV") << loglevel(1) << "pop" << endlog;
  reset_model();
  if (config.interpolation && !config.shallow_incrementality) {
    classifier->pop_backtrack_point();
  }
  while (!assertion_stack.empty()) {
    const Term_* t = assertion_stack.back();
    assertion_stack.pop_back();
    --asserted_count;
    if (config.interpolation) {
      group_stack.pop_back();
    }
    if (!t) {
      break;
    }
  }
  if (config.shallow_incrementality) {
    close_label();
    encoder->pop_backtrack_point();
    return;
  }
  dpll->pop_backtrack_point();
  if (unsat_level >= 0 && dpll->num_btpoints() < unsat_level) {
    unsat_level = -1;
    false_group = -1;
  }
  encoder->pop_backtrack_point();
  rewrite_stack->pop_backtrack_point();
  cnf_generator->pop_backtrack_point();
  if (toplevel_propagator) {
    toplevel_propagator->pop_backtrack_point();
  }
  if (free_coder) {
    free_coder->pop_backtrack_point();
  }
  polarity_checker->pop_backtrack_point();
  if (unsat_core_store) {
    unsat_core_store->pop_backtrack_point();
  }
}

void Environment::close_label() {
  const Term_* label = label_stack.back();
  label_stack.pop_back();
  // The label true for good: what it guarded no longer constrains.
  clause_sink->begin_clause(true);
  clause_sink->add_literal(label, false);
  clause_sink->end_clause();
  if (unsat_level >= 0 && static_cast<int32_t>(label_stack.size()) < unsat_level) {
    unsat_level = -1;
    false_group = -1;
  }
}

void Environment::do_push_backtrack_point() {
  logger("ENV") << loglevel(1) << "push" << endlog;
  if (config.shallow_incrementality) {
    const std::string name = std::string(".btlabel").append(std::to_string(label_counter++));
    const Term_* label = term_manager->make_constant(term_manager->make_symbol(name, term_manager->get_bool_type()));
    label_stack.push_back(label);
    if (toplevel_propagator) {
      toplevel_propagator->set_protected(label);
    }
    int v = -1;
    dpll->make_proxy(label, &v);
    dpll->set_problem_var(v, true);
    if (config.interpolation) {
      classifier->add_btpoint_atom(v);
    }
    return;
  }
  rewrite_stack->push_backtrack_point();
  if (toplevel_propagator) {
    toplevel_propagator->push_backtrack_point();
  }
  if (free_coder) {
    free_coder->push_backtrack_point();
  }
  polarity_checker->push_backtrack_point();
  cnf_generator->push_backtrack_point();
  const int selector = dpll->push_backtrack_point();
  if (config.interpolation) {
    classifier->push_backtrack_point();
    classifier->add_btpoint_atom(selector);
  }
  if (unsat_core_store) {
    unsat_core_store->push_backtrack_point();
  }
}

void Environment::do_assert_stack() {
  const bool conjoining = !config.interpolation && config.unsat_core_generation == 0 && !config.proof_generation;
  const Term_* joined = nullptr;
  try {
    for (std::size_t i = asserted_count; i < assertion_stack.size(); ++i) {
      ++asserted_count;
      const Term_* t = assertion_stack[i];
      if (!t) {
        if (joined) {
          const Term_* f = joined;
          joined = nullptr;
          do_assert_formula(f, true);
        }
        do_push_backtrack_point();
        continue;
      }
      if (conjoining) {
        joined = joined ? term_manager->make_and(joined, t) : t;
        continue;
      }
      if (config.interpolation) {
        classifier->set_current_group(group_stack[i]);
      }
      do_assert_formula(t, true);
    }
    if (joined) {
      do_assert_formula(joined, true);
    }
  } catch (...) {
    // The engine may hold part of what asserted_count counts: the next
    // check starts over from the stack.
    replay_pending = true;
    throw;
  }
}

void Environment::do_assert_formula(const Term_* term, bool encode) {
  if (!encoder) {
    encoder = make_encoder();
    encoder->set_termination_test(termination_test);
    if (config.interpolation) {
      encoder->set_classifier(classifier);
    }
  }
  const Term_* guard = nullptr;
  if (unsat_core_store) {
    term = unsat_core_store->add_formula(term, labels_last.count(term) != 0);
    guard = unsat_core_store->last_guard();
  }
  if (unsat_level >= 0) {
    return;
  }
  // Checked as asserted: what preprocessing would fold away is still a
  // verdict of rewrite rules that no theory solver backs.
  refuse_unbuilt_theories(term);
  if (config.shallow_incrementality && !label_stack.empty()) {
    term = term_manager->make_or(label_stack.back(), term);
  }
  if (nnf_generator) {
    term = nnf_generator->apply_partial(term);
  }
  logger("ENV") << loglevel(1) << "preprocessing..." << endlog;
  if (free_coder) {
    free_coder->open_session();
  }
  if (toplevel_propagator) {
    logger("ENV") << loglevel(2) << " propagating top-level information..." << flushlog;
    term = (*toplevel_propagator)(term, config.preprocessor.toplevel_propagation_limit);
    logger("ENV") << loglevel(2) << "done" << endlog;
  }
  if (free_coder) {
    logger("ENV") << loglevel(2) << " propagating free inputs..." << flushlog;
    term = (*free_coder)(term);
    const Term_* restored = nullptr;
    free_coder->close_session(restored);
    if (restored) {
      term = term_manager->make_and(term, restored);
    }
    logger("ENV") << loglevel(2) << "done" << endlog;
  }
  if (normalizer) {
    logger("ENV") << loglevel(2) << " simplifying..." << flushlog;
    term = (*normalizer)(term);
    logger("ENV") << loglevel(2) << "done" << endlog;
  }
  if (encode) {
    logger("ENV") << loglevel(2) << " constraint encoding..." << flushlog;
    term = (*encoder)(term);
  }
  logger("ENV") << loglevel(2) << "done" << endlog;
  polarity_checker->add_formula(term);
  logger("ENV") << loglevel(2) << "done" << endlog;
  if (term == term_manager->get_false_term()) {
    reset_model();
    unsat_level = open_levels();
    if (unsat_core_store) {
      unsat_core_store->set_trivial_unsat_core();
    }
    if (config.interpolation) {
      false_group = classifier->get_current_group();
    }
    return;
  }
  if (term == term_manager->get_true_term()) {
    return;
  }
  reset_model();
  logger("ENV") << loglevel(2) << " converting to cnf..." << flushlog;
  // The label's negation goes into each conjunct's clauses: with the
  // label over the whole conjunction the conversion would define a
  // variable for it and for each conjunct.
  struct SpreadGuard {
    CNFGenerator* cnf;
    ~SpreadGuard() { cnf->set_spread_guard(nullptr); }
  } spread{cnf_generator};
  cnf_generator->set_spread_guard(guard);
  (*cnf_generator)(term);
  logger("ENV") << loglevel(2) << "done" << endlog;
}

int Environment::check() {
  try {
    return do_check();
  } catch (const TerminationTest::terminated&) {
    interrupted = true;
    status = -1;
    throw;
  } catch (const unsupported_theory&) {
    reset_model();
    status = -1;
    throw;
  }
}

int Environment::do_check() {
  if (ApiTracer* t = traced()) {
    t->trace_check();
  }
  TermManager::TypecheckSwitch typecheck(*term_manager, false);
  if (!config.debug.solver_enabled) {
    return -1;
  }
  if (interrupted || replay_pending) {
    reset_after_interrupted();
  }
  do_assert_stack();
  reset_model();
  status = -1;
  release_itp_proof();
  failed_assumptions.clear();
  if (unsat_level >= 0) {
    status = 0;
    return 0;
  }
  logger("ENV") << loglevel(1) << "searching..." << endlog;
  std::vector<dpll::Lit> assumptions;
  if (config.shallow_incrementality) {
    for (const Term_* label : label_stack) {
      assumptions.push_back(dpll::mk_lit(dpll->proxy_for_term(label), true));
    }
  }
  if (unsat_core_store) {
    unsat_core_store->get_assumptions(assumptions);
  }
  // Only labels are assumed here: a plain check has no unsatisfiable
  // assumptions to report.
  if (dpll->solve(assumptions)) {
    status = 1;
    make_model_store();
  } else {
    unsat_level = open_levels();
    status = 0;
  }
  return status;
}

void Environment::make_model_store() {
  if (!config.model_generation && !config.bool_model_generation) {
    return;
  }
  reset_model();
  model_store = new ModelStore(term_manager, rewrite_stack, free_coder, dpll,
                               config.model_generation ? theory_manager : nullptr, polarity_checker, normalizer);
  model_store->set_termination_test(termination_test);
  model_store->set_logger(&logger);
}

int Environment::check_with_assumptions(const std::vector<TheoryLit>& lits) {
  if (ApiTracer* t = traced()) {
    t->trace_check_with_assumptions(lits);
  }
  TermManager::TypecheckSwitch typecheck(*term_manager, false);
  if (!config.debug.solver_enabled) {
    return -1;
  }
  try {
    if (interrupted || replay_pending) {
      reset_after_interrupted();
    }
    do_assert_stack();
    std::vector<dpll::Lit> assumptions;
    std::vector<const Term_*> definitions;
    try {
      for (TheoryLit l : lits) {
        const Term_* t = reinterpret_cast<const Term_*>(l & ~TheoryLit(1));
        const Symbol* s = t ? t->get_symbol() : nullptr;
        if (!t || s->get_output_type() != term_manager->get_bool_type() || s == term_manager->get_true_symbol() ||
            s == term_manager->get_false_symbol() || s == term_manager->get_and_symbol() ||
            s == term_manager->get_or_symbol() || s == term_manager->get_not_symbol() ||
            s == term_manager->get_iff_symbol()) {
          throw error("assumptions can only be literals");
        }
        refuse_unbuilt_theories(t);
        int v = toplevel_propagator ? assumption_restore_substituted(t) : dpll->proxy_for_term(t);
        if (v < 0) {
          if (dpll->make_proxy(t, &v)) {
            // A new atom: what the encoder would have made of it.
            const Term_* enc = encoder->encode(t, &definitions);
            if (enc != t) {
              definitions.push_back(term_manager->make_iff(t, enc));
            }
          }
          dpll->set_problem_var(v, true);
        }
        dpll->set_frozen(v, true);
        // The theories skip an atom's values in the polarity its formulas
        // never need: an assumed polarity is needed.
        polarity_checker->add_literal(t, (l & 1) != 0);
        if (toplevel_propagator && term_manager->is_constant(s)) {
          // A later top-level definition must not take the assumed
          // constant away from the engine variable its model value
          // is read from.
          toplevel_propagator->set_protected(t);
        }
        assumptions.push_back(dpll::mk_lit(v, (l & 1) != 0));
      }
      reset_model();
      if (!definitions.empty()) {
        const Term_* conj = definitions[0];
        for (std::size_t i = 1; i < definitions.size(); ++i) {
          conj = term_manager->make_and(conj, definitions[i]);
        }
        do_assert_formula(conj, false);
      }
    } catch (const error&) {
      throw;
    } catch (...) {
      replay_pending = true;
      throw;
    }
    status = -1;
    release_itp_proof();
    failed_assumptions.clear();
    const std::size_t num_user = assumptions.size();
    // The formulas under open shallow points hold only while their
    // labels are assumed false, here as in a plain check.
    if (config.shallow_incrementality) {
      for (const Term_* label : label_stack) {
        assumptions.push_back(dpll::mk_lit(dpll->proxy_for_term(label), true));
      }
    }
    if (unsat_core_store) {
      unsat_core_store->get_assumptions(assumptions);
    }
    if (unsat_level >= 0) {
      status = 0;
      return 0;
    }
    lbool answer = l_Undef;
    if (conflict_limit != 0 && external_dpll == nullptr) {
      answer = dpll->solve_limited(assumptions, conflict_limit, 0, 0);
    } else {
      answer = dpll->solve(assumptions) ? l_True : l_False;
    }
    if (is_undef(answer)) {
      // The limit ran out: no answer, and no model or core of an old one.
      reset_model();
      return status;
    }
    if (answer == l_True) {
      status = 1;
      make_model_store();
    } else {
      status = 0;
      // The final conflict may hold the labels of the shallow points and
      // of the core's formulas too: only the caller's assumptions are
      // reported.
      hsh::HashSet<int> user_vars;
      for (std::size_t i = 0; i < num_user; ++i) {
        user_vars.insert(dpll::var(assumptions[i]));
      }
      for (dpll::Lit l : dpll->get_final_conflict()) {
        if (user_vars.count(dpll::var(l))) {
          failed_assumptions.push_back(l);
        }
      }
    }
    return status;
  } catch (const TerminationTest::terminated&) {
    interrupted = true;
    status = -1;
    throw;
  } catch (const unsupported_theory&) {
    reset_model();
    status = -1;
    throw;
  }
}

void Environment::assert_definition(const Term_* t) {
  if (t == term_manager->get_true_term()) {
    return;
  }
  const Term_* enc = (*encoder)(t);
  if (enc != term_manager->get_true_term()) {
    refuse_unbuilt_theories(enc);
    // The definition's atoms occur in both polarities: the model may not
    // skip the value of either as one no formula needs.
    polarity_checker->add_formula(enc);
    (*cnf_generator)(enc);
  }
}

int Environment::assumption_restore_substituted(const Term_* term) {
  if (term_manager->is_constant(term->get_symbol())) {
    const Term_* sub = toplevel_propagator->get_substitution(term);
    if (sub) {
      assert_definition(term_manager->make_iff(term, sub));
    }
    return dpll->proxy_for_term(term);
  }
  // Every substituted subterm gets its definition back.
  std::vector<const Term_*> todo{term};
  hsh::HashSet<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* t = todo.back();
    todo.pop_back();
    if (!seen.insert(t).second) {
      continue;
    }
    if (const Term_* sub = toplevel_propagator->get_substitution(t)) {
      const bool boolean = t->get_symbol()->get_output_type() == term_manager->get_bool_type();
      assert_definition(boolean ? term_manager->make_iff(t, sub) : term_manager->make_equal(t, sub));
    }
    for (const Term_* c : *t) {
      todo.push_back(c);
    }
  }
  int v = -1;
  dpll->make_proxy(term, &v);
  dpll->set_problem_var(v, true);
  return v;
}

void Environment::add_preferred_for_branching(const Term_* term, lbool phase) {
  if (!term_manager->is_constant(term->get_symbol()) ||
      term->get_symbol()->get_output_type() != term_manager->get_bool_type()) {
    throw error("only Boolean constants can be set as preferred for branching");
  }
  int v = dpll->proxy_for_term(term);
  if (v < 0 && toplevel_propagator) {
    if (const Term_* sub = toplevel_propagator->get_substitution(term)) {
      assert_definition(term_manager->make_iff(term, sub));
      v = dpll->proxy_for_term(term);
    }
  }
  if (v < 0) {
    dpll->make_proxy(term, &v);
    dpll->set_problem_var(v, true);
    if (toplevel_propagator) {
      toplevel_propagator->set_protected(term);
    }
  }
  dpll->add_preferred_for_branching(v);
  dpll->set_preferred_phase(v, phase);
}

void Environment::clear_preferred_for_branching() { dpll->clear_preferred_for_branching(); }

void Environment::set_termination_test(const TerminationTest* test) {
  termination_test = test;
  dpll->set_termination_test(test);
  theory_manager->set_termination_test(test);
  cnf_generator->set_termination_test(test);
  if (toplevel_propagator) {
    toplevel_propagator->set_termination_test(test);
  }
  if (model_store) {
    model_store->set_termination_test(test);
  }
}

void Environment::set_external_solver(dpll::ExternalDpllInterface* ext) {
  if (!assertion_stack.empty()) {
    throw error("can't set external solver, assertion stack is not empty");
  }
  external_dpll = ext;
  do_reset();
  init();
}

void Environment::reset_assertions() {
  if (ApiTracer* t = traced()) {
    t->trace_reset_assertions();
  }
  do_reset();
  if (external_dpll) {
    external_dpll->reset_interface();
  }
  init();
}

void Environment::reset_after_interrupted() {
  interrupted = false;
  std::vector<const Term_*> stack;
  std::vector<int32_t> groups;
  stack.swap(assertion_stack);
  groups.swap(group_stack);
  {
    // The instance's own rebuild: the client asked for no reset.
    TraceMute mute(*this);
    reset_assertions();
  }
  // The labels are made again by the replay, one per open point.
  assertion_stack.swap(stack);
  group_stack.swap(groups);
}

}  // namespace zolt
