// The search of a bit-vector objective over exact integer bounds, with its
// comparison formulas, value queries and texts.

#include "smt/opt/bvoptsearch.h"

#include "smt/api/configuration.h"
#include "smt/api/environment.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

namespace zolt::opt {

BvOptSearch::BvOptSearch(Environment* env, const Objective* objective) : OptSearch(env, objective) {
  try {
    init();
  } catch (...) {
    // The caller keeps the objective of a search that was not built.
    disown_objective();
    throw;
  }
}

BvOptSearch::~BvOptSearch() = default;

void BvOptSearch::init() {
  const Configuration::Optimization::Dpll& opt = config->optimization.dpll;
  ratio = opt.bisection_ratio;
  threshold = opt.abs_threshold;
  threshold_active = QNumber(0) < threshold;
  lin_gain = bin_gain = unsat_gain = QNumber(0);
  reset_step_conflicts();
  bv_objective = dynamic_cast<const BvObjective*>(objective);
  if (!bv_objective) {
    throw Exception("bit-vector search: the objective is not a bit-vector objective");
  }
  width = bv_objective->width;
  lower_limit = bv_objective->lower_limit;
  upper_limit = bv_objective->upper_limit;
  is_signed = bv_objective->is_signed;
  lower = lower_limit;
  upper = upper_limit;
  if (minimizing()) {
    last_value = pivot = candidate = upper_limit;
  } else {
    last_value = pivot = candidate = lower_limit;
    ratio = QNumber(1) - ratio;
  }
  solutions.clear();
  update_error();
}

void BvOptSearch::reset() {
  OptSearch::reset();
  init();
}

bool BvOptSearch::minimizing() const { return bv_objective->goal == Objective::GOAL_MINIMIZE; }

bool BvOptSearch::theory_solver_enabled() const { return config->theory.bv.enabled; }

BvOptSearch::BvObjectiveValue BvOptSearch::get_objective() const {
  return {bv_objective->cost_term, bv_objective->target_bits};
}

void BvOptSearch::search_start() {
  do_search_start();
  last_conflicts = engine_conflicts();
  if (log_enabled) {
    log_search_start();
  }
}

OptSearch::search_step BvOptSearch::search_propose_next_step() { return propose_step_by_strategy(); }

bool BvOptSearch::compute_pivot() {
  // An infinite bound stands for the extreme value of the range.
  const QNumber l = is_lower_bounded() ? lower : lower + QNumber(1);
  const QNumber u = is_upper_bounded() ? upper : upper - QNumber(1);
  QNumber p = (QNumber(1) - ratio) * l + ratio * u;
  if (!p.is_integer()) {
    // Rounded towards the far bound, so the step still asks for progress.
    p = minimizing() ? p.floor() + QNumber(1) : p.floor();
  }
  if (lower < p && p < upper) {
    pivot = p;
    return true;
  }
  pivot = minimizing() ? upper_limit : lower_limit;
  return false;
}

bool BvOptSearch::adaptive_heuristic_requires_linear_step() const {
  if (stats.get_sat_lin_search_steps() < 2) {
    return true;
  }
  if (!stats.has_sat_binary_step()) {
    return false;
  }
  const QNumber lin_rate = lin_gain / QNumber(static_cast<long>(lin_conflicts));
  const QNumber bin_rate = bin_gain / QNumber(static_cast<long>(bin_conflicts)) +
                           QNumber(1, 2) * (unsat_gain / QNumber(static_cast<long>(bin_conflicts)));
  return bin_rate <= lin_rate;
}

void BvOptSearch::search_step_unsat_pivot() {
  do_search_step_unsat_pivot();
  charge_unsat_pivot();
  if (minimizing()) {
    unsat_gain += pivot - lower;
    lower = pivot;
    if (log_enabled) {
      log_update_lower_bound();
    }
  } else {
    unsat_gain += upper - pivot;
    upper = pivot;
    if (log_enabled) {
      log_update_upper_bound();
    }
  }
  update_error();
  do_check_termination();
}

void BvOptSearch::search_step_unsat() {
  do_search_step_unsat();
  if (minimizing()) {
    lower = upper;
  } else {
    upper = lower;
  }
  update_error();
  if (log_enabled) {
    log_search_step_unsat();
  }
}

void BvOptSearch::search_step_sat(bool rebuild) {
  const QNumber c = candidate;
  QNumber gain(1);
  if (minimizing()) {
    if (!(c < upper) || c < lower) {
      candidate_optimum_discard();
      return;
    }
    if (upper != upper_limit) {
      gain = upper - c;
    }
  } else {
    if (upper < c || !(lower < c)) {
      candidate_optimum_discard();
      return;
    }
    if (lower != lower_limit) {
      gain = c - lower;
    }
  }
  do_search_step_sat();
  const step_charge charged = charge_sat_step();
  if (charged == CHARGED_LINEAR) {
    lin_gain += gain;
  } else if (charged == CHARGED_BINARY) {
    bin_gain += gain;
  }
  last_value = c;
  solutions.push_back(c);
  candidate_optimum_discard();
  if (log_enabled) {
    log_search_step_sat();
  }
  if (minimizing()) {
    upper = last_value;
    if (log_enabled) {
      log_update_upper_bound();
    }
  } else {
    lower = last_value;
    if (log_enabled) {
      log_update_lower_bound();
    }
  }
  store_model(rebuild);
  update_error();
  do_check_termination();
}

bool BvOptSearch::is_bounded() const { return is_lower_bounded() && is_upper_bounded(); }

bool BvOptSearch::is_lower_bounded() const { return lower != lower_limit; }

bool BvOptSearch::is_upper_bounded() const { return upper != upper_limit; }

void BvOptSearch::candidate_optimum_store(const Term_* value) {
  QNumber q;
  const Term_* n = nullptr;
  if (value) {
    n = is_signed ? mgr->make_int_from_sbv(value) : mgr->make_int_from_ubv(value);
  }
  if (!n || !mgr->is_number(n->get_symbol(), &q)) {
    // Keeping the previous candidate would accept a stale value as the
    // optimum of this model.
    candidate_optimum_discard();
    throw Exception("bit-vector search: the model value of the objective is not a constant");
  }
  OptSearch::candidate_optimum_store();
  candidate = q;
}

void BvOptSearch::candidate_optimum_discard() {
  OptSearch::candidate_optimum_discard();
  candidate = minimizing() ? upper_limit : lower_limit;
}

const Term_* BvOptSearch::make_bv_number(const QNumber& value, unsigned long w) const {
  return mgr->make_int_to_bv(w, mgr->make_number(value));
}

const Term_* BvOptSearch::make_bv_lt(const Term_* a, const Term_* b) const {
  return is_signed ? mgr->make_bv_slt(a, b) : mgr->make_bv_ult(a, b);
}

const Term_* BvOptSearch::make_bv_le(const Term_* a, const Term_* b) const {
  return is_signed ? mgr->make_bv_sle(a, b) : mgr->make_bv_ule(a, b);
}

const Term_* BvOptSearch::make_equal(const Term_* v) const { return mgr->make_equal(v, bv_objective->cost_term); }

const Term_* BvOptSearch::make_worse_than(const Term_* v) const {
  const Term_* cost = bv_objective->cost_term;
  return minimizing() ? make_bv_lt(v, cost) : make_bv_lt(cost, v);
}

const Term_* BvOptSearch::make_better_than(const Term_* v) const {
  const Term_* cost = bv_objective->cost_term;
  return minimizing() ? make_bv_lt(cost, v) : make_bv_lt(v, cost);
}

const Term_* BvOptSearch::make_not_worse_than(const Term_* v) const {
  const Term_* cost = bv_objective->cost_term;
  return minimizing() ? make_bv_le(cost, v) : make_bv_le(v, cost);
}

const Term_* BvOptSearch::make_not_better_than(const Term_* v) const {
  const Term_* cost = bv_objective->cost_term;
  return minimizing() ? make_bv_le(v, cost) : make_bv_le(cost, v);
}

const Term_* BvOptSearch::make_better_than(const QNumber& v) const {
  return make_better_than(make_bv_number(v, width));
}

const Term_* BvOptSearch::make_better_than_optvalue(bool previous) const {
  return make_better_than(solutions[solutions.size() - (previous ? 2 : 1)]);
}

const Term_* BvOptSearch::make_better_than_pivot(bool previous) const {
  return previous ? mgr->get_true_term() : make_better_than(pivot);
}

bool BvOptSearch::has_solution() const { return !solutions.empty(); }

bool BvOptSearch::has_reached_goal() const {
  if (has_solution() && !(lower < upper)) {
    return true;
  }
  return abs_threshold_condition();
}

bool BvOptSearch::abs_threshold_condition() const { return threshold_active && has_solution() && error <= threshold; }

void BvOptSearch::update_error() { error = upper - lower; }

// ---- values by code and their texts ----

const QNumber& BvOptSearch::value(api_code code) const {
  check_code(code);
  switch (code) {
    case API_OPTIMUM:
      return last_value;
    case API_LOWER:
      return lower;
    case API_UPPER:
      return upper;
    default:
      return error;
  }
}

bool BvOptSearch::value_is_minus_inf(api_code code) const {
  const QNumber& v = value(code);
  return code != API_ERROR && v == lower_limit;
}

bool BvOptSearch::value_is_plus_inf(api_code code) const { return value(code) == upper_limit; }

bool BvOptSearch::value_is_unbounded(api_code code) const {
  return value_is_minus_inf(code) || value_is_plus_inf(code);
}

bool BvOptSearch::value_is_strict(api_code code) const {
  check_code(code);
  return false;
}

int BvOptSearch::value_get_epsilon(api_code code) const {
  check_code(code);
  return 0;
}

const Term_* BvOptSearch::value_to_term(api_code code, const Term_*, const Term_*) const {
  const QNumber& v = value(code);
  if (value_is_unbounded(code)) {
    // The limits lie outside the width-bit range: one bit more holds them.
    return make_bv_number(value_is_minus_inf(code) ? lower_limit : upper_limit, width + 1);
  }
  return make_bv_number(v, width);
}

std::string BvOptSearch::value_to_str(api_code code) { return number_to_str(value(code)); }

std::string BvOptSearch::number_to_str(const QNumber& v) {
  if (v == upper_limit) {
    return "oo";
  }
  if (v == lower_limit) {
    return "(- oo)";
  }
  return print_term(make_bv_number(v, width));
}

}  // namespace zolt::opt
