// The core's shell commands: alias, echo, help, quit, source, unalias,
// time, usage, history, which, _print_tool_compilation_mode,
// _memory_profile and _show_help.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/OutputFile.h"
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "kit/OutputFile.h"

namespace {

// The total of the previous "time" command (seconds), for the process.
double g_last_total = -1.0;

const char* const kHelpLine = "   -h \t\tPrints the command usage.\n";

int usage_alias(MarvoEnv_ptr env) {
  std::FILE* err = cmd_err(env);
  std::fprintf(err, "usage: alias [-h] [command [string]]\n");
  std::fprintf(err, "%s", kHelpLine);
  return 1;
}

void print_alias(std::FILE* out, CmdAliasDescr_ptr alias) {
  std::fprintf(out, "%s\t", alias->name);
  for (int i = 0; i < alias->argc; ++i) std::fprintf(out, " %s", alias->argv[i]);
  std::fprintf(out, "\n");
}

int CommandAlias(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "h")) != -1) return usage_alias(env);
  const int first = st.optind;
  avl_tree* table = cmd_alias_table(env);
  std::FILE* out = cmd_out(env);
  if (argc - first == 0) {
    avl_generator* gen = nullptr;
    char* key = nullptr;
    void* value = nullptr;
    avl_foreach_item(table, gen, AVL_FORWARD, &key, &value) { print_alias(out, static_cast<CmdAliasDescr_ptr>(value)); }
    return 0;
  }
  if (argc - first == 1) {
    void* value = nullptr;
    if (avl_lookup(table, argv[first], &value)) print_alias(out, static_cast<CmdAliasDescr_ptr>(value));
    return 0;
  }
  char* key = const_cast<char*>(argv[first]);
  void* old = nullptr;
  if (avl_delete(table, &key, &old)) CmdAliasFree(old);
  auto alias = static_cast<CmdAliasDescr_ptr>(MMalloc(sizeof(CmdAliasDescr)));
  alias->name = util_strsav(argv[first]);
  alias->argc = argc - first - 1;
  alias->argv = static_cast<char**>(MMalloc(sizeof(char*) * static_cast<std::size_t>(alias->argc)));
  for (int i = 0; i < alias->argc; ++i) alias->argv[i] = util_strsav(argv[first + 1 + i]);
  avl_insert(table, alias->name, alias);
  return 0;
}

int CommandUnalias(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  bool usage = false;
  while ((c = Utils_getopt(&st, argc, argv, "h")) != -1) usage = true;
  if (usage || argc - st.optind < 1) {
    std::fprintf(cmd_err(env), "usage: unalias [-h] alias_names\n");
    std::fprintf(cmd_err(env), "%s", kHelpLine);
    return 1;
  }
  for (int i = st.optind; i < argc; ++i) {
    char* key = const_cast<char*>(argv[i]);
    void* old = nullptr;
    if (avl_delete(cmd_alias_table(env), &key, &old)) CmdAliasFree(old);
  }
  return 0;
}

int usage_echo(MarvoEnv_ptr env) {
  std::FILE* err = cmd_err(env);
  std::fprintf(err, "usage: echo [-h] [-2] [-n] [[-o filename] [-a]] string \n");
  std::fprintf(err, "%s", kHelpLine);
  std::fprintf(err, "   -2 \t\tRedirects to the standard error.\n");
  std::fprintf(err, "   -n \t\tDoes not output the trailing newline.\n");
  std::fprintf(err, "   -o filename \tRedirects the output to the specified file.\n");
  std::fprintf(err, "   -a \t\tAppends the output to the end of the file specified \n");
  std::fprintf(err, "      \t\tby the option -o\n");
  return 1;
}

int CommandEcho(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  bool to_err = false, append = false, newline = true;
  const char* file_name = nullptr;
  while ((c = Utils_getopt(&st, argc, argv, "h2ano:")) != -1) {
    switch (c) {
      case '2':
        to_err = true;
        break;
      case 'a':
        append = true;
        break;
      case 'n':
        newline = false;
        break;
      case 'o':
        file_name = st.optarg;
        break;
      default:
        return usage_echo(env);
    }
  }
  std::FILE* target = to_err ? cmd_err(env) : cmd_out(env);
  std::FILE* opened = nullptr;
  if (file_name != nullptr) {
    // Never through a link: what it points to is not the file named.
    opened = teld::fopen_output_file(file_name, append ? teld::OutputMode::kAppend : teld::OutputMode::kReplace);
    if (opened == nullptr) {
      std::fprintf(cmd_err(env), "echo: unable to open file %s for writing.\n", file_name);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "echo: an error occured");
    }
    target = opened;
  }
  for (int i = st.optind; i < argc; ++i) std::fprintf(target, "%s ", argv[i]);
  if (newline) std::fprintf(target, "\n");
  if (opened != nullptr) {
    // A full disk (or /dev/full) is a failure of the command, not silence.
    const bool written = std::fflush(opened) == 0 && std::ferror(opened) == 0;
    if (std::fclose(opened) != 0 || !written) {
      std::fprintf(cmd_err(env), "echo: unable to write file %s.\n", file_name);
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "echo: an error occured");
    }
  }
  return 0;
}

