// The instantiator of parametric architectures: it walks the instance tree
// from the system down, gathers every instance's parameter values (from the
// assignment text and the parent's connections), has the component definer
// make the concrete component for them and shares one component among the
// instances of a type with equal values (T, then T_1, T_2, ...).
#ifndef TELD_TOOL_CORE_PARAM_TELDINSTANTIATOR_H
#define TELD_TOOL_CORE_PARAM_TELDINSTANTIATOR_H

#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/param/TeldParamFileHandler.h"

typedef struct TeldInstantiator_TAG* TeldInstantiator_ptr;

TeldInstantiator_ptr TeldInstantiator_create(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler);
// The specification (while still set) and the handler go with the
// instantiator: detach a specification that is kept.
void TeldInstantiator_destroy(TeldInstantiator_ptr self);
TeldSpec_ptr TeldInstantiator_get_teld_spec(TeldInstantiator_ptr self);
void TeldInstantiator_set_teld_spec(TeldInstantiator_ptr self, TeldSpec_ptr spec);
MarvoEnv_ptr TeldInstantiator_get_environment(TeldInstantiator_ptr self);
TeldParamFileHandler_ptr TeldInstantiator_get_param_file_handler(TeldInstantiator_ptr self);
// The previous handler is destroyed.
void TeldInstantiator_set_param_file_handler(TeldInstantiator_ptr self, TeldParamFileHandler_ptr handler);
// Component type name (shared ATOM) -> Set_t of parameter names (shared
// ATOMs): the architecture parameters, owned with their sets.
hash_ptr TeldInstantiator_get_arch_param_assoc(TeldInstantiator_ptr self);
// Partially defined components, owned: filled by the component definer.
hash_ptr TeldInstantiator_get_partial_comp_cache(TeldInstantiator_ptr self);
// Type name -> (unique assignment -> concrete component).
hash_ptr TeldInstantiator_get_complete_comp_cache(TeldInstantiator_ptr self);
// Sub-instance type name -> pristine copy of the component, owned, for a
// type with architecture parameters of its own or below (any other type is
// instantiated once).
hash_ptr TeldInstantiator_get_visited_types(TeldInstantiator_ptr self);
// Sub-instance type name -> number of extra concrete components made.
hash_ptr TeldInstantiator_get_instance_counters(TeldInstantiator_ptr self);

// Collects the architecture parameters and propagates them through the
// connections (before any instantiation).
void TeldInstantiator_preprocess_arch_parameters(TeldInstantiator_ptr self);
// A new table: sub-instance name -> CONS list of EQDEF(parameter, value)
// for the connections of comp that give an architecture parameter of a
// sub-instance a constant value.
hash_ptr TeldInstantiator_get_params_value_from_connections(TeldInstantiator_ptr self, TeldComponent_ptr comp);
// Instantiates comp's subtree in spec down to depth levels (-1: all);
// returns the concrete component that replaced comp.
TeldComponent_ptr TeldInstantiator_instantiate_component_levels(TeldInstantiator_ptr self, TeldSpec_ptr spec,
                                                                TeldComponent_ptr comp, int depth);
// The whole specification, from its system component.
TeldComponent_ptr TeldInstantiator_instantiate(TeldInstantiator_ptr self);

// A contract that a refinement of the specification read claims to
// refine: the contract's name (in a dropped claim, DOT(component name,
// contract name)), whether it names a family of contracts, and the line
// of the refinement.
struct TeldInstantiatorClaim {
  node_ptr contract;
  bool family;
  int line;
};
// The contracts of the instance made by the last whole instantiation that
// the specification read refines and the instance does not: an iterated
// or guarded refinement with no member left for the values given.
std::vector<TeldInstantiatorClaim> TeldInstantiator_get_dropped_claims(TeldInstantiator_ptr self);

// A new instantiator over spec and handler, with the architecture
// parameters collected and spec instantiated in place. An error unwinds
// with the handler destroyed and the specification left to the caller.
TeldInstantiator_ptr Teld_Instantiate(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler);

#endif
