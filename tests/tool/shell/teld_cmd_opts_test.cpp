// The option parser of the tool's commands: registry by letter and
// command, parsing with its errors, usage texts and the preconditions.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tool/shell/teld_shell_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;

// Each letter is an option and a following colon means that it takes an argument. The order of the
// letters is also the order of the usage text, which the usage test below compares line by line.
const char* const kRefinementOpts = "C:hi:k:a:f:o:c:Ot:swj";
// Printed verbatim after "usage: " and the command name. Its order is free: -t stands beside -a
// here, while the usage lines put it after -O as the letters do.
const char* const kRefinementSynopsis =
    "[-C <string>] [-h] [-i <file>] [-k <int>] [-a <string> [-t <id>]] [-f <string>] [-o <file>] [-s] [-w] [-j]  "
    "[-c <string>] [-O]";

// Gives each test a temporary directory and a short way to run one parse. The parse helpers create
// a parser, scan the words, hand the parser to a check and destroy it. Tests that need the parser
// for longer, or call preconditions on it, create and destroy it themselves. Reading w.errors() or
// output() also empties that stream, so a test sees only what was written since the last reading.
class TeldCmdOptsTest : public TeldShellTest {
 protected:
  fs::path dir;
  TeldTempDir tmp_dir_{"teld_opts"};
  void SetUp() override {
    TeldShellTest::SetUp();
    // A fatal check, because the paths that the tests build all start from this directory.
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  void TearDown() override {
    // One test takes the write permission off the directory. Without it a user other than root
    // cannot delete the entries, so it is given back here whatever the test did.
    fs::permissions(dir, fs::perms::owner_all);
    TeldShellTest::TearDown();
  }
  // Returns a string by value. The words of a command line are bare pointers, so the result has to
  // be kept in a named variable for as long as its c_str() is in use.
  std::string path(const char* name) { return (dir / name).string(); }
  // Parses the words with a fresh parser; the parser is handed to check.
  template <typename Check>
  int parse(const char* command, const char* getopt, std::initializer_list<const char*> words, Check check) {
    // The fixed synopsis lets a test expect "usage: cmd SYNOPSIS" without knowing the letters of a
    // real command.
    TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, command, getopt, "SYNOPSIS");
    int status = run(words, [&](int argc, const char** argv) { return TeldCmdOpts_get_opts(opts, argc, argv); });
    // A status of -1 stands for a parse that was stopped by an error, and check is then not
    // called. A test that fetches a value through check must therefore give its variable a
    // starting value that tells the two cases apart.
    if (status != -1) check(opts);
    // Runs after a refused parse too. The parser is gone once parse returns, so check has to copy
    // out what it needs.
    TeldCmdOpts_destroy(opts);
    return status;
  }
  // For tests where the status and the error stream say enough.
  int parse(const char* command, const char* getopt, std::initializer_list<const char*> words) {
    return parse(command, getopt, words, [](TeldCmdOpts_ptr) {});
  }
  OptsHandler_ptr h(TeldCmdOpts_ptr opts) { return TeldCmdOpts_get_handler(opts); }
};

