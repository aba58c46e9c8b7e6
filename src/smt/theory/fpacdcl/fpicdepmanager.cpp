// The watch index from tracked floating-point terms to the constraints of
// the interval search that mention them.

#include "smt/theory/fpacdcl/fpicdepmanager.h"

#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"
#include "smt/theory/fp/fpsolverhelpers.h"
#include "smt/theory/fpacdcl/fpicdomain.h"

namespace zolt::fp {

FpIntervalConstraintDepManager::FpIntervalConstraintDepManager(TermManager* mgr, FpIntervalDomain& d)
    : manager(mgr), domain(d) {}

void FpIntervalConstraintDepManager::register_constraint(FpConstraint const* c) {
  if (const auto* b = dynamic_cast<const FpBoundsConstraint*>(c)) {
    for (const FpBoundElement& e : *b) {
      deps[e.get_term()].push_back(c);
    }
    return;
  }
  const auto* l = dynamic_cast<const FpTLitConstraint*>(c);
  if (!l) {
    return;
  }
  DepVisitor v(this, c);
  TermVisitor<DepVisitor> walk(&v, true);
  walk.visit(tlit_atom(l->lit), true);
}

int FpIntervalConstraintDepManager::DepVisitor::visit(const Term_* t, bool entering) {
  if (!entering) {
    return 2;
  }
  // The terms a satisfiable check gives model values to: below them the
  // search keeps no intervals.
  if (is_terminal(manager->manager, t)) {
    manager->deps[t].push_back(constraint);
    return 1;
  }
  return 2;
}

}  // namespace zolt::fp
