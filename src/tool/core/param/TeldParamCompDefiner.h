// The component definer: a copy of a parametric component type in which
// everything that one assignment of its architecture parameters decides has
// been decided, cached per (component, assignment) in the instantiator.
#ifndef TELD_TOOL_CORE_PARAM_TELDPARAMCOMPDEFINER_H
#define TELD_TOOL_CORE_PARAM_TELDPARAMCOMPDEFINER_H

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/param/TeldInstantiator.h"

// assignment: CONS list of EQDEF(parameter, value). The result belongs to
// the instantiator's partial-component cache.
TeldComponent_ptr TeldParamCompDefiner_define_component(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                        node_ptr assignment);
// The same component outside the cache, the caller's: for a type that is
// defined once, where a cached copy would only be copied again.
TeldComponent_ptr TeldParamCompDefiner_define_new_component(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                            node_ptr assignment);
// A new refinement set with the parametric bodies of set evaluated and
// expanded.
Set_t get_refinedby_body_defined(TeldInstantiator_ptr inst, TeldComponent_ptr comp, Set_t set);

#endif
