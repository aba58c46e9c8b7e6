// Deduction: runs one single-mode propagation pass and turns what it moved
// into bound elements of the domain.

#include "smt/theory/fpacdcl/fpicdeduction.h"

#include "smt/terms/termmanager.h"

namespace zolt::fp {

// Until set_stats is called, stats is null and deduce counts nothing.
FpIntervalDeductionManager::FpIntervalDeductionManager(Logger* l, FpIntervalDomain& d, int single_propagation_limit)
    : logger(l), domain(d), icp(l, d, true, 1), stats(nullptr) {
  icp.set_single_propoagation_limit(single_propagation_limit);
}

FpIntervalDeductionManager::~FpIntervalDeductionManager() = default;

void FpIntervalDeductionManager::set_stats(FpIcp::stats& s) {
  icp.stats_ptr = &s;
  stats = &s;
}

void FpIntervalDeductionManager::set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode) {
  icp.set_rounding_value(rm, mode);
}

// A conflict already on the trail makes the answer false without asking the engine.
bool FpIntervalDeductionManager::is_unit(FpBoundsTrail& trail, const FpConstraint* c) {
  if (trail.conflict_term) {
    return false;
  }
  return icp.is_unit(trail.values, c);
}

bool FpIntervalDeductionManager::deduce(FpBoundsTrail& trail, const FpConstraint* c,
                                        std::vector<const FpBoundElement*>& out) {
  // Counted before the conflict test, so calls that give up at once are included.
  if (stats) {
    ++stats->calls;
  }
  if (trail.conflict_term) {
    return false;
  }
  if (!icp.check_sat(trail.values, c, 1, true)) {
    return false;
  }
  // Cleared only after the pass has succeeded; clearing earlier would break the promise to leave
  // out untouched on a conflict.
  out.clear();
  TermManager* mgr = domain.mgr;
  for (const auto& [t, w] : icp.local_values) {
    // Only variable-like terms get bounds of their own; numerals never do.
    if (!is_leaf(mgr, t) && !(t->get_arity() == 0)) {
      continue;
    }
    if (mgr->is_number(t->get_symbol())) {
      continue;
    }
    // The pass's intervals in local_values are compared end by end with the trail's. With [0, 8]
    // on the trail and [2, 8] from the pass, only t >= 2 is made. True with an empty out means
    // that no end of a variable-like term moved.
    const FpValueInterval& r = trail.get_interval(t);
    if (!(IEEEFloat::Packed(w.low()) == IEEEFloat::Packed(r.low()))) {
      out.push_back(domain.new_element(t, true, w.low()));
    }
    if (!(IEEEFloat::Packed(w.high()) == IEEEFloat::Packed(r.high()))) {
      out.push_back(domain.new_element(t, false, w.high()));
    }
  }
  return true;
}

}  // namespace zolt::fp