TEST_F(TeldCmdOptsTest, LettersAreRegisteredWithTheirTypesAndDefaults) {
  // Set before the parser is created, since the engine words that -a takes depend on the time
  // domain.
  w.set_option(TELD_OPT_DISCRETE_TIME, true);
  TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, "teld_check_refinement", kRefinementOpts, kRefinementSynopsis);
  OptsHandler_ptr r = h(opts);
  // 4 is the code of the word "auto", as the engine table of the next test shows.
  EXPECT_EQ(OptsHandler_get_enum_option_value(r, "a"), 4);
  EXPECT_EQ(OptsHandler_get_enum_option_value(r, "f"), TELD_CMD_FORMAT_TEXT);
  EXPECT_EQ(OptsHandler_get_int_option_value(r, "k"), 10);
  // The default "-" means the standard output, while -i has no value at all when it is absent. The
  // usage text shows the two as stdout and stdin.
  EXPECT_STREQ(OptsHandler_get_string_option_value(r, "o"), "-");
  EXPECT_EQ(OptsHandler_get_string_option_value(r, "i"), nullptr);
  EXPECT_TRUE(OptsHandler_is_bool_option(r, "s"));
  EXPECT_TRUE(OptsHandler_is_bool_option(r, "O"));
  EXPECT_TRUE(OptsHandler_is_generic_option(r, "C"));
  // The letter string has no l, and nothing else in it brings that option in. Compare -b below,
  // which does.
  EXPECT_FALSE(OptsHandler_is_option_registered(r, "l"));
  TeldCmdOpts_destroy(opts);

  // Variants by command: -s a file, -a stored as "m", -c and -C a flag "C",
  // -b with "l", -d private.
  opts = TeldCmdOpts_create(w.env, "teld_print_system_implementation", "a:hi:Lm:o:s:b:d:", "");
  // Fetched again because the handler goes with its parser, and the first parser has been
  // destroyed.
  r = h(opts);
  EXPECT_TRUE(OptsHandler_is_generic_option(r, "s"));
  EXPECT_TRUE(OptsHandler_is_generic_option(r, "m"));
  // What is given with -a is looked up under "m", so code that asks the handler for "a" finds no
  // such option.
  EXPECT_FALSE(OptsHandler_is_option_registered(r, "a"));
  // A flag whose default is true, so reading it does not tell whether -L was typed.
  EXPECT_TRUE(OptsHandler_get_bool_option_value(r, "L"));
  EXPECT_EQ(OptsHandler_get_int_option_value(r, "b"), 256);
  // No l appears in the letter string: registering -b adds "l" with its own default of 10.
  EXPECT_EQ(OptsHandler_get_int_option_value(r, "l"), 10);
  // The option exists in the handler but is marked as not public.
  EXPECT_FALSE(OptsHandler_is_option_public(r, "d"));
  TeldCmdOpts_destroy(opts);
  // Without colons both letters are flags, and they share the one option "C".
  opts = TeldCmdOpts_create(w.env, "teld_check_syntax", "hi:p:QcC", "");
  EXPECT_TRUE(OptsHandler_is_bool_option(h(opts), "C"));
  EXPECT_FALSE(OptsHandler_is_option_registered(h(opts), "c"));
  TeldCmdOpts_destroy(opts);
}

// The time domain decides which words -a accepts and which code a word gets. For example ic3 gives
// 5 in discrete time but 7 in hybrid time, the same code as kzeno in discrete time. Callers must
// not take a code for a word without knowing the domain.
TEST_F(TeldCmdOptsTest, EngineWordsDependOnTheTimeDomain) {
  struct Case {
    const char* discrete_or_hybrid;
    const char* word;
    int code;  // -1: refused
  };
  const Case cases[] = {
      {"discrete", "bmc", 0},  {"discrete", "bdd", 3}, {"discrete", "ic3", 5},  {"discrete", "kzeno", 7},
      {"discrete", "auto", 4}, {"hybrid", "ic3", 7},   {"hybrid", "kzeno", -1}, {"discrete", "sat", -1},
  };
  for (const Case& c : cases) {
    // Has to come before parse, which creates the parser. Any domain other than "discrete" just
    // switches the option off, and that alone gives hybrid time here.
    w.set_option(TELD_OPT_DISCRETE_TIME, std::string(c.discrete_or_hybrid) == "discrete");
    // Neither an engine code nor the -1 of the table, so a check that never ran cannot pass for an
    // expected value.
    int code = -2;
    const int status = parse("teld_check_refinement", kRefinementOpts, {"teld_check_refinement", "-a", c.word},
                             [&](TeldCmdOpts_ptr o) { code = OptsHandler_get_enum_option_value(h(o), "a"); });
    const std::string errors = w.errors();
    if (c.code < 0) {
      EXPECT_EQ(status, -1) << c.word;
      // The list in the message follows the domain as well: kzeno is left out in hybrid time,
      // where it is refused.
      const std::string listed =
          std::string(c.discrete_or_hybrid) == "discrete" ? "kzeno, ic3, bmc, bdd, auto" : "ic3, bmc, bdd, auto";
      EXPECT_EQ(errors,
                std::string("Error: option a cannot be set to \"") + c.word + "\". Valid values are\n" + listed + "\n");
    } else {
      EXPECT_EQ(status, 0) << c.word << errors;
      EXPECT_EQ(code, c.code) << c.word;
    }
  }
}

