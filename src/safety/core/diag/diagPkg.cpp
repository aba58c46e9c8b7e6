// The diagnosability package's records in the environment.
#include "safety/core/diag/diag.h"

bool Diag_TwinPlantParams_synthesis_mode(const Diag_TwinPlantParams_ptr self) {
  return self->c1c2_synthesis || self->asl_synthesis;
}

bool Diag_TwinPlantParams_stutter_mode(const Diag_TwinPlantParams_ptr self) {
  return self->history || self->asynchronous;
}

Diag_TwinPlantParams_ptr Diag_get_twin_plant_params(MarvoEnv_ptr env) {
  return static_cast<Diag_TwinPlantParams_ptr>(MarvoEnv_get_value(env, DIAG_TWIN_PLANT_PARAMS_KEY));
}

Diag_Progress_ptr Diag_get_progress(MarvoEnv_ptr env) {
  return static_cast<Diag_Progress_ptr>(MarvoEnv_get_value(env, DIAG_PROGRESS_KEY));
}

Diag_ConditionsHolder_ptr Diag_get_conditions_holder(MarvoEnv_ptr env) {
  return static_cast<Diag_ConditionsHolder_ptr>(MarvoEnv_get_value(env, DIAG_CONDITIONS_KEY));
}
