#ifndef ZOLT_FPACDCL_FPICDEPMANAGER_H
#define ZOLT_FPACDCL_FPICDEPMANAGER_H

// The watch index of the interval search: for every tracked term, the
// constraints that mention it, propagated again when a new bound of the term
// reaches the trail.

#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt {

class TermManager;

namespace fp {

class FpConstraint;
class FpIntervalDomain;

class FpIntervalConstraintDepManager {
 public:
  FpIntervalConstraintDepManager(TermManager* mgr, FpIntervalDomain& domain);
  FpIntervalConstraintDepManager(const FpIntervalConstraintDepManager&) = delete;
  FpIntervalConstraintDepManager& operator=(const FpIntervalConstraintDepManager&) = delete;

  // Lists c under each term it depends on: a bounds constraint under the
  // terms of its elements (once per element), a literal under the tracked
  // terms of its atom (once each), never below a tracked term.
  void register_constraint(FpConstraint const* c);

  // The callback of the walk over a literal's atom.
  class DepVisitor {
   public:
    DepVisitor(FpIntervalConstraintDepManager* m, FpConstraint const* c) : manager(m), constraint(c) {}
    int visit(const Term_* t, bool entering);

   private:
    FpIntervalConstraintDepManager* manager;
    FpConstraint const* constraint;
  };

  TermManager* const manager;
  FpIntervalDomain& domain;
  hsh::HashMap<const Term_*, std::vector<FpConstraint const*>> deps;
};

}  // namespace fp
}  // namespace zolt

#endif
