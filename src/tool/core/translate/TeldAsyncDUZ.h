// Model behaviours of asynchronous components: the rewriting of module
// hierarchies built from a specification so that the modules of the
// sub-components of an asynchronous component interleave: each gets its
// stutter variable (and state and end in truncated semantics), a fairness
// constraint, a frame condition that freezes it while it stutters, and its
// own constraints rewritten to apply only when it moves.
#ifndef TELD_TOOL_CORE_TRANSLATE_TELDASYNCDUZ_H
#define TELD_TOOL_CORE_TRANSLATE_TELDASYNCDUZ_H

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/utils/assoc.h"
#include "tool/core/model/TeldSpec.h"

// Whether the system component, or one below it, is asynchronous.
bool TeldAsyncDUZ_is_spec_async(TeldSpec_ptr spec);
// The same from component.
bool TeldAsyncDUZ_is_component_arch_async(TeldSpec_ptr spec, TeldComponent_ptr component);

// Rewrites an implementation hierarchy from the system component: every
// child module is replaced by a rewritten copy.
void TeldAsyncDUZ_apply(TeldSpec_ptr spec, HrcNode_ptr hierarchy, bool process_contracts, bool process_behaviours);

// Rewrites, in place, the sub-instance modules of the refinement problem of
// a composite component, and makes some sub-instance move in every step
// when the component is asynchronous.
void TeldAsyncDUZ_refinement_problem(TeldSpec_ptr spec, TeldComponent_ptr component, HrcNode_ptr problem,
                                     bool process_contracts);

// Rewrites the recorded tableau behaviours of component's sub-instances;
// table maps an instance name to the cons list of the tableau symbols of
// that instance (or nothing).
void TeldAsyncDUZ_apply_refinement_behaviours(TeldSpec_ptr spec, TeldComponent_ptr component, hash_ptr table);

// The steps of the rewriting on their own, for the asynchronous
// validation. The behaviour of node made to constrain only the steps in
// which st is false, the symbols of known (a cons list, may be Nil) left
// unmonitored; the init variables come back through init and yinit.
void teld_async_duz_process_behaviours(TeldSpec_ptr spec, TeldComponent_ptr component, HrcNode_ptr node, node_ptr st,
                                       node_ptr known, node_ptr* init, node_ptr* yinit);
// TRANS s -> (the module's state frozen, its boolean inputs and event
// parameters false), init and yinit left free.
void teld_async_duz_compute_frame_condition(TeldComponent_ptr component, HrcNode_ptr module, node_ptr s, node_ptr init,
                                            node_ptr yinit);

#endif
