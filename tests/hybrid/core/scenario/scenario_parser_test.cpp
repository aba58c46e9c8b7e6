// The scenario language: the trees of a table of texts, each printed back
// and read again to the same tree; syntax, semantic and scanner errors with
// their lines; the file reader with its preprocessors (never a shell) and
// the state every read leaves behind.
#include <filesystem>
#include <string>
#include <vector>

#include "scenario_fixture.h"

namespace {

namespace fs = std::filesystem;

struct TreeCase {
  const char* text;
  const char* tree;
  bool printable = true;  // whether the infix printer writes every expression
};

const TreeCase kTrees[] = {
    // A sequence of one stretch: its body is the invariant alone.
    {"MS NAME s { INVAR x > 0 } IN p", "[(MS [s . p] [(INVAR (GT x 0))])]"},
    // Events: the body, latest first, is invariant n, next-event condition,
    // event block, invariant n-1, ...
    {"MS NAME a.s {\n INVAR TRUE;\n { EVENT := go; EVENT_CONDITION := next(x) = 1 };\n"
     " NEXT_EVENT_CONDITION x < 2;\n INVAR FALSE } IN sys.p[1];",
     "[(MS [(DOT a s) . (ARRAY (DOT sys p) 1)] [(INVAR FALSE) (NEXT_EVENT_COND (LT x 2)) "
     "(EVENT_BLOCK (EVENT go) (EVENT_COND (EQUAL (NEXT x) 1))) (INVAR TRUE)])]"},
    {"MSC NAME m { s && t.u && v }", "[(MSC m [v (DOT t u) s])]"},
    {"ESMC NAME e { c0; m; c1 }", "[(ESMC e [c1 m c0])]"},
    {"ESMC NAME e { TRUE; m0; x = 1; m1; FALSE };", "[(ESMC e [FALSE m1 (EQUAL x 1) m0 TRUE])]"},
    {"ABSTRACTION (s) { PREDICATE [1] x > 0; MIRROR [+2] y BOUND [3] z < 1 }",
     "[(ABSTRACTION s [(BOUND 3 (LT z 1)) (MIRROR 2 y) (PREDICATE 1 (GT x 0))])]"},
    // Definitions in source order; the reader keeps the latest first.
    {"MSC NAME m { s } MSC NAME n { t }", "[(MSC m [s]) (MSC n [t])]"},
    // Literals: a word constant is a word number, fractions start with f.
    {"MS NAME s { INVAR w = 0ud8_255 & v = 0sd4_5 } IN p",
     "[(MS [s . p] [(INVAR (AND (EQUAL w 0ud8_255) (EQUAL v 0sd4_5)))])]"},
    {"MS NAME s { INVAR r = F'1/3 + 2.5 + 1e3 } IN p",
     "[(MS [s . p] [(INVAR (EQUAL r (PLUS (PLUS f'1/3 2.5) 1e3)))])]"},
    // An identifier may hold "-"; with blanks it is a subtraction.
    {"MS NAME s { INVAR a-b = a - b } IN p", "[(MS [s . p] [(INVAR (EQUAL a-b (MINUS a b)))])]"},
    {"MS NAME s { INVAR x << 2 = y >> 1 } IN p", "[(MS [s . p] [(INVAR (EQUAL (LSHIFT x 2) (RSHIFT y 1)))])]"},
    // A range bound "-" 3 is the number -3; before a name "-" is UMINUS.
    {"MS NAME s { INVAR x in -3..+4 & -y < 0 } IN p",
     "[(MS [s . p] [(INVAR (AND (SETIN x (TWODOTS -3 4)) (LT (UMINUS y) 0)))])]"},
    {"MS NAME s { INVAR x in {1, 2, 3} union {4} } IN p",
     "[(MS [s . p] [(INVAR (SETIN x (UNION (UNION (UNION 1 2) 3) 4)))])]"},
    {"MS NAME s { INVAR case a : 1; b : 2; esac = x } IN p",
     "[(MS [s . p] [(INVAR (EQUAL (CASE (COLON a 1) (CASE (COLON b 2) FAILURE)) x))])]"},
    {"MS NAME s { INVAR a -> b -> c <-> d } IN p", "[(MS [s . p] [(INVAR (IMPLIES a (IMPLIES b (IFF c d))))])]"},
    {"MS NAME s { INVAR c ? t : e & !f | g xor h } IN p",
     "[(MS [s . p] [(INVAR (IFTHENELSE (COLON c t) (XOR (OR (AND e (NOT f)) g) h)))])]"},
    {"MS NAME s { INVAR abs(x) > min(y, z) } IN p",
     "[(MS [s . p] [(INVAR (GT (IFTHENELSE (COLON (GE x 0) x) (UMINUS x)) "
     "(IFTHENELSE (COLON (LT y z) y) z)))])]"},
    {"MS NAME s { INVAR EVENT = q.EVENT & a.1 & self.b & w[3:0] = v :: u & floor(r) * 2 / 3 mod 4 = 0 } IN p",
     "[(MS [s . p] [(INVAR (AND (AND (AND (AND (EQUAL EVENT (DOT q EVENT)) (DOT a 1)) (DOT SELF b)) "
     "(EQUAL (BIT_SELECTION w (COLON 3 0)) (CONCATENATION v u))) "
     "(EQUAL (MOD (DIVIDE (TIMES (FLOOR r) 2) 3) 4) 0)))])]",
     false},
    // next may index an array inside a next-event condition.
    {"MS NAME s { INVAR TRUE; { EVENT := e; EVENT_CONDITION := TRUE }; NEXT_EVENT_CONDITION a[next(i)] != x; "
     "INVAR TRUE } IN p",
     "[(MS [s . p] [(INVAR TRUE) (NEXT_EVENT_COND (NOTEQUAL (ARRAY a (NEXT i)) x)) "
     "(EVENT_BLOCK (EVENT e) (EVENT_COND TRUE)) (INVAR TRUE)])]"},
    // Comments, and a line marker.
    {"-- a comment\n/-- and\n another --/ MSC NAME m { s }", "[(MSC m [s])]"},
};

TEST_F(ScenarioTest, TextsReadIntoTheirTreesAndReadBackFromTheirPrint) {
  for (const auto& c : kTrees) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tree(c.text), c.tree) << err_text();
    if (!c.printable) continue;
    // Printed back, the definitions read into the same tree.
    const std::string printed = unparse(BrelanScenarioParser_get_parsed());
    SCOPED_TRACE(printed);
    EXPECT_EQ(tree(printed), c.tree) << err_text();
  }
  EXPECT_EQ(err_text(), "");
}

