// The trace commands through their handlers (the shell's start-up does not
// register them): option scanning, messages and results; the slice parser;
// and the checks of property indices.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/shell/trace/traceCmd.h"
#include "checker/core/trace/exec/BaseTraceExecutor_private.h"
#include "checker/core/trace/trace_fixture.h"
#include "checker/core/utils/object_private.h"
#include "teld_test_files.h"
#include "teld_test_logged.h"
#include "teld_test_tmpdir.h"

namespace {

// Executors the manager can keep and destroy; each fails whatever it gets.
void fake_complete_finalize(Object_ptr self, void*) {
  // Deinit still reads the object, so it has to come before the delete. The delete goes through
  // the concrete TAG type because that is what the factory below allocated with new.
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(self));
  delete reinterpret_cast<CompleteTraceExecutor_TAG*>(self);
}
void fake_partial_finalize(Object_ptr self, void*) {
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(self));
  delete reinterpret_cast<PartialTraceExecutor_TAG*>(self);
}
CompleteTraceExecutor_ptr fake_complete_executor(MarvoEnv_ptr env) {
  auto e = new CompleteTraceExecutor_TAG();
  complete_trace_executor_init(e, env);
  // Pairs the new above with its own delete: whoever destroys the object through its Object part
  // ends up in the finalizer for this type.
  OBJECT(e)->finalize = fake_complete_finalize;
  // A lambda without captures converts to a plain function pointer, so it fits the method slot. It
  // returns false for whatever trace it gets and leaves the int pointer unwritten, so a command
  // that reaches it has to report failure.
  e->execute = [](CompleteTraceExecutor_ptr, Trace_ptr, int*) { return false; };
  return e;
}
PartialTraceExecutor_ptr fake_partial_executor(MarvoEnv_ptr env) {
  auto e = new PartialTraceExecutor_TAG();
  partial_trace_executor_init(e, env);
  OBJECT(e)->finalize = fake_partial_finalize;
  // The partial kind answers with a trace instead of a flag, so null takes the place of false
  // here.
  e->execute = [](PartialTraceExecutor_ptr, Trace_ptr, NodeList_ptr, int*) -> Trace_ptr { return nullptr; };
  return e;
}

// Calls the handlers directly with an argument list whose first entry is the command name, as a
// shell would pass it. Each read of err_text() hands back what was written since the previous
// read. Tests therefore start by reading it once to drop earlier output, and can then compare
// whole messages one after another.
class TraceCmdTest : public TraceEnvTest {
 protected:
  // The list is taken by value, so a handler that reorders its arguments while scanning options
  // changes only this call's copy.
  int run(int (*handler)(MarvoEnv_ptr, int, const char**), std::vector<const char*> args) {
    return handler(env, static_cast<int>(args.size()), args.data());
  }
  // Traces get contents that differ by their index, and after registration the manager holds them;
  // the tests do not destroy them. Commands number them from 1, so store(2) makes 1 and 2 the
  // valid numbers.
  void store(int count) {
    for (int i = 0; i < count; ++i) {
      Trace_ptr t = make();
      fill(t, {i, i + 1}, {false, false});
      TraceMgr_register_trace(mgr, t);
    }
  }
  // Keeps the first line with its newline, so that a test need not repeat a whole usage text. For
  // text without a newline, npos + 1 wraps to 0 and the result is empty.
  static std::string usage_head(const std::string& text) { return text.substr(0, text.find('\n') + 1); }
};

