// The model-language grammar through the readers: modes, trees, contexts
// of expressions, time domains and syntax errors.
#include <string>

#include "checker/core/compile/cmp_struct.h"
#include "parser_fixture.h"

namespace {

using ModelGrammarTest = ParserEnvTest;

// The first token alone picks the reading mode, and each reader takes just the modes that fit it:
// the model reader turns away commands and expressions, the command reader turns away modules and
// expressions. A text with no token at all is reported as an expression.
TEST_F(ModelGrammarTest, TheFirstTokenSelectsTheMode) {
  EXPECT_EQ(read_model(""), 1);
  EXPECT_NE(err_text().find("unexpected expression encountered during parsing"), std::string::npos);
  // The scanner drops the comment, so VAR is the first token. It opens neither a module nor a
  // command, which leaves the expression message.
  EXPECT_EQ(read_model("-- only a comment\nVAR x : boolean;"), 1);
  EXPECT_NE(err_text().find("unexpected expression encountered during parsing"), std::string::npos);
  EXPECT_EQ(read_model("INIT x;"), 1);
  EXPECT_NE(err_text().find("unexpected command encountered during parsing"), std::string::npos);

  node_ptr tree;
  EXPECT_EQ(read_cmd("", "MODULE main", &tree), 1);
  EXPECT_NE(err_text().find("unexpected MODULE definition encountered during parsing"), std::string::npos);
  EXPECT_EQ(read_cmd("", "a & b", &tree), 1);
  EXPECT_NE(err_text().find("unexpected expression encountered during parsing"), std::string::npos);
}

TEST_F(ModelGrammarTest, SmallModuleTree) {
  ASSERT_EQ(read_model("MODULE m(a, b)\n"
                       "MODULE main\n"
                       "VAR x : boolean;\n"
                       "    y : {s1, s2};\n"
                       "ASSIGN\n"
                       "  init(x) := TRUE;\n"
                       "  next(x) := !x;\n"
                       "FAIRNESS x\n"
                       "JUSTICE y = s1;\n"),
            0)
      << err_text();
  node_ptr tree = Parser_get_parsed_tree();
  // Lists come out newest first: main precedes m, the parameters (a, b) read [b a], and the values
  // {s1, s2} read [s2 s1]. Assignments are chained instead, with AND nested to the left from an
  // empty start, so they keep their source order. FAIRNESS and JUSTICE both give a JUSTICE node.
  EXPECT_EQ(show(tree),
            "[MODULE(MODTYPE(main, -), [JUSTICE(EQUAL(y, s1), -) JUSTICE(x, -) "
            "ASSIGN(AND(AND(-, EQDEF(SMALLINIT(x, -), TRUE)), EQDEF(NEXT(x, -), NOT(x, -))), -) "
            "VAR([COLON(y, SCALAR([s2 s1], -)) COLON(x, BOOLEAN)], -)]) "
            "MODULE(MODTYPE(m, [b a]), -)]");
  // Lines of the "at X" nodes and uniqueness of parameters and values.
  node_ptr main_module = car(tree);
  EXPECT_EQ(node_get_lineno(main_module), 2);
  // The first cdr leaves the module's head for its body, which is [JUSTICE JUSTICE ASSIGN VAR].
  // Three more steps pass the first three items, and car then takes VAR.
  node_ptr var = car(cdr(cdr(cdr(cdr(main_module)))));
  EXPECT_EQ(node_get_type(var), VAR);
  EXPECT_EQ(node_get_lineno(var), 3);
  node_ptr params = cdr(car(car(cdr(tree))));
  // Comparing pointers, not printed text, shows that the parameter is the shared node the manager
  // finds for an equal one.
  EXPECT_EQ(car(params), NodeMgr_find_atom(nodes, car(params)));
  EXPECT_EQ(marvo_yylineno, 0);
}

TEST_F(ModelGrammarTest, TheLastTreeGoesWithTheEnvironmentThatReadIt) {
  // A second environment reads a model and ends; the tree it left is made of
  // its freed nodes and must not be handed to anyone else.
  // (The build-state record is one per process: the other environment's
  // own is current only while it starts and ends.)
  cmp_struct_ptr held = cmps;
  MarvoEnv_ptr other = MarvoEnv_create();
  CInit_init(other);
  cmp_struct_ptr other_cmps = cmps;
  cmps = held;
  auto* other_streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(other, ENV_STREAM_MANAGER));
  // The other environment borrows the fixture's error file. It is handed back through the reset
  // below, before that environment is ended.
  StreamMgr_set_error_stream(other_streams, err->file());
  const std::string path = dir + "/other.duz";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("MODULE main\nVAR x : boolean;\n", f);
  std::fclose(f);
  ASSERT_EQ(Parser_ReadDUZFromFile(other, path.c_str()), 0);
  EXPECT_NE(Parser_get_parsed_tree(), Nil);
  StreamMgr_reset_error_stream(other_streams);
  // Ending an environment works on whichever record is current, so the other's own must be in
  // place for CInit_end and the fixture's restored right after. Without the swap the fixture's
  // record would be the one ended.
  cmps = other_cmps;
  CInit_end(other);
  cmps = held;
  MarvoEnv_destroy(other);
  EXPECT_EQ(Parser_get_parsed_tree(), Nil);
  // This environment's own tree stays while it lives.
  ASSERT_EQ(read_model("MODULE main\nVAR y : boolean;\n"), 0);
  EXPECT_NE(Parser_get_parsed_tree(), Nil);
}

