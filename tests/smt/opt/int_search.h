// A search over integer values for the tests: it keeps its bounds, optimum
// and pivot as exact integers and states its steps as linear-arithmetic
// atoms over the cost term, so the whole step protocol can run against a
// real solver instance. A driver runs it one step at a time, solving under
// each step literal as an assumption.
#ifndef TELD_TESTS_SMT_OPT_INT_SEARCH_H
#define TELD_TESTS_SMT_OPT_INT_SEARCH_H

#include "smt/api/environment.h"
#include "smt/opt/optenvironment.h"
#include "smt/opt/optsearch.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <string>
#include <vector>

namespace zolt::opt::testing {

// An objective that counts its deletions.
class CountedObjective : public LaObjective {
 public:
  CountedObjective(enum goal g, const Term_* t, int* deleted) : LaObjective(g, t, t, nullptr), deleted_(deleted) {}
  // The counter only ever goes up, so a test can tell an objective freed once from one freed twice
  // or not at all. It must outlive the objective.
  ~CountedObjective() override { ++*deleted_; }

 private:
  int* deleted_;
};

// Both bounds are inclusive. When minimising, upper follows the best model found and lower rises
// as pivots fail; when maximising the two change roles. A bound's number means nothing while its
// _inf flag is set.
class IntSearch : public OptSearch {
 public:
  // fail_init makes the search's own part of the construction fail.
  IntSearch(Environment* env, const Objective* objective, bool fail_init = false) : OptSearch(env, objective) {
    try {
      if (fail_init) {
        throw Exception("int search: cannot start");
      }
      init_values();
    } catch (...) {
      // The base part is complete by now, so its destructor runs as soon as the exception leaves;
      // the objective has to be disowned before that.
      disown_objective();
      throw;
    }
  }

  // What the tests read and set directly.
  using OptSearch::refcount;
  using OptSearch::started;
  using OptSearch::stats;
  using OptSearch::step_lit_cache;
  bool has_opt = false;
  QNumber opt;

