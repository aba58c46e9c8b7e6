// Start-up and shutdown of the IC3 drivers' package.
#include "extension/core/ic3/ic3Pkg.h"

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "extension/core/ic3/Ltl2Invar.h"

// Registers the portfolio option at start-up unless it exists, and at shutdown destroys the
// invariants and tableau structures still held for the environment.
void Ic3_init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, IC3_PORTFOLIO_EXE_OPTION)) {
    OptsHandler_register_generic_option(opts, IC3_PORTFOLIO_EXE_OPTION, "", true);
  }
}

void Ic3_quit(MarvoEnv_ptr env) { Ltl2Invar_release_all(env); }