TEST_F(ModelGrammarTest, DeclarationsAndItems) {
  // Each body is read inside a module main, and the tree is that module's item list. Sections and
  // their declarations are stored newest first, as in "s : m(a, b); p : process m;", where p comes
  // before s. Array elements and function argument types keep their source order: [1, 2] stays [1
  // 2]. A PRED without a number gets 0, and a section may be empty.
  const struct {
    const char* body;
    const char* tree;
  } cases[] = {
      {"VAR ASSIGN", "[ASSIGN(-, -) VAR(-, -)]"},
      {"VAR x[-1] : 0..n+1;", "[VAR([COLON(ARRAY(x, -1), TWODOTS(0, PLUS(n, 1)))], -)]"},
      {"VAR s : m(a, b); p : process m;",
       "[VAR([COLON(p, PROCESS(MODTYPE(m, -), -)) COLON(s, MODTYPE(m, [b a]))], -)]"},
      {"VAR w : unsigned word[3]; v : array 0..2 of boolean;",
       "[VAR([COLON(v, ARRAY_TYPE(TWODOTS(0, 2), BOOLEAN)) COLON(w, UNSIGNED_WORD(3, -))], -)]"},
      {"FUN f : integer * boolean -> real;", "[FUN([COLON(f, NFUNCTION_TYPE([INT BOOLEAN], REAL))], -)]"},
      {"DEFINE d := a; e := [1, 2];", "[DEFINE([EQDEF(e, ARRAY_DEF([1 2], -)) EQDEF(d, a)], -)]"},
      {"CONSTANTS ;", "[CONSTANTS(-, -)]"},
      {"CONSTANTS , a, b.c;", "[CONSTANTS([DOT(b, c) a], -)]"},
      {"PRED x > 1;", "[PRED(EQDEF(-, GT(x, 1)), 0)]"},
      {"PRED [3] <p> := x;", "[PRED(EQDEF(p, x), 3)]"},
      {"COMPASSION (a, b)", "[COMPASSION([a . b], -)]"},
      {"INVARSPEC NAME p := x IN m.n", "[INVARSPEC(CONTEXT(DOT(m, n), x), p)]"},
      {"SPEC AG p CTLSPEC AG p", "[SPEC(AG(p, -), -) SPEC(AG(p, -), -)]"},
      {"COMPUTE MIN [a, b]", "[COMPUTE(MINU(a, b), -)]"},
      {"DEFINE_PROPERTY q := ALWAYS_OCCURS_AFTER(a, b, DELAY_EVENT(c, 3), d);",
       "[DEFINE_PROPERTY(10006([a . b], [10007(c, 3) . d]), q)]"},
      {"PARSYNTH s := { p1, p2 | G p, MAX(a), MONOPOS }",
       "[PSYNTH_PROB(3601(COLON(3602([p2 p1], G(p, -)), [3605(-, -) MAXU(a, -)]), s), -)]"},
      {"ISA base", "[ISA(base, -)]"},
  };
  for (const auto& c : cases) {
    // A failed read has to stop the test here, since the next line takes the tree apart.
    ASSERT_EQ(read_model(std::string("MODULE main\n") + c.body + "\n"), 0) << c.body << err_text();
    EXPECT_EQ(show(cdr(car(Parser_get_parsed_tree()))), c.tree) << c.body;
  }
}