TEST_F(ScenarioTest, NodesRecordTheLinesOfTheirKeywordsAndOperators) {
  ASSERT_EQ(read_string("\n\nMS NAME s {\n INVAR x\n < 1 } IN p"), 0);
  node_ptr ms = car(BrelanScenarioParser_get_parsed());
  EXPECT_EQ(node_get_lineno(ms), 3);
  node_ptr inv = car(cdr(ms));
  EXPECT_EQ(node_get_lineno(inv), 4);
  EXPECT_EQ(node_get_lineno(car(inv)), 5);
  // The process context is hash-consed, the sequence name fresh.
  node_ptr names = car(ms);
  EXPECT_EQ(cdr(names), NodeMgr_find_atom(nodes, cdr(names)));
  EXPECT_NE(car(names), NodeMgr_find_atom(nodes, car(names)));
  // A line marker numbers the line after it.
  ASSERT_EQ(read_string("# 40\nMS NAME s { INVAR x } IN p"), 0);
  EXPECT_EQ(node_get_lineno(car(BrelanScenarioParser_get_parsed())), 40);
}

struct ErrorCase {
  const char* text;
  int status;  // of the reader; -1 for a fatal report
  const char* report;
};

const ErrorCase kErrors[] = {
    {"", 1, "\nfile <command-line>: line 1: at token \"\": syntax error\n"},
    {"MSC NAME m { s }\nMSC m", 1, "\nfile <command-line>: line 2: at token \"m\": syntax error\n"},
    {"SCENARIOWFF x", 1,
     "\nfile <command-line>: line 1: at token \"SCENARIOWFF\": unexpected command encountered during parsing\n"},
    {"MS NAME s { INVAR x <<< 1 } IN p", 1, "\nfile <command-line>: line 1: at token \"<<<\": syntax error\n"},
    {"MS NAME s { INVAR init(x) } IN p", 1, "\nfile <command-line>: line 1: at token \"init\": syntax error\n"},
    {"MS NAME s {\n INVAR\n next(x) } IN p", 1, "\nfile <command-line>: line 3: : unexpected 'next' operator\n"},
    {"MS NAME s { INVAR TRUE; { EVENT := e; EVENT_CONDITION := next(next(x)) }; NEXT_EVENT_CONDITION TRUE; "
     "INVAR TRUE } IN p",
     1, "\nfile <command-line>: line 1: : unexpected 'next' operator\n"},
    {"MS NAME s { INVAR (a + b).c } IN p", 1, "\nfile <command-line>: line 1: : incorrect DOT expression\n"},
    {"MS NAME s { INVAR (a + b)[1] } IN p", 1, "\nfile <command-line>: line 1: : incorrect ARRAY expression\n"},
    // The event condition needs its ":=", the next-event condition has none.
    {"MS NAME s { INVAR TRUE; { EVENT := e; EVENT_CONDITION TRUE }; NEXT_EVENT_CONDITION TRUE; INVAR TRUE } IN p", 1,
     "\nfile <command-line>: line 1: at token \"TRUE\": syntax error\n"},
    // Scanner errors end the read with "Parser error".
    {"MSC NAME m { s }\n#define X\n", -1,
     "\nfile <command-line>: line 2: Unexpected preprocessor directive:\n #define X\n\n\n\n"
     "file s.scn: Parser error\n"},
    {"MSC NAME m { @ }", -1, "\nfile <command-line>: line 1: illegal character : \"@\"\n\nfile s.scn: Parser error\n"},
    {"MS NAME s { INVAR x = 99999999999 } IN p", -1,
     "\nfile <command-line>: line 1: illegal integer: \"99999999999\"\n\nfile s.scn: Parser error\n"},
};

