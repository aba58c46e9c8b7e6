// Expression evaluation: ranges, conversions to BDDs and numbers, the
// short cuts of the connectives, circular and failing definitions,
// assignments, the evaluation cache (on, off, and forgetting what a
// removed layer's symbols made, with the memory to find it or without),
// and comparisons with a constant.
#include <climits>

#include "checker/core/dd/AddArray.h"
#include "checker/core/dd/operators.h"
#include "checker/core/enc/bdd/bdd_enc_fixture.h"
#define TELD_TEST_WRAP_NEW
#include "teld_test_alloc_limit.h"

namespace {

class BddEncEvalTest : public BddEncTest {
 protected:
  void SetUp() override {
    BddEncTest::SetUp();
    x = var("x");
    y = var("y");
    s = var("s");
    SymbLayer_declare_state_var(model, x, boolean());
    SymbLayer_declare_input_var(model, y, boolean());
    SymbLayer_declare_state_var(model, s, enumeration(values(3)));
    for (node_ptr v : values(4)) SymbLayer_declare_constant(model, v);
    commit();
  }
  // The report of evaluating expr to an array ("" when there is none).
  std::string report_of(node_ptr expr) {
    errors();
    AddArray_ptr value = nullptr;
    const bool failed = reports([&] { value = BddEnc_expr_to_addarray(enc, expr, Nil); });
    if (value != nullptr) AddArray_destroy(dd, value);
    return failed ? errors() : "";
  }
  bool cached(node_ptr key) {
    AddArray_ptr value = BddEncCache_get_evaluation(enc->cache, key);
    if (value != nullptr && value != BDD_ENC_CACHE_EVALUATING) AddArray_destroy(dd, value);
    return value != nullptr;
  }
  node_ptr in_context(node_ptr e) { return op(CONTEXT, Nil, e); }