// The printed nesting shows which operator binds tighter and to which side. U and <-> group to the
// left, -> and ?: to the right. "! a = b" negates a alone, while "EX a = b" covers the whole
// equality. Some forms are rewritten while parsing: "a V b" becomes !(!a U !b), abs(x) becomes a
// conditional on x >= 0, and a case list ends in FAILURE. The sign in "-1 .. 3" is folded into the
// number, but "a - 1" stays a MINUS node.
TEST_F(ModelGrammarTest, OperatorLevelsAndAssociativity) {
  const struct {
    const char* head;
    const char* text;
    const char* tree;
  } cases[] = {
      {"LTLWFF ", "a U b U c", "U(U(a, b), c)"},
      {"LTLWFF ", "a -> b -> c", "IMPLIES(a, IMPLIES(b, c))"},
      {"LTLWFF ", "a <-> b <-> c", "IFF(IFF(a, b), c)"},
      {"LTLWFF ", "a ? b : c ? d : e", "IFTHENELSE(COLON(a, b), IFTHENELSE(COLON(c, d), e))"},
      {"LTLWFF ", "a | b ? c : d", "IFTHENELSE(COLON(OR(a, b), c), d)"},
      {"LTLWFF ", "a = b = c", "EQUAL(EQUAL(a, b), c)"},
      {"LTLWFF ", "a mod b + c << d", "LSHIFT(PLUS(MOD(a, b), c), d)"},
      {"LTLWFF ", "a :: b * c", "TIMES(CONCATENATION(a, b), c)"},
      {"LTLWFF ", "X a & b", "AND(X(a, -), b)"},
      {"LTLWFF ", "! a = b", "EQUAL(NOT(a, -), b)"},
      {"LTLWFF ", "- ! a", "UMINUS(NOT(a, -), -)"},
      {"LTLWFF ", "a V b", "NOT(U(NOT(a, -), NOT(b, -)), -)"},
      {"LTLWFF ", "G [0, +oo) p", "G(p, TWODOTS(0, 272))"},
      {"LTLWFF ", "a at next b at next c", "270(a, 270(b, c))"},
      {"LTLWFF ", "{a, b, c}", "UNION(UNION(a, b), c)"},
      {"LTLWFF ", "f(x, y)", "NFUNCTION(f, [x y])"},
      {"LTLWFF ", "case c : v; esac", "CASE(COLON(c, v), FAILURE)"},
      {"LTLWFF ", "-1 .. 3", "TWODOTS(-1, 3)"},
      {"LTLWFF ", "a - 1", "MINUS(a, 1)"},
      {"LTLWFF ", "abs(x)", "IFTHENELSE(COLON(GE(x, 0), x), UMINUS(x, -))"},
      {"LTLWFF ", "x[1][3:0]", "BIT_SELECTION(ARRAY(x, 1), COLON(3, 0))"},
      {"CTLWFF ", "EX a = b", "EX(EQUAL(a, b), -)"},
      {"CTLWFF ", "A [ a & b U c ]", "AU(AND(a, b), c)"},
      {"CTLWFF ", "E [ a BU 1..2 b ]", "EBU(EU(a, b), TWODOTS(1, 2))"},
  };
  for (const auto& c : cases) EXPECT_EQ(formula(c.head, c.text), c.tree) << c.text << err_text();
}

