// Start-up and shutdown of the K-Zeno package, which holds no state of its
// own: they only tell the log.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/kervil/kervil.h"

void Kervil_init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the kervil package... \n");
}

void Kervil_quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the kervil addon... \n");
}

void Kervil_reset(MarvoEnv_ptr env) {
  Kervil_quit(env);
  Kervil_init(env);
}
