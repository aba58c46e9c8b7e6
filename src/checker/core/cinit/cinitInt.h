// Internal links of the start-up code to packages it drives: the option
// registry, the logger, the streams and the command interpreter (see
// cinitLinks.cpp, which is where each package plugs in).
#ifndef TELD_CHECKER_CORE_CINIT_CINITINT_H
#define TELD_CHECKER_CORE_CINIT_CINITINT_H

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"

// Options of the registry read by the start-up code.
int cinit_verbose_level(MarvoEnv_ptr env);
bool cinit_opt_batch(MarvoEnv_ptr env);
bool cinit_opt_quiet_mode(MarvoEnv_ptr env);
bool cinit_opt_ignore_init_file(MarvoEnv_ptr env);
// The script given on the command line, or null.
const char* cinit_opt_script_file(MarvoEnv_ptr env);
// Enables dynamic reordering on a new DD manager when "dynamic_reorder" is set.
void cinit_restore_dynamic_reordering(MarvoEnv_ptr env);
// The option holding the path of a built-in preprocessor ("pp_cpp_path",
// "pp_m4_path"), or null when unset.
const char* cinit_preprocessor_path_option(MarvoEnv_ptr env, const char* option);
// Reports that the preprocessor file named by an option does not exist
// (a fatal error: does not return normally).
void cinit_error_preprocessor(MarvoEnv_ptr env, const char* path);

// The environment's output and error streams.
std::FILE* cinit_output_stream(MarvoEnv_ptr env);
std::FILE* cinit_error_stream(MarvoEnv_ptr env);
// Logger messages and the logger's indentation.
void cinit_log(MarvoEnv_ptr env, const char* text);
void cinit_log_indent(MarvoEnv_ptr env, int delta);

// The command interpreter: its tables, and one command run from an
// argument vector. Arguments are passed as they are, never re-parsed, so
// a path holding blanks, ";", "$" or quotes stays one argument. The result
// is the command's status; negative results end the command phase.
void cinit_cmd_init(MarvoEnv_ptr env);
void cinit_cmd_end(MarvoEnv_ptr env);
int cinit_execute(MarvoEnv_ptr env, const std::vector<std::string>& argv);

#endif
