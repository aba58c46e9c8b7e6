// The candidate parameter assignments a counterexample stands for: the
// parameters are frozen, so the trace's first step fixes their values.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDGETPARAMREGION_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDGETPARAMREGION_H

#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"

// Adds to *region the candidates (CONS lists of EQDEF(parameter, value))
// the counterexample trace stands for. For a lasso trace of an obligation
// over the future only: every candidate whose instance of the obligation
// holds on the trace (checked on the component's refinement problem).
// Otherwise, the first candidate whose every pair the trace's first step
// meets (the parameters are frozen), a parameter named there in the
// problem's context (its name's tail); none when no candidate matches.
// Returns 0; 1 when a check on the trace gave no verdict or failed, with
// nothing added.
int TeldGetParamRegion_find_region(TeldSpec_ptr spec, TeldComponent_ptr component, Set_t candidates, Trace_ptr trace,
                                   node_ptr obligation, Set_t* region);

// The assignment the trace's first step makes to the parameters `pattern`
// names (a candidate: its names in its order, its values ignored), built as
// candidates are; Nil when the step lacks one of them.
node_ptr TeldGetParamRegion_trace_assignment(MarvoEnv_ptr env, node_ptr pattern, Trace_ptr trace);
// Whether the trace's first step meets every pair of the assignment.
bool TeldGetParamRegion_trace_meets(MarvoEnv_ptr env, node_ptr assignment, Trace_ptr trace);
// The trace's parameters (its frozen values) set to the assignment's.
void TeldGetParamRegion_set_trace_assignment(MarvoEnv_ptr env, node_ptr assignment, Trace_ptr trace);

#endif
