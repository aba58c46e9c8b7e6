#ifndef ZOLT_FPACDCL_FPICDEDUCTION_H
#define ZOLT_FPACDCL_FPICDEDUCTION_H

// Deduction of the interval search: one propagation pass of a constraint
// over the trail's intervals, whose moved ends of variable-like terms become
// new bound elements.

#include "smt/terms/utils/logger.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpicp.h"
#include "smt/theory/fpacdcl/fpictrail.h"

#include <vector>

namespace zolt::fp {

class FpIntervalDeductionManager {
 public:
  FpIntervalDeductionManager(Logger* logger, FpIntervalDomain& domain, int single_propagation_limit);
  ~FpIntervalDeductionManager();
  FpIntervalDeductionManager(const FpIntervalDeductionManager&) = delete;
  FpIntervalDeductionManager& operator=(const FpIntervalDeductionManager&) = delete;

  // The engine counts into s from now on; deduce counts its calls there.
  void set_stats(FpIcp::stats& s);
  void set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode);

  bool is_unit(FpBoundsTrail& trail, const FpConstraint* c);
  // False on a conflict of c with the trail (out untouched); otherwise out
  // holds the new bounds, a lower bound before the upper one of its term.
  bool deduce(FpBoundsTrail& trail, const FpConstraint* c, std::vector<const FpBoundElement*>& out);

  FpIcp& engine() { return icp; }

 private:
  [[maybe_unused]] Logger* logger;  // handed to the engine, kept for the owner
  FpIntervalDomain& domain;
  FpIcp icp;
  FpIcp::stats* stats;
};

}  // namespace zolt::fp

#endif
