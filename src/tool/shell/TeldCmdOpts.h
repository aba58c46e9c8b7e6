// TeldCmdOpts: the option parser of one contract-tool command. The
// command's getopt string becomes a private option registry with one
// option per letter (named by the letter), typed and defaulted by letter
// and command; the parser fills it from the arguments, prints the usage,
// and offers the precondition checks the handlers run after parsing.
//
// Errors found while parsing and in the preconditions are reported through
// Teld_warning_or_error_message: they fail the running command (unwinding
// to the handler's protected region), warnings print and continue. The
// handler destroys the parser on every path.
#ifndef TELD_TOOL_SHELL_TELDCMDOPTS_H
#define TELD_TOOL_SHELL_TELDCMDOPTS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/OptsHandler.h"

typedef struct TeldCmdOpts_TAG* TeldCmdOpts_ptr;
typedef struct TeldSpec_TAG* TeldSpec_ptr;
typedef struct SexpFsm_TAG* SexpFsm_ptr;

// Values of the "-f" enumeration.
enum {
  TELD_CMD_FORMAT_TEXT = 1,
  TELD_CMD_FORMAT_XML = 2,
  TELD_CMD_FORMAT_XML_NO_TEXT = 3,
};

// Values of the "-S" enumeration.
enum {
  TELD_CMD_LEAVES_FULL = 0,
  TELD_CMD_LEAVES_IMPLEMENTATION = 1,
  TELD_CMD_LEAVES_RECEPTIVENESS = 2,
  TELD_CMD_LEAVES_NONE = 3,
};

// What the parser returns after printing the usage.
#define TELD_CMD_USAGE_RESULT 2

// name and synopsis are not copied: they must outlive the parser (the
// handler's argv[0], or a literal). A letter the parser does not know is
// an internal error.
TeldCmdOpts_ptr TeldCmdOpts_create(MarvoEnv_ptr env, const char* name, const char* getopt_string,
                                   const char* synopsis);
// Null is accepted.
void TeldCmdOpts_destroy(TeldCmdOpts_ptr self);

// Parses argv (argv[0] is the command) into the registry; 0 on success,
// the usage's result (2) for -h, a letter not allowed, a missing option
// argument or extra arguments. Each parse scans the arguments afresh.
int TeldCmdOpts_get_opts(TeldCmdOpts_ptr self, int argc, const char** argv);
// Prints the usage of the command on the error stream and returns 2.
int teld_cmd_opts_usage(TeldCmdOpts_ptr self);

OptsHandler_ptr TeldCmdOpts_get_handler(TeldCmdOpts_ptr self);
void TeldCmdOpts_set_handler(TeldCmdOpts_ptr self, OptsHandler_ptr handler);
MarvoEnv_ptr TeldCmdOpts_get_env(TeldCmdOpts_ptr self);
void TeldCmdOpts_set_env(TeldCmdOpts_ptr self, MarvoEnv_ptr env);
const char* TeldCmdOpts_get_name(TeldCmdOpts_ptr self);
void TeldCmdOpts_set_name(TeldCmdOpts_ptr self, const char* name);
// Whether the getopt string has the letter.
bool TeldCmdOpts_has_option(TeldCmdOpts_ptr self, char letter);
// Whether the letter appeared on the command line of the last parse.
bool TeldCmdOpts_is_option_given(TeldCmdOpts_ptr self, char letter);

// ---- Preconditions --------------------------------------------------------------
// -o given with the text format is ignored (warning).
void TeldCmdOpts_precondition_output_fileformat(TeldCmdOpts_ptr self);
// -k (and -l) above 0; a bound the engine does not use is ignored (warning).
void TeldCmdOpts_precondition_bound(TeldCmdOpts_ptr self);
// -f xml needs -o.
void TeldCmdOpts_precondition_fileformat(TeldCmdOpts_ptr self);
void TeldCmdOpts_precondition_impl_file(TeldCmdOpts_ptr self);
void TeldCmdOpts_precondition_map_file(TeldCmdOpts_ptr self);
void TeldCmdOpts_precondition_system_file(TeldCmdOpts_ptr self);
// Reading the specification against what the command state holds: a
// specification already read is never taken for another -i file (that is
// an error), and without -i none is read from standard input while the
// commands come from there and it is no terminal.
void TeldCmdOpts_precondition_qct(TeldCmdOpts_ptr self);
// Only the first of these: an -i file other than the specification read.
void TeldCmdOpts_precondition_same_qct(TeldCmdOpts_ptr self);
void TeldCmdOpts_precondition_S_opt(TeldCmdOpts_ptr self);
// -p against -i.
void TeldCmdOpts_precondition_qct_string(TeldCmdOpts_ptr self);
// The engine code to use: -a checked against the time domain and against
// the specification (or, for an implementation, its scalar FSM; the FSM's
// theory checks join with the engines that need them). Either may be null.
int TeldCmdOpts_precondition_algorithm(TeldCmdOpts_ptr self, TeldSpec_ptr spec, SexpFsm_ptr fsm);
void TeldCmdOpts_precondition_instantiation(TeldCmdOpts_ptr self);
void TeldCmdOpts_precondition_component2impl_file(TeldCmdOpts_ptr self);
// The -c value; without one, stores as -c the base name of the -I file
// (no directory, no extension) and returns null.
const char* TeldCmdOpts_default_component(TeldCmdOpts_ptr self);

#endif
