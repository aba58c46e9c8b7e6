// The QCT grammar: operator grouping, the trees of formulas and of whole
// specifications, and the context checks that reject misplaced operators.
#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "qct_fixture.h"

namespace {

using QctGrammarTest = QctTest;
// The at-operators, the mathematical functions and +oo print through the
// extension layer's printers, and the tool's own formula printer.
using QctToolGrammarTest = QctToolTest;

// The inputs carry no parentheses, so the tree alone shows which operator took which operand. In
// "a & b U c" the U binds tighter and becomes the right child of AND. The conditional is lopsided:
// in "c ? x : y -> z" the arrow takes the finished conditional as its left side, but in "p -> c ?
// x : y" the whole implication becomes the condition. A chain of conditionals groups to the left,
// so the first one is the condition of the second.
TEST_F(QctGrammarTest, FormulasGroupAsThePrecedenceTableSays) {
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a & b U c", "AND(a, U(b, c))"},
      {"a -> b -> c", "IMPLIES(a, IMPLIES(b, c))"},
      {"a | b & c", "OR(a, AND(b, c))"},
      {"a U b = c", "U(a, EQUAL(b, c))"},
      {"a + b * c", "PLUS(a, TIMES(b, c))"},
      {"- a * b", "TIMES(UMINUS(a, -), b)"},
      {"a U [1, 2] b & c", "AND(BOUNDED_U(U(a, b), TWODOTS(1, 2)), c)"},
      {"X a U b", "U(X(a, -), b)"},
      {"! a & b", "AND(NOT(a, -), b)"},
      {"a <-> b | c", "IFF(a, OR(b, c))"},
      {"a xor b | c", "OR(XOR(a, b), c)"},
      {"a at next b -> c", "IMPLIES(AT_NEXT(a, b), c)"},
      {"c ? x : y -> z", "IMPLIES(IFTHENELSE(COLON(c, x), y), z)"},
      {"c ? x : y | z", "IFTHENELSE(COLON(c, x), OR(y, z))"},
      {"p -> c ? x : y", "IFTHENELSE(COLON(IMPLIES(p, c), x), y)"},
      {"a ? b : c ? d : e", "IFTHENELSE(COLON(IFTHENELSE(COLON(a, b), c), d), e)"},
      {"a << 1 + b", "LSHIFT(a, PLUS(1, b))"},
      {"a mod 2 - 1", "MINUS(MOD(a, 2), 1)"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the reader's messages are attached
  // because a failed read shows just "<error>" as its tree.
  for (const auto& c : cases) EXPECT_EQ(formula(c.text), c.tree) << c.text << "\n" << err_text();
}

TEST_F(QctGrammarTest, ComparisonsChainToTheLeftWhereNoFormulaCheckRuns) {
  // A guard is a plain expression: the context check of formulas would
  // refuse a comparison or a negation inside a comparison.
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a = b = c", "EQUAL(EQUAL(a, b), c)"},
      {"! a = b", "EQUAL(NOT(a, -), b)"},
      {"a < b + 1 >= c", "GE(LT(a, PLUS(b, 1)), c)"},
  };
  for (const auto& c : cases) {
    // Must be an ASSERT: after a failed read teld_parsed holds no component, and the walk below
    // would go through missing nodes.
    ASSERT_EQ(read_spec_file(std::string("COMPONENT c INTERFACE p : boolean if ") + c.text + ";"), 0) << c.text << "\n"
                                                                                                      << err_text();
    // From the inside out: cdr skips the time model, car takes the first component, cdr drops its
    // head, car takes the interface items, car the first item, a GUARDED_DECL, and cdr its guard.
    EXPECT_EQ(tree(cdr(car(car(cdr(car(cdr(teld_parsed))))))), c.tree) << c.text;
  }
  // The same text is refused as a formula, and the report shows the inner comparison "a = b", the
  // operand that may not be there, rather than the whole input.
  EXPECT_EQ(read_formula("a = b = c"), 1);
  EXPECT_NE(err_text().find("syntax error: unexpected predicate operator in expr:\na = b\n"), std::string::npos);
}

// These operators have no node of their own and are rewritten while reading. V and T become the
// negation of U and S over negated operands; a time bound stays with the inner U, so the outer NOT
// wraps the BOUNDED_U.
TEST_F(QctGrammarTest, DerivedOperatorsBuildTheirCoreForms) {
  // The rewritten forms settle the edge cases. With x = -3, abs tests -3 >= 0, fails and yields
  // the negation, 3. With x = 2 and y = 5, min and max both test x < y, and min picks x while max
  // picks y; for equal values min yields y and max yields x.
  const struct {
    const char* text;
    // Blanks matter in "x - 1 = x-1": the left side is a subtraction, the right side a single
    // name. A quantified count becomes TELD_COUNT with its range as a pair of comparisons that
    // keep the written < or <=, while a plain count keeps the core kind COUNT. A case ends in
    // FAILURE, which stands where a further branch would.
    const char* tree;
  } cases[] = {
      {"a V b", "NOT(U(NOT(a, -), NOT(b, -)), -)"},
      {"a T b", "NOT(S(NOT(a, -), NOT(b, -)), -)"},
      {"a V [0, 3] b", "NOT(BOUNDED_U(U(NOT(a, -), NOT(b, -)), TWODOTS(0, 3)), -)"},
      {"never p", "G(NOT(p, -), -)"},
      {"never within [1, +oo] p", "G(NOT(p, -), TWODOTS(1, +oo))"},
      {"G [0, 5] p", "G(p, TWODOTS(0, 5))"},
      {"STEP", "X(TRUE, -)"},
      {"change(a)", "NOTEQUAL(NEXT(a, -), a)"},
      {"rise(a)", "AND(NOT(a, -), NEXT(a, -))"},
      {"fall(a)", "AND(a, AND(NEXT(TRUE, -), NOT(NEXT(a, -), -)))"},
      {"abs(x) = 1", "EQUAL(IFTHENELSE(COLON(GE(x, 0), x), UMINUS(x, -)), 1)"},
      {"min(x, y) = max(x, y)", "EQUAL(IFTHENELSE(COLON(LT(x, y), x), y), IFTHENELSE(COLON(LT(x, y), y), x))"},
      {"WRITE(a, i, v) = a", "EQUAL(WAWRITE(a, WAWRITE(i, v)), a)"},
      {"x - 1 = x-1", "EQUAL(MINUS(x, 1), x-1)"},
      {"-1 < x", "LT(UMINUS(1, -), x)"},
      {"f(x, y.z) & g.h(1)", "AND(NFUNCTION(f, [x DOT(y, z)]), NFUNCTION(DOT(g, h), [1]))"},
      {"sin(x) + pow(x, 2) < Pi", "LT(PLUS(SIN(x, -), POW(x, 2)), PI)"},
      {"time_until(a) < 3", "LT(TIME_UNTIL(a, -), 3)"},
      {"(time_since(a)) >= 1", "GE(TIME_SINCE(a, -), 1)"},
      {"der(x) = 1", "EQUAL(DER(x, -), 1)"},
      {"next(a) = b", "EQUAL(NEXT(a, -), b)"},
      {"big_and(for 0 <= i < 3, p[i])", "BIG_AND(ARRAY(p, i), [LE(0, i) . LT(i, 3)])"},
      {"count(for 1 < i <= n + 1, a, b) = 1", "EQUAL(TELD_COUNT([a b], [LT(1, i) . LE(i, PLUS(n, 1))]), 1)"},
      {"count(a, b) = 1", "EQUAL(COUNT([a b], -), 1)"},
      {"x[1:0] = 0ud2_1 & y[0..3] = z",
       "AND(EQUAL(BIT_SELECTION(x, COLON(1, 0)), NUMBER_UNSIGNED_WORD), "
       "EQUAL(ARRAY(y, TWODOTS(0, 3)), z))"},
      {"case a : b; c : d; esac", "CASE(COLON(a, b), CASE(COLON(c, d), FAILURE))"},
  };
  // Word constants show as their kind name alone, so the row with 0ud2_1 checks that a word was
  // read but not its width or value.
  for (const auto& c : cases) EXPECT_EQ(formula(c.text), c.tree) << c.text << "\n" << err_text();
}

TEST_F(QctGrammarTest, ContextChecksRejectMisplacedOperators) {
  // The rejected node is printed after the message, at its own line.
  const struct {
    const char* text;
    // The message quotes the smallest offending part: for "next(next(a)) = b" that is the inner
    // "next(a)". Temporal operators print with a leading blank and the function-like ones without,
    // and the expected texts depend on it.
    const char* message;
  } cases[] = {
      {"case G p : a; esac", "unexpected temporal operator in expr:\n G p\n"},
      {"(X a) at next b", "unexpected temporal operator in expr:\n X a\n"},
      {"count(F a) = 1", "unexpected temporal operator in expr:\n F a\n"},
      {"next(next(a)) = b", "unexpected 'next' operator in expr:\nnext(a)\n"},
      {"next(der(x)) = 1", "unexpected 'der' operator in expr:\nder(x)\n"},
      {"sin(G p) = 0", "unexpected temporal operator in expr:\n G p\n"},
  };
  for (const auto& c : cases) {
    // Status 1, not -1, shows that the rejection came back through the reader's normal return and
    // not as a fatal report caught by guarded.
    EXPECT_EQ(read_formula(c.text), 1) << c.text;
    EXPECT_EQ(teld_parsed, Nil);
    const std::string err = err_text();
    // A search instead of an exact comparison, because the report also carries text in front of
    // "syntax error".
    EXPECT_NE(err.find(std::string("syntax error: ") + c.message), std::string::npos) << c.text << "\n" << err;
  }
}

// Parentheses change an array's bound. "array (3)" is a size and gives 0 to 2, the bare "array 3"
// is an upper bound and gives 0 to 3, and "array (3 + 0)" keeps the unevaluated sum as its upper
// bound. The port codes are 2 for input, 3 for output and 4 where no direction is written; x, y
// and z do not inherit the INPUT of the line before them.
TEST_F(QctGrammarTest, ListsAndTypesKeepTheirOrdersAndBounds) {
  ASSERT_EQ(read_spec_file("COMPONENT c INTERFACE\n"
                           "  INPUT PORT e : {a, b, c};\n"
                           "  x : array (3) of boolean;\n"
                           "  y : array 3 of boolean;\n"
                           "  z : array (3 + 0) of boolean;\n"
                           "  OUTPUT w : signed word [8] noncontinuous;\n"
                           "  PARAMETER f : integer * boolean -> real;\n"),
            0)
      << err_text();
  node_ptr items = car(cdr(car(cdr(teld_parsed))));
  // The first item is IO_PORT(2, PORT(e, SCALAR)), so one cdr reaches the PORT and the second the
  // enumeration type. Its values are stored last to first, unlike the argument types of f, which
  // keep their text order.
  node_ptr scalar = cdr(cdr(car(items)));
  EXPECT_EQ(tree(scalar), "SCALAR([c b a], -)");
  // Each tail of an enumeration is the unique node of its kind and children.
  node_ptr tail = cdr(car(scalar));
  // NodeMgr_find_atom hands back the shared node for a kind and its children, so pointer equality
  // shows that the tail is that very node and not a mere copy of the same shape.
  EXPECT_EQ(tail, NodeMgr_find_atom(nodes, tail));
  EXPECT_EQ(cdr(tail), NodeMgr_find_atom(nodes, cdr(tail)));
  EXPECT_EQ(tree(items),
            "[IO_PORT(2, PORT(e, SCALAR([c b a], -)))"
            " IO_PORT(4, PORT(x, ARRAY_TYPE(TWODOTS(0, 2), BOOLEAN)))"
            " IO_PORT(4, PORT(y, ARRAY_TYPE(TWODOTS(0, 3), BOOLEAN)))"
            " IO_PORT(4, PORT(z, ARRAY_TYPE(TWODOTS(0, PLUS(3, 0)), BOOLEAN)))"
            " IO_PORT(3, PORT(w, NONCONTINUOUS(SIGNED_WORD(8, -), -)))"
            " PARAMETER(f, NFUNCTION_TYPE([INT BOOLEAN], REAL))]");
}

TEST_F(QctGrammarTest, SpecificationsBuildComponentsWithTheirSections) {
  const char* spec =
      "@requires discrete-time\n"                                     // 1
      "COMPONENT top system\n"                                        // 2
      "INTERFACE\n"                                                   // 3
      "  INPUT PORT i : boolean;\n"                                   // 4
      "  PARAMETER n : integer;\n"                                    // 5
      "  p : boolean if n > 0;\n"                                     // 6
      "  TIMER t : time elapsed since i;\n"                           // 7
      "  CONTRACT c\n"                                                // 8
      "    assume : TRUE;\n"                                          // 9
      "    guarantee : always (i -> in the future p);\n"              // 10
      "  CONTRACT d [k] (forall k, 0 <= k < n) if n > 1\n"            // 11
      "    assume : TRUE; guarantee : p;\n"                           // 12
      "  PROVIDED OPERATION op(IN a : integer) : void;\n"             // 13
      "  DEFINE two := 2;\n"                                          // 14
      "  PARAMETER ASSUMPTIONS n > 0\n"                               // 15
      "ASYNC REFINEMENT\n"                                            // 16
      "  SUB s : leaf;\n"                                             // 17
      "  SUB a : array (n) of leaf if n > 0;\n"                       // 18
      "  CONNECTION s.x := i;\n"                                      // 19
      "  CONNECTION a[j].x := i for 0 <= j < n;\n"                    // 20
      "  CONTRACT c REFINEDBY s.c, a.c if (n > 0) for 0 <= j < n;\n"  // 21
      "  CONSISTENCY NAME k1 := s.c;\n"                               // 22
      "  INIT i\n"                                                    // 23
      "COMPONENT leaf INTERFACE INPUT x : boolean;\n";                // 24
  ASSERT_EQ(read_spec_file(spec), 0) << err_text();
  EXPECT_EQ(tree(car(teld_parsed)), "DISCRETE_TIME");
  // The result is the time model followed by the components. A component is its head, then a pair
  // of interface items and refinement: car(cdr(top)) gives the items and cdr(cdr(top)) the
  // refinement.
  node_ptr top = car(cdr(teld_parsed));
  EXPECT_EQ(tree(car(top)), "SYSTEM(top, -)");
  EXPECT_EQ(node_get_lineno(car(top)), 2);
  node_ptr items = car(cdr(top));
  // Guards wrap what they guard: the port p sits inside GUARDED_DECL beside its condition. For
  // contract d the index, the guard and the range are nested pairs that the printer runs together,
  // so "[k . GT(n, 1)]" is the index with its guard and the comparisons after it are the range 0
  // <= k < n.
  EXPECT_EQ(tree(items),
            "[IO_PORT(2, PORT(i, BOOLEAN))"
            " PARAMETER(n, INT)"
            " GUARDED_DECL(IO_PORT(4, PORT(p, BOOLEAN)), GT(n, 0))"
            " TIMER(t, i)"
            " CONTRACT(c, [TRUE . G(IMPLIES(i, F(p, -)), -)])"
            " PARAM_CONTRACT([d [k . GT(n, 1)] LE(0, k) . LT(k, n)], [TRUE . p])"
            " PROVIDED(OPERATION_PORT(op, [[IO_PORT(2, PORT(a, INT))] . VOID]), -)"
            " DEFINE(EQDEF(two, 2), -)"
            " PARAMETER_ASSUMPTIONS(GT(n, 0), -)]");
  node_ptr refinement = cdr(cdr(top));
  EXPECT_EQ(node_get_type(refinement), TELD_ASYNC_REFINEMENT);
  EXPECT_EQ(node_get_lineno(refinement), 16);
  // In the REFINEDBY line the guard and the range belong to the last entry, a.c, and not to the
  // whole list: s.c stays a plain DOT while a.c is wrapped in a REFINEDBY_BODY.
  EXPECT_EQ(tree(car(refinement)),
            "[SUB(s, leaf)"
            " GUARDED_SUB(SUB_ARRAY([a . leaf], ARRAY_TYPE(TWODOTS(0, n), BOOLEAN)), GT(n, 0))"
            " CONNECTION(DOT(s, x), i)"
            " PARAM_CONNECTION([DOT(ARRAY(a, j), x) . i], [[[LE(0, j) . LT(j, n)]]])"
            " REFINE(c, [DOT(s, c) REFINEDBY_BODY([DOT(a, c) . GT(n, 0)], [LE(0, j) . LT(j, n)])])"
            " CONSISTENCY(k1, [DOT(s, c)])"
            " INIT(i, -)]");
  // The refinement body is hash-consed; the leaf has no refinement.
  node_ptr refine = car(cdr(cdr(cdr(cdr(car(refinement))))));
  // The body is the second entry of the REFINE list: cdr(refine) is the list, one more cdr skips
  // s.c, and car takes the entry.
  node_ptr body = car(cdr(cdr(refine)));
  EXPECT_EQ(node_get_type(body), TELD_REFINEDBY_BODY);
  EXPECT_EQ(body, NodeMgr_find_atom(nodes, body));
  node_ptr leaf = car(cdr(cdr(teld_parsed)));
  EXPECT_EQ(cdr(cdr(leaf)), Nil);
  // A successful read must also be silent, so a stray warning fails the test although the tree is
  // right.
  EXPECT_EQ(err_text(), "");
}

TEST_F(QctGrammarTest, NextIsAFormulaOperatorButNotAStateOne) {
  const std::string head = "COMPONENT c INTERFACE REFINEMENT\n";
  EXPECT_EQ(read_spec_file(head + "TRANS next(a) = b"), 0) << err_text();
  EXPECT_EQ(read_spec_file(head + "CONSTRAINT next(a) = b"), 0) << err_text();
  EXPECT_EQ(read_spec_file(head + "\n\nINIT next(a) = b"), 1);
  EXPECT_EQ(teld_parsed, Nil);
  // The comparison is exact, so it also proves that the accepted TRANS and CONSTRAINT reads before
  // it left no message behind.
  EXPECT_EQ(err_text(),
            "\nfile " + dir + "/s.qct: line 4: syntax error: unexpected 'next' operator in expr:\nnext(a)\n");
  EXPECT_EQ(read_spec_file(head + "TRANS der(x) = 1"), 1);
  EXPECT_NE(err_text().find("syntax error: unexpected 'der' operator in expr:\nder(x)\n"), std::string::npos);
  // Unlike INIT, an URGENT condition accepts an at-operator at its top level.
  EXPECT_EQ(read_spec_file(head + "URGENT x at next y"), 0) << err_text();
}

TEST_F(QctToolGrammarTest, AtIsNoStateOperator) {
  const std::string head = "COMPONENT c INTERFACE REFINEMENT\n";
  // Below a boolean operator of a state formula neither next nor at is left.
  EXPECT_EQ(read_spec_file(head + "INIT a & (b at next c)"), 1);
  EXPECT_NE(err_text().find("syntax error: unexpected at operator in expr:\n(b at next c)\n"), std::string::npos);
}

TEST_F(QctGrammarTest, SyntaxErrorsEndTheParseAtTheFirstOne) {
  // The end of input appears as an empty token, so an empty text and a lone @requires line give
  // the same report. The f[1](x) row differs from the others: it is reported at the closing
  // parenthesis, once the call is complete, with a message of its own.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "\nline 1: at token \"\": syntax error\n"},
      {"@requires discrete-time", "\nline 1: at token \"\": syntax error\n"},
      {"COMPONENT c INTERFACE CONTRACT k\n assume : f[1](x); guarantee : TRUE;",
       "\nline 2: at token \")\": incorrect DOT expression\n"},
      {"COMPONENT c INTERFACE ASYNC CONTRACT", "\nline 1: at token \"CONTRACT\": syntax error\n"},
      {"COMPONENT guarantee INTERFACE", "\nline 1: at token \"guarantee\": syntax error\n"},
      {"COMPONENT c INTERFACE x : exists;",
       "\nline 1: at token \"exists\": syntax error (exists is a reserved word)\n"},
      // A component named like an operator is told so; a section word
      // after a missing ";" is not taken for a name.
      {"COMPONENT S system INTERFACE", "\nline 1: at token \"S\": syntax error (S is a reserved word)\n"},
      {"COMPONENT c INTERFACE INPUT PORT a : boolean\nOUTPUT PORT b : boolean;",
       "\nline 2: at token \"OUTPUT\": syntax error\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_spec_file(c.text), 1) << c.text;
    EXPECT_EQ(teld_parsed, Nil);
    // The file being read heads the report.
    EXPECT_EQ(err_text(), "\nfile " + dir + "/s.qct: " + std::string(c.error).substr(1)) << c.text;
  }
}

}  // namespace