TEST_F(ModelGrammarTest, CommandsWrapTheirBodyInAUniqueContext) {
  node_ptr tree;
  ASSERT_EQ(Parser_ReadSimpExprFromString(env, "x IN m", &tree), 0) << err_text();
  EXPECT_EQ(show(tree), "SIMPWFF(CONTEXT(DOT(-, m), x), -)");
  // Looking up an equal node gives back the same pointer, so the context built by the command is
  // the shared one.
  EXPECT_EQ(car(tree), NodeMgr_find_atom(nodes, car(tree)));
  ASSERT_EQ(Parser_ReadSimpExprFromString(env, "x", &tree), 0);
  EXPECT_EQ(show(tree), "SIMPWFF(CONTEXT(-, x), -)");
  ASSERT_EQ(Parser_ReadTypeFromString(env, "{a, 1}", &tree), 0);
  EXPECT_EQ(show(tree), "ITYPE(SCALAR([1 a], -), -)");
  // INIT needs its semicolon; the head "INIT " comes with it here.
  EXPECT_EQ(read_cmd("INIT ", "x", &tree), 0);
  EXPECT_EQ(show(tree), "INIT(x, -)");
  const char* argv[2] = {nullptr, "x"};
  // Here the text ends in a newline instead of a semicolon, and the command is refused.
  EXPECT_EQ(Parser_ReadCmdFromString(env, 2, argv, "INIT ", "\n", &tree), 1);
}

// A command text counts its own lines from 1 in its syntax errors,
// whatever came before; once read it leaves the count
// where it was, however many texts are read in turn (guards and triggers
// of a fault library one after the other).
TEST_F(ModelGrammarTest, ACommandTextLeavesTheLineCountAsItWas) {
  // The texts below have two lines each. Starting from 7 makes a count left at their last line, or
  // advanced by their newlines, show up at once.
  marvo_yylineno = 7;
  for (int i = 0; i < 3; ++i) {
    node_ptr tree = Nil;
    ASSERT_EQ(Parser_ReadSimpExprFromString(env, "a &\n b", &tree), 0) << err_text();
    EXPECT_EQ(marvo_yylineno, 7) << "after text " << i;
    EXPECT_EQ(Parser_ReadSimpExprFromString(env, "a &\n;", &tree), 1);
    int line = 0;
    Parser_get_syntax_error(car(Parser_get_syntax_errors_list(env)), nullptr, &line, nullptr, nullptr);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(marvo_yylineno, 7) << "after the refused text " << i;
  }
  // A node made afterwards stands on the line the count is at.
  node_ptr fresh = NodeMgr_find_node(nodes, AND, Nil, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(912345), Nil));
  EXPECT_EQ(node_get_lineno(fresh), 7);
}

