// The Pexa grammar: the nodes its productions build, the context check of
// expressions, the parse modes and the grammar's own reports.
#include "pexa_fixture.h"

namespace {

using PexaGrammarTest = PexaTest;

// New modules go to the front of the list, and parameter and argument lists are reversed in the
// same way. So a followed by main is read back as main, then a; the parameters x, EVENT come out
// as [EVENT x] and the arguments TRUE, e as [e TRUE].
TEST_F(PexaGrammarTest, ModulesComeLastFirst) {
  ASSERT_EQ(read_pexa("MODULE a(x, EVENT)\nVAR v : boolean;\nMODULE main\nVAR i : a(TRUE, e);"), 0) << err_text();
  // The first element of the list is main's MODULE node.
  ASSERT_EQ(node_get_type(car(parsed)), MODULE);
  EXPECT_EQ(sexp(car(parsed)), "(MODULE (MODTYPE main) [(VAR [(COLON i (MODTYPE a [e TRUE]))])])");
  EXPECT_EQ(node_get_lineno(car(parsed)), 3);
  EXPECT_EQ(sexp(car(cdr(parsed))), "(MODULE (MODTYPE a [EVENT x]) [(VAR [(COLON v BOOLEAN)])])");
  EXPECT_EQ(err_text(), "");
}

TEST_F(PexaGrammarTest, DeclarationsAndTypes) {
  // The expected sections stand in source order, but the declarations inside one are listed last
  // first, so a, declared first, ends the VAR list. The range 1..N + 1 must run up to the whole
  // sum, since + binds tighter than the dots.
  EXPECT_EQ(body("VAR a : integer; b : Real; c : continuous; d : word[8];\n"
                 "  e : signed word[4]; f : {s, t.u, 2, -1, TRUE}; g : 1..N + 1;\n"
                 "  h : array 0..2 of boolean; k : array word[2] of Integer; l : array integer of real;\n"
                 "  p : process q(a, next(b)); r.s[3] : array 0..1 of q;"),
            "[(VAR [(COLON (ARRAY (DOT r s) 3) (ARRAY_TYPE (TWODOTS 0 1) (MODTYPE q))) "
            "(COLON p (PROCESS (MODTYPE q [(NEXT b) a]))) (COLON l (INTARRAY_TYPE REAL)) "
            "(COLON k (WORDARRAY_TYPE 2 INT)) (COLON h (ARRAY_TYPE (TWODOTS 0 2) BOOLEAN)) "
            "(COLON g (TWODOTS 1 (PLUS N 1))) (COLON f (SCALAR [TRUE -1 2 (DOT t u) s])) "
            "(COLON e (SIGNED_WORD 4)) (COLON d (UNSIGNED_WORD 8)) (COLON c CONTINUOUS) (COLON b REAL) "
            "(COLON a INT)])]");
  // Sections with nothing in them become the bare symbols VAR and IVAR. DEFINE bodies are reversed
  // like declarations, while array rows keep their order. ASSIGN folds its equations to the left
  // into ANDs that start from nil, so the first equation sits deepest.
  EXPECT_EQ(body("VAR\nIVAR\nFROZENVAR x : boolean;\nFUN f : integer * real -> boolean;\n"
                 "DEFINE d := x; e[1] := der(y) + 1;\nMDEFINE m := [[1, 2], [next(x), 3]];\n"
                 "ASSIGN init(x) := TRUE; next(x) := !x; y := 1;\n"),
            "[VAR IVAR (FROZENVAR [(COLON x BOOLEAN)]) (FUN [(COLON f (NFUNCTION_TYPE [INT REAL] BOOLEAN))]) "
            "(DEFINE [(EQDEF (ARRAY e 1) (PLUS (DER y) 1)) (EQDEF d x)]) "
            "(DEFINE [(EQDEF m (ARRAY_DEF [(ARRAY_DEF [1 2]) (ARRAY_DEF [(NEXT x) 3])]))]) "
            "(ASSIGN (AND (AND (AND nil (EQDEF (SMALLINIT x) TRUE)) (EQDEF (NEXT x) (NOT x))) (EQDEF y 1)))]");
  // The enumeration values are hash-consed.
  ASSERT_EQ(read_pexa("MODULE m VAR f : {s, s};"), 0);
  // From the inside out: the MODULE node, its section list, the VAR section, its declarations, the
  // COLON of f, then the SCALAR type and its value list.
  node_ptr values = car(cdr(car(car(car(cdr(car(parsed)))))));
  // The elements are compared by address, so two equal but separate nodes would fail here.
  EXPECT_EQ(car(values), car(cdr(values)));
}

TEST_F(PexaGrammarTest, SectionsAndProperties) {
  // A PRED without a bracketed number gets 0, and one without a name gets a DOT under nil that
  // holds its own source text, such as "x = 1". FAIRNESS and JUSTICE give the same node. An IN
  // path goes on the left of a CONTEXT, a property's name on the right of the property node.
  EXPECT_EQ(body("INIT x INVAR y; TRANS next(x) FAIRNESS a JUSTICE b;\n"
                 "INVARSPEC NAME p := x IN c.d[1]; LTLSPEC G x; HRELTLSPEC NAME q := time_until(x) > 1;\n"
                 "CONSTANTS ; CONSTANTS , a; CONSTANTS b, c.d;\n"
                 "MIRROR v; PRED x = 1; PRED [3] y; PRED <n> := z;"),
            "[(INIT x) (INVAR y) (TRANS (NEXT x)) (JUSTICE a) (JUSTICE b) "
            "(INVARSPEC (CONTEXT (ARRAY (DOT c d) 1) x) p) (LTLSPEC (G x)) "
            "(HRELTLSPEC (GT (TIME_UNTIL x) 1) q) CONSTANTS (CONSTANTS [a]) (CONSTANTS [(DOT c d) b]) "
            "(MIRROR v) (PRED (EQDEF (DOT nil \"x = 1\") (EQUAL x 1)) 0) (PRED (EQDEF (DOT nil \"y\") y) 3) "
            "(PRED (EQDEF n z) 0)]");
  EXPECT_EQ(err_text(), "");
}

TEST_F(PexaGrammarTest, HybridSections) {
  // The operands of SYNC and WEAK are dotted pairs in source order, unlike the reversed EVENT
  // list. For CAN_DO (a, b, x > 1, TRUE) the left pair holds a and b, the right pair the two
  // conditions. A missing CONDITION clause adds no node.
  EXPECT_EQ(body("FLOW der(x) = 1 & der(y) = x; EXPLICIT_FLOW next(x) = x + delta;\nURGENT x > 2\n"
                 "EVENT a, b, c;\n"
                 "SYNC p, q EVENTS a, b CONDITION p.x, q.y;\nSYNC p, q EVENTS a, b;\n"
                 "WEAK p, q CAN_DO (a, b, x > 1, TRUE) CONDITION z;\nWEAK p, q CAN_DO (a, b.c, x, y);"),
            "[(FLOW (AND (EQUAL (DER x) 1) (EQUAL (DER y) x))) (EXPLICIT_FLOW (EQUAL (NEXT x) (PLUS x delta))) "
            "(URGENT (GT x 2)) (EVENT [c b a]) "
            "(SYNC [p . q] (EVENTS [a . b] (CONDITION [(DOT p x) . (DOT q y)]))) (SYNC [p . q] (EVENTS [a . b])) "
            "(WEAK [p . q] (CAN_DO [[a . b] (GT x 1) . TRUE] (CONDITION z))) "
            "(WEAK [p . q] (CAN_DO [[a . (DOT b c)] x . y]))]");
  // The reserved symbols: EVENT, GLOBAL_TIME_EVENT and DELTA.
  EXPECT_EQ(ltl("p.EVENT = EVENT & GLOBAL_TIME_EVENT & DELTA"),
            "(AND (AND (EQUAL (DOT p EVENT) EVENT) global_time_event) delta)");
  EXPECT_EQ(err_text(), "");
}

TEST_F(PexaGrammarTest, OperatorsAndTheirSugar) {
  struct Case {
    const char* text;
    const char* tree;
  };
  // Derived operators leave only basic nodes: W, for example, is a U b or else G a. The rewriting
  // repeats operands, as abs(y) does with y. The long shift case pins the precedence: :: binds
  // tightest, then * mod / from the left, then +, then the shifts, so x is shifted left by the
  // whole sum.
  const Case cases[] = {
      {"a V b", "(NOT (U (NOT a) (NOT b)))"},
      {"a W b", "(OR (U a b) (G a))"},
      {"a T b", "(NOT (S (NOT a) (NOT b)))"},
      {"a U b S c", "(S (U a b) c)"},
      {"a -> b -> c <-> d", "(IMPLIES a (IMPLIES b (IFF c d)))"},
      {"a | b & c xor d xnor e", "(XNOR (XOR (OR a (AND b c)) d) e)"},
      {"a ? b : c ? d : e", "(IFTHENELSE (COLON a b) (IFTHENELSE (COLON c d) e))"},
      {"X Y Z G H F O a", "(X (Y (Z (G (H (F (O a)))))))"},
      {"!G a & !b.c[1]", "(AND (NOT (G a)) (NOT (ARRAY (DOT b c) 1)))"},
      {"change(x)", "(NOTEQUAL x (NEXT x))"},
      {"fall(x)", "(AND x (AND (NEXT TRUE) (NOT (NEXT x))))"},
      {"rise(x)", "(AND (NOT x) (NEXT x))"},
      {"x = abs(y)", "(EQUAL x (IFTHENELSE (COLON (GE y 0) y) (UMINUS y)))"},
      {"x = min(a, b) + max(a, b)",
       "(EQUAL x (PLUS (IFTHENELSE (COLON (LT a b) a) b) (IFTHENELSE (COLON (LT a b) b) a)))"},
      {"x in {1, 2} union -1..+3", "(SETIN x (UNION (UNION 1 2) (TWODOTS -1 3)))"},
      {"x << 1 + 2 * 3 mod 4 / y :: z >> 1",
       "(RSHIFT (LSHIFT x (PLUS 1 (DIVIDE (MOD (TIMES 2 3) 4) (CONCATENATION y z)))) 1)"},
      {"- - x = sin(y) + pow(y, 2) + floor(z)",
       "(EQUAL (UMINUS (UMINUS x)) (PLUS (PLUS (SIN_FUN y) (POW_FUN y 2)) (FLOOR z)))"},
      {"f(x, y) & g.h(z)", "(AND (NFUNCTION f [x y]) (NFUNCTION (DOT g h) [z]))"},
      {"w[3:1] = extend(resize(v, 2), 1) :: word1(b)",
       "(EQUAL (BIT_SELECTION w (COLON 3 1)) (CONCATENATION (EXTEND (WRESIZE v 2) 1) (CAST_WORD1 b)))"},
      {"bool(signed(u)) = bool(unsigned(s)) & toint(sizeof(w)) = 1",
       "(AND (EQUAL (CAST_BOOL (CAST_SIGNED u)) (CAST_BOOL (CAST_UNSIGNED s))) (EQUAL (CAST_TOINT (WSIZEOF w)) 1))"},
      {"READ(WRITE(a, 1, 2), 1) = uwconst(3, 4) + swconst(3, 4)",
       "(EQUAL (WAREAD (WAWRITE a (WAWRITE 1 2)) 1) (PLUS (UWCONST 3 4) (SWCONST 3 4)))"},
      {"a = CONSTARRAY(typeof(b), 0)", "(EQUAL a (CONST_ARRAY (TYPEOF b) 0))"},
      {"case a : 1; TRUE : 2; esac = self.x", "(EQUAL (CASE (COLON a 1) (CASE (COLON TRUE 2) FAILURE)) (DOT SELF x))"},
      {"next(x)[1] = x", "(EQUAL (ARRAY (NEXT x) 1) x)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ltl(c.text), c.tree) << c.text;
    EXPECT_EQ(err_text(), "") << c.text;
  }
  // V and T: the inner negations carry their operands' lines.
  ASSERT_EQ(read_command("a\nV\n\nb", "LTLWFF "), 0);
  // parsed is the LTLWFF node and its car the CONTEXT, whose right side is the formula.
  node_ptr outer = cdr(car(parsed));
  node_ptr until = car(outer);
  EXPECT_EQ(node_get_lineno(outer), 2);
  EXPECT_EQ(node_get_lineno(until), 2);
  EXPECT_EQ(node_get_lineno(car(until)), 1);
  EXPECT_EQ(node_get_lineno(cdr(until)), 4);
}

TEST_F(PexaGrammarTest, TimeOperatorsStandInRelations) {
  // G p is admitted inside time_until even though the whole term is an operand of >, where a bare
  // G p would be refused.
  EXPECT_EQ(hreltl("time_until(G p) > 2"), "(GT (TIME_UNTIL (G p)) 2)");
  EXPECT_EQ(hreltl("2 <= time_since(p U q)"), "(LE 2 (TIME_SINCE (U p q)))");
  // A row's operators associate to the left.
  EXPECT_EQ(hreltl("time_until(p) = 1 = b"), "(EQUAL (EQUAL (TIME_UNTIL p) 1) b)");
  EXPECT_EQ(err_text(), "");
}

// Where an expression stands fixes what it may contain.
TEST_F(PexaGrammarTest, ContextsRejectWhatTheyDoNotAdmit) {
  struct Case {
    const char* section;
    const char* message;  // null: accepted
  };
  // The section sets what is admitted, and some positions narrow it again: HRELTLSPEC takes G at
  // the top, but not in an operand of = or +, in the condition of a case or ?, or in a call's
  // argument. Shorthands are judged by what they expand to: STEP is X TRUE and counts as LTL, and
  // change(x) contains next(x).
  const Case cases[] = {
      {"LTLSPEC G (x = 1 -> F y)", nullptr},
      {"FLOW der(x) = 1 & der(y) = x", nullptr},
      {"HRELTLSPEC time_until(G p) > 2", nullptr},
      {"DEFINE d := next(x) & der(y) = 1 & time_until(p) > 1 & G q;", nullptr},
      {"TRANS next(x) = x & TRUE", nullptr},
      {"INVAR G x", "unexpected LTL operators "},
      {"INVAR next(x) = 1", "unexpected 'next' operator "},
      {"TRANS der(x) = 1", "unexpected 'der' operator "},
      {"TRANS next(next(x)) = 1", "unexpected 'next' operator "},
      {"LTLSPEC time_until(p) > 2", "unexpected HRELTL operators "},
      {"LTLSPEC der(x) > 2", "unexpected 'der' operator "},
      {"FLOW next(x) = 1", "unexpected 'next' operator "},
      {"HRELTLSPEC (G p) = q", "unexpected LTL operators "},
      {"HRELTLSPEC x + (F y) > 1", "unexpected LTL operators "},
      {"HRELTLSPEC case G a : b; esac", "unexpected LTL operators "},
      {"HRELTLSPEC G a ? b : c", "unexpected LTL operators "},
      {"HRELTLSPEC f(X a)", "unexpected LTL operators "},
      {"INIT STEP", "unexpected LTL operators "},
      {"INIT change(x)", "unexpected 'next' operator "},
  };
  for (const Case& c : cases) {
    const int status = read_pexa(std::string("MODULE m\n") + c.section);
    if (c.message == nullptr) {
      EXPECT_EQ(status, 0) << c.section;
      EXPECT_EQ(err_text(), "") << c.section;
    } else {
      EXPECT_EQ(status, 1) << c.section;
      // A refused read hands back Nil, not the part parsed so far.
      EXPECT_EQ(parsed, Nil);
      EXPECT_EQ(err_text(), std::string("\nfile m.pexa: line 2: : ") + c.message + "\n") << c.section;
    }
  }
}

TEST_F(PexaGrammarTest, NamesMustBeNamesWhereTheyAreSelectedOrCalled) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The message follows the form: a selection or a call on something that is no name reports DOT,
  // an index reports ARRAY. The check looks through next, so next(a + b)[1] fails while next(x)[1]
  // is accepted.
  const Case cases[] = {
      {"f(x)(y)", "incorrect DOT expression"},
      {"(a + b).c", "incorrect DOT expression"},
      {"1.c", "incorrect DOT expression"},
      {"(a + b)[1]", "incorrect ARRAY expression"},
      {"next(a + b)[1]", "incorrect ARRAY expression"},
      {"(a & b)(c)", "incorrect DOT expression"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_command(c.text, "LTLWFF "), 1) << c.text;
    EXPECT_EQ(err_text(), std::string("\nfile <command-line>: line 1: : ") + c.message + "\n") << c.text;
  }
}

TEST_F(PexaGrammarTest, FunSectionsSkipBadDeclarationsOnlyWhenLax) {
  const std::string text = "MODULE m\nFUN f : integer -> boolean; g : ; h : real -> real;\nVAR x : boolean;";
  EXPECT_EQ(read_pexa(text), 1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 2: at token \";\": syntax error\n");
  // When lax, the same error is reported but the read returns 0, so the status alone no longer
  // tells that g was dropped.
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  ASSERT_EQ(read_pexa(text), 0);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 2: at token \";\": syntax error\n");
  EXPECT_EQ(sexp(source_order(cdr(car(parsed)))),
            "[(FUN [(COLON h (NFUNCTION_TYPE [REAL] REAL)) (COLON f (NFUNCTION_TYPE [INT] BOOLEAN))]) "
            "(VAR [(COLON x BOOLEAN)])]");
  // Elsewhere a syntax error ends the parse, lax or not.
  EXPECT_EQ(read_pexa("MODULE m\nVAR x : ;"), 1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 2: at token \";\": syntax error\n");
}

