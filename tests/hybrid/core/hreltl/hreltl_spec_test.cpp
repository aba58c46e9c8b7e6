// The HRELTL specification package: the accepted-expression check per
// flag set, fragments, event-clock rewriting, compilation and types.
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/hreltl/hreltl_fixture.h"

namespace {

// Builds HRELTL trees by hand with the fixture's constructors, hands them to the specification
// package and compares what comes back, either as node pointers or as printed text. The text route
// goes through properties and vars, which turn the iterators of a specification into string lists,
// so an expectation fixes order as well as content. The path under test runs from checking an
// expression, through deciding a fragment, rewriting event clocks and compiling sections, to types
// and encodings. The status is shared through the environment, not held per specification.
// Specifications are created and destroyed inside the test that uses them.
class HreltlSpecTest : public HreltlTest {
 protected:
  // Prints the car of each stored property, which is the formula. The name sits in the cdr and
  // never reaches the expected strings.
  std::vector<std::string> properties(Hreltl_ptr spec) {
    std::vector<std::string> out;
    Oiter it;
    for (it = Hreltl_get_hreltl_properties_iter(spec); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(show(car(static_cast<node_ptr>(Oiter_element(it)))));
    }
    return out;
  }
  // Serves variables and defines alike, since both are pairs with the name in the car. For a
  // define the cdr is its body, so d with body der(x) comes out as "d : der(x) ", with the blank
  // the printer puts after der(x).
  std::vector<std::string> vars(Oiter it) {
    std::vector<std::string> out;
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr v = static_cast<node_ptr>(Oiter_element(it));
      out.push_back(show(car(v)) + " : " + type_text(cdr(v)));
    }
    return out;
  }
  // The expression printer has no text for these type kinds.
  std::string type_text(node_ptr t) {
    switch (node_get_type(t)) {
      case INT:
        return "integer";
      case REAL:
        return "real";
      case CONTINUOUS:
        return "continuous";
      // BOOLEAN and the bodies of defines land here and go through the printer.
      default:
        return show(t);
    }
  }
  // Keeps the formula in the car, where properties() reads it, and the name in the cdr, Nil for an
  // unnamed property.
  node_ptr prop(node_ptr formula, node_ptr name = Nil) { return op(BRELAN_HRELTLSPEC, formula, name); }
};

// None of 25 (16+8+1), 28 (16+8+4) and 223 (255 without 32) contains 32, which is why "G p" fails
// in all three columns and is accepted only in the last check with 32 | 16.
TEST_F(HreltlSpecTest, AcceptedExpressionsPerFlagSet) {
  node_ptr x = atom("x");
  node_ptr p = atom("p");
  node_ptr next_eq = op(EQUAL, op(NEXT, x), op(PLUS, x, num(1)));
  node_ptr der_gt = op(GT, op(HRELTL_DER, x), num(0));
  node_ptr tu_lt = op(LT, op(HRELTL_TIME_UNTIL, p), num(3));
  // The three flags are the verdicts expected under the flag sets 25, 28 and 223.
  struct Case {
    const char* what;
    node_ptr e;
    bool f25, f28, f223;
  };
  // A single next passes under 25 and 223 but not 28, whether its operand is a variable or a
  // formula. Nesting one next in another fails even where a single one passes. A der is accepted
  // under 223 alone.
  const Case cases[] = {
      {"G p", op(OP_GLOBAL, p), false, false, false},
      {"next(x) = x + 1", next_eq, true, false, true},
      {"der(x) > 0", der_gt, false, false, true},
      {"p & q", op(AND, p, atom("q")), true, true, true},
      {"next(x) alone in a term", op(PLUS, op(NEXT, x), num(1)), true, false, true},
      {"next of a formula", op(NEXT, op(AND, p, p)), true, false, true},
      {"time_until(p) < 3", tu_lt, true, true, true},
      {"time_until outside a term", op(HRELTL_TIME_UNTIL, p), true, true, true},
      {"next(next(x)) = x", op(EQUAL, op(NEXT, op(NEXT, x)), x), false, false, false},
      {"x = 1 -> p", op(IMPLIES, op(EQUAL, x, num(1)), p), true, true, true},
      // Kinds outside the accepted table come from users: false, no stop.
      {"Z p", op(OP_NOTPRECNOT, p), false, false, false},
      {"EX p", op(EX, p), false, false, false},
      {"p U[1,2] q", op(BOUNDED_U, p, atom("q")), false, false, false},
      {"x <<< 1", op(LROTATE, x, num(1)), false, false, false},
      {"VAR declaration", op(VAR, cons(op(COLON, x, type(BOOLEAN)), Nil)), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hreltl_isCorrectExp(c.e, 25), c.f25) << c.what;
    EXPECT_EQ(Hreltl_isCorrectExp(c.e, 28), c.f28) << c.what;
    EXPECT_EQ(Hreltl_isCorrectExp(c.e, 223), c.f223) << c.what;
  }
  // Temporal operators need flag 32 and nothing else decides for them.
  EXPECT_TRUE(Hreltl_isCorrectExp(op(OP_GLOBAL, op(UNTIL, p, atom("q"))), 32 | 16));
}

