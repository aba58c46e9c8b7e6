// Helpers that every contract check shares: the time domain the checks
// branch on and the tool's one routine for warnings and errors (declared
// below the model, in utils/TeldDomain.h), the duplicated-declaration
// checks, the name under which a component's implementation is
// instantiated and the component types an instance path goes through.
#ifndef TELD_TOOL_CORE_MODEL_TELDUTILS_H
#define TELD_TOOL_CORE_MODEL_TELDUTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/utils/TeldDomain.h"

// Returns when the declared name (the first child of decl, normalised) is
// not a key of table; otherwise the error "Error at line %d: duplicated
// declaration of %N\n" ends the operation.
void TeldSyntacticCheck_check_for_double_definition(MarvoEnv_ptr env, hash_ptr table, node_ptr decl);
// The same for an instantiated contract name (name itself is the key).
void TeldSyntacticCheck_check_for_double_definition_inst_contract(MarvoEnv_ptr env, hash_ptr table, node_ptr name);
bool TeldSyntacticCheck_is_validation_prop_declared(TeldComponent_ptr comp, const char* name);

node_ptr TeldImplementation_get_module_instance_name(TeldSpec_ptr spec, TeldComponent_ptr component);

// Adds to set the name of component, then the name of the component type
// that the instance path reaches from it and of each type its shorter
// paths (the last name dropped, one at a time) reach; the updated set.
Set_t TeldUtils_get_traversed_comptypes(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr path, Set_t set);

#endif