  node_ptr x = nullptr, y = nullptr, s = nullptr;
};

TEST_F(BddEncEvalTest, RangesExpandToOneLeafOfTheirNumbers) {
  EXPECT_EQ(leaf_of(op(TWODOTS, num(1), num(3))), list({num(1), num(2), num(3)}));
  EXPECT_EQ(leaf_of(op(TWODOTS, num(2), num(2))), list({num(2)}));
  // The expansion ends at the largest integer instead of wrapping round.
  EXPECT_EQ(leaf_of(op(TWODOTS, num(INT_MAX - 2), num(INT_MAX))),
            list({num(INT_MAX - 2), num(INT_MAX - 1), num(INT_MAX)}));
  EXPECT_NE(report_of(op(TWODOTS, num(3), num(1))).find("empty range: 3..1"), std::string::npos);
}

TEST_F(BddEncEvalTest, ConversionsToBddsAndNumbersRefuseWhatTheyCannotConvert) {
  bdd_handle b = nullptr;
  errors();
  EXPECT_TRUE(reports([&] { b = BddEnc_expr_to_bdd(enc, op(PLUS, num(1), num(2)), Nil); }));
  const std::string err = errors();
  EXPECT_NE(err.find("*** internal error ***"), std::string::npos);
  EXPECT_NE(err.find("BddEnc_expr_to_bdd: cannot convert non-propositional expression\n"), std::string::npos) << err;
  EXPECT_EQ(b, nullptr);

  b = BddEnc_expr_to_bdd(enc, op(AND, x, y), Nil);
  bdd_handle bx = BddEnc_expr_to_bdd(enc, x, Nil);
  bdd_handle by = BddEnc_expr_to_bdd(enc, y, Nil);
  bdd_handle both = bdd_and(dd, bx, by);
  EXPECT_EQ(b, both);
  for (bdd_handle h : {b, bx, by, both}) bdd_free(dd, h);

  EXPECT_EQ(BddEnc_eval_num(enc, op(PLUS, num(4), num(3)), Nil), 7);
  // A boolean result is no number; the constant-evaluation flag is back
  // to what it was in every case.
  for (node_ptr e : {T(), op(AND, T(), F())}) {
    int n = 0;
    EXPECT_TRUE(reports([&] { n = BddEnc_eval_num(enc, e, Nil); }));
    EXPECT_NE(errors().find("BddEnc_eval_num: numeric constant required"), std::string::npos);
    EXPECT_FALSE(enc->enforce_constant);
  }
  // A variable is no constant: the inner report, then the outer one.
  EXPECT_TRUE(reports([&] { (void)BddEnc_eval_num(enc, s, Nil); }));
  const std::string inner = errors();
  EXPECT_NE(inner.find("constant required"), std::string::npos) << "[" << inner << "]";
  EXPECT_NE(inner.find("BddEnc_eval_num: an error occurred during evaluation.\n"), std::string::npos) << inner;
  EXPECT_FALSE(enc->enforce_constant);

  add_handle leaf = BddEnc_eval_constant(enc, atom("v1"), Nil);
  EXPECT_EQ(add_get_leaf(dd, leaf), atom("v1"));
  add_free(dd, leaf);
  EXPECT_TRUE(reports([&] { leaf = BddEnc_eval_constant(enc, x, Nil); }));
  EXPECT_FALSE(enc->enforce_constant);
}

// AND with a FALSE right operand and OR with a TRUE one never look at the
// left: an undeclared name there is not reported.
TEST_F(BddEncEvalTest, ConnectivesStopAtAConstantOperand) {
  node_ptr undeclared = var("nowhere");
  EXPECT_EQ(leaf_of(op(AND, undeclared, F())), F());
  EXPECT_EQ(leaf_of(op(OR, undeclared, T())), T());
  EXPECT_EQ(leaf_of(op(AND, F(), undeclared)), F());
  EXPECT_EQ(leaf_of(op(OR, T(), undeclared)), T());
  EXPECT_NE(report_of(op(AND, undeclared, T())).find("undefined"), std::string::npos);
}

TEST_F(BddEncEvalTest, ADefineThatReachesItselfIsACircularDefinition) {
  node_ptr a = var("a"), b = var("b");
  SymbLayer_declare_define(model, a, Nil, op(AND, x, b));
  SymbLayer_declare_define(model, b, Nil, op(OR, y, a));
  for (bool caching : {true, false}) {
    if (!caching) unset_enable_sexp2bdd_caching(opts);
    EXPECT_NE(report_of(a).find("recursively defined: "), std::string::npos);
    EXPECT_FALSE(BddEncCache_is_evaluation_marked(enc->cache, a));
    EXPECT_FALSE(BddEncCache_is_evaluation_marked(enc->cache, b));
  }
}

// A symbol whose evaluation fails is not left marked: evaluating it again
// gives the real error again, not a circular definition.
TEST_F(BddEncEvalTest, AFailedEvaluationLeavesNoMarkerBehind) {
  node_ptr d = var("d");
  SymbLayer_declare_define(model, d, Nil, op(AND, x, var("nowhere")));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string err = report_of(d);
    EXPECT_NE(err.find("undefined"), std::string::npos) << err;
    EXPECT_EQ(err.find("recursively defined"), std::string::npos) << err;
  }
}

TEST_F(BddEncEvalTest, AssignmentsRangeCheckEnumerationsAndRelateBothSides) {
  EXPECT_NE(report_of(op(EQDEF, s, atom("v3"))).find("cannot assign value v3 to variable s"), std::string::npos);

  // next(x) := y holds exactly where the two bits agree.
  add_handle a = BddEnc_expr_to_add(enc, op(EQDEF, next(x), y), Nil);
  add_handle expected = BddEnc_expr_to_add(enc, op(IFF, next(x), y), Nil);
  EXPECT_EQ(a, expected);
  add_free(dd, a);
  add_free(dd, expected);
  // s := {v0, v2} (a set) allows both values.
  a = BddEnc_expr_to_add(enc, op(EQDEF, s, op(UNION, atom("v0"), atom("v2"))), Nil);
  expected = BddEnc_expr_to_add(enc, op(OR, op(EQUAL, s, atom("v0")), op(EQUAL, s, atom("v2"))), Nil);
  EXPECT_EQ(a, expected);
  add_free(dd, a);
  add_free(dd, expected);
  EXPECT_NE(report_of(op(EQDEF, atom("v1"), x)).find("v1"), std::string::npos) << "no variable";
}