// A wrong value stops the parse with an error, while a wrong use of the letters returns 2 after
// the usage text. So "-k ten" is an error, but "-k" with nothing after it is answered like an
// unknown letter.
TEST_F(TeldCmdOptsTest, ParsingReportsWrongArguments) {
  // The temporary stream is closed at the end of the statement, so the file exists before the
  // first parse looks for it.
  std::ofstream(path("spec.qct")) << "x";
  const std::string spec = path("spec.qct");
  const std::string nodir = path("nodir/out.xml");
  // A name below a regular file. The system reports "Not a directory" for it, whereas the missing
  // directory of nodir gives "No such file or directory".
  const std::string below_file = spec + "/x";
  struct Case {
    std::vector<const char*> words;
    int status;
    std::string errors;  // a prefix of the error stream
  };
  // The rows keep pointers into spec, nodir and below_file, so these strings have to outlive the
  // table.
  const Case cases[] = {
      {{"cmd", "-i", spec.c_str(), "-k", "7", "-O"}, 0, ""},
      {{"cmd", "-i", spec.c_str(), "-i", spec.c_str()}, -1, "Error: duplicated option i\n"},
      {{"cmd", "-i", "/no/such/file.qct"}, -1, "Error: file /no/such/file.qct does not exist\n"},
      {{"cmd", "-k", "ten"}, -1, "Error: int option k cannot be set to \"ten\".\n"},
      {{"cmd", "-f", "json"},
       -1,
       "Error: option f cannot be set to \"json\". Valid values are\nxml_no_text, xml, text\n"},
      {{"cmd", "-o", nodir.c_str()}, -1, "Error: file " + nodir + " cannot be written: No such file or directory\n"},
      {{"cmd", "-o", below_file.c_str()}, -1, "Error: file " + below_file + " cannot be written: Not a directory\n"},
      {{"cmd", "-h"}, 2, "usage: cmd SYNOPSIS\n"},
      {{"cmd", "-Z"}, 2, "usage: cmd SYNOPSIS\n"},
      {{"cmd", "-k"}, 2, "usage: cmd SYNOPSIS\n"},
      {{"cmd", "-O", "extra"}, 2, "Error: wrong number of non option arguments; given 1 but expected 0.\nusage: cmd"},
  };
  for (const Case& c : cases) {
    TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, "cmd", kRefinementOpts, "SYNOPSIS");
    // A copy is needed because the parser takes a plain array of word pointers, and the rows of
    // the table are const.
    std::vector<const char*> argv = c.words;
    // Stays -1 when the guarded call is stopped before it can assign a status.
    int status = -1;
    const bool passed =
        w.guarded([&] { status = TeldCmdOpts_get_opts(opts, static_cast<int>(argv.size()), argv.data()); });
    // guarded tells whether the call came back normally. The expected -1 means just that it did
    // not, so the returned status is compared only in the other rows.
    EXPECT_EQ(passed, c.status != -1) << c.words[1];
    const std::string errors = w.errors();
    // Cut to the length of the expected text, so a row may give only the start of a long usage. An
    // empty entry matches whatever was written.
    EXPECT_EQ(errors.substr(0, c.errors.size()), c.errors) << c.words[1];
    if (c.status != -1) {
      EXPECT_EQ(status, c.status) << c.words[1];
    }
    // Only the first row ends with 0, and the values 7 and true below come from its words.
    if (c.status == 0) {
      EXPECT_EQ(OptsHandler_get_int_option_value(h(opts), "k"), 7);
      EXPECT_TRUE(OptsHandler_get_bool_option_value(h(opts), "O"));
      // Tells an option that was typed from one that merely has a default, which the handler's
      // values cannot do.
      EXPECT_TRUE(TeldCmdOpts_is_option_given(opts, 'i'));
      EXPECT_FALSE(TeldCmdOpts_is_option_given(opts, 'C'));
    }
    TeldCmdOpts_destroy(opts);
  }
}

TEST_F(TeldCmdOptsTest, EachParseScansItsOwnArguments) {
  // A parse that fails half-way through a group of letters leaves nothing
  // for the next parse of another parser.
  EXPECT_EQ(parse("cmd", "hOsk:", {"cmd", "-Os", "-k", "bad", "-O"}), -1);
  w.errors();
  // Starts at 0, so the 3 below can only have been set by the second parse.
  int k = 0;
  EXPECT_EQ(parse("cmd", "hOsk:", {"cmd", "-k", "3"},
                  [&](TeldCmdOpts_ptr o) { k = OptsHandler_get_int_option_value(h(o), "k"); }),
            0);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(w.errors(), "");
}

