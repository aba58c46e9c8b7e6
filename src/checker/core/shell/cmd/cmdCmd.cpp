// The command table, the alias table, splitting and executing command
// lines, alias expansion, variable interpolation, dispatch in a protected
// region and the signal flags.
#include <readline/readline.h>
#include <signal.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// The shell character; the option shell_char changes it for later lines.
char g_shell_char = '!';

// Set by the flush handler, polled by the interpreter. The interrupt flag
// is the error manager's, which long work polls too.
volatile sig_atomic_t g_flush_requested = 0;

// The command table for completion (set before each line is read).
avl_tree* g_completion_table = nullptr;

// How deep a variable's value may refer to other variables, and the longest
// word interpolation may build.
constexpr std::size_t kMaxInterpolationDepth = 20;
constexpr std::size_t kMaxInterpolatedWord = std::size_t{1} << 20;

extern "C" void sigint_flag_handler(int) { error_mgr_interrupt_flag = 1; }
extern "C" void sigusr1_flag_handler(int) { g_flush_requested = 1; }

bool is_batch(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = cmd_opts(env);
  return opts != nullptr && opt_batch(opts);
}

// The first character of a registered text option, or 0.
char option_first_char(MarvoEnv_ptr env, const char* name) {
  OptsHandler_ptr opts = cmd_opts(env);
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, name)) return 0;
  char* value = OptsHandler_get_string_representation_option_value(opts, name);
  char c = value != nullptr ? value[0] : 0;
  MMfree(value);
  return c;
}

char* completion_generator(const char* text, int state) {
  static avl_generator* gen = nullptr;
  if (state == 0) {
    if (gen != nullptr) avl_free_gen(gen);
    gen = g_completion_table != nullptr ? avl_init_gen(g_completion_table, AVL_FORWARD) : nullptr;
  }
  if (gen == nullptr) return nullptr;
  const std::size_t len = std::strlen(text);
  char* key = nullptr;
  void* value = nullptr;
  while (avl_gen(gen, &key, &value)) {
    if (std::strncmp(key, text, len) == 0) return strdup(key);  // readline frees with free
  }
  avl_free_gen(gen);
  gen = nullptr;
  return nullptr;
}

char** command_completion(const char* text, int start, int) {
  if (start == 0) return rl_completion_matches(text, completion_generator);
  return nullptr;
}

void set_sigaction(int signo, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(signo, &sa, nullptr);
}

// Runs the autoexec line after a successful command.
int run_autoexec(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = cmd_opts(env);
  if (MarvoEnv_get_flag(env, CMD_FLAG_AUTOEXEC) || opts == nullptr ||
      !OptsHandler_is_option_registered(opts, "autoexec")) {
    return 0;
  }
  char* line = OptsHandler_get_string_representation_option_value(opts, "autoexec");
  MarvoEnv_set_flag(env, CMD_FLAG_AUTOEXEC, true);
  struct Clear {
    MarvoEnv_ptr env;
    char* line;
    ~Clear() {
      MarvoEnv_set_flag(env, CMD_FLAG_AUTOEXEC, false);
      MMfree(line);
    }
  } clear{env, line};
  return Cmd_CommandExecute(env, line);
}

std::vector<const char*> as_argv(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  return argv;
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// ---- Shared helpers ----------------------------------------------------------

std::FILE* cmd_out(MarvoEnv_ptr env) {
  StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env);
  return s != nullptr ? StreamMgr_get_output_stream(s) : stdout;
}

std::FILE* cmd_err(MarvoEnv_ptr env) {
  StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env);
  return s != nullptr ? StreamMgr_get_error_stream(s) : stderr;
}

OptsHandler_ptr cmd_opts(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }

avl_tree* cmd_table(MarvoEnv_ptr env) { return static_cast<avl_tree*>(MarvoEnv_get_value(env, CMD_TABLE_KEY)); }
avl_tree* cmd_alias_table(MarvoEnv_ptr env) {
  return static_cast<avl_tree*>(MarvoEnv_get_value(env, CMD_ALIAS_TABLE_KEY));
}
array_t* cmd_history(MarvoEnv_ptr env) { return static_cast<array_t*>(MarvoEnv_get_value(env, CMD_HISTORY_KEY)); }

