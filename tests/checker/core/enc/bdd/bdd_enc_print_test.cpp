// The way back from BDDs: assignments read off a cube, printed states,
// inputs and transition models with their 2^16 cap, and formulas that
// evaluate back to the BDD they came from.
#include <random>

#include "checker/core/enc/bdd/BddEncDump.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bdd/bdd_enc_fixture.h"
#include "teld_test_capture.h"

namespace {

class BddEncPrintTest : public BddEncTest {
 protected:
  void SetUp() override {
    BddEncTest::SetUp();
    out_file = out.give();  // closed with the streams
    StreamMgr_set_output_stream(streams, out_file);
    x = var("x");
    e = var("e");
    w = var("w");
    i = var("i");
  }
  // x boolean, e in {1, 2, 3}, w a 3-bit word (all state), i a boolean input.
  void declare_model() {
    SymbLayer_declare_state_var(model, x, boolean());
    SymbLayer_declare_state_var(model, e, enumeration({num(1), num(2), num(3)}));
    SymbLayer_declare_state_var(model, w, word(3));
    SymbLayer_declare_input_var(model, i, boolean());
    commit();
  }
  std::string output() { return out.take(); }
  bdd_handle bdd_of(node_ptr expr) { return BddEnc_expr_to_bdd(enc, expr, Nil); }
  node_ptr eq(node_ptr a, node_ptr b) { return op(EQUAL, a, b); }
  node_ptr uw(unsigned long long v) { return uword(v, 3); }
  NodeList_ptr list_of(std::initializer_list<node_ptr> names) {
    NodeList_ptr l = NodeList_create();
    for (node_ptr n : names) NodeList_append(l, n);
    return l;
  }

