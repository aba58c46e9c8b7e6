// The QCT scanner: longest match with keywords first, multi-word keywords,
// literals and their nodes, line counting and lexical errors.
#include <vector>

#include "qct_fixture.h"
#include "tool/core/parser/teld_grammar.hpp"
#include "tool/core/parser/teld_parser_int.h"

namespace {

// Runs the scanner without the grammar and records what it returns. scan sets the globals that a
// parse would otherwise prepare, pulls tokens until the end of input or a lexical error, and codes
// reduces the result to token numbers. These numbers must agree with teld_grammar.hpp, so
// renumbering its tokens means changing the tables here. After a scan, teld_yylval still holds the
// value of the last token that set it, and several tests read it there.
class QctLexerTest : public QctTest {
 protected:
  struct Token {
    int code;
    std::string text;
    int line;
  };

  // The tokens of text up to the end of input; a lexical error ends the
  // list with the code -1.
  std::vector<Token> scan(const std::string& text) {
    std::vector<Token> tokens;
    __teld_parser_env__ = env;
    // Reset for each scan, since the counter is global and would otherwise go on from the previous
    // text.
    teld_yylineno = 1;
    teld_start_token = 0;
    yy_buffer_state* buffer = teld_yy_scan_string(text.c_str());
    teld_scanning_string = true;
    bool ok = ErrorMgr_protect(errmgr, [&] {
      // Code 0 marks the end of input and is not recorded. The text is copied into a std::string
      // because teld_yytext is overwritten by the next token.
      for (int code; (code = teld_yylex()) != 0;) tokens.push_back({code, teld_yytext, teld_yylineno});
    });
    // Keeps the tokens read before the error and adds the marker after them, so "a # 40" gives the
    // code of a and then -1.
    if (!ok) tokens.push_back({-1, "", teld_yylineno});
    // Stands outside the protected region so that the buffer is released and the flag cleared
    // after a lexical error too.
    teld_yy_delete_buffer(buffer);
    teld_scanning_string = false;
    return tokens;
  }
  std::vector<int> codes(const std::string& text) {
    std::vector<int> result;
    for (const Token& t : scan(text)) result.push_back(t.code);
    return result;
  }
};

// Blanks decide several rows: "x-1" is one name but "x - 1" three tokens. The words of a
// multi-word keyword must match as spelt, so "for all" is one token, while two blanks or a tab
// between the words leave two.
TEST_F(QctLexerTest, LongestMatchAndKeywordPriority) {
  const struct {
    const char* text;
    std::vector<int> codes;
  } cases[] = {
      {"x-1", {325}},
      {"x - 1", {325, 422, 329}},
      {"for  all", {350, 325}},
      {"for all x", {351, 325}},
      {"for\tall", {350, 325}},
      {"time elapsed since", {277}},
      {"time  elapsed", {325, 325}},
      {"in the future p", {402, 325}},
      {"True TRUE true", {325, 327, 327}},
      {"Pi pI PI pi", {334, 325, 334, 334}},
      {"BOOLEAN Boolean boolean", {325, 304, 304}},
      {"INPUT INPUTx IN", {271, 325, 271}},
      {"1..2", {329, 360, 329}},
      {"1.5", {331}},
      {"1.a", {329, 301, 325}},
      {"2e-3 1.5E+2", {332, 332}},
      {"F'1/2 F", {330, 402}},
      {"0uh8_ff 0sb2_01 0ud4_12", {333, 333, 333}},
      {"a+oob inf", {325, 335, 325, 335}},
      {"\"a b\"", {325}},
      {"discrete-time discrete-timex", {261, 325}},
      {"X~ Y~ X Y", {408, 409, 401, 405}},
      {"a -- comment\nb", {325, 325}},
      {"a /-- multi\nline --/ b", {325, 325}},
      {"-> implies <-> iff | or & and ! not", {389, 389, 392, 392, 393, 393, 396, 396, 427, 427}},
      {"S since U until T triggered V releases", {397, 397, 398, 398, 399, 399, 400, 400}},
      {"at next at last atnext", {390, 391, 325}},
      {"sin cos tan ln exp pow asin acos atan sqrt", {339, 340, 341, 342, 343, 344, 345, 346, 347, 348}},
  };
  for (const auto& c : cases) EXPECT_EQ(codes(c.text), c.codes) << c.text;
}

TEST_F(QctLexerTest, LiteralsCarryFreshNodesAtTheirLine) {
  __teld_parser_env__ = env;
  std::vector<Token> tokens = scan("\"a\nb\" 42 STEP 0sd8_5");
  ASSERT_EQ(tokens.size(), 4u);
  // The quoted name keeps its quotes and counts its newline.
  EXPECT_EQ(tokens[0].line, 2);
  EXPECT_EQ(tokens[1].code, 329);
  EXPECT_EQ(tokens[3].code, 333);
  // teld_yylval belongs to the last token of the scan, here the signed word constant.
  EXPECT_EQ(node_get_type(teld_yylval.node), NUMBER_SIGNED_WORD);
  EXPECT_EQ(node_get_lineno(teld_yylval.node), 2);

  scan("\"a b\"");
  EXPECT_EQ(tree(teld_yylval.node), "\"a b\"");
  scan("STEP");
  EXPECT_EQ(tree(teld_yylval.node), "X(TRUE, -)");
  // The node found by lookup must be a different one, which shows that the scanner built STEP as a
  // new node of its own that can carry its own line.
  EXPECT_NE(teld_yylval.node, NodeMgr_find_atom(nodes, teld_yylval.node));
  scan("2147483647");
  // The largest value an int can hold must still pass; one more is refused in
  // NumbersBeyondThirtyOneBitsAreLexicalErrors.
  EXPECT_EQ(node_get_int(teld_yylval.node), 2147483647);
}

TEST_F(QctLexerTest, KeywordsCarryTheLineWhereTheyStart) {
  std::vector<Token> tokens = scan("a\n\n  COMPONENT\r\n;");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].code, 265);
  EXPECT_EQ(tokens[1].line, 3);
  EXPECT_EQ(teld_yylval.lineno, 4);
}

