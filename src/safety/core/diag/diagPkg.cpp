// Start-up and shutdown of the diagnosability package, and its records in
// the environment.
#include "safety/core/diag/diag.h"

#include <cstdint>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/trace/TraceMgr.h"
#include "safety/core/diag/TraceDiag.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagObservable.h"

// Starts with every mode off and no observables or delta_t. The delay of -1.0 is the value that
// create_ltl_verification_formula reads as no fixed delay; Diag_Condition_process replaces it
// under the invariant encoding.
Diag_TwinPlantParams_ptr init_twinplant_params() {
  auto* self = static_cast<Diag_TwinPlantParams_ptr>(MMalloc(sizeof(Diag_TwinPlantParams_TAG)));
  self->observables = nullptr;
  self->c1c2_synthesis = false;
  self->asl_synthesis = false;
  self->history = false;
  self->asynchronous = false;
  self->delta_t = nullptr;
  self->delay_counter = Nil;
  self->delay = -1.0;
  return self;
}

// Releases what the parameters own but not the struct, which Diag_Shutdown frees afterwards. Both
// pointers go back to null, so the struct then reads as one without observables or delta_t.
void deinit_twinplant_params(Diag_TwinPlantParams_ptr self) {
  if (self == nullptr) return;
  Diag_Observable_destroy_list(self->observables);
  self->observables = nullptr;
  MMfree(self->delta_t);
  self->delta_t = nullptr;
}

// Stores the package's records under their keys, where the getters below find them; they live
// until Diag_Shutdown takes them out.
void Diag_Init(MarvoEnv_ptr env) {
  MarvoEnv_set_value(env, DIAG_TWIN_PLANT_PARAMS_KEY, init_twinplant_params());
  auto* holder = static_cast<Diag_ConditionsHolder_ptr>(MMalloc(sizeof(Diag_ConditionsHolder_TAG)));
  holder->conditions = nullptr;
  MarvoEnv_set_value(env, DIAG_CONDITIONS_KEY, holder);
  auto* progress = static_cast<Diag_Progress_ptr>(MMalloc(sizeof(Diag_Progress_TAG)));
  // These flags keep the order of commands: preconditions_for_LDC_are_met demands a built twin
  // plant and refuses once conditions are loaded.
  progress->twin_plant_built = false;
  progress->unrecoverable = false;
  progress->conditions_loaded = false;
  MarvoEnv_set_value(env, DIAG_PROGRESS_KEY, progress);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  if (traces != nullptr) {
    const int index = TraceMgr_register_plugin(traces, TRACE_PLUGIN(TraceDiag_create()));
    // Kept as index + 1, because plugin 0 would otherwise be stored as a null pointer and look
    // like no plugin.
    MarvoEnv_set_value(env, DIAG_TRACE_PLUGIN_INDEX_KEY,
                       reinterpret_cast<void*>(static_cast<std::intptr_t>(index + 1)));
  }
}

// Each record is removed from the environment before it is freed, so no key is left pointing at
// released memory.
void Diag_Shutdown(MarvoEnv_ptr env) {
  auto* params = static_cast<Diag_TwinPlantParams_ptr>(MarvoEnv_remove_value(env, DIAG_TWIN_PLANT_PARAMS_KEY));
  if (params != nullptr) {
    deinit_twinplant_params(params);
    MMfree(params);
  }
  auto* holder = static_cast<Diag_ConditionsHolder_ptr>(MarvoEnv_remove_value(env, DIAG_CONDITIONS_KEY));
  if (holder != nullptr) {
    Diag_Condition_destroy_list(holder->conditions);
    MMfree(holder);
  }
  MMfree(MarvoEnv_remove_value(env, DIAG_PROGRESS_KEY));
  // The table alone: its machine, the environment's, goes with the FSMs.
  if (MarvoEnv_has_value(env, DIAG_SIMPLIFIED_TABLE_KEY)) {
    SymbTable_destroy(static_cast<SymbTable_ptr>(MarvoEnv_remove_value(env, DIAG_SIMPLIFIED_TABLE_KEY)));
  }
  // The trace manager releases the plugin with its others.
  MarvoEnv_remove_value(env, DIAG_TRACE_PLUGIN_INDEX_KEY);
}

// Takes back the 1 added in Diag_Init: a stored 1 gives index 0, and a null value gives -1.
int Diag_get_trace_plugin_index(MarvoEnv_ptr env) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, DIAG_TRACE_PLUGIN_INDEX_KEY))) - 1;
}

bool Diag_TwinPlantParams_synthesis_mode(const Diag_TwinPlantParams_ptr self) {
  return self->c1c2_synthesis || self->asl_synthesis;
}

// In this mode Diag_Condition_process adds the stutter variables to the guards of the monitors.
bool Diag_TwinPlantParams_stutter_mode(const Diag_TwinPlantParams_ptr self) {
  return self->history || self->asynchronous;
}

Diag_TwinPlantParams_ptr Diag_get_twin_plant_params(MarvoEnv_ptr env) {
  return static_cast<Diag_TwinPlantParams_ptr>(MarvoEnv_get_value(env, DIAG_TWIN_PLANT_PARAMS_KEY));
}

// The environment keeps ownership, and the callers that check or load conditions test the result
// for null.
Diag_Progress_ptr Diag_get_progress(MarvoEnv_ptr env) {
  return static_cast<Diag_Progress_ptr>(MarvoEnv_get_value(env, DIAG_PROGRESS_KEY));
}

Diag_ConditionsHolder_ptr Diag_get_conditions_holder(MarvoEnv_ptr env) {
  return static_cast<Diag_ConditionsHolder_ptr>(MarvoEnv_get_value(env, DIAG_CONDITIONS_KEY));
}
