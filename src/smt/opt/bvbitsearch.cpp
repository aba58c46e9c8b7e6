// The bit-search engines for bit-vector objectives.

#include "smt/opt/bvbitsearch.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/opt/bvoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/termination.h"

#include <string>

namespace zolt::opt {

namespace {

// Optimises a bit-vector objective through its single bits. OBVBSEngine ties a Boolean constant to
// each bit, takes a first model, then walks down from the top bit and checks, under assumptions,
// each bit that misses its preferred value; the saved model must agree with the assumptions
// gathered so far. OBVWAEngine instead runs one check with branching and polarity switched on. The
// configured engine number decides which of the two accepts a search.
bool bv_objective_of(TermManager* mgr, OptSearchIterator it) {
  unsigned long w = 0;
  return mgr->is_bv_type((*it)->get_objective()->term->get_symbol()->get_output_type(), &w);
}

}  // namespace

// OBVBSEngine.

bool OBVBSEngine::should_handle(OptSearchIterator it) {
  return env->get_config()->theory.bv.bv_opt_engine == 2 && bv_objective_of(term_manager, it);
}

std::size_t OBVBSEngine::do_init_search(const BvObjective* objective, std::vector<const Term_*>& terms,
                                        std::vector<bool>& values) {
  const std::size_t n = objective->width;
  const Term_* one = term_manager->make_bv_number(1, 1);
  terms.clear();
  values.clear();
  terms.reserve(n);
  values.reserve(n);
  const Term_* conj = term_manager->get_true_term();
  for (std::size_t k = 0; k < n; ++k) {
    // Index k counts from the top: at width 8, k = 0 names bit 7 and k = 7 names bit 0. Terms and
    // values share this order.
    const std::size_t i = n - 1 - k;
    std::string name = ".obvbs_attr_";
    name += std::to_string(i);
    const Term_* b = term_manager->make_constant(term_manager->make_unique_symbol(name, term_manager->get_bool_type()));
    const Term_* q = term_manager->make_equal(term_manager->make_bv_extract(i, i, objective->cost_term), one);
    conj = term_manager->make_and(conj, term_manager->make_iff(b, q));
    terms.push_back(b);
    values.push_back(BVNumber::test_bit(objective->target_bits, i));
  }
  env->assert_formula(conj);
  return n;
}

void OBVBSEngine::do_set_polarity_and_branching(const std::vector<const Term_*>& terms, const std::vector<bool>& values,
                                                std::size_t from) {
  const auto& bv = env->get_config()->theory.bv;
  if (!bv.bv_opt_polarity && !bv.bv_opt_branching) {
    return;
  }
  for (std::size_t k = from; k < terms.size(); ++k) {
    // With polarity off the phase is l_Undef, so the term is preferred for branching but no value
    // is suggested.
    const lbool phase = bv.bv_opt_polarity ? (values[k] ? l_True : l_False) : l_Undef;
    env->add_preferred_for_branching(terms[k], phase);
  }
  if (!bv.bv_opt_branching) {
    // Keeps the phases just given: polarity alone steers the engine.
    env->clear_preferred_for_branching();
  }
}

int OBVBSEngine::do_obvbs_search(OptSearchIterator it) {
  OptSearch* search = *it;
  const auto* objective = dynamic_cast<const BvObjective*>(search->get_objective());
  if (!objective) {
    throw Exception("bit-vector bit search: the objective is not a bit-vector objective");
  }
  std::vector<const Term_*> terms;
  std::vector<bool> values;
  const std::size_t n = do_init_search(objective, terms, values);
  search->search_start();
  do_set_polarity_and_branching(terms, values, 0);
  int r = env->do_check();
  if (r == -1) {
    return -1;
  }
  if (r == 0) {
    search->search_step_unsat();
    return 0;
  }
  save_model();
  if (!do_store_solution(search, objective->term)) {
    return 1;
  }
  std::vector<TheoryLit> assumptions;
  for (std::size_t k = 0; k < n; ++k) {
    // Read from the last model that was sat, before this bit's check.
    const bool v = get_model_value(terms[k]);
    // The last model satisfies the assumptions gathered so far, so a bit that already has its
    // preferred value needs no check.
    if (v == values[k]) {
      assumptions.push_back(fixing(terms[k], v));
      continue;
    }
    assumptions.push_back(fixing(terms[k], values[k]));
    do_set_polarity_and_branching(terms, values, k);
    // At width 3 with preferred bits 000 and a first model 101, bit 2 is tried as 0 and, if unsat,
    // fixed at 1. Bit 1 is already 0. Bit 0 is tried as 0 and, if sat, the result is 100.
    r = env->check_with_assumptions(assumptions);
    if (r == 0) {
      // The model's own value replaces the refused one, which keeps the list satisfiable. The
      // saved model is brought back because the next bits are read from it.
      assumptions.back() = fixing(terms[k], v);
      restore_model();
    } else if (r == 1) {
      save_model();
      if (!do_store_solution(search, objective->term)) {
        return 1;
      }
    } else {
      // Unknown leaves this bit undecided, so the search ends without the unsat step that would
      // close it.
      return -1;
    }
  }
  search->search_step_unsat();
  return 1;
}

// OBVWAEngine.

bool OBVWAEngine::should_handle(OptSearchIterator it) {
  return env->get_config()->theory.bv.bv_opt_engine == 1 && bv_objective_of(term_manager, it);
}

int OBVWAEngine::check(OptSearchIterator first, OptSearchIterator) {
  Configuration* config = env->mutable_config();
  // The three settings are the caller's again on every exit.
  struct Settings {
    // The old values are copied before the lambda below changes the settings, and the destructor
    // writes them back even when an exception unwinds.
    Configuration* config;
    int strategy;
    bool branching, polarity;
    ~Settings() {
      config->optimization.dpll.search_strategy = strategy;
      config->theory.bv.bv_opt_branching = branching;
      config->theory.bv.bv_opt_polarity = polarity;
    }
  } saved{config, config->optimization.dpll.search_strategy, config->theory.bv.bv_opt_branching,
          config->theory.bv.bv_opt_polarity};
  return popping_back(
      [&] {
        env->push_backtrack_point();
        config->optimization.dpll.search_strategy = 0;
        config->theory.bv.bv_opt_branching = true;
        config->theory.bv.bv_opt_polarity = true;
        const int r = do_obvwa_search(first);
        env->pop_backtrack_point();
        return r;
      },
      [] {});
}

int OBVWAEngine::do_obvwa_search(OptSearchIterator it) {
  env->clear_preferred_for_branching();
  DpllSolver* dpll = env->get_dpll();
  // The range holds this one search only, and optimization_unset() below must follow to match it.
  dpll->optimization_set(it, it + 1);
  env->push_backtrack_point();
  OptSearch* search = *it;
  search->search_impose_limit_on_sat_steps(1);
  env->do_check();
  search->search_impose_limit_on_sat_steps(0);
  if (search->search_should_continue()) {
    search->search_step_unsat();
  }
  env->pop_backtrack_point();
  dpll->optimization_unset();
  return 1;
}

}  // namespace zolt::opt
