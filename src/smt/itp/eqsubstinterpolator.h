#ifndef ZOLT_ITP_EQSUBSTINTERPOLATOR_H
#define ZOLT_ITP_EQSUBSTINTERPOLATOR_H

// Interpolation of a theory conflict by equality substitution: the
// constants of one side that its equalities make equal to a shared term are
// replaced by that term; when every literal of the side has thereby become
// shared, their conjunction (for the B side, its negation) interpolates.

#include "smt/dpll/theorysolver.h"

#include <vector>

namespace zolt::itp {

class TheoryAtomClassifier;

class EqSubstInterpolator {
 public:
  EqSubstInterpolator(TermManager* mgr, TheoryAtomClassifier* classifier) : term_manager(mgr), classifier(classifier) {}
  ~EqSubstInterpolator() {}

  // Null when neither side turns into a shared formula.
  const Term_* get_interpolant(const std::vector<TheoryLit>& a_lits, const std::vector<TheoryLit>& b_lits);
  // A shared formula implied by the literals, false when their equalities
  // contradict each other, else null.
  const Term_* inline_equalities(const std::vector<TheoryLit>& lits);
  bool check_good(const Term_* candidate, const std::vector<TheoryLit>& other_lits) const;
  bool as_constant(const Term_* t) const;

 private:
  TermManager* term_manager;
  TheoryAtomClassifier* classifier;
};

}  // namespace zolt::itp

#endif
