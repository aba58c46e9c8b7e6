// The tableau variant of the refinement check: the subcontracts' guarantees
// leave the proof obligations and join the problem's model as the tableau
// behaviours of their formulas, recorded in the refining component per
// sub-instance for the duration of one obligation.
#ifndef TELD_TOOL_CORE_CHECKS_TELDLTL2DUZREFINEMENT_H
#define TELD_TOOL_CORE_CHECKS_TELDLTL2DUZREFINEMENT_H

#include "tool/core/checks/RefinementChecker.h"
// TeldLtl2DuzRefinement_is_used, which the obligations consult too.
#include "tool/core/translate/TeldRefinement.h"

// The symbol-table layer of the tableau variables of one obligation.
#define TELD_LTL2DUZ_REFINEMENT_LAYER "_TELD_LTL2DUZ_REFINEMENT_LAYER_"

// Installs the six hooks of the tableau variant in checker.
void TeldLtl2DuzRefinement_enable_checker(RefinementChecker_ptr checker);

#endif
