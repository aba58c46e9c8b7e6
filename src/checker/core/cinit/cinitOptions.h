// The command-line options of the tool: declared by name with a usage
// text, bound to an option of the registry or applied by a function of
// their own; hidden, deprecated, requiring another option or excluding
// others. One table per process, shared by every environment.
#ifndef TELD_CHECKER_CORE_CINIT_CINITOPTIONS_H
#define TELD_CHECKER_CORE_CINIT_CINITOPTIONS_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/fwd.h"
#include "checker/core/utils/ustring.h"

// Applies an option that is not bound to the registry: (options, argument
// or null, environment); false when the value is refused.
typedef bool (*MarvoCmdLineApplyFun)(OptsHandler_ptr opts, const char* value, MarvoEnv_ptr env);

// required: an option name or null; excludes: blank-separated names or
// null.
void MarvoCore_add_env_command_line_option(const char* name, const char* usage, const char* arg_name,
                                           const char* registry_option, bool is_public, bool is_deprecated,
                                           const char* required, const char* excludes);
void MarvoCore_add_command_line_option(const char* name, const char* usage, const char* arg_name,
                                       MarvoCmdLineApplyFun apply_fun, bool is_public, bool is_deprecated,
                                       const char* required, const char* excludes);
// Declares the core's options.
void MarvoCore_init_cmd_options(MarvoEnv_ptr env);
// Frees the table (with the tool data).
void MarvoCore_free_cmd_line_options();

// Olist of the unique strings of the blank-separated names of text.
Olist_ptr marvo_core_split(UStringMgr_ptr strings, const char* text);
// The names of list, each followed by one blank (caller frees).
char* marvo_core_merge(Olist_ptr list);

// Reads the command line (all but the command phase). Returns true when
// the command phase may start; otherwise *status holds the status.
bool cinit_parse_command_line(MarvoEnv_ptr env, int argc, char** argv, int* status);
// The usage listing on the error stream.
void cinit_print_usage(MarvoEnv_ptr env);

#endif
