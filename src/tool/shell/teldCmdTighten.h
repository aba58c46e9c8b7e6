// The commands of contract tightening: the tightening of one contract
// refinement, and the scripts that exercise it over a specification.
#ifndef TELD_TOOL_SHELL_TELDCMDTIGHTEN_H
#define TELD_TOOL_SHELL_TELDCMDTIGHTEN_H

#include "checker/core/cinit/MarvoEnv.h"

int teld_cmd_teld_tighten_contract_refinement(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_generate_tighten_script(MarvoEnv_ptr env, int argc, const char** argv);

#endif
