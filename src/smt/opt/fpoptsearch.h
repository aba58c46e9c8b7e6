#ifndef ZOLT_OPT_FPOPTSEARCH_H
#define ZOLT_OPT_FPOPTSEARCH_H

// The search of a floating-point objective: bounds, pivot, accepted values
// and progress measures are IEEE values of the objective's format, every
// one rounded to nearest-even, and compared as IEEE does (NaN compares
// with nothing, -0 equals +0). A NaN bound stands for "not known yet".

#include "smt/opt/intervaloptsearch.h"
#include "smt/terms/utils/ieeefloat.h"

#include <string>
#include <vector>

namespace zolt::opt {

class FpOptSearch : public IntervalOptSearch<FpOptSearch, IEEEFloat> {
 public:
  // objective must be an FpObjective.
  FpOptSearch(Environment* env, const Objective* objective);
  ~FpOptSearch() override;

  bool theory_solver_enabled() const override;
  // A NaN bound is not known yet: the side is not bounded.
  bool is_lower_bounded() const override;
  bool is_upper_bounded() const override;
  using OptSearch::candidate_optimum_store;
  void candidate_optimum_store(const Term_* value) override;
  bool value_is_unbounded(api_code code) const override { return value(code).is_inf(); }
  const Term_* value_to_term(api_code code, const Term_* inf, const Term_* eps) const override;
  // A NaN constant compares with nothing: these answer what the comparison
  // means for it instead of an atom that never holds.
  const Term_* make_worse_than(const Term_* v) const override;
  const Term_* make_not_worse_than(const Term_* v) const override;
  const Term_* make_better_than(const Term_* v) const override;
  const Term_* make_not_better_than(const Term_* v) const override;
  bool compute_pivot() override;

  // Hides the sort-independent objective of the base on purpose.
  virtual const FpObjective* get_objective() const { return fp_objective; }
  // Its cost term and target pattern, as the floating-point solver reads
  // them.
  std::optional<Bits> fp_objective_bits() const override;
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
  void init();
  IEEEFloat number(const QNumber& q) const;
  // Whether t is an FP constant whose pattern is a NaN of the format.
  bool is_nan_constant(const Term_* t) const;

  // The weight of upper in the pivot: bisection_ratio when minimising, its
  // complement when maximising.
  IEEEFloat ratio;
  // The objective as a floating-point objective (owned by the base).
  const FpObjective* fp_objective = nullptr;
  // The format, its two widths as plain numbers for the term manager's
  // constructors, and its two infinities, copied from the objective.
  IEEEFloat::format format;
  uint64_t exponent_width = 0;
  uint64_t significand_width = 0;
  IEEEFloat lower_limit;
  IEEEFloat upper_limit;
  // +0, 1 and the canonical NaN of the format.
  IEEEFloat zero;
  IEEEFloat one;
  IEEEFloat nan;

 private:
  friend IntervalOptSearch;
  const IEEEFloat& unset() const { return nan; }
  bool minus_infinite(const IEEEFloat& v) const { return lower_limit == v; }
  bool plus_infinite(const IEEEFloat& v) const { return upper_limit == v; }
  bool unordered(const IEEEFloat& v) const { return v.is_nan(); }
  bool measurable(const IEEEFloat& v) const { return !v.is_inf() && !v.is_nan(); }
  IEEEFloat minus(IEEEFloat a, const IEEEFloat& b) const { return a -= b; }
  // A refuted pivot beyond an unknown or infinite bound gains 1.
  void add_pivot_gain(const IEEEFloat& bound);
  bool linear_rate_at_least_binary() const;
  const Term_* make_lt(const Term_* a, const Term_* b) const { return make_fp_lt(a, b); }
  const Term_* make_le(const Term_* a, const Term_* b) const { return make_fp_le(a, b); }
  std::string number_to_str(const IEEEFloat& v) { return ieeefloat_to_str(v); }
};

extern template class IntervalOptSearch<FpOptSearch, IEEEFloat>;

}  // namespace zolt::opt

#endif