TEST_F(BddEncEvalTest, CachingOffStoresNothingAndGivesTheSameResult) {
  node_ptr e = op(XOR, x, y);
  unset_enable_sexp2bdd_caching(opts);
  add_handle first = BddEnc_expr_to_add(enc, e, Nil);
  EXPECT_FALSE(cached(in_context(e)));
  add_handle second = BddEnc_expr_to_add(enc, e, Nil);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(cached(in_context(e)));
  set_enable_sexp2bdd_caching(opts);
  add_handle third = BddEnc_expr_to_add(enc, e, Nil);
  EXPECT_TRUE(cached(in_context(e)));
  EXPECT_EQ(third, first);
  for (add_handle h : {first, second, third}) add_free(dd, h);
}

// Removing a layer forgets exactly the evaluations over its symbols; a
// constant declared by two layers stays encoded until both are gone.
TEST_F(BddEncEvalTest, RemovingALayerForgetsWhatDependsOnIt) {
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_DEFAULT);
  node_ptr z = var("z"), dz = var("dz");
  SymbLayer_declare_input_var(extra, z, boolean());
  SymbLayer_declare_define(extra, dz, Nil, op(AND, z, x));
  SymbLayer_declare_constant(extra, atom("v1"));
  commit("extra");
  const std::vector<node_ptr> kept = {op(AND, x, y), op(EQUAL, s, atom("v2"))};
  // v1 is declared by the removed layer too.
  const std::vector<node_ptr> gone = {op(OR, z, y), op(NOT, dz), op(EQUAL, s, atom("v1"))};
  for (node_ptr e : kept) EXPECT_EQ(report_of(e), "");
  for (node_ptr e : gone) EXPECT_EQ(report_of(e), "");
  EXPECT_TRUE(cached(z));
  EXPECT_TRUE(cached(dz));
  remove("extra");
  for (node_ptr e : kept) EXPECT_TRUE(cached(in_context(e)));
  for (node_ptr e : gone) EXPECT_FALSE(cached(in_context(e)));
  EXPECT_FALSE(cached(z));
  EXPECT_FALSE(cached(dz));
  EXPECT_TRUE(BddEncCache_is_constant_encoded(enc->cache, atom("v1")));
  EXPECT_FALSE(BddEncCache_is_boolean_var_encoded(enc->cache, z));
  EXPECT_TRUE(BddEncCache_is_boolean_var_encoded(enc->cache, next(x)));

  BddEnc_clean_evaluation_cache(enc);
  for (node_ptr e : kept) EXPECT_FALSE(cached(in_context(e)));
}

// A layer leaves while its check is released, where running out of memory
// could only end the process: without the memory to find the evaluations
// over its symbols (the members of their dependencies are read in blocks
// of half a mebibyte), every evaluation is forgotten instead.
TEST_F(BddEncEvalTest, RemovingALayerWithoutMemoryForgetsEveryEvaluation) {
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_DEFAULT);
  node_ptr z = var("z");
  SymbLayer_declare_input_var(extra, z, boolean());
  commit("extra");
  const std::vector<node_ptr> all = {op(AND, x, y), op(OR, z, y)};
  for (node_ptr e : all) EXPECT_EQ(report_of(e), "");
  {
    AllocationLimit limit(64 * 1024);
    remove("extra");
  }
  for (node_ptr e : all) EXPECT_FALSE(cached(in_context(e)));
  EXPECT_EQ(report_of(op(AND, x, y)), "");
  EXPECT_TRUE(cached(in_context(op(AND, x, y))));
}

// An evaluation kept by a short cut may name a symbol that is declared
// nowhere; forgetting a layer drops it instead of ending the process.
TEST_F(BddEncEvalTest, RemovingALayerSurvivesEvaluationsOverUndeclaredNames) {
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_input_var(extra, var("z"), boolean());
  commit("extra");
  node_ptr e = op(AND, var("nowhere"), F());
  EXPECT_EQ(leaf_of(e), F());
  EXPECT_TRUE(cached(in_context(e)));
  remove("extra");
  EXPECT_FALSE(cached(in_context(e)));
}

