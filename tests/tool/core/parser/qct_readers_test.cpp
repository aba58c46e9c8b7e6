// The QCT readers: start tokens, the state they leave behind on every path,
// the file and string inputs, and the preprocessor chain.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "qct_fixture.h"
#include "tool/core/parser/teld_parser_int.h"

namespace {

using QctReaderTest = QctTest;

TEST_F(QctReaderTest, StartTokensChooseWhatIsRead) {
  EXPECT_EQ(guarded([&] { return TeldParser_ReadPropIdsFromString(env, "p1, p2 for 0 <= i < 3"); }), 0) << err_text();
  EXPECT_EQ(tree(teld_parsed), "[p1 [p2 [LE(0, i) . LT(i, 3)]]]");
  EXPECT_EQ(guarded([&] { return TeldParser_ReadPropIdsFromString(env, "a.b (for -1 < i < 2, 0 <= j <= +3)"); }), 0)
      << err_text();
  EXPECT_EQ(tree(teld_parsed), "[[DOT(a, b) [LT(-1, i) . LT(i, 2)] [LE(0, j) . LE(j, 3)]]]");

  EXPECT_EQ(guarded([&] { return TeldParser_ReadParamAssignmentsFromString(env, "c.n = 3, m = TRUE for 0 <= i < 2"); }),
            0)
      << err_text();
  EXPECT_EQ(tree(teld_parsed),
            "[PARAM_ASSIGNMENT(EQDEF(DOT(c, n), 3), -) PARAM_ASSIGNMENT(EQDEF(m, TRUE), [[LE(0, i) . LT(i, 2)]])]");
  // The value is a constant: no minus sign.
  EXPECT_EQ(guarded([&] { return TeldParser_ReadParamAssignmentsFromString(env, "n = -3"); }), 1);
  EXPECT_EQ(teld_parsed, Nil);
  err_text();

  std::string path = write_file("params", "a = 1,\nb = 0ud4_3 (for 0 <= i < 2, 1 < j < 3)");
  EXPECT_EQ(guarded([&] { return TeldParser_ReadParamAssignmentFromFile(env, path.c_str()); }), 0) << err_text();
  EXPECT_EQ(tree(teld_parsed),
            "[PARAM_ASSIGNMENT(EQDEF(a, 1), -) PARAM_ASSIGNMENT(EQDEF(b, NUMBER_UNSIGNED_WORD), "
            "[[LE(0, i) . LT(i, 2)] [LT(1, j) . LT(j, 3)]])]");

  // A formula is not a specification, and the other way round.
  EXPECT_EQ(guarded([&] { return TeldParser_ReadQCTFromString(env, "a & b", 0); }), 1);
  EXPECT_EQ(guarded([&] { return TeldParser_ReadQCTFromString(env, "COMPONENT c INTERFACE", 1); }), 1);
  EXPECT_EQ(guarded([&] { return TeldParser_ReadQCTFromString(env, "COMPONENT c INTERFACE", 0); }), 0);
}

TEST_F(QctReaderTest, StringReadersRestoreTheInputFileOnEveryPath) {
  set_input_file(opts, "model.duz");
  marvo_yylineno = 7;
  EXPECT_EQ(read_formula("a &"), 1);
  EXPECT_STREQ(get_input_file(opts), "model.duz");
  EXPECT_EQ(err_text(), "\nfile <command-line>: line 1: at token \"\": syntax error\n");
  // A lexical error leaves the reader through the caller's region: the
  // option, the shared line and the scanner buffer are restored all the
  // same (the buffer would show as a leak under the sanitizer).
  EXPECT_EQ(read_formula("a\n& ~"), -1);
  EXPECT_EQ(err_text(), "\nfile <command-line>: line 2: illegal character : \"~\"\n");
  EXPECT_STREQ(get_input_file(opts), "model.duz");
  EXPECT_EQ(marvo_yylineno, 7);
  // A context error moves the shared line only while it is reported.
  EXPECT_EQ(read_formula("\n\nnext(next(a)) = b"), 1);
  EXPECT_NE(err_text().find("file <command-line>: line 3: syntax error"), std::string::npos);
  EXPECT_EQ(marvo_yylineno, 7);
  // The next read starts afresh.
  EXPECT_EQ(formula("a"), "a");
  reset_input_file(opts);
  EXPECT_EQ(read_formula("~"), -1);
  EXPECT_EQ(get_input_file(opts), nullptr);
}

// The reports of a read name the file being read, the closing "Parser
// error" too (at the line the error was met); the input file option is the
// caller's again afterwards.
TEST_F(QctReaderTest, FileReadersReportFatalErrorsAsParserError) {
  set_input_file(opts, "model.duz");
  marvo_yylineno = 0;
  const std::string file = dir + "/s.qct";
  EXPECT_EQ(read_spec_file("a ~ b", 1), -1);
  EXPECT_EQ(err_text(),
            "\nfile " + file + ": line 1: illegal character : \"~\"\n\nfile " + file + ": line 1: Parser error\n");
  EXPECT_EQ(marvo_yylineno, 0);
  EXPECT_STREQ(get_input_file(opts), "model.duz");

  // In batch mode a syntax error ends the read the same way.
  set_batch(opts);
  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE ;"), -1);
  EXPECT_EQ(err_text(),
            "\nfile " + file + ": line 1: at token \";\": syntax error\n\n\nfile " + file + ": line 1: Parser error\n");
  unset_batch(opts);

  EXPECT_EQ(guarded([&] { return TeldParser_ReadQCTFromFile(env, (dir + "/none.qct").c_str(), 0); }), -1);
  EXPECT_NE(err_text().find("cannot open input file " + dir + "/none.qct"), std::string::npos);

  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE x : boolean;"), 0);
  EXPECT_EQ(teld_yylineno, 0);
}

TEST_F(QctReaderTest, EmptyInputIsASyntaxError) {
  EXPECT_EQ(read_spec_file(""), 1);
  EXPECT_EQ(teld_parsed, Nil);
  EXPECT_EQ(err_text(), "\nfile " + dir + "/s.qct: line 1: at token \"\": syntax error\n");
}

// A name where a type belongs is the token the report names, not the one
// after it.
TEST_F(QctReaderTest, UnknownTypeNamesTheMisspeltWord) {
  EXPECT_EQ(read_spec_file("COMPONENT c\nINTERFACE\n  OUTPUT PORT ack : boolen;\n"), 1);
  EXPECT_EQ(err_text(), "\nfile " + dir + "/s.qct: line 3: at token \"boolen\": syntax error: unknown type\n");
  // Names still begin ranges and array sizes.
  EXPECT_EQ(read_spec_file("COMPONENT c\nINTERFACE\n  PARAMETER n : integer;\n  x : n..3;\n  y : array n of boolean;"),
            0)
      << err_text();
}

// A NUL byte inside a comment belongs to the comment, however many there
// are; anywhere else, also in a quoted name or a directive, it is refused
// at its line.
TEST_F(QctReaderTest, NulBytesInCommentsAreCommentTextAndRefusedElsewhere) {
  const char text[] = "COMPONENT c -- a\0b\nINTERFACE /-- c\0d --/ x : boolean;";
  EXPECT_EQ(read_spec_file(std::string(text, sizeof text - 1)), 0) << err_text();
  EXPECT_EQ(tree(car(cdr(car(cdr(teld_parsed))))), "[IO_PORT(4, PORT(x, BOOLEAN))]");
  const std::string nuls(40000, '\0');
  EXPECT_EQ(read_spec_file("COMPONENT c -- " + nuls + "\nINTERFACE /-- " + nuls + " --/ x : boolean;"), 0)
      << err_text();
  EXPECT_EQ(tree(car(cdr(car(cdr(teld_parsed))))), "[IO_PORT(4, PORT(x, BOOLEAN))]");
  const struct {
    const char* text;  // @ stands for the NUL
    int line;
  } refused[] = {
      {"COMPONENT c\nINTERFACE x : boolean;@", 2},
      {"COMPONENT c\nINTERFACE \"x\n@\" : boolean;", 3},
      {"COMPONENT c\n# 5 \"f\" @\nINTERFACE x : boolean;", 2},
  };
  for (const auto& c : refused) {
    std::string with_nul = c.text;
    std::replace(with_nul.begin(), with_nul.end(), '@', '\0');
    EXPECT_NE(read_spec_file(with_nul), 0) << c.text;
    EXPECT_NE(err_text().find("line " + std::to_string(c.line) + ": illegal character : \"\\x00\""), std::string::npos)
        << c.text;
  }
}

// An endless input kept as text stops at the size limit with a report
// naming it; nothing is parsed.
TEST_F(QctReaderTest, EndlessInputIsRefusedAtTheSizeLimit) {
  std::string text;
  marvo_yylineno = 5;
  EXPECT_EQ(guarded([&] { return TeldParser_ReadQCTFromFileKeepingText(env, "/dev/zero", &text); }), -1);
  EXPECT_EQ(err_text(), "\nfile /dev/zero: a specification may take at most 64 MB\n");
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(marvo_yylineno, 5);
}

class QctPreprocessorTest : public QctTest {
 protected:
  void SetUp() override {
    QctTest::SetUp();
    install_stand_in_preprocessor("sed -e 's/TWO/2/g' --");
  }
};

TEST_F(QctPreprocessorTest, ChainsReadThePreprocessedTextAndLeaveNoTemporaryFile) {
  use("cpp");
  const std::string name = "a\"b$(touch pwned);c.qct";
  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE x : 0..TWO;", 0, name), 0) << err_text();
  EXPECT_EQ(tree(car(cdr(car(cdr(teld_parsed))))), "[IO_PORT(4, PORT(x, TWODOTS(0, 2)))]");
  struct stat st;
  EXPECT_NE(stat((dir + "/pwned").c_str(), &st), 0);
  EXPECT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
  EXPECT_EQ(teld_read_file(dir + "/log"), "0\n");

  use("cpp cpp");
  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE x : 0..TWO;"), 0) << err_text();
  EXPECT_EQ(temp_files(), 0);
  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE x : ;"), 1);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE x : ~;"), -1);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_NE(err_text().find("Parser error"), std::string::npos);
  // Every name is checked before anything runs.
  use("cpp m4");
  OptsHandler_set_option_value(opts, OPT_PP_M4_PATH, (dir + "/no-such-m4").c_str());
  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE"), -1);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_NE(err_text(), "");
}

TEST_F(QctPreprocessorTest, LineDirectivesOfThePreprocessorSetTheLines) {
  use("cpp");
  EXPECT_EQ(read_spec_file("COMPONENT c\n# 40 \"orig.qct\"\nINTERFACE x : ;\n"), 1);
  EXPECT_EQ(err_text(), "\nfile " + dir + "/s.qct: line 40: at token \";\": syntax error\n");
}

}  // namespace
