// The commands of parametric architectures: instantiation with the values
// of an assignment text, and the parameters an architecture still needs;
// and the readers of assignment texts they share.
#ifndef TELD_TOOL_SHELL_TELDCMDPARAM_H
#define TELD_TOOL_SHELL_TELDCMDPARAM_H

#include "checker/core/cinit/MarvoEnv.h"
#include "tool/core/param/TeldParamFileHandler.h"
#include "tool/shell/TeldCmdOpts.h"

// The handler of the -I file, or of the -p string; null after "Error:
// unable to read properly %s file." when it cannot be read or built.
TeldParamFileHandler_ptr teld_cmd_parse_param_assignment_file(TeldCmdOpts_ptr opts);
TeldParamFileHandler_ptr teld_cmd_parse_param_assignment_from_string(TeldCmdOpts_ptr opts);

int teld_cmd_teld_instantiate_parametric_arch(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_get_required_arch_params(MarvoEnv_ptr env, int argc, const char** argv);

#endif
