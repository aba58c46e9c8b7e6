// Booleanisation of names, connectives, temporal and timed expressions,
// assignments, the list form and the cache.
#include <functional>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated and not freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "beval_fixture.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/utils/utils.h"

namespace {

class BEvalCoreTest : public BEvalTest {
 protected:
  void SetUp() override {
    BEvalTest::SetUp();
    build(
        "MODULE sub(p)\n"
        "VAR v : boolean;\n"
        "DEFINE dv := v & p;\n"
        "MODULE main\n"
        "VAR a : boolean; b : boolean; e : {r, g, y}; x : 0..3; z : 0..3; w : unsigned word[3];\n"
        "  arr : array 0..1 of boolean;\n"
        "  m : sub(a);\n"
        "DEFINE d := a | b;\n");
    a = name("a");
    b = name("b");
    x = name("x");
    z = name("z");
  }
  node_ptr next(node_ptr n) { return node(NEXT, n); }
  node_ptr at(node_ptr n, int t) { return ExprMgr_attime(em, n, t, nullptr); }
  // The ATTIME leaves of an expression, as text.
  std::set<std::string> timed_leaves(node_ptr n) {
    std::set<std::string> out;
    std::function<void(node_ptr)> walk = [&](node_ptr p) {
      if (p == Nil) return;
      if (node_get_type(p) == ATTIME) {
        out.insert(text_of(p));
        return;
      }
      if (node_get_type(p) == NUMBER || node_get_type(p) == ATOM) return;
      walk(car(p));
      walk(cdr(p));
    };
    walk(n);
    return out;
  }
  node_ptr a = nullptr, b = nullptr, x = nullptr, z = nullptr;
};

TEST_F(BEvalCoreTest, SameExpressionTwiceGivesTheIdenticalNode) {
  node_ptr e = expr("(e = r | x < 2) & a");
  node_ptr first = beval(e);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(beval(e), first);
  EXPECT_EQ(Compile_detexpr2bexpr(enc, e), first);
  // Removing a symbol empties the table's caches (a top-level expression
  // without a layer is kept under e for no layer and no next; under a
  // context under CONTEXT(CONTEXT(context, e), 0) in "cbeh"); the result
  // is made again, equal, and kept again.
  EXPECT_EQ(Compile_bexpr_memo(st, nullptr, e), first);
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(extra, name("q"), SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbTable_remove_layer(st, extra);
  EXPECT_EQ(Compile_bexpr_memo(st, nullptr, e), nullptr);
  EXPECT_EQ(beval(e), first);
  EXPECT_EQ(Compile_bexpr_memo(st, nullptr, e), first);
}

// An expression of boolean names under the connectives, with definitions
// and next, booleanises to the same node with and without types; a
// removal empties the memo between the two, so that each is made afresh.
TEST_F(BEvalCoreTest, BooleanOnlyExpressionsNeedNoTypes) {
  const char* texts[] = {"a & b",
                         "!(a & !d) & next(b)",
                         "(a -> b) | (a xor d)",
                         "(a xnor b) & (a <-> !d)",
                         "a = d & next(a) != b",
                         "m.dv & !m.dv | TRUE",
                         "(a & b) & (a & b) & !(a & b) & FALSE",
                         "next(!(a & d) & m.v)"};
  std::vector<node_ptr> exprs;
  for (const char* t : texts) exprs.push_back(expr(t));
  exprs.push_back(node(EQDEF, next(a), expr("b & !d")));
  exprs.push_back(node(EQDEF, node(SMALLINIT, a), expr("!b")));
  for (node_ptr e : exprs) {
    node_ptr typed = beval(e);
    ASSERT_NE(typed, nullptr) << text_of(e);
    SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
    SymbLayer_declare_state_var(extra, name("q"), SymbType_create(env, TAG_BOOLEAN, Nil));
    SymbTable_remove_layer(st, extra);
    ASSERT_EQ(Compile_bexpr_memo(st, nullptr, e), nullptr);
    node_ptr untyped = Nil;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { untyped = Compile_expr2bexpr_boolean(enc, nullptr, e); })) << err_text();
    EXPECT_EQ(untyped, typed) << text_of(e);
  }
}