  void reset() override {
    OptSearch::reset();
    init_values();
  }
  bool theory_solver_enabled() const override { return config->theory.la.enabled; }
  void search_start() override {
    do_search_start();
    if (log_enabled) {
      log_search_start();
    }
  }
  search_step search_propose_next_step() override { return propose_step_by_strategy(); }
  void search_step_start(search_step kind) override {
    do_search_step_start(kind);
    if (log_enabled) {
      log_search_step_start();
      if (kind == STEP_BINARY) {
        log_search_step_learn_pivot(search_get_binary_step_term(false));
      }
    }
  }
  // No value better than the pivot exists, so the pivot itself becomes an inclusive bound.
  // Minimising in [0, 10] with pivot 5, a failed cost < 5 leaves [5, 10]; maximising, a failed
  // cost > 5 leaves [0, 5].
  void search_step_unsat_pivot() override {
    do_search_step_unsat_pivot();
    if (minimize()) {
      set_lower(pivot);
    } else {
      set_upper(pivot);
    }
    do_check_termination();
  }
  // Nothing beats the best value, so the far bound moves onto the near one: minimising with upper
  // 3, lower becomes 3 too. The flag is copied with the number, so when no model was found both
  // sides stay infinite and is_bounded() is false.
  void search_step_unsat() override {
    do_search_step_unsat();
    if (minimize()) {
      lower_inf = upper_inf;
      lower = upper;
    } else {
      upper_inf = lower_inf;
      upper = lower;
    }
    if (log_enabled) {
      log_search_step_unsat();
    }
  }
  void search_step_sat(bool rebuild) override {
    // The bound at the best value is exclusive and the other inclusive: minimising with bounds 2
    // and 5, 2 is accepted and 5 refused because it improves nothing. A refused candidate leaves
    // optimum, bounds and stored model as they were.
    const bool inside = minimize() ? (upper_inf || candidate < upper) && (lower_inf || lower <= candidate)
                                   : (lower_inf || lower < candidate) && (upper_inf || candidate <= upper);
    if (!candidate_valid || !inside) {
      candidate_optimum_discard();
      return;
    }
    do_search_step_sat();
    // The old optimum has to be saved before opt is overwritten; make_better_than_optvalue(true)
    // reads it.
    previous = opt;
    has_previous = has_opt;
    opt = candidate;
    has_opt = true;
    candidate_optimum_discard();
    if (log_enabled) {
      log_search_step_sat();
    }
    if (minimize()) {
      set_upper(opt);
    } else {
      set_lower(opt);
    }
    store_model(rebuild);
    do_check_termination();
  }
  bool is_bounded() const override { return !lower_inf && !upper_inf; }
  bool is_lower_bounded() const override { return !lower_inf; }
  bool is_upper_bounded() const override { return !upper_inf; }
  // Throws for a null value as well as for a non-numeral, in both cases before candidate is
  // touched.
  void candidate_optimum_store(const Term_* value) override {
    QNumber q;
    if (!value || !mgr->is_number(value->get_symbol(), &q)) {
      throw Exception("int search: model value is not a numeral");
    }
    candidate = q;
    OptSearch::candidate_optimum_store();
  }
  bool value_is_unbounded(api_code code) const override { return value_is_minus_inf(code) || value_is_plus_inf(code); }
  // Without a model the optimum is the worst value there is: minus infinity when maximising, plus
  // infinity when minimising. The error is never minus infinity.
  bool value_is_minus_inf(api_code code) const override {
    check_code(code);
    return (code == API_LOWER && lower_inf) || (code == API_OPTIMUM && !has_opt && !minimize());
  }
  bool value_is_plus_inf(api_code code) const override {
    check_code(code);
    return (code == API_UPPER && upper_inf) || (code == API_OPTIMUM && !has_opt && minimize()) ||
           (code == API_ERROR && (lower_inf || upper_inf));
  }
  bool value_is_strict(api_code code) const override {
    check_code(code);
    return false;
  }
  int value_get_epsilon(api_code code) const override {
    check_code(code);
    return 0;
  }
  // The infinite codes are dealt with first, as value() would read an unset number for them. With
  // a null inf an infinite value comes back as a null term, which the caller has to expect. The
  // epsilon term is unused because no value here is strict.
  const Term_* value_to_term(api_code code, const Term_* inf, const Term_*) const override {
    if (value_is_plus_inf(code)) {
      return inf;
    }
    if (value_is_minus_inf(code)) {
      return inf ? mgr->make_times(mgr->make_number(-1), inf) : nullptr;
    }
    return mgr->make_number(value(code));
  }
  std::string value_to_str(api_code code) override {
    if (value_is_plus_inf(code)) {
      return "oo";
    }
    if (value_is_minus_inf(code)) {
      return "(- oo)";
    }
    return print_term(mgr->make_number(value(code)));
  }
  const Term_* make_equal(const Term_* v) const override { return mgr->make_equal(cost(), v); }
  // A strict order written as a negated <=: minimising with v = 6 gives not (6 <= cost), that is
  // cost < 6.
  const Term_* make_better_than(const Term_* v) const override {
    return minimize() ? mgr->make_not(mgr->make_leq(v, cost())) : mgr->make_not(mgr->make_leq(cost(), v));
  }
  const Term_* make_worse_than(const Term_* v) const override {
    return minimize() ? mgr->make_not(mgr->make_leq(cost(), v)) : mgr->make_not(mgr->make_leq(v, cost()));
  }
  const Term_* make_not_worse_than(const Term_* v) const override { return mgr->make_not(make_worse_than(v)); }
  const Term_* make_not_better_than(const Term_* v) const override { return mgr->make_not(make_better_than(v)); }
  bool has_solution() const override { return has_opt; }
  bool has_reached_goal() const override {
    return (has_opt && is_bounded() && lower == upper) || abs_threshold_condition();
  }

  // Exposed protected operations.
  using OptSearch::compute_pivot;
  using OptSearch::term_to_lit;

