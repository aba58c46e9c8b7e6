#ifndef ZOLT_IC3_MODELMANAGER_H
#define ZOLT_IC3_MODELMANAGER_H

// What the IC3 engine keeps of a model beside its formulas: the property
// record, and the collectors that find the variables and the applications
// of uninterpreted functions in a formula.

#include "smt/dpll/dpllclause.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/varscollector.h"

#include <vector>

namespace zolt::ic3 {

// One property of a model with what the provers found about it.
struct Property {
  enum kind { INVARIANT = 0, LIVE = 1 };

  Property(const Term_* formula, kind k) : formula(formula), type(k) {}

  const Term_* formula;
  kind type;
  // l_True holds, l_False violated, l_Undef not decided yet.
  lbool status = l_Undef;
  // The invariant (clauses, each the negation of a cube) or the
  // counterexample (one cube per step) that decided the property.
  std::vector<std::vector<TheoryLit>> witness;
  // The step the last step of a lasso loops back to; -1 for no loop.
  int loopback = -1;
  // The k-liveness counter and the bound it reached (a numeral), set by
  // the liveness handler of the SMT prover.
  const Term_* klive_counter = nullptr;
  const Term_* klive_bound = nullptr;
};

// Accepts every variable: the classifier of the transition system's walk.
struct TrueVarsClassifier {
  bool operator()(const Term_*) const { return true; }
};

// The variables of a term, each once, in the order the walk meets them.
template <class Classifier>
using VarsCollector = ConstantsCollector<std::vector<const Term_*>, Classifier>;

// For TermVisitor: appends each application of an uninterpreted function on
// the way up, so that an application comes after those in its arguments.
class UFCollector {
 public:
  UFCollector(TermManager* mgr, std::vector<const Term_*>* out) : term_manager(mgr), output(out) {}

  int visit(const Term_* t, bool pre) {
    if (!pre && term_manager->is_uninterpreted_function(t->get_symbol())) {
      output->push_back(t);
    }
    return 2;
  }

 private:
  TermManager* term_manager;
  std::vector<const Term_*>* output;
};

}  // namespace zolt::ic3

#endif