// The bytes the heap holds now.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The results without a context are kept in room made at the first
// question for an entry per symbol; the table of results under next,
// which in a circuit holds the names of its latches, gets no such room.
TEST_F(BEvalCoreTest, TheResultsUnderNextGetNoRoomForEverySymbol) {
  SymbLayer_ptr wide = SymbTable_create_layer(st, "wide", SYMB_LAYER_POS_BOTTOM);
  for (int i = 0; i < 20000; ++i) SymbLayer_declare_define(wide, name(("g" + std::to_string(i)).c_str()), Nil, a);
  ASSERT_NE(beval(expr("a & !b")), nullptr);
  const std::size_t before = heap_in_use();
  EXPECT_EQ(beval(next(b)), next(b));
  // Room for 25,000 entries would be a megabyte.
  EXPECT_LT(heap_in_use(), before + 256 * 1024);
}

TEST_F(BEvalCoreTest, NamesDefinesParametersAndNext) {
  EXPECT_EQ(beval(a), a);
  EXPECT_EQ(beval(next(b)), next(b));
  EXPECT_EQ(beval(next(next(b))), next(b));  // the flag is set, not counted
  EXPECT_EQ(text_of(beval(expr("d"))), "(a | b)");
  EXPECT_EQ(text_of(beval(next(expr("d")))), "(next(a) | next(b))");
  EXPECT_EQ(text_of(beval(expr("m.dv"))), "(m.v & a)");  // the parameter p is a
  node_ptr word = beval(name("w"));
  ASSERT_EQ(node_get_type(word), UNSIGNED_WORD);
  node_ptr next_word = beval(next(name("w")));
  ASSERT_EQ(word_bits(next_word).size(), 3u);
  for (size_t i = 0; i < 3; i++) EXPECT_EQ(word_bits(next_word)[i], next(word_bits(word)[i]));
}

TEST_F(BEvalCoreTest, ArrayElementsAndIndexedAccess) {
  node_ptr element = node(ARRAY, name("arr"), number(1));
  EXPECT_EQ(beval(element), element);
  // An index that is not a constant is flattened into a choice of elements.
  node_ptr indexed = node(ARRAY, name("arr"), x);
  node_ptr r = beval(indexed);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, beval(Compile_FlattenSexp(st, indexed, Nil)));
  EXPECT_NE(text_of(r).find("arr[1]"), std::string::npos) << text_of(r);
}

TEST_F(BEvalCoreTest, PredicateNormalisationWhenAsked) {
  node_ptr e = expr("case a : x; TRUE : z; esac = 2");
  node_ptr plain = beval(e);
  set_boolconv_uses_prednorm(opts);
  SymbTable_remove_layer(st, SymbTable_create_layer(st, "flush", SYMB_LAYER_POS_BOTTOM));
  node_ptr normalised = beval(e);
  unset_boolconv_uses_prednorm(opts);
  ASSERT_NE(normalised, nullptr);
  // Both are the same function of the bits: the normaliser only moves the
  // case above the equality, which the booleaniser does anyway.
  EXPECT_EQ(normalised, plain);
}

TEST_F(BEvalCoreTest, PropertiesInAContextAreBooleanisedThereWithoutTheWrapper) {
  node_ptr m = name("m");
  EXPECT_EQ(beval(node(SPEC, node(CONTEXT, m, atom_named("v")))), name("m.v"));
  EXPECT_EQ(beval(node(INVARSPEC, b)), b);
  // A define of the instance: its flattened body is taken as it is, not
  // qualified with the context a second time.
  EXPECT_EQ(text_of(beval(node(LTLSPEC, node(CONTEXT, m, atom_named("dv"))))), "(m.v & a)");
  // Temporal operators are rebuilt over their booleanised operands.
  EXPECT_EQ(beval(node(AG, expr("d"))), node(AG, beval(expr("d"))));
  node_ptr until = node(UNTIL, a, node(CONTEXT, m, atom_named("v")));
  EXPECT_EQ(beval(until), node(UNTIL, a, name("m.v")));
}

TEST_F(BEvalCoreTest, TimedExpressionsPushTheTimeToTheNames) {
  EXPECT_EQ(beval(at(b, 3)), at(b, 3));
  EXPECT_EQ(beval(at(next(b), 3)), at(b, 4));
  node_ptr nnf = beval(at(node(NOT, node(AND, a, b)), 2));
  EXPECT_EQ(nnf, ExprMgr_or(em, ExprMgr_not(em, at(a, 2)), ExprMgr_not(em, at(b, 2))));
  // The operand is booleanised without the next flag in force around it.
  EXPECT_EQ(beval(next(at(b, 1))), at(b, 1));
}