// The check of -o must neither create a missing file nor empty an existing one, since the command
// may still fail before it writes its report. The messages of all the refused parses pile up and
// are compared in one go at the end.
TEST_F(TeldCmdOptsTest, WritabilityIsTestedWithoutTouchingTheFile) {
  const std::string fresh = path("fresh.xml");
  const std::string kept = path("kept.xml");
  std::ofstream(kept) << "keep me";
  EXPECT_EQ(parse("cmd", "o:", {"cmd", "-o", fresh.c_str()}), 0);
  // Opening the existing file for plain writing would already have emptied it, which the
  // comparison of its text below would show.
  EXPECT_EQ(parse("cmd", "o:s:", {"cmd", "-o", kept.c_str(), "-s", fresh.c_str()}), 0);
  EXPECT_FALSE(fs::exists(fresh));
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
  // "-" is the output stream; a directory is no file; a read-only one is
  // refused (unless running as root).
  EXPECT_EQ(parse("cmd", "o:", {"cmd", "-o", "-"}), 0);
  EXPECT_EQ(parse("cmd", "o:", {"cmd", "-o", dir.c_str()}), -1);
  // An empty name is no file either (it used to pass and stop the command
  // with an internal error when the report was opened).
  EXPECT_EQ(parse("cmd", "o:", {"cmd", "-o", ""}), -1);
  // Creating an entry needs write permission on the directory, but writing to a file that is
  // already there needs only the permission of the file. So fresh is refused and kept is still
  // accepted.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  // Permission bits do not stop root, so these two parses would give another result there.
  if (geteuid() != 0) {
    EXPECT_EQ(parse("cmd", "o:", {"cmd", "-o", fresh.c_str()}), -1);
    EXPECT_EQ(parse("cmd", "o:", {"cmd", "-o", kept.c_str()}), 0);
  }
  // The obligations' base name is not checked; the schema must exist.
  EXPECT_EQ(parse("teld_print_proof_obligations", "hi:o:", {"teld_print_proof_obligations", "-o", fresh.c_str()}), 0);
  EXPECT_EQ(parse("_teld_validate_xml", "hx:s:", {"_teld_validate_xml", "-s", fresh.c_str()}), -1);
  // The stream has not been read since the start of the test, so this also proves that the
  // accepted parses wrote nothing. The two spaces after "file" surround the empty name. For other
  // users than root, fresh appears twice: once as not writable for -o and once as missing for -s.
  // Root gets only the second message.
  EXPECT_EQ(w.errors(),
            "Error: file " + dir.string() +
                " cannot be written: Is a directory\nError: file  cannot be written: No such " +
                "file or directory\nError: file " + fresh +
                (geteuid() != 0 ? " cannot be written: Permission denied\nError: file " + fresh : std::string()) +
                " does not exist\n");
}

TEST_F(TeldCmdOptsTest, UsageListsTheLettersInOrder) {
  // The help of -a names the engines of the current domain, so kzeno is listed only because
  // discrete time is set here.
  w.set_option(TELD_OPT_DISCRETE_TIME, true);
  TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, "teld_check_refinement", kRefinementOpts, kRefinementSynopsis);
  // The same 2 that a parse returns after -h or an unknown letter.
  EXPECT_EQ(teld_cmd_opts_usage(opts), 2);
  TeldCmdOpts_destroy(opts);
  EXPECT_EQ(w.errors(),
            std::string("usage: teld_check_refinement ") + kRefinementSynopsis +
                "\n"
                " -C <string>\tCheck just the specified contract, rather than all of them\n \t\t[default=none]\n"
                " -h\t\tPrint the command usage\n"
                " -i <file>\tRead the specification from the specified file [default=stdin]\n"
                " -k <int>\twith bmc: bound on length of path [default=10]\n"
                "\t\twith ic3 or kzeno: bound of underlying IC3 [default=10]\n"
                " -a <string>\tforce algorithm type [default=auto]\n"
                "\t\tWhere auto in discrete time interpretation is bdd when the model is finite state, ic3 "
                "otherwise.\n"
                " \t\tValid values are: kzeno, ic3, bmc, bdd, auto\n"
                " -f <string>\tselect output format [default=text]\n"
                " \t\tValid values are: text, xml, xml_no_text\n"
                " -o <file>\tSet the output file [default=stdout]\n"
                " -c <name>\tConsider the specified component, rather than the whole specification\n"
                " -O \tchecks only the local refinement ofthe selected component, disabling the recursive "
                "refinement check of the subcomponents\n"
                " -t <id>\tSpecify the time port for kzeno algorithm [default=none]\n"
                " -s\t\tPrints summary of the results\n"
                " -w\t\tEnable cross level refinement verification\n"
                " -j\t\tConsiders leaf component contracts as subcontracts during refinement verification.\n");
  // The whole help of this command goes to the error stream.
  EXPECT_EQ(output(), "");

  // -T goes to the output stream; A prints nothing.
  opts = TeldCmdOpts_create(w.env, "teld_check_validation_prop", "AT:S:", "X");
  teld_cmd_opts_usage(opts);
  TeldCmdOpts_destroy(opts);
  EXPECT_EQ(output(),
            " -T <string>\tSelect type of validation property to be checked\n"
            "\t\tValid values are consistency, possibility, entailment\n");
  EXPECT_EQ(w.errors(),
            "usage: teld_check_validation_prop X\n"
            " -S <file>\tSelect which checks are performed on the leaves [default=implementation]\n"
            " \t\tValid values are none, receptiveness, implementation, full\n");
}

