// Start-up and shutdown of PSL checking by boolean abstraction.
#include "extension/core/bapsl/bapsl.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

void BaPsl_Init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the BaPsl package... \n");
  MarvoEnv_set_flag(env, ENV_FLAG_BA_PSL_INITIALIZED, true);
}

void BaPsl_Quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the BaPsl package... \n");
}
