#ifndef ZOLT_OPT_LAOPTSEARCH_H
#define ZOLT_OPT_LAOPTSEARCH_H

// The search of an integer or real objective. Values are delta-rationals,
// so a strict optimum (c + epsilon) and an unbounded one are exact. Pivots
// of binary steps lie between the bounds (rounded for integer objectives,
// probing an open side by factors of ten); the adaptive strategy compares
// the progress per conflict of both kinds of step; every model is checked
// against the value it claims, within a tolerance scaled to the interval.

#include "smt/opt/intervaloptsearch.h"
#include "smt/theory/la/deltanumber.h"

#include <string>

namespace zolt::opt {

// An accepted value of an arithmetic search, and whether its model attains
// it (good) or only comes within the tolerance of a strict or unbounded
// value it cannot attain.
struct LaSolution {
  la::DNumber value;
  bool good;
};

class LaOptSearch : public IntervalOptSearch<LaOptSearch, la::DNumber, LaSolution> {
 public:
  enum ValueSource { SRC_MODEL = 0, SRC_THEORY = 1, SRC_THEORY_BOUNDED = 2, SRC_CANDIDATE = 3 };
  using Solution = LaSolution;

  LaOptSearch(Environment* env, const Objective* objective);
  ~LaOptSearch() override;

  bool search_should_continue() const override;
  bool theory_solver_enabled() const override;
  search_step search_propose_next_step() override;
  void search_step_sat(bool rebuild) override;
  using OptSearch::candidate_optimum_store;
  void candidate_optimum_store(const Term_* value) override;
  bool value_is_unbounded(api_code code) const override { return value(code).is_inf(); }
  bool value_is_strict(api_code code) const override;
  int value_get_epsilon(api_code code) const override;
  const Term_* value_to_term(api_code code, const Term_* inf, const Term_* eps) const override;

  virtual const LaObjective* get_objective() const { return la_objective; }
  virtual void candidate_optimum_store(const la::DNumber& value);
  virtual void candidate_optimum_store(const Term_* value, ValueSource src);
  virtual void candidate_optimum_store(const la::DNumber& value, ValueSource src);
  virtual bool candidate_optimum_is_unbounded();
  virtual void uflira_optimum_store();
  // Only for finite values.
  using IntervalOptSearch::make_better_than;
  virtual const Term_* make_better_than(const la::DNumber& v) const;
  virtual bool nira_requires_binary_step();
  virtual bool check_model_is_good_for(const la::DNumber& v) const;
  virtual la::DNumber get_scaled_model_eps(const la::DNumber& a, const la::DNumber& b) const;

  void update_error();
  la::DNumber get_opt_value() const { return last_value; }
  std::string number_to_str(const la::DNumber& v);

 protected:
  bool compute_pivot() override;
  const Term_* make_better_than_optvalue(bool previous) const override;
  const Term_* make_better_than_pivot(bool previous) const override;
  std::string log_additional_info() override;

  void init();
  bool integer_objective() const;
  // The infinity that marks a value of the goal as not set.
  const la::DNumber& worst() const;
  // The rational value of the objective's term (model_term: of its cost
  // term) in the search's model; raises when it is not a numeral.
  QNumber model_value(bool model_term, const Term_** term = nullptr) const;

  // The weight of upper in the pivot: bisection_ratio when minimising, its
  // complement when maximising.
  QNumber ratio;
  // The finite number that stands for an infinity against a model or a
  // term (10^inf_digits), and the tolerance of a strict value before it is
  // scaled to the interval (10^-eps_digits).
  QNumber inf_bound;
  QNumber eps_base;
  // The optimum the arithmetic solver itself reported; worst() when none.
  la::DNumber uflira_optimum;
  // The objective as an arithmetic objective (owned by the base).
  const LaObjective* la_objective = nullptr;
  // 0, and the gain of a step from an infinite side.
  const la::DNumber zero;
  const la::DNumber one;

 private:
  friend IntervalOptSearch;
  const la::DNumber& unset() const { return worst(); }
  bool minus_infinite(const la::DNumber& v) const { return v.is_minus_inf(); }
  bool plus_infinite(const la::DNumber& v) const { return v.is_plus_inf(); }
  bool less(const la::DNumber& a, const la::DNumber& b) const { return la::cmp(a, b) < 0; }
  bool at_most(const la::DNumber& a, const la::DNumber& b) const { return la::cmp(a, b) <= 0; }
  // A refuted pivot beyond an infinite bound gains nothing measurable.
  void add_pivot_gain(const la::DNumber& bound) {
    if (!bound.is_inf()) {
      unsat_gain += pivot_distance(bound);
    }
  }
  bool linear_rate_at_least_binary() const;
  const Term_* make_lt(const Term_* a, const Term_* b) const;
  const Term_* make_le(const Term_* a, const Term_* b) const;
};

extern template class IntervalOptSearch<LaOptSearch, la::DNumber, LaSolution>;

}  // namespace zolt::opt

#endif
