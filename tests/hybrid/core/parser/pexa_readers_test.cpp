// The Pexa readers: file and string inputs, the state they leave behind on
// every path, the preprocessor chain, and parses left by a report.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "pexa_fixture.h"

namespace {

using PexaReaderTest = PexaTest;

TEST_F(PexaReaderTest, FilesAreReadInModuleMode) {
  ASSERT_EQ(read_pexa("MODULE main VAR x : continuous; FLOW der(x) = 1;"), 0) << err_text();
  EXPECT_EQ(model("MODULE main VAR x : continuous; FLOW der(x) = 1;"),
            "[(MODULE (MODTYPE main) [(FLOW (EQUAL (DER x) 1)) (VAR [(COLON x CONTINUOUS)])])]");
  EXPECT_EQ(brelan_yylineno, 0);
  // A rejected file leaves no tree.
  parsed = reinterpret_cast<node_ptr>(1);
  const std::string path = write_file("bad.pexa", "MODULE main VAR x : ;");
  EXPECT_EQ(guarded([&] { return BrelanParser_ReadPexaFromFile(env, path.c_str(), &parsed); }), 1);
  EXPECT_EQ(parsed, Nil);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 1: at token \";\": syntax error\n");
}

// Read from a file, a name longer than the scanner's buffer comes through
// whole, and so do comments of any bytes; a NUL outside a comment, also
// in a quoted name or a line marker, is refused at its line.
TEST_F(PexaReaderTest, LongWordsAndCommentsOfAnyBytesComeThroughAFile) {
  const std::string name = "n" + std::string(40000, 'a');
  for (const std::string& comment : {"-- " + std::string(40000, '\0'), "-- " + std::string(40000, '\xe9'),
                                     "/-- " + std::string(40000, '\0') + "\v --/"}) {
    const std::string tree =
        model("MODULE main " + comment + "\nVAR " + name + " : continuous; FLOW der(" + name + ") = 1;");
    EXPECT_TRUE(tree == "[(MODULE (MODTYPE main) [(FLOW (EQUAL (DER " + name + ") 1)) (VAR [(COLON " + name +
                            " CONTINUOUS)])])]")
        << tree.substr(0, 60) << "\n"
        << err_text();
  }
  const struct {
    const char* text;  // @ stands for the NUL
    int line;
  } refused[] = {
      {"MODULE main\nVAR x : continuous;@", 2},
      {"MODULE main\nVAR \"x\n@\" : continuous;", 3},
      {"MODULE main\n# 5 \"f\" @\nVAR x : continuous;", 2},
  };
  for (const auto& c : refused) {
    std::string with_nul = c.text;
    std::replace(with_nul.begin(), with_nul.end(), '@', '\0');
    EXPECT_EQ(read_pexa(with_nul), -1) << c.text;
    EXPECT_NE(err_text().find("line " + std::to_string(c.line) + ": illegal character : \"\\x00\""), std::string::npos)
        << c.text;
  }
}

