// The receptiveness command, the implementation templates, the system
// implementation, the composite check and the specification with its
// constraints made behaviour.
#ifndef TELD_TOOL_SHELL_TELDCMDRECEPT_H
#define TELD_TOOL_SHELL_TELDCMDRECEPT_H

#include "checker/core/cinit/MarvoEnv.h"

int teld_cmd_teld_check_receptiveness(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_print_implementation_template(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_print_system_implementation(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_teld_compositional_check(MarvoEnv_ptr env, int argc, const char** argv);
int teld_cmd_write_constraint2behaviour_model(MarvoEnv_ptr env, int argc, const char** argv);

#endif
