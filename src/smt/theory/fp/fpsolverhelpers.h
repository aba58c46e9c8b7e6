#ifndef ZOLT_FP_FPSOLVERHELPERS_H
#define ZOLT_FP_FPSOLVERHELPERS_H

// What the floating-point solvers share about terms of the main manager:
// which atoms are theirs, which terms lie outside the theory, which terms
// are leaves of a model evaluation, and the value of a term under an
// assignment of IEEE values to some of its subterms.

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/ieeefloat.h"

namespace zolt::fp {

using FpModel = hsh::HashMap<const Term_*, IEEEFloat>;

// A floating-point atom the solver decides: a comparison, a test, or an
// equality of floats or of rounding modes.
bool should_handle(TermManager* mgr, const Term_* atom);
// Whether theory combination must treat the term as an interface term.
bool is_alien(TermManager* mgr, const Term_* term);
// A leaf of model evaluation: a constant, an if-then-else, an array read, a
// conversion from a bit-vector or an uninterpreted application.
bool is_terminal(TermManager* mgr, const Term_* term);
// One of the four rounding-mode constants.
bool is_concrete_rounding(TermManager* mgr, const Term_* term);
// The value of the term with the model's values for its subterms, folded by
// the manager's simplifier; null when a leaf below it has no value.
const Term_* evaluate_with_model(TermManager* mgr, const FpModel& model, const Term_* term);

}  // namespace zolt::fp

#endif
