// The commands of parametric architectures: instantiation with the values
// of an assignment text, and the parameters an architecture still needs;
// and the readers of assignment texts they share.
#ifndef TELD_TOOL_SHELL_TELDCMDPARAM_H
#define TELD_TOOL_SHELL_TELDCMDPARAM_H

#include <string>
#include <vector>

#include "kit/OutputFile.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/TeldParamFileHandler.h"
#include "tool/shell/TeldCmdOpts.h"

// The handler of the -I file, or of the -p string; null after "Error:
// unable to read properly %s file." (for -p, "Error: unable to read
// properly the assignments \"%s\".") when it cannot be read or built.
TeldParamFileHandler_ptr teld_cmd_parse_param_assignment_file(TeldCmdOpts_ptr opts);
TeldParamFileHandler_ptr teld_cmd_parse_param_assignment_from_string(TeldCmdOpts_ptr opts);

int teld_cmd_teld_instantiate_parametric_arch(MarvoEnv_ptr env, int argc, const char** argv);
// Reads the specification and the -I or -p assignments, and writes the
// files "instantiated_N.qct" and "instantiated_N.csv" of every admissible
// assignment (at most -b of them; 0 is the default bound): all of them, or
// none when one is refused (an existing file is kept) or cannot be written,
// which is an error. The partially compiled specification is stored as
// built; the instantiator is returned.
TeldInstantiator_ptr teld_cmd_automatic_instantiation(TeldCmdOpts_ptr opts);
// Stages base_index.qct and base_index.csv of the instantiator's current
// specification and assignments in batch; an existing file is refused,
// which adds its message to refusals and writes nothing.
void teld_cmd_print_instantiation_func(TeldInstantiator_ptr instantiator, const char* base, int index,
                                       teld::OutputBatch& batch, std::vector<std::string>& refusals);

int teld_cmd_teld_instantiate_automatically_arch(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_check_param_refinement(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_get_required_arch_params(MarvoEnv_ptr env, int argc, const char** argv);

#endif
