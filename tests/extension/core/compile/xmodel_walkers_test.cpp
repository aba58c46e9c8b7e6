// The extended walkers one by one: types and the reports of type errors,
// dependencies against the variables an expression names, the printers'
// texts, the normaliser, the predicate extractor and the theory check.
#include <set>

#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/set/set.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/walkers/TavoxNode.h"
#include "extension/core/zoltrix/TavoxTheory.h"
#include "xmodel_fixture.h"

namespace {

// Small models, or trees built by hand, are given to one extended walker at a time, and its answer
// is compared with a table, an exact text or an independently computed result. A test makes its
// own XWorld, so options and package restarts in one do not reach the next. Calls that can end in
// a report run inside guarded, which turns the report into false. Reading errors() also empties
// the capture, so a later check sees only what was printed since the last read. Three tests share
// the model text below, and one of them depends on its line order.
const char* const kTypedModel =
    "MODULE main\n"
    "VAR x : real; y : real; i : integer; b : boolean; w : word[4];\n"
    "FUN f : real * integer -> real;\n"
    "DEFINE\n"
    "  floor_real := floor(x);\n"
    "  floor_int := floor(i);\n"
    "  floor_bool := floor(b);\n"
    "  pow_real := pow(x, 2);\n"
    "  pow_int := pow(i, 2);\n"
    "  pow_real_exponent := pow(x, y);\n"
    "  pow_variable_exponent := pow(x, i);\n"
    "  sin_int := sin(i);\n"
    "  sqrt_bool := sqrt(b);\n"
    "  twice_pi := PI * 2;\n"
    "  call := f(x, i);\n"
    "  call_converted := f(i, 3);\n"
    "  call_too_few := f(x);\n"
    "  call_too_many := f(x, i, i);\n"
    "  call_wrong_type := f(b, i);\n"
    "  constant := 1.5 + f'1/3;\n";

// The shared model holds ill-typed defines on purpose: instantiating it succeeds and prints
// nothing, and the faults come out only when type_of asks for a define's type.
TEST(XModelTypes, ExtendedKindsGetTheirTypesAndErrorsTheirReports) {
  XWorld w;
  ASSERT_TRUE(w.instantiate(kTypedModel)) << w.errors();
  const struct {
    // "error" is what type_of gives for the checker's error type. A call ended by a report would
    // give "fatal" and a null type "none", so these rows also pin down that the checker returns
    // normally.
    const char* define;
    const char* type;
    const char* report;  // a part of the report, "" for none
  } cases[] = {
      {"floor_real", "integer", ""},
      {"floor_int", "integer", ""},
      {"floor_bool", "error", "illegal operand type of \"floor\" : boolean"},
      {"pow_real", "real", ""},
      {"pow_int", "integer", ""},
      {"pow_real_exponent", "error", "illegal operand types of: pow\" : real,real\n"},
      {"pow_variable_exponent", "real", ""},
      {"sin_int", "real", ""},
      {"sqrt_bool", "error", "illegal operand types of: sqrt\" : boolean\n"},
      {"twice_pi", "real", ""},
      {"call", "real", ""},
      {"call_converted", "real", ""},
      {"call_too_few", "error", "Wrong number of parameters for function call 'f(x)'"},
      {"call_too_many", "error", "Wrong number of parameters for function call 'f(x, i, i)'"},
      {"call_wrong_type", "error", "Wrong type of parameters for function call 'f(b, i)'"},
      {"constant", "real", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.define);
    // The type has to be asked for before errors() is read, because asking is what prints the
    // report. For call_too_few the answer is "error" and the text then holds the message about
    // 'f(x)'.
    EXPECT_EQ(w.type_of(c.define), c.type);
    const std::string text = w.errors();
    // A well-typed define must print nothing at all, while a faulty one is matched by parts, which
    // leaves the position in the report open.
    if (*c.report == '\0') {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find("TYPE ERROR"), std::string::npos) << text;
      EXPECT_NE(text.find(c.report), std::string::npos) << text;
    }
  }
}

// The same floor(b) that is an error by default gets its operand's type, boolean, once the option
// is on, and the report becomes a warning.
TEST(XModelTypes, BackwardCompatibilityWarnsOfAnOldStyleFloorAndKeepsItsOperandsType) {
  XWorld w;
  OptsHandler_set_bool_option_value(w.opts, OPT_BACKWARD_COMPATIBILITY, true);
  ASSERT_TRUE(w.instantiate(kTypedModel)) << w.errors();
  EXPECT_EQ(w.type_of("floor_bool"), "boolean");
  EXPECT_EQ(w.errors(),
            "\nTYPE WARNING file stdin: line 7 : potentially incorrect operand type of \"floor\" : boolean\n");
}