void CmdFreeArgv(int argc, char** argv) {
  if (argv == nullptr) return;
  for (int i = 0; i < argc; ++i) MMfree(argv[i]);
  MMfree(argv);
}

void CmdCommandFree(void* p) {
  auto command = static_cast<CommandDescr_ptr>(p);
  if (command == nullptr) return;
  MMfree(command->name);
  MMfree(command);
}

void CmdAliasFree(void* p) {
  auto alias = static_cast<CmdAliasDescr_ptr>(p);
  if (alias == nullptr) return;
  CmdFreeArgv(alias->argc, alias->argv);
  MMfree(alias->name);
  MMfree(alias);
}

CommandDescr_ptr CmdCommandCopy(CommandDescr_ptr command) {
  auto copy = static_cast<CommandDescr_ptr>(MMalloc(sizeof(CommandDescr)));
  copy->name = util_strsav(command->name);
  copy->command_fp = command->command_fp;
  copy->changes = command->changes;
  copy->reentrant = command->reentrant;
  return copy;
}

// ---- Signals --------------------------------------------------------------------

void cmd_sigint_catch() {
  // No SA_RESTART: a read waiting for input returns, so the reader sees the
  // interrupt.
  set_sigaction(SIGINT, sigint_flag_handler, 0);
}

void cmd_sigint_ignore() { set_sigaction(SIGINT, SIG_IGN, 0); }

bool Cmd_interrupt_pending() { return ErrorMgr_interrupt_pending(); }

bool cmd_take_interrupt(MarvoEnv_ptr env) {
  if (error_mgr_interrupt_flag == 0) return false;
  error_mgr_interrupt_flag = 0;
  std::fprintf(cmd_out(env), "Interrupt\n");
  if (!is_batch(env) && !MarvoEnv_get_flag(env, CMD_FLAG_REENTRANT)) {
    char* name = nullptr;
    OptsHandler_ptr opts = cmd_opts(env);
    if (opts != nullptr) {
      name = OptsHandler_get_string_representation_option_value(opts, OPT_PROGRAM_NAME);
    }
    std::fprintf(cmd_err(env), "Warning: %s status may be not consistent. Use 'reset' command if needed.\n",
                 name != nullptr ? name : "");
    MMfree(name);
  }
  return true;
}

void Cmd_check_interrupt(MarvoEnv_ptr) { ErrorMgr_poll_interrupt(); }

void Cmd_poll_flush_request(MarvoEnv_ptr env) {
  if (g_flush_requested == 0) return;
  g_flush_requested = 0;
  if (StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env)) StreamMgr_flush_streams(s);
}

// ---- Life cycle -----------------------------------------------------------------

void Cmd_Init(MarvoEnv_ptr env) {
  MarvoEnv_set_value(env, CMD_TABLE_KEY, avl_init_table(std::strcmp));
  MarvoEnv_set_value(env, CMD_ALIAS_TABLE_KEY, avl_init_table(std::strcmp));
  MarvoEnv_set_value(env, CMD_HISTORY_KEY, array_alloc(char*, 0));
  set_sigaction(SIGUSR1, sigusr1_flag_handler, SA_RESTART);
  rl_readline_name = "Marvo";
  rl_attempted_completion_function = command_completion;
  const std::int64_t start = util_cpu_time() + 1;
  MarvoEnv_set_value(env, CMD_START_TIME_KEY, reinterpret_cast<void*>(static_cast<std::intptr_t>(start)));
  MarvoEnv_set_flag(env, CMD_FLAG_REENTRANT, true);
}

