// The trace commands of the shell and the checks of property indices typed
// on command lines. Every handler answers 0 on success and 1 on failure,
// with its messages and usage texts on the error stream.
#include "checker/core/shell/trace/traceCmd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/utils.h"

namespace {

// A decimal number that is the whole text.
bool whole_number(const char* text, int* value) {
  // The final test on *end is what refuses trailing text: "12" passes, while "12a" stops at the
  // 'a' and fails. Null and empty text are turned away before the conversion. The number may
  // already have been stored when the answer is false, so callers must not use it then.
  char* end = nullptr;
  return text != nullptr && *text != '\0' && util_str2int_incr(text, &end, value) == 0 && *end == '\0';
}

// The file a trace goes to under -a -o name: the trace number before the
// file's own name, in the directory the name gives.
std::string numbered_file(int number, const char* name) {
  // Only the last slash counts, and it stays with the directory part. Number 3 with "out/t.txt"
  // gives "out/3_t.txt", and with plain "t.txt" it gives "3_t.txt".
  const char* slash = std::strrchr(name, '/');
  const std::string dir = slash == nullptr ? std::string() : std::string(name, slash + 1 - name);
  const char* base = slash == nullptr ? name : slash + 1;
  return dir + std::to_string(number).append("_").append(base);
}

// Closes the usage text with the executors that -e would accept at this moment, so the list
// depends on what has been registered so far. The names come from the same manager that
// execute_traces asks when it checks the option.
void print_executors(MarvoEnv_ptr env, bool partial) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  array_t* ids = partial ? TraceMgr_get_partial_trace_executor_ids(mgr) : TraceMgr_get_complete_trace_executor_ids(mgr);
  // A null list and an empty one are treated alike: both lead to the "none registered yet" line
  // instead of an empty heading.
  if (ids != nullptr && array_n(ids) > 0) {
    StreamMgr_print_error(streams, "\t\t(must be one of the following registered executors)\n");
    for (int i = 0; i < array_n(ids); ++i) {
      const char* name = UStringMgr_get_string_text(array_fetch(string_ptr, ids, i));
      const char* desc = partial ? TraceMgr_get_partial_trace_executor_desc(mgr, name)
                                 : TraceMgr_get_complete_trace_executor_desc(mgr, name);
      StreamMgr_print_error(streams, "\t\t%s - %s\n", name, desc);
    }
    StreamMgr_print_error(streams, "\n");
  } else {
    StreamMgr_print_error(streams, "\t\t(no %s trace executors registered yet.)\n", partial ? "partial" : "complete");
  }
  // The array belongs to this function once fetched, so it is released here in both cases. The
  // strings it points to are not freed, as only their text is borrowed for printing.
  if (ids != nullptr) array_free(ids);
}

// Shared by both execution commands; partial picks the synopsis and adds the -r line. The constant
// 1 lets a handler write "return usage_execute(...)" and fail in the same statement, which also
// means that -h ends with 1.
int usage_execute(MarvoEnv_ptr env, bool partial) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, partial ? "usage: execute_partial_traces [-h] [-v] [-r] [-m | -o file] [-e engine] "
                                           "[-a | trace_number]\n"
                                         : "usage: execute_traces [-h] [-v] [-m | -o file] [-e engine] "
                                           "[-a | trace_number]\n");
  StreamMgr_print_error(streams, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(streams, "  -v \t\tVerbosely prints execution steps.\n");
  StreamMgr_print_error(streams, "  -a \t\tExecutes all the currently stored traces.\n");
  if (partial) StreamMgr_print_error(streams, "  -r \t\tPerforms restart on complete states (deprecated).\n");
  StreamMgr_print_error(streams,
                        "  -m \t\tPipes output through the program specified by the \"PAGER\"\n     \t\tenvironment "
                        "variable if defined, else through the UNIX\n     \t\tcommand \"more\".\n");
  StreamMgr_print_error(streams,
                        "  -o file\tWrites the generated output to \"file\". This option \n     \t\tis incompatible "
                        "with -m.\n");
  StreamMgr_print_error(streams, "  -e executor\tSelects an executor to perform trace re-execution.\n");
  print_executors(env, partial);
  StreamMgr_print_error(streams, "  trace_number\tThe number of the trace to be executed.\n");
  return 1;
}

