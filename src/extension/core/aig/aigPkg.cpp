// Start-up and shutdown of the AIGER package.
#include "extension/core/aig/aig.h"

#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"

void Aig_init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, AIG_NEW_ENCODING_OPTION)) {
    OptsHandler_register_bool_option(opts, AIG_NEW_ENCODING_OPTION, false, true);
  }
}

void Aig_quit(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (OptsHandler_is_option_registered(opts, AIG_NEW_ENCODING_OPTION)) {
    OptsHandler_unregister_option(opts, AIG_NEW_ENCODING_OPTION);
  }
}