// Failure leaves pass through evaluation and are reported where a single
// ADD is asked for, each time until the ADD has passed the check.
TEST_F(BddEncEvalTest, FailureLeavesAreReportedByExprToAdd) {
  node_ptr failure =
      ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 7);
  node_ptr partial = op(CASE, op(COLON, x, T()), failure);
  EXPECT_EQ(report_of(partial), "");
  for (int attempt = 0; attempt < 2; ++attempt) {
    add_handle a = nullptr;
    EXPECT_TRUE(reports([&] { a = BddEnc_expr_to_add(enc, partial, Nil); }));
    EXPECT_NE(errors().find("case conditions are not exhaustive"), std::string::npos);
    EXPECT_EQ(a, nullptr);
  }
  add_handle total = BddEnc_expr_to_add(enc, op(CASE, op(COLON, x, T()), F()), Nil);
  EXPECT_EQ(enc->failure_checked.count(total), 1u);
  add_free(dd, total);
}

TEST_F(BddEncEvalTest, ConstantCountsAndUndeclaredVariables) {
  BddEncCache_ptr cache = enc->cache;
  node_ptr c = atom("v2");
  add_handle leaf = add_leaf(dd, c);
  BddEncCache_new_constant(cache, c, leaf);  // a second declaring layer
  BddEncCache_remove_constant(cache, c);
  EXPECT_TRUE(BddEncCache_is_constant_encoded(cache, c));
  BddEncCache_remove_constant(cache, c);
  EXPECT_FALSE(BddEncCache_is_constant_encoded(cache, c));
  EXPECT_EQ(BddEncCache_lookup_constant(cache, c), nullptr);
  errors();
  EXPECT_TRUE(reports([&] { BddEncCache_new_boolean_var(cache, var("nowhere"), leaf); }));
  EXPECT_NE(errors().find("BddEncCache: trying to encode a new var not previously declared\n"), std::string::npos);
  add_free(dd, leaf);
}