  TeldCapture out;
  std::FILE* out_file = nullptr;
  node_ptr x = nullptr, e = nullptr, w = nullptr, i = nullptr;
};

TEST_F(BddEncPrintTest, AssignmentsAndPrintContexts) {
  declare_model();
  bdd_handle b = bdd_of(op(AND, op(AND, x, eq(e, num(2))), eq(w, uw(5))));
  NodeList_ptr symbols = list_of({x, e, w, i});
  bdd_handle cube = nullptr;
  node_ptr list = BddEnc_assign_symbols(enc, b, symbols, true, &cube);
  std::vector<std::string> got;
  for (node_ptr cell = list; cell != Nil; cell = cdr(cell)) {
    EXPECT_EQ(node_get_type(cell), AND);
    got.push_back(show(car(cell)));
  }
  free_list(nodes, list);
  // i is open in the cube: left out with only the required symbols.
  EXPECT_EQ(got, (std::vector<std::string>{"x = TRUE", "e = 2", "w = 0ud3_5"}));
  EXPECT_EQ(cube, b);
  bdd_free(dd, cube);

  BddEnc_print_bdd_begin(enc, symbols, true);
  EXPECT_EQ(BddEnc_print_bdd(enc, b, nullptr, out_file, nullptr), 4);
  EXPECT_EQ(output(), "x = TRUE\ne = 2\nw = 0ud3_5\ni = FALSE\n");
  // Changes only: the second state differs in w alone.
  bdd_handle c = bdd_of(op(AND, op(AND, op(AND, x, eq(e, num(2))), eq(w, uw(6))), op(NOT, i)));
  EXPECT_EQ(BddEnc_print_bdd(enc, c, nullptr, out_file, nullptr), 1);
  EXPECT_EQ(output(), "w = 0ud3_6\n");
  bdd_handle none = bdd_false(dd);
  EXPECT_EQ(BddEnc_print_bdd(enc, none, nullptr, out_file, nullptr), 0);
  EXPECT_EQ(output(), "FALSE\n");
  BddEnc_print_bdd_end(enc);
  NodeList_destroy(symbols);
  for (bdd_handle h : {b, c, none}) bdd_free(dd, h);
}

TEST_F(BddEncPrintTest, SetsOfStatesInputsAndTransitionModels) {
  declare_model();
  bdd_handle two = bdd_of(op(AND, op(AND, x, eq(e, num(1))), op(OR, eq(w, uw(1)), eq(w, uw(2)))));
  BddEnc_print_set_of_states(enc, two, true, false, nullptr, out_file, nullptr);
  EXPECT_EQ(output(),
            "  ------- State    1 ------\n  x = TRUE\n  e = 1\n  w = 0ud3_1\n"
            "  ------- State    2 ------\n  w = 0ud3_2\n"
            "  -------------------------\n");
  bdd_handle inputs = bdd_true(dd);
  BddEnc_print_set_of_inputs(enc, inputs, false, nullptr, out_file, nullptr);
  EXPECT_EQ(output(),
            "  ------- Input    1 ------\n  i = TRUE\n  ------- Input    2 ------\n  i = FALSE\n"
            "  -------------------------\n");
  // Two models over x: one line each.
  bdd_handle models = bdd_of(op(IFF, x, op(NEXT, x)));
  BddEnc_print_set_of_trans_models(enc, models, out_file);
  const std::string text = output();
  EXPECT_TRUE(text == "x = FALSE\tnext(x) = FALSE\t\nx = TRUE\tnext(x) = TRUE\t\n" ||
              text == "x = TRUE\tnext(x) = TRUE\t\nx = FALSE\tnext(x) = FALSE\t\n")
      << text;
  bdd_handle none = bdd_false(dd);
  BddEnc_print_set_of_trans_models(enc, none, out_file);
  EXPECT_EQ(output(), "-- The BDD is the constant 0\n");
  for (bdd_handle h : {two, inputs, models, none}) bdd_free(dd, h);
}

TEST_F(BddEncPrintTest, SetsAbove65536AreNotListed) {
  // A 17-bit word below 2^16 takes exactly 2^16 values, all listed; one
  // value more is over the cap. (One symbol: each listed state prints it.)
  node_ptr c = var("c");
  SymbLayer_declare_state_var(model, c, word(17));
  commit();
  bdd_handle half = bdd_of(op(LT, c, uword(65536, 17)));
  bdd_handle more = bdd_of(op(LE, c, uword(65536, 17)));
  errors();
  BddEnc_print_set_of_states(enc, half, false, false, nullptr, out_file, nullptr);
  const std::string text = output();
  EXPECT_NE(text.find("------- State 65536 ------\n"), std::string::npos);
  EXPECT_EQ(text.find("------- State 65537 ------\n"), std::string::npos);
  EXPECT_EQ(errors(), "");
  BddEnc_print_set_of_states(enc, more, false, false, nullptr, out_file, nullptr);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(errors(), "\nwarning: the states are more than 2^16: they will not be printed\n");
  bdd_free(dd, half);
  bdd_free(dd, more);
}

TEST_F(BddEncPrintTest, InputSetsAbove65536AreNotListed) {
  std::vector<node_ptr> bits;
  for (int k = 0; k < 17; ++k) {
    bits.push_back(var(("j" + std::to_string(k)).c_str()));
    SymbLayer_declare_input_var(model, bits.back(), boolean());
  }
  commit();
  bdd_handle more = bdd_of(op(OR, op(NOT, bits[16]), op(AND, bits[0], bits[16])));
  errors();
  BddEnc_print_set_of_inputs(enc, more, false, nullptr, out_file, nullptr);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(errors(), "\nwarning: the inputs are more than 2^16: they will not be printed\n");
  bdd_free(dd, more);
}

TEST_F(BddEncPrintTest, FormulasEvaluateBackToTheirBdd) {
  declare_model();
  NodeList_ptr vars = list_of({x, e, w, i});
  bdd_handle two = bdd_of(eq(e, num(2)));
  EXPECT_EQ(show(BddEnc_bdd_to_wff(enc, two, vars)), "e = 2");
  bdd_free(dd, two);

  // Random sets of legal assignments, over the current and next values of
  // the state variables and over the input.
  std::mt19937 rng(4242);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    bdd_handle b = bdd_false(dd);
    for (int k = 0, n = 1 + pick(6); k < n; ++k) {
      // One draw per statement, in reading order: the operands of a call
      // are evaluated in no fixed order.
      node_ptr lx = pick(2) ? x : op(NOT, x);
      node_ptr le = eq(e, num(1 + pick(3)));
      node_ptr lw = eq(w, uw(static_cast<unsigned>(pick(8))));
      node_ptr li = pick(2) ? i : op(NOT, i);
      node_ptr term = op(AND, op(AND, lx, le), op(AND, lw, li));
      // Leave some variables free, and mention next values now and then.
      if (pick(3) == 0) {
        node_ptr value = eq(e, num(1 + pick(3)));
        term = op(AND, value, pick(2) ? x : op(NOT, i));
      }
      if (pick(3) == 0) term = op(AND, term, eq(op(NEXT, e), num(1 + pick(3))));
      if (pick(4) == 0) term = op(AND, term, eq(op(NEXT, w), uw(static_cast<unsigned>(pick(8)))));
      bdd_handle t = bdd_of(term);
      bdd_or_accumulate(dd, &b, t);
      bdd_free(dd, t);
    }
    if (pick(5) == 0) {
      bdd_handle n = bdd_not(dd, b);
      bdd_handle legal =
          bdd_of(op(AND, op(OR, op(OR, eq(e, num(1)), eq(e, num(2))), eq(e, num(3))),
                    op(OR, op(OR, eq(op(NEXT, e), num(1)), eq(op(NEXT, e), num(2))), eq(op(NEXT, e), num(3)))));
      bdd_free(dd, b);
      b = bdd_and(dd, n, legal);
      bdd_free(dd, n);
      bdd_free(dd, legal);
    }
    node_ptr wff = BddEnc_bdd_to_wff(enc, b, vars);
    bdd_handle back = bdd_of(wff);
    EXPECT_EQ(back, b) << show(wff);
    bdd_free(dd, back);
    bdd_free(dd, b);
  }
  NodeList_destroy(vars);
}

