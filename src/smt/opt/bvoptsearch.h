#ifndef ZOLT_OPT_BVOPTSEARCH_H
#define ZOLT_OPT_BVOPTSEARCH_H

// The search of a bit-vector objective read as an unsigned or a signed
// number of its width. Bounds are exact integers; the two integers just
// outside the range stand for minus and plus infinity. The bit-vector
// solvers read the cost term and the preferred pattern through
// get_objective(), as the search's objective bits, to bias the engine's
// branching on the term's bits.

#include "smt/opt/intervaloptsearch.h"
#include "smt/terms/utils/numbers.h"

#include <string>

namespace zolt::opt {

class BvOptSearch : public IntervalOptSearch<BvOptSearch, QNumber> {
 public:
  struct BvObjectiveValue {
    const Term_* term = nullptr;
    QNumber value;
  };

  // objective must be a BvObjective.
  BvOptSearch(Environment* env, const Objective* objective);
  ~BvOptSearch() override;

  bool theory_solver_enabled() const override;
  using OptSearch::candidate_optimum_store;
  void candidate_optimum_store(const Term_* value) override;
  const Term_* value_to_term(api_code code, const Term_* inf, const Term_* eps) const override;

  // Hides the sort-independent objective of the base on purpose: the cost
  // term and its preferred bit pattern are what the bit-vector solvers read.
  virtual BvObjectiveValue get_objective() const;
  // The same, as the bit-vector solvers read it.
  std::optional<Bits> bv_objective_bits() const override;
  const BvObjective* get_bv_objective() const { return bv_objective; }
  using IntervalOptSearch::make_better_than;
  virtual const Term_* make_better_than(const QNumber& v) const;

  void update_error() { error = upper - lower; }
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

  void init();

  // The weight of upper in the pivot: bisection_ratio when minimising, its
  // complement when maximising.
  QNumber ratio;
  // The objective as a bit-vector objective (owned by the base).
  const BvObjective* bv_objective = nullptr;
  // The reading, the width and the two limits, copied from the objective.
  bool is_signed = false;
  uint64_t width = 0;
  QNumber lower_limit;
  QNumber upper_limit;
  // 0, and the gain of a step from an infinite side.
  const QNumber zero{0L};
  const QNumber one{1L};

 private:
  friend IntervalOptSearch;
  QNumber unset() const { return minimizing() ? upper_limit : lower_limit; }
  bool minus_infinite(const QNumber& v) const { return v == lower_limit; }
  bool plus_infinite(const QNumber& v) const { return v == upper_limit; }
  // A refuted pivot gains its distance from the bound, an open one too.
  void add_pivot_gain(const QNumber& bound) { unsat_gain += pivot_distance(bound); }
  bool linear_rate_at_least_binary() const;
  const Term_* make_lt(const Term_* a, const Term_* b) const { return make_bv_lt(a, b); }
  const Term_* make_le(const Term_* a, const Term_* b) const { return make_bv_le(a, b); }
};

extern template class IntervalOptSearch<BvOptSearch, QNumber>;

}  // namespace zolt::opt

#endif