TEST_F(TraceCmdTest, SlicesAreReadAsTraceStartAndEnd) {
  struct Case {
    const char* text;
    // A missing part and an open end are told apart: "3" gives 0 and 0, "3.2" gives 2 and 0, but
    // "3.2:" gives 2 and -1. An explicit end of 0 also reads as -1, and negative numbers pass
    // through unchanged.
    int result, trace, from, to;
  } cases[] = {
      {"3", 0, 3, 0, 0},      {"3.2", 0, 3, 2, 0},       {"3.2:", 0, 3, 2, -1},
      {"3.2:0", 0, 3, 2, -1}, {"3.-2:-1", 0, 3, -2, -1}, {"3.2:5", 0, 3, 2, 5},
  };
  for (const Case& c : cases) {
    // No case expects -7, so an output the parser forgot to write shows up as a mismatch.
    int trace = -7, from = -7, to = -7;
    EXPECT_EQ(traceCmd_parse_slice(env, c.text, &trace, &from, &to), c.result) << c.text;
    EXPECT_EQ(trace, c.trace) << c.text;
    EXPECT_EQ(from, c.from) << c.text;
    EXPECT_EQ(to, c.to) << c.text;
  }
  err_text();
  int trace, from, to;
  // The number has only digits but does not fit a 32-bit int, whose largest value is 2147483647,
  // so it must be refused and not wrapped.
  EXPECT_NE(traceCmd_parse_slice(env, "99999999999", &trace, &from, &to), 0);
  EXPECT_EQ(err_text(), "Error: \"99999999999\" is not a valid trace number (must be a positive  integer).\n");
  // When the start state overflows, the message quotes everything after the dot, including ":2".
  EXPECT_NE(traceCmd_parse_slice(env, "1.99999999999:2", &trace, &from, &to), 0);
  EXPECT_EQ(err_text(), "Error: \"99999999999:2\" is not a valid state number (must be an integer).\n");
  // Text that is not wholly a slice names the part that is not.
  const struct {
    const char* text;
    const char* said;
  } refused[] = {
      {"1x", "Error: \"1x\" is not a valid trace number (must be a positive  integer).\n"},
      {"x", "Error: \"x\" is not a valid trace number (must be a positive  integer).\n"},
      {"1.3x", "Error: \"3x\" is not a valid state number (must be an integer).\n"},
      {"3.x", "Error: \"x\" is not a valid state number (must be an integer).\n"},
      {"3.", "Error: \"\" is not a valid state number (must be an integer).\n"},
      {"1.2:5 ", "Error: \"5 \" is not a valid state number (must be an integer).\n"},
      {"1.2:-", "Error: \"-\" is not a valid state number (must be an integer).\n"},
  };
  // The complaint narrows to the failing part: "1.3x" is blamed on "3x", "3." on an empty state
  // number, and "1.2:5 " on the end with its trailing blank.
  for (const auto& r : refused) {
    EXPECT_NE(traceCmd_parse_slice(env, r.text, &trace, &from, &to), 0) << r.text;
    EXPECT_EQ(err_text(), r.said) << r.text;
  }
}

TEST_F(TraceCmdTest, ShowTracesChecksItsArguments) {
  err_text();
  // Having no traces is no error: the message appears but the result is 0.
  EXPECT_EQ(run(CommandShowTraces, {"show_traces"}), 0);
  EXPECT_EQ(err_text(), "There are no traces currently available.\n");
  store(2);
  // A well-formed number outside 1-2 gets the range message, while "x" below fails earlier, in the
  // slice parser, with that parser's own text.
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "5"}), 1);
  EXPECT_EQ(err_text(), "Invalid trace number (valid values are 1-2).\n");
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "x"}), 1);
  EXPECT_EQ(err_text(), "Error: \"x\" is not a valid trace number (must be a positive  integer).\n");
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "-t"}), 0);
  EXPECT_EQ(err_text(), "There are 2 traces currently available.\n");
  // A file and -m exclude each other, so the command answers with its usage and fails.
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "-o", "f", "-m"}), 1);
  EXPECT_EQ(usage_head(err_text()),
            "usage: show_traces [-h] [-v] [-t] [-A] [-m | -o output-file] [-p plugin-no] [-a | "
            "trace_number[.from_state[:[to_state]]] \n");
  // The plugin value must be a number to its last character; a leading 1 is not enough.
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "-p", "1x"}), 1);
  EXPECT_EQ(usage_head(err_text()),
            "Error: \"1x\" is not a valid trace plugin value for \"show_traces -p\" command line option.\n");
  // Asking for all traces and for one of them at once is refused as well.
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "-a", "1"}), 1);
  EXPECT_NE(err_text().find("usage: show_traces"), std::string::npos);
}

TEST_F(TraceCmdTest, ShowTracesCountsOneTraceInTheSingular) {
  store(1);
  err_text();
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "-t"}), 0);
  EXPECT_EQ(err_text(), "There is 1 trace currently available.\n");
}

