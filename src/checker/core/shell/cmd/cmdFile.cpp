// Files, pipes and redirection for commands, sourcing files and the rc
// files, and the help registry.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "kit/OutputFile.h"

namespace {

// Opens the files and pager pipes that commands read and write, swaps the session's output stream,
// runs command files line by line, and keeps a table of help texts in the environment.
// Cmd_FileOpen serves sourcing, while CmdOpenFile and CmdOpenPipe serve redirection, and a stream
// from either must go to its own closing function. Sourcing passes each line to the command
// interpreter, which may source further files, so its state has to nest. The rc files go through
// that same interpreter, and a status of -3 tells their loop to stop. Help must be initialised
// before entries are added, because without its table additions are dropped.
constexpr const char* kCommandsFromStdin = "cmd_commands_from_stdin";

}  // namespace

bool Cmd_commands_from_stdin(MarvoEnv_ptr env) { return MarvoEnv_get_flag(env, kCommandsFromStdin); }

namespace {

// A stream of the session on a file (an output or error stream, the
// history): written through its descriptor as it goes, and a write that
// fails leaves its errno for the report of the loss (OStream).
std::FILE* session_stream(int fd, const char* mode) {
  cookie_io_functions_t io{};
  // The cookie is the descriptor itself cast to a pointer, so nothing is allocated or freed for
  // it. The loop goes on after a short write and retries after EINTR. A write that returns 0
  // counts as ENOSPC, otherwise the loop could spin for ever. errno is set after the loss is
  // noted, so that call cannot overwrite the code.
  io.write = [](void* c, const char* buf, size_t size) -> ssize_t {
    const int out = static_cast<int>(reinterpret_cast<std::intptr_t>(c));
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(out, buf + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int code = n < 0 ? errno : ENOSPC;
        OStream_note_failed_write(code);
        errno = code;
        return done > 0 ? static_cast<ssize_t>(done) : -1;
      }
      done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
  };
  io.close = [](void* c) -> int { return ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(c))); };
  std::FILE* file = ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), mode, io);
  // The descriptor belongs to this function from the call on: either the stream closes it or, when
  // no stream could be made, it is closed here. The caller has nothing to close after a null
  // result.
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

std::FILE* Cmd_FileOpen(MarvoEnv_ptr env, const char* name, const char* mode, char** real_name, bool silent) {
  // The caller owns *real_name and frees it with MMfree. It is also set when opening fails, so it
  // must be freed then too; it stays null only for a null name.
  if (real_name != nullptr) *real_name = nullptr;
  if (name == nullptr) return nullptr;
  // "-" gives the process's own standard stream, which the caller must not close; cmd_source_file
  // compares with stdin for this reason.
  if (std::strcmp(name, "-") == 0) {
    const bool write = std::strcmp(mode, "w") == 0;
    if (real_name != nullptr) *real_name = util_strsav(write ? "stdout" : "stdin");
    return write ? stdout : stdin;
  }
  char* path = nullptr;
  OptsHandler_ptr opts = cmd_opts(env);
  if (std::strcmp(mode, "r") == 0 && opts != nullptr && OptsHandler_is_option_registered(opts, OPT_OPEN_PATH)) {
    const char* open_path = OptsHandler_get_string_option_value(opts, OPT_OPEN_PATH);
    if (open_path != nullptr && open_path[0] != '\0') {
      char* library = CInit_MarvoObtainLibrary();
      // The library directory is searched after the directories of the option: "models" with
      // library "/lib" gives "models:/lib".
      const std::string list = std::string(open_path) + ":" + (library != nullptr ? library : "");
      MMfree(library);
      path = util_file_search(name, list.c_str(), "r");
    }
  }
  // Reached with a null path when no search was made or the search gave nothing. The name itself
  // is then tried, and a failure is reported under that name.
  if (path == nullptr) path = util_tilde_expand(name);
  // A file opened to write (an output or error stream, the history) is a
  // stream of the session: written as it goes, never through a symbolic
  // link.
  const bool write = mode[0] == 'w' || mode[0] == 'a';
  teld::OutputOpen why;
  std::FILE* file = nullptr;
  if (write) {
    const teld::OutputOpen opened =
        teld::open_output_file(path, mode[0] == 'a' ? teld::OutputMode::kAppend : teld::OutputMode::kReplace, {});
    why = opened;
    if (opened.fd >= 0) file = session_stream(opened.fd, mode[0] == 'a' ? "a" : "w");
    // Whatever failed, the descriptor or the stream on it, the caller finds a nonzero errno; EIO
    // stands in when the opening step gave no code.
    if (file == nullptr) errno = why.code != 0 ? why.code : EIO;
  } else {
    file = std::fopen(path, "r");
  }
  // A directory opens for reading but reads as nothing: say so.
  struct stat st;
  if (!write && file != nullptr && fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(file);
    file = nullptr;
    // Set after fclose, which may change errno; perror below prints this value.
    errno = EISDIR;
  }
  if (file == nullptr && !silent) {
    if (write) {
      std::fprintf(stderr, "%s: %s\n", path, why.error.c_str());
    } else {
      std::perror(path);
    }
  }
  if (real_name != nullptr) {
    *real_name = path;
  } else {
    MMfree(path);
  }
  return file;
}

