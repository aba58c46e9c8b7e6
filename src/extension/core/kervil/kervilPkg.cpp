// Start-up and shutdown of the Zeno and pattern-check package.
#include "extension/core/kervil/kervil.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

void Kervil_init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the Kervil package... \n");
}

void Kervil_quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the Kervil package... \n");
}
