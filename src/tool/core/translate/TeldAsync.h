// Asynchronous composition of components: the rewriting of temporal
// formulas so that a sub-component's formula is read only at the steps where
// it moves (over the stutter, state and end variables that compilation
// declares, compile/TeldAsyncVars.h), frame conditions and the fairness that
// every sub-component moves infinitely often.
#ifndef TELD_TOOL_CORE_TRANSLATE_TELDASYNC_H
#define TELD_TOOL_CORE_TRANSLATE_TELDASYNC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "tool/core/model/TeldComponent.h"

// The formula of component rewritten for its own stuttering: read from the
// first step in which the component moves and, for every operator, at the
// moving steps only. NULL gives NULL.
node_ptr TeldAsync_rewrite_with_stuttering(TeldComponent_ptr component, node_ptr formula);

// The same for a formula whose symbols lie anywhere in component's
// architecture: every sub-formula is read at the steps where the
// asynchronous components its symbols belong to move.
node_ptr TeldAsync_rewrite_with_stuttering_whole_arch(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr formula);

// Logs the obligation at verbosity 3 and returns it unchanged.
node_ptr TeldAsync_apply_stuttering(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr obligation);

// G(stutter -> frame): while the component stutters its events are absent
// and its outputs keep their values.
node_ptr TeldAsync_compute_frame_condition(TeldComponent_ptr component);

// formula & (G F !i.stutter) for every sub-instance i, when the option
// "teld_async_fairness" is set and component is an asynchronous composite;
// otherwise formula.
node_ptr TeldAsync_add_gf_not_stutter(TeldComponent_ptr component, node_ptr formula);

// The value of "teld_async_fairness".
bool TeldAsync_is_stutter_fairness(MarvoEnv_ptr env);

// Whether the component an instance path names, or one that a shorter
// prefix of the path names, is asynchronous.
bool TeldAsync_subinst_arch_is_async(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr symbol);

#endif
