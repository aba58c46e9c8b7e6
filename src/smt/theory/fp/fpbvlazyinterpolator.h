#ifndef ZOLT_FP_FPBVLAZYINTERPOLATOR_H
#define ZOLT_FP_FPBVLAZYINTERPOLATOR_H

// Interpolants of the conflicts of the lazy floating-point solver: first,
// when asked, by equality substitution over the conflict's literals, else
// by re-proving the conflict with a temporary interval search solver whose
// proof the interval interpolator turns into the interpolant.

#include "smt/dpll/theorysolver.h"
#include "smt/itp/interpolator.h"
#include "smt/terms/utils/exception.h"

#include <string>

namespace zolt {
class TermManager;
class TerminationTest;
namespace itp {
class TheoryAtomClassifier;
}
}  // namespace zolt

namespace zolt::fp {

class FpBvProof;

class FpLazyBvInterpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
    ~error() override;
  };

  FpLazyBvInterpolator(TermManager* mgr, bool eq_substitution_first, itp::Interpolator::Algorithm algorithm);
  ~FpLazyBvInterpolator();
  FpLazyBvInterpolator(const FpLazyBvInterpolator&) = delete;
  FpLazyBvInterpolator& operator=(const FpLazyBvInterpolator&) = delete;

  const Term_* get_interpolant(itp::TheoryAtomClassifier* classifier, FpBvProof* proof);
  // Null when substitution gives no shared formula.
  const Term_* get_eq_interpolant(FpBvProof* proof);
  const Term_* get_interval_interpolant(FpBvProof* proof);

  // The interval search of a query polls the solver's termination test.
  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }

  bool eq_substitution_first() const { return eq_first_; }
  itp::Interpolator::Algorithm algorithm() const { return algorithm_; }

 private:
  TermManager* mgr_;
  bool eq_first_;
  itp::Interpolator::Algorithm algorithm_;
  itp::TheoryAtomClassifier* classifier_ = nullptr;
  const TerminationTest* termination_test_ = nullptr;
};

}  // namespace zolt::fp

#endif
