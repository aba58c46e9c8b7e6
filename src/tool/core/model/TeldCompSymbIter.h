// TeldCompSymbIter: walks the symbols of a component's own symbol table,
// layer by layer (interface, internal, refinement, sub-components), the
// layers and the kinds of symbols chosen by two masks.
#ifndef TELD_TOOL_CORE_MODEL_TELDCOMPSYMBITER_H
#define TELD_TOOL_CORE_MODEL_TELDCOMPSYMBITER_H

#include "tool/core/model/TeldComponent.h"

typedef struct TeldCompSymbIter_TAG* TeldCompSymbIter_ptr;

// Layers: 1 interface, 2 internal, 4 refinement, 8 sub-components.
enum {
  TELD_ITER_INTERFACE = 1,
  TELD_ITER_INTERNAL = 2,
  TELD_ITER_REFINEMENT = 4,
  TELD_ITER_SUB_COMPONENTS = 8,
};
// Kinds: 1 or 2 ports (state and input variables and their arrays), 4
// parameters (frozen variables, functions and their arrays), 8 defines, 16
// state variables and variable arrays.
enum {
  TELD_ITER_INPUTS = 1,
  TELD_ITER_OUTPUTS = 2,
  TELD_ITER_PARAMETERS = 4,
  TELD_ITER_DEFINES = 8,
  TELD_ITER_STATE_VARS = 16,
};

// The iterator must not outlive the component nor see its table change.
TeldCompSymbIter_ptr TeldCompSymbIter_create(TeldComponent_ptr component, unsigned layers, unsigned kinds);
// Moves on to the next selected layer when the current one is exhausted.
bool TeldCompSymbIter_is_end(TeldCompSymbIter_ptr self);
void TeldCompSymbIter_next(TeldCompSymbIter_ptr self);
node_ptr TeldCompSymbIter_element(TeldCompSymbIter_ptr self);
void TeldCompSymbIter_destroy(TeldCompSymbIter_ptr self);

#endif
