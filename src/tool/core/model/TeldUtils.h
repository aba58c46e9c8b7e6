// Helpers that every contract check shares: the time domain the checks
// branch on and the tool's one routine for warnings and errors (declared
// below the model, in utils/TeldDomain.h), the name under which a
// component's implementation is instantiated and the component types an
// instance path goes through.
#ifndef TELD_TOOL_CORE_MODEL_TELDUTILS_H
#define TELD_TOOL_CORE_MODEL_TELDUTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/utils/TeldDomain.h"

node_ptr TeldImplementation_get_module_instance_name(TeldSpec_ptr spec, TeldComponent_ptr component);

// Adds to set the name of component, then the name of the component type
// that the instance path reaches from it and of each type its shorter
// paths (the last name dropped, one at a time) reach; the updated set.
Set_t TeldUtils_get_traversed_comptypes(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr path, Set_t set);

#endif