int usage_show_plugins(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "usage: show_plugins [-h]  [-n  plugin_index | -a]\n");
  StreamMgr_print_error(streams, "  -h                Prints the command usage.\n");
  StreamMgr_print_error(streams, "  -a                Shows all registered plugins.\n");
  StreamMgr_print_error(streams, "  -n plugin_index   Shows only the description of the specified plugin_index.\n");
  return 1;
}

int usage_read_trace(MarvoEnv_ptr env) {
  StreamMgr_print_error(
      MarvoEnv_get_stream_mgr(env),
      "usage: read_trace [-u] [-s] (-h | file_name | -i file_name)\n  -h \t Prints the command usage.\n  -u \t Output "
      "a warning instead of an error for every undefined symbol.\n  -s \t Output a warning instead of an error for "
      "every symbol placed in \n \t inappropriate trace section.\n  -i file_name  Option -i is deprecated.\n  "
      "file-name     Trace is read from a given XML file.\n");
  return 1;
}

// The common body of execute_traces and execute_partial_traces. It works in a fixed order:
// options, a check that some executor can be used, the output, then the trace number. The result
// is that of the TracePkg call for the chosen kind.
int execute_traces(MarvoEnv_ptr env, int argc, const char** argv, bool partial) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  const int n = TraceMgr_get_size(mgr);
  // Trace numbers are counted from 1 here, so n is the number of the latest trace, the one
  // executed when neither -a nor a number is given. With four traces stored the default is 4.
  int trace_no = n;
  int verbosity = 0;
  bool all = false;
  bool restart = false;
  bool use_pager = false;
  const char* out_name = nullptr;
  std::string executor;
  bool named = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  // The two option strings differ only in 'r', which is why -r on execute_traces ends in the usage
  // text.
  while ((c = Utils_getopt(&st, argc, argv, partial ? "hvarmo:e:" : "hvamo:e:")) != -1) {
    switch (c) {
      case 'v':
        ++verbosity;
        break;
      case 'a':
        all = true;
        // Zero is no valid trace number, since typed numbers must be at least 1, so it is free to
        // stand for all traces in the call at the end.
        trace_no = 0;
        break;
      case 'r':
        if (!partial) return usage_execute(env, partial);
        restart = true;
        break;
      case 'e': {
        executor = st.optarg;
        if (partial && restart) {
          // A restarting executor is looked up under its own name with the suffix "_r": "-r -e
          // foo" searches for "foo_r". The suffix has to be added before the lookup below, so that
          // the name checked is the name later passed on.
          executor.append("_r");
          StreamMgr_print_error(streams, "Warning: Option -r is deprecated\n");
        }
        const bool found = partial ? TraceMgr_get_partial_trace_executor(mgr, executor.c_str()) != nullptr
                                   : TraceMgr_get_complete_trace_executor(mgr, executor.c_str()) != nullptr;
        if (!found) {
          StreamMgr_print_error(streams, "Error: \"%s\" is not a valid executor\n", executor.c_str());
          return usage_execute(env, partial);
        }
        named = true;
        break;
      }
      case 'm':
        // The pager and the output file exclude each other. Each of the two cases tests for the
        // other, so the pair is refused in whichever order it is typed.
        if (out_name != nullptr) return usage_execute(env, partial);
        use_pager = true;
        break;
      case 'o':
        if (use_pager) return usage_execute(env, partial);
        out_name = st.optarg;
        break;
      case 'h':
      default:
        return usage_execute(env, partial);
    }
  }
  // A default executor is needed only when -e named none. The test comes before any output is
  // opened, so a session without a built model starts no pager and opens no file.
  const bool have_default = partial ? TraceMgr_get_default_partial_trace_executor(mgr) != nullptr
                                    : TraceMgr_get_default_complete_trace_executor(mgr) != nullptr;
  if (!named && !have_default) {
    StreamMgr_print_error(streams,
                          "No valid executor found. Model must be built in order to perform trace re-execution.\n");
    return 1;
  }
  std::FILE* out = nullptr;
  if (use_pager) {
    out = CmdOpenPipe(env, true);
    if (out == nullptr) return 1;
  } else if (out_name != nullptr) {
    out = CmdOpenFile(env, out_name);
    if (out == nullptr) return 1;
  }
  // The pager or the file is closed on every way out.
  struct Close {
    std::FILE* file;
    bool pipe;
    // Runs on the returns below as well as at the normal end. A pipe and a plain file need
    // different closing calls, hence the flag beside the handle. A null file means that neither -m
    // nor -o was given, and there is nothing to close.
    ~Close() {
      if (file == nullptr) return;
      if (pipe) {
        CmdClosePipe(file);
      } else {
        CmdCloseFile(file);
      }
    }
  } close{out, use_pager};

  // Having no traces is not a failure: the command says so and answers 0. Past this point n is at
  // least 1, so the default trace_no is a real trace.
  if (n == 0) {
    StreamMgr_print_error(streams, "There are no traces currently available.\n");
    return 0;
  }
  if (st.optind < argc) {
    // A number together with -a is contradictory, so it gets the usage text rather than a silent
    // choice of one of them.
    if (all) return usage_execute(env, partial);
    char* end = nullptr;
    int number = 0;
    const char* text = argv[st.optind];
    // Two steps, so that the message can point at the offending part: text that does not convert
    // is quoted whole, while for "12ab" only the rest "ab" is quoted.
    if (util_str2int_incr(text, &end, &number) != 0) {
      StreamMgr_print_error(streams, "Error: \"%s\" is not a valid value (must be a positive integer).\n", text);
      return 1;
    }
    if (*end != '\0') {
      StreamMgr_print_error(streams, "Error: \"%s\" is not a valid value (must be a positive integer).\n", end);
      return 1;
    }
    // Both ends are checked because the conversion lets zero and negative numbers through. A typed
    // 0 must be stopped here, or it would be taken further down as the request for all traces.
    if (number < 1 || number > n) {
      StreamMgr_print_error(streams, "Error: \"%d\" is not a valid trace number. Acceptable range is 1..%d.\n", number,
                            n);
      return 1;
    }
    trace_no = number;
  }
  // Null tells the package that the user named no executor; the earlier check has made sure that a
  // default exists in that case. The pointer refers into the local string, which outlives the
  // call.
  const char* name = named ? executor.c_str() : nullptr;
  return partial ? TracePkg_execute_partial_traces(env, mgr, out, name, verbosity, trace_no)
                 : TracePkg_execute_traces(env, mgr, out, name, verbosity, trace_no);
}

}  // namespace