void Cmd_End(MarvoEnv_ptr env) {
  auto commands = static_cast<avl_tree*>(MarvoEnv_remove_value(env, CMD_TABLE_KEY));
  auto aliases = static_cast<avl_tree*>(MarvoEnv_remove_value(env, CMD_ALIAS_TABLE_KEY));
  auto history = static_cast<array_t*>(MarvoEnv_remove_value(env, CMD_HISTORY_KEY));
  if (commands == g_completion_table) g_completion_table = nullptr;
  // The records own their names, which are also the keys.
  if (commands != nullptr) avl_free_table(commands, nullptr, CmdCommandFree);
  if (aliases != nullptr) avl_free_table(aliases, nullptr, CmdAliasFree);
  if (history != nullptr) {
    for (int i = array_n(history) - 1; i >= 0; --i) MMfree(array_fetch(char*, history, i));
    array_free(history);
  }
}

// ---- Command table --------------------------------------------------------------------

void Cmd_CommandAdd(MarvoEnv_ptr env, const char* name, PFI handler, int changes, bool reentrant) {
  avl_tree* table = cmd_table(env);
  char* key = const_cast<char*>(name);
  void* old = nullptr;
  if (avl_delete(table, &key, &old)) {
    OptsHandler_ptr opts = cmd_opts(env);
    if (opts != nullptr && get_verbose_level(opts) > 1) {
      if (auto logger = MarvoEnv_get_logger(env)) {
        Logger_log(logger, "warning: redefining '%s'\n", name);
      }
    }
    CmdCommandFree(old);
  }
  auto command = static_cast<CommandDescr_ptr>(MMalloc(sizeof(CommandDescr)));
  command->name = util_strsav(name);
  command->command_fp = handler;
  command->changes = changes;
  command->reentrant = reentrant;
  avl_insert(table, command->name, command);
}

bool Cmd_CommandRemove(MarvoEnv_ptr env, const char* name) {
  char* key = const_cast<char*>(name);
  void* old = nullptr;
  if (avl_delete(cmd_table(env), &key, &old)) CmdCommandFree(old);
  return true;
}

void Cmd_CommandRemoveAllBut(MarvoEnv_ptr env, const char** keep) {
  std::vector<std::string> doomed;
  avl_generator* gen = nullptr;
  char* key = nullptr;
  void* value = nullptr;
  avl_foreach_item(cmd_table(env), gen, AVL_FORWARD, &key, &value) {
    bool kept = false;
    for (const char** k = keep; k != nullptr && *k != nullptr; ++k) {
      if (std::strcmp(*k, key) == 0) kept = true;
    }
    if (!kept) doomed.emplace_back(key);
  }
  for (const std::string& name : doomed) Cmd_CommandRemove(env, name.c_str());
}

bool Cmd_CommandDefined(MarvoEnv_ptr env, const char* name) { return Cmd_CommandGet(env, name) != nullptr; }

CommandDescr_ptr Cmd_CommandGet(MarvoEnv_ptr env, const char* name) {
  avl_tree* table = cmd_table(env);
  void* value = nullptr;
  if (table != nullptr && avl_lookup(table, name, &value)) return static_cast<CommandDescr_ptr>(value);
  return nullptr;
}

int Cmd_command_not_available(MarvoEnv_ptr env, int, const char** argv) {
  std::fprintf(cmd_err(env), "Error: command %s is currently disabled\n", argv[0]);
  return 1;
}

// ---- Splitting -------------------------------------------------------------------------

const char* cmd_split_line(MarvoEnv_ptr env, const char* text, std::vector<std::string>* words) {
  words->clear();
  const char* p = text;
  for (;;) {
    while (*p != '\0' && is_blank(*p)) ++p;
    if (*p == '\0') return p;
    const char* start = p;
    bool single = false;
    bool dbl = false;
    for (; *p != '\0'; ++p) {
      const char c = *p;
      if (c == '"' && !single) {
        dbl = !dbl;
        single = false;
      } else if (c == '\'' && !dbl) {
        if (!(p != start && !single && p[-1] == 'f')) single = !single;
      } else if (!single && !dbl && (is_blank(c) || c == ';' || c == '#')) {
        break;
      }
    }
    if (*p == '\0' && (single || dbl)) std::fprintf(cmd_err(env), "ignoring unbalanced quote ...\n");

    // The stored word: quotes dropped, runs of white space made one blank.
    std::string word;
    single = false;
    dbl = false;
    for (const char* q = start; q < p; ++q) {
      const char c = *q;
      if (c == '"' && !single) {
        dbl = !dbl;
        single = false;
        continue;
      }
      if (c == '\'' && !dbl) {
        if (!(q != start && !single && q[-1] == 'f')) single = !single;
        continue;
      }
      if (is_blank(c)) {
        while (q + 1 < p && is_blank(q[1])) ++q;
        if (!word.empty()) word += ' ';
        continue;
      }
      word += c;
    }
    if (p != start) words->push_back(word);

    if (*p == ';') return p + 1;
    if (*p == '#') return p + std::strlen(p);
    if (*p == '\0') return p;
  }
}