TEST(XModelTypes, AtOperatorsWantABooleanRightOperand) {
  XWorld w;
  ASSERT_TRUE(w.instantiate("MODULE main\nVAR x : real; i : integer; b : boolean;\n")) << w.errors();
  // The nodes are built directly instead of being parsed from a define. top() gives a name the
  // form DOT(Nil, atom), which is how the symbol table knows the model's variables.
  node_ptr good = NodeMgr_find_node(w.nodes, AT_NEXT, w.top("x"), w.top("b"));
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(w.checker(), good, Nil)) << w.errors();
  // The result has the type of the left operand, here the real x, although the right one is
  // boolean.
  EXPECT_TRUE(SymbType_is_real(TypeChecker_get_expression_type(w.checker(), good, Nil)));
  node_ptr bad = NodeMgr_find_node(w.nodes, AT_NEXT, w.top("x"), w.top("i"));
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(w.checker(), bad, Nil));
  // The text is kept in a variable because it is searched twice and a second errors() would come
  // back empty.
  const std::string text = w.errors();
  EXPECT_NE(text.find("\nTYPE ERROR "), std::string::npos) << text;
  EXPECT_NE(text.find("illegal operand types of \"@F~\" : real and integer\n"), std::string::npos) << text;
  // The boolean left operand is no obstacle here, as only the right one must be boolean; it is the
  // real x on the right that is refused.
  node_ptr last = NodeMgr_find_node(w.nodes, AT_LAST, w.top("b"), w.top("x"));
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(w.checker(), last, Nil));
  EXPECT_NE(w.errors().find("operand types of \"@O~\" : boolean and real\n"), std::string::npos);
}

// The variables an expression names, found by walking the tree itself.
void named_variables(XWorld& w, node_ptr e, std::set<node_ptr>& out) {
  // Absent children end the recursion, so the default branch below can visit both sides of a node
  // without asking how many operands its kind has.
  if (e == Nil || e == NODE_NO_VALUE) return;
  // A variable is taken as a whole before the switch, since the set must hold the DOT node and not
  // the atom inside it. A DOT that names no variable goes on to the default branch, where its Nil
  // and ATOM children add nothing.
  if (node_get_type(e) == DOT && SymbTable_is_symbol_var(w.st, e)) {
    out.insert(e);
    return;
  }
  switch (node_get_type(e)) {
    // These kinds are leaves. An ATOM's left field holds a string and a NUMBER's an integer, both
    // merely cast to a node pointer, so descending into them would follow something that is no
    // node.
    case ATOM:
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
      return;
    default:
      named_variables(w, car(e), out);
      named_variables(w, cdr(e), out);
  }
}

// The expected set comes from a plain walk over the flattened tree, independent of the dependency
// finder, and must equal the finder's set in both directions. For d1 it is x, i and y: the
// constant 1.5 adds nothing.
TEST(XModelDependencies, AreTheVariablesTheExpressionNames) {
  XWorld w;
  ASSERT_TRUE(
      w.instantiate("MODULE main\n"
                    "VAR x : real; y : real; z : real; i : integer; b : boolean; c : boolean;\n"
                    "FUN f : real * integer -> real;\n"
                    "DEFINE\n"
                    "  d1 := f(x, i) + floor(y) + 1.5;\n"
                    "  d2 := sin(z) + pow(x, 3) * PI;\n"
                    "  d3 := sqrt(y) < f(z, i) | b;\n"
                    "  d4 := floor(f'1/2) + exp(i) + 2.0e1;\n"))
      << w.errors();
  for (const char* name : {"d1", "d2", "d3", "d4"}) {
    SCOPED_TRACE(name);
    node_ptr flat = Nil;
    Set_t deps = nullptr;
    ASSERT_TRUE(w.guarded([&] {
      // Expanding the defines leaves the variables themselves in the tree, so both walks see the
      // same expression.
      flat = Compile_FlattenSexpExpandDefine(w.st, w.top(name), Nil);
      deps = Formulae_GetDependencies(w.st, flat, Nil, Nil);
    })) << w.errors();
    std::set<node_ptr> expected, found;
    named_variables(w, flat, expected);
    Set_Iterator_t it;
    SET_FOREACH(deps, it) { found.insert(static_cast<node_ptr>(Set_GetMember(deps, it))); }
    // The set is released only after its members were copied; they are nodes of the node manager
    // and can still be compared afterwards.
    Set_ReleaseSet(deps);
    EXPECT_EQ(found, expected) << w.print(flat);
  }
  // The at-operators depend on both operands; +oo on nothing.
  node_ptr at = NodeMgr_find_node(w.nodes, AT_LAST, w.top("x"), w.top("c"));
  Set_t deps = Formulae_GetDependencies(w.st, at, Nil, Nil);
  // Two members, x and c: the condition on the right counts as well as the value on the left.
  EXPECT_EQ(Set_GiveCardinality(deps), 2);
  Set_ReleaseSet(deps);
  deps = Formulae_GetDependencies(w.st, NodeMgr_find_node(w.nodes, PLUS_INFINITY, Nil, Nil), Nil, Nil);
  EXPECT_TRUE(Set_IsEmpty(deps));
  Set_ReleaseSet(deps);
}