TEST_F(PexaGrammarTest, ModesTakeOnlyTheirOwnInput) {
  // The entry point fixes the mode: a MODULE is refused as a command, and below an INIT is refused
  // as a model.
  EXPECT_EQ(read_command("MODULE m"), 1);
  EXPECT_EQ(err_text(),
            "\nfile <command-line>: line 1: at token \"MODULE\": unexpected MODULE definition encountered during "
            "parsing\n");
  EXPECT_EQ(read_pexa("INIT x;"), 1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 1: at token \"INIT\": unexpected command encountered during parsing\n");
  // A command with a syntax error ends at the error alternatives.
  EXPECT_EQ(read_command("INIT x = ;"), 1);
  EXPECT_EQ(err_text(), "\nfile <command-line>: line 1: at token \";\": syntax error\n");
  // The input ends where the ; is expected, so the report names an empty token.
  EXPECT_EQ(read_command("INIT x"), 1);
  EXPECT_EQ(err_text(), "\nfile <command-line>: line 1: at token \"\": syntax error\n");
}

TEST_F(PexaGrammarTest, CommandsAndTheirNodes) {
  struct Case {
    const char* prefix;
    const char* text;
    const char* tree;
  };
  // Without IN the CONTEXT has nil on its left. The path of IN a.b starts from nil, giving (DOT
  // (DOT nil a) b) instead of the (DOT a b) of an ordinary expression. PREDICATES lists its PREDs
  // last first.
  const Case cases[] = {
      {"INIT ", "x = 1;", "(INIT (EQUAL x 1))"},
      {"FAIRNESS ", "x;", "(JUSTICE x)"},
      {"TRANS ", "next(x);", "(TRANS (NEXT x))"},
      {"CONSTRAINT ", "x;", "(CONSTRAINT x)"},
      {"SIMPWFF ", "next(x) = 1", "(SIMPWFF (CONTEXT nil (EQUAL (NEXT x) 1)))"},
      {"LTLWFF ", "G p IN a.b;", "(LTLWFF (CONTEXT (DOT (DOT nil a) b) (G p)))"},
      {"HRELTLWFF ", "time_until(p) > 0", "(HRELTLWFF (CONTEXT nil (GT (TIME_UNTIL p) 0)))"},
      {"PREDICATES ", "PRED x; PRED [2] <n> := y;",
       "(PREDS_LIST [(PRED (EQDEF n y) 2) (PRED (EQDEF (DOT nil \"x\") x) 0)])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_command(c.text, c.prefix), 0) << c.text << err_text();
    EXPECT_EQ(sexp(parsed), c.tree) << c.text;
  }
  // The command wrappers are hash-consed.
  ASSERT_EQ(read_command("G p IN a.b;", "LTLWFF "), 0);
  node_ptr first = car(parsed);
  ASSERT_EQ(read_command("G p IN a.b;", "LTLWFF "), 0);
  // car(parsed) is the CONTEXT node, so its car is the path a.b; the paths of the two reads must
  // be the same node.
  EXPECT_EQ(car(car(parsed)), car(first));
}

TEST_F(PexaGrammarTest, BatchModeEndsTheReadAtTheFirstError) {
  set_batch(opts);
  // Status 1 means that the parser rejected the text and returned, -1 that a report left the read
  // midway. Batch mode turns the first into the second: the usual report is followed by the Parser
  // error that ends the read.
  EXPECT_EQ(read_pexa("MODULE m\nINIT ;"), -1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 2: at token \";\": syntax error\n\n\nfile m.pexa: Parser error\n");
  // An error of the context check takes the same way out as a syntax error.
  EXPECT_EQ(read_pexa("MODULE m\nINVAR G x"), -1);
  EXPECT_EQ(err_text(), "\nfile m.pexa: line 2: : unexpected LTL operators \n\n\nfile m.pexa: Parser error\n");
  unset_batch(opts);
}

}  // namespace