// ---- Variables ---------------------------------------------------------------------------

namespace {

// One word's interpolation: the variables whose values are being
// interpolated (innermost last) and what went wrong on the way.
struct Interpolation {
  MarvoEnv_ptr env;
  OptsHandler_ptr opts;
  std::vector<std::string> chain;
  std::string looped;  // the first variable met inside its own value
  bool too_long = false;
};

bool in_chain(const Interpolation& in, const std::string& name) {
  for (const std::string& n : in.chain) {
    if (n == name) return true;
  }
  return false;
}

std::string interpolate(Interpolation* in, const std::string& word) {
  std::string result;
  std::size_t i = 0;
  const std::size_t n = word.size();
  while (i < n) {
    if (result.size() > kMaxInterpolatedWord) {
      in->too_long = true;
      return result;
    }
    if (word[i] != '$') {
      result += word[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && word[j] != '/' && word[j] != ':') {
      if (word[j] == '$') {
        std::fprintf(cmd_err(in->env), "Cannot have nested $ signs, not found termination\n");
        return result + word.substr(i);
      }
      ++j;
    }
    const std::string name = word.substr(i + 1, j - i - 1);
    if (name.empty()) {
      i = j;  // a lone "$" is dropped
      continue;
    }
    if (in->opts != nullptr && OptsHandler_is_option_registered(in->opts, name.c_str())) {
      if (in_chain(*in, name)) {
        // A value that leads back to its own variable: the reference stays.
        if (in->looped.empty()) in->looped = name;
        result += word.substr(i, j - i);
        i = j;
        continue;
      }
      char* value = OptsHandler_get_string_representation_option_value(in->opts, name.c_str());
      std::string text = value != nullptr ? value : "NULL";
      MMfree(value);
      // A value that refers to variables is interpolated too.
      if (text.find('$') != std::string::npos && in->chain.size() < kMaxInterpolationDepth) {
        in->chain.push_back(name);
        text = interpolate(in, text);
        in->chain.pop_back();
        if (in->too_long) return result;
      }
      result += text;
    } else {
      result += word.substr(i, j - i);
    }
    i = j;
  }
  return result;
}

}  // namespace

std::string cmd_interpolate(MarvoEnv_ptr env, const std::string& word) {
  Interpolation in{env, cmd_opts(env), {}, {}, false};
  std::string result = interpolate(&in, word);
  if (!in.looped.empty()) {
    std::fprintf(cmd_err(env), "Variable \"%s\" refers to itself: the reference is left as it is\n", in.looped.c_str());
  }
  if (in.too_long) {
    // Values that name other values twice double at every level: stop
    // before the word fills the memory.
    std::fprintf(cmd_err(env), "Variables give a word of more than %zu characters: the word is left as it is\n",
                 kMaxInterpolatedWord);
    return word;
  }
  return result;
}

// ---- Aliases ------------------------------------------------------------------------------

namespace {

// How many commands of multi-command aliases may be expanded one inside the
// other. Such a command is expanded before the alias that holds it has
// counted its own expansion, so aliases that run each other as a first
// command (alias a 'b; b' with alias b 'a; a') never advance the shared
// counter: without this bound they recurse until the stack runs out.
constexpr int kMaxNestedAliasCommands = 20;

int apply_alias(MarvoEnv_ptr env, std::vector<std::string>* words, int* counter, int nesting);

}  // namespace

int cmd_apply_alias(MarvoEnv_ptr env, std::vector<std::string>* words, int* counter) {
  return apply_alias(env, words, counter, 0);
}

namespace {

int apply_alias(MarvoEnv_ptr env, std::vector<std::string>* words, int* counter, int nesting) {
  if (*counter > 19) {
    std::fprintf(cmd_err(env), "error -- alias loop\n");
    return 1;
  }
  for (;;) {
    if (words->empty()) return 0;
    void* value = nullptr;
    if (!avl_lookup(cmd_alias_table(env), (*words)[0].c_str(), &value)) return 0;
    if (nesting > kMaxNestedAliasCommands) {
      std::fprintf(cmd_err(env), "error -- alias loop\n");
      return 1;
    }
    auto alias = static_cast<CmdAliasDescr_ptr>(value);
    const bool self_referencing = alias->argc > 0 && std::strcmp(alias->argv[0], alias->name) == 0;
    // Copy the alias words: a command run below may redefine the alias.
    std::vector<std::string> alias_words(alias->argv, alias->argv + alias->argc);

    std::vector<std::string> expanded;
    bool any_changed = false;
    for (const std::string& alias_word : alias_words) {
      std::string substituted;
      int changed = 0;
      if (!CmdHistorySubstitution(env, alias_word.c_str(), &substituted, &changed)) return 1;
      if (changed != 0) any_changed = true;
      const char* rest = substituted.c_str();
      for (;;) {
        std::vector<std::string> part;
        rest = cmd_split_line(env, rest, &part);
        if (*rest == '\0') {
          expanded.insert(expanded.end(), part.begin(), part.end());
          break;
        }
        if (apply_alias(env, &part, counter, nesting + 1) != 0) return 1;
        if (cmd_dispatch(env, part) != 0) return 1;
      }
    }
    if (!any_changed) expanded.insert(expanded.end(), words->begin() + 1, words->end());
    *words = std::move(expanded);
    ++*counter;
    if (*counter > 19) {
      std::fprintf(cmd_err(env), "error -- alias loop\n");
      return 1;
    }
    if (words->empty() || self_referencing) return 0;
  }
}

}  // namespace

// ---- Dispatch ---------------------------------------------------------------------------------

int cmd_dispatch(MarvoEnv_ptr env, const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  CommandDescr_ptr command = Cmd_CommandGet(env, words[0].c_str());
  if (command == nullptr) {
    std::fprintf(cmd_err(env), "unknown command '%s'\n", words[0].c_str());
    return 1;
  }
  const bool batch = is_batch(env);
  if (!batch) cmd_sigint_catch();
  // The handler may change argv's entries (getopt permutes nothing, but a
  // handler owns its vector for the call).
  std::vector<const char*> argv = as_argv(words);
  const PFI handler = command->command_fp;
  const bool reentrant = command->reentrant;
  int status = 1;
  ErrorMgr_ptr e = MarvoEnv_get_error_mgr(env);
  const bool outermost = !(MarvoEnv_has_flag(env, CMD_FLAG_RUNNING) && MarvoEnv_get_flag(env, CMD_FLAG_RUNNING));
  struct Running {
    MarvoEnv_ptr env;
    bool outermost;
    ~Running() {
      if (outermost) MarvoEnv_set_flag(env, CMD_FLAG_RUNNING, false);
    }
  } running{env, outermost};
  if (outermost) {
    MarvoEnv_set_flag(env, CMD_FLAG_RUNNING, true);
    MarvoEnv_set_flag(env, CMD_FLAG_SHELL_OUT_OF_MEMORY, false);
  }
  auto body = [&] {
    MarvoEnv_set_flag(env, CMD_FLAG_REENTRANT, reentrant);
    try {
      // The checked allocator's failure ends the command, not the process
      // (unless someone installed a hook of their own).
      // Each command holds a reserve for its way out where memory runs out
      // (when there is room for one): one given back by an earlier command
      // of a script is taken again.
      struct CommandOutOfMemoryHook {
        MMOutOfMemoryHook saved = MMoutOfMemory;
        CommandOutOfMemoryHook() {
          if (saved == error_out_of_memory) MMoutOfMemory = error_out_of_memory_in_command;
          if (MMoutOfMemory == error_out_of_memory_in_command) ErrorMgr_take_memory_reserve();
        }
        ~CommandOutOfMemoryHook() {
          if (saved == error_out_of_memory) ErrorMgr_release_memory_reserve();
          MMoutOfMemory = saved;
        }
      } oom_hook;
      status = handler(env, static_cast<int>(words.size()), argv.data());
    } catch (const std::bad_alloc& x) {
      // The command's frames have given back what they held; the command
      // ends with the out-of-memory (or out-of-stack) report and the shell
      // goes on.
      if (e == nullptr) throw;
      if (outermost) MarvoEnv_set_flag(env, CMD_FLAG_SHELL_OUT_OF_MEMORY, true);
      ErrorMgr_error_command_abandoned(e, x);
    }
    Cmd_check_interrupt(env);
    MarvoEnv_set_flag(env, CMD_FLAG_REENTRANT, true);
    if (status == 0) status = run_autoexec(env);
  };
  try {
    if (e != nullptr) {
      if (!ErrorMgr_protect(e, body)) status = 1;
    } else {
      body();
    }
  } catch (const ErrorMgrInterrupt&) {
    // Taken before the reentrant flag is set back: its warning depends on
    // the command that was interrupted.
    cmd_take_interrupt(env);
    status = 1;
  }
  MarvoEnv_set_flag(env, CMD_FLAG_REENTRANT, true);
  if (!batch) cmd_sigint_ignore();
  // Output the command could not write (a full device) fails it: what it
  // found is not where the user reads it.
  if (StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env)) {
    if (!OStream_check_written(StreamMgr_get_output_stream(streams)) && status == 0) status = 1;
  }
  return status;
}