TEST_F(BddEncPrintTest, DumpsNameTheAddsOfAWord) {
  const struct {
    int index, count;
    const char* label;
  } cases[] = {{0, 12, "L[0]"},    {11, 12, "L[11]"},   {0, 100, "L[00]"},
               {99, 100, "L[99]"}, {7, 1000, "L[007]"}, {0, 1, "L[0]"}};
  for (const auto& c : cases) EXPECT_EQ(BddEnc_dump_label("L", c.index, c.count), c.label);
  // Names of any length: no buffer to overflow.
  const std::string longer(5000, 'n');
  EXPECT_EQ(BddEnc_dump_label(longer.c_str(), 3, 12), longer + "[3]");

  node_ptr big = var("big");
  SymbLayer_declare_state_var(model, big, word(12));
  declare_model();
  std::FILE* file = std::tmpfile();
  EXPECT_EQ(BddEnc_dump_expr(enc, op(CONS, big, Nil), "w", BDD_ENC_DUMP_DOT, file), 0);
  std::string text = teld_read_back(file);
  std::fclose(file);
  EXPECT_NE(text.find("w[0]"), std::string::npos) << text;
  EXPECT_NE(text.find("w[11]"), std::string::npos);
  EXPECT_EQ(text.find("w[00]"), std::string::npos);
  EXPECT_EQ(text.find("w[12]"), std::string::npos);

  errors();
  // A real variable, in a layer of its own that no encoding commits.
  node_ptr real = var("r");
  SymbLayer_declare_state_var(SymbTable_create_layer(st, "reals", SYMB_LAYER_POS_DEFAULT), real,
                              SymbType_create(env, TAG_REAL, Nil));
  EXPECT_EQ(BddEnc_dump_expr(enc, op(CONS, real, Nil), "r", BDD_ENC_DUMP_DOT, out_file), 1);
  EXPECT_EQ(errors(), "Type of expression is not supported\n");
  EXPECT_EQ(output(), "");
}