// popen hands the text to the shell, so PAGER may hold arguments, as in "less -R". A pager that
// does not exist still gives a stream, since the shell itself starts; null means the pipe or the
// process could not be made.
std::FILE* CmdOpenPipe(MarvoEnv_ptr env, bool) {
  const char* pager = std::getenv("PAGER");
  std::FILE* pipe = popen(pager != nullptr ? pager : "more", "w");
  if (pipe == nullptr) {
    if (pager != nullptr) {
      std::fprintf(cmd_err(env), "Unable to open pipe with \"%s\".\n", pager);
    } else {
      std::fprintf(cmd_err(env), "Unable to open pipe with \"more\".\n");
    }
  }
  return pipe;
}

// pclose also waits for the pager to end, so the next command does not compete with it for the
// terminal. A stream from popen must not be closed with fclose.
void CmdClosePipe(std::FILE* file) {
  if (file != nullptr) pclose(file);
}

std::FILE* CmdOpenFile(MarvoEnv_ptr env, const char* name) {
  if (name == nullptr) {
    std::fprintf(cmd_err(env), "CmdOpenFile: file name is NULL\n");
    return nullptr;
  }
  teld::OutputOpen why;
  std::FILE* file = teld::fopen_staged(name, teld::OutputMode::kReplace, {}, &why);
  if (file == nullptr) std::fprintf(cmd_err(env), "Unable to open file \"%s\": %s.\n", name, why.error.c_str());
  return file;
}

bool CmdCloseFile(std::FILE* file) {
  if (file == nullptr) return true;
  // ferror also catches a write that failed earlier, when this last flush has nothing left to
  // report. The file is closed in either case, and errno keeps the flush's code over whatever
  // fclose leaves.
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int saved = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) errno = saved;
  return written && closed;
}

int Cmd_Misc_open_pipe_or_file(MarvoEnv_ptr env, const char* name, std::FILE** file_out) {
  std::FILE* file = name != nullptr ? CmdOpenFile(env, name) : CmdOpenPipe(env, true);
  *file_out = file;
  // Zero means failure here and a nonzero value success, the reverse of
  // Cmd_Misc_set_global_out_stream. The stream that was in use is not handed back either.
  if (file == nullptr) return 0;
  StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), file);
  return 5;
}

int Cmd_Misc_set_global_out_stream(MarvoEnv_ptr env, const char* name, bool use_pager, std::FILE** previous_out) {
  std::FILE* file = name != nullptr ? CmdOpenFile(env, name) : CmdOpenPipe(env, use_pager);
  // The new stream is opened before the old one is touched, so a failure leaves the output where
  // it was.
  if (file == nullptr) {
    *previous_out = nullptr;
    return 1;
  }
  *previous_out = StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env));
  StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), file);
  return 0;
}

