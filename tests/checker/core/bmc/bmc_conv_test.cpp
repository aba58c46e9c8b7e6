// Conversions between booleanised expressions and BEs: the cache and its
// life, constant conditions, next of frozen variables, timed
// sub-expressions, the errors (which leave nothing cached), BEs read back as
// temporal formulas, and BE models read as symbolic assignments.
#include <set>

#include "bmc_fixture.h"
#include "checker/core/enc/bool/BitValues.h"
#include "checker/core/wff/wff.h"

namespace {

class BmcConvTest : public BmcTest {
 protected:
  void SetUp() override {
    BmcTest::SetUp();
    a = state_var("a");
    b = state_var("b");
    c = state_var("c");
    f = frozen_var("f");
    i = input_var("i");
    x = state_var("x", enumeration(3));
    be_encode();
    errors();  // the encodings' warnings
  }
  node_ptr failure(FailureKind kind) { return ErrorMgr_failure_make(errmgr, "case", kind, 7); }
  node_ptr case_of(node_ptr cond, node_ptr value, node_ptr rest) { return op(CASE, op(COLON, cond, value), rest); }
  node_ptr attime(node_ptr e, int t) { return op(ATTIME, e, num(t)); }
  // The conversion inside a protected region: null when a report ended it.
  be_ptr conv_or_null(node_ptr e) {
    be_ptr r = nullptr;
    if (reports([&] { r = conv(e); })) return nullptr;
    return r;
  }
  int lit(node_ptr name, int t, bool positive) {
    int l = Be_BeIndex2BeLiteral(be, Be_Var2Index(be, t < 0 ? untimed(name) : timed(name, t)));
    return positive ? l : Be_BeLiteral_Negate(be, l);
  }
  std::vector<node_ptr> and_list(node_ptr l) {
    std::vector<node_ptr> out;
    for (; l != Nil; l = cdr(l)) {
      EXPECT_EQ(node_get_type(l), AND);
      out.push_back(car(l));
    }
    return out;
  }

