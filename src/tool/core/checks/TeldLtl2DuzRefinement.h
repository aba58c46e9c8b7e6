// The tableau variant of the refinement check: the subcontracts' guarantees
// leave the proof obligations and join the problem's model as the tableau
// behaviours of their formulas, recorded in the refining component per
// sub-instance for the duration of one obligation.
#ifndef TELD_TOOL_CORE_CHECKS_TELDLTL2DUZREFINEMENT_H
#define TELD_TOOL_CORE_CHECKS_TELDLTL2DUZREFINEMENT_H

#include "tool/core/checks/RefinementChecker.h"

// The symbol-table layer of the tableau variables of one obligation.
#define TELD_LTL2DUZ_REFINEMENT_LAYER "_TELD_LTL2DUZ_REFINEMENT_LAYER_"

// Whether spec is checked by the tableau variant: "teld_use_contract2duz"
// is set and no instance can stop unseen. A tableau accepts only runs on
// which its instance moves infinitely often; without the fairness that
// makes every instance move, and without truncation, an instance of an
// asynchronous component may stop for ever and the tableaux would hide the
// counterexamples where it does, so such a specification keeps the plain
// obligations.
bool TeldLtl2DuzRefinement_is_used(TeldSpec_ptr spec);

// Installs the six hooks of the tableau variant in checker.
void TeldLtl2DuzRefinement_enable_checker(RefinementChecker_ptr checker);

#endif