TEST(XModelDependencies, APowerWantsAConstantExponent) {
  XWorld w;
  ASSERT_TRUE(w.instantiate(kTypedModel)) << w.errors();
  // The type checker lets a variable exponent pass; the dependency finder
  // refuses it with the constant-expression error.
  EXPECT_EQ(w.type_of("pow_variable_exponent"), "real");
  // The release stands inside the body so that a set returned against expectation is still freed.
  // When the report comes, control leaves before the release is reached.
  EXPECT_FALSE(
      w.guarded([&] { Set_ReleaseSet(Formulae_GetDependencies(w.st, w.body("pow_variable_exponent"), Nil, Nil)); }));
  EXPECT_NE(w.errors().find("the expression i is not a constant number expression"), std::string::npos);
  Set_t deps = nullptr;
  ASSERT_TRUE(w.guarded([&] { deps = Formulae_GetDependencies(w.st, w.body("pow_real"), Nil, Nil); }));
  // In pow(x, 2) only x is a dependency; the constant exponent adds none.
  EXPECT_EQ(Set_GiveCardinality(deps), 1);
  Set_ReleaseSet(deps);
}

TEST(XModelPrinters, BoundsParenthesesAndSexpressions) {
  XWorld w;
  ASSERT_TRUE(w.instantiate("MODULE main\nVAR x : real; a : boolean; b : boolean; c : boolean;\n")) << w.errors();
  // Equal arguments give the same shared node, so subtrees such as zero and a can be used in
  // several formulas.
  auto find = [&](int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(w.nodes, kind, l, r); };
  node_ptr zero = find(NUMBER, NODE_FROM_INT(0)), five = find(NUMBER, NODE_FROM_INT(5));
  node_ptr oo = find(PLUS_INFINITY, Nil);
  node_ptr a = w.top("a"), b = w.top("b"), c = w.top("c");
  // The temporal operators print a blank of their own in front, which accounts for the double
  // blank after & further down. An infinite upper bound closes with a round bracket, a finite one
  // with a square bracket.
  EXPECT_EQ(w.print(find(OP_GLOBAL, a, find(TWODOTS, zero, oo))), " G [0,+oo) a");
  EXPECT_EQ(w.print(find(OP_GLOBAL, a, find(TWODOTS, zero, five))), " G [0,5] a");
  // A bounded operator's operand that binds less tightly gets parentheses,
  // and so does the operator inside a tighter context.
  EXPECT_EQ(w.print(find(AND, a, find(OP_GLOBAL, find(OR, b, c), find(TWODOTS, zero, five)))),
            "(a &  G [0,5] (b | c))");
  // Negation binds more tightly than F, so the operand is put in parentheses; in the next check G
  // binds more tightly than &, so G a stands without them.
  EXPECT_EQ(w.print(find(NOT, find(OP_FUTURE, a, find(TWODOTS, zero, oo)))), "!( F [0,+oo) a)");
  EXPECT_EQ(w.print(find(AND, find(OP_GLOBAL, a), b)), "( G a & b)");
  EXPECT_EQ(w.print(find(AT_NEXT, w.top("x"), b)), "(x @F~ b)");
  EXPECT_EQ(w.print(find(AT_LAST, a, b)), "(a @O~ b)");
  EXPECT_EQ(w.print(find(FLOOR, w.top("x"))), "floor(x)");
  EXPECT_EQ(w.print(find(MATH_POW, w.top("x"), find(NUMBER, NODE_FROM_INT(2)))), "pow(x,2)");
  EXPECT_EQ(w.print(find(MATH_PI, Nil)), "PI");
  // The s-expression of floor: the operand is printed by the same printer.
  const std::string var = w.print(w.top("x"), ENV_SEXP_PRINTER);
  // The text of x comes from the same printer, so the check fixes only what is put around it: the
  // floor form has a newline on either side, the sqrt form below has none.
  EXPECT_EQ(w.print(find(FLOOR, w.top("x")), ENV_SEXP_PRINTER), "\n(FLOOR " + var + ")\n");
  // The transcendental printer serves the s-expression master in formula
  // syntax.
  EXPECT_EQ(w.print(find(MATH_SQRT, w.top("x")), ENV_SEXP_PRINTER), "sqrt(" + var + ")");
  EXPECT_EQ(w.errors(), "");
}

