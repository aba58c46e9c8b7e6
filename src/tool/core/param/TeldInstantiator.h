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

typedef struct TeldParamFileHandler_TAG* TeldParamFileHandler_ptr;
typedef struct TeldInstantiator_TAG* TeldInstantiator_ptr;

// The list of parsed assignments is the handler's from now on (an empty
// list gives no assignment).
TeldParamFileHandler_ptr TeldParamFileHandler_create(MarvoEnv_ptr env, Olist_ptr assignments);
void TeldParamFileHandler_destroy(TeldParamFileHandler_ptr self);
Olist_ptr TeldParamFileHandler_get_assignments(TeldParamFileHandler_ptr self);

TeldInstantiator_ptr TeldInstantiator_create(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler);
// The handler goes with the instantiator; the specification does not.
void TeldInstantiator_destroy(TeldInstantiator_ptr self);
TeldSpec_ptr TeldInstantiator_get_teld_spec(TeldInstantiator_ptr self);
void TeldInstantiator_set_teld_spec(TeldInstantiator_ptr self, TeldSpec_ptr spec);

// A new instantiator over spec and handler. A component with a parametric
// port, sub-component, connection, contract or refinement ends the running
// operation with "Error: component %N has parametric declarations, and
// parametric architectures cannot be instantiated yet\n"; the instantiator
// is then destroyed, handler included.
TeldInstantiator_ptr Teld_Instantiate(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler);

#endif