// These texts fail because of where an operator stands, not because of its spelling. For example,
// next is accepted in TRANS but not in INIT, and not inside another next. In the LTL messages
// shown, (1) goes with the one-operand X and (2) with the two-operand U.
TEST_F(ModelGrammarTest, ContextChecksRejectMisplacedOperators) {
  const struct {
    const char* model;
    const char* message;
  } cases[] = {
      {"INIT next(x)", "unexpected 'next' operator"},
      {"TRANS next(next(x))", "unexpected 'next' operator"},
      {"LTLSPEC EX p", "unexpected CTL operator"},
      {"LTLSPEC p ? EX q : r", "unexpected CTL operator"},
      {"SPEC X p", "unexpected LTL operator (1)"},
      {"SPEC p U q", "unexpected LTL operator (2)"},
      {"LTLSPEC (X p) = q", "unexpected LTL operator (1)"},
      {"LTLSPEC next(X p)", "unexpected LTL operator (1)"},
      {"INVARSPEC time_until(p)", "unexpected 'time_until' operator"},
      {"LTLSPEC K [a] p", "unexpected KLTL operator"},
      {"INIT x[1](y)", "incorrect DOT expression"},
      {"VAR v : array 0..2 of m;", "array of modules is no supported"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_model(std::string("MODULE main\n") + c.model + "\n"), 1) << c.model;
    std::string err = err_text();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.model << "\n" << err;
  }
  // These are the near neighbours of the refused models and keep the checks from growing too
  // strict: a single next in TRANS, next inside an LTL formula, and, within KLTLPROBLEM, even X
  // below an equality.
  const char* accepted[] = {
      "TRANS next(x) = y",    "LTLSPEC X next(p)",
      "LTLSPEC next(p) = q",  "LTLSPEC time_until(p)",
      "LTLSPEC G [a, X b] p", "KLTLPROBLEM k := { RECALL 1; AGENT a := v; SPEC K [a] (X a) = b }"};
  for (const char* model : accepted) {
    EXPECT_EQ(read_model(std::string("MODULE main\n") + model + "\n"), 0) << model << err_text();
  }
}

TEST_F(ModelGrammarTest, TimeDomainHeader) {
  // With the domain set to none, time is an ordinary identifier, so it can be declared as a
  // variable.
  EXPECT_EQ(read_model("@TIME_DOMAIN none\nMODULE main VAR time : boolean;"), 0) << err_text();
  // An unknown or unusable domain ends the whole operation, seen as -1. A header with no module
  // after it, as in the last case, is a plain syntax error and gives 1.
  EXPECT_EQ(read_model("@TIME_DOMAIN hybrid\nMODULE main"), -1);
  EXPECT_NE(err_text().find("Unknown time domain (valid values are: none, discrete, continuous)"), std::string::npos);
  // The word discrete is a valid domain, but it is refused while the option -time is not given.
  EXPECT_EQ(read_model("@TIME_DOMAIN discrete\nMODULE main"), -1);
  EXPECT_NE(err_text().find("The current model is untimed since no command line option -time has been specified."),
            std::string::npos);
  EXPECT_EQ(read_model("@TIME_DOMAIN none\n"), 1);
}

TEST_F(ModelGrammarTest, StrictParsingStopsAtTheFirstSyntaxError) {
  std::string model = "MODULE main\nVAR x : boolean;\n  y : ;\n  z : boolean;\nASSIGN init(x) := TRUE;\n";
  // The printed form of the recorded error, compared at the end, has to name this file.
  set_input_file(opts, (dir + "/m.duz").c_str());
  EXPECT_EQ(read_model(model), 1);
  std::string err = err_text();
  EXPECT_NE(err.find("line 3: at token \";\": syntax error"), std::string::npos) << err;
  node_ptr errors = Parser_get_syntax_errors_list(env);
  ASSERT_EQ(llength(errors), 1);
  // Recorded errors print in the conventional form.
  EXPECT_EQ(teld_written_text([&](std::FILE* out) { Parser_print_syntax_error(car(errors), out); }),
            "file " + dir + "/m.duz: line 3: at token \";\": syntax error\n");
}