TEST_F(BddEncPrintTest, AddsToExpressionsFormulaReportsAndPrimes) {
  declare_model();
  // A leaf holding a set of values is their union without a layer.
  add_handle set = add_leaf(dd, list({num(1), num(2)}));
  EXPECT_EQ(show(BddEnc_add_to_expr(enc, set, nullptr)), "2 union 1");
  add_free(dd, set);
  // With a layer, fresh variables choose among them, declared there.
  SymbLayer_ptr det = SymbTable_create_layer(st, "det", SYMB_LAYER_POS_DEFAULT);
  set = add_leaf(dd, list({num(1), num(2)}));
  node_ptr choice = BddEnc_add_to_scalar_expr(enc, set, det);
  EXPECT_EQ(show(choice), " (__det_0.0 ? 2 : 1) ");
  EXPECT_EQ(SymbLayer_get_state_vars_num(det), 1);
  add_free(dd, set);

  // A BDD back as an if-then-else over the bits evaluates to itself.
  bdd_handle b = bdd_of(op(OR, op(AND, x, eq(e, num(2))), op(NOT, i)));
  bdd_handle back = bdd_of(BddEnc_bdd_to_expr(enc, b));
  EXPECT_EQ(back, b);
  bdd_free(dd, back);

  BddEnc_print_formula_info(enc, op(AND, x, eq(e, num(2))), false, false, out_file);
  // Bit patterns of x, e's two bits, w's three and i: with three values
  // over two bits one value of e has two patterns, and it is 2.
  EXPECT_EQ(output(), "formula models: 32 (2^5)\n");

  // Primes of (x & e = 2) | !i within the legal values: !i needs e off its
  // unused pattern, which takes two primes (each reads e's open bit as its
  // else side). The symbols come as state-frozen-input, then state-frozen,
  // then input lists, so each shows twice; pairs go to the front.
  array_t* primes = BddEnc_ComputePrimeImplicants(enc, {"model"}, b);
  std::vector<std::string> got;
  for (int k = 0; k < array_n(primes); ++k) {
    std::string text;
    for (node_ptr l = array_fetch(node_ptr, primes, k); l != Nil; l = cdr(l))
      text += show(car(car(l))) + " : " + show(cdr(car(l))) + ";";
    got.push_back(text);
  }
  array_free(primes);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"e : 2;x : TRUE;e : 2;x : TRUE;", "i : FALSE;e : 1;i : FALSE;e : 1;",
                                           "i : FALSE;e : 1;i : FALSE;e : 1;"}));
  bdd_free(dd, b);
}

TEST_F(BddEncPrintTest, FormulaCommandOfTheEnvironmentsEncoding) {
  declare_model();
  MarvoEnv_set_value(env, ENV_BDD_ENCODER, enc);
  errors();
  BddEnc_print_formula(env, op(CONS, e, Nil), false, false);
  EXPECT_EQ(errors(), "expression is not a predicate.\n");
  EXPECT_EQ(output(), "");
  const std::string rule = std::string(70, '#') + "\n";
  BddEnc_print_formula(env, op(CONS, op(AND, x, i), Nil), false, true);
  // Printed as a DAG: the formula, an empty line, then no shared defines.
  EXPECT_EQ(output(), rule + "formula models: 32 (2^5)\n\nFORMULA = \n(x & i)\n\n" + rule);
  BddEnc_print_formula(env, op(CONS, op(AND, op(AND, x, i), eq(e, num(1))), Nil), true, false);
  const std::string models = output();
  EXPECT_NE(models.find("x = TRUE\te = 1\t"), std::string::npos) << models;
  MarvoEnv_remove_value(env, ENV_BDD_ENCODER);
}

}  // namespace