int usage_help(MarvoEnv_ptr env) {
  std::FILE* err = cmd_err(env);
  std::fprintf(err, "usage: help [-h] [-a] [-p] [command]\n");
  std::fprintf(err, "%s", kHelpLine);
  std::fprintf(err, "   -a \t\tPrints help for all internal (hidden) commands.\n");
  std::fprintf(err, "   -p \t\tDisable the use of a pager like 'more'\n");
  return 1;
}

// What "name -h" prints, on either stream, taken as text: the streams the
// command writes to are swapped for a buffer and given back on every way
// out.
std::string help_usage_text(MarvoEnv_ptr env, const char* name) {
  auto mgr = MarvoEnv_get_stream_mgr(env);
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* capture = open_memstream(&buffer, &size);
  if (capture == nullptr) return "";
  {
    StreamRedirect swap(mgr, capture, capture);
    const char* words[] = {name, "-h"};
    Cmd_CommandExecuteArgv(env, 2, words);
  }
  std::fclose(capture);
  std::string text = buffer != nullptr ? std::string(buffer, size) : std::string();
  std::free(buffer);
  // The help printer ends the text with a line end of its own.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int CommandHelp(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  bool all = false, no_pager = false;
  while ((c = Utils_getopt(&st, argc, argv, "hap")) != -1) {
    switch (c) {
      case 'a':
        all = true;
        break;
      case 'p':
        no_pager = true;
        break;
      default:
        return usage_help(env);
    }
  }
  if (argc - st.optind > 1) return usage_help(env);
  std::FILE* out = cmd_out(env);
  if (argc - st.optind == 0) {
    bool open = false;  // a first-column name stands on the current line
    avl_generator* gen = nullptr;
    char* key = nullptr;
    void* value = nullptr;
    avl_foreach_item(cmd_table(env), gen, AVL_FORWARD, &key, &value) {
      if ((key[0] == '_') != all) continue;
      if (std::strlen(key) <= 34) {
        std::fprintf(out, "%-35s", key);
        if (open) std::fprintf(out, "\n");
        open = !open;
      } else {
        if (open) std::fprintf(out, "\n");
        std::fprintf(out, "%-35s\n", key);
        open = false;
      }
    }
    if (open) std::fprintf(out, "\n");
    return 0;
  }
  const char* name = argv[st.optind];
  void* value = nullptr;
  if (avl_lookup(cmd_alias_table(env), name, &value)) {
    auto alias = static_cast<CmdAliasDescr_ptr>(value);
    if (alias->argc > 0) name = alias->argv[0];
  }
  const char* found = cmd_help_get(env, name);
  if (found == nullptr) {
    std::fprintf(cmd_err(env), "Unfound help for command: %s.\n", name);
    return 1;
  }
  std::string full = found;
  if (cmd_help_shows_usage(env, name)) full.append(help_usage_text(env, name));
  const char* text = full.c_str();
  if (no_pager) {
    std::fprintf(out, "%s\n", text);
    return 0;
  }
  std::FILE* pager = CmdOpenPipe(env, true);
  if (pager == nullptr) {
    std::fprintf(cmd_err(env), "Use option -p to disable the use of pager.\n");
    return 1;
  }
  std::fprintf(pager, "%s\n", text);
  CmdClosePipe(pager);
  return 0;
}

int usage_history(MarvoEnv_ptr env) {
  std::FILE* err = cmd_err(env);
  std::fprintf(err, "usage: history [-h] [num]\n");
  std::fprintf(err, "%s", kHelpLine);
  std::fprintf(err, "   num \t\tPrints the last num commands.\n");
  return 1;
}

// A decimal number above 0, as strtol reads it.
bool positive_number(const char* text, long* value) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || v <= 0) return false;
  *value = v;
  return true;
}

int CommandHistory(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "h")) != -1) return usage_history(env);
  const int args = argc - st.optind;
  if (args > 2) return usage_history(env);
  long num = 30;
  bool numbered = true;
  if (args >= 1 && !positive_number(argv[st.optind], &num)) return usage_history(env);
  if (args == 2) {
    const char* second = argv[st.optind + 1];
    if (std::strncmp(second, "-h", 2) == 0) {
      numbered = false;
    } else if (!positive_number(second, &num)) {
      return usage_history(env);
    }
  }
  array_t* history = cmd_history(env);
  const int count = array_n(history);
  const int first = num >= count ? 0 : count - static_cast<int>(num);
  std::FILE* out = cmd_out(env);
  for (int i = first; i < count; ++i) {
    if (numbered) std::fprintf(out, "%d\t", i + 1);
    std::fprintf(out, "%s\n", array_fetch(char*, history, i));
  }
  return 0;
}

