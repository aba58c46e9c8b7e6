// The bookkeeping variables of asynchronous composition: the stutter, state
// and end variables that compilation declares in the sub-component types of
// asynchronous components, and over which their formulas are rewritten.
#ifndef TELD_TOOL_CORE_COMPILE_TELDASYNCVARS_H
#define TELD_TOOL_CORE_COMPILE_TELDASYNCVARS_H

#include "tool/core/model/TeldSpec.h"

// Declares, in every sub-component type of an asynchronous component (each
// type once), the input port "stutter" (an event) and either the input
// ports "state" and "end" (truncated semantics) or the DEFINEs
// end := FALSE and state := !stutter. A type that already has them is left
// as it is. A contract of such a type that names "stutter" is an error.
void TeldAsync_teld_declare_stutter_vars(TeldSpec_ptr spec);

#endif
