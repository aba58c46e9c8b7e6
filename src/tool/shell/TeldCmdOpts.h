// TeldCmdOpts: the options of the contract tool's commands. Each command
// is described by one table (TeldCmdTable): a row per option letter with
// its kind, default and usage text, the synopsis, what the command returns
// after printing its usage and what it says when it fails. TeldCmd_run
// makes the command's option record from its table, parses the arguments
// in the command's protected region, prints the usage, runs the command's
// body and reports its failure; every tool command goes through it.
//
// Errors found while parsing and in the preconditions are reported through
// Teld_warning_or_error_message: they fail the running command (unwinding
// to the protected region), warnings print and continue.
#ifndef TELD_TOOL_SHELL_TELDCMDOPTS_H
#define TELD_TOOL_SHELL_TELDCMDOPTS_H

#include <cstddef>
#include <functional>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/opt/OptsHandler.h"
#include "tool/core/checks/TeldEngine.h"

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

// What an option letter holds and how its argument is taken.
enum TeldCmdOptKind : unsigned char {
  TELD_CMD_OPT_FLAG,     // a boolean: given, it takes the opposite of its default
  TELD_CMD_OPT_IGNORED,  // a boolean that the letter leaves as it is
  TELD_CMD_OPT_TEXT,     // a string kept as given
  TELD_CMD_OPT_INPUT,    // the name of a file the command reads
  TELD_CMD_OPT_READ,     // the same, and the file must exist
  TELD_CMD_OPT_OUTPUT,   // a file the command writes: it can be written and is none of the inputs
  TELD_CMD_OPT_DUMP,     // a file the command writes, checked only against the inputs
  TELD_CMD_OPT_INT,
  TELD_CMD_OPT_ENUM,    // one of the row's words
  TELD_CMD_OPT_ENGINE,  // one of the engine words of the time domain
};

// Where a default comes from when it is not the row's own.
enum TeldCmdOptDefault : unsigned char {
  TELD_CMD_DEFAULT_OWN,
  TELD_CMD_DEFAULT_INPUT_FILE,  // the input file of the command line
  TELD_CMD_DEFAULT_BMC_LENGTH,  // "bmc_length"
};

// One option letter of a command.
struct TeldCmdOptRow {
  char letter;
  TeldCmdOptKind kind;
  // The lines the usage prints for the letter (none when null).
  const char* usage = nullptr;
  // The default: a string (the word of an enumeration), or a number (0 or
  // 1 for a flag).
  const char* text = nullptr;
  int number = 0;
  TeldCmdOptDefault from = TELD_CMD_DEFAULT_OWN;
  // The words of an enumeration.
  const Opts_EnumRec* words = nullptr;
  int word_count = 0;
  // A line after the usage listing the words ("%N" prints them).
  const char* values = nullptr;
  // The name the value is stored under when it is not the letter.
  char name = 0;
  bool is_public = true;
  // An integer option registered together with this one (bound and loop bound).
  char companion = 0;
  // The usage goes to the output stream rather than the error stream.
  bool usage_on_output = false;
  // A meaning of the letter for parsers made from a getopt string only: the
  // command itself does not take it.
  bool hidden = false;
};

// What a command returns after printing its usage when it does not fail.
#define TELD_CMD_USAGE_FAILS (-1)

// The options of one command.
struct TeldCmdTable {
  const char* synopsis;
  const TeldCmdOptRow* rows;
  std::size_t row_count;
  // The status after the usage, or TELD_CMD_USAGE_FAILS: the command fails.
  int usage_status;
  // Printed with the command's name when the command fails (none when null).
  const char* failure;
};

