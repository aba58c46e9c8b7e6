// Start-up and shutdown of the abstraction packages: what stands of them
// is the log of bounded model checking over abstractions.
#include "extension/core/abstraction/abstraction.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

void Abstraction_init(MarvoEnv_ptr) {}
void Abstraction_quit(MarvoEnv_ptr) {}

void AbsBmc_init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Initializing the AbsBmc package... \n");
}
void AbsBmc_quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, "Quitting the AbsBmc package... \n");
}

void Cegar_init(MarvoEnv_ptr) {}
void Cegar_quit(MarvoEnv_ptr) {}