// In lax mode a broken declaration costs its whole section: "y : ;" removes VAR together with the
// correct x and z, and "d := ;" removes DEFINE. ASSIGN and INIT survive and still mention x, as
// the parser does not look for its declaration. The errors are recorded, not printed.
TEST_F(ModelGrammarTest, LaxParsingDropsBrokenItemsAndRecordsEveryError) {
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  std::string model =
      "MODULE main\nVAR x : boolean;\n  y : ;\n  z : boolean;\nASSIGN init(x) := TRUE;\n"
      "DEFINE d := ;\nINIT x\n";
  EXPECT_EQ(read_model(model), 0);
  EXPECT_EQ(err_text(), "");
  EXPECT_EQ(show(cdr(car(Parser_get_parsed_tree()))), "[INIT(x, -) ASSIGN(AND(-, EQDEF(SMALLINIT(x, -), TRUE)), -)]");
  node_ptr errors = Parser_get_syntax_errors_list(env);
  ASSERT_EQ(llength(errors), 2);
  int line;
  const char* token;
  const char* message;
  Parser_get_syntax_error(car(errors), nullptr, &line, &token, &message);
  EXPECT_EQ(line, 3);
  EXPECT_STREQ(token, ";");
  EXPECT_STREQ(message, "syntax error");
  Parser_get_syntax_error(car(cdr(errors)), nullptr, &line, nullptr, nullptr);
  EXPECT_EQ(line, 6);
  // A second call returns the same list, not reversed again.
  EXPECT_EQ(Parser_get_syntax_errors_list(env), errors);
  // Lax mode does not cover the failed checks.
  EXPECT_EQ(read_model("MODULE main\nINIT next(x)\n"), 1);
}

TEST_F(ModelGrammarTest, BatchModeEndsTheOperationAtTheReport) {
  set_batch(opts);
  // The same kind of error gives 1 in the interactive case; in batch mode the report does not
  // return to the parser, and the result is -1.
  EXPECT_EQ(read_model("MODULE main\nVAR x : ;\n"), -1);
  EXPECT_NE(err_text().find("at token \";\": syntax error"), std::string::npos);
}

// All 3000 opening parentheses are still pending when x is read, so the stacks must hold them at
// once. Parentheses leave no node of their own, and the result is just x.
TEST_F(ModelGrammarTest, DeepNestingGrowsTheParserStacks) {
  std::string text = std::string(3000, '(') + "x" + std::string(3000, ')');
  EXPECT_EQ(formula("LTLWFF ", text), "x");
}

TEST_F(ModelGrammarTest, PackageSetUp) {
  ASSERT_TRUE(OptsHandler_is_option_registered(opts, "parser_is_lax"));
  EXPECT_FALSE(OptsHandler_get_bool_option_value(opts, "parser_is_lax"));
  EXPECT_TRUE(OptsHandler_is_option_public(opts, "parser_is_lax"));
  EXPECT_EQ(read_model("MODULE main VAR x : ;"), 1);
  EXPECT_NE(Parser_get_syntax_errors_list(env), Nil);
  Parser_Quit(env);
  EXPECT_EQ(Parser_get_syntax_errors_list(env), Nil);
  // An error is recorded after Parser_Quit so that the list is not empty when Parser_Init runs.
  // This shows that setting up clears the list by itself, without relying on an earlier quit.
  parser_add_syntax_error(env, nullptr, 1, nullptr, "m");
  Parser_Init(env);
  EXPECT_EQ(Parser_get_syntax_errors_list(env), Nil);
}

}  // namespace

namespace {

TEST_F(ModelGrammarTest, PslSpecificationsHandTheInputOverAndBack) {
  ASSERT_EQ(read_model("MODULE main\nVAR p : boolean;\nPSLSPEC p;\nPSLSPEC NAME q := always p;\nINIT p\n"), 0)
      << err_text();
  node_ptr body = cdr(car(Parser_get_parsed_tree()));
  ASSERT_EQ(llength(body), 4);
  EXPECT_EQ(show(car(body)), "INIT(p, -)");
  node_ptr named = car(cdr(body));
  EXPECT_EQ(node_get_type(named), PSLSPEC);
  EXPECT_EQ(show(cdr(named)), "q");
  EXPECT_EQ(node_get_lineno(named), 4);
  EXPECT_EQ(show(car(cdr(cdr(body)))), "PSLSPEC(p, -)");
  // The second p stands where the semicolon belongs, so the specification is refused and the model
  // with it.
  EXPECT_EQ(read_model("MODULE main\nPSLSPEC p p;\n"), 1);
}

}  // namespace