// Binds the command names to their handlers. The same names are written out in the usage texts
// above and below, so a renamed command needs both places changed.
void traceCmd_init(MarvoEnv_ptr env) {
  Cmd_CommandAdd(env, "show_traces", CommandShowTraces, 0, true);
  Cmd_CommandAdd(env, "show_plugins", CommandShowPlugins, 0, true);
  Cmd_CommandAdd(env, "read_trace", CommandReadTrace, 0, true);
  Cmd_CommandAdd(env, "execute_traces", CommandExecuteTraces, 0, true);
  Cmd_CommandAdd(env, "execute_partial_traces", CommandExecutePartialTraces, 0, true);
}

// Reads up to three numbers from left to right, each step starting one character past the
// separator where the last one stopped. "2" gives 2, 0, 0; "2.3" gives 2, 3, 0; "2.3:5" gives 2,
// 3, 5; "2.3:" and "2.3:0" both give 2, 3, -1. Only the form is checked: whether the trace or the
// states exist is left to the caller.
int traceCmd_parse_slice(MarvoEnv_ptr env, const char* text, int* trace, int* from, int* to) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  *from = 0;
  *to = 0;
  char* end = nullptr;
  // A number of digits (a sign allowed) followed by what may follow it
  // there: text with no digits, a number out of range or trailing text
  // ("1x", "1.3x") fails, so that no other trace or state than the one
  // meant is shown.
  auto read = [&](const char* at, int* value, const char* followers) {
    *value = 0;
    char* stop = nullptr;
    if (util_str2int_incr(at, &stop, value) != 0) return false;
    // Looks at the text itself, not at the conversion's result. An empty part, as after the point
    // in "2.", a lone sign, or leading blanks have no digit at this place and are refused,
    // whatever the conversion made of them.
    const char* digits = at + (*at == '-' || *at == '+' ? 1 : 0);
    if (*digits < '0' || *digits > '9') return false;
    end = stop;
    // The end of the text is tested by itself, and the followers name the only separators allowed
    // at this place: "." after the trace, ":" after the first state, none after the second. So
    // "2:3" fails on its trace number.
    return *end == '\0' || std::strchr(followers, *end) != nullptr;
  };
  if (!read(text, trace, ".")) {
    StreamMgr_print_error(streams, "Error: \"%s\" is not a valid trace number (must be a positive  integer).\n", text);
    return 1;
  }
  // Without a point the slice ends here and both states keep the 0 set at the top, which means
  // "not given".
  if (*end != '.') return 0;
  const char* after_point = end + 1;
  if (!read(after_point, from, ":")) {
    StreamMgr_print_error(streams, "Error: \"%s\" is not a valid state number (must be an integer).\n", after_point);
    return 1;
  }
  if (*end != ':') return 0;
  const char* after_colon = end + 1;
  // Nothing after the colon is the last state.
  if (*after_colon == '\0') {
    *to = -1;
    return 0;
  }
  if (!read(after_colon, to, "")) {
    StreamMgr_print_error(streams, "Error: \"%s\" is not a valid state number (must be an integer).\n", after_colon);
    return 1;
  }
  // A typed 0 is folded into -1, so that after a colon the end is never 0. The caller can thereby
  // tell "2.3", with no end asked for, from "2.3:0", which runs to the last state.
  if (*to == 0) *to = -1;
  return 0;
}

