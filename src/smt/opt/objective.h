#ifndef ZOLT_OPT_OBJECTIVE_H
#define ZOLT_OPT_OBJECTIVE_H

// What one objective search optimises: the direction, the term the user
// gave, the term that stands for it in formulas and its definition, and
// for bit-vector and floating-point sorts the facts about the sort that
// the searches and the bit-search engines read.

#include "smt/terms/utils/numbers.h"
#include "smt/terms/utils/ieeefloat.h"

#include <cstdint>

namespace zolt {

class Term_;

namespace opt {

class Objective {
 public:
  enum goal : int32_t { GOAL_MINIMIZE = 0, GOAL_MAXIMIZE = 1 };

  Objective(enum goal g, const Term_* term, const Term_* cost_term, const Term_* definition)
      : goal(g), term(term), cost_term(cost_term), definition(definition) {}
  virtual ~Objective();
  Objective(const Objective&) = delete;
  Objective& operator=(const Objective&) = delete;

  const enum goal goal;
  const Term_* const term;
  const Term_* const cost_term;
  const Term_* const definition;
};

// Integer and real objectives.
class LaObjective : public Objective {
 public:
  using Objective::Objective;
  ~LaObjective() override;
};

class FpObjective : public Objective {
 public:
  // The limits are the two infinities of the format, whatever the goal.
  FpObjective(enum goal g, const Term_* term, const Term_* cost_term, const Term_* definition,
              const IEEEFloat::format& format, const QNumber& target_bits);
  ~FpObjective() override;

  const IEEEFloat::format format;
  const IEEEFloat lower_limit;
  const IEEEFloat upper_limit;
  // The pattern of the finite value of largest magnitude in the goal's
  // direction.
  const QNumber target_bits;
};

class BvObjective : public Objective {
 public:
  BvObjective(enum goal g, const Term_* term, const Term_* cost_term, const Term_* definition, bool is_signed,
              uint64_t width, const QNumber& lower_limit, const QNumber& upper_limit, const QNumber& target_bits);
  ~BvObjective() override;

  const bool is_signed;
  const uint64_t width;
  // One below the least and one above the greatest value of the sort.
  const QNumber lower_limit;
  const QNumber upper_limit;
  // The best value of the sort for the goal as a width-bit pattern.
  const QNumber target_bits;
};

}  // namespace opt
}  // namespace zolt

#endif