// Comparing a scalar with a constant reads the constant's paths in the
// scalar's ADD: the result is the ADD that comparing leaf by leaf gives,
// for every value, either side, either operator, the next copy, after the
// order changed under the kept paths, and with a failure leaf in the ADD.
TEST_F(BddEncEvalTest, ComparisonsWithAConstantGiveTheLeafByLeafResult) {
  node_ptr e = var("e");
  const std::vector<node_ptr> vs = values(13, "w");
  SymbLayer_ptr wide = SymbTable_create_layer(st, "wide", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(wide, e, enumeration(vs));
  for (node_ptr v : vs) SymbLayer_declare_constant(wide, v);
  commit("wide");
  node_ptr failure =
      ErrorMgr_failure_make(errmgr, "case conditions are not exhaustive", FAILURE_CASE_NOT_EXHAUSTIVE, 7);
  node_ptr partial = op(CASE, op(COLON, x, e), failure);
  auto check_all = [&](int round) {
    for (node_ptr scalar : {e, next(e), partial}) {
      AddArray_ptr whole = BddEnc_expr_to_addarray(enc, scalar, Nil);
      add_handle f = AddArray_get_n(whole, 0);
      for (node_ptr v : vs) {
        add_handle c = add_leaf(dd, v);
        for (int kind : {EQUAL, NOTEQUAL}) {
          add_handle expected = add_apply(dd, kind == EQUAL ? node_equal : node_not_equal, f, c);
          for (node_ptr expr : {op(kind, scalar, v), op(kind, v, scalar)}) {
            AddArray_ptr got = BddEnc_expr_to_addarray(enc, expr, Nil);
            EXPECT_EQ(AddArray_get_n(got, 0), expected) << "round " << round << ", " << node_get_type(scalar);
            AddArray_destroy(dd, got);
          }
          add_free(dd, expected);
        }
        add_free(dd, c);
      }
      AddArray_destroy(dd, whole);
    }
  };
  check_all(0);
  EXPECT_FALSE(enc->leaf_paths.empty());
  dd_reorder(dd, StringConvertToDynOrderType("random"), 0);
  BddEnc_clean_evaluation_cache(enc);
  check_all(1);
}

// Comparisons that read a large range are built over its bits: each gives
// the diagram the value by value comparison gives, for equalities and
// orders either way round, constants in and out of the range, the next
// copy, a small range beside a large one, sums, differences and lower
// bounds above and below 0, before and after the order changed.
TEST_F(BddEncEvalTest, ComparisonsOfLargeRangesGiveTheValueByValueResult) {
  node_ptr a = var("a"), b = var("b"), c = var("c"), d = var("d"), r = var("r");
  SymbLayer_ptr wide = SymbTable_create_layer(st, "wide", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(wide, a, SymbType_create_range(env, 0, 4999));
  SymbLayer_declare_state_var(wide, b, SymbType_create_range(env, 3, 6002));
  SymbLayer_declare_input_var(wide, c, SymbType_create_range(env, 0, 4095));
  SymbLayer_declare_state_var(wide, d, SymbType_create_range(env, -5000, -3));
  SymbLayer_declare_state_var(wide, r, SymbType_create_range(env, 0, 9));
  commit("wide");
  auto value_of = [&](node_ptr e) {
    AddArray_ptr whole = BddEnc_expr_to_addarray(enc, e, Nil);
    add_handle f = add_dup(AddArray_get_n(whole, 0));
    AddArray_destroy(dd, whole);
    return f;
  };
  struct Case {
    int kind;
    node_ptr left, right;
    std::vector<node_ptr> summed;  // the operands of the left side's sum or difference, when given
  };
  const std::vector<Case> cases = {
      {EQUAL, a, b, {}},
      {NOTEQUAL, b, a, {}},
      {LT, a, b, {}},
      {LE, b, a, {}},
      {GT, a, num(17), {}},
      {GE, num(4321), b, {}},
      {EQUAL, a, num(9000), {}},
      {LT, c, num(2), {}},
      {EQUAL, next(a), b, {}},
      {GT, next(b), next(a), {}},
      {EQUAL, r, a, {}},
      {LE, a, r, {}},
      {EQUAL, op(PLUS, a, r), num(4000), {a, r}},
      {GT, op(PLUS, r, c), num(4100), {r, c}},
      {LT, op(PLUS, c, num(3)), a, {c, num(3)}},
      {LT, d, num(-17), {}},
      {GE, a, d, {}},
      {EQUAL, d, num(5), {}},
      {NOTEQUAL, next(d), b, {}},
      {EQUAL, op(PLUS, d, r), num(-4000), {d, r}},
      {EQUAL, op(MINUS, a, r), num(-7), {a, r}},
      {GE, op(MINUS, d, r), a, {d, r}},
      {LT, op(MINUS, num(9), c), next(r), {num(9), c}},
  };
  auto check_all = [&](int round) {
    for (const Case& k : cases) {
      SCOPED_TRACE("round " + std::to_string(round) + ", case " + std::to_string(&k - cases.data()));
      add_handle l = nullptr;
      if (k.summed.empty()) {
        l = value_of(k.left);
      } else {
        add_handle x = value_of(k.summed[0]), y = value_of(k.summed[1]);
        l = add_apply(dd, node_get_type(k.left) == PLUS ? node_plus : node_minus, x, y);
        add_free(dd, x);
        add_free(dd, y);
      }
      add_handle rv = value_of(k.right);
      static const DdLeafOp kOps[] = {node_lt, node_gt, node_le, node_ge};
      const DdLeafOp leaf_op = k.kind == EQUAL ? node_equal : k.kind == NOTEQUAL ? node_not_equal : kOps[k.kind - LT];
      add_handle expected = add_isleaf(l) || add_isleaf(rv) ? add_apply(dd, leaf_op, l, rv)
                                                            : AddArray_integer_compare(dd, leaf_op, l, rv);
      add_handle got = value_of(op(k.kind, k.left, k.right));
      EXPECT_EQ(got, expected);
      for (add_handle h : {l, rv, expected, got}) add_free(dd, h);
    }
  };
  check_all(0);
  dd_reorder(dd, StringConvertToDynOrderType("random"), 0);
  BddEnc_clean_evaluation_cache(enc);
  check_all(1);
}

}  // namespace