// The steps are cumulative: nothing declared or added earlier is taken away, so each new answer
// shows the stronger feature winning over the weaker ones still present. Reordering the steps
// would change the expected answers.
TEST_F(HreltlSpecTest, FragmentsTakeTheFirstMatch) {
  SymbTable_ptr st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  Hreltl_ptr spec = Hreltl_create(env);
  EXPECT_EQ(Hreltl_get_language_fragment(spec), HRELTL_FRAGMENT_UNDECIDED);
  // The specification gets no variables of its own here. They are declared in a layer of the
  // symbol table, so the table is linked before the first decision.
  HrcNode_set_symbol_table(HRC_NODE(spec), st);

  SymbLayer_declare_state_var(layer, atom("b"), SymbTablePkg_boolean_type(env));
  EXPECT_STREQ(Hreltl_fragment_to_string(hreltl_decide_fragment(spec)), "LTL");

  SymbLayer_declare_state_var(layer, atom("i"), SymbTablePkg_integer_type(env));
  EXPECT_STREQ(Hreltl_fragment_to_string(hreltl_decide_fragment(spec)), "LTL SMT");

  // One time_since in a property is enough to leave the SMT fragment. The fragment's text is "time
  // until" for this operator too.
  Hreltl_add_hreltl_property_expr(spec, prop(op(LT, op(HRELTL_TIME_SINCE, atom("b")), num(2))));
  EXPECT_STREQ(Hreltl_fragment_to_string(hreltl_decide_fragment(spec)), "time until");

  SymbLayer_declare_state_var(layer, atom("c"), SymbTablePkg_continuous_type(env));
  EXPECT_EQ(hreltl_decide_fragment(spec), HRELTL_FRAGMENT_HRELTL);
  // The decision is stored in the specification as well as returned, so the getter no longer
  // answers UNDECIDED.
  EXPECT_STREQ(Hreltl_fragment_to_string(Hreltl_get_language_fragment(spec)), "hreltl");
  EXPECT_EQ(Hreltl_self_check(spec), 0);
  Hreltl_destroy(spec);
}

// Three properties use two distinct event-clock formulas: time_until(p) twice and time_since(p)
// once. That gives two clocks and two axioms, hence five properties after the rewriting.
TEST_F(HreltlSpecTest, OneClockAndOneAxiomPerEventClockFormula) {
  Hreltl_ptr spec = Hreltl_create(env);
  node_ptr p = atom("p");
  node_ptr tu = op(HRELTL_TIME_UNTIL, p);
  Hreltl_add_hreltl_property_expr(spec, prop(op(LT, tu, num(3))));
  Hreltl_add_hreltl_property_expr(spec, prop(op(OP_GLOBAL, op(GE, tu, atom("k")))));
  Hreltl_add_hreltl_property_expr(spec, prop(op(EQUAL, op(HRELTL_TIME_SINCE, p), num(1))));
  hreltl_rewrite_event_clock_operators(spec, true);

  // A clock's name is the quoted text of its formula, and its type is continuous.
  EXPECT_EQ(vars(HrcNode_get_state_variables_iter(HRC_NODE(spec))),
            (std::vector<std::string>{"\"time until (p)\" : continuous", "\"time since (p)\" : continuous"}));
  const std::string u = "\"time until (p)\"";
  const std::string s = "\"time since (p)\"";
  // The rewritten properties come first, in their old order, then the axioms. The conjunct >= 0 is
  // put next to the comparison that used the clock, so under G it stays inside the G. Both axioms
  // allow -1 as the sole negative value and let the clock jump only where p holds. The time_until
  // clock falls at rate -1 and is 0 when p holds; the time_since clock starts at -1, grows at rate
  // 1 and is 0 in the step after p.
  EXPECT_EQ(properties(spec),
            (std::vector<std::string>{"(" + u + " < 3 & " + u + " >= 0)", " G (" + u + " >= k & " + u + " >= 0)",
                                      "(" + s + " = 1 & " + s + " >= 0)",
                                      " G ((" + u + " < 0 -> " + u + " = -1) & ((" + u + " >= 0 -> der(" + u +
                                          ")  = -1) & ((p -> " + u + " = 0) & (next(" + u + ") != " + u + " -> p))))",
                                      "(" + s + " = -1 &  G ((" + s + " < 0 -> " + s + " = -1) & ((" + s +
                                          " >= 0 -> der(" + s + ")  = 1) & ((p -> next(" + s + ") = 0) & (next(" + s +
                                          ") != " + s + " -> p)))))"}));
  Hreltl_destroy(spec);
}

