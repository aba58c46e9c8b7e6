// Architecture parameters: the parameters that size arrays, bound
// iterations, guard parametric declarations or range parametric port types,
// found per component type and propagated upward through the connections
// that set a sub-instance's architecture parameter. The table lives in the
// instantiator.
#ifndef TELD_TOOL_CORE_PARAM_TELDARCHPARAMHANDLER_H
#define TELD_TOOL_CORE_PARAM_TELDARCHPARAMHANDLER_H

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/param/TeldInstantiator.h"

// A new set of DOT(component name, parameter name), hash-consed, for every
// parameter in a structural position.
Set_t ArchParameterCollector_collect(TeldSpec_ptr spec);

hash_ptr TeldArchParamHandler_get_arch_param_assoc(TeldInstantiator_ptr self);
void TeldArchParamHandler_add_arch_parameters_from_collector(TeldInstantiator_ptr self, Set_t collected);
void TeldArchParamHandler_recognize_arch_parameters(TeldInstantiator_ptr self);
bool TeldArchParamHandler_is_an_arch_parameter(TeldInstantiator_ptr self, TeldComponent_ptr comp, node_ptr name);
// The component's set (looked up under its original name when it has one),
// or null for the empty set. Owned by the instantiator.
Set_t TeldArchParamHandler_get_component_arch_parameters(TeldInstantiator_ptr self, TeldComponent_ptr comp);
bool TeldArchParamHandler_is_component_parametric(TeldInstantiator_ptr self, TeldComponent_ptr comp);
// A new set of DOT(component name, parameter) for every architecture
// parameter without a value.
Set_t TeldArchParamHandler_get_non_instantiated_parameters(TeldInstantiator_ptr self);

#endif
