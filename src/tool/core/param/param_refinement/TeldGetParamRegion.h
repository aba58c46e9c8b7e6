// The candidate parameter assignments a counterexample stands for: the
// parameters are frozen, so the trace's first step fixes their values.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDGETPARAMREGION_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDGETPARAMREGION_H

#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"

// Adds to *region the first candidate (a CONS list of EQDEF(parameter,
// value)) whose every pair the trace's first step meets, a parameter
// named there in the problem's context (its name's tail); none when no
// candidate matches. Returns 0. The obligation is not consulted: a
// candidate covered by the trace without taking its values is found by
// the counterexample of a later check.
int TeldGetParamRegion_find_region(TeldSpec_ptr spec, TeldComponent_ptr component, Set_t candidates, Trace_ptr trace,
                                   node_ptr obligation, Set_t* region);

#endif
