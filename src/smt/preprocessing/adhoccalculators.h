#ifndef ZOLT_PREPROCESSING_ADHOCCALCULATORS_H
#define ZOLT_PREPROCESSING_ADHOCCALCULATORS_H

// The ad hoc calculators of model reconstruction: for a term the free coder
// replaced by a proxy, they give the term's unconstrained arguments values
// under which the term takes its proxy's value. One calculator per operator
// tag: equality, the Boolean connectives, if-then-else and the bit-vector
// operators.

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <string>

namespace zolt {

class ModelStore;
class FreeCoder;

namespace adhoccalculator {

class AdHocCalculator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  AdHocCalculator(TermManager* mgr, ModelStore* store, FreeCoder* coder) : mgr_(mgr), store_(store), coder_(coder) {}
  virtual ~AdHocCalculator() {}
  AdHocCalculator(const AdHocCalculator&) = delete;
  AdHocCalculator& operator=(const AdHocCalculator&) = delete;

  // Gives the free arguments of term values making term equal to value.
  virtual void operator()(const Term_* term, const Term_* value) = 0;

  // True for an argument whose value may be chosen (it is left as it is);
  // otherwise t is replaced by its value.
  bool is_free(const Term_*& t);
  // Records that t has the value value in the model under construction.
  void calculated_value(const Term_* t, const Term_* value);

 protected:
  TermManager* mgr_;
  ModelStore* store_;
  FreeCoder* coder_;
};

#define ZOLT_ADHOC_CALCULATOR(Name)                                  \
  class Name : public AdHocCalculator {                              \
   public:                                                           \
    using AdHocCalculator::AdHocCalculator;                          \
    void operator()(const Term_* term, const Term_* value) override; \
  };

ZOLT_ADHOC_CALCULATOR(AndAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(OrAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(NotAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(IffAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(IteAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVConcatAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVSelectAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVNotAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVAndAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVOrAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVXorAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVUltAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVSltAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVUleAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVSleAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVCompAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVNegAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVAddAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVSubAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVMulAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVUdivAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVSdivAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVUremAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVSremAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVLslAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVLsrAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVAsrAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVRolAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVRorAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVZextAdHocCalculator)
ZOLT_ADHOC_CALCULATOR(BVSextAdHocCalculator)

#undef ZOLT_ADHOC_CALCULATOR

// Equality also keeps the member reserved for array witnesses.
class EqAdHocCalculator : public AdHocCalculator {
 public:
  using AdHocCalculator::AdHocCalculator;
  void operator()(const Term_* term, const Term_* value) override;
  // Looks at the index and element sorts of an array-sorted term; builds
  // nothing yet, since arrays are refused.
  void create_witness(const Term_* t, const Term_* value);
};

}  // namespace adhoccalculator
}  // namespace zolt

#endif