// Three tests from coarse to fine: whether there are properties at all, whether the index lies in
// their range, and whether that slot is in use. The environment is taken from the database object,
// so callers need not pass it.
int PropShell_check_prop_index(ProblemDbAccessor_ptr db, int index) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(db);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  int first = -1;
  int last = -1;
  ProblemDbAccessor_get_indices_range(db, &first, &last);
  // The range keeps its negative start when the database has no properties. The flattening flag
  // then decides which reason the user reads: a model without properties, or a hierarchy that has
  // not been flattened yet.
  if (first < 0) {
    if (cmp_struct_get_flatten_hrc(cmps)) {
      StreamMgr_print_error(streams, "Error: there isn't any property available.\n");
    } else {
      StreamMgr_print_error(streams,
                            "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
    }
    return 1;
  }
  if (index < first || index > last) {
    StreamMgr_print_output(streams, "Error: %d is not a valid property index, must be in the range [%d,%d].\n", index,
                           first, last);
    return 1;
  }
  // Being in range is not enough, because indices may have gaps: with properties 0 and 2 the range
  // is [0,2], and 1 still names nothing.
  if (!ProblemDbAccessor_is_index_valid(db, index)) {
    StreamMgr_print_output(streams, "Error: %d is not a valid property index, as it does not contain a property\n",
                           index);
    return 1;
  }
  return 0;
}