TEST_F(TeldCmdOptsTest, BoundAndFormatPreconditions) {
  w.set_option(TELD_OPT_DISCRETE_TIME, true);
  // Never created. It is only a writable name for -o, and the last line of the test makes sure
  // that the checks left it alone.
  const std::string out = path("r.xml");
  struct Case {
    std::vector<const char*> words;
    bool fails;
    std::string errors;
  };
  // A bound of 0 is an error even with bdd, which would otherwise only ignore -k: the first row
  // expects no warning beside the error. A missing -o and an explicit "-o -" get different
  // messages with -f xml, although "-" is also the default.
  const Case cases[] = {
      {{"c", "-k", "0", "-a", "bdd"}, true, "Error: The bound specified with -k must be greater than 0\n"},
      {{"c", "-k", "5", "-a", "bdd"}, false, "Warning: k option ignored with bdd algorithm\n"},
      {{"c", "-k", "5", "-a", "bmc"}, false, ""},
      {{"c", "-l", "0"}, true, "Error: The bound specified with -l must be greater than 0\n"},
      {{"c", "-l", "4", "-a", "bmc"}, false, "Warning: l option ignored with bdd and bmc algorithms\n"},
      {{"c", "-l", "4", "-a", "ic3"}, false, ""},
      {{"c", "-f", "xml"}, true, "Error: option -o is mandatory with -f xml\n"},
      {{"c", "-f", "xml", "-o", "-"},
       true,
       "Error: option -o cannot be \"-\" with -f xml: the text of the report goes to the standard output, and the "
       "XML needs a file of its own (-f xml_no_text writes the XML alone to the standard output)\n"},
      {{"c", "-f", "xml_no_text"}, false, ""},
      {{"c", "-o", out.c_str()}, false, "Warning: o option ignored for text output. Did you forget -f xml?\n"},
      {{"c", "-f", "xml", "-o", out.c_str()}, false, ""},
  };
  for (const Case& c : cases) {
    TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, "teld_check_implementation", "hk:l:a:f:o:", "");
    std::vector<const char*> argv = c.words;
    // The three preconditions run in turn on the same parser, and the first that fails ends the
    // sequence. As the whole error stream is compared, the others must stay silent in each row.
    const bool passed = w.guarded([&] {
      // Inside the lambda a failed ASSERT leaves only the lambda. The loop goes on and the parser
      // is still destroyed.
      ASSERT_EQ(TeldCmdOpts_get_opts(opts, static_cast<int>(argv.size()), argv.data()), 0);
      TeldCmdOpts_precondition_output_fileformat(opts);
      TeldCmdOpts_precondition_bound(opts);
      TeldCmdOpts_precondition_fileformat(opts);
    });
    // Reads two words after the command name, so a new row needs at least three words.
    EXPECT_EQ(passed, !c.fails) << c.words[1] << " " << c.words[2];
    EXPECT_EQ(w.errors(), c.errors) << c.words[1] << " " << c.words[2];
    TeldCmdOpts_destroy(opts);
  }
  EXPECT_FALSE(fs::exists(out));
}