bool Cmd_shell_out_of_memory(MarvoEnv_ptr env) {
  return MarvoEnv_has_flag(env, CMD_FLAG_SHELL_OUT_OF_MEMORY) && MarvoEnv_get_flag(env, CMD_FLAG_SHELL_OUT_OF_MEMORY);
}

// ---- Execution -----------------------------------------------------------------------------------

int Cmd_CommandExecute(MarvoEnv_ptr env, const char* line) {
  if (!is_batch(env)) cmd_sigint_ignore();
  Cmd_poll_flush_request(env);
  const char* p = line != nullptr ? line : "";
  for (;;) {
    while (*p != '\0' && is_blank(*p)) ++p;
    if (char c = option_first_char(env, "shell_char"); c != 0) g_shell_char = c;
    if (*p != '\0' && *p == g_shell_char) {
      if (StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env)) StreamMgr_flush_streams(s);
      return std::system(p + 1);
    }
    std::vector<std::string> words;
    const char* rest = cmd_split_line(env, p, &words);
    int counter = 0;
    int status = cmd_apply_alias(env, &words, &counter);
    if (status != 0) return status;
    for (std::string& w : words) {
      if (w.find('$') != std::string::npos) w = cmd_interpolate(env, w);
    }
    status = cmd_dispatch(env, words);
    if (status != 0) return status;
    if (*rest == '\0') return 0;
    p = rest;
  }
}

int Cmd_SecureCommandExecute(MarvoEnv_ptr env, const char* line) {
  int status = 1;
  ErrorMgr_ptr e = MarvoEnv_get_error_mgr(env);
  if (e == nullptr) return Cmd_CommandExecute(env, line);
  if (!ErrorMgr_protect(e, [&] { status = Cmd_CommandExecute(env, line); })) status = 1;
  return status;
}

int Cmd_CommandExecuteArgv(MarvoEnv_ptr env, int argc, const char* const* argv) {
  if (!is_batch(env)) cmd_sigint_ignore();
  Cmd_poll_flush_request(env);
  std::vector<std::string> words(argv, argv + argc);
  return cmd_dispatch(env, words);
}

void cmd_set_completion_table(MarvoEnv_ptr env) { g_completion_table = cmd_table(env); }