void Cmd_Misc_restore_global_out_stream(MarvoEnv_ptr env, const char* name, bool, std::FILE* previous_out) {
  std::FILE* current = StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env));
  // name must be null or not null just as it was when the stream was set, because it alone decides
  // between fclose and pclose.
  if (name != nullptr) {
    CmdCloseFile(current);
  } else {
    CmdClosePipe(current);
  }
  StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), previous_out);
}

// ---- Sourcing ----------------------------------------------------------------------

int cmd_source_file(MarvoEnv_ptr env, const char* name, const CmdSourceFlags& flags) {
  char* real_name = nullptr;
  std::FILE* file = Cmd_FileOpen(env, name, "r", &real_name, flags.silent);
  // With the silent flag a file that cannot be opened counts as success, so an optional file may
  // be absent.
  if (file == nullptr) {
    MMfree(real_name);
    return flags.silent ? 0 : 1;
  }
  OptsHandler_ptr opts = cmd_opts(env);
  // While lines come from standard input, the commands they run must not
  // read it; the mark of an outer level comes back on every way out.
  struct StdinMark {
    MarvoEnv_ptr env;
    bool held;
    bool active;
    ~StdinMark() {
      if (active) MarvoEnv_set_flag(env, kCommandsFromStdin, held);
    }
  } stdin_mark{env, Cmd_commands_from_stdin(env), file == stdin};
  // Sourcing an ordinary file from standard input leaves the mark as it stands, so the commands of
  // the inner file still see it set.
  if (stdin_mark.active) MarvoEnv_set_flag(env, kCommandsFromStdin, true);
  // Another end of a file or a pipe brings nothing new: only a terminal
  // is asked again (five times); elsewhere the reminder is given once.
  const bool terminal = isatty(fileno(file)) != 0;
  int unanswered_eofs = 0;
  // Zero means the input ended normally, a positive value a failure, and a negative one a request
  // to leave that goes up to the caller without the "aborting" message.
  int status = 0;
  std::string line;
  for (;;) {
    // The end-of-file mark of a stream is sticky: without this, a terminal would not be read again
    // after ^D.
    std::clearerr(file);
    char* prompt = nullptr;
    if (flags.prompt) {
      const char* p = MarvoCore_get_prompt_string();
      prompt = util_strsav(p != nullptr ? p : "");
    }
    const CmdReadResult read = CmdFgetsFilec(env, &line, file, prompt);
    MMfree(prompt);
    if (read == CMD_READ_TOO_LONG) {
      std::fprintf(cmd_err(env), "A line longer than %zu characters is not executed\n", kCmdMaxLine);
      status = 1;
      break;
    }
    if (read == CMD_READ_INTERRUPTED) {
      cmd_take_interrupt(env);
      status = 1;
      break;
    }
    if (read == CMD_READ_EOF) {
      if (!flags.interactive) {
        status = 0;
        break;
      }
      // On a terminal the first five ends bring the reminder and another read, and the sixth gives
      // -1. A command that succeeds sets the count back to 0.
      if (unanswered_eofs < 5) {
        ++unanswered_eofs;
        char* program =
            opts != nullptr ? OptsHandler_get_string_representation_option_value(opts, OPT_PROGRAM_NAME) : nullptr;
        std::fprintf(cmd_err(env), "\nUse \"quit\" to leave %s.\n", program != nullptr ? program : "");
        MMfree(program);
        if (terminal) continue;
      }
      status = -1;
      break;
    }
    // A NUL byte would end the command where it stands and drop the rest
    // of the line unseen ("-a bmc<NUL> -k 20" run with the default bound):
    // such a line is not run at all.
    if (read == CMD_READ_LINE && line.find('\0') != std::string::npos) {
      // Positions are counted from 1: in "-a bmc<NUL>" the byte is at index 6 and is reported as
      // character 7.
      std::fprintf(cmd_err(env), "A line with a NUL byte (\"\\x00\", character %zu) is not executed\n",
                   line.find('\0') + 1);
      status = 1;
      break;
    }
    if (flags.echo) std::fprintf(cmd_out(env), "%s", line.c_str());

    // History references are applied to what a user types, never to the
    // lines of a script.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string to_run = line;
    if (flags.interactive) {
      int changed = 0;
      if (!CmdHistorySubstitution(env, line.c_str(), &to_run, &changed)) {
        status = 1;
        break;
      }
      if (changed != 0) std::fprintf(cmd_out(env), "%s\n", to_run.c_str());
      // The line is recorded after substitution and before it runs, so the history holds the
      // expanded text, even of a command that fails.
      cmd_history_record(env, to_run);
    }
    status = Cmd_CommandExecute(env, to_run.c_str());
    if (status != 0) break;
    unanswered_eofs = 0;
  }
  if (status != 0 && file != stdin && status > 0) {
    std::fprintf(cmd_err(env), "aborting 'source %s'\n", real_name);
  }
  if (file != stdin) std::fclose(file);
  MMfree(real_name);
  // This comes after the message above, which needs the positive status. Cmd_Misc_MarvorcSource
  // takes the -3 as the order to quit.
  if (status > 0 && opts != nullptr && opt_on_failure_script_quits(opts)) status = -3;
  return status;
}

