#ifndef ZOLT_DPLL_MAXSATINTERFACE_H
#define ZOLT_DPLL_MAXSATINTERFACE_H

// The outside MaxSAT solver that an application hands to an optimising
// instance for lemma lifting. Clauses pass as zero-terminated arrays of
// 32-bit integers: the engine's variable v is v + 1, its negation -(v + 1).
// An array is valid only during the call.

#include <cstdint>

namespace zolt::dpll {

class MaxSatInterface {
 public:
  virtual ~MaxSatInterface() = default;
  // A soft clause of weight (at least 0): the solver minimises the total
  // weight of the soft clauses its model falsifies.
  virtual void add_soft_clause(const int32_t* clause, int64_t weight) = 0;
  // A hard clause; permanent for the problem's clauses and lifted theory
  // lemmas, not for the engine's learnt clauses.
  virtual void add_clause(const int32_t* clause, bool permanent) = 0;
  // The least weight over the models of the hard clauses, or a negative
  // value when they have none; model_value then reads the optimal model.
  virtual int64_t solve() = 0;
  // Greater than 0 when the variable (v + 1) is true in the last model.
  virtual int model_value(int32_t variable) = 0;
};

}  // namespace zolt::dpll

#endif