 protected:
  // Between two finite bounds the middle; beyond a single finite bound b a
  // pivot |b| + 1 further out.
  bool compute_pivot() override {
    if (lower_inf && upper_inf) {
      return false;
    }
    if (lower_inf) {
      // An upper bound of 5 gives 5 - 5 - 1 = -1, and -3 gives -3 - 3 - 1 = -7. The extra 1 moves
      // the pivot past the bound even when that is 0.
      pivot = upper - (upper < 0 ? upper.neg() : upper) - QNumber(1);
      return true;
    }
    if (upper_inf) {
      pivot = lower + (lower < 0 ? lower.neg() : lower) + QNumber(1);
      return true;
    }
    // A gap below 2 between integers has none strictly inside: 3 and 4 give no pivot, 3 and 5 give
    // 4.
    if (upper - lower < QNumber(2)) {
      return false;
    }
    // Rounding is downwards for negative values too, so -8 and -3 give -6, not -5; with a gap of
    // at least 2 the result stays strictly inside.
    pivot = ((lower + upper) / 2).floor();
    return true;
  }
  // A threshold of 0 or less switches this off. With threshold 2, bounds 3 and 5 are close enough,
  // but only once a model exists.
  bool abs_threshold_condition() const override {
    const QNumber& t = config->optimization.dpll.abs_threshold;
    return t > 0 && has_opt && is_bounded() && upper - lower <= t;
  }
  const Term_* make_better_than_optvalue(bool prev) const override {
    return make_better_than(mgr->make_number(prev ? previous : opt));
  }
  const Term_* make_better_than_pivot(bool flag) const override {
    return flag ? mgr->get_true_term() : make_better_than(mgr->make_number(pivot));
  }

 private:
  bool minimize() const { return objective->goal == Objective::GOAL_MINIMIZE; }
  const Term_* cost() const { return objective->cost_term; }
  // Only the flags are reset; the old numbers stay behind and count for nothing until a flag
  // changes again.
  void init_values() {
    lower_inf = upper_inf = true;
    has_opt = has_previous = false;
  }
  void set_lower(const QNumber& v) {
    lower = v;
    lower_inf = false;
    if (log_enabled) {
      log_update_lower_bound();
    }
  }
  void set_upper(const QNumber& v) {
    upper = v;
    upper_inf = false;
    if (log_enabled) {
      log_update_upper_bound();
    }
  }
  QNumber value(api_code code) const {
    switch (code) {
      case API_OPTIMUM:
        return opt;
      case API_LOWER:
        return lower;
      case API_UPPER:
        return upper;
      default:
        return upper - lower;
    }
  }

  bool lower_inf = true;
  bool upper_inf = true;
  QNumber lower;
  QNumber upper;
  bool has_previous = false;
  QNumber previous;
  QNumber candidate;
  QNumber pivot;
};

// Runs the step protocol to its end, solving under each step literal as an
// assumption; on each sat answer the model of the cost term becomes the
// candidate. Returns the number of steps, or -1 when a check gave no answer.
inline int run_protocol(Environment& env, OptSearch& s, int max_steps = 200) {
  if (s.search_should_start() && s.theory_solver_enabled()) {
    s.search_start();
  }
  int steps = 0;
  while (s.search_should_continue() && steps < max_steps) {
    ++steps;
    const OptSearch::search_step k = s.search_propose_next_step();
    s.search_step_start(k);
    const dpll::Lit l =
        k == OptSearch::STEP_LINEAR ? s.search_get_linear_step_lit(false) : s.search_get_binary_step_lit(false);
    std::vector<TheoryLit> assumptions;
    // With lit_Undef the step adds no condition, so the check runs without an assumption.
    if (l != dpll::lit_Undef) {
      const Term_* atom = env.get_dpll()->term_of_var(dpll::var(l));
      // A TheoryLit is the term's address with the sign in its lowest bit, which needs terms to
      // sit at even addresses.
      assumptions.push_back(reinterpret_cast<TheoryLit>(atom) | (dpll::sign(l) ? 1 : 0));
    }
    const int r = env.check_with_assumptions(assumptions);
    if (r < 0) {
      return -1;
    }
    if (r == 1) {
      s.candidate_optimum_store(env.get_model_value(s.get_objective()->cost_term));
      s.search_step_sat(false);
    } else if (k == OptSearch::STEP_BINARY) {
      // A failed binary step rules out only the values beyond the pivot, so worse ones remain to
      // be searched; a failed linear step rules out every better value.
      s.search_step_unsat_pivot();
    } else {
      s.search_step_unsat();
    }
  }
  // A result equal to max_steps may mean that the limit cut the search short.
  return steps;
}

}  // namespace zolt::opt::testing

#endif
