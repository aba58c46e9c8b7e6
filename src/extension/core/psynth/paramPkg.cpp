// Start-up and shutdown of the parameter package, the default search
// configuration and the dispatch of region searches to the engines.
#include "extension/core/psynth/param.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/NodeWalker_private.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/bmc/bmc.h"
#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/psynth/ParamBmc.h"
#include "extension/core/psynth/ParamIc3.h"
#include "extension/core/psynth/PSynthWalkers.h"

namespace {

// Connects the parameter-synthesis walkers to the environment's master printers and flattener, and
// routes a region request to its engine. Start-up looks up three masters by key and hands each a
// new walker; shutdown finds the walkers again by name and destroys them, so both halves must
// agree on keys and names. A search settles its bound first, then branches on the engine number,
// with the completeness flag either passed down or set from the result. A key without a value
// gives a null master, which registration and removal both accept.
MasterNodeWalker_ptr param_master(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

// The master treats a colliding range as a fatal error; a package started
// twice in one environment is a fault of the caller that should not end
// the command, so the collision is reported here and the new walker
// dropped.
void param_register(MarvoEnv_ptr env, MasterNodeWalker_ptr master, NodeWalker_ptr walker) {
  // Ownership of the walker passes to this function: it ends up either registered or destroyed, so
  // the callers can pass a freshly created one and forget it.
  if (master == nullptr) {
    NodeWalker_destroy(walker);
    return;
  }
  for (NodeWalker_ptr registered : master_node_walker_walkers(master)) {
    if (NodeWalker_collides(registered, walker)) {
      // The message reads the new walker's name, so it has to come before the walker is destroyed.
      ErrorMgr_error_msg(MarvoEnv_get_error_mgr(env),
                         "The walker '%s' partition collides with the registered walker '%s'\n",
                         NodeWalker_get_name(walker), NodeWalker_get_name(registered));
      NodeWalker_destroy(walker);
      return;
    }
  }
  MasterNodeWalker_register_walker(master, walker);
}

void param_unregister(MasterNodeWalker_ptr master, const char* name) {
  if (master == nullptr) return;
  // Once unregistered, the walker is no longer reachable through its master, so it is destroyed
  // here. A null result means there is nothing to release, as after a registration that was
  // dropped.
  NodeWalker_ptr walker = MasterNodeWalker_unregister_walker(master, name);
  if (walker != nullptr) NodeWalker_destroy(walker);
}

}  // namespace

void Param_init(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Initializing the param package... \n");
  param_register(env, param_master(env, ENV_WFF_PRINTER),
                 NODE_WALKER(PrinterPSynth_create_wff(env, PSYNTH_PRINTER_NAME)));
  param_register(env, param_master(env, ENV_SEXP_PRINTER),
                 NODE_WALKER(PrinterPSynth_create_sexp(env, PSYNTH_PRINTER_NAME)));
  param_register(env, param_master(env, ENV_FLATTENER),
                 NODE_WALKER(FlattenerPSynth_create(env, PSYNTH_FLATTENER_NAME)));
}

void Param_quit(MarvoEnv_ptr env) {
  Logger_vlog(MarvoEnv_get_logger(env), MarvoEnv_get_opts_handler(env), 1, "Quitting the param addon... \n");
  param_unregister(param_master(env, ENV_FLATTENER), PSYNTH_FLATTENER_NAME);
  // The two printers share one name but sit in different masters, so removing by name stays
  // unambiguous.
  param_unregister(param_master(env, ENV_WFF_PRINTER), PSYNTH_PRINTER_NAME);
  param_unregister(param_master(env, ENV_SEXP_PRINTER), PSYNTH_PRINTER_NAME);
}

void Param_reset(MarvoEnv_ptr env) {
  // Quitting first takes the old walkers out of the masters; otherwise the new ones would collide
  // with them and be dropped.
  Param_quit(env);
  Param_init(env);
}

void Param_init_config(ParamConfig_ptr config) {
  config->engine = PSYNTH_ENGINE_IC3;
  config->universal = true;
  config->monotonicity = PSYNTH_MONO_NONE;
  config->complete = false;
  config->atmost = -1;
  config->layer_check = false;
  config->layering = false;
  config->bound = -1;
  config->region_cb = nullptr;
  config->layer_cb = nullptr;
  config->user_data = nullptr;
}

node_ptr Param_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config) {
  return Param_compute_region_marked(env, property, params, config, nullptr);
}

node_ptr Param_compute_region_marked(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config,
                                     bool* complete) {
  // Cleared before the dispatch, so the flag reads false unless an engine branch raises it.
  if (complete != nullptr) *complete = false;
  // Zero is a real bound; only a negative value falls back to the option. With config.bound at -1
  // and an option value of 10, the BMC engines receive 10 here while their copy of config still
  // says -1.
  const int bound = config.bound >= 0 ? config.bound : get_bmc_pb_length(MarvoEnv_get_opts_handler(env));
  switch (config.engine) {
    case PSYNTH_ENGINE_BMC:
    case PSYNTH_ENGINE_BMC_SMT:
      return param_compute_region_bmc_ltl(env, property, params, bound, config.engine == PSYNTH_ENGINE_BMC_SMT, config,
                                          complete);
    case PSYNTH_ENGINE_BMC_KLIVE:
    case PSYNTH_ENGINE_BMC_SMT_KLIVE:
      return param_compute_region_bmc_klive_ltl(env, property, params, bound,
                                                config.engine == PSYNTH_ENGINE_BMC_SMT_KLIVE, config, complete);
    case PSYNTH_ENGINE_IC3:
    case PSYNTH_ENGINE_IC3_SMT: {
      // The engines prove their region for every path.
      node_ptr region = config.engine == PSYNTH_ENGINE_IC3
                            ? param_ic3_compute_region(env, property, params, config)
                            : param_ic3_smt_compute_region(env, property, params, config);
      // A null region is no answer, so it must not be marked as complete.
      if (complete != nullptr) *complete = region != Nil;
      return region;
    }
    default:
      error_unreachable_code();
  }
}
