#ifndef ZOLT_OPT_INTERVALOPTSEARCH_H
#define ZOLT_OPT_INTERVALOPTSEARCH_H

// The search of an objective whose values are ordered, written once for the
// bit-vector, floating-point and arithmetic searches: the interval
// [lower, upper] that holds the optimum, the accepted values, the pivot of a
// binary step and the progress of each kind of step, with the steps, the
// termination tests, the value queries and the comparison formulas over
// them. A theory's search D derives from IntervalOptSearch<D, V, E>, where V
// is its value and E what `solutions` records of an accepted value (V, or a
// record whose field `value` holds it). D gives, as members this class may
// call (a friend may reach private ones):
//   init()                 its own state, with open_interval, then
//                          update_error();
//   update_error()         `error` from the bounds;
//   unset()                the value that stands for no value;
//   minus_infinite(v), plus_infinite(v)
//                          whether v stands for an infinity;
//   add_pivot_gain(bound)  adds to `unsat_gain` what a refuted pivot gains
//                          over the bound it replaces;
//   linear_rate_at_least_binary()
//                          the rate test of the adaptive rule;
//   make_lt(a, b), make_le(a, b)
//                          the order of the cost term as formulas;
//   make_better_than(V), number_to_str(V), zero and one;
// and, where the defaults below do not fit its values, less, at_most,
// minus, unordered and measurable. D's own virtual operations follow the
// frame's, as this class adds none.

#include "smt/opt/optsearch.h"
#include "smt/terms/termmanager.h"

#include <string>
#include <type_traits>
#include <vector>

namespace zolt::opt {

template <class D, class V, class E = V>
class IntervalOptSearch : public OptSearch {
 public:
  void reset() override {
    OptSearch::reset();
    derived().init();
  }
  void search_start() override;
  search_step search_propose_next_step() override { return propose_step_by_strategy(); }
  void search_step_unsat_pivot() override;
  void search_step_unsat() override;
  // Accepts the candidate when it improves on the optimum within the
  // bounds: the search of a theory whose every model attains its value.
  void search_step_sat(bool rebuild) override;
  bool is_bounded() const override { return is_lower_bounded() && is_upper_bounded(); }
  bool is_lower_bounded() const override { return !derived().minus_infinite(lower); }
  bool is_upper_bounded() const override { return !derived().plus_infinite(upper); }
  void candidate_optimum_discard() override {
    OptSearch::candidate_optimum_discard();
    candidate = derived().unset();
  }
  bool value_is_unbounded(api_code code) const override { return value_is_minus_inf(code) || value_is_plus_inf(code); }
  // The error is a distance: it is never minus infinity.
  bool value_is_minus_inf(api_code code) const override {
    const V& v = value(code);
    return code != API_ERROR && derived().minus_infinite(v);
  }
  bool value_is_plus_inf(api_code code) const override { return derived().plus_infinite(value(code)); }
  // Values without an infinitesimal part.
  bool value_is_strict(api_code code) const override {
    check_code(code);
    return false;
  }
  int value_get_epsilon(api_code code) const override {
    check_code(code);
    return 0;
  }
  std::string value_to_str(api_code code) override { return derived().number_to_str(value(code)); }
  const Term_* make_equal(const Term_* v) const override { return mgr->make_equal(v, objective->cost_term); }
  const Term_* make_worse_than(const Term_* v) const override {
    const Term_* cost = objective->cost_term;
    return minimizing() ? derived().make_lt(v, cost) : derived().make_lt(cost, v);
  }
  const Term_* make_not_worse_than(const Term_* v) const override {
    const Term_* cost = objective->cost_term;
    return minimizing() ? derived().make_le(cost, v) : derived().make_le(v, cost);
  }
  const Term_* make_better_than(const Term_* v) const override {
    const Term_* cost = objective->cost_term;
    return minimizing() ? derived().make_lt(cost, v) : derived().make_lt(v, cost);
  }
  const Term_* make_not_better_than(const Term_* v) const override {
    const Term_* cost = objective->cost_term;
    return minimizing() ? derived().make_le(v, cost) : derived().make_le(cost, v);
  }
  bool has_solution() const override { return !solutions.empty(); }
  bool has_reached_goal() const override {
    if (has_solution() && derived().at_most(upper, lower)) {
      return true;
    }
    return abs_threshold_condition();
  }

