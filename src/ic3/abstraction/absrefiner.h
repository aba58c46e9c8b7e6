#ifndef ZOLT_IC3_ABSREFINER_H
#define ZOLT_IC3_ABSREFINER_H

// What the provers over an implicit predicate abstraction ask of its
// refiner, the object that keeps the predicates: the initial predicates,
// and whether an abstract counterexample is real or which new predicates
// rule it out. The solver factory makes the refiner.

#include "smt/dpll/theorysolver.h"
#include "smt/terms/term.h"

#include <vector>

namespace zolt::ic3 {

class AbsRefiner {
 public:
  using Trace = std::vector<std::vector<TheoryLit>>;

  AbsRefiner() = default;
  AbsRefiner(const AbsRefiner&) = delete;
  AbsRefiner& operator=(const AbsRefiner&) = delete;
  virtual ~AbsRefiner() = default;

  // Takes the model's initial and transition formulas and the property.
  virtual void initialize(const Term_* property) = 0;
  // The predicates the abstraction starts with.
  virtual const std::vector<const Term_*>& get_initial_predicates() = 0;
  // An abstract counterexample, one cube of predicate literals per step:
  // true when it is spurious and new predicates were found (then listed
  // by get_new_predicates), false when it is real (then stored).
  virtual bool refine(const Trace& cex) = 0;
  virtual const std::vector<const Term_*>& get_new_predicates() = 0;
  // The stored concrete counterexample: -1 after filling out, -2 without
  // one (out is then left alone).
  virtual int get_counterexample_trace(Trace& out) = 0;
  // Whether Boolean variables count as predicates.
  virtual void set_abstract_bool_vars(bool yes) = 0;
};

}  // namespace zolt::ic3

#endif
