// The contract package's pair, the tool's options with their triggers and
// command-line flags, and the command state's life in the environment.
#include "tool/core/TeldPkg.h"

#include "tool/core/results/ParamCheckRefinementResult.h"
#include "tool/core/results/TeldProp.h"

#include <cstdint>
#include <cstring>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinitOptions.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/core/walkers/TeldWalkers.h"

namespace {

// Sets up and takes down what the contract tool keeps in an environment: walkers, trace plugins, a
// logger, options and the command state. TeldPkg_Init makes its registrations inside a protected
// region and calls TeldPkg_Quit when one fails, so Quit has to cope with a package that is only
// partly started. A trigger copies changes of the timed option into a second option and an
// environment value, which TeldPkg_get_time_domain_type reads back. The command state has its own
// init, quit and reset, apart from the package's pair.
OptsHandler_ptr pkg_opts(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }

// Gives null while no logger is registered, as early in start-up, so callers test the result
// before logging.
Logger_ptr pkg_logger(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, TELD_LOGGER_KEY) ? TeldEnv_get_logger(env) : nullptr;
}

// The integer itself is stored in the pointer, so nothing is allocated or freed;
// TeldPkg_get_time_domain_type casts it back.
void pkg_set_time_domain_type(MarvoEnv_ptr env, int value) {
  MarvoEnv_set_or_replace_value(env, TELD_TIME_DOMAIN_TYPE_KEY, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

bool pkg_timed_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action, void* arg) {
  // Reading the option changes nothing; set and reset go on to update the copies.
  if (action == ACTION_GET) return true;
  if (action != ACTION_SET && action != ACTION_RESET) error_unreachable_code();
  auto env = static_cast<MarvoEnv_ptr>(arg);
  // A null value counts as off, like a text other than OPTS_TRUE_VALUE.
  const bool timed = value != nullptr && std::strcmp(value, OPTS_TRUE_VALUE) == 0;
  // Stores 3 for on and 1 for off, both different from the 0 the getter returns when no value is
  // set.
  pkg_set_time_domain_type(env, timed ? 3 : 1);
  // TeldOpt_init_opt does not register this companion option. The first change of the timed option
  // does, and later changes just update it.
  if (OptsHandler_is_option_registered(opts, TELD_OPT_TIMED_ENABLED)) {
    OptsHandler_set_bool_option_value(opts, TELD_OPT_TIMED_ENABLED, timed);
  } else {
    OptsHandler_register_bool_option(opts, TELD_OPT_TIMED_ENABLED, timed, true);
  }
  return true;
}

bool pkg_warnings_errors_trigger(OptsHandler_ptr opts, const char*, const char* value, Trigger_Action action,
                                 void* arg) {
  if (action == ACTION_GET) return true;
  if (action != ACTION_SET && action != ACTION_RESET) error_unreachable_code();
  // The notice depends on the verbosity, but the change is accepted either way.
  if (opt_verbose_level_ge(opts, 1)) {
    auto env = static_cast<MarvoEnv_ptr>(arg);
    auto* streams = MarvoEnv_get_stream_mgr(env);
    const bool on = value != nullptr && std::strcmp(value, OPTS_TRUE_VALUE) == 0;
    StreamMgr_print_error(streams, "%s",
                          on ? "Info: warnings treated as errors\n" : "Info: warnings no more treated as errors\n");
  }
  return true;
}

}  // namespace

void TeldOpt_init_opt(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = pkg_opts(env);
  // The value is read only once the option is known to be registered, so the first call in an
  // environment goes on to the registrations.
  if (OptsHandler_is_option_registered(opts, TELD_OPT_INITIALIZED) &&
      OptsHandler_get_bool_option_value(opts, TELD_OPT_INITIALIZED)) {
    return;
  }
  OptsHandler_register_bool_option(opts, TELD_OPT_TYPE_CHECKING_KEEP_GOING, true, true);
  OptsHandler_register_bool_option(opts, TELD_OPT_MAKE_WARNINGS_ERRORS, false, true);
  OptsHandler_add_option_trigger(opts, TELD_OPT_MAKE_WARNINGS_ERRORS, pkg_warnings_errors_trigger, env);
  OptsHandler_register_bool_option(opts, TELD_OPT_IGNORE_WARNINGS, false, false);
  OptsHandler_register_bool_option(opts, TELD_OPT_DISCRETE_TIME, false, true);
  OptsHandler_register_bool_option(opts, TELD_OPT_TIMED, false, true);
  OptsHandler_add_option_trigger(opts, TELD_OPT_TIMED, pkg_timed_trigger, env);
  OptsHandler_register_bool_option(opts, TELD_OPT_OLD_DUZ_FORMAT, false, true);
  OptsHandler_register_bool_option(opts, TELD_OPT_ASYNC_FAIRNESS, true, true);
  OptsHandler_register_bool_option(opts, TELD_OPT_USELESS, false, false);
  OptsHandler_register_bool_option(opts, TELD_OPT_USE_CONTRACT2DUZ, false, true);
  OptsHandler_register_bool_option(opts, TELD_OPT_DISABLE_STUTTER_CONSTRAINTS, false, true);
  OptsHandler_register_bool_option(opts, TELD_OPT_TRUNCATED, false, true);
  // Registered last with the value true, this is the mark that the test at the top finds on the
  // next call.
  OptsHandler_register_bool_option(opts, TELD_OPT_INITIALIZED, true, false);
}

void TeldOpt_init_opt_wrap(MarvoEnv_ptr env) { TeldOpt_init_opt(env); }

