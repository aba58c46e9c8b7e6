// The contract package's start-up and shutdown: the contract walkers, the
// tool's trace plugins, the tool's logger, the tool's options and
// command-line flags, and the life of the command state.
#ifndef TELD_TOOL_CORE_TELDPKG_H
#define TELD_TOOL_CORE_TELDPKG_H

#include "checker/core/cinit/MarvoEnv.h"

#define TELD_OPT_TYPE_CHECKING_KEEP_GOING "teld_type_checking_keep_going"
#define TELD_OPT_MAKE_WARNINGS_ERRORS "teld_make_warnings_errors"
#define TELD_OPT_IGNORE_WARNINGS "teld_ignore_warnings"
#define TELD_OPT_DISCRETE_TIME "teld_discrete_time"
#define TELD_OPT_TIMED "teld_timed"
#define TELD_OPT_OLD_DUZ_FORMAT "teld_old_duz_format"
#define TELD_OPT_ASYNC_FAIRNESS "teld_async_fairness"
#define TELD_OPT_USELESS "teld_useless"
#define TELD_OPT_USE_CONTRACT2DUZ "teld_use_contract2duz"
#define TELD_OPT_DISABLE_STUTTER_CONSTRAINTS "teld_disable_stutter_constraints"
#define TELD_OPT_TRUNCATED "teld_truncated"
#define TELD_OPT_INITIALIZED "teld_initialized"
// Made (or set) by the trigger of "teld_timed".
#define TELD_OPT_TIMED_ENABLED "timed_enabled"

// Environment keys.
#define TELD_LOGGER_KEY "eteldlogger"
#define TELD_TIME_DOMAIN_TYPE_KEY "env_time_domain_type"

// A fatal error during start-up stops the package again and ends with
// status 1 (the innermost protected region, else the process).
void TeldPkg_Init(MarvoEnv_ptr env);
// Unregisters and destroys the walkers too, so that a later start-up in
// the same environment registers its own.
void TeldPkg_Quit(MarvoEnv_ptr env);

// Registers the tool's options once per environment: a second call keeps
// them and their values.
void TeldOpt_init_opt(MarvoEnv_ptr env);
void TeldOpt_init_opt_wrap(MarvoEnv_ptr env);
// Adds the tool's flags to the command-line option table.
void TeldOpt_init_cmd_opt();

// The command state under "eteldcmdstate".
void TeldPkg_state_env_init(MarvoEnv_ptr env);
void TeldPkg_state_env_quit(MarvoEnv_ptr env);
void TeldPkg_state_env_reset(MarvoEnv_ptr env);

// The value of "env_time_domain_type", 0 when there is none.
int TeldPkg_get_time_domain_type(MarvoEnv_ptr env);

#endif
