// Start-up and shutdown of the safety layer, and the preconditions of its
// analyses.
#include "safety/core/sa/kesp.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/compile/compile.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "safety/core/diag/diag.h"
#include "safety/core/fault_ext/FePkg.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/saOpt.h"
#include "safety/core/sa/vestrel/vestrel.h"
#include "safety/core/synth/synth.h"

// Starts and stops the safety layer's packages as a pair and decides whether an analysis may run.
// Shutdown takes the start-up order backwards, and a reset is a full shutdown followed by a new
// start-up. The gate for analyses checks the model for the chosen engine, then reads the task
// file, and last adds the monitors asked for.
void KESP_init(MarvoEnv_ptr env) {
  Sa_Init(env);
  Diag_Init(env);
  FE_init(env);
  Peldrin_init();
  Synth_init(env);
  Jorv_init();
}

void KESP_quit(MarvoEnv_ptr env) {
  Jorv_quit(env);
  Synth_quit(env);
  Peldrin_quit(env);
  FE_quit(env);
  Diag_Shutdown(env);
  Sa_End(env);
}

void KESP_reset(MarvoEnv_ptr env) {
  KESP_quit(env);
  KESP_init(env);
}

bool Sa_Init(MarvoEnv_ptr env) { return Sa_init_opt(env); }

// Runs last in KESP_quit, so after a reset the next CheckModelBuilt has to read the task file
// afresh.
void Sa_End(MarvoEnv_ptr env) {
  OrderPackage_release(env);
  VESTREL_monitors_quit(env);
  VESTREL_reset_task_file(env);
}

int CheckRuntimeOptions(MarvoEnv_ptr env) {
  (void)MarvoEnv_get_stream_mgr(env);
  (void)MarvoEnv_get_opts_handler(env);
  return 0;
}

int CheckModelBuilt(MarvoEnv_ptr env, int engine, bool forced, bool with_history, bool with_future, bool with_guess) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  switch (engine) {
    case SA_ENGINE_BDD:
      if (Compile_check_if_model_was_built(env, err, forced) != 0) return 1;
      // With forced, a missing flat model or encoding does not stop the analysis here; without it,
      // either one returns 1 before the task file is touched.
      if (!forced && (Compile_check_if_flat_model_was_built(env, err, true) != 0 ||
                      Compile_check_if_encoding_was_built(env, err) != 0)) {
        return 1;
      }
      break;
    case SA_ENGINE_BMC:
      if (Bmc_check_if_model_was_built(env, err, forced) != 0) return 1;
      break;
    case SA_ENGINE_SMT:
      if (Zoltrix_check_if_model_was_built(env, err) != 0) return 1;
      break;
    // Any other engine value gets no model check and can be refused only by the task file.
    default:
      break;
  }
  if (VESTREL_read_task_file(env) != 0) {
    StreamMgr_print_error(streams, "Error: the VESTREL task file could not be read\n");
    return 1;
  }
  // The test is per engine, so repeated analyses on one engine do not add the variables twice.
  if (with_history && !VESTREL_history_vars_added(env, engine)) VESTREL_add_history_vars(env, engine);
  if (with_future && !VESTREL_future_vars_added(env, engine)) VESTREL_add_future_vars(env, engine);
  if (with_guess && !VESTREL_guess_vars_added(env, engine)) VESTREL_add_guess_vars(env, engine);
  return 0;
}
