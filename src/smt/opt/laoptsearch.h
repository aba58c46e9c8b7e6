#ifndef ZOLT_OPT_LAOPTSEARCH_H
#define ZOLT_OPT_LAOPTSEARCH_H

// The search of an integer or real objective. Values are delta-rationals,
// so a strict optimum (c + epsilon) and an unbounded one are exact. Pivots
// of binary steps lie between the bounds (rounded for integer objectives,
// probing an open side by factors of ten); the adaptive strategy compares
// the progress per conflict of both kinds of step; every model is checked
// against the value it claims, within a tolerance scaled to the interval.

#include "smt/opt/optsearch.h"
#include "smt/theory/la/deltanumber.h"

#include <string>
#include <vector>

namespace zolt::opt {

class LaOptSearch : public OptSearch {
 public:
  enum ValueSource { SRC_MODEL = 0, SRC_THEORY = 1, SRC_THEORY_BOUNDED = 2, SRC_CANDIDATE = 3 };

  LaOptSearch(Environment* env, const Objective* objective);
  ~LaOptSearch() override;

  void reset() override;
  bool search_should_continue() const override;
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

  virtual const LaObjective* get_objective() const { return la_objective; }
  virtual void candidate_optimum_store(const la::DNumber& value);
  virtual void candidate_optimum_store(const Term_* value, ValueSource src);
  virtual void candidate_optimum_store(const la::DNumber& value, ValueSource src);
  virtual bool candidate_optimum_is_unbounded();
  virtual void uflira_optimum_store();
  // Only for finite values.
  virtual const Term_* make_better_than(const la::DNumber& v) const;
  virtual bool nira_requires_binary_step();
  virtual bool check_model_is_good_for(const la::DNumber& v) const;
  virtual la::DNumber get_scaled_model_eps(const la::DNumber& a, const la::DNumber& b) const;

  void update_error();
  la::DNumber get_opt_value() const { return last_value; }
  std::string number_to_str(const la::DNumber& v);

 protected:
  bool compute_pivot() override;
  bool abs_threshold_condition() const override;
  const Term_* make_better_than_optvalue(bool previous) const override;
  const Term_* make_better_than_pivot(bool previous) const override;
  bool adaptive_heuristic_requires_linear_step() const override;
  std::string log_additional_info() override;

  void init();
  bool minimizing() const { return la_objective->goal == Objective::GOAL_MINIMIZE; }
  bool maximizing() const { return la_objective->goal == Objective::GOAL_MAXIMIZE; }
  bool integer_objective() const;
  // The infinity that marks a value of the goal as not set.
  const la::DNumber& worst() const;
  const la::DNumber& value(api_code code) const;
  // The rational value of the objective's term (model_term: of its cost
  // term) in the search's model; raises when it is not a numeral.
  QNumber model_value(bool model_term, const Term_** term = nullptr) const;
  void move_bound_to_last_value();

  struct Solution {
    la::DNumber value;
    bool good;
  };

  la::DNumber candidate;
  la::DNumber last_value;
  std::vector<Solution> solutions;
  la::DNumber lower;
  la::DNumber upper;
  QNumber ratio;
  la::DNumber pivot;
  QNumber inf_bound;
  QNumber eps_base;
  la::DNumber threshold;
  bool threshold_active = false;
  la::DNumber error;
  la::DNumber lin_gain;
  la::DNumber bin_gain;
  la::DNumber unsat_gain;
  la::DNumber uflira_optimum;
  const LaObjective* la_objective = nullptr;
  const la::DNumber zero;
  const la::DNumber one;
};

}  // namespace zolt::opt

#endif
