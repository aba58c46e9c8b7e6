// Interpolation of lazy floating-point conflicts: equality substitution,
// and the interval search re-proving the conflict for its proof.

#include "smt/theory/fp/fpbvlazyinterpolator.h"

#include "smt/terms/utils/configuration.h"
#include "smt/itp/eqsubstinterpolator.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/fp/fpbvlazysolver.h"
#include "smt/theory/fpacdcl/fpicacdclsolver.h"

#include <memory>
#include <vector>

namespace zolt::fp {

// Turns an unsatisfiable set of floating-point literals into an interpolant. get_interpolant
// stores the classifier, which both routes read, so it is the entry to use. The substitution route
// runs only when asked for, and a null from it leads on to the interval search. That search either
// yields an interpolant or throws, so a caller of get_interpolant gets no null.
FpLazyBvInterpolator::error::~error() = default;

FpLazyBvInterpolator::FpLazyBvInterpolator(TermManager* mgr, bool eq_substitution_first,
                                           itp::Interpolator::Algorithm algorithm)
    : mgr_(mgr), eq_first_(eq_substitution_first), algorithm_(algorithm) {}

FpLazyBvInterpolator::~FpLazyBvInterpolator() = default;

const Term_* FpLazyBvInterpolator::get_interpolant(itp::TheoryAtomClassifier* classifier, FpBvProof* proof) {
  classifier_ = classifier;
  if (eq_first_) {
    if (const Term_* r = get_eq_interpolant(proof)) {
      return r;
    }
  }
  return get_interval_interpolant(proof);
}

const Term_* FpLazyBvInterpolator::get_eq_interpolant(FpBvProof* proof) {
  itp::EqSubstInterpolator eq(mgr_, classifier_);
  std::vector<TheoryLit> a_lits, b_lits;
  for (TheoryLit l : proof->lits) {
    const int s = classifier_->classify_atom(tlit_atom(l));
    if (s == itp::A_LOCAL) {
      a_lits.push_back(l);
    } else if (s == itp::B_LOCAL || s == itp::AB_COMMON) {
      // Shared literals go to the B side. A literal with any other status ends the whole query by
      // exception, without a try of the interval search.
      b_lits.push_back(l);
    } else {
      throw error("bad status hyp");
    }
  }
  return eq.get_interpolant(a_lits, b_lits);
}

const Term_* FpLazyBvInterpolator::get_interval_interpolant(FpBvProof* proof) {
  // The configuration and the solver die with this call on every path, the
  // failed ones included.
  auto config = std::make_unique<Configuration>();
  config->proof_generation = true;
  config->interpolation = true;
  config->theory.fp.mode = 2;
  // Only even modes are passed on: an outer mode 3 arrives here as SYMMETRIC and becomes 2.
  config->theory.fp.interpolation_mode = algorithm_ == itp::Interpolator::SYMMETRIC        ? 2
                                         : algorithm_ == itp::Interpolator::MCMILLAN_PRIME ? 4
                                                                                           : 0;
  config->theory.fp.acdcl_single_propagation_limit = 100;
  auto solver = std::make_unique<FpAcdclSolver>(&config->theory.fp, mgr_);
  if (termination_test_) {
    solver->set_termination_test(termination_test_);
  }
  for (TheoryLit l : proof->lits) {
    solver->tell_atom(tlit_atom(l));
    solver->assume(l);
  }
  // A true result means the search could not refute the literals, so there is no proof to
  // interpolate.
  if (solver->check(false)) {
    throw error("Impossible to get an unsat proof with ACDCL");
  }
  // Declared after the solver, so the held proof is let go before the solver is destroyed.
  proof::Held<proof::Proof> conflict(solver->get_conflict_proof());
  if (conflict) {
    if (const Term_* itp = solver->get_theory_interpolant(classifier_, conflict.get())) {
      return itp;
    }
  }
  throw error("Impossible to get an interpolant with ACDCL");
}

}  // namespace zolt::fp
