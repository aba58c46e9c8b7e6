// The search of a floating-point objective over IEEE bounds of its format:
// its NaN bounds, pivot, adaptive rate, model values, comparison formulas
// and texts.

#include "smt/opt/fpoptsearch.h"

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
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

template class IntervalOptSearch<FpOptSearch, IEEEFloat>;

FpOptSearch::FpOptSearch(Environment* env, const Objective* objective) : IntervalOptSearch(env, objective) {
  init_or_disown();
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
  // The side the goal moves towards is not known until a first value.
  if (minimizing()) {
    open_interval(lower_limit, nan, number(opt.abs_threshold));
  } else {
    open_interval(nan, upper_limit, number(opt.abs_threshold));
  }
  update_error();
}

bool FpOptSearch::theory_solver_enabled() const { return config->theory.fp.enabled; }

std::optional<SearchObjective::Bits> FpOptSearch::fp_objective_bits() const {
  const FpObjective* objective = get_objective();
  return Bits{objective->cost_term, objective->target_bits};
}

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

bool FpOptSearch::linear_rate_at_least_binary() const {
  const IEEEFloat lin = number(QNumber(static_cast<long>(lin_conflicts)));
  const IEEEFloat bin = number(QNumber(static_cast<long>(bin_conflicts)));
  const IEEEFloat lin_rate = quotient(lin_gain, lin);
  const IEEEFloat bin_rate = quotient(bin_gain, bin);
  const IEEEFloat unsat_rate = quotient(unsat_gain, bin);
  // An unsat binary step counts at half the weight of a sat one.
  return sum(bin_rate, product(number(QNumber(1, 2)), unsat_rate)) <= lin_rate;
}

void FpOptSearch::add_pivot_gain(const IEEEFloat& bound) {
  const bool open = bound.is_nan() || (minimizing() ? is_minus_inf(bound) : is_plus_inf(bound));
  unsat_gain += open ? one : pivot_distance(bound);
}

bool FpOptSearch::is_lower_bounded() const {
  return minimizing() ? !lower.is_nan() && !is_minus_inf(lower) : !lower.is_nan();
}

bool FpOptSearch::is_upper_bounded() const {
  return minimizing() ? !upper.is_nan() : !upper.is_nan() && !is_plus_inf(upper);
}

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

const Term_* FpOptSearch::make_fp_number(const IEEEFloat& value, const IEEEFloat::format& f) const {
  return mgr->make_fp_bits_number(value.get_bits(), f.exp_width, f.mant_width);
}

const Term_* FpOptSearch::make_fp_lt(const Term_* a, const Term_* b) const { return mgr->make_fp_lt(a, b); }

const Term_* FpOptSearch::make_fp_le(const Term_* a, const Term_* b) const { return mgr->make_fp_le(a, b); }

bool FpOptSearch::is_nan_constant(const Term_* t) const {
  QNumber bits;
  return mgr->is_number(t->get_symbol(), &bits) && IEEEFloat::from_bits(bits, format).is_nan();
}

const Term_* FpOptSearch::make_worse_than(const Term_* v) const {
  return is_nan_constant(v) ? mgr->get_false_term() : IntervalOptSearch::make_worse_than(v);
}

const Term_* FpOptSearch::make_not_worse_than(const Term_* v) const {
  return is_nan_constant(v) ? mgr->get_true_term() : IntervalOptSearch::make_not_worse_than(v);
}

const Term_* FpOptSearch::make_better_than(const Term_* v) const {
  return is_nan_constant(v) ? mgr->make_not(make_equal(v)) : IntervalOptSearch::make_better_than(v);
}

const Term_* FpOptSearch::make_not_better_than(const Term_* v) const {
  return is_nan_constant(v) ? make_equal(v) : IntervalOptSearch::make_not_better_than(v);
}

const Term_* FpOptSearch::make_better_than(const IEEEFloat& v) const {
  return make_better_than(make_fp_number(v, format));
}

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

const Term_* FpOptSearch::value_to_term(api_code code, const Term_*, const Term_*) const {
  return make_fp_number(value(code), format);
}

std::string FpOptSearch::ieeefloat_to_str(const IEEEFloat& v) { return print_term(make_fp_number(v, format)); }

}  // namespace zolt::opt