// The tables of the commands, and of a command by name (null for none).
extern const TeldCmdTable kTeldCmdCheckRefinement;
extern const TeldCmdTable kTeldCmdPrintProofObligations;
extern const TeldCmdTable kTeldCmdCheckSyntax;
extern const TeldCmdTable kTeldCmdPrintInfo;
extern const TeldCmdTable kTeldCmdCheckConsistency;
extern const TeldCmdTable kTeldCmdValidateXml;
extern const TeldCmdTable kTeldCmdGoTeld;
extern const TeldCmdTable kTeldCmdCheckImplementation;
extern const TeldCmdTable kTeldCmdCheckValidationProp;
extern const TeldCmdTable kTeldCmdDebugProperty;
extern const TeldCmdTable kTeldCmdShowProperty;
extern const TeldCmdTable kTeldCmdCheckReceptiveness;
extern const TeldCmdTable kTeldCmdWriteAnonymizedModels;
extern const TeldCmdTable kTeldCmdSplitContracts;
extern const TeldCmdTable kTeldCmdPrintImplementationTemplate;
extern const TeldCmdTable kTeldCmdPrintSystemImplementation;
extern const TeldCmdTable kTeldCmdCheckCompositeImpl;
extern const TeldCmdTable kTeldCmdWriteConstraint2BehaviourModel;
extern const TeldCmdTable kTeldCmdGenerateMiter;
extern const TeldCmdTable kTeldCmdValidateAsync;
extern const TeldCmdTable kTeldCmdInstantiateParametricArch;
extern const TeldCmdTable kTeldCmdGetRequiredArchParams;
extern const TeldCmdTable kTeldCmdInstantiateAutomaticallyArch;
extern const TeldCmdTable kTeldCmdCheckParamRefinement;
extern const TeldCmdTable kTeldCmdComputeFaultTree;
extern const TeldCmdTable kTeldCmdTightenContractRefinement;
extern const TeldCmdTable kTeldCmdGenerateTightenScript;
const TeldCmdTable* TeldCmdTable_find(const char* command);
// The common meaning of a letter (null for a letter without one).
const TeldCmdOptRow* TeldCmdOptRow_common(char letter);

// Runs a command: its option record made from the table, the arguments
// parsed in the command's protected region, then the body with the record.
// The usage ends the command as the table says; a failure (of the parsing
// or of the body) prints the table's failure text and returns 1; otherwise
// the body's status. The record is destroyed on every path.
int TeldCmd_run(MarvoEnv_ptr env, const TeldCmdTable& table, int argc, const char** argv,
                const std::function<int(TeldCmdOpts_ptr)>& body);

// A parser made from a command's table.
TeldCmdOpts_ptr TeldCmdOpts_create_from_table(MarvoEnv_ptr env, const char* name, const TeldCmdTable& table);

// A parser of the letters of a getopt string: each letter means what the
// named command's table says, else its common meaning. name and synopsis
// are not copied: they must outlive the parser (the handler's argv[0], or
// a literal). A letter without a meaning is an internal error.
TeldCmdOpts_ptr TeldCmdOpts_create(MarvoEnv_ptr env, const char* name, const char* getopt_string, const char* synopsis);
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
// The -l warning for the engine that runs, once per command: an -l
// different from its default is ignored by any engine but ic3 and kzeno.
void TeldCmdOpts_warn_loop_bound_ignored(TeldCmdOpts_ptr self, TeldEngine engine);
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
// The command's engine: its -a and -t handed to TeldEngine_decide against
// the specification (may be null). Without settle auto stays auto; region
// for a command that runs the rows' region searches (the fault tree).
TeldEngineChoice TeldCmdOpts_decide_engine(TeldCmdOpts_ptr self, TeldSpec_ptr spec, bool settle = true,
                                           bool region = false);
void TeldCmdOpts_precondition_instantiation(TeldCmdOpts_ptr self);
void TeldCmdOpts_precondition_component2impl_file(TeldCmdOpts_ptr self);
// The -c value; without one, stores as -c the base name of the -I file
// (no directory, no extension) and returns null.
const char* TeldCmdOpts_default_component(TeldCmdOpts_ptr self);

#endif