int CommandQuit(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  const int c = Utils_getopt(&st, argc, argv, "hsx");
  if (c == 's') return -2;
  if (c == 'x') return -4;
  if (c == -1 && st.optind >= argc) return -1;
  std::FILE* err = cmd_err(env);
  std::fprintf(err, "usage: quit [-h] [-s] | [-x] \n");
  std::fprintf(err, "   -h  Prints the command usage.\n");
  std::fprintf(err, "   -s  Frees all the used memory before quitting.\n");
  std::fprintf(err, "   -x  Exits abruptly and silently.\n");
  return 1;
}

int usage_source(MarvoEnv_ptr env) {
  std::FILE* err = cmd_err(env);
  std::fprintf(err, "usage: source [-h] [-p] [-s] [-x] file_name [args]\n");
  std::fprintf(err, "\t-h Prints the command usage.\n");
  std::fprintf(err, "\t-p Supplies prompt before reading each line.\n");
  std::fprintf(err, "\t-s Silently ignores nonexistent file.\n");
  std::fprintf(err, "\t-x Echoes each line as it is executed.\n");
  return 1;
}

int CommandSource(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  CmdSourceFlags flags;
  while ((c = Utils_getopt(&st, argc, argv, "hipsx")) != -1) {
    switch (c) {
      case 'i':
        flags.interactive = true;
        break;
      case 'p':
        flags.prompt = true;
        break;
      case 's':
        flags.silent = true;
        break;
      case 'x':
        flags.echo = true;
        break;
      default:
        return usage_source(env);
    }
  }
  if (st.optind >= argc) return usage_source(env);
  return cmd_source_file(env, argv[st.optind], flags);
}

// Usage "usage: <name> [-h]\n" and the -h line when anything is given.
int simple_usage(MarvoEnv_ptr env, const char* name) {
  std::fprintf(cmd_err(env), "usage: %s [-h]\n", name);
  std::fprintf(cmd_err(env), "%s", kHelpLine);
  return 1;
}

bool no_option_no_argument(int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1) return false;
  return st.optind >= argc;
}

int CommandTime(MarvoEnv_ptr env, int argc, const char** argv) {
  if (!no_option_no_argument(argc, argv)) return simple_usage(env, "time");
  // The stored start is one more than the CPU time at start-up (never 0).
  const auto start =
      static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, CMD_START_TIME_KEY))) - 1;
  const double total = static_cast<double>(util_cpu_time() - start) / 1000.0;
  const double since = g_last_total < 0 ? total : total - g_last_total;
  g_last_total = total;
  std::fprintf(cmd_out(env), "elapse: %2.2f seconds, total: %2.2f seconds\n", since, total);
  return 0;
}

int CommandUsage(MarvoEnv_ptr env, int argc, const char** argv) {
  if (!no_option_no_argument(argc, argv)) return simple_usage(env, "usage");
  util_print_cpu_stats(cmd_out(env));
  return 0;
}

int CommandWhich(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  if (Utils_getopt(&st, argc, argv, "h") != -1 || argc - st.optind != 1) {
    std::fprintf(cmd_err(env), "usage: which [-h] file_name\n");
    std::fprintf(cmd_err(env), "%s", kHelpLine);
    return 1;
  }
  char* real_name = nullptr;
  std::FILE* file = Cmd_FileOpen(env, argv[st.optind], "r", &real_name, false);
  // A file not found is told by the opening, and fails the command.
  if (file != nullptr) {
    std::fprintf(cmd_out(env), "%s\n", real_name);
    if (file != stdin) std::fclose(file);
  }
  MMfree(real_name);
  return file != nullptr ? 0 : 1;
}

int CommandPrintToolCompilationMode(MarvoEnv_ptr env, int argc, const char** argv) {
  if (!no_option_no_argument(argc, argv)) return simple_usage(env, "_print_tool_compilation_mode");
  std::fprintf(cmd_out(env), CInit_print_tool_compilation_mode() ? "Release mode\n" : "Debug mode\n");
  return 0;
}

