// The search of a floating-point objective over IEEE bounds of its format,
// with its comparison formulas, value queries and texts.

#include "smt/opt/fpoptsearch.h"

#include "smt/api/configuration.h"
#include "smt/api/environment.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

namespace zolt::opt {

namespace {

constexpr IEEEFloat::rounding_mode kNearestEven = IEEEFloat::ROUND_EVEN;

IEEEFloat sum(IEEEFloat a, const IEEEFloat& b) { return a += b; }
IEEEFloat difference(IEEEFloat a, const IEEEFloat& b) { return a -= b; }
IEEEFloat product(IEEEFloat a, const IEEEFloat& b) { return a *= b; }
IEEEFloat quotient(IEEEFloat a, const IEEEFloat& b) { return a /= b; }

bool is_plus_inf(const IEEEFloat& v) { return v.is_inf() && !v.get_sign(); }
bool is_minus_inf(const IEEEFloat& v) { return v.is_inf() && v.get_sign(); }

}  // namespace

FpOptSearch::FpOptSearch(Environment* env, const Objective* objective) : OptSearch(env, objective) {
  try {
    init();
  } catch (...) {
    // The caller keeps the objective of a search that was not built.
    disown_objective();
    throw;
  }
}

FpOptSearch::~FpOptSearch() = default;

IEEEFloat FpOptSearch::number(const QNumber& q) const { return IEEEFloat::from_number(q, format, kNearestEven); }

void FpOptSearch::init() {
  fp_objective = dynamic_cast<const FpObjective*>(objective);
  if (!fp_objective) {
    throw Exception("floating-point search: the objective is not a floating-point objective");
  }
  format = fp_objective->format;
  exponent_width = format.exp_width;
  significand_width = format.mant_width;
  lower_limit = fp_objective->lower_limit;
  upper_limit = fp_objective->upper_limit;
  zero = number(QNumber(0));
  one = number(QNumber(1));
  nan = IEEEFloat(format, kNearestEven);
  nan.self_nan();
  const Configuration::Optimization::Dpll& opt = config->optimization.dpll;
  // The complement is taken on rationals, so it is exact before rounding.
  ratio = number(minimizing() ? opt.bisection_ratio : QNumber(1) - opt.bisection_ratio);
  threshold = number(opt.abs_threshold);
  threshold_active = zero < threshold;
  lin_gain = bin_gain = unsat_gain = zero;
  reset_step_conflicts();
  if (minimizing()) {
    lower = lower_limit;
    upper = nan;
  } else {
    lower = nan;
    upper = upper_limit;
  }
  last_value = pivot = candidate = nan;
  solutions.clear();
  update_error();
}

void FpOptSearch::reset() {
  OptSearch::reset();
  init();
}

bool FpOptSearch::minimizing() const { return fp_objective->goal == Objective::GOAL_MINIMIZE; }

bool FpOptSearch::theory_solver_enabled() const { return config->theory.fp.enabled; }

void FpOptSearch::search_start() {
  do_search_start();
  last_conflicts = engine_conflicts();
  if (log_enabled) {
    log_search_start();
  }
}

OptSearch::search_step FpOptSearch::search_propose_next_step() { return propose_step_by_strategy(); }

bool FpOptSearch::compute_pivot() {
  if (!has_solution() && (lower.is_nan() || upper.is_nan() || is_plus_inf(lower) || is_minus_inf(upper))) {
    pivot = nan;
    return false;
  }
  IEEEFloat lo = lower.is_nan() ? lower_limit : lower;
  IEEEFloat hi = upper.is_nan() ? upper_limit : upper;
  // An infinite end stands for the extreme finite value on its side: a
  // product with an infinity would give an infinite or NaN pivot.
  if (is_minus_inf(lo)) {
    lo.next_representable(true);
  }
  if (is_plus_inf(hi)) {
    hi.next_representable(false);
  }
  pivot = sum(product(ratio, hi), product(difference(one, ratio), lo));
  // Tested against the bounds themselves: a NaN bound fails neither test.
  if (pivot <= lower || upper <= pivot) {
    pivot = nan;
    return false;
  }
  return true;
}

bool FpOptSearch::adaptive_heuristic_requires_linear_step() const {
  if (stats.get_sat_lin_search_steps() <= 1) {
    return true;
  }
  if (!stats.has_sat_binary_step()) {
    return false;
  }
  const IEEEFloat lin = number(QNumber(static_cast<long>(lin_conflicts)));
  const IEEEFloat bin = number(QNumber(static_cast<long>(bin_conflicts)));
  const IEEEFloat lin_rate = quotient(lin_gain, lin);
  const IEEEFloat bin_rate = quotient(bin_gain, bin);
  const IEEEFloat unsat_rate = quotient(unsat_gain, bin);
  // An unsat binary step counts at half the weight of a sat one.
  return sum(bin_rate, product(number(QNumber(1, 2)), unsat_rate)) <= lin_rate;
}

void FpOptSearch::search_step_unsat_pivot() {
  do_search_step_unsat_pivot();
  charge_unsat_pivot();
  if (minimizing()) {
    unsat_gain = sum(unsat_gain, lower.is_nan() || is_minus_inf(lower) ? one : difference(pivot, lower));
    lower = pivot;
    if (log_enabled) {
      log_update_lower_bound();
    }
  } else {
    unsat_gain = sum(unsat_gain, upper.is_nan() || is_plus_inf(upper) ? one : difference(upper, pivot));
    upper = pivot;
    if (log_enabled) {
      log_update_upper_bound();
    }
  }
  update_error();
  do_check_termination();
}

void FpOptSearch::search_step_unsat() {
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

void FpOptSearch::search_step_sat(bool rebuild) {
  const IEEEFloat c = candidate;
  const bool is_nan = c.is_nan();
  IEEEFloat gain = one;
  if (is_nan) {
    // A first model whose objective is NaN is kept, so that the search has
    // a model; it moves no bound, and later NaN models are refused.
    if (has_solution()) {
      candidate_optimum_discard();
      return;
    }
  } else if (minimizing()) {
    if (upper <= c || c < lower) {
      candidate_optimum_discard();
      return;
    }
    if (!upper.is_inf() && !upper.is_nan() && !c.is_inf()) {
      gain = difference(upper, c);
    }
  } else {
    if (upper < c || c <= lower) {
      candidate_optimum_discard();
      return;
    }
    if (!lower.is_inf() && !lower.is_nan() && !c.is_inf()) {
      gain = difference(c, lower);
    }
  }
  do_search_step_sat();
  const step_charge charged = charge_sat_step();
  if (charged == CHARGED_LINEAR) {
    lin_gain = sum(lin_gain, gain);
  } else if (charged == CHARGED_BINARY) {
    bin_gain = sum(bin_gain, gain);
  }
  last_value = c;
  solutions.push_back(c);
  candidate_optimum_discard();
  if (log_enabled) {
    log_search_step_sat();
  }
  if (!is_nan) {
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
  }
  store_model(rebuild);
  if (!is_nan) {
    update_error();
    do_check_termination();
  }
}

bool FpOptSearch::is_lower_bounded() const {
  return minimizing() ? !lower.is_nan() && !is_minus_inf(lower) : !lower.is_nan();
}

bool FpOptSearch::is_upper_bounded() const {
  return minimizing() ? !upper.is_nan() : !upper.is_nan() && !is_plus_inf(upper);
}

bool FpOptSearch::is_bounded() const { return is_lower_bounded() && is_upper_bounded(); }

void FpOptSearch::candidate_optimum_store(const Term_* value) {
  QNumber bits;
  if (!value || !mgr->is_number(value->get_symbol(), &bits)) {
    // Reading the value as +0 could accept a value the model never had.
    candidate_optimum_discard();
    throw Exception("floating-point search: the model value of the objective is not a constant");
  }
  OptSearch::candidate_optimum_store();
  candidate = IEEEFloat::from_bits(bits, format);
}

void FpOptSearch::candidate_optimum_discard() {
  OptSearch::candidate_optimum_discard();
  candidate = nan;
}

const Term_* FpOptSearch::make_fp_number(const IEEEFloat& value, const IEEEFloat::format& f) const {
  return mgr->make_fp_bits_number(value.get_bits(), f.exp_width, f.mant_width);
}

const Term_* FpOptSearch::make_fp_lt(const Term_* a, const Term_* b) const { return mgr->make_fp_lt(a, b); }

const Term_* FpOptSearch::make_fp_le(const Term_* a, const Term_* b) const { return mgr->make_fp_le(a, b); }

bool FpOptSearch::is_nan_constant(const Term_* t) const {
  QNumber bits;
  return mgr->is_number(t->get_symbol(), &bits) && IEEEFloat::from_bits(bits, format).is_nan();
}

const Term_* FpOptSearch::make_equal(const Term_* v) const { return mgr->make_equal(v, fp_objective->cost_term); }

// A NaN constant compares with nothing: the four builders answer what the
// comparison means for it instead of an atom that never holds.
const Term_* FpOptSearch::make_worse_than(const Term_* v) const {
  if (is_nan_constant(v)) {
    return mgr->get_false_term();
  }
  const Term_* cost = fp_objective->cost_term;
  return minimizing() ? make_fp_lt(v, cost) : make_fp_lt(cost, v);
}

const Term_* FpOptSearch::make_not_worse_than(const Term_* v) const {
  if (is_nan_constant(v)) {
    return mgr->get_true_term();
  }
  const Term_* cost = fp_objective->cost_term;
  return minimizing() ? make_fp_le(cost, v) : make_fp_le(v, cost);
}

const Term_* FpOptSearch::make_better_than(const Term_* v) const {
  if (is_nan_constant(v)) {
    return mgr->make_not(make_equal(v));
  }
  const Term_* cost = fp_objective->cost_term;
  return minimizing() ? make_fp_lt(cost, v) : make_fp_lt(v, cost);
}

const Term_* FpOptSearch::make_not_better_than(const Term_* v) const {
  if (is_nan_constant(v)) {
    return make_equal(v);
  }
  const Term_* cost = fp_objective->cost_term;
  return minimizing() ? make_fp_le(v, cost) : make_fp_le(cost, v);
}

const Term_* FpOptSearch::make_better_than(const IEEEFloat& v) const {
  return make_better_than(make_fp_number(v, format));
}

const Term_* FpOptSearch::make_better_than_optvalue(bool previous) const {
  return make_better_than(solutions[solutions.size() - (previous ? 2 : 1)]);
}

const Term_* FpOptSearch::make_better_than_pivot(bool previous) const {
  return previous ? mgr->get_true_term() : make_better_than(pivot);
}

bool FpOptSearch::has_solution() const { return !solutions.empty(); }

bool FpOptSearch::has_reached_goal() const {
  if (has_solution() && upper <= lower) {
    return true;
  }
  return abs_threshold_condition();
}

bool FpOptSearch::abs_threshold_condition() const { return threshold_active && has_solution() && error <= threshold; }

void FpOptSearch::update_error() {
  if (upper.is_nan() || lower.is_nan()) {
    error = nan;
  } else if (upper == lower) {
    // -0 and +0 are one value: the interval is closed.
    error = zero;
  } else {
    error = difference(upper, lower);
  }
}

// ---- values by code and their texts ----

const IEEEFloat& FpOptSearch::value(api_code code) const {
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

bool FpOptSearch::value_is_unbounded(api_code code) const { return value(code).is_inf(); }

bool FpOptSearch::value_is_minus_inf(api_code code) const {
  const IEEEFloat& v = value(code);
  return code != API_ERROR && lower_limit == v;
}

bool FpOptSearch::value_is_plus_inf(api_code code) const { return upper_limit == value(code); }

bool FpOptSearch::value_is_strict(api_code code) const {
  check_code(code);
  return false;
}

int FpOptSearch::value_get_epsilon(api_code code) const {
  check_code(code);
  return 0;
}

const Term_* FpOptSearch::value_to_term(api_code code, const Term_*, const Term_*) const {
  return make_fp_number(value(code), format);
}

std::string FpOptSearch::value_to_str(api_code code) { return ieeefloat_to_str(value(code)); }

std::string FpOptSearch::ieeefloat_to_str(const IEEEFloat& v) { return print_term(make_fp_number(v, format)); }

}  // namespace zolt::opt