TEST(XModelPrinters, TheNodePackageQuitLeavesNoExtendedPrinter) {
  XWorld w;
  // Both masters are fetched once and used across the quit and the restart: the packages take
  // their walkers out of them, but the masters stay in the environment.
  auto* iwff = static_cast<MasterNodeWalker_ptr>(MarvoEnv_get_value(w.env, ENV_IWFF_PRINTER));
  auto* sexp = static_cast<MasterNodeWalker_ptr>(MarvoEnv_get_value(w.env, ENV_SEXP_PRINTER));
  EXPECT_NE(MasterNodeWalker_get_walker(iwff, TAVOX_PRINTER_IWFF_NAME), nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(iwff, "Core IWff Printer"), nullptr);
  // The time package, started after it, holds the printers in its place:
  // it goes first, as the extension layer's quit takes them.
  TimePkg_quit(w.env);
  TavoxNodePkg_quit(w.env);
  EXPECT_EQ(MasterNodeWalker_get_walker(iwff, TAVOX_PRINTER_IWFF_NAME), nullptr);
  EXPECT_EQ(MasterNodeWalker_get_walker(sexp, TAVOX_PRINTER_SEXP_NAME), nullptr);
  // Started again, the package finds no core printer and no overlap.
  TavoxNodePkg_init(w.env);
  // Both packages must be running again before the world is destroyed, because its destructor
  // calls Tavox_Quit. They start in the reverse of the order in which they were stopped.
  TimePkg_init(w.env);
  EXPECT_NE(MasterNodeWalker_get_walker(iwff, TAVOX_PRINTER_IWFF_NAME), nullptr);
  EXPECT_EQ(w.errors(), "");
}

TEST(XModelNormaliser, RebuildsTimedKindsAndReportsAStrayKindToTheCommand) {
  XWorld w;
  ASSERT_TRUE(w.instantiate("MODULE main\nVAR x : real; b : boolean;\n")) << w.errors();
  // NodeMgr_new_node makes a node that is not shared, here for the parent and its right child. The
  // result must be the very node find_node gives, so the child has to be normalised along with the
  // parent.
  node_ptr fresh = NodeMgr_new_node(w.nodes, AT_NEXT, w.top("x"), NodeMgr_new_node(w.nodes, PLUS_INFINITY, Nil, Nil));
  EXPECT_EQ(w.normalise(fresh),
            NodeMgr_find_node(w.nodes, AT_NEXT, w.top("x"), NodeMgr_find_node(w.nodes, PLUS_INFINITY, Nil, Nil)));
  node_ptr sine = NodeMgr_new_node(w.nodes, MATH_SIN, w.top("x"), Nil);
  node_ptr other = NodeMgr_new_node(w.nodes, MATH_SIN, w.top("x"), Nil);
  EXPECT_EQ(w.normalise(sine), w.normalise(other));
  // Kind 269 lies in the normaliser's range but is no construct: an
  // internal error of the command, and the tool goes on.
  node_ptr stray = NodeMgr_new_node(w.nodes, AT_NEXT - 1, Nil, Nil);
  // AT_NEXT - 1 must be 269 for the message below to match, which ties this check to the numbering
  // of the node kinds.
  EXPECT_FALSE(w.guarded([&] { w.normalise(stray); }));
  EXPECT_NE(w.errors().find("unexpected node kind 269"), std::string::npos);
  // The normaliser must still work after a report has cut a call short, so an ordinary node is
  // sent through the same instance.
  EXPECT_TRUE(w.guarded([&] { w.normalise(sine); }));
}

