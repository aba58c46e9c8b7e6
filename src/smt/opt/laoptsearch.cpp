// The search of integer and real objectives over delta-rational bounds:
// its pivots, the theory's optimum, the models checked against their
// values, its comparison formulas, value queries and texts.

#include "smt/opt/laoptsearch.h"

#include "smt/api/environment.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <sstream>

namespace zolt::opt {

using la::cmp;
using la::DNumber;

namespace {

// An infinity counts as not strict, and its infinitesimal part is not read.
bool is_strict(const DNumber& v) { return !v.is_inf() && !v.get_k().is_zero(); }

// Multiplies exactly in rationals, so 3 gives 1000. Zero or a negative count skips the loop and
// gives 1.
QNumber power_of_ten(int digits) {
  QNumber p(1);
  for (int i = 0; i < digits; ++i) {
    p *= 10;
  }
  return p;
}

}  // namespace

template class IntervalOptSearch<LaOptSearch, DNumber, LaSolution>;

// zero and one are set before init runs, because open_interval compares the threshold with zero
// and starts the gains from it.
LaOptSearch::LaOptSearch(Environment* env, const Objective* objective)
    : IntervalOptSearch(env, objective), zero(QNumber(0), 0), one(QNumber(1), 0) {
  init_or_disown();
}

LaOptSearch::~LaOptSearch() = default;

// Runs from the constructor and again on every reset, so whatever a search changes has to be put
// back here. The cast comes first, since integer_objective and the model reads go through
// la_objective.
void LaOptSearch::init() {
  la_objective = dynamic_cast<const LaObjective*>(objective);
  if (!la_objective) {
    throw Exception("arithmetic search: the objective is not arithmetic");
  }
  const Configuration::Optimization::Dpll& opt = config->optimization.dpll;
  // ratio is the weight of upper in the pivot. With a bisection_ratio of 1/4 and the interval [0,
  // 8], minimising puts the pivot at 2 and maximising, with weight 3/4, at 6: the same distance
  // from the bound that a refuted pivot moves.
  ratio = maximizing() ? QNumber(1) - opt.bisection_ratio : opt.bisection_ratio;
  open_interval(DNumber::minus_inf(), DNumber::plus_inf(), DNumber(opt.abs_threshold, 0));
  // An infinite value here means that the theory has offered no optimum, and
  // nira_requires_binary_step then declines.
  uflira_optimum = worst();
  inf_bound = power_of_ten(config->theory.la.inf_digits);
  eps_base = QNumber(1) / power_of_ten(config->theory.la.eps_digits);
  update_error();
}

// The infinity that any finite value improves on. It also marks an absent pivot or theory optimum.
const DNumber& LaOptSearch::worst() const { return maximizing() ? DNumber::minus_inf() : DNumber::plus_inf(); }

// Decided by the sort of the objective term's top symbol, not by the values seen so far.
bool LaOptSearch::integer_objective() const {
  return la_objective->term->get_symbol()->get_output_type() == mgr->get_int_type();
}

bool LaOptSearch::theory_solver_enabled() const {
  return config->theory.la.enabled && config->theory.la.laz_enabled && config->theory.na.enabled;
}

bool LaOptSearch::search_should_continue() const {
  if (OptSearch::search_should_continue()) {
    return true;
  }
  // Past the limit of sat steps the search goes on until its last model
  // attains the value it claims.
  return started && status == STATUS_SAT_PARTIAL && !check_model_is_good_for(last_value);
}

// Strategy 0 takes linear steps unless the theory's optimum is worth probing. Strategy 1 wants one
// linear step answered sat before it bisects, and 2 follows the adaptive rule; both return to
// linear steps once unsat_pivot_steps reaches the limit. With any other strategy, linear stays
// false and the search bisects whenever a pivot exists.
OptSearch::search_step LaOptSearch::search_propose_next_step() {
  if (strategy == 0) {
    return nira_requires_binary_step() ? STEP_BINARY : STEP_LINEAR;
  }
  const uint64_t limit = static_cast<uint32_t>(config->optimization.dpll.binary_unsat_step_limit);
  bool linear = false;
  if (strategy == 1) {
    linear = unsat_pivot_steps >= limit || !stats.has_sat_linear_step();
  } else if (strategy == 2) {
    linear = unsat_pivot_steps >= limit || adaptive_heuristic_requires_linear_step();
  }
  // Both questions below set the pivot; the theory's optimum comes first.
  if (nira_requires_binary_step()) {
    return STEP_BINARY;
  }
  if (linear) {
    return STEP_LINEAR;
  }
  return compute_pivot() ? STEP_BINARY : STEP_LINEAR;
}

// Sets pivot and returns true only when a value strictly between the bounds was found. Otherwise
// pivot is reset to worst() and the caller takes a linear step.
bool LaOptSearch::compute_pivot() {
  if (is_strict(last_value)) {
    // Nothing lies strictly between c and c + epsilon.
    pivot = worst();
    return false;
  }
  QNumber p;
  if (!lower.is_inf() && !upper.is_inf()) {
    p = (QNumber(1) - ratio) * lower.get_c() + ratio * upper.get_c();
    // Over integers, cost < 3.5 says the same as cost < 4, and cost > 3.5 the same as cost > 3.
    // Rounding this way keeps the question unchanged, while a refutation moves the bound to 4 or 3
    // instead of 3.5.
    if (!p.is_integer() && integer_objective()) {
      p = minimizing() ? p.floor() + QNumber(1) : p.floor();
    }
  } else if (cmp(lower, zero) < 0 && cmp(zero, upper) < 0) {
    p = QNumber(0);
  } else if (!lower.is_inf()) {
    // Probe the open side by factors of ten.
    p = lower.get_c() * QNumber(10);
    // Zero times ten would stay on the bound, so the probe starts at 1. When minimising, refuted
    // pivots then raise lower through 1, 10, 100 and so on.
    if (p.is_zero()) {
      p = QNumber(1);
    }
  } else {
    p = upper.get_c() * QNumber(10);
    if (p.is_zero()) {
      p = QNumber(-1);
    }
  }
  const DNumber candidate_pivot(p, 0);
  // Rounding can land on a bound: integer bounds 2 and 3 with ratio 1/2 give 2.5, which becomes 3
  // when minimising and is rejected here.
  if (cmp(lower, candidate_pivot) < 0 && cmp(candidate_pivot, upper) < 0) {
    pivot = candidate_pivot;
    return true;
  }
  pivot = worst();
  return false;
}

// Compares narrowing per conflict, using the rational parts only; a tie goes to linear. For an
// integer objective with linear gain 12, binary gain 8, unsat gain 4 and 4 conflicts for each
// kind, the rates are 3 and 2 + 0.5, so the next step is linear.
bool LaOptSearch::linear_rate_at_least_binary() const {
  const QNumber lin_rate = lin_gain.get_c() / QNumber(static_cast<long>(lin_conflicts));
  QNumber bin_rate = bin_gain.get_c() / QNumber(static_cast<long>(bin_conflicts));
  if (integer_objective()) {
    // Unsat pivots also narrow an integer interval.
    bin_rate += unsat_gain.get_c() / QNumber(static_cast<long>(bin_conflicts)) / QNumber(2);
  }
  return lin_rate >= bin_rate;
}

// Tries the theory's optimum as the pivot, and sets pivot only when it returns true. An optimum
// that the near bound has already reached, or that equals the last value, has nothing left to
// prove.
bool LaOptSearch::nira_requires_binary_step() {
  const DNumber& u = uflira_optimum;
  if (u.is_inf() || (!minimizing() && !maximizing())) {
    return false;
  }
  if (minimizing()) {
    if ((!lower.is_inf() && cmp(lower, u) >= 0) || cmp(u, last_value) == 0) {
      return false;
    }
    // With lower at 0 and a theory optimum of 0 + epsilon, that optimum as pivot would ask for a
    // cost <= 0. A small rational step is used instead: with upper at 1/2 and eps_base 1/1000, the
    // pivot is 1/2000.
    if (u.get_k().sign() > 0 && !lower.is_inf() && lower.get_c() == u.get_c()) {
      pivot = lower + get_scaled_model_eps(lower, upper);
    } else {
      pivot = u;
    }
    return true;
  }
  if ((!upper.is_inf() && cmp(u, upper) >= 0) || cmp(u, last_value) == 0) {
    return false;
  }
  if (u.get_k().sign() < 0 && !upper.is_inf() && upper.get_c() == u.get_c()) {
    pivot = upper - get_scaled_model_eps(lower, upper);
  } else {
    pivot = u;
  }
  return true;
}

// The rational that stands in for epsilon between a and b. In a gap narrower than 1 it shrinks in
// proportion, so that adding it to a does not overshoot b; equal rational parts give 0.
DNumber LaOptSearch::get_scaled_model_eps(const DNumber& a, const DNumber& b) const {
  if (!a.is_inf() && !b.is_inf()) {
    const QNumber d = b.get_c() - a.get_c();
    if (d < QNumber(1)) {
      return DNumber(d * eps_base, 0);
    }
  }
  return DNumber(eps_base, 0);
}

// model_term selects cost_term rather than the objective's own term. The caller's term pointer is
// written only on success; a missing model ends in the exception too.
QNumber LaOptSearch::model_value(bool model_term, const Term_** term) const {
  const Term_* t = model_term ? la_objective->cost_term : la_objective->term;
  const Term_* v = model ? model->get_value(t) : nullptr;
  QNumber q;
  // A missing or symbolic value must not pass for 0: it would make up an
  // optimum the model does not have.
  if (!v || !mgr->is_number(v->get_symbol(), &q)) {
    throw Exception("arithmetic search: the model has no numeric value for the objective");
  }
  if (term) {
    *term = v;
  }
  return q;
}

// Only a value that a model can approach but not equal needs the check: c + epsilon or minus
// infinity when minimising, and the mirror cases when maximising. For 3 + epsilon with upper at 10
// and eps_base 1/1000, the model must give at most 3.001; for minus infinity, at most -inf_bound.
bool LaOptSearch::check_model_is_good_for(const DNumber& v) const {
  if (minimizing()) {
    if ((!v.is_inf() && v.get_k().sign() <= 0) || v.is_plus_inf()) {
      return true;
    }
    const QNumber m = model_value(false);
    if (v.is_minus_inf()) {
      return m <= inf_bound.neg();
    }
    return m <= v.get_c() + get_scaled_model_eps(v, upper).get_c();
  }
  if (maximizing()) {
    if (!v.is_plus_inf() && (v.is_inf() || v.get_k().sign() >= 0)) {
      return true;
    }
    const QNumber m = model_value(false);
    if (v.is_plus_inf()) {
      return m >= inf_bound;
    }
    return m >= v.get_c() - get_scaled_model_eps(lower, v).get_c();
  }
  return true;
}

// A solution marked not good leaves the bounds and the error alone, since no model has come close
// enough to its value. Later sat answers retry that value until a model attains it or a better
// candidate arrives.
void LaOptSearch::search_step_sat(bool rebuild) {
  DNumber improvement = one;
  if (search_was_sat() && !solutions.empty() && !solutions.back().good) {
    // The last model did not attain its value: a model that is not better
    // is checked against that value again.
    const int c = cmp(candidate, last_value);
    if (!(minimizing() ? c < 0 : c > 0)) {
      candidate_optimum_discard();
      store_model(rebuild);
      if (check_model_is_good_for(last_value)) {
        // The value is recorded a second time, now as good, so make_better_than_optvalue stops
        // asking for the tolerance. last_value stays as it is and no step is counted.
        solutions.push_back({last_value, true});
        move_far_bound();
        update_error();
        do_check_termination();
        // The new entry makes the former last solution the previous one, so its cached literal
        // moves along and slot 0 is cleared for the new last one.
        step_lit_cache[1] = step_lit_cache[0];
        step_lit_cache[0] = CachedLit();
      }
      return;
    }
  }
  if (!accept(candidate, improvement)) {
    return;
  }
  count_sat_step(improvement);
  // The model goes first: whether it attains the value is read from it.
  store_model(rebuild);
  last_value = candidate;
  // This must run before move_far_bound: the tolerance is scaled by the distance to the old far
  // bound, and would be 0 once that bound equals the value.
  const bool good = check_model_is_good_for(last_value);
  solutions.push_back({last_value, good});
  candidate_optimum_discard();
  if (log_enabled) {
    log_search_step_sat();
  }
  if (good) {
    move_far_bound();
    update_error();
    do_check_termination();
  }
}

void LaOptSearch::candidate_optimum_store(const Term_* value) { candidate_optimum_store(value, SRC_MODEL); }

void LaOptSearch::candidate_optimum_store(const DNumber& value) { candidate_optimum_store(value, SRC_MODEL); }

// A null value leaves the held candidate untouched, whereas a non-numeral discards it and raises.
void LaOptSearch::candidate_optimum_store(const Term_* value, ValueSource src) {
  if (!value) {
    return;
  }
  QNumber q;
  if (!mgr->is_number(value->get_symbol(), &q)) {
    // Reading it as 0 would turn a missing value into an optimum.
    candidate_optimum_discard();
    throw Exception("arithmetic search: the model value of the objective is not a number");
  }
  candidate_optimum_store(DNumber(q, 0), src);
}

// The source decides what happens to the theory's optimum: a model value clears it, a theory value
// replaces it, and SRC_CANDIDATE leaves it alone.
void LaOptSearch::candidate_optimum_store(const DNumber& value, ValueSource src) {
  OptSearch::candidate_optimum_store();
  switch (src) {
    case SRC_MODEL:
      candidate = value;
      uflira_optimum = worst();
      break;
    case SRC_THEORY_BOUNDED:
      // A bounded theory value does not replace an infinite candidate.
      if (candidate.is_inf()) {
        break;
      }
      [[fallthrough]];
    case SRC_THEORY:
      candidate = value;
      uflira_optimum_store();
      break;
    case SRC_CANDIDATE:
      candidate = value;
      break;
    default:
      break;
  }
}

bool LaOptSearch::candidate_optimum_is_unbounded() { return candidate.is_inf(); }

// Copies candidate, so the candidate has to be assigned first.
void LaOptSearch::uflira_optimum_store() { uflira_optimum = candidate; }

// Translates a delta-rational into a formula over plain numbers. Maximising, 5 - epsilon becomes 5
// <= cost and 5 becomes not (cost <= 5). Without a goal the result is null.
const Term_* LaOptSearch::make_better_than(const DNumber& v) const {
  const Term_* cost = la_objective->cost_term;
  const Term_* n = mgr->make_number(v.get_c());
  const int k = v.get_k().sign();
  if (minimizing()) {
    // c + epsilon is beaten by any cost <= c, c only by a cost < c.
    return k > 0 ? mgr->make_leq(cost, n) : mgr->make_not(mgr->make_leq(n, cost));
  }
  if (maximizing()) {
    return k < 0 ? mgr->make_leq(n, cost) : mgr->make_not(mgr->make_leq(cost, n));
  }
  return nullptr;
}

// For the previous pivot the formula is weakened to the next integer on the worse side: 3.5 gives
// cost < 4 when minimising and cost > 3 when maximising. An integral pivot adds no constraint.
const Term_* LaOptSearch::make_better_than_pivot(bool previous) const {
  if (!previous) {
    return make_better_than(pivot);
  }
  QNumber q = pivot.get_c();
  if (q.is_integer()) {
    return mgr->get_true_term();
  }
  q = minimizing() ? q.floor() + QNumber(1) : q.floor();
  return make_better_than(DNumber(q, 0));
}

// Asking for the previous value needs at least two solutions.
const Term_* LaOptSearch::make_better_than_optvalue(bool previous) const {
  const Solution& s = solutions[solutions.size() - (previous ? 2 : 1)];
  if (s.good) {
    return make_better_than(s.value);
  }
  // A value the model did not attain: ask for an improvement by the
  // tolerance, or beyond the bound that stands for infinity.
  if (minimizing()) {
    if (s.value.is_minus_inf()) {
      return make_better_than(DNumber(inf_bound.neg(), 1));
    }
    // The sum keeps its epsilon, so 3 + epsilon with tolerance 1/1000 asks for cost <= 3.001, the
    // very condition check_model_is_good_for tests. The infinite case matches its test in the same
    // way, through the coefficient 1.
    return make_better_than(s.value + get_scaled_model_eps(s.value, upper));
  }
  if (maximizing()) {
    if (s.value.is_plus_inf()) {
      return make_better_than(DNumber(inf_bound, -1));
    }
    return make_better_than(s.value - get_scaled_model_eps(lower, s.value));
  }
  return mgr->get_true_term();
}

void LaOptSearch::update_error() {
  // Equality is tested first so that two bounds at the same infinity give 0 and are not
  // subtracted.
  if (cmp(upper, lower) == 0) {
    error = zero;
  } else if (is_bounded()) {
    error = upper - lower;
  } else {
    error = DNumber::plus_inf();
  }
}

std::string LaOptSearch::log_additional_info() { return std::string(); }

// The order of the cost term: a < b as not (b <= a).
const Term_* LaOptSearch::make_lt(const Term_* a, const Term_* b) const { return mgr->make_not(mgr->make_leq(b, a)); }

const Term_* LaOptSearch::make_le(const Term_* a, const Term_* b) const { return mgr->make_leq(a, b); }

// ---- values by code and their texts ----

bool LaOptSearch::value_is_strict(api_code code) const { return value_get_epsilon(code) != 0; }

// Returns the sign -1, 0 or 1, not the size of the coefficient.
int LaOptSearch::value_get_epsilon(api_code code) const {
  const DNumber& v = value(code);
  return v.is_inf() ? 0 : v.get_k().sign();
}

// inf and eps are the caller's terms for infinity and epsilon, and either may be null. The optimum
// is weighed against the model when there is one; bounds, the error and an optimum without a model
// are built from the value alone.
const Term_* LaOptSearch::value_to_term(api_code code, const Term_* inf, const Term_* eps) const {
  const DNumber& v = value(code);
  const int e = value_get_epsilon(code);
  const Term_* minus_one = mgr->make_number(QNumber(-1));
  QNumber q;
  if (code == API_OPTIMUM && model) {
    // Against the model: of a numeral bound and the model's own value,
    // the one nearer to the exact value.
    const Term_* m_term = nullptr;
    const QNumber m = model_value(true, &m_term);
    if (v.is_inf()) {
      if (!inf) {
        return m_term;
      }
      if (!mgr->is_number(inf->get_symbol(), &q)) {
        return v.is_minus_inf() ? mgr->make_times(inf, minus_one) : inf;
      }
      if (q.sign() < 0) {
        throw Exception("inf cannot be a negative value");
      }
      if (v.is_minus_inf()) {
        // This picks the smaller of -q and m: with q = 1000, a model value of -5 gives -1000 and
        // one of -2000 gives the model's own term.
        return q.neg() < m ? mgr->make_number(q.neg()) : m_term;
      }
      return m < q ? inf : m_term;
    }
    if (e == 0 || !eps) {
      return m_term;
    }
    if (!mgr->is_number(eps->get_symbol(), &q)) {
      const Term_* c = mgr->make_number(v.get_c());
      return mgr->make_plus(c, e < 0 ? mgr->make_times(eps, minus_one) : eps);
    }
    if (q.sign() < 0) {
      throw Exception("eps cannot be a negative value");
    }
    // For 3 + epsilon and eps = 1/10, d is 3.1: a model value of 3.5 yields 3.1, while 3.05 is
    // already closer to 3 and is returned itself.
    const QNumber d = e > 0 ? v.get_c() + q : v.get_c() - q;
    return (e > 0 ? d < m : m < d) ? mgr->make_number(d) : m_term;
  }
  if (v.is_inf()) {
    if (!inf) {
      return mgr->make_number(v.is_minus_inf() ? inf_bound.neg() : inf_bound);
    }
    return v.is_minus_inf() ? mgr->make_times(inf, minus_one) : inf;
  }
  if (e == 0) {
    return mgr->make_number(v.get_c());
  }
  // Without a term for epsilon the result must be a plain numeral, so the scaled tolerance takes
  // its place: 2 + epsilon becomes 2.001 when eps_base is 1/1000 and the bounds are at least 1
  // apart.
  if (!eps) {
    const QNumber s = get_scaled_model_eps(lower, upper).get_c();
    return mgr->make_number(e > 0 ? v.get_c() + s : v.get_c() - s);
  }
  const Term_* c = mgr->make_number(v.get_c());
  return mgr->make_plus(c, e < 0 ? mgr->make_times(eps, minus_one) : eps);
}

// Only the sign of the infinitesimal part is printed, so 3 + 2 epsilon also reads (+ 3 epsilon).
std::string LaOptSearch::number_to_str(const DNumber& v) {
  if (v.is_plus_inf()) {
    return "oo";
  }
  if (v.is_minus_inf()) {
    return "(- oo)";
  }
  const std::string c = print_term(mgr->make_number(v.get_c()));
  const int k = v.get_k().sign();
  if (k == 0) {
    return c;
  }
  return "(+ " + c + (k > 0 ? " epsilon)" : " (- epsilon))");
}

}  // namespace zolt::opt
