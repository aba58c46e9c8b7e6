// The search for sub-expressions of a given type, its memo of answers and
// when that memo is forgotten.
#include "tc_fixture.h"

#include "checker/core/compile/type_checking/TypeChecker_private.h"
#include "checker/core/compile/type_checking/type_in_expr_walkers/TypeInExprBase_private.h"
#include "checker/core/utils/assoc.h"

class TypeInExprTest : public TypeCheckTest {
 protected:
  void SetUp() override {
    TypeCheckTest::SetUp();
    declare_model();
    clock = SymbTablePkg_clock_type(env);
  }
  // The core walker of the table's checker.
  TypeInExprCore_TAG* core() {
    MasterNodeWalker_ptr m = type_checker_get_type_in_expr_walkers(tc);
    return reinterpret_cast<TypeInExprCore_TAG*>(MasterNodeWalker_get_walker(m, "Type In Expr Core"));
  }
  bool remembers(node_ptr e) { return find_assoc(core()->memo, e) != nullptr; }

  SymbType_ptr clock = nullptr;
};

TEST_F(TypeInExprTest, TheClockOfAComparisonIsFound) {
  node_ptr e = found("i < clk");
  node_ptr hit = TypeChecker_find_type_in_expr(tc, e, Nil, clock);
  ASSERT_NE(hit, Nil);
  EXPECT_EQ(hit, cdr(e));
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, Nil, Nil, clock), Nil);
  // An undefined name is no clock (the typing of the operators around it
  // reports it) and does not stop the search.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, found("zz < clk"), Nil, clock), found("clk"));
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, found("zz < 3"), Nil, clock), Nil);
  EXPECT_NE(errors().find("undefined identifier 'zz'"), std::string::npos);
}

TEST_F(TypeInExprTest, NegativeAnswersAreRememberedPerWantedType) {
  node_ptr e = found("i + j");
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, clock), Nil);
  EXPECT_TRUE(remembers(e));
  EXPECT_TRUE(remembers(car(e)));
  EXPECT_TRUE(remembers(cdr(e)));
  EXPECT_TRUE(type_in_expr_core_is_marker(reinterpret_cast<TypeInExprBase_ptr>(core()),
                                          static_cast<node_ptr>(find_assoc(core()->memo, e))));
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, clock), Nil);
  // Another wanted type computes afresh.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, SymbTablePkg_integer_type(env)), e);
  EXPECT_FALSE(remembers(car(e)));
}

TEST_F(TypeInExprTest, DefinesAreFoundByTheirOwnTypeOnly) {
  // dc's body is the clock itself; d's body (i + 1) holds no clock.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, found("dc < 3"), Nil, clock), found("dc"));
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, found("d < 3"), Nil, clock), Nil);
}

TEST_F(TypeInExprTest, RedeclaringARemovedSymbolForgetsTheSearches) {
  SymbLayer_ptr scratch = SymbTable_create_layer(st, "scratch", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(scratch, top("t"), simple(TAG_INTEGER));
  node_ptr e = found("t < 3");
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, clock), Nil);
  SymbTable_remove_layer(st, scratch);
  scratch = SymbTable_create_layer(st, "scratch", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(scratch, top("t"), simple(TAG_CLOCK));
  // t is a clock now: a stale negative answer would hide it.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc, e, Nil, clock), car(e));
}
