// The Pexa scanner, seen through the formulas and models it feeds the
// grammar: how text is cut into tokens, the values they carry, how lines
// are counted and how lexical errors are reported.
#include "pexa_fixture.h"

namespace {

using PexaLexerTest = PexaTest;

TEST_F(PexaLexerTest, TokensAndTheirValues) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const Case cases[] = {
      // "-" continues an identifier; a subtraction needs a blank.
      {"x-1 = 2", "(EQUAL x-1 2)"},
      {"next(x) = x - 1", "(EQUAL (NEXT x) (MINUS x 1))"},
      {"a$#_b = _c", "(EQUAL a$#_b _c)"},
      // Constants keep their text; fractions are written with "f".
      {"x = F'3/4 & y = f'3/4", "(AND (EQUAL x f'3/4) (EQUAL y f'3/4))"},
      {"x = 1.5e-3 + 2E7 + 0.25", "(EQUAL x (PLUS (PLUS 1.5e-3 2E7) 0.25))"},
      {"x = 0ud8_255 & y = 0sb4_1 & z = 0h_f_f", "(AND (AND (EQUAL x 0ud8_255) (EQUAL y 0sd4_1)) (EQUAL z 0ud8_255))"},
      {"x = 2147483647", "(EQUAL x 2147483647)"},
      {"TRUE & !FALSE | x = PI", "(OR (AND TRUE (NOT FALSE)) (EQUAL x PI_CONST))"},
      {"STEP -> G STEP", "(IMPLIES (X TRUE) (G (X TRUE)))"},
      // A quoted identifier keeps its quotes and blanks.
      {"\"a b\" = \"c\nd\"", "(EQUAL \"a b\" \"c\nd\")"},
      // Comments of both kinds.
      {"a -- to the end\n& /-- across\nlines --/ b", "(AND a b)"},
      // Case matters: these are identifiers.
      {"Next = case_ & Esac", "(AND (EQUAL Next case_) Esac)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ltl(c.text), c.tree) << c.text;
    EXPECT_EQ(err_text(), "") << c.text;
  }
}

TEST_F(PexaLexerTest, SignedWordConstantsAreTheirOwnKind) {
  ASSERT_EQ(ltl("x = 0sb4_1 & y = 0ub4_1"), "(AND (EQUAL x 0sd4_1) (EQUAL y 0ud4_1))");
  node_ptr f = cdr(car(parsed));
  EXPECT_EQ(node_get_type(cdr(car(f))), NUMBER_SIGNED_WORD);
  EXPECT_EQ(node_get_type(cdr(cdr(f))), NUMBER_UNSIGNED_WORD);
}

// Texts that scan, and then fail in the grammar at the token named.
TEST_F(PexaLexerTest, TokenBoundariesSeenFromTheGrammar) {
  struct Case {
    const char* text;
    const char* token;
  };
  const Case cases[] = {
      {"x = 1.;", ";"},           // "1." is 1 and "."
      {"x = .5", "."},            // ".5" is "." and 5
      {"x = 0sd8_-1", "sd8_-1"},  // no digit after "_": 0, then an identifier
      {"x <<< 1", "<<<"},         // a token no production takes
      {"X = 1", "="},             // the temporal operators are keywords
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_command(c.text, "LTLWFF ", ";"), 1) << c.text;
    EXPECT_EQ(err_text(), std::string("\nfile <command-line>: line 1: at token \"") + c.token + "\": syntax error\n")
        << c.text;
  }
}

TEST_F(PexaLexerTest, LexicalErrorsEndTheReadThroughParserError) {
  struct Case {
    const char* text;
    const char* report;
  };
  const Case cases[] = {
      {"MODULE m\nINIT x = $", "line 2: illegal character : \"$\""},
      {"MODULE m\nINIT x # 1", "line 2: illegal character : \"#\""},
      {"MODULE m\nINIT x = \"ab", "line 2: illegal character : \"\"\""},
      // Read with "%d" it would wrap to 0, another constant.
      {"MODULE m\nINIT x = 4294967296",
       "line 2: illegal integer: \"4294967296\"\n(an integer literal is at most 2147483647, so integers range over "
       "-2147483647 .. 2147483647)"},
      {"MODULE m\nINIT x = 99999999999999999999999",
       "line 2: illegal integer: \"99999999999999999999999\"\n(an integer literal is at most 2147483647, so integers "
       "range over -2147483647 .. 2147483647)"},
      {"MODULE m\n#define X\nINIT x", "line 2: Unexpected preprocessor directive:\n #define X\n\n"},
      {"MODULE m\n# 4294967297 \"m.pexa\"\nINIT x",
       "line 2: Unexpected preprocessor directive:\n # 4294967297 \"m.pexa\"\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_pexa(c.text), -1) << c.text;
    EXPECT_EQ(parsed, Nil);
    EXPECT_EQ(err_text(), std::string("\nfile m.pexa: ") + c.report + "\n\nfile m.pexa: Parser error\n") << c.text;
    EXPECT_EQ(marvo_yylineno, 0);
  }
}

TEST_F(PexaLexerTest, WordConstantsThatDoNotFitAreLexicalErrors) {
  EXPECT_EQ(read_pexa("MODULE m\nINIT x = 0ud2_7"), -1);
  const std::string text = err_text();
  EXPECT_EQ(text.rfind("\nfile m.pexa: line 2: ", 0), 0u) << text;
  EXPECT_NE(text.find("\n\nfile m.pexa: Parser error\n"), std::string::npos) << text;
}

TEST_F(PexaLexerTest, LinesCountNewlinesMarkersAndComments) {
  // A marker makes the next line its number.
  EXPECT_EQ(read_pexa("MODULE m\n# 42 \"orig.pexa\"\nINIT ;"), 1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 42: at token \";\": syntax error\n");
  // Newlines inside comments and quoted names count.
  EXPECT_EQ(read_pexa("MODULE m /-- one\ntwo\n--/ -- three\nINIT \"a\nb\" ;;"), 1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 5: at token \";\": syntax error\n");
  // The counter stops at the largest line instead of wrapping.
  EXPECT_EQ(read_pexa("MODULE m\n# 2147483647\n\n\nINIT ;"), 1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 2147483647: at token \";\": syntax error\n");
  // An unterminated comment warns on the standard output and ends the input.
  EXPECT_EQ(read_pexa("MODULE m INIT x /-- open"), 0);
  EXPECT_EQ(err_text(), "");
}

}  // namespace
