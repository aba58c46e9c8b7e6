// Internals of the command interpreter shared by its files and its tests.
#ifndef TELD_CHECKER_CORE_SHELL_CMD_CMDINT_H
#define TELD_CHECKER_CORE_SHELL_CMD_CMDINT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/avl.h"
#include "checker/core/utils/fwd.h"

#define CMD_TABLE_KEY "__cmd_cmd_table__"
#define CMD_ALIAS_TABLE_KEY "__cmd_alias_table__"
#define CMD_HISTORY_KEY "__cmd_cmd_history__"
#define CMD_START_TIME_KEY "cmdStartTime"
#define CMD_HIST_CHAR_KEY "cmdhistchr"
#define CMD_HELP_KEY "CMD_HELP"
#define CMD_FLAG_REENTRANT "cmdreentrant"
#define CMD_FLAG_AUTOEXEC "cmdautoexec"
// Set while a command runs that no other command called (the reading of a
// script or of standard input, or a line of the batch).
#define CMD_FLAG_RUNNING "cmdrunning"
// Set when such an outermost command was abandoned for lack of memory.
#define CMD_FLAG_SHELL_OUT_OF_MEMORY "cmdshelloutofmemory"

struct CmdAliasDescr {
  char* name;
  int argc;
  char** argv;
};
typedef CmdAliasDescr* CmdAliasDescr_ptr;

avl_tree* cmd_table(MarvoEnv_ptr env);
avl_tree* cmd_alias_table(MarvoEnv_ptr env);
array_t* cmd_history(MarvoEnv_ptr env);

void CmdCommandFree(void* command);
void CmdAliasFree(void* alias);
CommandDescr_ptr CmdCommandCopy(CommandDescr_ptr command);
void CmdFreeArgv(int argc, char** argv);

// The environment's output and error files.
std::FILE* cmd_out(MarvoEnv_ptr env);
std::FILE* cmd_err(MarvoEnv_ptr env);
OptsHandler_ptr cmd_opts(MarvoEnv_ptr env);

// Splits one command off text into words (quotes removed); returns the
// rest of the text after the command's separator ("" when none is left).
const char* cmd_split_line(MarvoEnv_ptr env, const char* text, std::vector<std::string>* words);
// Replaces "$name" by the value of the option name.
std::string cmd_interpolate(MarvoEnv_ptr env, const std::string& word);
// Expands aliases in place; 0 or 1 ("error -- alias loop", history failure
// or a failing command of a multi-command alias).
int cmd_apply_alias(MarvoEnv_ptr env, std::vector<std::string>* words, int* counter);
// Looks the first word up and runs the command in a protected region.
int cmd_dispatch(MarvoEnv_ptr env, const std::vector<std::string>& words);

// The history character ('%' unless the option history_char says
// otherwise).
char cmd_history_char(MarvoEnv_ptr env);
// History references of line replaced; false after an error message.
// *changed is 1 when a reference was replaced.
bool CmdHistorySubstitution(MarvoEnv_ptr env, const char* line, std::string* result, int* changed);
// Appends a line to the history list (and to the history file when open).
void cmd_history_record(MarvoEnv_ptr env, const std::string& line);

enum CmdReadResult { CMD_READ_LINE, CMD_READ_EOF, CMD_READ_INTERRUPTED, CMD_READ_TOO_LONG };
// The longest line read from a file or a pipe. A longer one is not run,
// neither whole nor in pieces; from standard input the rest of it is
// skipped, so that the next line read is a line of its own.
constexpr std::size_t kCmdMaxLine = std::size_t{1} << 20;
// Reads one whole line: through readline when file is standard input and
// that is a terminal (no newline kept), with fgets-like reading otherwise
// (the newline kept). A prompt is shown when not null.
CmdReadResult CmdFgetsFilec(MarvoEnv_ptr env, std::string* line, std::FILE* file, const char* prompt);

std::FILE* CmdOpenPipe(MarvoEnv_ptr env, bool use_pager);
void CmdClosePipe(std::FILE* file);
// Opens an output file: never through a symbolic link; written beside its
// place and moved in by CmdCloseFile. Null, after "Unable to open file" with
// the reason, when it cannot be.
std::FILE* CmdOpenFile(MarvoEnv_ptr env, const char* name);
// False when the file could not be written or moved into place (errno
// tells why); the target is then left as it was.
bool CmdCloseFile(std::FILE* file);

// Installs and removes the SIGINT handler around a command (not in batch
// mode); prints the pending interrupt and clears it, returning whether one
// was pending.
void cmd_sigint_catch();
void cmd_sigint_ignore();
bool cmd_take_interrupt(MarvoEnv_ptr env);

// Makes the environment's command table the one readline completes from.
void cmd_set_completion_table(MarvoEnv_ptr env);

// Sources one file (the "source" command without its option parsing).
struct CmdSourceFlags {
  bool interactive = false;
  bool prompt = false;
  bool silent = false;
  bool echo = false;
};
int cmd_source_file(MarvoEnv_ptr env, const char* name, const CmdSourceFlags& flags);

#endif
