// The model-language scanner on its own: tokens, values, lines and errors.
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "checker/core/parser/marvo_grammar.hpp"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_int.h"
#include "parser_fixture.h"

namespace {

class ModelLexerTest : public ParserEnvTest {
 protected:
  // The tokens of text, one word each: id(x), int(5), real(..), exp(..),
  // frac(..), word, or the token text in quotes.
  std::vector<std::string> scan(const std::string& text) {
    std::vector<std::string> out;
    __marvo_parser_env__ = env;
    std::string buf = text;
    buf.push_back('\0');
    buf.push_back('\0');
    yy_buffer_state* b = marvo_yy_scan_buffer(buf.data(), buf.size());
    parser_scanning_string = true;
    bool ok = ErrorMgr_protect(errmgr, [&] {
      for (int t = marvo_yylex(); t != 0; t = marvo_yylex()) {
        node_ptr n = marvo_yylval.node;
        switch (t) {
          case TOK_ATOM:
            out.push_back("id(" + show(n) + ")");
            break;
          case TOK_NUMBER:
            out.push_back("int(" + show(n) + ")");
            break;
          case TOK_NUMBER_REAL:
          case TOK_NUMBER_EXP:
          case TOK_NUMBER_FRAC:
            out.push_back(show(n));
            break;
          case TOK_NUMBER_WORD:
            out.push_back(show(n));
            break;
          default:
            out.push_back("'" + std::string(marvo_yytext) + "'");
        }
      }
    });
    marvo_yy_delete_buffer(b);
    parser_scanning_string = false;
    if (!ok) out.push_back("<fatal>");
    return out;
  }
  using Tokens = std::vector<std::string>;
};

TEST_F(ModelLexerTest, LongestMatchAndRuleOrder) {
  const struct {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"MODULE MODULEs MODULE_1", {"'MODULE'", "id(MODULEs)", "id(MODULE_1)"}},
      {"A A1 X U", {"'A'", "id(A1)", "'X'", "'U'"}},
      {"nextx next-x next", {"id(nextx)", "id(next-x)", "'next'"}},
      {"a-b x--y", {"id(a-b)", "id(x--y)"}},
      {"x --y\nz", {"id(x)", "id(z)"}},
      {"x->y", {"id(x-)", "'>'", "id(y)"}},
      {"1..5", {"int(1)", "'..'", "int(5)"}},
      {"1.5 1e5 1.5e-3", {"NUMBER_REAL:1.5", "NUMBER_EXP:1e5", "NUMBER_EXP:1.5e-3"}},
      {"0x1F", {"int(0)", "id(x1F)"}},
      {"0b_", {"int(0)", "id(b_)"}},
      {"0ub8_101 0sd4_7", {"NUMBER_UNSIGNED_WORD", "NUMBER_SIGNED_WORD"}},
      {"F'1/2 f'3/4", {"NUMBER_FRAC:f'1/2", "NUMBER_FRAC:f'3/4"}},
      {"2147483647", {"int(2147483647)"}},
      {"x+oo", {"id(x)", "'+oo'"}},
      {"at  next at next", {"id(at)", "'next'", "'at next'"}},
      {"<<< >>> <-> ::", {"'<<<'", "'>>>'", "'<->'", "'::'"}},
      {"\"a \\\" b\" c", {"id(\"a \\\" b\")", "id(c)"}},
      {"a /-- b\n c --/ d", {"id(a)", "id(d)"}},
      {"time clock", {"'time'", "'clock'"}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
}

TEST_F(ModelLexerTest, UntimedModelsReadTimeAndClockAsIdentifiers) {
  MarvoEnv_set_value(env, PARSER_ENV_TIME_DOMAIN, reinterpret_cast<void*>(1));
  EXPECT_EQ(scan("time clock Clock"), (Tokens{"id(time)", "id(clock)", "id(Clock)"}));
  MarvoEnv_set_value(env, PARSER_ENV_TIME_DOMAIN, reinterpret_cast<void*>(2));
  EXPECT_EQ(scan("time clock"), (Tokens{"'time'", "'clock'"}));
}

// Parser_is_keyword names the words the scanner never reads as a name:
// every word rule of the scanner's source (but time and clock, names in
// untimed models), and no other word.
TEST_F(ModelLexerTest, KeywordsAreTheScannersWords) {
  std::ifstream source(std::string(TELD_SOURCE_DIR) + "/src/checker/core/parser/marvo_lexer.l");
  ASSERT_TRUE(source.good());
  const std::regex rule(R"re(^("[A-Za-z_][A-Za-z0-9_]*"(\|"[A-Za-z_][A-Za-z0-9_]*")*)\s)re");
  const std::regex word(R"re("([A-Za-z_][A-Za-z0-9_]*)")re");
  int words = 0;
  for (std::string line; std::getline(source, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, rule)) continue;
    const std::string alternatives = m[1].str();
    for (std::sregex_iterator it(alternatives.begin(), alternatives.end(), word), end; it != end; ++it) {
      const std::string w = (*it)[1].str();
      if (w == "time" || w == "clock" || w == "Clock") continue;
      ++words;
      EXPECT_TRUE(Parser_is_keyword(w.c_str())) << w;
      const Tokens tokens = scan(w);
      EXPECT_FALSE(tokens.size() == 1 && tokens[0].rfind("id(", 0) == 0) << w;
    }
  }
  EXPECT_GT(words, 100);
  for (const char* name : {"Stage", "a", "k", "AA", "Module", "timer", "time", "clock"}) {
    EXPECT_FALSE(Parser_is_keyword(name)) << name;
  }
}

TEST_F(ModelLexerTest, ErrorsAreFatalWithTheirMessage) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"2147483648", "illegal integer: \"2147483648\""},
      {"99999999999999999999999", "illegal integer: \"99999999999999999999999\""},
      {"#define X 1\n", "Unexpected preprocessor directive:\n #define X 1\n"},
      {"# 4294967338 \"f\"\n", "Unexpected preprocessor directive:\n # 4294967338 \"f\"\n"},
      {"x # y", "illegal character : \"#\""},
      {"a @ b", "illegal character : \"@\""},
      // Bytes outside printable ASCII are shown escaped, never raw.
      {"a \xc3\xa9", "illegal character : \"\\xC3\""},
      {"a \x01", "illegal character : \"\\x01\""},
      {"0ub3_1111", ""},
  };
  for (const auto& c : cases) {
    Tokens t = scan(c.text);
    ASSERT_FALSE(t.empty()) << c.text;
    EXPECT_EQ(t.back(), "<fatal>") << c.text;
    EXPECT_NE(err_text().find(c.message), std::string::npos) << c.text;
  }
}