// The parse accepts a word by its domain, and the precondition then judges it together with -t.
// For kzeno, -t is mandatory in discrete time and can be left out in timed mode. Where -t has no
// use it gives a warning, and the engine is still chosen.
TEST_F(TeldCmdOptsTest, EnginePreconditionByTimeDomain) {
  struct Case {
    const char* domain;
    std::vector<const char*> words;
    int code;  // -1: the command fails
    std::string errors;
  };
  // The same word can lead to different codes: kzeno gives 5 in timed mode and 7 in discrete time.
  // The last row has no -a and so shows the default, 4.
  const Case cases[] = {
      {"timed", {"c", "-a", "bdd"}, -1, "Error: choosed algorithm not supported in timed domain.\n"},
      {"timed", {"c", "-a", "kzeno"}, 5, ""},
      {"timed", {"c", "-a", "bmc", "-t", "tp"}, 0, ""},
      {"discrete", {"c", "-a", "kzeno"}, -1, "Error: option -t is mandatory with kzeno algorithm in discrete time\n"},
      {"discrete", {"c", "-a", "kzeno", "-t", "tp"}, 7, ""},
      {"discrete",
       {"c", "-a", "bmc", "-t", "tp"},
       0,
       "Warning: t option ignored with any algorithm other than kzeno\n"},
      {"discrete", {"c", "-a", "bdd"}, 3, ""},
      {"hybrid", {"c", "-a", "ic3", "-t", "tp"}, 7, "Warning: t option ignored with hybrid time\n"},
      {"hybrid", {"c"}, 4, ""},
  };
  for (const Case& c : cases) {
    const std::string domain = c.domain;
    // Both options are set for each row, so that no row inherits the domain of the one before.
    // Hybrid is the case where both are off.
    w.set_option(TELD_OPT_DISCRETE_TIME, domain == "discrete");
    w.set_option(TELD_OPT_TIMED, domain == "timed");
    TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, "teld_check_refinement", kRefinementOpts, "");
    std::vector<const char*> argv = c.words;
    // Keeps its -1 when the engine decision stops with an error, which is what the failing rows
    // expect.
    int code = -1;
    w.guarded([&] {
      ASSERT_EQ(TeldCmdOpts_get_opts(opts, static_cast<int>(argv.size()), argv.data()), 0);
      code = static_cast<int>(TeldCmdOpts_decide_engine(opts, nullptr).asked);
    });
    // Uses the last word for the message because one row consists of the command name alone.
    EXPECT_EQ(code, c.code) << c.domain << " " << c.words.back();
    EXPECT_EQ(w.errors(), c.errors) << c.domain << " " << c.words.back();
    TeldCmdOpts_destroy(opts);
  }
  // Timed mode is switched off whatever domain the last row of the table had.
  w.set_option(TELD_OPT_TIMED, false);
}