// Clocks are told apart by the formula's node, not by its text; sharing one by text would tie two
// different formulas to a single clock.
TEST_F(HreltlSpecTest, FormulasThatPrintAlikeGetClocksOfTheirOwn) {
  Hreltl_ptr spec = Hreltl_create(env);
  // "p" as a plain atom and as a top-level name print alike.
  node_ptr plain = atom("p");
  node_ptr dotted = op(DOT, Nil, atom("p"));
  // Without equal texts there would be no clash of names to test, so the test stops here if the
  // printer tells them apart.
  ASSERT_EQ(show(plain), show(dotted));
  Hreltl_add_hreltl_property_expr(spec, prop(op(LT, op(HRELTL_TIME_UNTIL, plain), num(3))));
  Hreltl_add_hreltl_property_expr(spec, prop(op(LT, op(HRELTL_TIME_UNTIL, dotted), num(4))));
  hreltl_rewrite_event_clock_operators(spec, true);
  // The second clock gets " #2" inside the quotes, which keeps the two declared names distinct.
  EXPECT_EQ(vars(HrcNode_get_state_variables_iter(HRC_NODE(spec))),
            (std::vector<std::string>{"\"time until (p)\" : continuous", "\"time until (p) #2\" : continuous"}));
  EXPECT_EQ(properties(spec).size(), 4u);  // two rewritten formulas and two axioms
  Hreltl_destroy(spec);
}

TEST_F(HreltlSpecTest, CompileReadsSectionsAndEventsBecomeBooleanInputs) {
  // A specification is a cons list of sections. The VAR section holds both an event and a
  // continuous variable, and the constraint carries its formula on the left and its name n on the
  // right.
  node_ptr tree = cons(
      op(VAR, cons(op(COLON, atom("e"), type(HRELTL_EVENT_TYPE)), cons(op(COLON, atom("x"), type(CONTINUOUS)), Nil))),
      cons(op(IVAR, cons(op(COLON, atom("i"), type(BOOLEAN)), Nil)),
           cons(op(DEFINE, cons(op(EQDEF, atom("d"), op(HRELTL_DER, atom("x"))), Nil)),
                cons(op(HRELTL_CONSTRAINT, op(OP_GLOBAL, atom("e")), atom("n")), Nil))));
  Hreltl_ptr spec = Hreltl_compile(env, tree);
  EXPECT_EQ(vars(HrcNode_get_state_variables_iter(HRC_NODE(spec))), (std::vector<std::string>{"x : continuous"}));
  // The event e was declared under VAR but is listed as a boolean input, ahead of the declared
  // input i.
  EXPECT_EQ(vars(HrcNode_get_input_variables_iter(HRC_NODE(spec))),
            (std::vector<std::string>{"e : boolean", "i : boolean"}));
  EXPECT_EQ(vars(HrcNode_get_defines_iter(HRC_NODE(spec))), (std::vector<std::string>{"d : der(x) "}));
  EXPECT_EQ(properties(spec), (std::vector<std::string>{" G e"}));

  // The plain node keeps the declarations and turns the properties into
  // unnamed LTL properties.
  HrcNode_ptr plain = Hreltl_ltl_hreltl_to_hrc_node(spec);
  Oiter it = HrcNode_get_ltl_properties_iter(plain);
  // Guards the next line, which reads the element the iterator stands on.
  ASSERT_FALSE(Oiter_is_end(it));
  EXPECT_EQ(show(car(static_cast<node_ptr>(Oiter_element(it)))), " G e");
  // Counts x alone, because e had already become an input.
  EXPECT_EQ(HrcNode_get_state_vars_num(plain), 1);
  // The plain node is destroyed on its own; the specification is still copied and read after this.
  HrcNode_destroy(plain);

  Hreltl_ptr copy = Hreltl_copy(spec);
  EXPECT_EQ(properties(copy), properties(spec));
  Hreltl_destroy(copy);
  Hreltl_destroy(spec);
}