TEST_F(BEvalCoreTest, TimedEqualityOfOneVariableComparesItsBitsAcrossTimes) {
  node_ptr eq = beval(node(EQUAL, at(x, 1), at(x, 4)));
  node_ptr expected = T();
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, x);
  ListIter it;
  NODE_LIST_FOREACH(bits, it) {
    node_ptr bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
    expected = ExprMgr_and(em, expected, ExprMgr_iff(em, at(bit, 1), at(bit, 4)));
  }
  NodeList_destroy(bits);
  EXPECT_EQ(eq, expected);
}

// Two different variables are each taken at their own time: before, the
// right variable was never looked at and x was compared with itself.
TEST_F(BEvalCoreTest, TimedEqualityOfTwoVariablesTakesEachAtItsOwnTime) {
  node_ptr eq = beval(node(EQUAL, at(x, 1), at(z, 4)));
  ASSERT_NE(eq, nullptr);
  std::set<std::string> leaves = timed_leaves(eq);
  EXPECT_EQ(leaves.size(), 4u);
  for (const std::string& leaf : leaves) {
    const bool x_at_1 = leaf.rfind("@1{x.", 0) == 0;
    const bool z_at_4 = leaf.rfind("@4{z.", 0) == 0;
    EXPECT_TRUE(x_at_1 || z_at_4) << leaf;
  }
  // Under every assignment of those bits it is true exactly when the two
  // sides have one value: the disjunction of both equal to each value.
  node_ptr by_values = F();
  for (int v = 0; v < 4; v++) {
    by_values =
        ExprMgr_or(em, by_values,
                   ExprMgr_and(em, beval(at(node(EQUAL, x, number(v)), 1)), beval(at(node(EQUAL, z, number(v)), 4))));
  }
  EXPECT_EQ(eq, by_values);
}

TEST_F(BEvalCoreTest, BooleanCaseDropsFalseConditionsAndStopsAtTrue) {
  EXPECT_EQ(beval(node(CASE, node(COLON, T(), a), b)), a);
  EXPECT_EQ(beval(node(CASE, node(COLON, F(), a), node(CASE, node(COLON, b, a), T()))), ExprMgr_ite(em, b, a, T(), st));
  // A case without default keeps its failure node as the last branch.
  node_ptr no_default = expr("case b : a; esac");
  node_ptr r = beval(no_default);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(node_get_type(r) == CASE || node_get_type(r) == IFTHENELSE) << text_of(r);
  EXPECT_TRUE(node_is_failure(cdr(r))) << text_of(r);
}

TEST_F(BEvalCoreTest, SetValuedBooleanAssignmentNeedsADeterminisationLayer) {
  node_ptr assign = node(EQDEF, node(NEXT, a), expr("{0, 1}"));
  std::string report;
  EXPECT_EQ(beval(assign, &report), nullptr);
  EXPECT_NE(report.find("Attempting to booleanize the formula: '"), std::string::npos) << report;
  EXPECT_NE(report.find("Unexpected non-deterministic formula: determinization layer not specified"), std::string::npos)
      << report;

  SymbLayer_ptr det = SymbTable_create_layer(st, "determ", SYMB_LAYER_POS_BOTTOM);
  node_ptr r = beval(assign, nullptr, det);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(node_get_type(r), IFF) << text_of(r);
  EXPECT_EQ(car(r), next(a));
  EXPECT_NE(text_of(r).find("__det_"), std::string::npos) << text_of(r);
  EXPECT_EQ(SymbLayer_get_symbols_num(det), 1);
}

