// The contract package's start-up and shutdown: the contract walkers and
// the tool's options that the contract checks read.
#ifndef TELD_TOOL_CORE_TELDPKG_H
#define TELD_TOOL_CORE_TELDPKG_H

#include "checker/core/cinit/MarvoEnv.h"

#define TELD_OPT_MAKE_WARNINGS_ERRORS "teld_make_warnings_errors"
#define TELD_OPT_IGNORE_WARNINGS "teld_ignore_warnings"
#define TELD_OPT_DISCRETE_TIME "teld_discrete_time"
#define TELD_OPT_TIMED "teld_timed"

void TeldPkg_Init(MarvoEnv_ptr env);
void TeldPkg_Quit(MarvoEnv_ptr env);

#endif