// Here the event is added straight to the node, without compiling, so the conversion is the work
// of the rewriting itself. No property uses an event clock, so no clock joins y among the state
// variables.
TEST_F(HreltlSpecTest, EventStateVariablesBecomeBooleanInputsAfterRewriting) {
  Hreltl_ptr spec = Hreltl_create(env);
  HrcNode_add_state_variable(HRC_NODE(spec), cons(atom("ev"), type(HRELTL_EVENT_TYPE)));
  HrcNode_add_state_variable(HRC_NODE(spec), cons(atom("y"), type(REAL)));
  hreltl_rewrite_event_clock_operators(spec, false);
  EXPECT_EQ(vars(HrcNode_get_state_variables_iter(HRC_NODE(spec))), (std::vector<std::string>{"y : real"}));
  EXPECT_EQ(vars(HrcNode_get_input_variables_iter(HRC_NODE(spec))), (std::vector<std::string>{"ev : boolean"}));
  Hreltl_destroy(spec);
}

// A status set through one specification is read through the other, and the last write wins: SAT
// set on a shows in b, then UNSAT set on b shows in a.
TEST_F(HreltlSpecTest, StatusLivesInTheEnvironment) {
  Hreltl_ptr a = Hreltl_create(env);
  Hreltl_ptr b = Hreltl_create(env);
  Hreltl_set_status(a, HRELTL_STATUS_SAT);
  EXPECT_TRUE(Hreltl_is_sat(b));
  Hreltl_set_status(b, HRELTL_STATUS_UNSAT);
  EXPECT_EQ(Hreltl_get_status(a), HRELTL_STATUS_UNSAT);
  Hreltl_destroy(a);
  Hreltl_destroy(b);
}

// Types are compared as pointers, which works because equal trees built through the fixture share
// one node.
TEST_F(HreltlSpecTest, TypeCategoriesAndConversions) {
  // The body of an enumeration is a cons list of its values. Integers alone give INT, symbols
  // alone the pure symbol kind, and {a, 2} the mixed kind.
  node_ptr ints = op(SCALAR, cons(num(1), cons(num(2), Nil)));
  node_ptr syms = op(SCALAR, cons(atom("a"), cons(atom("b"), Nil)));
  node_ptr mixed = op(SCALAR, cons(atom("a"), cons(num(2), Nil)));
  EXPECT_EQ(Hreltl_categorize_scalar_body(env, ints), type(INT));
  EXPECT_EQ(Hreltl_categorize_scalar_body(env, syms), type(HRELTL_PURE_SYMBOL_ENUM_TYPE));
  EXPECT_EQ(Hreltl_categorize_scalar_body(env, mixed), type(HRELTL_INT_SYMBOLIC_ENUM_TYPE));

  // The range 0..3 loses its bounds and becomes INT.
  EXPECT_EQ(Hreltl_canonize_type(env, op(TWODOTS, num(0), num(3))), type(INT));
  EXPECT_EQ(Hreltl_canonize_type(env, type(HRELTL_EVENT_TYPE)), type(BOOLEAN));
  EXPECT_EQ(Hreltl_canonize_type(env, type(HRELTL_CONSTANT_TYPE)), type(HRELTL_PURE_SYMBOL_ENUM_TYPE));

  node_ptr range = op(TWODOTS, num(0), num(1));
  node_ptr cont_array = op(ARRAY_TYPE, range, type(CONTINUOUS));
  // The conversion reaches into the array: the index range stays and the element type changes from
  // continuous to real.
  EXPECT_EQ(HreltlNodeSymbType_continuous2real(nodes, cont_array), op(ARRAY_TYPE, range, type(REAL)));
  EXPECT_TRUE(HreltlNodeSymbType_contains_continuous(nodes, cont_array));
  EXPECT_FALSE(HreltlNodeSymbType_contains_continuous(nodes, op(ARRAY_TYPE, range, type(INT))));
  // An array counts as boolean by its element type, not by being an array.
  EXPECT_TRUE(HreltlNodeSymbType_is_boolean(nodes, op(ARRAY_TYPE, range, type(BOOLEAN))));
  EXPECT_FALSE(HreltlNodeSymbType_is_boolean(nodes, type(REAL)));

  struct Greater {
    int a, b, greater;  // 0: none
  };
  // Continuous wins over integer and real in either position, and the mixed enumeration takes in
  // both integers and pure symbols. Boolean with integer, and real with pure symbols, have no
  // common type. Equal types give that type back.
  const Greater table[] = {{CONTINUOUS, INT, CONTINUOUS},
                           {REAL, CONTINUOUS, CONTINUOUS},
                           {INT, REAL, REAL},
                           {HRELTL_PURE_SYMBOL_ENUM_TYPE, HRELTL_INT_SYMBOLIC_ENUM_TYPE, HRELTL_INT_SYMBOLIC_ENUM_TYPE},
                           {INT, HRELTL_INT_SYMBOLIC_ENUM_TYPE, HRELTL_INT_SYMBOLIC_ENUM_TYPE},
                           {BOOLEAN, INT, 0},
                           {REAL, HRELTL_PURE_SYMBOL_ENUM_TYPE, 0},
                           {REAL, REAL, REAL}};
  for (const Greater& g : table) {
    EXPECT_EQ(Hreltl_get_greater_type(type(g.a), type(g.b)), g.greater != 0 ? type(g.greater) : Nil)
        << g.a << " " << g.b;
  }
}

