// Model behaviours of asynchronous components: not there yet, so a problem
// hierarchy of an asynchronous component is refused with one message.
#include "tool/core/TeldAsyncDUZ.h"

#include "tool/core/TeldUtils.h"

void TeldAsyncDUZ_refinement_problem(TeldSpec_ptr spec, TeldComponent_ptr, HrcNode_ptr, bool) {
  Teld_warning_or_error_message(TeldSpec_get_environment(spec), false, "Error: %s is not available yet\n",
                                "asynchronous components");
}