namespace {

// The hybrid kinds print by the least printer a core environment keeps.
TEST_F(QctGrammarTest, HybridTreesPrint) {
  // An ASSERT, because printing needs the tree that a failed read would not leave.
  ASSERT_EQ(read_formula("time_until(a) = der(x)"), 0) << err_text();
  // The core environment's printer gives no blank after a closing parenthesis, whereas the tool's
  // printers add one after time_until(a) and der(x), as the next test expects. The returned string
  // belongs to the caller and goes back through MMfree.
  char* text = sprint_node(static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), teld_parsed);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "time_until(a) = der(x)");
  MMfree(text);
}

TEST_F(QctToolGrammarTest, TreesOfTheExtensionPrintAndNormalise) {
  auto* printer = static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER));
  auto* normalizer = static_cast<MasterNormalizer_ptr>(MarvoEnv_get_value(env, ENV_NORMALIZER));
  const struct {
    const char* text;
    const char* printed;
    bool normalised;  // the hybrid kinds have no normaliser yet
  } cases[] = {
      {"sin(x) + pow(x, pi) < sqrt(2)", "sin(x) + pow(x,PI) < sqrt(2)", true},
      {"G [0, +oo] (a at last b)", " G [0,+oo] (a at last b)", true},
      {"time_until(a) = der(x)", "time_until(a)  = der(x) ", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(read_formula(c.text), 0) << c.text << err_text();
    // Kept because the second read below replaces teld_parsed. The test then compares two trees
    // built separately from the same text.
    node_ptr first = teld_parsed;
    char* text = sprint_node(printer, first);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find(c.printed), std::string::npos) << text;
    MMfree(text);
    ASSERT_EQ(read_formula(c.text), 0);
    // Skips normalising but not the second read, so the hybrid row still checks that the text can
    // be read twice.
    if (!c.normalised) continue;
    node_ptr a = MasterNormalizer_normalize_node(normalizer, first);
    // The parsed tree is made of fresh nodes, so normalising must yield another node; returning
    // the input itself would mean nothing had been shared.
    EXPECT_NE(a, first);
    // Two separate trees of one text must end in the same pointer, which is what lets normalised
    // expressions be compared by address.
    EXPECT_EQ(a, MasterNormalizer_normalize_node(normalizer, teld_parsed)) << c.text;
  }
}

}  // namespace

