// The implementation instance name of the contract checks and the component
// types an instance path goes through.
#include "tool/core/model/TeldUtils.h"

#include "tool/core/model/TeldSpec.h"
#include "tool/core/utils/TeldNode.h"

node_ptr TeldImplementation_get_module_instance_name(TeldSpec_ptr, TeldComponent_ptr component) {
  return TeldComponent_get_name(component);
}

Set_t TeldUtils_get_traversed_comptypes(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr path, Set_t set) {
  set = Set_AddMember(set, TeldComponent_get_name(component));
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (node_ptr p = path; p != Nil; p = TeldNode_pop_context(env, p)) {
    TeldComponent_ptr reached = TeldSpec_get_subsubcomponent_by_symbol(spec, component, p);
    if (reached != nullptr) set = Set_AddMember(set, TeldComponent_get_name(reached));
  }
  return set;
}