int PropShell_get_prop_index_from_string(ProblemDbAccessor_ptr db, const char* text) {
  int index = 0;
  if (util_str2int(text, &index) != 0) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(db)),
                          "Error: property index \"%s\" is not a valid value (must be integer).\n", text);
    return -1;
  }
  // An accepted index lies at or above a first index that is not negative, so -1 cannot be
  // mistaken for a property. The reason has already been printed when -1 comes back.
  return PropShell_check_prop_index(db, index) == 0 ? index : -1;
}

int UsageShowTraces(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const char* lines[] = {
      "usage: show_traces [-h] [-v] [-t] [-A] [-m | -o output-file] [-p plugin-no] [-a | "
      "trace_number[.from_state[:[to_state]]] \n",
      "  -h \t\tPrints the command usage.\n",
      "  -v \t\tVerbosely prints traces content (unchanged vars also).\n",
      "  -a \t\tPrints all the currently stored traces.\n",
      "  -t \t\tPrints only the total number of currently stored traces.\n",
      "  -A \t\tPrints the trace in anonimized form.\n",
      "  -d \t\tDisables the printing of DEFINEs .\n",
      "  -m \t\tPipes output through the program specified by the \"PAGER\"\n",
      "     \t\tenvironment variable if defined, else through the UNIX\n     \t\tcommand \"more\".\n",
      "  -p plugin-no\tUses the specified trace plugin to explain the trace.\n",
      "  -o out-file\tWrites the generated output to \"file\".\n",
      "             \tIf -a is also specified, then each trace is stored in\n             \ta separate file named "
      "\"num_output-file\" where num\n             \tis the trace number\n",
      "  trace_number\tThe number of the trace to be printed.\n",
      "  from_state\tLeft end of the trace slice to be printed.\n",
      "  to_state\tRight end of the trace slice to printed.\n  \t\t(if omitted, last step is assumed by default.)\n",
      "You can control the behavior of this command even through the variables:\ntraces_regex, traces_show_defines, "
      "traces_show_defines_with_next,\ntraces_hiding_prefix\n",
  };
  // The texts go through "%s" rather than serving as the format themselves, so a percent sign
  // added to one of them later would be printed as it stands.
  for (const char* line : lines) StreamMgr_print_error(streams, "%s", line);
  return 1;
}

int UsageExecuteTraces(MarvoEnv_ptr env) { return usage_execute(env, false); }
int UsageExecutePartialTraces(MarvoEnv_ptr env) { return usage_execute(env, true); }

