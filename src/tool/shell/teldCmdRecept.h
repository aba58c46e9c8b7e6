// The receptiveness command, the implementation templates, the system
// implementation, the composite check and the specification with its
// constraints made behaviour.
#ifndef TELD_TOOL_SHELL_TELDCMDRECEPT_H
#define TELD_TOOL_SHELL_TELDCMDRECEPT_H

#include "checker/core/cinit/MarvoEnv.h"

int teld_cmd_teld_check_receptiveness(MarvoEnv_ptr env, int argc, const char** argv);

#endif
