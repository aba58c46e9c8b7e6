// The result of a parametric refinement check over an instantiator's
// specification.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMREFINEMENTRESULT_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMREFINEMENTRESULT_H

#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/results/ParamCheckRefinementResult.h"

// An empty result over the instantiator's specification; the instantiator
// is not owned.
ParamCheckRefinementResult_ptr ParamCheckRefinementResult_create(TeldInstantiator_ptr instantiator);

#endif
