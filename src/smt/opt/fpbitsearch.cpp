// The bit-search engines for floating-point objectives.

#include "smt/opt/fpbitsearch.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/opt/fpoptsearch.h"
#include "smt/opt/optenvironment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace zolt::opt {

// FpBitSearch.

bool FpBitSearch::fp_objective_of(OptSearchIterator it) const {
  return term_manager->is_fp_type((*it)->get_objective()->term->get_symbol()->get_output_type());
}

const FpObjective* FpBitSearch::objective_of(OptSearch* search, std::size_t& e, std::size_t& m) const {
  const auto* objective = dynamic_cast<const FpObjective*>(search->get_objective());
  if (!objective) {
    throw Exception("floating-point bit search: the objective is not a floating-point objective");
  }
  term_manager->is_fp_type(objective->term->get_symbol()->get_output_type(), &e, &m);
  return objective;
}

int FpBitSearch::check_and_store(OptSearch* search, const Term_* term, int unsat_answer) {
  const int r = env->do_check();
  if (r == -1) {
    return -1;
  }
  if (r == 0) {
    search->search_step_unsat();
    return unsat_answer;
  }
  const bool go_on = do_store_solution(search, term);
  save_model(search);
  return go_on ? 2 : 1;
}

int FpBitSearch::start_search(OptSearch* search, const FpObjective* objective, std::size_t e, std::size_t m) {
  const Term_* term = objective->term;
  const int r = check_and_store(search, term, 0);
  if (r != 2) {
    return r;
  }
  // NaN compares with nothing, so it can be no optimum once any other
  // value exists: it is excluded for the rest of the check, and a first
  // model whose objective is NaN is replaced when another one exists.
  const Term_* v = env->current_value(term);
  const bool was_nan = env->current_value(term_manager->make_fp_isnan(v)) == term_manager->get_true_term();
  env->assert_formula(term_manager->make_not(term_manager->make_equal(term, term_manager->make_fp_nan(e, m))));
  return was_nan ? check_and_store(search, term, 1) : 2;
}

// OFPBSEngine.

bool OFPBSEngine::should_handle(OptSearchIterator it) {
  return env->get_config()->theory.fp.fp_opt_engine == 1 && fp_objective_of(it);
}

std::size_t OFPBSEngine::do_init_search(const FpObjective* objective, std::vector<const Term_*>& terms) {
  const std::size_t w = objective->format.exp_width + objective->format.mant_width;
  const Term_* p = term_manager->make_fp_as_ieeebv(objective->cost_term);
  const Term_* one = term_manager->make_bv_number(1, 1);
  terms.clear();
  terms.reserve(w + 1);
  const Term_* conj = term_manager->get_true_term();
  for (std::size_t k = 0; k <= w; ++k) {
    const std::size_t i = w - k;
    std::string name = ".ofpbs_dynattr_";
    name += std::to_string(i);
    const Term_* b = term_manager->make_constant(term_manager->make_unique_symbol(name, term_manager->get_bool_type()));
    const Term_* q = term_manager->make_equal(term_manager->make_bv_extract(i, i, p), one);
    conj = term_manager->make_and(conj, term_manager->make_iff(b, q));
    terms.push_back(b);
  }
  env->assert_formula(conj);
  return w + 1;
}

OFPBSEngine::attractor OFPBSEngine::init_expected_values(std::vector<bool>& values, int goal, std::size_t e,
                                                         std::size_t m) {
  const bool minimise = goal == Objective::GOAL_MINIMIZE;
  values.assign(1 + e + m, false);
  values[0] = minimise;
  std::fill(values.begin() + 1, values.begin() + 1 + static_cast<std::ptrdiff_t>(e), true);
  return minimise ? ATTR_MINUS_INF : ATTR_PLUS_INF;
}

void OFPBSEngine::update_expected_values(std::vector<bool>& values, attractor& a, bool found, std::size_t i,
                                         std::size_t e, std::size_t m) {
  values[i] = found;
  if (a != ATTR_MINUS_INF && a != ATTR_PLUS_INF) {
    return;
  }
  const bool negative = a == ATTR_MINUS_INF;
  auto fill = [&](std::size_t from, std::size_t to, bool v) {
    for (std::size_t k = from; k <= to && k < values.size(); ++k) {
      values[k] = v;
    }
  };
  if (i == 0) {
    // The sign refused: the best value of the other sign is its zero.
    if (found != negative) {
      a = negative ? ATTR_PLUS_ZERO : ATTR_MINUS_ZERO;
      fill(1, e, false);
    }
  } else if (i <= e) {
    // An exponent bit refused: the finite value of largest magnitude.
    if (!found) {
      a = negative ? ATTR_MINUS_MAX : ATTR_PLUS_MAX;
      fill(e + 1, e + m, true);
    }
  } else if (found) {
    // A significand bit that must be set under an all-ones exponent.
    a = ATTR_NAN;
  }
}

void OFPBSEngine::do_set_polarity_and_branching(const std::vector<const Term_*>& terms, const std::vector<bool>& values,
                                                std::size_t from, std::size_t e, std::size_t, attractor a) {
  const auto& fp = env->get_config()->theory.fp;
  if (!fp.fp_opt_polarity && !fp.fp_opt_branching) {
    return;
  }
  const std::size_t n = terms.size();
  if (from < n) {
    // With the window, the preferences reach no further than the bits whose
    // expected values are settled: the sign first, then the exponent while
    // the attractor is an infinity.
    std::size_t last = n - 1;
    if (fp.fp_opt_window && from == 0) {
      last = 0;
    } else if (fp.fp_opt_window && (a == ATTR_MINUS_INF || a == ATTR_PLUS_INF) && from < e) {
      last = e;
    }
    for (std::size_t k = from; k <= last; ++k) {
      const lbool phase = fp.fp_opt_polarity ? (values[k] ? l_True : l_False) : l_Undef;
      env->add_preferred_for_branching(terms[k], phase);
    }
  }
  if (!fp.fp_opt_branching) {
    // Keeps the phases just given: polarity alone steers the engine.
    env->clear_preferred_for_branching();
  }
}

