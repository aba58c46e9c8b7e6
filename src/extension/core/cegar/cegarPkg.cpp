// Start-up and shutdown of the CEGAR package and its option.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/Logger.h"
#include "extension/core/cegar/cegar.h"

void cegar_init_opts(OptsHandler_ptr opts) {
  static const Opts_EnumRec methods[] = {
      {"itp", CEGAR_REFINEMENT_ITP}, {"wp", CEGAR_REFINEMENT_WP}, {"uc", CEGAR_REFINEMENT_UC}};
  // The count must match the methods table, and the default name must be one of its entries.
  OptsHandler_register_enum_option(opts, CEGAR_REFINEMENT, "itp", methods, 3, true);
}

void cegar_quit_opts(OptsHandler_ptr opts) {
  // The test lets shutdown run when the option was never registered or is already gone.
  if (OptsHandler_is_option_registered(opts, CEGAR_REFINEMENT)) OptsHandler_unregister_option(opts, CEGAR_REFINEMENT);
}

void Cegar_init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_vlog(MarvoEnv_get_logger(env), opts, 1, "Initializing the Cegar package...\n");
  cegar_init_opts(opts);
}

void Cegar_quit(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_vlog(MarvoEnv_get_logger(env), opts, 1, "Quitting the Cegar package...\n");
  cegar_quit_opts(opts);
}

// Reads no option handler, so the refinement set here has to be kept in step with the "itp"
// default registered in cegar_init_opts.
CegarOpts Cegar_get_default() {
  CegarOpts o{};
  o.abstraction = Abstraction_get_default();
  o.refinement = CEGAR_REFINEMENT_ITP;
  return o;
}

CegarOpts Cegar_get_opts(OptsHandler_ptr opts) {
  CegarOpts o{};
  o.abstraction = Abstraction_get_opts(opts);
  // Requires cegar_init_opts to have run on this handler. The value is one of the table's three
  // constants, the range Cegar_loop accepts.
  o.refinement = static_cast<uint32_t>(OptsHandler_get_enum_option_value(opts, CEGAR_REFINEMENT));
  return o;
}