void TeldOpt_init_cmd_opt() {
  struct Flag {
    const char* name;
    const char* usage;
    const char* option;
    bool is_public;
    bool deprecated;
    const char* excludes;
  };
  // Each row ties a flag to the option it works on. The last column names a conflicting flag, and
  // the two async-fairness flags name each other there.
  static const Flag flags[] = {
      {"-teld-ignore-warnings", "Warnings are not printed", TELD_OPT_IGNORE_WARNINGS, false, false, nullptr},
      {"-teld-discrete-time", "Interpret the teld specification over discrete time", TELD_OPT_DISCRETE_TIME, true,
       false, nullptr},
      {"-teld-timed", "Interpret the teld specification over timed time", TELD_OPT_TIMED, true, false, nullptr},
      {"-teld-old-duz-format", "Write and read DUZ models with the format used before version 1.3.0",
       TELD_OPT_OLD_DUZ_FORMAT, true, false, nullptr},
      {"-teld-async-fairness",
       "Add to the specification the constraint that each subcomponent will eventually not stutter", TELD_OPT_USELESS,
       true, true, "-teld-disable-async-fairness"},
      {"-teld-disable-async-fairness",
       "Remove from the specification the constraint that each subcomponent will eventually not stutter",
       TELD_OPT_ASYNC_FAIRNESS, true, false, "-teld-async-fairness"},
      {"-teld-use-contract2duz", "process async LTL proof-obligations as DUZ and then apply rewriting to behaviours.",
       TELD_OPT_USE_CONTRACT2DUZ, true, false, nullptr},
      {"-teld-disable-async-constraints", "Remove `one must not stutter` constraints for the asynchronous components",
       TELD_OPT_DISABLE_STUTTER_CONSTRAINTS, true, false, nullptr},
      {"-teld-truncated", "Enable truncated semantics for asynchronous contract refinement", TELD_OPT_TRUNCATED, true,
       false, nullptr},
  };
  for (const Flag& f : flags) {
    MarvoCore_add_env_command_line_option(f.name, f.usage, nullptr, f.option, f.is_public, f.deprecated, nullptr,
                                          f.excludes);
  }
}

void TeldPkg_state_env_init(MarvoEnv_ptr env) {
  MarvoEnv_set_value(env, TELD_CMD_STATE_KEY, TeldCmdState_create());
  TeldOutputs_init(env);
}

void TeldPkg_state_env_quit(MarvoEnv_ptr env) {
  // Runs before the test below, so the outputs are shut down even when no command state is there.
  TeldOutputs_quit(env);
  if (!MarvoEnv_has_value(env, TELD_CMD_STATE_KEY)) return;
  auto* state = static_cast<TeldCmdState_ptr>(MarvoEnv_remove_value(env, TELD_CMD_STATE_KEY));
  // The state holds the parametric result the package owns; it goes before
  // the specification it names.
  CheckRefinementResult_ptr param = TeldCmdState_get_param_refinement(state);
  if (param != nullptr) {
    // The state lets go of the result before it is destroyed, so that destroying the state cannot
    // reach freed memory.
    TeldCmdState_set_param_refinement(state, nullptr);
    // When the result belongs to a parametric record, that record is destroyed in its place; a
    // plain result is destroyed directly.
    ParamCheckRefinementResult_ptr of = ParamCheckRefinementResult_of(param);
    if (of != nullptr) {
      ParamCheckRefinementResult_destroy(of);
    } else {
      CheckRefinementResult_destroy(param);
    }
  }
  TeldCmdState_destroy(state);
}

void TeldPkg_state_env_reset(MarvoEnv_ptr env) {
  TeldPkg_state_env_quit(env);
  TeldPkg_state_env_init(env);
}

int TeldPkg_get_time_domain_type(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, TELD_TIME_DOMAIN_TYPE_KEY)) return 0;
  return static_cast<int>(reinterpret_cast<intptr_t>(MarvoEnv_get_value(env, TELD_TIME_DOMAIN_TYPE_KEY)));
}

void TeldPkg_Init(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = pkg_opts(env);
  if (opt_verbose_level_gt(opts, 100) && pkg_logger(env) != nullptr) {
    Logger_log(pkg_logger(env), "Initializing the Teld package... \n");
  }
  auto* errmgr = MarvoEnv_get_error_mgr(env);
  // An error in one of these steps makes ErrorMgr_protect return false instead of leaving the
  // function, which is what lets the clean-up below run.
  const bool started = ErrorMgr_protect(errmgr, [&] {
    TeldWalkers_register(env);
    TraceTeld_register_plugins(env);
    // A logger that is already there is kept.
    if (!MarvoEnv_has_value(env, TELD_LOGGER_KEY)) MarvoEnv_set_value(env, TELD_LOGGER_KEY, Logger_create(stderr));
    TeldOpt_init_opt(env);
    TeldPropPkg_init(env);
  });
  if (!started) {
    // Works without a logger too, since pkg_logger gives null when the failure came before one was
    // set.
    TeldPkg_Quit(env);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
  // The domain can be timed already without the trigger having run here, so the value it would
  // store is set.
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_TIMED) pkg_set_time_domain_type(env, 3);
}

void TeldPkg_Quit(MarvoEnv_ptr env) {
  // Fetched up front because it carries the closing message, and destroyed at the very end, after
  // walkers, plugins and properties.
  Logger_ptr logger = pkg_logger(env);
  if (logger != nullptr && opt_verbose_level_gt(pkg_opts(env), 100)) {
    Logger_log(logger, "Quitting the Teld package... \n");
  }
  TeldWalkers_unregister(env);
  TraceTeld_forget_plugins(env);
  TeldPropPkg_quit(env);
  if (logger != nullptr) Logger_destroy(static_cast<Logger_ptr>(MarvoEnv_remove_value(env, TELD_LOGGER_KEY)));
}
