// The contract package's start-up and shutdown: the contract walkers, the
// tool's trace plugins, the tool's logger, the tool's options and
// command-line flags, and the life of the command state.
#ifndef TELD_TOOL_CORE_TELDPKG_H
#define TELD_TOOL_CORE_TELDPKG_H

#include "checker/core/cinit/MarvoEnv.h"
#include "tool/core/utils/TeldNames.h"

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