int OFPBSEngine::do_ofpbs_search(OptSearchIterator it) {
  OptSearch* search = *it;
  std::size_t e = 0;
  std::size_t m = 0;
  const FpObjective* objective = objective_of(search, e, m);
  std::vector<const Term_*> terms;
  std::vector<bool> values;
  const std::size_t n = do_init_search(objective, terms);
  attractor a = init_expected_values(values, objective->goal, e, m);
  search->search_start();
  do_set_polarity_and_branching(terms, values, 0, e, m, a);
  const int first = start_search(search, objective, e, m);
  if (first != 2) {
    return first;
  }
  if (n == 0) {
    search->search_step_unsat();
    return 1;
  }
  std::vector<TheoryLit> assumptions;
  for (std::size_t k = 0; k < n; ++k) {
    // Read from the last model accepted, before this bit's check.
    const bool f = get_model_value(terms[k]);
    if (f == values[k]) {
      assumptions.push_back(fixing(terms[k], f));
      continue;
    }
    assumptions.push_back(fixing(terms[k], values[k]));
    do_set_polarity_and_branching(terms, values, k, e, m, a);
    const int r = env->check_with_assumptions(assumptions);
    if (r == 0) {
      assumptions.back() = fixing(terms[k], f);
      restore_model();
      update_expected_values(values, a, f, k, e, m);
    } else if (r == 1) {
      const bool go_on = do_store_solution(search, objective->term);
      save_model(search);
      if (!go_on) {
        return 1;
      }
    } else {
      return -1;
    }
    if (a == ATTR_NAN) {
      break;
    }
  }
  search->search_step_unsat();
  return 1;
}

// OFPBLSEngine.

bool OFPBLSEngine::should_handle(OptSearchIterator it) {
  return env->get_config()->theory.fp.fp_opt_engine == 2 && fp_objective_of(it);
}

void OFPBLSEngine::update_fp_piv(const FpObjective* objective, QNumber& pivot, std::size_t e, std::size_t m,
                                 std::size_t i, bool flip) {
  const std::size_t w = e + m;
  const bool minimise = objective->goal == Objective::GOAL_MINIMIZE;
  if (i == 0) {
    pivot = QNumber(0);
    BVNumber::set_bit(pivot, w, minimise);
    return;
  }
  const std::size_t pos = w - i;
  if (flip) {
    BVNumber::set_bit(pivot, pos + 1, !BVNumber::test_bit(pivot, pos + 1));
  }
  // The better half of what is left has bit pos set for a negative pivot
  // when minimising or a non-negative one when maximising; the pivot is its
  // value nearest the worse half.
  const bool set = BVNumber::test_bit(pivot, w) == minimise;
  BVNumber::set_bit(pivot, pos, set);
  for (std::size_t k = 0; k < pos; ++k) {
    BVNumber::set_bit(pivot, k, !set);
  }
  bool exponent_all_ones = e > 0;
  for (std::size_t k = w - e; k < w && exponent_all_ones; ++k) {
    exponent_all_ones = BVNumber::test_bit(pivot, k);
  }
  if (exponent_all_ones) {
    // An infinity rather than a NaN, where the bits decided allow it.
    for (std::size_t k = 0; k < std::min(pos, m); ++k) {
      BVNumber::set_bit(pivot, k, false);
    }
  }
}

int OFPBLSEngine::do_ofpbls_search(OptSearchIterator it) {
  OptSearch* search = *it;
  std::size_t e = 0;
  std::size_t m = 0;
  const FpObjective* objective = objective_of(search, e, m);
  search->search_start();
  const int first = start_search(search, objective, e, m);
  if (first != 2) {
    return first;
  }
  const std::size_t n = objective->format.exp_width + objective->format.mant_width + 1;
  QNumber pivot(0);
  bool flip = false;
  for (std::size_t i = 0; i < n; ++i) {
    update_fp_piv(objective, pivot, e, m, i, flip);
    const Term_* p = term_manager->make_fp_bits_number(pivot, e, m);
    if (get_model_value(term_manager->make_fp_isnan(p))) {
      break;
    }
    const Term_* c = search->make_not_worse_than(p);
    if (get_model_value(c)) {
      // Already true in the model accepted: it holds for good.
      env->assert_formula(c);
      flip = false;
      continue;
    }
    env->push_backtrack_point();
    env->assert_formula(c);
    const int r = env->do_check();
    if (r == 0) {
      env->pop_backtrack_point();
      env->assert_formula(search->make_worse_than(p));
      restore_model();
      flip = true;
    } else if (r == 1) {
      const bool go_on = do_store_solution(search, objective->term);
      save_model(search);
      env->pop_backtrack_point();
      restore_model();
      if (!go_on) {
        return 1;
      }
      flip = false;
    } else {
      env->pop_backtrack_point();
      return -1;
    }
  }
  search->search_step_unsat();
  return 1;
}

}  // namespace zolt::opt
