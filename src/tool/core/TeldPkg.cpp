// The contract package's pair: the contract walkers and the tool's boolean
// options, all false by default. Options outlive a reset, so a second
// start-up keeps them.
#include "tool/core/TeldPkg.h"

#include <initializer_list>

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "tool/core/walkers/TeldWalkers.h"

void TeldPkg_Init(MarvoEnv_ptr env) {
  TeldWalkers_register(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  for (const char* name : {TELD_OPT_MAKE_WARNINGS_ERRORS, TELD_OPT_IGNORE_WARNINGS, TELD_OPT_DISCRETE_TIME,
                           TELD_OPT_TIMED}) {
    if (!OptsHandler_is_option_registered(opts, name)) OptsHandler_register_bool_option(opts, name, false, true);
  }
}

void TeldPkg_Quit(MarvoEnv_ptr env) { TeldWalkers_unregister(env); }