 protected:
  IntervalOptSearch(Environment* env, const Objective* objective) : OptSearch(env, objective) {}

  // The end of D's constructor: when D's init fails, the caller keeps the
  // objective of the search that was not built.
  void init_or_disown() {
    try {
      derived().init();
    } catch (...) {
      disown_objective();
      throw;
    }
  }

  bool abs_threshold_condition() const override {
    return threshold_active && has_solution() && derived().at_most(error, threshold);
  }
  const Term_* make_better_than_optvalue(bool previous) const override {
    return derived().make_better_than(value_of(solutions[solutions.size() - (previous ? 2 : 1)]));
  }
  const Term_* make_better_than_pivot(bool previous) const override {
    return previous ? mgr->get_true_term() : derived().make_better_than(pivot);
  }
  // Linear steps until two have been answered sat (the first measures
  // nothing), then one binary step, then the theory's comparison of the
  // two rates.
  bool adaptive_heuristic_requires_linear_step() const override {
    if (stats.get_sat_lin_search_steps() < 2) {
      return true;
    }
    if (!stats.has_sat_binary_step()) {
      return false;
    }
    return derived().linear_rate_at_least_binary();
  }

  bool minimizing() const { return objective->goal == Objective::GOAL_MINIMIZE; }
  bool maximizing() const { return objective->goal == Objective::GOAL_MAXIMIZE; }
  // The value a code names; raises for an unknown code.
  const V& value(api_code code) const;

  // The state before the first step: the interval (lo, hi), no value, the
  // pivot and the candidate unset, no progress, and the threshold t.
  void open_interval(const V& lo, const V& hi, const V& t);
  // How far the pivot lies beyond bound in the goal's direction.
  V pivot_distance(const V& bound) const {
    return minimizing() ? derived().minus(pivot, bound) : derived().minus(bound, pivot);
  }
  // Refuses the candidate c (discarding it) when it does not improve on
  // the bound the goal moves or lies beyond the other; otherwise sets gain
  // to the narrowing it makes, when both ends are measurable.
  bool accept(const V& c, V& gain);
  // Counts an accepted sat step and charges its gain to the kind of step
  // that found it.
  void count_sat_step(const V& gain);
  // The bound the goal moves follows the last value.
  void move_far_bound();

  // The order and the difference of values, for values that have them as
  // operators and are never unordered. They are templates so that the
  // explicit instantiation for a value without the operators leaves them
  // out.
  template <class T = V>
  bool less(const T& a, const T& b) const {
    return a < b;
  }
  template <class T = V>
  bool at_most(const T& a, const T& b) const {
    return a <= b;
  }
  template <class T = V>
  T minus(const T& a, const T& b) const {
    return a - b;
  }
  template <class T = V>
  bool unordered(const T&) const {
    return false;
  }
  // A sat step's gain can be measured from v: v is finite.
  bool measurable(const V& v) const { return !derived().minus_infinite(v) && !derived().plus_infinite(v); }

  // The candidate optimum read from the last model; unset() when none is
  // held.
  V candidate;
  // The optimum found so far (the last accepted value); unset() before the
  // first one.
  V last_value;
  // Every accepted value, oldest first.
  std::vector<E> solutions;
  // The bounds of the interval that holds the optimum.
  V lower;
  V upper;
  // The pivot of the binary step under way; unset() when there is none.
  V pivot;
  // Whether the absolute threshold applies (it is above zero), and the
  // threshold on the error.
  bool threshold_active = false;
  V threshold;
  // The distance between the bounds, kept by update_error after every
  // change of a bound.
  V error;
  // The narrowing made by linear and by binary steps answered sat, and by
  // binary steps answered unsat.
  V lin_gain;
  V bin_gain;
  V unsat_gain;

