// The parameter-synthesis resolver: solves one problem by preparing its
// property, correcting the engine to what the property allows, running
// the region search in a protected region and storing the region found.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PSYNTHRESOLVER_H
#define TELD_EXTENSION_CORE_PSYNTH_PSYNTHRESOLVER_H

#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/psynth/param.h"

// Callers that watch or steer the search (see ParamConfig).
struct PSynthCallbacks {
  ParamRegionCallback region_cb;
  ParamLayerCallback layer_cb;
  void* user_data;
};

// 0 when the problem holds a region afterwards (also when it was solved
// before), 1 when no region could be computed. Null options take the
// defaults of PSynth_init_options.
int PSynth_resolve_problem(PSynthProblem_ptr problem, const PSynthOptions* options);
int PSynth_resolve_problem_w_callbacks(PSynthProblem_ptr problem, const PSynthOptions* options,
                                       const PSynthCallbacks* callbacks);

// An equivalent formula over the parameters in negation normal form,
// through decision diagrams.
node_ptr bdd_simplification(MarvoEnv_ptr env, node_ptr expression, Olist_ptr params);

// Checks the stored region once more (region implies the property, with
// the engine family of the options) and prints whether it is CORRECT,
// WRONG or unproved; a FALSE region and an existential problem are only
// reported. -1 without a region, 0 otherwise. Null options take the
// defaults.
int PSynth_validate_result(PSynthProblem_ptr problem, const PSynthOptions* options);

#endif
