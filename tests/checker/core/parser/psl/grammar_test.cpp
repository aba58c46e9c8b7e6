// The PSL scanner and grammar: grouping, token rules, the stop right after
// a property's ";", and the error messages.
#include <cstdio>
#include <string>

#include "psl_fixture.h"

namespace {

// Short property texts go to the parser through the fixture; what comes back is compared as the
// compact prefix form of sx, or as a status plus the captured error text. Parses share state: the
// error text grows until clear_errors empties it, and marvo_yylineno and psl_property_name outlive
// a call, so the order of calls inside a test matters. Tests about streams use a temporary FILE,
// written and rewound first, because they check what the parser consumes from it or how it meets
// its end.
class PslGrammarTest : public PslTest {};

// Similar words bind differently, which the rows pin down in pairs. "X a until b" applies X to a
// alone, while "next a until b" puts the whole until below next; yet "next a -> b" leaves the
// implication outside, and "always a -> b" takes it in.
TEST_F(PslGrammarTest, OperatorsGroupByPrecedenceAndAssociativity) {
  struct Case {
    const char* text;
    // Expected output of sx, which drops null children. The "(NOT)" under a suffix implication is
    // therefore a childless marker node: "{a} |=> {b}!" and "{a}(b)" have it, "{a} |-> {b}" does
    // not.
    const char* tree;
  } cases[] = {
      {"a -> b -> c;", "(IMPLIES (IMPLIES a b) c)"},
      {"a until b until c;", "(until (until a b) c)"},
      {"c ? x : y ? z : w;", "(ITE (COLON c x) (ITE (COLON y z) w))"},
      {"X a until b;", "(until (PX a) b)"},
      {"next a until b;", "(next (until a b))"},
      {"G a -> b;", "(G (IMPLIES a b))"},
      {"always a -> b;", "(always (IMPLIES a b))"},
      {"next a -> b;", "(IMPLIES (next a) b)"},
      {"AG a -> b;", "(IMPLIES (AG a) b)"},
      {"X a ? b : c;", "(PX (ITE (COLON a b) c))"},
      {"always a abort b;", "(always (abort a b))"},
      {"a before b until c;", "(before a (until b c))"},
      {"a & b | c;", "(OR (AND a b) c)"},
      {"a | b & c;", "(OR a (AND b c))"},
      {"a || b && c;", "(OR a (AND b c))"},
      {"!a & b;", "(AND (NOT a) b)"},
      {"x + 1 = y * 2;", "(EQUAL (PLUS x 1) (TIMES y 2))"},
      {"a - b - c;", "(MINUS (MINUS a b) c)"},
      {"a or b ^ c;", "(or a (^ b c))"},
      {"sequence {a ; b ; c};", "(; ({} a) (; ({} b) ({} c)))"},
      {"sequence {a ; b[*]};", "(; ({} a) (REPEAT (* ({} b))))"},
      {"sequence {a & b [*2]};", "(REPEAT (* ({} (AND a b))) 2)"},
      {"sequence {{a}};", "({} ({} a))"},
      {"sequence {{a} : {b}};", "(: ({} a) ({} b))"},
      {"sequence {{a} && {b}};", "(SERE (&& ({} a) ({} b)))"},
      {"sequence {a[=2]};", "(REPEAT (= a) 2)"},
      {"sequence {a[->]};", "(REPEAT (-> a))"},
      {"sequence {[+] ; a[*1:3]};", "(; (REPEAT (+)) (REPEAT (* ({} a)) (RANGE 1 3)))"},
      {"never {a ; b};", "(never (; ({} a) ({} b)))"},
      {"always {a};", "(always ({} a))"},
      {"{a}(b);", "(|-> (COLON ({} a) b) (NOT))"},
      {"{a} |=> {b}!;", "(|=> (COLON ({} a) ({} b)) (NOT))"},
      {"{a} |-> {b};", "(|-> (COLON ({} a) ({} b)))"},
      {"X! [3] (p);", "(PX! p (COLON 3))"},
      {"next_event (b) [2] (a);", "(next_event a (COLON 2 b))"},
      {"next_e [1:3] (a);", "(next_e a (COLON (RANGE 1 3)))"},
      {"[a U b];", "(U a b)"},
      {"A [a U b];", "(AU a b)"},
      {"a.b[2].3;", "(DOT (ARRAY (DOT a b) 2) 3)"},
      {"a IN m.s;", "(CONTEXT (DOT (DOT m) s) a)"},
      {"forall i in boolean : p;", "(REPLICATED (forall i (SETIN (BOOLEAN))) p)"},
      {"case a : 1; b : 2; esac = x;", "(EQUAL (CASE (COLON a 1) (CASE (COLON b 2) FAILURE)) x)"},
      {"a-b;", "a-b"},
      {"a - b;", "(MINUS a b)"},
      {"TRUEx & true;", "(AND TRUEx true)"},
      {"\"quoted name\";", "\"quoted name\""},
      {"a -- a comment\n & /-- a longer\n one --/ b;", "(AND a b)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sx(parse(c.text)), c.tree) << c.text;
  }
  // The loop does not clear the error text, so this one check covers the whole table: a row that
  // parsed but also printed a message would fail here.
  EXPECT_EQ(error_text(), "");
}

// Elements are put at the front of the list as they are read, so {1:3, x} becomes x followed by
// the range 1 to 3. An index range such as [0:1] is a separate child of SETIN, ahead of the list.
TEST_F(PslGrammarTest, ValueSetsAndConcatenationsKeepTheLastElementFirst) {
  EXPECT_EQ(sx(parse("forall i in {1:3, x} : p;")), "(REPLICATED (forall i (SETIN (CONS x (CONS (RANGE 1 3))))) p)");
  EXPECT_EQ(sx(parse("forall i [0:1] in {a} : p;")), "(REPLICATED (forall i (SETIN (RANGE 0 1) (CONS a))) p)");
}

TEST_F(PslGrammarTest, WordConstantsAndTheScannerCornerCases) {
  node_ptr w = parse("0uh8_ff = 0sd8_1;");
  // Word constants are leaves, for which sx gives just the kind name. This checks signedness, not
  // the width or the value.
  EXPECT_EQ(sx(w), "(EQUAL NUMBER_UNSIGNED_WORD NUMBER_SIGNED_WORD)");
  // An integer followed by an identifier.
  EXPECT_EQ(status_of("0x1F;"), 1);
  EXPECT_NE(error_text().find("PSL parse error line 1: syntax error"), std::string::npos);
}

TEST_F(PslGrammarTest, ANamedPropertyRecordsItsName) {
  EXPECT_EQ(sx(parse("NAME p.q := always a;")), "(always a)");
  EXPECT_EQ(sx(psl_property_name), "(DOT p q)");
  // Parsed for its side effect: a property without a name has to reset psl_property_name, or it
  // would seem to carry the p.q of the parse before it.
  parse("always a;");
  EXPECT_EQ(psl_property_name, Nil);
}

TEST_F(PslGrammarTest, AMissingSemicolonIsReported) {
  // The property is complete apart from its ";", which earns a message of its own. Input that
  // breaks off inside a set gets the plain "syntax error" instead.
  EXPECT_EQ(status_of("always a"), 1);
  EXPECT_EQ(error_text(),
            "file stdin: PSL parse error line 1: Unexpected end of file (did you forget a semicolon ';' ?)\n\n");
}

TEST_F(PslGrammarTest, BadInputGetsItsMessageAndEndsOnlyTheParse) {
  struct Case {
    const char* text;
    // Status and message are independent: "a @;" is accepted with 0 although the stray character
    // is reported.
    int status;
    // A part of the expected error text. An empty string is found in any text, so the last row
    // relies on the separate check that something was reported.
    const char* message;
  } cases[] = {
      {"2147483648;", 1, "illegal integer: \"2147483648\""},
      {"a @;", 0, "PSL parse error line 1: Invalid character: @\n"},
      {"'hFF = w;", 1, "PSL parse error line 1: based numeric literal \"'hFF\" is not supported.\n"},
      {"8'b1010 = w;", 1, "based numeric literal \"8'b1010\""},
      {"a = (always b);", 1,
       "\nType error: unexpected expression type 'FL Property', used with operator '=' or "
       "'!=' or '=='.\n"},
      {"sequence {always a};", 1,
       "\nType error: expected 'Sequence', got 'FL Property' instead.\n"
       "file stdin: PSL parse error line 1: wrong type.\n"},
      {"AG (always a);", 1, "expected 'OBE Property', got 'FL Property'"},
      {"a property b;", 1, "PSL parse error line 1: syntax error"},
      {"0ub2_111 = w;", 1, ""},
  };
  for (const Case& c : cases) {
    // Without this, a message left by an earlier row could satisfy the search for this one.
    clear_errors();
    EXPECT_EQ(status_of(c.text), c.status) << c.text;
    std::string text = error_text();
    EXPECT_FALSE(text.empty()) << c.text;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.text << "\n" << text;
  }
  // The parser is usable after every failure.
  EXPECT_EQ(sx(parse("a;")), "a");
}

TEST_F(PslGrammarTest, RecoveryInsideAValueSetStillAcceptsTheProperty) {
  // The 3 without a comma starts the recovery, which skips to "}" and keeps the elements already
  // read, 1 and 2. parse also requires status 0 here, despite the messages checked next.
  EXPECT_EQ(sx(parse("forall i in {1, 2 3} : p;")), "(REPLICATED (forall i (SETIN (CONS 2 (CONS 1)))) p)");
  EXPECT_EQ(error_text(), "file stdin: PSL parse error line 1: syntax error\nfile stdin: PSL parse error line 1: \n");
}

// Recovery inside a set or an index range discards tokens up to the closing
// bracket; the end of the input must stop it there, from every reader.
TEST_F(PslGrammarTest, InputEndingInsideASetOrARangeIsASyntaxError) {
  // The input ends before a first element, before a first bound, after the colon and, in the last
  // text, while recovery from the unexpected 3 is already discarding tokens.
  for (const char* text : {"forall i in {", "forall i [", "forall i [1:", "forall i in {1, 2 3"}) {
    clear_errors();
    EXPECT_EQ(status_of(text), 1) << text;
    EXPECT_NE(error_text().find("syntax error"), std::string::npos) << text;
    std::FILE* f = std::tmpfile();
    std::fputs(text, f);
    // The same FILE was just written, so it must be repositioned before the parser can read the
    // text from its start.
    std::rewind(f);
    node_ptr tree = Nil;
    EXPECT_EQ(PslParser_read_file(env, f, &tree), 1) << text;
    std::fclose(f);
  }
  EXPECT_EQ(sx(parse("a;")), "a");
}

// Inside a model file a property starts on the model's current line; the
// lines it spans are the model's too once it is read.
TEST_F(PslGrammarTest, LinesCountFromTheModelLine) {
  marvo_yylineno = 10;
  EXPECT_EQ(status_of("a &\n\n ;"), 1);
  EXPECT_NE(error_text().find("PSL parse error line 12: syntax error"), std::string::npos);

  EXPECT_EQ(status_of("always\n a;"), 0);
  // 10 plus the one newline of the accepted property. The failed parse before it spanned two
  // newlines but left the model's counter alone.
  EXPECT_EQ(marvo_yylineno, 11);
  clear_errors();
  EXPECT_EQ(status_of("a &\n;"), 1);
  EXPECT_NE(error_text().find("PSL parse error line 12: syntax error"), std::string::npos) << error_text();
}

// On a stream the grammar stops right after the ";": the text behind it is
// still there for the model scanner.
TEST_F(PslGrammarTest, AStreamIsLeftRightBehindTheSemicolon) {
  std::FILE* f = std::tmpfile();
  // No blank separates ";" from MODULE, so a single character read too far would show up in the
  // rest of the line.
  std::fputs("always (a -> next b);MODULE main\n", f);
  std::rewind(f);
  node_ptr tree = Nil;
  EXPECT_EQ(PslParser_read_file(env, f, &tree), 0);
  EXPECT_EQ(sx(tree), "(always (IMPLIES a (next b)))");
  char rest[64] = {0};
  EXPECT_NE(std::fgets(rest, sizeof(rest), f), nullptr);
  EXPECT_STREQ(rest, "MODULE main\n");
  std::fclose(f);
}

TEST_F(PslGrammarTest, ASpecificationKeywordNeedsTheEndOfInput) {
  EXPECT_EQ(sx(parse("PSLSPEC always a;")), "(always a)");
  // After a leading PSLSPEC, text behind the ";" is an error, whereas the plain property in the
  // stream test leaves such text unread.
  EXPECT_EQ(status_of("PSLSPEC always a; b;"), 1);
  EXPECT_EQ(sx(parse("grsequence {a ; b};")), "(; ({} a) ({} b))");
}

}  // namespace
