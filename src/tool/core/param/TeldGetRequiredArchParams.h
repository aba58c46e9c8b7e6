// The architecture parameters an instantiated architecture still needs:
// every instance's parameters that neither the assignment text nor a
// connection gives a value, the elements of a subcomponent array grouped
// into index ranges.
#ifndef TELD_TOOL_CORE_PARAM_TELDGETREQUIREDARCHPARAMS_H
#define TELD_TOOL_CORE_PARAM_TELDGETREQUIREDARCHPARAMS_H

#include <cstdio>

#include "checker/core/set/set.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/param/TeldInstantiator.h"

// Stores the parameters still without a value as the handler's not-found
// set and prints it to file: ranges as ranges when compact, else every
// name they denote. No line end. Without a system nothing is printed.
void TeldGetRequiredArchParams_print_not_found_parameters(TeldInstantiator_ptr self, std::FILE* file, bool compact);

// Adds to *set the architecture parameters of the instance comp at the
// handler's current context and of every instance below it, runs of
// elements of one array with one type as a range name[b..a].
void get_required_parameters(TeldInstantiator_ptr self, TeldComponent_ptr comp, Set_t* set);

// Removes from the handler's not-found set the parameters that comp, at
// the handler's current context, and the instances below it hold values
// for.
void resolve_not_found_parameters(TeldInstantiator_ptr self, TeldComponent_ptr comp);

#endif
