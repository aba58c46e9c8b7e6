// Instantiation of parametric architectures: the handler of parameter
// assignments and the instantiator that expands the parametric parts of a
// specification in place. Only architectures without parametric parts
// pass for now: the expansion itself is not there yet, and a
// specification that needs it is refused rather than left unexpanded.
#ifndef TELD_TOOL_CORE_PARAM_TELDINSTANTIATOR_H
#define TELD_TOOL_CORE_PARAM_TELDINSTANTIATOR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/TeldSpec.h"
#include "tool/core/param/TeldParamFileHandler.h"

typedef struct TeldInstantiator_TAG* TeldInstantiator_ptr;

TeldInstantiator_ptr TeldInstantiator_create(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler);
// The handler goes with the instantiator; the specification does not.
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
// Sub-instance type name -> pristine copy of the parametric component, owned.
hash_ptr TeldInstantiator_get_visited_types(TeldInstantiator_ptr self);
// Sub-instance type name -> number of extra concrete components made.
hash_ptr TeldInstantiator_get_instance_counters(TeldInstantiator_ptr self);

// A new instantiator over spec and handler. A component with a parametric
// port, sub-component, connection, contract or refinement ends the running
// operation with "Error: component %N has parametric declarations, and
// parametric architectures cannot be instantiated yet\n"; the instantiator
// is then destroyed, handler included.
TeldInstantiator_ptr Teld_Instantiate(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler);

#endif