 private:
  D& derived() { return static_cast<D&>(*this); }
  const D& derived() const { return static_cast<const D&>(*this); }
  static E entry_of(const V& v) {
    if constexpr (std::is_same_v<E, V>) {
      return v;
    } else {
      return E{v, true};
    }
  }
  static const V& value_of(const E& e) {
    if constexpr (std::is_same_v<E, V>) {
      return e;
    } else {
      return e.value;
    }
  }
};

template <class D, class V, class E>
void IntervalOptSearch<D, V, E>::search_start() {
  do_search_start();
  last_conflicts = engine_conflicts();
  if (log_enabled) {
    log_search_start();
  }
}

template <class D, class V, class E>
void IntervalOptSearch<D, V, E>::search_step_unsat_pivot() {
  do_search_step_unsat_pivot();
  charge_unsat_pivot();
  // Nothing better than the pivot exists: the near bound moves onto it.
  if (minimizing()) {
    derived().add_pivot_gain(lower);
    lower = pivot;
    if (log_enabled) {
      log_update_lower_bound();
    }
  } else {
    derived().add_pivot_gain(upper);
    upper = pivot;
    if (log_enabled) {
      log_update_upper_bound();
    }
  }
  derived().update_error();
  do_check_termination();
}

template <class D, class V, class E>
void IntervalOptSearch<D, V, E>::search_step_unsat() {
  do_search_step_unsat();
  // Nothing better than the optimum exists: the interval closes onto it.
  if (minimizing()) {
    lower = upper;
  } else {
    upper = lower;
  }
  derived().update_error();
  if (log_enabled) {
    log_search_step_unsat();
  }
}

template <class D, class V, class E>
void IntervalOptSearch<D, V, E>::search_step_sat(bool rebuild) {
  const V c = candidate;
  const bool ordered = !derived().unordered(c);
  V gain = derived().one;
  if (!ordered) {
    // A first model whose value compares with nothing is kept, so that the
    // search has a model; it moves no bound, and later ones are refused.
    if (has_solution()) {
      candidate_optimum_discard();
      return;
    }
  } else if (!accept(c, gain)) {
    return;
  }
  count_sat_step(gain);
  last_value = c;
  solutions.push_back(entry_of(c));
  candidate_optimum_discard();
  if (log_enabled) {
    log_search_step_sat();
  }
  if (ordered) {
    move_far_bound();
  }
  store_model(rebuild);
  if (ordered) {
    derived().update_error();
    do_check_termination();
  }
}

template <class D, class V, class E>
const V& IntervalOptSearch<D, V, E>::value(api_code code) const {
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

template <class D, class V, class E>
void IntervalOptSearch<D, V, E>::open_interval(const V& lo, const V& hi, const V& t) {
  lower = lo;
  upper = hi;
  last_value = pivot = candidate = derived().unset();
  threshold = t;
  threshold_active = derived().less(derived().zero, threshold);
  lin_gain = bin_gain = unsat_gain = derived().zero;
  reset_step_conflicts();
  solutions.clear();
}

template <class D, class V, class E>
bool IntervalOptSearch<D, V, E>::accept(const V& c, V& gain) {
  const D& d = derived();
  if (minimizing()) {
    if (d.at_most(upper, c) || d.less(c, lower)) {
      candidate_optimum_discard();
      return false;
    }
    if (d.measurable(upper) && d.measurable(c)) {
      gain = d.minus(upper, c);
    }
  } else {
    if (d.less(upper, c) || d.at_most(c, lower)) {
      candidate_optimum_discard();
      return false;
    }
    if (d.measurable(lower) && d.measurable(c)) {
      gain = d.minus(c, lower);
    }
  }
  return true;
}

template <class D, class V, class E>
void IntervalOptSearch<D, V, E>::count_sat_step(const V& gain) {
  do_search_step_sat();
  const step_charge charged = charge_sat_step();
  if (charged == CHARGED_LINEAR) {
    lin_gain += gain;
  } else if (charged == CHARGED_BINARY) {
    bin_gain += gain;
  }
}

template <class D, class V, class E>
void IntervalOptSearch<D, V, E>::move_far_bound() {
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

}  // namespace zolt::opt

#endif
