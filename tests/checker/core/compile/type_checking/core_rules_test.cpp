// Core typing rules beyond the golden table: the options that turn old-style
// errors into warnings, names in contexts, the second memo key of next, the
// array nodes the parser does not build and circuits of conjunctions.
#include "tc_fixture.h"

#include <initializer_list>
#include <iterator>

// Each test starts with the shared model declared, so names such as b, i, x4 and arr resolve
// without further setup.
class CoreRulesTest : public TypeCheckTest {
 protected:
  // The base SetUp runs first because declare_model builds on what it prepares.
  void SetUp() override {
    TypeCheckTest::SetUp();
    declare_model();
  }
};

// The same kind of mismatch is tried under three option settings. Calling errors() returns the
// text collected so far and empties it, so each exact comparison covers only the reports made
// since the previous call.
TEST_F(CoreRulesTest, OldStyleOperandsAreErrorsWarningsOrNothing) {
  node_ptr e = found("b & i");
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, e, Nil));  // forgets the error type
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal operand types of \"&\" : boolean and integer\n");

  set_backward_comp(opts);
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, found("b & x4"), Nil));  // not old style
  // Discards the report about "b & x4"; otherwise it would precede the warning compared below.
  errors();
  // The node refused above is accepted now, which works only because the failure was not kept as
  // its type.
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, e, Nil));
  EXPECT_EQ(type_of(e), "boolean");  // the left operand's type
  EXPECT_EQ(errors(),
            "\nTYPE WARNING file stdin : potentially incorrect operand types of "
            "\"&\" : boolean and integer\n");

  // Uses a new expression: e already has a type, so silence about it would not show that the
  // warning is switched off.
  unset_type_checking_warning_on(opts);
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, found("c & j"), Nil));
  EXPECT_EQ(errors(), "");
}

TEST_F(CoreRulesTest, AnUndefinedNameMetTwiceIsReportedOnce) {
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, found("zz & (b | zz)"), Nil));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : undefined identifier 'zz'\n");
}

TEST_F(CoreRulesTest, NamesAreTypedAndReportedInTheirContext) {
  SymbLayer_declare_state_var(layer, op(DOT, top("m1"), atom("q")), simple(TAG_INTEGER));
  SymbLayer_declare_state_var(layer, op(DOT, top("m1"), atom("p")), simple(TAG_BOOLEAN));
  node_ptr ctx = top("m1");
  // The context can be passed as an argument or wrapped around the expression in a CONTEXT node.
  // Both make q mean m1.q.
  EXPECT_EQ(type_of(found("q + 1"), ctx), "integer");
  EXPECT_EQ(type_of(op(CONTEXT, ctx, found("q + 1"))), "integer");
  // The operand types of a report are those of the context.
  EXPECT_EQ(type_of(found("p & q"), ctx), "error");
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal operand types of \"&\" : boolean and integer\n");
  // A define's body is typed in the define's own context.
  SymbLayer_declare_define(layer, op(DOT, ctx, atom("dd")), ctx, found("q * 2"));
  // No context is passed here, so q in the body resolves to m1.q only through the context stored
  // with the define.
  EXPECT_EQ(type_of(op(DOT, ctx, atom("dd"))), "integer");
}

TEST_F(CoreRulesTest, NextIsMemoisedUnderItsFoundCopyToo) {
  node_ptr x = found("b");
  // NodeMgr_new_node makes a node outside the sharing table, so it is a different pointer from the
  // one op(NEXT, x) gives. Checking the first must also leave a type under the second.
  node_ptr fresh_next = NodeMgr_new_node(nodes, NEXT, x, Nil);
  EXPECT_EQ(type_of(fresh_next), "boolean");
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, fresh_next, Nil));
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, op(NEXT, x), Nil));
  EXPECT_EQ(type_of(found("b -> next(b)")), "boolean");
}

TEST_F(CoreRulesTest, ArrayNodesAndWordArrayAccess) {
  EXPECT_EQ(type_of(op(ARRAY, top("arr"), found("w2"))), "boolean");
  // Word arrays are indexed with READ unless they are expanded.
  node_ptr access = op(ARRAY, top("m"), found("0ud4_1"));
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, access, Nil));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal expression 'm[0ud4_1]'\n");
  set_expand_wordarrays(opts);
  // The access node that just failed is checked again, so the option must take effect without
  // rebuilding the expression.
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, access, Nil));
  EXPECT_EQ(type_of(access), "unsigned word[8]");
  EXPECT_EQ(type_of(op(INTARRAY_TYPE, op(BOOLEAN, Nil))), "array integer of boolean");
}

