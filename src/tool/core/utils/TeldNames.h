// The names the contract tool's layers share: its options and the keys of
// what it keeps in the environment.
#ifndef TELD_TOOL_CORE_UTILS_TELDNAMES_H
#define TELD_TOOL_CORE_UTILS_TELDNAMES_H

#include "checker/core/cinit/MarvoEnvAccess.h"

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

// The tool's logger, null before the tool is started.
inline Logger_ptr TeldEnv_get_logger(MarvoEnv_ptr env) { return MarvoEnv_get_as<Logger_ptr>(env, TELD_LOGGER_KEY); }

#endif
