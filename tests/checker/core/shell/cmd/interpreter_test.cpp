// The command interpreter: splitting lines, variables, history references,
// aliases, dispatch with interrupts and fatal errors, and sourcing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "teld_test_capture.h"
#include "teld_test_tmpdir.h"

namespace {

// What the test commands saw, one entry per call: the words joined by "|".
std::vector<std::string> g_calls;

int record_command(MarvoEnv_ptr, int argc, const char** argv) {
  std::string call;
  for (int i = 0; i < argc; ++i) call += (i ? "|" : "") + std::string(argv[i]);
  g_calls.push_back(call);
  return 0;
}

// Prints its usage as the tool's commands do, on the error stream.
int usage_command(MarvoEnv_ptr env, int, const char**) {
  StreamMgr_print_error(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)), "usage: shown [-h]\n");
  return 1;
}

int interrupted_command(MarvoEnv_ptr, int, const char**) {
  std::raise(SIGINT);  // as if the user pressed ^C while it ran
  g_calls.push_back("interrupted");
  return 0;
}

int fatal_command(MarvoEnv_ptr env, int, const char**) {
  ErrorMgr_rpterr(static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)), "fatal in a command");
}

class Interpreter : public testing::Test {
 protected:
  void SetUp() override {
    MarvoCore_init_data();
    MarvoCore_set_tool_name("teld");
    env_ = MarvoEnv_create();
    const MarvoPkgPair pairs[] = {
        {Cmd_init_cmd, Cmd_quit_cmd}, {cinit_AddCmd, [](MarvoEnv_ptr) {}}, {Opt_Cmd_init, [](MarvoEnv_ptr) {}}};
    MarvoCore_init(env_, pairs, 3);
    unset_batch(OptsHandler_get_instance(env_));  // as start-up does
    Cmd_CommandAdd(env_, "rec", record_command, 0, true);
    Cmd_CommandAdd(env_, "boom", interrupted_command, 0, false);
    Cmd_CommandAdd(env_, "fatal", fatal_command, 0, true);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env_, ENV_STREAM_MANAGER));
    StreamMgr_set_output_stream(streams, out_.give());
    StreamMgr_set_error_stream(streams, err_.give());
    g_calls.clear();
  }
  void TearDown() override {
    MarvoCore_quit(env_);
    MarvoEnv_destroy(env_);
  }
  int run(const char* line) { return Cmd_CommandExecute(env_, line); }
  std::string out() { return out_.take(); }
  std::string err() { return err_.take(); }
  OptsHandler_ptr opts() { return OptsHandler_get_instance(env_); }

  MarvoEnv_ptr env_ = nullptr;
  TeldCapture out_;  // given to the streams, which close them
  TeldCapture err_;
};