  node_ptr a = Nil, b = Nil, c = Nil, f = Nil, i = Nil, x = Nil;
};

TEST_F(BmcConvTest, ConnectivesMapToTheirBeOperators) {
  be_ptr A = untimed(a), B = untimed(b);
  struct Case {
    int kind;
    be_ptr expected;
  } cases[] = {
      {ASSIGN, Be_Iff(be, A, B)},      {IFF, Be_Iff(be, A, B)},  {EQUAL, Be_Iff(be, A, B)},
      {AND, Be_And(be, A, B)},         {CONS, Be_And(be, A, B)}, {OR, Be_Or(be, A, B)},
      {IMPLIES, Be_Implies(be, A, B)}, {XOR, Be_Xor(be, A, B)},  {XNOR, Be_Not(be, Be_Xor(be, A, B))},
  };
  for (const Case& k : cases) EXPECT_EQ(conv(op(k.kind, a, b)), k.expected) << "kind " << k.kind;
  EXPECT_EQ(conv(op(NOT, a)), Be_Not(be, A));
  EXPECT_EQ(conv(T()), Be_Truth(be));
  EXPECT_EQ(conv(F()), Be_Falsity(be));
  EXPECT_EQ(conv(num(1)), Be_Truth(be));
  EXPECT_EQ(conv(num(0)), Be_Falsity(be));
  EXPECT_EQ(conv(Nil), Be_Truth(be));
  // A cons list ending in Nil is the conjunction of its elements.
  EXPECT_EQ(conv(op(CONS, a, op(CONS, b, Nil))), Be_And(be, A, B));
  EXPECT_EQ(errors(), "");
}

TEST_F(BmcConvTest, SameExpressionTwiceGivesTheIdenticalBeFromTheCache) {
  node_ptr e = conj(a, disj(b, neg(next(c))));
  EXPECT_EQ(cache_size(), 0);
  be_ptr first = conv(e);
  const int cached = cache_size();
  EXPECT_GE(cached, 5);  // the expression and each of its sub-expressions
  EXPECT_EQ(conv(e), first);
  EXPECT_EQ(cache_size(), cached);
  EXPECT_EQ(first, Be_And(be, untimed(a), Be_Or(be, untimed(b), Be_Not(be, untimed(next(c))))));
}

TEST_F(BmcConvTest, RemovingALayerEmptiesTheCache) {
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
  node_ptr y = var("y");
  SymbLayer_declare_state_var(extra, y, boolean());
  for (BaseEnc_ptr e : {BASE_ENC(bool_enc), BASE_ENC(enc), BASE_ENC(be_enc)}) BaseEnc_commit_layer(e, "extra");
  conv(conj(a, y));
  conv(disj(a, b));
  EXPECT_GT(cache_size(), 0);
  for (BaseEnc_ptr e : {BASE_ENC(be_enc), BASE_ENC(enc), BASE_ENC(bool_enc)}) BaseEnc_remove_layer(e, "extra");
  SymbTable_remove_layer(st, extra);
  EXPECT_EQ(cache_size(), 0);
  // Conversions go on over what is left.
  EXPECT_EQ(conv(disj(a, b)), Be_Or(be, untimed(a), untimed(b)));
}

TEST_F(BmcConvTest, ConstantCaseConditionsChooseTheirBranch) {
  // A true first condition: the first value, and the rest is not looked at
  // (its failure would warn).
  EXPECT_EQ(conv(case_of(T(), a, case_of(b, c, failure(FAILURE_CASE_NOT_EXHAUSTIVE)))), untimed(a));
  EXPECT_EQ(conv(ite(num(1), b, c)), untimed(b));
  EXPECT_EQ(conv(case_of(F(), a, case_of(T(), b, failure(FAILURE_CASE_NOT_EXHAUSTIVE)))), untimed(b));
  EXPECT_EQ(errors(), "");
  // Otherwise an if-then-else, and a failure at the end reads as TRUE after
  // its warning.
  EXPECT_EQ(conv(ite(a, b, c)), Be_Ite(be, untimed(a), untimed(b), untimed(c)));
  EXPECT_EQ(conv(case_of(a, b, failure(FAILURE_CASE_NOT_EXHAUSTIVE))),
            Be_Ite(be, untimed(a), untimed(b), Be_Truth(be)));
  EXPECT_NE(errors().find("Warning: at line 7 CASE expression might contain not exhaustive conditions."),
            std::string::npos);
}

TEST_F(BmcConvTest, FailureNodesWarnAndReadAsTrue) {
  struct Case {
    FailureKind kind;
    const char* warning;
  } cases[] = {
      {FAILURE_DIV_BY_ZERO, "Warning: at line 7 expression might contain a division by zero."},
      {FAILURE_CASE_NOT_EXHAUSTIVE, "Warning: at line 7 CASE expression might contain not exhaustive"},
      {FAILURE_ARRAY_OUT_OF_BOUNDS, "Warning: at line 7 expression might result in array subscripting out of bounds."},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(conv(failure(k.kind)), Be_Truth(be));
    EXPECT_NE(errors().find(k.warning), std::string::npos) << k.warning;
    // Under an ATTIME too.
    EXPECT_EQ(conv(attime(conj(a, failure(k.kind)), 1)), timed(a, 1));
    EXPECT_NE(errors().find(k.warning), std::string::npos) << k.warning;
  }
  // Any other kind is fatal, reported at the node's line.
  EXPECT_EQ(conv_or_null(failure(FAILURE_UNSPECIFIED)), nullptr);
  EXPECT_NE(errors().find("line 7: case"), std::string::npos);
}

TEST_F(BmcConvTest, NextOfAFrozenVariableIsTheVariable) {
  EXPECT_EQ(conv(next(f)), untimed(f));
  EXPECT_EQ(conv(next(a)), untimed(next(a)));
  EXPECT_NE(conv(next(a)), untimed(a));
  EXPECT_EQ(conv(eq(next(f), f)), Be_Truth(be));
}

TEST_F(BmcConvTest, TimedSubExpressionsTakeTheirTime) {
  // Current-state and input variables at the time, frozen ones shared.
  EXPECT_EQ(conv(attime(conj(a, disj(i, f)), 2)), Be_And(be, timed(a, 2), Be_Or(be, timed(i, 2), untimed(f))));
  // A next-state variable under an ATTIME stays untimed.
  EXPECT_EQ(conv(attime(next(a), 3)), untimed(next(a)));
  // Constant conditions choose their branch there too.
  EXPECT_EQ(conv(attime(case_of(F(), a, case_of(T(), b, failure(FAILURE_CASE_NOT_EXHAUSTIVE))), 1)), timed(b, 1));
  EXPECT_EQ(conv(attime(ite(b, a, c), 1)), Be_Ite(be, timed(b, 1), timed(a, 1), timed(c, 1)));
  EXPECT_EQ(conv(conj(a, attime(a, 0))), Be_And(be, untimed(a), timed(a, 0)));
  EXPECT_EQ(errors(), "");
}

TEST_F(BmcConvTest, ErrorsReportAndLeaveNothingCached) {
  node_ptr bit_of_x = BoolEnc_make_var_bit(bool_enc, x, 0);
  const std::string plus = std::to_string(PLUS);
  struct Case {
    node_ptr e;
    std::string message;
  } cases[] = {
      {atom("a"), "Not DOT node as variable has been found!"},
      {op(UNSIGNED_WORD, op(CONS, a, Nil), num(1)), "Words cannot be met in boolean expressions!"},
      {num(2), "bmc_conv_bexp2be_recur: Unexpected number value [2]"},
      {op(PLUS, a, b), "bmc_conv_bexp2be_recur: Unexpected case value. Node type = " + plus},
      {attime(num(3), 1), "bmc_apply_time_on_expr: Unexpected number value [3]"},
      {attime(attime(a, 1), 2), "bmc_apply_time_on_expr: Unexpected case value. Node type = 124"},
      {attime(op(PLUS, a, b), 2), "bmc_apply_time_on_expr: Unexpected case value. Node type = " + plus},
      {next(i), "bmc_conv_bexp2be_recur: the variable has no BE variable"},
  };
  conv(disj(a, b));
  const int before = cache_size();
  for (const Case& k : cases) {
    // The failing part comes last, after sub-expressions that convert.
    node_ptr e = conj(k.e, conj(disj(c, bit_of_x), neg(c)));
    EXPECT_EQ(conv_or_null(e), nullptr) << k.message;
    const std::string text = errors();
    EXPECT_NE(text.find("*** internal error ***"), std::string::npos) << k.message;
    EXPECT_NE(text.find(k.message), std::string::npos) << text;
    EXPECT_EQ(cache_size(), before) << k.message;
  }
  // The unexpected node is printed before the report.
  EXPECT_EQ(conv_or_null(op(PLUS, a, b)), nullptr);
  const std::string printed = errors();
  EXPECT_NE(printed.find("(PLUS (DOT  Nil (ATOM a))"), std::string::npos) << printed;
}

TEST_F(BmcConvTest, ListsKeepTheirOrder) {
  EXPECT_EQ(Bmc_Conv_BexpList2BeList(be_enc, Nil), Nil);
  node_ptr list = Bmc_Conv_BexpList2BeList(be_enc, op(CONS, a, op(CONS, neg(b), op(CONS, T(), Nil))));
  ASSERT_EQ(llength(list), 3);
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(list)), untimed(a));
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(cdr(list))), Be_Not(be, untimed(b)));
  EXPECT_EQ(reinterpret_cast<be_ptr>(car(cdr(cdr(list)))), Be_Truth(be));
}