// The enumeration {a, TRUE} fits none of the three categories, so the call ends in a reported
// error, not in a result.
TEST_F(HreltlSpecTest, BooleanValueInAnEnumerationIsAReportedTypeError) {
  node_ptr bad = op(SCALAR, cons(atom("a"), cons(type(TRUE), Nil)));
  EXPECT_FALSE(guarded([&] { Hreltl_categorize_scalar_body(env, bad); }));
  EXPECT_NE(errors().find("TYPE ERROR"), std::string::npos);
}

TEST_F(HreltlSpecTest, CompileErrorsAreInternalErrors) {
  node_ptr twice = cons(op(VAR, cons(op(COLON, atom("x"), type(BOOLEAN)), Nil)),
                        cons(op(IVAR, cons(op(COLON, atom("x"), type(BOOLEAN)), Nil)), Nil));
  // The destroy call matters only if the compilation wrongly succeeds: the result is then released
  // and the expectation still fails.
  EXPECT_FALSE(guarded([&] { Hreltl_destroy(Hreltl_compile(env, twice)); }));
  EXPECT_NE(errors().find("redefining variable: x;"), std::string::npos);

  // This tree is a bare INIT node in place of a list of sections.
  EXPECT_FALSE(guarded([&] { Hreltl_destroy(Hreltl_compile(env, op(INIT, atom("x")))); }));
  EXPECT_NE(errors().find("unexpected symbol: 102"), std::string::npos);
}

// Setup goes Boolean, BDD, then SMT encoding, as the SMT encoder is created from the BDD one.
// Teardown takes the SMT encoding down first.
TEST_F(HreltlSpecTest, LayersGoToTheEncodingsAndBack) {
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  auto* st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  // The encodings are asked about the layer by this name, so the layer has to be created under it.
  SymbLayer_ptr layer = SymbTable_create_layer(st, HRELTL_LAYER_PROBLEM, SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("c")), SymbTablePkg_boolean_type(env));
  auto* bool_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER));
  auto* bdd_enc = BASE_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
  // The SMT encoder follows them when the environment has one.
  ZoltEnc_ptr zolt = ZoltEnc_create(BDD_ENC(bdd_enc), true);
  // The encoder has to be in the environment before the commit, which is given just the
  // environment and the layer.
  MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zolt);
  hreltl_commit_layer(env, layer);
  EXPECT_TRUE(BaseEnc_layer_occurs(bool_enc, HRELTL_LAYER_PROBLEM));
  EXPECT_TRUE(BaseEnc_layer_occurs(bdd_enc, HRELTL_LAYER_PROBLEM));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(zolt), HRELTL_LAYER_PROBLEM));
  // A term for c at time 1 shows that the variable itself was encoded, not merely the layer's name
  // recorded.
  EXPECT_FALSE(ZOLT_ERROR_TERM(ZoltEnc_term_from_timed_var(zolt, op(DOT, Nil, atom("c")), 1)));
  hreltl_remove_layer(env, layer);
  EXPECT_FALSE(BaseEnc_layer_occurs(bool_enc, HRELTL_LAYER_PROBLEM));
  EXPECT_FALSE(BaseEnc_layer_occurs(bdd_enc, HRELTL_LAYER_PROBLEM));
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(zolt), HRELTL_LAYER_PROBLEM));
  // The layer leaves the symbol table after the encodings have let go of it.
  SymbTable_remove_layer(st, layer);
  Zolt_quit_encodings(env);
  Enc_quit_encodings(env);
}

}  // namespace