// ---- Rc files ------------------------------------------------------------------------

bool Cmd_Misc_MarvorcSource(MarvoEnv_ptr env, bool* quit) {
  char* library = CInit_MarvoObtainLibrary();
  const char* rc_name = MarvoCore_get_tool_rc_file_name();
  const std::vector<std::string> files = CInit_rc_files(library, rc_name);
  MMfree(library);
  // Stays true when the list of files is empty; a single file that succeeds makes it false.
  bool all_failed = true;
  if (quit != nullptr) *quit = false;
  for (const std::string& file : files) {
    // The name goes in as one word after "--": no quoting, splitting or
    // option parsing can change what is read.
    const char* argv[] = {"source", "-s", "--", file.c_str()};
    const int status = Cmd_CommandExecuteArgv(env, 4, argv);
    if (status == 0) all_failed = false;
    // A positive status does not end the loop: the next rc file is still tried.
    if (status == -3) {
      if (quit != nullptr) *quit = true;
      break;
    }
  }
  return all_failed;
}

// ---- Help registry ---------------------------------------------------------------------

namespace {

// One help entry: its text, and whether the command's own usage follows it.
struct HelpText {
  std::string text;
  bool usage;
};

hash_ptr help_table(MarvoEnv_ptr env) { return MarvoEnv_get_as<hash_ptr>(env, CMD_HELP_KEY); }

// The table owns the copied name and the HelpText, so both are freed here, and ST_DELETE drops the
// entry that pointed to them.
st_retval free_help_entry(void* key, void* value, void*) {
  MMfree(key);
  delete static_cast<HelpText*>(value);
  return ST_DELETE;
}

HelpText* help_entry(MarvoEnv_ptr env, const char* name) {
  hash_ptr table = help_table(env);
  return table != nullptr ? static_cast<HelpText*>(find_assoc(table, name)) : nullptr;
}

void help_add(MarvoEnv_ptr env, const char* name, const char* text, bool usage) {
  hash_ptr table = help_table(env);
  if (table == nullptr) return;
  // Frees the old key and text before the new ones go in. For that reason text must not be a
  // pointer that cmd_help_get returned for the same name.
  cmd_help_remove(env, name);
  insert_assoc(table, util_strsav(name), new HelpText{text != nullptr ? text : "", usage});
}

// The built-in help of the interpreter's own commands: what each does;
// "help" shows the command's usage after it.
struct HelpEntry {
  const char* name;
  const char* text;
};
constexpr HelpEntry kBuiltinHelp[] = {
    {"alias", "alias: lists the aliases, shows one, or defines an alias for a command line\n"},
    {"echo", "echo: prints its arguments, on the output stream, the error stream or a file\n"},
    {"help", "help: lists the commands, or prints the help of one\n"},
    {"history", "history: lists the last command lines typed, with their numbers\n"},
    {"print_usage", "print_usage: prints the time and memory used by the process so far\n"},
    {"quit", "quit: leaves the program\n"},
    {"reset",
     "reset: forgets every specification, model and result read or computed so far,\n"
     "and starts the packages again (options and aliases stay)\n"},
    {"set",
     "set: without arguments lists the options and their values; with a name\n"
     "and a value, sets that option (a name not registered defines a variable);\n"
     "a boolean option given without a value is set to true\n"},
    {"source",
     "source: runs the commands of a file, one line after the other; the first\n"
     "failing command aborts the file\n"},
    {"time", "time: prints the processor time spent since the last call and in all\n"},
    {"unalias", "unalias: removes the named aliases\n"},
    {"unset", "unset: puts the named options back to their defaults (a boolean to false)\n"},
    {"usage", "usage: prints the resources the process has used so far\n"},
    {"which",
     "which: prints the name under which a file is found, searching the option\n"
     "open_path\n"},
};

}  // namespace