TEST_F(BmcConvTest, BesReadBackAsTemporalFormulas) {
  NodeMgr_ptr n = nodes;
  EXPECT_EQ(Bmc_Conv_Be2Bexp(be_enc, timed(a, 2)), Wff_make_opnext(n, Wff_make_opnext(n, a)));
  EXPECT_EQ(Bmc_Conv_Be2Bexp(be_enc, timed(a, 0)), a);
  // Untimed and frozen variables count as time 0.
  EXPECT_EQ(Bmc_Conv_Be2Bexp(be_enc, untimed(b)), b);
  EXPECT_EQ(Bmc_Conv_Be2Bexp(be_enc, timed(f, 4)), f);
  EXPECT_EQ(Bmc_Conv_Be2Bexp(be_enc, Be_Not(be, timed(i, 1))), Wff_make_not(n, Wff_make_opnext(n, i)));
  EXPECT_EQ(Bmc_Conv_Be2Bexp(be_enc, Be_Truth(be)), Wff_make_truth(n));
  EXPECT_EQ(Bmc_Conv_Be2Bexp(be_enc, Be_Falsity(be)), Wff_make_falsity(n));

  // A negated AND: NOT(AND(left, right)) over the circuit's operands.
  node_ptr r = Bmc_Conv_Be2Bexp(be_enc, Be_Not(be, Be_And(be, timed(a, 0), timed(b, 1))));
  ASSERT_EQ(node_get_type(r), NOT);
  ASSERT_EQ(node_get_type(car(r)), AND);
  std::set<node_ptr> operands{car(car(r)), cdr(car(r))};
  EXPECT_EQ(operands, (std::set<node_ptr>{a, Wff_make_opnext(n, b)}));

  // Equivalences and if-then-else vertices (every CASE leaves one) read
  // back to equivalent formulas.
  be_ptr ite_be = Be_Ite(be, timed(a, 0), Be_Iff(be, timed(b, 1), timed(c, 0)), timed(c, 2));
  node_ptr back = Bmc_Conv_Be2Bexp(be_enc, ite_be);
  for (unsigned m = 0; m < 16; ++m) {
    auto values = [&](node_ptr name, int t) {
      if (name == a) return (m & 1) != 0;
      if (name == b) return (m & 2) != 0;
      return t == 0 ? (m & 4) != 0 : (m & 8) != 0;
    };
    EXPECT_EQ(eval_ltl(back, values), eval_be(ite_be, values)) << m;
  }
}