namespace {

TEST_F(ModelGrammarTest, PslReadersAndUnreadableInput) {
  // The null entry is passed over and the remaining words read as "always p".
  const char* argv[] = {"always", nullptr, "p"};
  node_ptr tree = Nil;
  EXPECT_EQ(Parser_read_psl_from_string(env, 3, argv, &tree), 0) << err_text();
  EXPECT_NE(tree, Nil);
  std::string path = write_file("p.psl", "always q;\n");
  tree = Nil;
  EXPECT_EQ(Parser_read_psl_from_file(env, path.c_str(), &tree), 0) << err_text();
  EXPECT_NE(tree, Nil);
  // The option "input_file" is put back afterwards.
  EXPECT_EQ(get_input_file(opts), nullptr);
  // Text glued to the ";" is in the scanner's buffer, not in the file.
  for (const char* text : {"always q; junk\n", "always q;junk\n"}) {
    path = write_file("p2.psl", text);
    EXPECT_EQ(Parser_read_psl_from_file(env, path.c_str(), &tree), 1) << text;
    EXPECT_NE(err_text().find("unexpected text left after parsing done : \"junk\n\"."), std::string::npos) << text;
  }

  // An input file that cannot be opened ends the operation instead of returning a status, so the
  // call needs ErrorMgr_protect around it, which then yields false.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Parser_ReadDUZFromFile(env, (dir + "/missing.duz").c_str()); }));
  EXPECT_NE(err_text().find("cannot open input file " + dir + "/missing.duz"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ModelGrammarTest, ReadModelPrintsTheRecordedErrorsInOrder) {
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  std::string path = write_file("lax.duz", "MODULE main\nVAR x : ;\nINIT x\nDEFINE d := ;\n");
  int status = -1;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { status = Parser_read_model(env, path.c_str()); }));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err_text(), "\nfile " + path + ": line 2: at token \";\": syntax error\n" + "file " + path +
                            ": line 4: at token \";\": syntax error\n");
  // Without lax parsing the same model ends the operation.
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", false);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Parser_read_model(env, path.c_str()); }));
}

// In backward compatible mode the condition 1 is turned into TRUE with a deprecation message.
// Without the mode it stays the number 1 in the tree.
TEST_F(ModelGrammarTest, BackwardCompatibleCaseConditions) {
  set_backward_comp(opts);
  EXPECT_EQ(formula("LTLWFF ", "case 1 : a; esac"), "CASE(COLON(TRUE, a), FAILURE)");
  std::string err = err_text();
  EXPECT_NE(err.find("Deprecated use of \"1\" for case condition"), std::string::npos) << err;
  unset_backward_comp(opts);
  EXPECT_EQ(formula("LTLWFF ", "case 1 : a; esac"), "CASE(COLON(1, a), FAILURE)");
}

// The build state says a model has been read only once one has been.
TEST_F(ModelGrammarTest, ReadModelMarksTheModelReadOnlyOnSuccess) {
  ASSERT_NE(cmps, nullptr);
  EXPECT_EQ(cmp_struct_get_read_model(cmps), 0);
  // The broken model goes first, while the mark is still 0. After a successful read the mark is 1,
  // and a failure could no longer be seen to leave it unset.
  std::string bad = write_file("bad.duz", "MODULE main\nVAR x : ;\n");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Parser_read_model(env, bad.c_str()); }));
  EXPECT_EQ(cmp_struct_get_read_model(cmps), 0);
  std::string good = write_file("good.duz", "MODULE main\nVAR x : boolean;\n");
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Parser_read_model(env, good.c_str()); })) << err_text();
  EXPECT_EQ(cmp_struct_get_read_model(cmps), 1);
}

}  // namespace
