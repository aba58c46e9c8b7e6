// The hybrid layer's package pair: its walkers, its sub-packages in order
// (HRELTL and scenarios among them) and its options.
#include "hybrid/core/brelan.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "hybrid/core/network/BrelanSymbolicHA.h"
#include "hybrid/core/network/brelan_env_utils.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "hybrid/core/ltl/BrelanLtlBounds.h"
#include "hybrid/core/parser/BrelanParser.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "hybrid/core/scenario/BrelanScenarioCompile.h"
#include "hybrid/core/translate/BrelanTranslatePkg.h"
#include "hybrid/core/compile/brelan_cmd_utils.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// Starts and stops the hybrid layer in an environment. Brelan_init puts three walkers into the
// core's masters, starts the sub-packages one after the other and registers the options;
// Brelan_quit takes the walkers out first and then stops the sub-packages in the opposite order.
// What the layer knows of itself lives in the environment, under its keys and in its option
// registry, and that is how a repeated init finds what is already there. A master the environment
// lacks is passed on as null.
MasterNodeWalker_ptr master_at(MarvoEnv_ptr env, const char* key) {
  return MarvoEnv_has_value(env, key) ? MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)) : nullptr;
}

// Works by walker name, so it needs no pointers kept from the init. Brelan_init also calls it
// before installing and after a failed install.
void uninstall_walkers(MarvoEnv_ptr env) {
  MasterNodeWalker_uninstall(master_at(env, ENV_NORMALIZER), BRELAN_NORMALIZER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_WFF_PRINTER), BRELAN_PRINTER_NAME);
  MasterNodeWalker_uninstall(master_at(env, ENV_SEXP_PRINTER), BRELAN_SEXP_PRINTER_NAME);
}

// What the translations' environments start the layer with.
constexpr MarvoPkgPair kLayerPair{Brelan_init, Brelan_quit};

}  // namespace

void Brelan_init_opt(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // Both tests are needed in this order: the value may be read only once the option is known to be
  // registered.
  if (OptsHandler_is_option_registered(opts, OPT_BRELAN_INITIALIZED) &&
      OptsHandler_get_bool_option_value(opts, OPT_BRELAN_INITIALIZED)) {
    return;
  }
  const char* const options[][2] = {
      {BRELAN_OPT_DELTA_SYMBOL, "delta"},
      {BRELAN_OPT_EVENT_SYMBOL, "EVENT"},
      {BRELAN_OPT_TIME_SYMBOL, "time"},
      {BRELAN_OPT_NOT_TIME_EVENT_VALUE, "discrete"},
      {BRELAN_OPT_STUTTER_EVENT_VALUE, "stutter"},
      {BRELAN_OPT_TIME_EVENT_VALUE, "timed"},
      {BRELAN_OPT_GLOBAL_TIME, "global_time_event"},
  };
  // An option already there (set before through the hybrid utilities)
  // keeps its value.
  for (const auto& o : options) {
    if (!OptsHandler_is_option_registered(opts, o[0])) OptsHandler_register_generic_option(opts, o[0], o[1], false);
  }
  // Registered last, so the flag stands only when the options above it are in place.
  OptsHandler_register_bool_option(opts, OPT_BRELAN_INITIALIZED, true, false);
}

void Brelan_init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(MarvoEnv_get_logger(env), "Initializing the Brelan package... \n");
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // A fatal report while the walkers are made or installed comes back here as false. The
  // half-installed set is then taken out and the process exits with status 1.
  const bool ok = ErrorMgr_protect(errors, [&] {
    // Each walker once, also after a quit and a new init.
    uninstall_walkers(env);
    MasterNodeWalker_install(master_at(env, ENV_NORMALIZER), NODE_WALKER(NormalizerBrelan_create(env)));
    MasterNodeWalker_install(master_at(env, ENV_WFF_PRINTER), NODE_WALKER(BrelanPrinter_create(env)));
    MasterNodeWalker_install(master_at(env, ENV_SEXP_PRINTER), NODE_WALKER(BrelanSexpPrinter_create(env)));
  });
  if (!ok) {
    uninstall_walkers(env);
    ErrorMgr_marvo_exit(errors, 1);
  }
  brelan_env_utils_register_layer(env, &kLayerPair);
  BrelanParser_init(env);
  BrelanHrc_init(env);
  // A second init (without a quit between) keeps what the first made.
  if (!MarvoEnv_has_value(env, BRELAN_ENV_PROP_DB)) BrelanProp_init(env);
  BrelanCompile_init(env);
  BrelanTranslate_init(env);
  BrelanBmc_init(env);
  BrelanLtl_init(env);
  MasterNodeWalker_ptr flatteners = master_at(env, ENV_FLATTENER);
  // The presence of the HRELTL flattener in its master stands for the whole HRELTL package: found
  // there, the package is not started a second time. Without a flattener master the init runs too.
  if (flatteners == nullptr || MasterNodeWalker_get_walker(flatteners, HRELTL_FLATTENER_NAME) == nullptr) {
    Hreltl_Init(env);
  }
  BrelanScenario_init(env);
  BrelanCmd_init(env);
  Mv_init(env);
  Brelan_init_opt(env);
}

void Brelan_quit(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opt_verbose_level_gt(opts, 0)) Logger_log(MarvoEnv_get_logger(env), "Quitting the Brelan package... \n");
  // The options are not removed by the quit, so a value set by the user survives Brelan_reset: the
  // next init finds the flag and returns early from Brelan_init_opt.
  uninstall_walkers(env);
  Mv_quit(env);
  BrelanCmd_quit(env);
  BrelanScenario_quit(env);
  Hreltl_Quit(env);
  BrelanLtl_quit(env);
  BrelanBmc_quit(env);
  BrelanTranslate_quit(env);
  BrelanCompile_quit(env);
  BrelanProp_quit(env);
  BrelanHrc_quit();
  brelan_env_utils_unregister_layer(env);
}

void Brelan_reset(MarvoEnv_ptr env) {
  Brelan_quit(env);
  Brelan_init(env);
}
