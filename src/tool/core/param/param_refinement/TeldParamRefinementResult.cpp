// The result of a parametric refinement check over an instantiator's
// specification.
#include "tool/core/param/param_refinement/TeldParamRefinementResult.h"

ParamCheckRefinementResult_ptr ParamCheckRefinementResult_create(TeldInstantiator_ptr instantiator) {
  return ParamCheckRefinementResult_create_over(TeldInstantiator_get_teld_spec(instantiator), instantiator);
}