TEST_F(Interpreter, SplittingWordsQuotesAndSeparators) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
    const char* rest;
  };
  const Case cases[] = {
      {"echo 'a  b';echo c # d", {"echo", "a b"}, "echo c # d"},
      {"echo c # d; echo e", {"echo", "c"}, ""},
      {"echo \"a;b\" 'x#y'", {"echo", "a;b", "x#y"}, ""},
      {"   ", {}, ""},
      {"# only a comment", {}, ""},
      {";echo x", {}, "echo x"},
      {"echo \"\"", {"echo", ""}, ""},
      {"echo f'x", {"echo", "fx"}, ""},
      {"echo \"  a   b \"", {"echo", "a b "}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    const char* rest = cmd_split_line(env_, c.text, &words);
    EXPECT_EQ(words, c.words) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
  EXPECT_EQ(err(), "");
  std::vector<std::string> words;
  cmd_split_line(env_, "echo \"a", &words);
  EXPECT_EQ(words, (std::vector<std::string>{"echo", "a"}));
  EXPECT_EQ(err(), "ignoring unbalanced quote ...\n");
}

TEST_F(Interpreter, VariablesAreOptionValues) {
  OptsHandler_register_user_option(opts(), "x", "5");
  OptsHandler_register_user_option(opts(), "loop", "$loop/");
  OptsHandler_register_user_option(opts(), "inner", "$x:$x");
  EXPECT_EQ(cmd_interpolate(env_, "$x/$x:$y"), "5/5:$y");
  EXPECT_EQ(cmd_interpolate(env_, "$"), "");
  EXPECT_EQ(cmd_interpolate(env_, "a$/b"), "a/b");
  EXPECT_EQ(cmd_interpolate(env_, "$inner"), "5:5");
  EXPECT_EQ(cmd_interpolate(env_, "$verbose_level"), "0");
  EXPECT_EQ(err(), "");
  EXPECT_EQ(cmd_interpolate(env_, "$x$b"), "$x$b");
  EXPECT_EQ(err(), "Cannot have nested $ signs, not found termination\n");
  // A value that leads back to its own variable keeps that reference.
  EXPECT_EQ(cmd_interpolate(env_, "$loop"), "$loop/");
  EXPECT_EQ(err(), "Variable \"loop\" refers to itself: the reference is left as it is\n");
  OptsHandler_register_user_option(opts(), "p", "$q/$q/");
  OptsHandler_register_user_option(opts(), "q", "$p/$p/");
  EXPECT_EQ(cmd_interpolate(env_, "$p"), "$p/$p//$p/$p//");
  EXPECT_EQ(err(), "Variable \"p\" refers to itself: the reference is left as it is\n");
  // Values that name others twice double at every level: a word that would
  // grow past a megabyte is left alone.
  OptsHandler_register_user_option(opts(), "d0", "ab");
  for (int i = 1; i <= 24; ++i) {
    const std::string prev = "$d" + std::to_string(i - 1) + "/";
    OptsHandler_register_user_option(opts(), ("d" + std::to_string(i)).c_str(), (prev + prev).c_str());
  }
  EXPECT_EQ(cmd_interpolate(env_, "$d4").size(), 16u * 2 + 16 + 8 + 4 + 2);
  EXPECT_EQ(cmd_interpolate(env_, "$d24"), "$d24");
  EXPECT_EQ(err(), "Variables give a word of more than 1048576 characters: the word is left as it is\n");
  // Interpolation happens after quote removal: quotes do not protect "$".
  EXPECT_EQ(run("rec '$x' \"$x\"; rec $x"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|5|5", "rec|5"}));
}

TEST_F(Interpreter, HistoryReferences) {
  std::string result;
  int changed = 0;
  EXPECT_FALSE(CmdHistorySubstitution(env_, "%%", &result, &changed));
  EXPECT_EQ(err(), "Event 0 not found\n");
  cmd_history_record(env_, "echo first\n");
  cmd_history_record(env_, "echo second one");
  struct Case {
    const char* line;
    const char* result;  // null: fails with the message
    int changed;
    const char* message;
  };
  const Case cases[] = {
      {"%%", "echo second one", 1, ""},
      {"%$", "one", 1, ""},
      {"%*", "second one", 1, ""},
      {"x %:1 y", "x second y", 1, ""},
      {"%:", "echo", 1, ""},
      {"%1", "echo first", 1, ""},
      {"%-2", "echo first", 1, ""},
      {"%echo f", "echo second one f", 1, ""},
      {"^second^third", "echo third one", 1, ""},
      {"  echo 100%", "echo 100%", 0, ""},
      {"echo 50% done;", "echo 50% done;", 0, ""},
      {"echo \\%x", "echo %x", 0, ""},
      {"%:3", nullptr, 0, "Bad % arg selector\n"},
      {"%0", nullptr, 0, "Event 0 not found\n"},
      {"%7", nullptr, 0, "Event 7 not found\n"},
      {"%-", nullptr, 0, "Event 3 not found\n"},
      {"%-3", nullptr, 0, "Event 0 not found\n"},
      // Event numbers too large for any integer are reported as typed.
      {"%-9223372036854775807", nullptr, 0, "Event -9223372036854775804 not found\n"},
      {"%-123456789012345678901234567890", nullptr, 0, "Event -123456789012345678901234567887 not found\n"},
      {"%0009999999999999", nullptr, 0, "Event 9999999999999 not found\n"},
      {"%:99999999999999999999", nullptr, 0, "Bad % arg selector\n"},
      {"%zz", nullptr, 0, "Event not found: zz\n"},
      {"^nope^x", nullptr, 0, "Modifier failed\n"},
      {"^nope", nullptr, 0, "Modifier failed\n"},
  };
  for (const Case& c : cases) {
    changed = -1;
    const bool ok = CmdHistorySubstitution(env_, c.line, &result, &changed);
    EXPECT_EQ(ok, c.result != nullptr) << c.line;
    if (ok) {
      EXPECT_EQ(result, c.result) << c.line;
      EXPECT_EQ(changed, c.changed) << c.line;
    }
    EXPECT_EQ(err(), c.message) << c.line;
  }
  // Repeating a long line twice would pass the longest line read: refused,
  // so that piped "echo %% %%" lines cannot double without end.
  cmd_history_record(env_, "echo " + std::string(kCmdMaxLine / 2, 'w'));
  EXPECT_TRUE(CmdHistorySubstitution(env_, "%%", &result, &changed));
  EXPECT_FALSE(CmdHistorySubstitution(env_, "%% %%", &result, &changed));
  const std::string quick = "^echo^" + std::string(kCmdMaxLine / 2, 'e');
  EXPECT_FALSE(CmdHistorySubstitution(env_, quick.c_str(), &result, &changed));
  EXPECT_EQ(err(),
            "History substitution gives a line longer than 1048576 characters\n"
            "History substitution gives a line longer than 1048576 characters\n");
}

TEST_F(Interpreter, AliasesExpandTheirArgumentsAndStopLoops) {
  EXPECT_EQ(run("alias rec rec -l; rec a b"), 0);  // names itself: expanded once
  EXPECT_EQ(run("alias two 'rec x; rec y'; two z"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|-l|a|b", "rec|-l|x", "rec|-l|y|z"}));
  g_calls.clear();
  // The arguments reach the alias through a reference to the invoking line.
  EXPECT_EQ(run("unalias rec; alias first 'rec %:1'"), 0);
  cmd_history_record(env_, "first one two");
  EXPECT_EQ(run("first one two"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|one"}));
  EXPECT_EQ(run("alias a b; alias b a"), 0);
  EXPECT_EQ(run("a; rec never"), 1);
  EXPECT_EQ(err(), "error -- alias loop\n");
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(run("alias"), 0);
  EXPECT_EQ(out(), "a\t b\nb\t a\nfirst\t rec %:1\ntwo\t rec x; rec y\n");
}

// Aliases that run each other as the first of several commands loop before
// either finishes its own expansion: the loop is reported, not followed until
// the stack is gone.
TEST_F(Interpreter, AliasLoopThroughCommandListsIsReported) {
  EXPECT_EQ(run("alias c 'd; rec c'; alias d 'c; rec d'"), 0);
  EXPECT_EQ(run("c"), 1);
  EXPECT_EQ(err(), "error -- alias loop\n");
  EXPECT_TRUE(g_calls.empty());
  // Nineteen expansions inside each other are still fine (one command may
  // go through 19 expansions).
  std::string chain = "alias n0 'rec deep; rec'";
  for (int i = 1; i < 19; ++i) {
    chain += "; alias n" + std::to_string(i) + " 'n" + std::to_string(i - 1) + "; rec'";
  }
  EXPECT_EQ(run(chain.c_str()), 0);
  EXPECT_EQ(run("n18"), 0);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(g_calls.front(), "rec|deep");
  EXPECT_EQ(g_calls.size(), 20u);
}

TEST_F(Interpreter, FailuresStopTheLine) {
  EXPECT_EQ(run("rec 1; nosuch; rec 2"), 1);
  EXPECT_EQ(err(), "unknown command 'nosuch'\n");
  EXPECT_EQ(run("fatal; rec 3"), 1);
  EXPECT_NE(err().find("fatal in a command"), std::string::npos);
  EXPECT_EQ(run("rec 4"), 0);  // the interpreter goes on after a fatal report
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|1", "rec|4"}));
  EXPECT_EQ(run("quit -s -x"), -2);
  EXPECT_EQ(run("quit -x"), -4);
  EXPECT_EQ(run("quit"), -1);
  EXPECT_EQ(run("quit now"), 1);
}

TEST_F(Interpreter, AllocationFailureEndsTheCommandOnly) {
  // A command whose allocation fails deep inside (as a huge vector would).
  Cmd_CommandAdd(
      env_, "hog",
      [](MarvoEnv_ptr, int, const char**) -> int {
        g_calls.push_back("hog");
        throw std::bad_alloc();
      },
      0, true);
  EXPECT_EQ(run("hog; rec skipped"), 1);
  EXPECT_EQ(err(),
            "\n##################################################\n"
            "### Out of memory: command abandoned\n"
            "##################################################\n");
  EXPECT_EQ(run("rec after"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hog", "rec|after"}));
}

TEST_F(Interpreter, CheckedAllocatorFailureEndsTheCommandOnly) {
  // The checked allocator's standard hook ends the process outside a command;
  // inside one it ends the command and the shell answers the next line.
  const MMOutOfMemoryHook saved = MMoutOfMemory;
  MMoutOfMemory = error_out_of_memory;
  Cmd_CommandAdd(
      env_, "mmhog",
      [](MarvoEnv_ptr, int, const char**) -> int {
        g_calls.push_back("mmhog");
        void* p = MMalloc(SIZE_MAX / 2);
        g_calls.push_back("returned");
        MMfree(p);
        return 0;
      },
      0, true);
  EXPECT_EQ(run("mmhog; rec skipped"), 1);
  EXPECT_NE(err().find("### Out of memory: command abandoned\n"), std::string::npos);
  EXPECT_EQ(MMoutOfMemory, &error_out_of_memory);
  MMoutOfMemory = saved;
  EXPECT_EQ(run("rec after"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"mmhog", "rec|after"}));
}

TEST_F(Interpreter, InterruptEndsTheCommandWithStatusOne) {
  EXPECT_EQ(run("boom; rec after"), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"interrupted"}));
  EXPECT_EQ(out(), "Interrupt\n");
  // boom is not reentrant: the user is told the state may be inconsistent.
  EXPECT_EQ(err(), "Warning: Marvo status may be not consistent. Use 'reset' command if needed.\n");
  EXPECT_FALSE(Cmd_interrupt_pending());
  EXPECT_EQ(run("rec next"), 0);
  EXPECT_EQ(out(), "");
}

TEST_F(Interpreter, ShellEscapeTakesTheRestOfTheLine) {
  EXPECT_EQ(run("  !exit 3; echo x"), 3 << 8);  // the raw wait status
  EXPECT_EQ(run("rec a; !true"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|a"}));
}

class Sourcing : public Interpreter {
 protected:
  void SetUp() override {
    Interpreter::SetUp();
    ASSERT_TRUE(tmp_dir_.made());
    dir_ = tmp_dir_.str();
  }
  void TearDown() override {
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(dir_.c_str());
    Interpreter::TearDown();
  }
  std::string script(const char* name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  TeldTempDir tmp_dir_{"teld-src"};
  std::vector<std::string> files_;
};

// A command of a script abandoned for lack of memory ends the script, but
// the reader had the memory to go on; only an outermost command abandoned
// itself (the reading of standard input, in the shell) tells the shell it
// has none to read its next line.
TEST_F(Sourcing, OnlyAnAbandonedReaderLeavesTheShellWithoutMemory) {
  Cmd_CommandAdd(
      env_, "hog", [](MarvoEnv_ptr, int, const char**) -> int { throw std::bad_alloc(); }, 0, true);
  const std::string line = "source " + script("s.scr", "rec 1\nhog\nrec 2\n");
  EXPECT_EQ(run(line.c_str()), 1);
  EXPECT_FALSE(Cmd_shell_out_of_memory(env_));
  EXPECT_EQ(run("hog"), 1);
  EXPECT_TRUE(Cmd_shell_out_of_memory(env_));
  EXPECT_EQ(run("rec 3"), 0);
  EXPECT_FALSE(Cmd_shell_out_of_memory(env_));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|1", "rec|3"}));
}

TEST_F(Sourcing, FirstFailingLineAbortsTheScript) {
  const std::string path = script("s.scr", "rec 1\nnosuch\nrec 2\n");
  const std::string line = "source " + path;
  EXPECT_EQ(run(line.c_str()), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|1"}));
  EXPECT_EQ(err(), "unknown command 'nosuch'\naborting 'source " + path + "'\n");
  set_on_failure_script_quits(opts());
  EXPECT_EQ(run(line.c_str()), -3);
  unset_on_failure_script_quits(opts());
}

TEST_F(Sourcing, MissingFilesAndEchoedLines) {
  EXPECT_EQ(run("source -s /nonexistent/teld.scr"), 0);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(run("source /nonexistent/teld.scr"), 1);  // the system error goes to stderr
  const std::string path = script("x.scr", "rec a\n\nrec b\n");
  EXPECT_EQ(run(("source -x " + path).c_str()), 0);
  EXPECT_EQ(out(), "rec a\n\nrec b\n");
  EXPECT_EQ(run("source"), 1);
  EXPECT_EQ(err().rfind("usage: source [-h] [-p] [-s] [-x] file_name [args]\n", 0), 0u);
}

TEST_F(Sourcing, ScriptLinesAreTakenLiterally) {
  cmd_history_record(env_, "rec earlier");
  // Neither a long line nor a history character turns into extra commands.
  const std::string long_word(70000, 'w');
  const std::string path = script("l.scr", "rec " + long_word + " x\nrec 100% %%\n");
  EXPECT_EQ(run(("source " + path).c_str()), 0);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0], "rec|" + long_word + "|x");
  EXPECT_EQ(g_calls[1], "rec|100%|%%");
}

// A line too long to be a command (or a file with no line ends at all) ends
// the script, unread and unrun, instead of filling the memory.
TEST_F(Sourcing, OverlongLineEndsTheScript) {
  const std::string path = script("long.scr", "rec " + std::string(kCmdMaxLine, 'w') + "\nrec after\n");
  EXPECT_EQ(run(("source " + path).c_str()), 1);
  EXPECT_EQ(err(), "A line longer than 1048576 characters is not executed\naborting 'source " + path + "'\n");
  EXPECT_EQ(run("source /dev/zero"), 1);
  EXPECT_EQ(err(), "A line longer than 1048576 characters is not executed\naborting 'source /dev/zero'\n");
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Sourcing, NestingBeyondTheProtectedRegionsFailsCleanly) {
  const std::string path = script("self.scr", "");
  std::ofstream(path) << "source " << path << "\n";
  EXPECT_EQ(run(("source " + path).c_str()), 1);
  const std::string text = err();
  EXPECT_EQ(text.rfind("Too many nested protected regions (at most 20): operation refused\n", 0), 0u);
  EXPECT_EQ(run("rec after"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|after"}));
}

TEST_F(Interpreter, HelpListsNamesInTwoColumns) {
  const char* keep[] = {"help", nullptr};
  Cmd_CommandRemoveAllBut(env_, keep);
  const std::string long_name(40, 'l');
  for (const char* name : {"aa", "bb", "_hidden", "zz"}) Cmd_CommandAdd(env_, name, record_command, 0, true);
  Cmd_CommandAdd(env_, long_name.c_str(), record_command, 0, true);
  EXPECT_EQ(run("help"), 0);
  auto col = [](const std::string& s) { return s + std::string(35 - std::min<std::size_t>(35, s.size()), ' '); };
  EXPECT_EQ(out(), col("aa") + col("bb") + "\n" + col("help") + "\n" + long_name + "\n" + col("zz") + "\n");
  EXPECT_EQ(run("help -a"), 0);
  EXPECT_EQ(out(), col("_hidden") + "\n");
  EXPECT_EQ(run("help aa"), 1);
  EXPECT_EQ(err(), "Unfound help for command: aa.\n");
}

TEST_F(Interpreter, HelpShowsTheTextThenTheCommandsOwnUsage) {
  Cmd_CommandAdd(env_, "shown", usage_command, 0, true);
  cmd_help_add_with_usage(env_, "shown", "shown: does things\n");
  EXPECT_EQ(run("help -p shown"), 0);
  EXPECT_EQ(out(), "shown: does things\nusage: shown [-h]\n");
  EXPECT_EQ(err(), "");
  // The streams the usage was taken from are given back.
  EXPECT_EQ(run("shown"), 1);
  EXPECT_EQ(err(), "usage: shown [-h]\n");
  cmd_help_remove(env_, "shown");
  EXPECT_EQ(run("help -p shown"), 1);
  EXPECT_EQ(err(), "Unfound help for command: shown.\n");
}

TEST_F(Interpreter, SetAndUnset) {
  EXPECT_EQ(run("set foo"), 0);
  EXPECT_EQ(out(), "Defining new environment variable \"foo\"\n");
  EXPECT_EQ(run("rec $foo; set foo bar; rec $foo; unset foo; rec $foo"), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"rec|1", "rec|bar", "rec|$foo"}));
  EXPECT_EQ(run("set verbose_level x"), 1);
  EXPECT_EQ(err(), "The option requires an integer argument\nCannot assign value \"x\" to option \"verbose_level\"\n");
  EXPECT_EQ(run("set program_name x"), 1);
  EXPECT_EQ(err(), "Option \"program_name\" is private. Cannot set value for \"program_name\"\n");
  EXPECT_EQ(run("set counter_examples; unset counter_examples"), 0);
  EXPECT_FALSE(opt_counter_examples(opts()));
  EXPECT_EQ(run("unset nosuch"), 0);
  EXPECT_EQ(err(), "Warning: Option \"nosuch\" is not registered\n");
}

// Once a model has been read its input file stays until a reset.
TEST_F(Interpreter, InputFileIsKeptWhileAModelIsLoaded) {
  cmp_struct_ptr saved = cmps;
  cmps = cmp_struct_init();
  EXPECT_EQ(run("set input_file a.duz"), 0);
  cmp_struct_set_read_model(cmps);
  EXPECT_NE(run("set input_file b.duz"), 0);
  EXPECT_EQ(out(),
            "***** Warning: a model is already loaded -- input_file not changed.\n"
            "***** The model should be reset (e.g., using command \"reset\")\n"
            "***** before the input_file can be changed.\n");
  EXPECT_STREQ(get_input_file(opts()), "a.duz");
  err();
  cmp_struct_quit(cmps);
  cmps = saved;
}

}  // namespace