TEST_F(ScenarioTest, ErrorsAreReportedWithTheirLineAndLeaveNoTree) {
  // A tree from an earlier read must not survive a failed one.
  for (const auto& c : kErrors) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(read_string("MSC NAME m { s }"), 0);
    ASSERT_NE(BrelanScenarioParser_get_parsed(), Nil);
    EXPECT_EQ(read_string(c.text), c.status);
    EXPECT_EQ(err_text(), c.report);
    EXPECT_EQ(BrelanScenarioParser_get_parsed(), Nil);
    // The reader gives back the shared line and the input file it found.
    EXPECT_EQ(marvo_yylineno, 0);
    EXPECT_STREQ(get_input_file(opts), "s.scn");
  }
}

TEST_F(ScenarioTest, InBatchModeASyntaxErrorEndsTheRead) {
  set_batch(opts);
  EXPECT_EQ(read_string("MSC NAME m { s }\n}"), -1);
  EXPECT_EQ(err_text(), "\nfile <command-line>: line 2: at token \"}\": syntax error\n\n\nfile s.scn: Parser error\n");
  EXPECT_EQ(BrelanScenarioParser_get_parsed(), Nil);
  unset_batch(opts);
}

TEST_F(ScenarioTest, AFileWithASyntaxErrorReportsItsLineAndTokenAndLeavesNoTree) {
  const std::string path = write_file("bad.scn", "MSC NAME m { s }\n\nMSC NAME n { t && }\n");
  EXPECT_EQ(guarded([&] { return brelan_scenario_pkg_parse_scenario(env, path.c_str()) == Nil ? 1 : 0; }), 1);
  EXPECT_EQ(err_text(), "\nfile " + path + ": line 3: at token \"}\": syntax error\n");
  EXPECT_EQ(BrelanScenarioParser_get_parsed(), Nil);
  // The input file is the caller's again.
  EXPECT_STREQ(get_input_file(opts), "s.scn");

  const std::string good = write_file("good.scn", "MSC NAME m { s }\n");
  node_ptr defs = Nil;
  EXPECT_EQ(guarded([&] { return (defs = brelan_scenario_pkg_parse_scenario(env, good.c_str())) == Nil ? 1 : 0; }), 0);
  EXPECT_EQ(sexp(defs), "[(MSC m [s])]");

  const std::string missing = dir + "/none.scn";
  EXPECT_EQ(guarded([&] { return BrelanScenarioParser_ReadScenarioFromFile(env, missing.c_str()); }), -1);
  EXPECT_EQ(err_text(), "\nfile s.scn: cannot open input file " + missing + ": No such file or directory\n");
}

TEST_F(ScenarioTest, ADeepParseEndedByAReportLeavesNothingBehind) {
  // The parser grows its stacks on the heap; the report unwinds past its
  // own release of them (the sanitizer sees what is left).
  const std::string deep = "MS NAME s { INVAR " + std::string(20000, '(') + "x @ } IN p";
  EXPECT_EQ(read_string(deep), -1);
  EXPECT_EQ(BrelanScenarioParser_get_parsed(), Nil);
  err_text();
  const std::string fine = "MS NAME s { INVAR " + std::string(3000, '(') + "x" + std::string(3000, ')') + " } IN p";
  EXPECT_EQ(read_file(fine), 0);
  EXPECT_EQ(err_text(), "");
}

TEST_F(ScenarioTest, PreprocessorsRunWithoutAShellOnTheFileName) {
  install_stand_in_preprocessor("sed -e 's/MSCX/MSC/' --");
  use("cpp");
  // The name reaches the preprocessor as one argument: nothing runs it.
  const std::string text = "MSCX NAME m { s }\n";
  const std::string name = "$(touch pwned).scn";
  EXPECT_EQ(read_file(text, name), 0) << err_text();
  EXPECT_EQ(sexp(BrelanScenarioParser_get_parsed()), "[(MSC m [s])]");
  EXPECT_FALSE(fs::exists(fs::path(dir) / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  // Two stages: the file between them is gone after the read, also after
  // a failed one.
  use("cpp cpp");
  EXPECT_EQ(read_file("MSCX NAME m { s }\n}", name), 1);
  err_text();
  EXPECT_EQ(temp_files(), 0);
  EXPECT_EQ(read_file(text, name), 0);
  EXPECT_EQ(temp_files(), 0);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "pwned"));
  use("");
}

}  // namespace
