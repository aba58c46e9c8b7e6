#ifndef ZOLT_NA_LINUTILS_H
#define ZOLT_NA_LINUTILS_H

// Values of terms in the current model of the linear abstraction, as the
// lemma makers of the non-linear solvers read them: the evaluator interface
// and the evaluator over the linear-arithmetic solver's model, which caches
// every answer (misses included) until it is reset.

#include "smt/dpll/dpllclause.h"
#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"
#include "smt/theory/la/linearterm.h"

#include <optional>

namespace zolt {

class TermManager;
class LaSolverInterface;

namespace na {

// A relation of a comparison: less than, less or equal, equal, not equal,
// greater or equal, greater than (the linear solver's own codes 0 to 5).
using Relation = la::LinearTerm::op;

class ModelEvaluator {
 public:
  virtual ~ModelEvaluator();
  // Forgets everything learned about the current model.
  virtual void reset() = 0;
  // The rational value of t in the current model; false when it has none.
  virtual bool get_model(const Term_* t, QNumber& value) = 0;
  // Whether a rel b holds in the current model (on absolute values when
  // asked); l_Undef when either side has no value.
  virtual lbool cmp_model(const Term_* a, const Term_* b, Relation rel, bool absolute) = 0;
};

class LinearModelEvaluator : public ModelEvaluator {
 public:
  LinearModelEvaluator(TermManager* mgr, LaSolverInterface* la);
  ~LinearModelEvaluator() override;
  LinearModelEvaluator(const LinearModelEvaluator&) = delete;
  LinearModelEvaluator& operator=(const LinearModelEvaluator&) = delete;

  void reset() override;
  bool get_model(const Term_* t, QNumber& value) override;
  lbool cmp_model(const Term_* a, const Term_* b, Relation rel, bool absolute) override;

 protected:
  TermManager* mgr_;
  LaSolverInterface* la_;
  // Per term its value, or no value: the term has none in this model.
  hsh::HashMap<const Term_*, std::optional<QNumber>> cache_;
};

}  // namespace na
}  // namespace zolt

#endif