TEST_F(PexaReaderTest, MissingFilesAreFatalWithoutParserError) {
  const std::string missing = dir + "/none.pexa";
  EXPECT_EQ(guarded([&] { return BrelanParser_ReadPexaFromFile(env, missing.c_str(), &parsed); }), -1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: cannot open input file " + missing + ": No such file or directory\n");
  EXPECT_EQ(guarded([&] { return BrelanParser_ReadPexaFromFile(env, dir.c_str(), &parsed); }), -1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: cannot open input file " + dir + ": Is a directory\n");
}

// After a report that ends a read, the scanner's buffer and stream, the
// input-file option and the shared line are as before, and the next read
// works (a buffer or stream left behind shows as a leak under the
// sanitizer).
TEST_F(PexaReaderTest, ReadsAfterParserErrorStartAfresh) {
  marvo_yylineno = 9;
  EXPECT_EQ(read_pexa("MODULE m\n\nINIT x = $"), -1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 3: illegal character : \"$\"\n\nfile m.pexa: line 9: Parser error\n");
  EXPECT_EQ(marvo_yylineno, 9);
  EXPECT_EQ(model("MODULE m INIT x"), "[(MODULE (MODTYPE m) [(INIT x)])]");

  EXPECT_EQ(read_command("G p\n& $", "LTLWFF "), -1);
  EXPECT_EQ(err_text(),
            "\nfile <command-line>: line 2: illegal character : \"$\"\n\nfile m.pexa: line 9: Parser error\n");
  EXPECT_STREQ(get_input_file(opts), "m.pexa");
  EXPECT_EQ(marvo_yylineno, 9);
  // A comment left open at the end of one read is not open in the next.
  EXPECT_EQ(read_command("x /-- open", "LTLWFF "), 0);
  EXPECT_EQ(read_command("x", "LTLWFF "), 0);
  EXPECT_EQ(sexp(parsed), "(LTLWFF (CONTEXT nil x))");
  EXPECT_EQ(err_text(), "");
  // An unset option is unset again afterwards.
  reset_input_file(opts);
  EXPECT_EQ(read_command("$", "LTLWFF "), -1);
  EXPECT_EQ(get_input_file(opts), nullptr);
}

TEST_F(PexaReaderTest, CommandsAreReadFromPrefixTextAndSuffix) {
  EXPECT_EQ(read_command("G p", "LTLWFF "), 0) << err_text();
  EXPECT_EQ(node_get_type(parsed), LTLWFF);
  EXPECT_EQ(sexp(parsed), "(LTLWFF (CONTEXT nil (G p)))");
  EXPECT_EQ(brelan_yylineno, 0);
  EXPECT_EQ(read_command("x = 1", "INIT ", ";"), 0);
  EXPECT_EQ(sexp(parsed), "(INIT (EQUAL x 1))");
  EXPECT_EQ(read_command("INIT x = 1;"), 0);
  EXPECT_EQ(sexp(parsed), "(INIT (EQUAL x 1))");
  // A rejected command leaves the caller's tree as it was; its report
  // names the command line.
  node_ptr kept = parsed;
  EXPECT_EQ(guarded([&] { return BrelanParser_ReadCmdFromString(env, "G", "LTLWFF ", nullptr, &kept); }), 1);
  EXPECT_EQ(kept, parsed);
  EXPECT_EQ(err_text(), "\nfile <command-line>: line 1: at token \"\": syntax error\n");
  EXPECT_STREQ(get_input_file(opts), "m.pexa");
}

// A report inside a deep parse leaves past the parser's release of the
// stacks it grew: they are released all the same.
TEST_F(PexaReaderTest, DeepParsesLeftByAReportKeepNoStack) {
  const std::string deep(20000, '(');
  EXPECT_EQ(read_command(deep + "$", "LTLWFF "), -1);
  EXPECT_NE(err_text().find("illegal character : \"$\""), std::string::npos);
  set_batch(opts);
  EXPECT_EQ(read_pexa("MODULE m INIT " + deep + ";"), -1);
  EXPECT_NE(err_text().find("Parser error"), std::string::npos);
  unset_batch(opts);
  // Accepted deep parses release them too.
  EXPECT_EQ(read_command(deep + "x" + std::string(20000, ')'), "LTLWFF "), 0);
  EXPECT_EQ(sexp(parsed), "(LTLWFF (CONTEXT nil x))");
}

class PexaPreprocessorTest : public PexaTest {
 protected:
  void SetUp() override {
    PexaTest::SetUp();
    install_stand_in_preprocessor("sed -e 's/TWO/2/g' --");
    // A stand-in m4 beside it, logging the same way.
    const std::string m4 = write_file("m4.sh",
                                      "#!/bin/sh\n"
                                      "ls \"$(dirname \"$1\")\" | grep -c '^Marvo' >> '" +
                                          dir + "/log'\nsed -e 's/THREE/3/g' -- \"$1\"\n");
    chmod(m4.c_str(), 0755);
    OptsHandler_set_option_value(opts, OPT_PP_M4_PATH, m4.c_str());
  }
  std::string log() { return teld_read_file(dir + "/log"); }
  void clear_log() { std::remove((dir + "/log").c_str()); }
  int temp_files_in(const std::string& where) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(where)) {
      if (e.path().filename().string().rfind("Marvo", 0) == 0) ++n;
    }
    return n;
  }
};

TEST_F(PexaPreprocessorTest, ModelNamesReachThePreprocessorUnchanged) {
  use("cpp");
  const std::string name = "$(touch pwned).pexa";
  EXPECT_EQ(read_pexa("MODULE m INIT x = TWO", name), 0) << err_text();
  EXPECT_EQ(sexp(parsed), "[(MODULE (MODTYPE m) [(INIT (EQUAL x 2))])]");
  struct stat st;
  EXPECT_NE(stat((dir + "/pwned").c_str(), &st), 0);
  EXPECT_NE(stat("pwned", &st), 0);
  // One preprocessor: no temporary file, and the model stays.
  EXPECT_EQ(log(), "0\n");
  EXPECT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
}

TEST_F(PexaPreprocessorTest, CppThenM4LeavesNoTemporaryFile) {
  use("cpp m4");
  std::filesystem::create_directory(dir + "/sub");
  const std::string path = write_file("sub/m.pexa", "MODULE m INIT x = TWO + THREE");
  ASSERT_EQ(guarded([&] { return BrelanParser_ReadPexaFromFile(env, path.c_str(), &parsed); }), 0) << err_text();
  EXPECT_EQ(sexp(parsed), "[(MODULE (MODTYPE m) [(INIT (EQUAL x (PLUS 2 3)))])]");
  // cpp wrote into a temporary file beside the model, which m4 read.
  EXPECT_EQ(log(), "1\n1\n");
  EXPECT_EQ(temp_files_in(dir + "/sub"), 0);
  EXPECT_EQ(temp_files_in(dir), 0);

  // Rejected, and ended by a lexical error or by batch mode: the same.
  EXPECT_EQ(read_pexa("MODULE m INIT x = ;"), 1);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_EQ(read_pexa("MODULE m INIT x = $"), -1);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_NE(err_text().find("Parser error"), std::string::npos);
  set_batch(opts);
  EXPECT_EQ(read_pexa("MODULE m INIT x = ;"), -1);
  EXPECT_EQ(temp_files(), 0);
  unset_batch(opts);
  err_text();
  // Every name is checked before anything runs.
  OptsHandler_set_option_value(opts, OPT_PP_M4_PATH, (dir + "/no-such-m4").c_str());
  clear_log();
  EXPECT_EQ(read_pexa("MODULE m"), -1);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(temp_files(), 0);
  EXPECT_NE(err_text(), "");
}

TEST_F(PexaPreprocessorTest, LineMarkersOfThePreprocessorSetTheLines) {
  use("cpp");
  EXPECT_EQ(read_pexa("MODULE m\n# 40 \"orig.pexa\"\nINIT ;\n"), 1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 40: at token \";\": syntax error\n");
}

}  // namespace