// Options only collect wishes in local variables and in the trace options; nothing is shown until
// the trace number has been checked. The last part picks between one trace or all of them, and
// between the current stream or files.
int CommandShowTraces(MarvoEnv_ptr env, int argc, const char** argv) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  const int n = TraceMgr_get_size(mgr);
  // Starts as the latest trace, with a slice of 0 and 0, which is what a call without arguments
  // shows.
  int trace_no = n;
  int from = 0;
  int to = 0;
  int plugin = TraceMgr_get_default_plugin(mgr);
  bool all = false;
  bool count_only = false;
  bool use_pager = false;
  const char* out_name = nullptr;
  TraceOpt_ptr opts = TraceOpt_create_from_env(env);
  std::FILE* pager = nullptr;
  // Whatever way the command ends: the pager closed, the indentation back
  // to none and the options released.
  struct Finish {
    StreamMgr_ptr streams;
    TraceOpt_ptr opts;
    // A pointer to the variable, not its value, because the guard is built while the pager is
    // still null and has to see the one opened later.
    std::FILE** pager;
    ~Finish() {
      if (*pager != nullptr) {
        // The options are pointed back at the normal output before the pipe is closed, so they do
        // not hold a closed stream when they are destroyed below.
        TraceOpt_set_output_stream(opts, StreamMgr_get_output_stream(streams));
        CmdClosePipe(*pager);
      }
      StreamMgr_reset_indent_size(streams);
      TraceOpt_destroy(opts);
    }
  } finish{streams, opts, &pager};

  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hvAatmp:o:d")) != -1) {
    switch (c) {
      case 'v':
        // Only the change from plugin 0 to plugin 1 is made. If another plugin is already
        // selected, by default or by an earlier -p, it stays and the option is reported as
        // ignored. A -p typed after -v replaces the choice.
        if (plugin == 0) {
          plugin = 1;
        } else {
          StreamMgr_print_error(streams, "Warning: -v option ignored.\n");
        }
        break;
      case 'A':
        TraceOpt_set_obfuscate(opts, true);
        break;
      case 'a':
        all = true;
        break;
      case 't':
        count_only = true;
        break;
      case 'd':
        TraceOpt_set_show_defines(opts, false);
        break;
      case 'm':
        if (out_name != nullptr) return UsageShowTraces(env);
        use_pager = true;
        break;
      case 'o':
        if (use_pager) return UsageShowTraces(env);
        out_name = st.optarg;
        break;
      case 'p': {
        int value = -1;
        // The limit is exclusive: with five plugins registered, 0 to 4 are accepted. The value
        // goes to a local first, so plugin changes only after all the tests have passed.
        if (!whole_number(st.optarg, &value) || value < 0 || value >= TraceMgr_get_plugin_size(mgr)) {
          StreamMgr_print_error(streams,
                                "Error: \"%s\" is not a valid trace plugin value for \"show_traces -p\" command line "
                                "option.\n",
                                st.optarg);
          return UsageShowTraces(env);
        }
        plugin = value;
        break;
      }
      case 'h':
      default:
        return UsageShowTraces(env);
    }
  }
  if (n == 0) {
    StreamMgr_print_error(streams, "There are no traces currently available.\n");
    return 0;
  }
  if (st.optind < argc) {
    if (all) return UsageShowTraces(env);
    if (traceCmd_parse_slice(env, argv[st.optind], &trace_no, &from, &to) != 0) return 1;
    // The parser accepts any number that is well formed, zero and negative ones included, so the
    // range is enforced here.
    if (trace_no < 1 || trace_no > n) {
      StreamMgr_print_error(streams, "Invalid trace number (valid values are 1-%d).\n", n);
      return 1;
    }
  }
  if (use_pager) {
    // Opened only after the arguments have been checked, so a mistyped trace number does not start
    // a pager. From here on the guard closes it on every return.
    pager = CmdOpenPipe(env, true);
    if (pager == nullptr) return 1;
    TraceOpt_set_output_stream(opts, pager);
  }
  if (count_only) {
    StreamMgr_print_error(
        streams, n == 1 ? "There is %d trace currently available.\n" : "There are %d traces currently available.\n", n);
    return 0;
  }
  // Remembered so that each file can hand the options back to the stream that was in use before
  // it.
  std::FILE* shown = OStream_get_stream(TraceOpt_output_stream(opts));
  // Prints into a file of its own, the options' stream put back before the
  // file is closed.
  auto into_file = [&](const std::string& name, int number, bool every) {
    std::FILE* file = CmdOpenFile(env, name.c_str());
    if (file == nullptr) return 1;
    TraceOpt_set_output_stream(opts, file);
    const int result = TraceMgr_show_traces(ENV_OBJECT(mgr), plugin, every, number, opts, n, from, to);
    TraceOpt_set_output_stream(opts, shown);
    // A file not written whole (a full disk) is said, and fails the command.
    if (!CmdCloseFile(file)) {
      StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", name.c_str(),
                            std::strerror(errno));
      return 1;
    }
    return result;
  };
  if (!all) {
    if (out_name != nullptr) return into_file(out_name, trace_no, false);
    return TraceMgr_show_traces(ENV_OBJECT(mgr), plugin, false, trace_no, opts, n, from, to);
  }
  // With every set, the number carries no choice, hence -1. The slice is still 0 and 0, since -a
  // together with an argument was refused above.
  if (out_name == nullptr) return TraceMgr_show_traces(ENV_OBJECT(mgr), plugin, true, -1, opts, n, from, to);
  // One file for each trace, numbered from 1 as the user sees them: two traces under "-a -o t"
  // give "1_t" and "2_t". The first failure ends the loop, and files already written stay.
  for (int i = 1; i <= n; ++i) {
    const int result = into_file(numbered_file(i, out_name), i, false);
    if (result != 0) return result;
  }
  return 0;
}