// With plugin 0, -v switches to plugin 1. With plugin 2 it is dropped with a warning, and with
// plugin 3 it changes nothing and says nothing. Each case is shown by comparing the printed text
// with that of a run without -v.
TEST_F(TraceCmdTest, ShowTracesVerbosePicksPluginOneOnlyOverPluginZero) {
  store(1);
  // What each plugin prints of trace 1 on its own.
  TeldTempDir dir("teld_trace_cmd");
  auto printed = [&](std::vector<const char*> args) {
    const std::string file = dir.file("plugin.txt");
    // The name is passed as a pointer into file, which lives until the lambda returns and so
    // outlasts the run.
    args.push_back("-o");
    args.push_back(file.c_str());
    // The streamed err_text() is evaluated only if the check fails. In a passing run the warnings
    // stay collected for the comparison further down.
    EXPECT_EQ(run(CommandShowTraces, args), 0) << err_text();
    const std::string text = teld_read_file(file);
    // Every call uses the same file name, so the file is removed to make sure the next call reads
    // only what it wrote itself.
    std::filesystem::remove(file);
    return text;
  };
  err_text();
  EXPECT_EQ(printed({"show_traces", "-p", "2", "-v"}), printed({"show_traces", "-p", "2"}));
  // One warning for the two runs above: only the one with -v gives it.
  EXPECT_EQ(err_text(), "Warning: -v option ignored.\n");
  EXPECT_EQ(printed({"show_traces", "-p", "0", "-v"}), printed({"show_traces", "-p", "1"}));
  EXPECT_EQ(printed({"show_traces", "-v", "-p", "3"}), printed({"show_traces", "-p", "3"}));
  // Keeps the check two lines up meaningful: if plugins 0 and 1 printed the same text, it would
  // hold even with -v ignored.
  EXPECT_NE(printed({"show_traces", "-p", "0"}), printed({"show_traces", "-p", "1"}));
  EXPECT_EQ(err_text(), "");
}

