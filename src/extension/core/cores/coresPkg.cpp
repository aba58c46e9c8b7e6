// Start-up and shutdown of the core-extraction package.
#include "extension/core/cores/cores.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

namespace {}  // namespace

// Logs the package's start-up and shutdown through the environment's logger and options, and at
// start-up also sets the flag that marks the package as initialized in that environment.
void Cores_Init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the Cores package... \n");
  MarvoEnv_set_flag(env, ENV_FLAG_CORES_INITIALIZED, true);
}

void Cores_Quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the Cores package... \n");
}
