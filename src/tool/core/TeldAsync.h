// Bookkeeping of asynchronous components: the stutter, state and end
// variables of the sub-components of asynchronous components.
#ifndef TELD_TOOL_CORE_TELDASYNC_H
#define TELD_TOOL_CORE_TELDASYNC_H

#include "tool/core/TeldComponent.h"

// Declares the stutter, state and end variables of the sub-component
// types of every asynchronous component. Nothing is declared yet: the
// asynchronous checks that read these variables do not exist, and until
// they do a specification compiles without them. The contracts of those
// sub-component types must not name the stutter variable.
void TeldAsync_teld_declare_stutter_vars(TeldSpec_ptr spec);

#endif
