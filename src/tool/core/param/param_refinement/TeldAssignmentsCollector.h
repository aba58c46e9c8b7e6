// The parameter assignments of a component that satisfy the parameter
// assumptions of the component and of its subcomponents: the own ones
// enumerated from its assumptions, each defining the component, whose
// connections fix parameters of the subcomponents, whose remaining ones
// are enumerated in turn; the levels' assignments combined, the
// subcomponents' parameters named in their instances' contexts.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDASSIGNMENTSCOLLECTOR_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDASSIGNMENTSCOLLECTOR_H

#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/param_refinement/TeldAssignmentsGetter.h"

typedef struct TeldAssignmentsCollector_TAG* TeldAssignmentsCollector_ptr;

// The instantiator is not owned.
TeldAssignmentsCollector_ptr TeldAssignmentsCollector_create(TeldInstantiator_ptr instantiator, MarvoEnv_ptr env);
void TeldAssignmentsCollector_destroy(TeldAssignmentsCollector_ptr self);
TeldInstantiator_ptr TeldAssignmentsCollector_get_instantiator(TeldAssignmentsCollector_ptr self);
void TeldAssignmentsCollector_set_instantiator(TeldAssignmentsCollector_ptr self, TeldInstantiator_ptr instantiator);
// The getter the collector enumerates with (its bound is the collector's).
TeldAssignmentsGetter_ptr TeldAssignmentsCollector_get_getter(TeldAssignmentsCollector_ptr self);

// partial: CONS list of EQDEF(parameter, value) already fixed. True when
// no assignment satisfies the assumptions (*out null); else *out is a new
// set (the caller's), empty when the component has no parameters to
// enumerate. The full collection goes down to the leaves below the
// component (every instance an instantiation places needs its values), the
// one for the refinement check one level (a refinement reads the contracts
// of its direct subcomponents only).
bool TeldAssignmentsCollector_collect(TeldAssignmentsCollector_ptr self, TeldComponent_ptr component, node_ptr partial,
                                      Set_t* out);
bool TeldAssignmentsCollector_collect_for_check_refinement(TeldAssignmentsCollector_ptr self,
                                                           TeldComponent_ptr component, node_ptr partial, Set_t* out);

// Called once per configuration with the instantiator that holds its
// instantiated specification and the handler of its values, the prefix and
// the configuration's number (from 0).
typedef void (*TeldInstantiatorConfigFn)(TeldInstantiator_ptr instantiator, const char* prefix, int number, void* arg);

// One instantiated specification per admissible assignment of inst's
// (preprocessed, not instantiated) specification, at most bound of them,
// each a copy instantiated by an instantiator of its own: inst keeps its
// specification and handler as they were. The text's values of the
// system's parameters fix them. No admissible assignment is an error.
// Returns the number of configurations.
int TeldInstantiator_instantiate_all_configs(TeldInstantiator_ptr inst, const char* prefix,
                                             TeldInstantiatorConfigFn callback, void* arg, int bound);

#endif