TEST(XModelExtractor, TranscendentalValuesAreOverApproximated) {
  XWorld w;
  ASSERT_TRUE(
      w.instantiate("MODULE main\nVAR x : real; r : 0..3; b : boolean;\n"
                    "DEFINE s := sin(x); t := pow(r, 2);\n"))
      << w.errors();
  MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(w.st, false);
  for (const char* name : {"s", "t"}) {
    SCOPED_TRACE(name);
    Set_t result = nullptr;
    ASSERT_TRUE(w.guarded([&] {
      result = MasterCompilePredicateExtractor_compute_preds(pe, Compile_FlattenSexp(w.st, w.body(name), Nil));
    })) << w.errors();
    // An empty set would claim the expression takes no value.
    EXPECT_EQ(result, EXTRACT_GAVE_UP);
  }
  // The parser's line number is global state; it is noted here to check that the extractor leaves
  // it as it was.
  const int line = marvo_yylineno;
  node_ptr at = NodeMgr_find_node(w.nodes, AT_NEXT, w.top("r"), w.top("b"));
  Set_t first = nullptr, second = nullptr;
  ASSERT_TRUE(w.guarded([&] {
    first = MasterCompilePredicateExtractor_compute_preds(pe, at);
    second = MasterCompilePredicateExtractor_compute_preds(pe, at);
  })) << w.errors();
  // The pointers are compared: asking twice about one node must give the same set, not merely an
  // equal one.
  EXPECT_EQ(first, second);
  EXPECT_EQ(marvo_yylineno, line);
  MasterCompilePredicateExtractor_destroy(pe);
}

// One model per row: its variables, the mask and the theory found.
TEST(XModelTheory, TheVariablesTypesAgainstTheMasks) {
  // A found value of 0 means that the variables fit the mask. Mask 25 accepts integers alone and
  // reals alone but reports a model with both as mixed, while mask 6 accepts that same model.
  const struct {
    const char* vars;
    int mask;
    int found;
  } cases[] = {
      {"b : boolean; w : word[8];", 17, 0},
      {"b : boolean; w : word[8];", 5, TAVOX_THEORY_BV},
      {"b : boolean; e : {on, off};", 1, 0},
      {"i : integer; j : integer;", 25, 0},
      {"x : real; y : real;", 25, 0},
      {"i : integer; x : real;", 25, TAVOX_THEORY_MIXED},
      {"i : integer; x : real;", 6, 0},
      {"x : real;", 17, TAVOX_THEORY_LRA},
      {"i : integer;", 5, TAVOX_THEORY_LIA},
      {"b : boolean;", 4, TAVOX_THEORY_BOOLEAN},
      {"a : array word[2] of boolean;", 17, TAVOX_THEORY_ARRAYS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vars) + " mask " + std::to_string(c.mask));
    // Each row needs a world of its own, since instantiate fills the layer and hierarchy of its
    // world once.
    XWorld w;
    ASSERT_TRUE(w.instantiate(std::string("MODULE main\nVAR ") + c.vars + "\n")) << w.errors();
    // The machine gets a copy of the hierarchy's variable set, and that copy is what is released
    // at the end, after the machine has been destroyed.
    Set_t vars = Set_Copy(FlatHierarchy_get_vars(w.fh));
    SexpFsm_ptr fsm = SexpFsm_create(w.fh, vars);
    EXPECT_EQ(Tavox_compile_check_theory_fsm_language(w.env, fsm, c.mask), c.found);
    // The first function returns the theory itself, this one only whether there was a misfit, and
    // it prints the message. The exact comparison below covers both calls, so the first must stay
    // silent.
    EXPECT_EQ(Tavox_compile_check_theory_fsm_language_report(w.env, fsm, c.mask), c.found != 0 ? 1 : 0);
    const std::string text = w.errors();
    if (c.found != 0) {
      EXPECT_EQ(text, std::string("FSM language is not compatible with expected types: found unexpected ") +
                          TavoxFlagTheoryType_to_explanation(c.found) + "\n");
    } else {
      EXPECT_EQ(text, "");
    }
    SexpFsm_destroy(fsm);
    Set_ReleaseSet(vars);
  }
  EXPECT_EQ(std::string(TavoxFlagTheoryType_to_explanation(TAVOX_THEORY_MIXED)),
            "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)");
  // The value 3 has no explanation and gives a null pointer, which a caller must test for before
  // building a string from it.
  EXPECT_EQ(TavoxFlagTheoryType_to_explanation(3), nullptr);
}

}  // namespace
