#ifndef ZOLT_OPT_FPOPTSEARCH_H
#define ZOLT_OPT_FPOPTSEARCH_H

// The search of a floating-point objective: bounds, pivot, accepted values
// and progress measures are IEEE values of the objective's format, every
// one rounded to nearest-even, and compared as IEEE does (NaN compares
// with nothing, -0 equals +0). A NaN bound stands for "not known yet".

#include "smt/opt/optsearch.h"
#include "smt/theory/fp/ieeefloat.h"

#include <string>
#include <vector>

namespace zolt::opt {

class FpOptSearch : public OptSearch {
 public:
  // objective must be an FpObjective.
  FpOptSearch(Environment* env, const Objective* objective);
  ~FpOptSearch() override;

  void reset() override;
  bool theory_solver_enabled() const override;
  void search_start() override;
  search_step search_propose_next_step() override;
  void search_step_unsat_pivot() override;
  void search_step_unsat() override;
  void search_step_sat(bool rebuild) override;
  bool is_bounded() const override;
  bool is_lower_bounded() const override;
  bool is_upper_bounded() const override;
  using OptSearch::candidate_optimum_store;
  void candidate_optimum_store(const Term_* value) override;
  void candidate_optimum_discard() override;
  bool value_is_unbounded(api_code code) const override;
  bool value_is_minus_inf(api_code code) const override;
  bool value_is_plus_inf(api_code code) const override;
  bool value_is_strict(api_code code) const override;
  int value_get_epsilon(api_code code) const override;
  const Term_* value_to_term(api_code code, const Term_* inf, const Term_* eps) const override;
  std::string value_to_str(api_code code) override;
  const Term_* make_equal(const Term_* v) const override;
  const Term_* make_worse_than(const Term_* v) const override;
  const Term_* make_not_worse_than(const Term_* v) const override;
  const Term_* make_better_than(const Term_* v) const override;
  const Term_* make_not_better_than(const Term_* v) const override;
  bool has_solution() const override;
  bool has_reached_goal() const override;
  bool compute_pivot() override;

  // Hides the sort-independent objective of the base on purpose.
  virtual const FpObjective* get_objective() const { return fp_objective; }
  virtual const Term_* make_better_than(const IEEEFloat& v) const;

  void update_error();
  const Term_* make_fp_number(const IEEEFloat& value, const IEEEFloat::format& f) const;
  const Term_* make_fp_lt(const Term_* a, const Term_* b) const;
  const Term_* make_fp_le(const Term_* a, const Term_* b) const;
  std::string ieeefloat_to_str(const IEEEFloat& v);

  const IEEEFloat& get_lower() const { return lower; }
  const IEEEFloat& get_upper() const { return upper; }
  const IEEEFloat& get_pivot() const { return pivot; }
  const IEEEFloat& get_ratio() const { return ratio; }
  const IEEEFloat& get_error() const { return error; }
  const IEEEFloat& get_candidate() const { return candidate; }
  const IEEEFloat& get_last_value() const { return last_value; }
  const std::vector<IEEEFloat>& get_solutions() const { return solutions; }
  bool get_threshold_active() const { return threshold_active; }
  // For tests of the interval arithmetic: the bounds as they would be after
  // steps of the search.
  void set_bounds(const IEEEFloat& lo, const IEEEFloat& hi) {
    lower = lo;
    upper = hi;
    update_error();
  }

 protected:
  bool abs_threshold_condition() const override;
  const Term_* make_better_than_optvalue(bool previous) const override;
  const Term_* make_better_than_pivot(bool previous) const override;
  bool adaptive_heuristic_requires_linear_step() const override;

  void init();
  bool minimizing() const;
  const IEEEFloat& value(api_code code) const;
  IEEEFloat number(const QNumber& q) const;
  // Whether t is an FP constant whose pattern is a NaN of the format.
  bool is_nan_constant(const Term_* t) const;

  IEEEFloat candidate;
  IEEEFloat last_value;
  std::vector<IEEEFloat> solutions;
  IEEEFloat lower;
  IEEEFloat upper;
  IEEEFloat ratio;
  IEEEFloat pivot;
  bool threshold_active = false;
  IEEEFloat threshold;
  IEEEFloat error;
  IEEEFloat lin_gain;
  IEEEFloat bin_gain;
  IEEEFloat unsat_gain;
  const FpObjective* fp_objective = nullptr;
  IEEEFloat::format format;
  uint64_t exponent_width = 0;
  uint64_t significand_width = 0;
  IEEEFloat lower_limit;
  IEEEFloat upper_limit;
  IEEEFloat zero;
  IEEEFloat one;
  IEEEFloat nan;
};

}  // namespace zolt::opt

#endif
