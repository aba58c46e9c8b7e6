#ifndef ZOLT_DPLL_SEARCHOBJECTIVE_H
#define ZOLT_DPLL_SEARCHOBJECTIVE_H

// The objective of an optimising search as the theory solvers see it: the
// term whose bits the search would have take a pattern, and that pattern,
// so that a solver owning those bits can lean the engine toward them. The
// searches sit above the theories and implement it.

#include "smt/terms/term.h"
#include "smt/terms/utils/numbers.h"

#include <optional>

namespace zolt {

class SearchObjective {
 public:
  struct Bits {
    const Term_* term = nullptr;
    QNumber value;
  };

  virtual ~SearchObjective() = default;
  // The cost term of a bit-vector objective and its preferred pattern;
  // nothing for an objective of another sort.
  virtual std::optional<Bits> bv_objective_bits() const { return std::nullopt; }
  // The cost term of a floating-point objective and the pattern of its
  // target; nothing for an objective of another sort.
  virtual std::optional<Bits> fp_objective_bits() const { return std::nullopt; }
};

}  // namespace zolt

#endif
