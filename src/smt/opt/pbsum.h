#ifndef ZOLT_OPT_PBSUM_H
#define ZOLT_OPT_PBSUM_H

// A pseudo-Boolean sum: a numeric constant that equals, in every model, the
// total weight of its soft formulas whose labels are false. The base checks
// each soft formula, gives it its label, and keeps the soft-clause list and
// the bounds of the sum across backtrack points. The simple sum gives every
// soft formula a weight variable; the composite sum counts the violated
// soft formulas of each weight in counting circuits. What never changes
// once made (labels, weight variables, counter cells) is asserted where
// the soft formula arrives; the tie of the sum constant to the current
// soft formulas is only handed out, for the manager's definitions frame.

#include "smt/opt/pbcircuit.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zolt {

class TermManager;
class Term_;
class Type;

namespace opt {

class OptEnvironment;

class PBSum {
 public:
  using SoftClause = std::pair<const Term_*, const Term_*>;  // (label, weight)
  using SoftClauses = std::vector<SoftClause>;

  PBSum(OptEnvironment* env, const Term_* sum_term);
  virtual ~PBSum();
  PBSum(const PBSum&) = delete;
  PBSum& operator=(const PBSum&) = delete;

  virtual bool is_empty() const = 0;
  virtual void push();
  virtual void assert_soft_formula(const Term_* formula, const Term_* weight) = 0;
  virtual void pop();
  // The formula that ties the sum constant to the current soft formulas.
  virtual bool has_pending_push(const Term_*& out) = 0;
  virtual bool has_pending_assumptions(const std::vector<TheoryLit>& assumptions) = 0;
  virtual const Term_* get_lower() const { return lower; }
  virtual const Term_* get_upper() const { return upper; }
  virtual SoftClauses::const_iterator begin() const { return soft_clauses.begin(); }
  virtual SoftClauses::const_iterator end() const { return soft_clauses.end(); }
  virtual SoftClauses::const_reverse_iterator rbegin() const { return soft_clauses.rbegin(); }
  virtual SoftClauses::const_reverse_iterator rend() const { return soft_clauses.rend(); }

  const Term_* get_sum_term() const { return sum_term; }
  const Type* get_sum_type() const { return sum_type; }

 protected:
  // Checks the soft formula and makes its label and weight variable; false
  // (nothing made, nothing recorded) for a zero weight or a true formula.
  virtual bool do_assert_soft_formula(const Term_* formula, const Term_* weight, const Term_*& label,
                                      const Term_*& neg_label, const Term_*& weight_var, const Term_*& definition);
  virtual void do_push_soft_clause(const SoftClause& clause);
  virtual void do_pop_soft_clause(const SoftClause& clause);
  virtual void do_check_clause_type(const Term_* formula);
  virtual void do_check_weight_type(const Term_* weight);
  virtual bool is_zero_weight(const Term_* weight);
  virtual bool is_negative_weight(const Term_* weight);
  virtual bool is_positive_weight(const Term_* weight);

  bool is_true(const Term_* t) const;
  bool is_false(const Term_* t) const;

  OptEnvironment* env;
  TermManager* term_manager;
  const Term_* zero;
  const Term_* minus_one;
  const Term_* sum_term;
  const Type* sum_type;
  SoftClauses soft_clauses;
  std::vector<uint64_t> push_points;
  bool clause_is_label;
  bool label_iff_clause;
  bool prefer_labels;
  const Term_* lower;
  const Term_* upper;
};

class PBSimpleSum : public PBSum {
 public:
  PBSimpleSum(OptEnvironment* env, const Term_* sum_term);

  bool is_empty() const override { return weight_sum == nullptr; }
  void push() override;
  void assert_soft_formula(const Term_* formula, const Term_* weight) override;
  void pop() override;
  bool has_pending_push(const Term_*& out) override;
  bool has_pending_assumptions(const std::vector<TheoryLit>& assumptions) override;

 private:
  const Term_* weight_sum = nullptr;
  std::vector<const Term_*> saved_sums;
  bool one_sided;
  bool range_bounds;
  bool exclusion_hint;
};

class PBCompositeSum : public PBSum {
 public:
  // A sequential counter takes at most this many soft formulas: its cells
  // grow with the square of them.
  static constexpr uint64_t kMaxSeqCounterInputs = 1024;

  PBCompositeSum(OptEnvironment* env, const Term_* sum_term);
  ~PBCompositeSum() override;

  bool is_empty() const override { return circuit_sum == nullptr; }
  void push() override;
  void assert_soft_formula(const Term_* formula, const Term_* weight) override;
  void pop() override;
  bool has_pending_push(const Term_*& out) override;
  bool has_pending_assumptions(const std::vector<TheoryLit>& assumptions) override;

  // The circuits of one weight, oldest first (none for a weight not seen).
  const std::vector<std::unique_ptr<Circuit>>* circuits_of(const Term_* weight) const;

 protected:
  void do_push_soft_clause(const SoftClause& clause) override;
  void do_pop_soft_clause(const SoftClause& clause) override;
  virtual Circuit* new_circuit(const Term_* weight);

  // The most inputs a sequential counter takes (kMaxSeqCounterInputs).
  uint64_t max_seq_counter_inputs = kMaxSeqCounterInputs;

 private:
  // The circuit that takes the next soft formula of weight, or null when
  // a new one is due.
  Circuit* open_circuit(const Term_* weight);

  // In the order the weights first came.
  std::vector<std::pair<const Term_*, std::vector<std::unique_ptr<Circuit>>>> circuits;
  const Term_* circuit_sum = nullptr;
  std::vector<const Term_*> saved_sums;
  int32_t circuit_kind;
  int64_t max_circuit_size;
  bool bounded;
};

}  // namespace opt
}  // namespace zolt

#endif
