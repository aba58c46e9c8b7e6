#ifndef ZOLT_OPT_BVOPTSEARCH_H
#define ZOLT_OPT_BVOPTSEARCH_H

// The search of a bit-vector objective read as an unsigned or a signed
// number of its width. Bounds are exact integers; the two integers just
// outside the range stand for minus and plus infinity. The bit-vector
// solvers read the cost term and the preferred pattern through
// get_objective() to bias the engine's branching on the term's bits.

#include "smt/opt/optsearch.h"
#include "smt/terms/utils/numbers.h"

#include <string>
#include <vector>

namespace zolt::opt {

class BvOptSearch : public OptSearch {
 public:
  struct BvObjectiveValue {
    const Term_* term = nullptr;
    QNumber value;
  };

  // objective must be a BvObjective.
  BvOptSearch(Environment* env, const Objective* objective);
  ~BvOptSearch() override;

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

  // Hides the sort-independent objective of the base on purpose: the cost
  // term and its preferred bit pattern are what the bit-vector solvers read.
  virtual BvObjectiveValue get_objective() const;
  const BvObjective* get_bv_objective() const { return bv_objective; }
  virtual const Term_* make_better_than(const QNumber& v) const;

  void update_error();
  // The width-bit constant of an integer, taken modulo 2^w.
  const Term_* make_bv_number(const QNumber& value, unsigned long w) const;
  const Term_* make_bv_lt(const Term_* a, const Term_* b) const;
  const Term_* make_bv_le(const Term_* a, const Term_* b) const;
  std::string number_to_str(const QNumber& value);

  const QNumber& get_lower() const { return lower; }
  const QNumber& get_upper() const { return upper; }
  const QNumber& get_pivot() const { return pivot; }
  const QNumber& get_candidate() const { return candidate; }
  const QNumber& get_last_value() const { return last_value; }

 protected:
  bool compute_pivot() override;
  bool abs_threshold_condition() const override;
  const Term_* make_better_than_optvalue(bool previous) const override;
  const Term_* make_better_than_pivot(bool previous) const override;
  bool adaptive_heuristic_requires_linear_step() const override;

  void init();
  bool minimizing() const;
  const QNumber& value(api_code code) const;

  QNumber candidate;
  QNumber last_value;
  std::vector<QNumber> solutions;
  QNumber lower;
  QNumber upper;
  QNumber ratio;
  QNumber pivot;
  bool threshold_active = false;
  QNumber threshold;
  QNumber error;
  QNumber lin_gain;
  QNumber bin_gain;
  QNumber unsat_gain;
  const BvObjective* bv_objective = nullptr;
  bool is_signed = false;
  uint64_t width = 0;
  QNumber lower_limit;
  QNumber upper_limit;
};

}  // namespace zolt::opt

#endif