void cmd_help_init(MarvoEnv_ptr env) {
  // A second call keeps the table and the entries added by others, and only replaces the built-in
  // ones.
  if (help_table(env) == nullptr) MarvoEnv_set_value(env, CMD_HELP_KEY, new_assoc_string_key());
  for (const HelpEntry& e : kBuiltinHelp) cmd_help_add_with_usage(env, e.name, e.text);
}

void cmd_help_quit(MarvoEnv_ptr env) {
  // The table leaves the environment before it is freed, so later lookups find no table and return
  // null.
  auto table = static_cast<hash_ptr>(MarvoEnv_remove_value(env, CMD_HELP_KEY));
  if (table == nullptr) return;
  clear_assoc_and_free_entries(table, free_help_entry);
  free_assoc(table);
}

// The text still belongs to the table: the pointer holds until the entry is replaced or removed,
// or cmd_help_quit runs. An unknown name gives null, an entry added with null text an empty
// string.
const char* cmd_help_get(MarvoEnv_ptr env, const char* name) {
  HelpText* entry = help_entry(env, name);
  return entry != nullptr ? entry->text.c_str() : nullptr;
}

bool cmd_help_shows_usage(MarvoEnv_ptr env, const char* name) {
  HelpText* entry = help_entry(env, name);
  return entry != nullptr && entry->usage;
}

void cmd_help_add(MarvoEnv_ptr env, const char* name, const char* text) { help_add(env, name, text, false); }

void cmd_help_add_with_usage(MarvoEnv_ptr env, const char* name, const char* text) { help_add(env, name, text, true); }

void cmd_help_remove(MarvoEnv_ptr env, const char* name) {
  hash_ptr table = help_table(env);
  if (table == nullptr) return;
  // Find the stored key to free it together with the text.
  struct Probe {
    const char* name;
    char* key;
  } probe{name, nullptr};
  assoc_foreach(
      table,
      [](void* key, void*, void* arg) -> st_retval {
        auto p = static_cast<Probe*>(arg);
        if (std::strcmp(static_cast<char*>(key), p->name) == 0) {
          p->key = static_cast<char*>(key);
          return ST_STOP;
        }
        return ST_CONTINUE;
      },
      &probe);
  if (probe.key == nullptr) return;
  // Removal waits until the walk is over, so the table does not change under it. The key is freed
  // last because the lookup still reads it.
  delete static_cast<HelpText*>(remove_assoc(table, probe.key));
  MMfree(probe.key);
}