int CommandShowPlugins(MarvoEnv_ptr env, int argc, const char** argv) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  bool all = false;
  // Minus one means that no plugin was chosen. The -a case relies on it to notice an earlier -n,
  // while the -n case looks at the flag of -a, so the pair is refused in both orders.
  int index = -1;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hn:a")) != -1) {
    switch (c) {
      case 'n':
        if (all) return usage_show_plugins(env);
        if (!whole_number(st.optarg, &index)) {
          StreamMgr_print_error(
              streams, "Error: \"%s\" is not a valid value for\"-show_plugins\" command line option.\n", st.optarg);
          return usage_show_plugins(env);
        }
        break;
      case 'a':
        if (index >= 0) return usage_show_plugins(env);
        all = true;
        break;
      case 'h':
      default:
        return usage_show_plugins(env);
    }
  }
  return TraceMgr_show_plugins(ENV_OBJECT(MarvoEnv_get_trace_mgr(env)), all, index);
}

// Settles the file name first, then the model, then reads. The trace is registered only when
// reading gave one, so a failed read leaves the stored traces as they were.
int CommandReadTrace(MarvoEnv_ptr env, int argc, const char** argv) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  bool halt_undefined = true;
  bool halt_section = true;
  const char* file = nullptr;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "husi:")) != -1) {
    switch (c) {
      case 'u':
        halt_undefined = false;
        break;
      case 's':
        halt_section = false;
        break;
      case 'i':
        file = st.optarg;
        StreamMgr_print_error(streams, "Warning: option -i is deprecated feature.\n");
        break;
      case 'h':
      default:
        return usage_read_trace(env);
    }
  }
  // The name comes either from -i or as the single free argument. With -i, a further argument is
  // an error instead of a second file.
  if (file == nullptr) {
    if (st.optind >= argc) {
      StreamMgr_print_error(streams, "Error: Input XML file has to be provided.\n");
      return 1;
    }
    if (argc - st.optind > 1) {
      StreamMgr_print_error(streams, "Error: Only one input XML file can be specified.\n");
      return 1;
    }
    file = argv[st.optind];
    if (*file == '\0') {
      StreamMgr_print_error(streams, "Error: Input XML file name is empty.\n");
      return 1;
    }
  } else if (st.optind < argc) {
    StreamMgr_print_error(streams, "Error: unknown option is provided to command : %s\n", argv[st.optind]);
    return 1;
  }
  // The state machine fetched below comes from the flat model, so the model must have been built.
  // The check gets the error stream for its own message, and the command just fails.
  if (Compile_check_if_flat_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0) return 1;
  SexpFsm_ptr fsm = MarvoEnv_get_sexp_fsm(env);
  Trace_ptr trace = TracePkg_read_trace(env, fsm, file, halt_undefined, halt_section);
  if (trace == nullptr) {
    StreamMgr_print_error(streams, "Unable to load trace from XML File \"%s\".\n", file);
    return 1;
  }
  const int index = TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace);
  // Registration counts from 0 while the commands count from 1. The number printed is therefore
  // the one to type for show_traces: index 0 is announced as 1.
  StreamMgr_print_error(streams, "Trace is stored at %d index \n", index + 1);
  return 0;
}

int CommandExecuteTraces(MarvoEnv_ptr env, int argc, const char** argv) {
  return execute_traces(env, argc, argv, false);
}

int CommandExecutePartialTraces(MarvoEnv_ptr env, int argc, const char** argv) {
  return execute_traces(env, argc, argv, true);
}