int CommandMemoryProfile(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  std::FILE* err = cmd_err(env);
  while ((c = Utils_getopt(&st, argc, argv, "f:hpu:")) != -1) {
    if (c == 'f' || c == 'p' || c == 'u') continue;
    std::fprintf(err, "usage: _memory_profile [-h] [-f <filename>]");
    std::fprintf(err, "[-p] [-u <units>] <filenames>\n");
    std::fprintf(err, "   -h\t\tPrints the command usage.\n");
    std::fprintf(err, "   -f <file>\tFile to read the purify dump");
    std::fprintf(err, " from. The default is \"purify.log\".\n");
    std::fprintf(err, "   -p\t\tPrints also the packages that do not ");
    std::fprintf(err, "allocate any memory.\n");
    std::fprintf(err, "   -u <units>\tUnits to print the memory usage");
    std::fprintf(err, " in. It may be b for bytes\n");
    std::fprintf(err, "     \t\tk for kilobytes, m for megabytes and ");
    std::fprintf(err, "g for gigabytes.\n");
    return 1;
  }
  std::fprintf(err, "Command not available: Marvo has not been ");
  std::fprintf(err, "compiled with purify.\n");
  return 0;
}

int CommandShowHelp(MarvoEnv_ptr env, int argc, const char** argv) {
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  bool full = false;
  while ((c = Utils_getopt(&st, argc, argv, "hf")) != -1) {
    if (c == 'f') {
      full = true;
      continue;
    }
    std::FILE* err = cmd_err(env);
    std::fprintf(err, "usage: _show_help [-f] [-h]\n");
    std::fprintf(err, "   -f \t\tPrints the long help for all commands.\n");
    std::fprintf(err, "      \t\tBy default the short help is printed.\n");
    return 1;
  }
  const char* rule = "==============================================================================\n";
  // The names first: a command run below may change the table.
  std::vector<std::string> names;
  {
    avl_generator* gen = nullptr;
    char* key = nullptr;
    void* value = nullptr;
    avl_foreach_item(cmd_table(env), gen, AVL_FORWARD, &key, &value) names.emplace_back(key);
  }
  char* library = full ? CInit_MarvoObtainLibrary() : nullptr;
  for (const std::string& name : names) {
    std::FILE* err = cmd_err(env);
    std::fprintf(err, "%s", rule);
    char buffer[1024];
    if (!full) {
      std::fprintf(err, "COMMAND = %s\n", name.c_str());
      const int n = std::snprintf(buffer, sizeof(buffer), "%s -h", name.c_str());
      SNPRINTF_CHECK(n, sizeof(buffer));
      const char* words[] = {name.c_str(), "-h"};
      Cmd_CommandExecuteArgv(env, 2, words);
    } else {
      const int n = std::snprintf(buffer, sizeof(buffer), "%s/help/%sCmd.txt", library, name.c_str());
      SNPRINTF_CHECK(n, sizeof(buffer));
      std::FILE* manual = std::fopen(buffer, "r");
      if (manual == nullptr) {
        std::fprintf(err, "The manual for the command '%s'is not available.\n", name.c_str());
      } else {
        for (int ch; (ch = std::fgetc(manual)) != EOF;) {
          if (ch != 255) std::fputc(ch, err);
        }
        std::fclose(manual);
      }
    }
    std::fprintf(cmd_err(env), "%s", rule);
  }
  MMfree(library);
  return 0;
}

}  // namespace

int Utils_check_non_option_args(MarvoEnv_ptr env, int argc, int expected, int first_index,
                                int (*usage_function)(MarvoEnv_ptr, void*), void* usage_argument) {
  if (argc == expected + first_index) return 0;
  std::fprintf(cmd_err(env), "Error: wrong number of non option arguments; given %d but expected %d.\n",
               argc - first_index, expected);
  return usage_function != nullptr ? usage_function(env, usage_argument) : 1;
}

void Cmd_init_cmd(MarvoEnv_ptr env) {
  Cmd_CommandAdd(env, "alias", CommandAlias, 0, true);
  Cmd_CommandAdd(env, "echo", CommandEcho, 0, true);
  Cmd_CommandAdd(env, "help", CommandHelp, 0, true);
  Cmd_CommandAdd(env, "quit", CommandQuit, 0, true);
  Cmd_CommandAdd(env, "source", CommandSource, 0, true);
  Cmd_CommandAdd(env, "unalias", CommandUnalias, 0, true);
  Cmd_CommandAdd(env, "time", CommandTime, 0, true);
  Cmd_CommandAdd(env, "usage", CommandUsage, 0, true);
  Cmd_CommandAdd(env, "history", CommandHistory, 0, true);
  Cmd_CommandAdd(env, "which", CommandWhich, 0, true);
  Cmd_CommandAdd(env, "_print_tool_compilation_mode", CommandPrintToolCompilationMode, 0, true);
  Cmd_CommandAdd(env, "_memory_profile", CommandMemoryProfile, 0, true);
  Cmd_CommandAdd(env, "_show_help", CommandShowHelp, 0, true);
  cmd_help_init(env);
}

void Cmd_quit_cmd(MarvoEnv_ptr env) { cmd_help_quit(env); }
