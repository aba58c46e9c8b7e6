#ifndef ZOLT_OPT_PBMANAGER_H
#define ZOLT_OPT_PBMANAGER_H

// The keeper of the pseudo-Boolean sums of soft formulas. This program has
// no sums yet: the manager asserts no definitions, and a soft formula is
// refused with "unimplemented: soft formulas".

#include "smt/opt/optengine.h"

#include <string>

namespace zolt {

class Term_;

namespace opt {

class OptEnvironment;

class PBManager : public OptNotify {
 public:
  explicit PBManager(OptEnvironment*) {}

  // Asserts the current definitions of the sums before a check.
  void push() {}
  void reset() {}
  void assert_soft_formula(const Term_* formula, const Term_* weight, const std::string& id);
};

}  // namespace opt
}  // namespace zolt

#endif