TEST_F(CoreRulesTest, BoundsOfBoundedUntilsAndRanges) {
  node_ptr eu = found("CTL E [ b U c ]");
  EXPECT_EQ(type_of(op(EBU, eu, op(TWODOTS, num(1), num(2)))), "boolean");
  // A negative lower bound is refused, while 1..2 above passes.
  EXPECT_EQ(type_of(op(ABU, eu, op(TWODOTS, num(-1), num(2)))), "error");
  EXPECT_NE(errors().find("Invalid range in expression"), std::string::npos);
  // Ends that are no integer constants are refused, not read as numbers.
  EXPECT_EQ(type_of(op(EBU, eu, op(TWODOTS, found("i"), num(2)))), "error");
  EXPECT_NE(errors().find("Invalid range in expression"), std::string::npos);
}

TEST_F(CoreRulesTest, RotationsAndArrayLiteralsBuiltByHand) {
  node_ptr w8 = found("w8");
  // The rotation limit includes the width itself: for 8 bits, 8 is accepted and 9 is refused.
  EXPECT_EQ(type_of(op(LROTATE, w8, num(8))), "unsigned word[8]");
  EXPECT_EQ(type_of(op(RROTATE, w8, num(9))), "error");
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : word rotate is out of range [0..width] ('>>>' operator)\n");

  // Conses from the last item to the first so the list keeps the written order: {1, 2, 3} becomes
  // 3, then 2 before it, then 1 before that, ending in Nil.
  auto literal = [&](std::initializer_list<node_ptr> items) {
    node_ptr list = Nil;
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) list = NodeMgr_cons(nodes, *it, list);
    return op(ARRAY_DEF, list);
  };
  // The bounds come from the item count, so three items give 0..2. Items of mixed types, as in the
  // next case, are refused.
  EXPECT_EQ(type_of(literal({num(1), num(2), num(3)})), "array 0..2 of integer");
  EXPECT_EQ(type_of(literal({num(1), found("TRUE")})), "error");
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal array define access\n");
}

TEST_F(CoreRulesTest, ASetOnTheRightOfAnAssignmentIsAChoice) {
  // An integer may be assigned one of the integers in a set, and the assignment itself is boolean.
  // A word on the left does not accept an integer set.
  EXPECT_EQ(type_of(op(EQDEF, found("i"), found("{1, 2}"))), "boolean");
  EXPECT_EQ(type_of(op(EQDEF, found("x4"), found("{1, 2}"))), "error");
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal operand types of \":=\" : unsigned word[4] and integer-set\n");
}

TEST_F(CoreRulesTest, ConjunctionsAndNegationsTakeTheirOperandsTypes) {
  // A circuit's definitions: fresh conjunctions and negations, shared.
  node_ptr shared = NodeMgr_new_node(nodes, AND, found("b"), NodeMgr_new_node(nodes, NOT, found("c"), Nil));
  node_ptr g = found("b");
  // Each round builds !g & shared, giving a chain 50 levels deep in which every level points to
  // the same shared node.
  for (int k = 0; k < 50; ++k) g = NodeMgr_new_node(nodes, AND, NodeMgr_new_node(nodes, NOT, g, Nil), shared);
  EXPECT_EQ(type_of(g), "boolean");
  EXPECT_EQ(errors(), "");
  // Follows the left side down: car(n) is the negation and car(car(n)) the previous conjunction,
  // until plain b ends the loop. Every inner node must have its own remembered type, not just the
  // root.
  for (node_ptr n = g; node_get_type(n) == AND; n = car(car(n))) {
    EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, n, Nil));
    EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, car(n), Nil));
  }
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, cdr(shared), Nil));
  // Words and other operands keep their rules and reports.
  EXPECT_EQ(type_of("x4 & y4"), "unsigned word[4]");
  EXPECT_EQ(type_of("!x4"), "unsigned word[4]");
  // The left side stays a word while !!b is boolean, so the conjunction is what gets reported, not
  // either negation.
  EXPECT_EQ(type_of("!x4 & !!b"), "error");
  EXPECT_EQ(errors(),
            "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"&\" : unsigned word[4] and boolean\n");
  EXPECT_EQ(type_of("!i"), "error");
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin: line 1 : illegal operand type of \"!\" : integer\n");
}