TEST_F(BmcConvTest, BeModelsReadAsAssignmentsPerTime) {
  Slist_ptr model = Slist_create();
  // Pushed at the front: the list reads in the order opposite to this.
  for (int l :
       {lit(a, 0, true), lit(b, 0, false), lit(a, 1, false), lit(i, 0, true), lit(f, -1, false), lit(a, 5, true)}) {
    Slist_push(model, reinterpret_cast<void*>(static_cast<intptr_t>(l)));
  }
  node_ptr frozen = Nil;
  array_t* states = nullptr;
  array_t* inputs = nullptr;
  Bmc_Conv_get_BeModel2SymbModel(be_enc, model, 1, false, &frozen, &states, &inputs);
  ASSERT_EQ(array_n(states), 2);
  ASSERT_EQ(array_n(inputs), 2);
  // Each literal is prepended to its list: the list is in model order.
  EXPECT_EQ(and_list(array_fetch(node_ptr, states, 0)), (std::vector<node_ptr>{a, neg(b)}));
  EXPECT_EQ(and_list(array_fetch(node_ptr, states, 1)), (std::vector<node_ptr>{neg(a)}));
  EXPECT_EQ(and_list(array_fetch(node_ptr, inputs, 0)), (std::vector<node_ptr>{i}));
  EXPECT_EQ(array_fetch(node_ptr, inputs, 1), Nil);
  EXPECT_EQ(and_list(frozen), (std::vector<node_ptr>{neg(f)}));  // a at time 5 is beyond the bound
  array_free(states);
  array_free(inputs);
  Slist_destroy(model);

  // As scalars: the bits of x decode to its value, other literals become
  // equalities with TRUE or FALSE. Every legal pattern of x's bits gives a
  // distinct value.
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, x);
  ASSERT_EQ(NodeList_get_length(bits), 2);
  node_ptr hi = (node_ptr)NodeList_get_elem_at(bits, NodeList_get_first_iter(bits));
  node_ptr lo = (node_ptr)NodeList_get_elem_at(bits, ListIter_get_next(NodeList_get_first_iter(bits)));
  NodeList_destroy(bits);
  std::set<node_ptr> decoded;
  for (int pattern = 0; pattern < 4; ++pattern) {
    BitValues_ptr probe = BitValues_create(bool_enc, x);
    BitValues_set(probe, BoolEnc_get_index_from_bit(bool_enc, hi), (pattern >> 1) & 1);
    BitValues_set(probe, BoolEnc_get_index_from_bit(bool_enc, lo), pattern & 1);
    node_ptr expected = BoolEnc_get_value_from_var_bits(bool_enc, probe);
    BitValues_destroy(probe);
    if (expected == Nil) continue;
    Slist_ptr m = Slist_create();
    for (int l : {lit(hi, 0, (pattern & 2) != 0), lit(a, 0, false), lit(lo, 0, (pattern & 1) != 0)}) {
      Slist_push(m, reinterpret_cast<void*>(static_cast<intptr_t>(l)));
    }
    Bmc_Conv_get_BeModel2SymbModel(be_enc, m, 0, true, &frozen, &states, &inputs);
    EXPECT_EQ(and_list(array_fetch(node_ptr, states, 0)), (std::vector<node_ptr>{eq(x, expected), eq(a, F())}));
    decoded.insert(expected);
    EXPECT_EQ(frozen, Nil);
    array_free(states);
    array_free(inputs);
    Slist_destroy(m);
  }
  EXPECT_EQ(decoded, (std::set<node_ptr>{num(0), num(1), num(2)}));
}

}  // namespace