TEST_F(TraceCmdTest, ShowAllTracesIntoFilesNumbersTheFileNameNotTheDirectory) {
  store(3);
  TeldTempDir tmp("teld_trace_cmd");
  const std::filesystem::path dir = tmp.path();
  const std::string out = (dir / "out").string();
  // The trace number goes in front of the last path component: dir/out becomes dir/1_out,
  // dir/2_out and dir/3_out.
  EXPECT_EQ(run(CommandShowTraces, {"show_traces", "-a", "-o", out.c_str()}), 0) << err_text();
  for (const char* name : {"1_out", "2_out", "3_out"}) {
    const std::string text = teld_read_file(dir / name);
    EXPECT_NE(text.find("Trace Description"), std::string::npos) << name;
  }
  // The name as given is only a pattern when all traces are written, so no file may appear under
  // it.
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST_F(TraceCmdTest, ShowPluginsAndReadTraceRefuseBadArguments) {
  err_text();
  EXPECT_EQ(run(CommandShowPlugins, {"show_plugins", "-a", "-n", "1"}), 1);
  EXPECT_EQ(usage_head(err_text()), "usage: show_plugins [-h]  [-n  plugin_index | -a]\n");
  EXPECT_EQ(run(CommandShowPlugins, {"show_plugins", "-n", "x"}), 1);
  EXPECT_EQ(usage_head(err_text()), "Error: \"x\" is not a valid value for\"-show_plugins\" command line option.\n");
  EXPECT_EQ(run(CommandReadTrace, {"read_trace", "a.xml", "b.xml"}), 1);
  EXPECT_EQ(err_text(), "Error: Only one input XML file can be specified.\n");
  EXPECT_EQ(run(CommandReadTrace, {"read_trace"}), 1);
  EXPECT_EQ(err_text(), "Error: Input XML file has to be provided.\n");
  EXPECT_EQ(run(CommandReadTrace, {"read_trace", ""}), 1);
  EXPECT_EQ(err_text(), "Error: Input XML file name is empty.\n");
  // The option is still accepted with a warning, and only then is the extra b.xml refused, so both
  // lines come out in this order.
  EXPECT_EQ(run(CommandReadTrace, {"read_trace", "-i", "a.xml", "b.xml"}), 1);
  EXPECT_EQ(err_text(),
            "Warning: option -i is deprecated feature.\nError: unknown option is provided to command : b.xml\n");
  // Without a flat model nothing is read.
  EXPECT_EQ(run(CommandReadTrace, {"read_trace", "a.xml"}), 1);
  EXPECT_EQ(TraceMgr_get_size(mgr), 0);
}

TEST_F(TraceCmdTest, ExecuteTracesNeedsAnExecutorAndAValidTraceNumber) {
  store(2);
  err_text();
  // Without any registered executor the command gives up before it looks at trace numbers,
  // although two traces are stored.
  EXPECT_EQ(run(CommandExecuteTraces, {"execute_traces"}), 1);
  EXPECT_EQ(err_text(), "No valid executor found. Model must be built in order to perform trace re-execution.\n");
  // Usage lists the executors of its kind.
  EXPECT_EQ(UsageExecuteTraces(env), 1);
  EXPECT_NE(err_text().find("\t\t(no complete trace executors registered yet.)\n"), std::string::npos);
  // The manager takes over both fakes and later destroys them through their finalizers, so the
  // test keeps no pointer. Note the names: "fake" exists only as a complete executor and "fake_r"
  // only as a partial one.
  TraceMgr_register_complete_trace_executor(mgr, "fake", "a fake executor", fake_complete_executor(env));
  TraceMgr_register_partial_trace_executor(mgr, "fake_r", "restarting", fake_partial_executor(env));
  EXPECT_EQ(UsageExecuteTraces(env), 1);
  // The blank line right after "fake" proves that the list ends there and that the partial
  // "fake_r" is not in it.
  EXPECT_NE(err_text().find("\t\t(must be one of the following registered executors)\n\t\tfake - a fake executor\n\n"),
            std::string::npos);
  for (const char* bad : {"0", "-1", "9"}) {
    // "--" ends the options, so that -1 is read as a number.
    EXPECT_EQ(run(CommandExecuteTraces, {"execute_traces", "--", bad}), 1);
    EXPECT_EQ(err_text(),
              std::string("Error: \"") + bad + "\" is not a valid trace number. Acceptable range is 1..2.\n");
  }
  // The message quotes only the leftover "x", unlike show_traces, which quotes the whole "1x".
  EXPECT_EQ(run(CommandExecuteTraces, {"execute_traces", "2x"}), 1);
  EXPECT_EQ(err_text(), "Error: \"x\" is not a valid value (must be a positive integer).\n");
  EXPECT_EQ(run(CommandExecuteTraces, {"execute_traces", "-o", "f", "-m"}), 1);
  EXPECT_EQ(usage_head(err_text()), "usage: execute_traces [-h] [-v] [-m | -o file] [-e engine] [-a | trace_number]\n");
  EXPECT_EQ(run(CommandExecuteTraces, {"execute_traces", "-e", "nope"}), 1);
  EXPECT_EQ(usage_head(err_text()), "Error: \"nope\" is not a valid executor\n");
  // -r before -e looks up the name with "_r"; after it, the name itself.
  EXPECT_EQ(run(CommandExecutePartialTraces, {"execute_partial_traces", "-r", "-e", "fake", "1"}), 1);
  EXPECT_EQ(usage_head(err_text()), "Warning: Option -r is deprecated\n");
  // Options act in the order given: "fake" is looked up before -r is seen, and no partial executor
  // has that plain name.
  EXPECT_EQ(run(CommandExecutePartialTraces, {"execute_partial_traces", "-e", "fake", "-r", "1"}), 1);
  EXPECT_EQ(usage_head(err_text()), "Error: \"fake\" is not a valid executor\n");
  // The executor's failure is the command's.
  EXPECT_EQ(run(CommandExecuteTraces, {"execute_traces", "-e", "fake", "1"}), 1);
}

TEST_F(TraceCmdTest, PropertyIndicesMustNameAProperty) {
  ProblemDbAccessor_ptr db = static_cast<ProblemDbAccessor_ptr>(MarvoEnv_get_value(env, ENV_PROP_DB));
  err_text();
  // No properties and nothing flattened.
  EXPECT_EQ(PropShell_check_prop_index(db, 0), 1);
  EXPECT_EQ(err_text(), "The hierarchy must be flattened before. Use the \"flatten_hierarchy\" command.\n");
  // Six properties make the indices 0 to 5, the range quoted below; an index equal to the count is
  // already outside.
  for (int i = 0; i < 6; ++i) {
    PropDbAccessor_add(PROP_DB_ACCESSOR(db), Prop_create_partial(env, T(), Prop_Invar));
  }
  // The output stream gets the range messages.
  {
    // Lives only for this block and collects the output stream apart from the error stream, so the
    // test can tell which of the two each message went to.
    TeldStreamCapture out(TeldStreamCapture::output_of(streams));
    EXPECT_EQ(PropShell_get_prop_index_from_string(db, "3"), 3);
    EXPECT_EQ(PropShell_get_prop_index_from_string(db, "7"), -1);
    EXPECT_EQ(PropShell_get_prop_index_from_string(db, "seven"), -1);
    // Exactly one line: the valid "3" prints nothing, and the complaint about "seven" goes to the
    // error stream, checked after the block.
    EXPECT_EQ(out.text(), "Error: 7 is not a valid property index, must be in the range [0,5].\n");
  }
  EXPECT_EQ(err_text(), "Error: property index \"seven\" is not a valid value (must be integer).\n");
}

}  // namespace