namespace {

TEST_F(QctGrammarTest, DeprecatedCaseConditionOneBecomesTrueWithAWarning) {
  set_backward_comp(opts);
  // Sets a different input file name on purpose: the warnings must name the file being read,
  // s.qct, and not this option.
  set_input_file(opts, "old.qct");
  EXPECT_EQ(read_spec_file("COMPONENT c INTERFACE REFINEMENT\nINIT case 1 : a; esac\nINVAR case\n1 : b; esac"), 0)
      << err_text();
  // Has to come before the last check of the test, which expects the number 1 to stay in place
  // once the option is off.
  unset_backward_comp(opts);
  // The warnings name the file being read.
  const std::string err = err_text();
  const std::string file = dir + "/s.qct";
  EXPECT_NE(err.find("WARNING (file " + file + ", line 2) : Deprecated use of \"1\" for case condition\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("WARNING (file " + file + ", line 4) : Deprecated use of \"1\" for case condition\n"),
            std::string::npos)
      << err;
  node_ptr items = car(cdr(cdr(car(cdr(teld_parsed)))));
  // car(items) is the INIT node and its car the case expression, in which the condition 1 has
  // become TRUE.
  EXPECT_EQ(tree(car(car(items))), "CASE(COLON(TRUE, a), FAILURE)");
  // Without the option the number stays.
  EXPECT_EQ(formula("case 1 : a; esac"), "CASE(COLON(1, a), FAILURE)");
}

// Generated specifications run long lists: every list kind reads past the
// parser stack's depth, in text order.
TEST_F(QctGrammarTest, ListsLongerThanTheParserStackRead) {
  // Large enough that a list which kept an entry on the parser stack for each element would
  // overflow it; the next test shows that such a limit exists.
  const int n = 20000;
  std::string text;
  for (int i = 0; i < n; ++i) text += "COMPONENT c" + std::to_string(i) + " INTERFACE x : boolean;\n";
  text += "COMPONENT top system INTERFACE\n";
  for (int i = 0; i < n; ++i) text += "CONTRACT k" + std::to_string(i) + " assume : TRUE; guarantee : x;\n";
  text += "REFINEMENT\n";
  for (int i = 0; i < n; ++i) text += "SUB s" + std::to_string(i) + " : c0;\n";
  text += "CONTRACT k0 REFINEDBY s0.k";
  for (int i = 1; i < n; ++i) text += ", s" + std::to_string(i) + ".k";
  text += ";\nINVAR case";
  for (int i = 0; i < n; ++i) text += " x : " + std::to_string(i) + ";";
  // The case is compared with 0, so the INVAR body is an EQUAL with the case as its left child.
  text += " esac = 0;\n";
  ASSERT_EQ(read_spec_file(text), 0) << err_text();
  node_ptr components = cdr(teld_parsed);
  // The n small components plus top.
  ASSERT_EQ(llength(components), n + 1);
  EXPECT_EQ(tree(car(car(components))), "c0");
  // last yields the final element itself, not the cell that holds it, so top can be used directly
  // as a component and no extra car is needed in the checks below.
  node_ptr top = last(components);
  node_ptr interface = car(cdr(top));
  ASSERT_EQ(llength(interface), n);
  EXPECT_EQ(tree(car(car(interface))), "k0");
  EXPECT_EQ(tree(car(last(interface))), "k19999");
  node_ptr items = car(cdr(cdr(top)));
  // The n SUB entries plus the one REFINEDBY contract and the INVAR.
  ASSERT_EQ(llength(items), n + 2);
  EXPECT_EQ(tree(car(items)), "SUB(s0, c0)");
  node_ptr refine = items;
  // Steps over the n SUB entries, which leaves refine at the cell that holds the contract
  // refinement.
  for (int i = 0; i < n; ++i) refine = cdr(refine);
  node_ptr refinedby = cdr(car(refine));
  ASSERT_EQ(llength(refinedby), n);
  EXPECT_EQ(tree(last(refinedby)), "DOT(s19999, k)");
  // The case items nest from the first, the failure at the end.
  node_ptr c = car(car(last(items)));
  int depth = 0;
  // Walks the chain in a loop instead of calling tree() on it: tree recurses into the right child
  // of a CASE and would go 20000 calls deep here.
  for (; c != Nil && node_get_type(c) == CASE; c = cdr(c)) {
    if (depth == 0) {
      // The outermost branch carries the value 0, the first one in the text, which shows that the
      // order was not reversed.
      EXPECT_EQ(tree(cdr(car(c))), "0");
    }
    ++depth;
  }
  EXPECT_EQ(depth, n);
  EXPECT_EQ(node_get_type(c), FAILURE);
}

TEST_F(QctGrammarTest, NestingBeyondTheParserStackIsRefused) {
  // Parentheses have to stay open until their partner is read, so unlike a list they cannot be
  // reduced on the way, and 11000 of them outgrow the parser stack.
  const std::string deep = std::string(11000, '(') + "a" + std::string(11000, ')');
  EXPECT_EQ(read_formula(deep), 1);
  EXPECT_EQ(teld_parsed, Nil);
  EXPECT_NE(err_text().find(": memory exhausted\n"), std::string::npos);
  // Reading moderate nesting afterwards shows that the refusal left the reader usable, and that
  // parentheses add no nodes to the tree.
  EXPECT_EQ(formula(std::string(100, '(') + "a" + std::string(100, ')')), "a");
}

}  // namespace
