// The command interpreter of an environment: the command table, the alias
// table and the history list; reading lines from the terminal (GNU
// readline) or from files; splitting a line at ";" into commands and words,
// alias expansion, "$" variables and shell escapes; every command runs in a
// protected region of the error manager. Also the operations commands use to
// open files, page or redirect their output, source the rc files, and the
// registry of help texts.
//
// Signals: the SIGINT and SIGUSR1 handlers only set flags. The interpreter
// polls them around every command and every line it reads; long-running
// work polls Cmd_interrupt_pending / Cmd_check_interrupt.
#ifndef TELD_CHECKER_CORE_SHELL_CMD_CMD_H
#define TELD_CHECKER_CORE_SHELL_CMD_CMD_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

// A command handler: (environment, word count, words), the first word being
// the command's name. 0 is success, a positive value a failure; negative
// values end the sourcing loops (quit).
typedef int (*PFI)(MarvoEnv_ptr env, int argc, const char** argv);

// ---- Life cycle -------------------------------------------------------------
void Cmd_Init(MarvoEnv_ptr env);
void Cmd_End(MarvoEnv_ptr env);
// Registers the core's shell commands, then the help registry.
void Cmd_init_cmd(MarvoEnv_ptr env);
void Cmd_quit_cmd(MarvoEnv_ptr env);
// Registers "set" and "unset".
void Opt_Cmd_init(MarvoEnv_ptr env);

// ---- Command table ------------------------------------------------------------
// An existing command of the same name is replaced.
void Cmd_CommandAdd(MarvoEnv_ptr env, const char* name, PFI handler, int changes, bool reentrant);
bool Cmd_CommandRemove(MarvoEnv_ptr env, const char* name);
// keep: names ended by a null entry.
void Cmd_CommandRemoveAllBut(MarvoEnv_ptr env, const char** keep);
bool Cmd_CommandDefined(MarvoEnv_ptr env, const char* name);

struct CommandDescr {
  char* name;
  PFI command_fp;
  int changes;
  bool reentrant;
};
typedef CommandDescr* CommandDescr_ptr;
CommandDescr_ptr Cmd_CommandGet(MarvoEnv_ptr env, const char* name);
// A handler for commands a configuration disables.
int Cmd_command_not_available(MarvoEnv_ptr env, int argc, const char** argv);

// ---- Execution --------------------------------------------------------------------
// Executes a command line; returns the status of the last command run.
int Cmd_CommandExecute(MarvoEnv_ptr env, const char* line);
// The same inside a protected region of its own (1 when a fatal report
// reaches it).
int Cmd_SecureCommandExecute(MarvoEnv_ptr env, const char* line);
// Runs one command from ready words: no splitting, quotes, aliases or
// variables, so a word holding blanks, ";", "$", "!" or quotes reaches the
// handler unchanged. Used to source files whose names come from outside.
int Cmd_CommandExecuteArgv(MarvoEnv_ptr env, int argc, const char* const* argv);

// True when the last outermost command (the reading of a script or of
// standard input itself, not a command it ran) was abandoned for lack of
// memory: the shell has not the memory to read its next line.
bool Cmd_shell_out_of_memory(MarvoEnv_ptr env);

// True while a command read from standard input runs: standard input
// carries the rest of the commands and is no place to read data from.
bool Cmd_commands_from_stdin(MarvoEnv_ptr env);

// ---- Interrupts ------------------------------------------------------------------
// True while a SIGINT received during a command has not been handled.
bool Cmd_interrupt_pending();
// When an interrupt is pending, abandons the running command: the unwind
// passes every protected region, and the command's dispatch prints
// "Interrupt", clears the flag and fails the command.
void Cmd_check_interrupt(MarvoEnv_ptr env);
// Flushes the streams when SIGUSR1 was received since the last poll.
void Cmd_poll_flush_request(MarvoEnv_ptr env);

// ---- Files, pager and redirection ----------------------------------------------------
// "-" is standard output for mode "w", standard input otherwise. For mode
// "r" the option open_path (and the library directory) is searched. The
// opened or tried name is handed back in *real_name (owned by the caller,
// free with MMfree) when real_name is not null. Null on failure (the system
// error is printed unless silent).
std::FILE* Cmd_FileOpen(MarvoEnv_ptr env, const char* name, const char* mode, char** real_name, bool silent);
int Cmd_Misc_open_pipe_or_file(MarvoEnv_ptr env, const char* name, std::FILE** file_out);
int Cmd_Misc_set_global_out_stream(MarvoEnv_ptr env, const char* name, bool use_pager, std::FILE** previous_out);
void Cmd_Misc_restore_global_out_stream(MarvoEnv_ptr env, const char* name, bool use_pager, std::FILE* previous_out);

// Sources the rc files; true when every rc command executed failed. A
// failing command of an rc file under on_failure_script_quits ends the
// sourcing, as it ends any script, and sets *quit (when given).
bool Cmd_Misc_MarvorcSource(MarvoEnv_ptr env, bool* quit = nullptr);

// For handlers: 0 when argc is expected + first_index; otherwise reports
// the wrong count and returns the usage function's result (1 without one).
int Utils_check_non_option_args(MarvoEnv_ptr env, int argc, int expected, int first_index,
                                int (*usage_function)(MarvoEnv_ptr, void*), void* usage_argument);

// ---- Help registry ---------------------------------------------------------------------
void cmd_help_init(MarvoEnv_ptr env);
void cmd_help_quit(MarvoEnv_ptr env);
const char* cmd_help_get(MarvoEnv_ptr env, const char* name);
void cmd_help_add(MarvoEnv_ptr env, const char* name, const char* text);
// The same, and "help" shows the command's own usage (what "name -h"
// prints) after the text.
void cmd_help_add_with_usage(MarvoEnv_ptr env, const char* name, const char* text);
bool cmd_help_shows_usage(MarvoEnv_ptr env, const char* name);
void cmd_help_remove(MarvoEnv_ptr env, const char* name);

#endif
