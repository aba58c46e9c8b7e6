// Services of packages that are not built yet, which the shell commands
// call. Each sits in namespace cmd_pending and is called unqualified; the
// package that brings the real service includes its header where the call
// is made and deletes the stand-in here (while both are visible the call
// is ambiguous and the build stops).
#ifndef TELD_CHECKER_CORE_SHELL_CMD_CMD_SERVICES_H
#define TELD_CHECKER_CORE_SHELL_CMD_CMD_SERVICES_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

namespace cmd_pending {

// The "print_usage" report: resource usage and BDD statistics (no
// decision-diagram manager or BDD model exist yet). Returns 0.
int Compile_print_usage(MarvoEnv_ptr env, std::FILE* file);

}  // namespace cmd_pending

#endif