TEST_F(TeldCmdOptsTest, FilePreconditions) {
  w.set_option(TELD_OPT_DISCRETE_TIME, true);
  // Empty files will do: the parse asks that they exist, not what they hold.
  std::ofstream(path("m.map")) << "";
  std::ofstream(path("leaf.v2.duz")) << "";
  const std::string map = path("m.map");
  const std::string duz = path("leaf.v2.duz");
  // This name is never created, and the test ends its table by checking that no precondition
  // created it either.
  const std::string sys = path("sys.duz");
  using Check = void (*)(TeldCmdOpts_ptr);
  struct Case {
    const char* command;
    const char* getopt;
    std::vector<const char*> words;
    Check check;
    bool fails;
    std::string errors;
  };
  // Each row names the one precondition to call after a good parse. The command name passed to
  // create selects the variant of a letter, so the first of the words can be any short name. Lack
  // of input is no failure: the rows that would wait for the standard input pass with a warning,
  // while -p together with -i fails.
  const Case cases[] = {
      {"x", "I:", {"x"}, TeldCmdOpts_precondition_impl_file, true, "Error: option -I is mandatory\n"},
      {"x", "m:", {"x"}, TeldCmdOpts_precondition_map_file, true, "Error: option -m is mandatory\n"},
      {"x",
       "Ms:",
       {"x", "-M"},
       TeldCmdOpts_precondition_system_file,
       true,
       "Error: option -s is mandatory with -M option\n"},
      {"x",
       "Ms:",
       {"x", "-s", sys.c_str()},
       TeldCmdOpts_precondition_system_file,
       false,
       "Warning: s option ignored without -M\n"},
      {"x",
       "S:a:",
       {"x", "-S", "full", "-a", "kzeno"},
       TeldCmdOpts_precondition_S_opt,
       true,
       "Error: full and receptiveness mode are not supported by kzeno algorithm\n"},
      {"x", "S:a:", {"x", "-S", "none", "-a", "kzeno"}, TeldCmdOpts_precondition_S_opt, false, ""},
      {"x",
       "I:p:",
       {"x"},
       TeldCmdOpts_precondition_instantiation,
       false,
       "Warning: no parameter assignment input was given to the specification.\n"},
      {"x",
       "I:p:",
       {"x", "-p", "a=1", "-I", map.c_str()},
       TeldCmdOpts_precondition_instantiation,
       true,
       "Error: user can specify only -p option or -I, not both options\n"},
      {"x",
       "m:S:",
       {"x", "-S", "none"},
       TeldCmdOpts_precondition_component2impl_file,
       true,
       "error: m option is mandatory\n"},
      {"x",
       "m:S:",
       {"x", "-m", map.c_str(), "-S", "none"},
       TeldCmdOpts_precondition_component2impl_file,
       false,
       "Warning: m option ignored with -S none\n"},
      {"teld_print_implementation_template",
       "hc:m:",
       {"t", "-c", "k", "-m", map.c_str()},
       TeldCmdOpts_precondition_component2impl_file,
       false,
       "Warning: m option ignored when -c option is specified\n"},
      {"teld_check_syntax", "hi:p:", {"t", "-p", "G a"}, TeldCmdOpts_precondition_qct_string, false, ""},
      {"teld_check_syntax",
       "hi:p:",
       {"t"},
       TeldCmdOpts_precondition_qct_string,
       false,
       "warning: waiting an qct constraint from standard input\n"},
      {"teld_check_syntax",
       "hi:p:",
       {"t", "-p", "G a", "-i", map.c_str()},
       TeldCmdOpts_precondition_qct_string,
       true,
       "error: it is not possible to specificy both -p and -i\n"},
      {"go_teld",
       "hi:",
       {"g"},
       TeldCmdOpts_precondition_qct,
       false,
       "warning: waiting the qct specification from standard input\n"},
  };
  for (const Case& c : cases) {
    TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, c.command, c.getopt, "");
    std::vector<const char*> argv = c.words;
    const bool passed = w.guarded([&] {
      // Each row has to parse cleanly first, so that the errors compared below come from the
      // precondition alone.
      ASSERT_EQ(TeldCmdOpts_get_opts(opts, static_cast<int>(argv.size()), argv.data()), 0);
      c.check(opts);
    });
    EXPECT_EQ(passed, !c.fails) << c.errors;
    EXPECT_EQ(w.errors(), c.errors);
    TeldCmdOpts_destroy(opts);
  }
  EXPECT_FALSE(fs::exists(sys));

  // The default component: the -I file's base name, a dot in a directory
  // name not counting.
  fs::create_directory(dir / "d.x");
  // The only dot of interest is in the directory name. Cutting the path at its last dot would lose
  // "leaf" altogether, and the expected name shows that the directory is taken off first.
  std::ofstream(path("d.x/leaf")) << "";
  const std::string noext = path("d.x/leaf");
  // Only the last extension is dropped: "leaf.v2.duz" gives "leaf.v2", and the file without an
  // extension keeps its whole name.
  for (const std::string& file : {duz, noext}) {
    TeldCmdOpts_ptr opts = TeldCmdOpts_create(w.env, "teld_check_receptiveness", "c:C:hi:I:", "");
    std::vector<const char*> argv = {"r", "-I", file.c_str()};
    ASSERT_TRUE(w.guarded([&] { ASSERT_EQ(TeldCmdOpts_get_opts(opts, 3, argv.data()), 0); }));
    // The first call returns null but fills in option c from the -I file, and the second call
    // returns the name now stored. The order of these three checks therefore matters.
    EXPECT_EQ(TeldCmdOpts_default_component(opts), nullptr);
    EXPECT_STREQ(OptsHandler_get_string_option_value(h(opts), "c"), file == duz ? "leaf.v2" : "leaf");
    EXPECT_STREQ(TeldCmdOpts_default_component(opts), file == duz ? "leaf.v2" : "leaf");
    TeldCmdOpts_destroy(opts);
  }
}

}  // namespace
