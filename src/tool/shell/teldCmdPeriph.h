// The tool's commands for sharing and self-testing specifications: the
// anonymised models, the split contracts and the miters.
#ifndef TELD_TOOL_SHELL_TELDCMDPERIPH_H
#define TELD_TOOL_SHELL_TELDCMDPERIPH_H

#include "checker/core/cinit/MarvoEnv.h"

int teld_cmd_teld_write_anononymized_models(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_split_contracts(MarvoEnv_ptr env, int argc, const char** argv);
int Teld_Cmd_teld_generate_miter(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_validate_async_contract(MarvoEnv_ptr env, int argc, const char** argv);

#endif