TEST_F(QctLexerTest, LineDirectivesNumberTheNextLine) {
  std::vector<Token> tokens = scan("a\n# 40 \"orig.qct\"\nb\nc");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].line, 40);
  EXPECT_EQ(tokens[2].line, 41);

  // Not at line start the hash sign is an illegal character.
  EXPECT_EQ(codes("a # 40\nb"), (std::vector<int>{325, -1}));
  EXPECT_NE(err_text().find("illegal character : \"#\""), std::string::npos);
  EXPECT_EQ(codes("a\n#define x\nb"), (std::vector<int>{325, -1}));
  EXPECT_NE(err_text().find("Unexpected preprocessor directive:\n #define x\n"), std::string::npos);
}

// Lines past a directive near the largest int stay there instead of
// wrapping to negative numbers; comments count their lines.
TEST_F(QctLexerTest, LinesStopAtTheLargestInt) {
  // Starting at 2147483646 for b, the newline before c reaches the maximum, and the newlines in
  // the comments, the blank line and the quoted name must leave d, the name and g at that same
  // value.
  std::vector<Token> tokens = scan("a\n# 2147483646\nb\nc -- x\n/-- \n --/ d\n\n\"e\nf\" g");
  ASSERT_EQ(tokens.size(), 6u);
  std::vector<int> lines;
  for (const Token& t : tokens) lines.push_back(t.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2147483646, 2147483647, 2147483647, 2147483647, 2147483647}));
  tokens = scan("a /-- one\ntwo --/ b -- three\nc");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].line, 2);
  EXPECT_EQ(tokens[2].line, 3);
}

TEST_F(QctLexerTest, NumbersBeyondThirtyOneBitsAreLexicalErrors) {
  // A plain "%d" conversion would wrap them to other numbers.
  EXPECT_EQ(codes("2147483648"), (std::vector<int>{-1}));
  EXPECT_NE(err_text().find("illegal integer: \"2147483648\""), std::string::npos);
  EXPECT_EQ(codes("99999999999999999999999"), (std::vector<int>{-1}));
  EXPECT_NE(err_text().find("illegal integer"), std::string::npos);
  // 4294967297 is 2^32 + 1, so its low 32 bits are 1, which would pass for a plausible line
  // number. The whole directive is refused instead.
  EXPECT_EQ(codes("a\n# 4294967297\nb"), (std::vector<int>{325, -1}));
  EXPECT_NE(err_text().find("Unexpected preprocessor directive:\n # 4294967297\n"), std::string::npos);
}

TEST_F(QctLexerTest, IllegalCharactersAndMalformedWords) {
  // Bytes outside printable ASCII are shown escaped, never raw.
  const struct {
    // A lone double quote is in the table because without its partner it starts no quoted name. Of
    // the three bytes in the last row just the first is reported, since the scan ends there.
    const char* text;
    // An escaped byte has exactly two hex digits, so 0x80 must not appear sign-extended as a
    // negative char would.
    const char* shown;
  } cases[] = {{"~", "~"},      {"@", "@"},        {"$", "$"},
               {"'", "'"},      {"`", "`"},        {"\"", "\""},
               {"\v", "\\x0B"}, {"\x80", "\\x80"}, {"\xef\xbb\xbf", "\\xEF"}};
  for (const auto& c : cases) {
    EXPECT_EQ(codes(std::string("a ") + c.text), (std::vector<int>{325, -1})) << c.text;
    EXPECT_NE(err_text().find(std::string("illegal character : \"") + c.shown + "\""), std::string::npos) << c.text;
  }
  // The error names the scanner's line.
  EXPECT_EQ(codes("a\nb\n~"), (std::vector<int>{325, 325, -1}));
  EXPECT_NE(err_text().find("line 3: illegal character"), std::string::npos);
  // The word converter judges a constant without width, and its width.
  for (const char* text : {"0ub3_1111", "0d_12", "0ud8_ff"}) {
    // The constants fail in different ways: four digits for a width of three, no width at all, and
    // hex digits in a decimal constant.
    EXPECT_EQ(codes(text), (std::vector<int>{-1})) << text;
    EXPECT_NE(err_text(), "") << text;
  }
}

TEST_F(QctLexerTest, UnterminatedCommentWarnsAndEndsTheInput) {
  // The warning goes to standard output and not to the error stream, so err_text() would not show
  // it.
  testing::internal::CaptureStdout();
  // The b is swallowed by the open comment, and the missing -1 shows that the scan ended normally
  // and not with a lexical error.
  EXPECT_EQ(codes("a /-- never closed\nb"), (std::vector<int>{325}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Warning: There is no terminator for multiline comment!\n");
}

}  // namespace