// The cache key names the layer: a result over one layer's "__det_"
// variables was handed out for another layer, whose variables were then
// never declared.
TEST_F(BEvalCoreTest, ResultsWithDeterminisationVariablesAreKeptPerLayer) {
  node_ptr assign = node(EQDEF, node(NEXT, a), expr("{0, 1}"));
  SymbLayer_ptr first = SymbTable_create_layer(st, "determ1", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_ptr second = SymbTable_create_layer(st, "determ2", SYMB_LAYER_POS_BOTTOM);
  node_ptr r1 = beval(assign, nullptr, first);
  node_ptr r2 = beval(assign, nullptr, second);
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  EXPECT_NE(r1, r2);
  EXPECT_EQ(SymbLayer_get_symbols_num(first), 1);
  EXPECT_EQ(SymbLayer_get_symbols_num(second), 1);
  EXPECT_EQ(beval(assign, nullptr, first), r1);
}

TEST_F(BEvalCoreTest, ListFormStopsAtAFalseMember) {
  // A member that cannot be booleanised is never looked at behind FALSE.
  node_ptr list = node(AND, number(5), node(AND, b, F()));
  node_ptr r = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Compile_detexpr2bexpr_list(enc, list); })) << err_text();
  EXPECT_EQ(r, F());
  node_ptr chain = node(CONS, a, node(CONS, expr("d"), Nil));
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, chain), ExprMgr_and(em, a, ExprMgr_or(em, a, b)));
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, next(node(AND, a, b))), ExprMgr_and(em, next(a), next(b)));
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, expr("d")), beval(expr("d")));
  EXPECT_EQ(Compile_detexpr2bexpr_list(enc, Nil), nullptr);
  EXPECT_EQ(Compile_expr2bexpr(enc, nullptr, Nil), nullptr);
}

// An equality reads a value out of range as false, an assignment refuses
// it (a step to a value the variable does not have is no step, and a run
// it blocks would satisfy any contract); both leave the range-check mode
// as the caller had it.
TEST_F(BEvalCoreTest, AssignmentsRefuseOutOfRangeValuesAndKeepTheCallersRangeMode) {
  node_ptr assign = node(EQDEF, next(x), expr("x + 1"));
  node_ptr compare = node(EQUAL, next(x), expr("x + 1"));
  for (bool mode : {false, true}) {
    Utils_set_mode_for_range_check(env, mode);
    SymbTable_remove_layer(
        st, SymbTable_create_layer(st, std::string("flush").append(mode ? "1" : "0").c_str(), SYMB_LAYER_POS_BOTTOM));
    std::string report;
    EXPECT_EQ(beval(assign, &report), nullptr);
    EXPECT_NE(report.find("cannot assign value 4 to variable x"), std::string::npos) << report;
    EXPECT_EQ(MarvoEnv_get_flag(env, "eucrif"), mode);
    EXPECT_NE(beval(compare), nullptr);
    EXPECT_EQ(MarvoEnv_get_flag(env, "eucrif"), mode);
  }
  Utils_set_mode_for_range_check(env, false);
  EXPECT_EQ(beval(node(EQUAL, next(x), number(9))), F());
  std::string report;
  EXPECT_EQ(beval(node(EQDEF, next(x), number(9)), &report), nullptr);
  EXPECT_NE(report.find("cannot assign value 9 to variable x"), std::string::npos) << report;
  EXPECT_FALSE(MarvoEnv_get_flag(env, "eucrif"));
}

TEST_F(BEvalCoreTest, WhatCannotBeBooleanisedIsReported) {
  struct Case {
    node_ptr e;
    const char* message;
  } cases[] = {
      {node(TWODOTS, number(0), number(1)), "Unexpected TWODOTS node"},
      {number(3), "Number can not be casted to boolean"},
      {node(NUMBER_REAL, reinterpret_cast<node_ptr>(UStringMgr_find_string(
                             static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR)), "1.5"))),
       "Real constant cannot be casted to boolean"},
      {node(TIME, Nil), "time can not be casted to boolean"},
      {node(VAR, Nil), "expr2bexpr_recur: type = 141"},
      {name("e"), "Unexpected non boolean variable"},
      {atom_named("r"), "Unexpected data structure"},
      {node(EQDEF, name("d"), a), "Unexpected data structure, variable was expected"},
      {at(number(1), 2), "Number can not be casted to boolean"},
  };
  for (const Case& c : cases) {
    std::string report;
    EXPECT_EQ(beval(c.e, &report), nullptr) << c.message;
    EXPECT_NE(report.find(c.message), std::string::npos) << report;
  }
}

TEST_F(BEvalCoreTest, TheLineCounterComesBack) {
  node_ptr e = expr("x = 2 & a");
  marvo_yylineno = 77;
  beval(e);
  EXPECT_EQ(marvo_yylineno, 77);
  std::string report;
  beval(number(2), &report);
  EXPECT_NE(report, "");
  EXPECT_EQ(marvo_yylineno, 77);
}

}  // namespace