// The line of every token the scanner reads from text.
std::vector<int> model_token_lines(MarvoEnv_ptr env, std::string buf) {
  __marvo_parser_env__ = env;
  marvo_yylineno = 1;
  buf.push_back('\0');
  buf.push_back('\0');
  yy_buffer_state* b = marvo_yy_scan_buffer(buf.data(), buf.size());
  parser_scanning_string = true;
  std::vector<int> lines;
  for (int t = marvo_yylex(); t != 0; t = marvo_yylex()) lines.push_back(node_get_lineno(marvo_yylval.node));
  marvo_yy_delete_buffer(b);
  parser_scanning_string = false;
  return lines;
}

TEST_F(ModelLexerTest, LinesCountNewlinesInTokensCommentsAndDirectives) {
  EXPECT_EQ(model_token_lines(env, "a\n\"q\nr\" -- c\n/-- \n\n --/ b\n# 42 \"file\"\nc\n"),
            (std::vector<int>{1, 3, 6, 42}));
}

// Lines past a directive near the largest int stay there instead of
// wrapping to negative numbers.
TEST_F(ModelLexerTest, LinesStopAtTheLargestInt) {
  EXPECT_EQ(model_token_lines(env, "a\n# 2147483646\nb\nc -- x\n/-- \n --/ d\n\ne\n"),
            (std::vector<int>{1, 2147483646, 2147483647, 2147483647, 2147483647}));
}

// A NUL byte inside a comment is part of the comment.
TEST_F(ModelLexerTest, NulBytesInCommentsAreCommentText) {
  const char line[] = "a -- x\0y\nb";
  EXPECT_EQ(scan(std::string(line, sizeof line - 1)), (Tokens{"id(a)", "id(b)"}));
  const char block[] = "a /-- x\0y --/ b";
  EXPECT_EQ(scan(std::string(block, sizeof block - 1)), (Tokens{"id(a)", "id(b)"}));
}

// Read from a file, the scanner is refilled a word at a time: a name
// longer than its buffer, and comments of any bytes (letters, blanks,
// vertical tabs, bytes above ASCII, NULs), come through whole, the lines
// after them counted.
TEST_F(ModelLexerTest, LongWordsAndCommentsOfAnyBytesComeThroughAFile) {
  const std::string name = "n" + std::string(40000, 'a');
  auto times = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::string comments[] = {
      "-- " + std::string(40000, 'a'),
      "-- " + std::string(40000, ' ') + "x",
      "-- " + std::string(40000, '\v'),
      "-- " + std::string(40000, '\xe9'),
      "-- " + std::string(40000, '\0'),
      "-- " + times(std::string("\0 a\t", 4), 10000),
      "/-- " + std::string(40000, '\0') + " --/",
      "/-- " + std::string(40000, '-') + "--/",
      "/-- " + times("- \0\v", 10000) + "--/",
  };
  for (const std::string& comment : comments) {
    ASSERT_EQ(read_model("MODULE main\n" + comment + "\nVAR " + name + " : boolean;\nDEFINE d := " + name + ";\n"), 0)
        << comment.substr(0, 8) << "\n"
        << err_text();
    node_ptr body = cdr(car(Parser_get_parsed_tree()));
    ASSERT_EQ(llength(body), 2);
    const std::string define = show(car(body));
    EXPECT_TRUE(define == "DEFINE([EQDEF(d, " + name + ")], -)") << define.substr(0, 60);
    EXPECT_EQ(node_get_lineno(car(body)), 4) << comment.substr(0, 8);
  }
}

// Outside a comment a NUL is refused at its line, also in a quoted name
// or a directive, whose text it would cut short.
TEST_F(ModelLexerTest, ANulOutsideACommentIsRefusedAtItsLine) {
  const struct {
    const char* text;  // @ stands for the NUL
    int line;
  } cases[] = {
      {"MODULE main\nVAR x : boolean;@\n", 2},
      {"MODULE main\nDEFINE d := \"a\nb@c\";\n", 3},
      {"MODULE main\n# 7 \"f\" @\nVAR x : boolean;\n", 2},
      {"MODULE main\n#x@\n", 2},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    std::replace(text.begin(), text.end(), '@', '\0');
    EXPECT_EQ(read_model(text), -1) << c.text;
    EXPECT_NE(err_text().find("line " + std::to_string(c.line) + ": illegal character : \"\\x00\""), std::string::npos)
        << c.text;
  }
}

TEST_F(ModelLexerTest, UnterminatedBlockCommentWarnsAndEndsTheInput) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(scan("a /-- b c"), (Tokens{"id(a)"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Warning: There is no terminator for multiline comment!\n");
}

}  // namespace
