// The search of a bit-vector objective over exact integer bounds: its
// limits, pivot, adaptive rate, model values, comparison formulas and
// texts.

#include "smt/opt/bvoptsearch.h"

#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

namespace zolt::opt {

// Supplies the interval search template with its bit-vector arithmetic. init() copies the
// objective's limits and opens the interval, compute_pivot() splits it, and
// candidate_optimum_store() reads a model value back as an exact integer. The comparison and
// conversion methods turn such integers into terms again, signed or unsigned as the objective
// says.
template class IntervalOptSearch<BvOptSearch, QNumber>;

BvOptSearch::BvOptSearch(Environment* env, const Objective* objective) : IntervalOptSearch(env, objective) {
  init_or_disown();
}

BvOptSearch::~BvOptSearch() = default;

void BvOptSearch::init() {
  bv_objective = dynamic_cast<const BvObjective*>(objective);
  if (!bv_objective) {
    throw Exception("bit-vector search: the objective is not a bit-vector objective");
  }
  const Configuration::Optimization::Dpll& opt = config->optimization.dpll;
  // The ratio is measured from the side the goal moves towards: with 1/4 and bounds 0 and 100, the
  // pivot is 25 when minimising and 75 when maximising.
  ratio = minimizing() ? opt.bisection_ratio : QNumber(1) - opt.bisection_ratio;
  width = bv_objective->width;
  lower_limit = bv_objective->lower_limit;
  upper_limit = bv_objective->upper_limit;
  is_signed = bv_objective->is_signed;
  open_interval(lower_limit, upper_limit, opt.abs_threshold);
  update_error();
}

bool BvOptSearch::theory_solver_enabled() const { return config->theory.bv.enabled; }

BvOptSearch::BvObjectiveValue BvOptSearch::get_objective() const {
  return {bv_objective->cost_term, bv_objective->target_bits};
}

std::optional<SearchObjective::Bits> BvOptSearch::bv_objective_bits() const {
  const BvObjectiveValue objective = get_objective();
  return Bits{objective.term, objective.value};
}

bool BvOptSearch::compute_pivot() {
  // An infinite bound stands for the extreme value of the range.
  const QNumber l = is_lower_bounded() ? lower : lower + QNumber(1);
  const QNumber u = is_upper_bounded() ? upper : upper - QNumber(1);
  // For an unsigned 8-bit objective with both sides open, l = 0 and u = 255. A ratio of 1/2 gives
  // 127.5, which becomes 128 when minimising and 127 when maximising.
  QNumber p = (QNumber(1) - ratio) * l + ratio * u;
  if (!p.is_integer()) {
    // Rounded towards the far bound, so the step still asks for progress.
    p = minimizing() ? p.floor() + QNumber(1) : p.floor();
  }
  // The pivot must lie strictly between the bounds. Minimising between 4 and 5 rounds 4.5 up to 5,
  // so no pivot is left.
  if (lower < p && p < upper) {
    pivot = p;
    return true;
  }
  pivot = unset();
  return false;
}

bool BvOptSearch::linear_rate_at_least_binary() const {
  const QNumber lin_rate = lin_gain / QNumber(static_cast<long>(lin_conflicts));
  // Unsat gain counts half. With 4 conflicts, gains of 10 and 8 give 2.5 + 1 = 3.5; a tie goes to
  // the linear rate. Both conflict counts must be non-zero, as they are divisors.
  const QNumber bin_rate = bin_gain / QNumber(static_cast<long>(bin_conflicts)) +
                           QNumber(1, 2) * (unsat_gain / QNumber(static_cast<long>(bin_conflicts)));
  return bin_rate <= lin_rate;
}

void BvOptSearch::candidate_optimum_store(const Term_* value) {
  QNumber q;
  const Term_* n = nullptr;
  if (value) {
    // The reading matters: the 8-bit pattern of all ones is 255 unsigned but -1 signed.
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

const Term_* BvOptSearch::make_bv_number(const QNumber& value, unsigned long w) const {
  return mgr->make_int_to_bv(w, mgr->make_number(value));
}

const Term_* BvOptSearch::make_bv_lt(const Term_* a, const Term_* b) const {
  return is_signed ? mgr->make_bv_slt(a, b) : mgr->make_bv_ult(a, b);
}

const Term_* BvOptSearch::make_bv_le(const Term_* a, const Term_* b) const {
  return is_signed ? mgr->make_bv_sle(a, b) : mgr->make_bv_ule(a, b);
}

const Term_* BvOptSearch::make_better_than(const QNumber& v) const {
  return make_better_than(make_bv_number(v, width));
}

const Term_* BvOptSearch::value_to_term(api_code code, const Term_*, const Term_*) const {
  const QNumber& v = value(code);
  // At width 8 an upper limit of 256 would wrap to 0, so callers get a 9-bit term for an infinite
  // value.
  if (value_is_unbounded(code)) {
    // The limits lie outside the width-bit range: one bit more holds them.
    return make_bv_number(value_is_minus_inf(code) ? lower_limit : upper_limit, width + 1);
  }
  return make_bv_number(v, width);
}

std::string BvOptSearch::number_to_str(const QNumber& v) {
  // The limits are tested before conversion, because at the objective's own width they would wrap
  // and print as ordinary values.
  if (v == upper_limit) {
    return "oo";
  }
  if (v == lower_limit) {
    return "(- oo)";
  }
  return print_term(make_bv_number(v, width));
}

}  // namespace zolt::opt
