// Statements and properties: the statement wrappers with ATTIME, and the
// PSL operators with the next family's brackets and the forall replicator.
#include "tc_fixture.h"

#include "checker/core/compile/type_checking/TypeChecker_private.h"
#include "checker/core/parser/psl/pslNode.h"

class StatementPslTest : public TypeCheckTest {
 protected:
  void SetUp() override {
    TypeCheckTest::SetUp();
    declare_model();
  }
  // The type of a PSL property read from text ("<fatal>" when a report of
  // the error manager ended the check).
  std::string psl_type(const std::string& text) { return type_of(psl(text)); }
  int layers() { return NodeList_get_length(SymbTable_get_layers(st)); }
};

TEST_F(StatementPslTest, StatementsAcceptBooleanOperands) {
  node_ptr ltl = op(LTLSPEC, found("b"));
  EXPECT_TRUE(TypeChecker_is_specification_wellformed(tc, ltl));
  EXPECT_EQ(show(TypeChecker_get_expression_type(tc, ltl, Nil)), "boolean");
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, ltl, Nil));

  // COMPUTE of a non-boolean operand.
  EXPECT_FALSE(TypeChecker_is_specification_wellformed(tc, op(COMPUTE, found("x4"))));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal type of COMPUTE expression : unsigned word[4]\n");

  // An ill-typed define body is reported by its own rule only.
  define("bad", "b & x4");
  EXPECT_FALSE(TypeChecker_is_specification_wellformed(tc, op(DEFINE, top("bad"))));
  // The body is read as a command text: its node stands on the text's line 1.
  EXPECT_EQ(errors(),
            "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"&\" : boolean and unsigned word[4]\n");
}

TEST_F(StatementPslTest, AnEnumerationInvarIsOldStyle) {
  node_ptr invar = op(INVAR, found("e"));
  EXPECT_FALSE(TypeChecker_is_specification_wellformed(tc, invar));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal type of INVAR expression : symbolic-enum\n");
  set_backward_comp(opts);
  EXPECT_TRUE(TypeChecker_is_specification_wellformed(tc, invar));
  EXPECT_EQ(errors(), "\nTYPE WARNING file stdin : potentially incorrect type of INVAR expression : symbolic-enum\n");
  EXPECT_EQ(show(TypeChecker_get_expression_type(tc, invar, Nil)), "symbolic-enum");
}

TEST_F(StatementPslTest, AttimeNeitherNestsNorTakesAVariableTime) {
  node_ptr e = found("b");
  node_ptr nested = op(SPEC, op(ATTIME, op(ATTIME, e, num(1)), num(2)));
  EXPECT_FALSE(TypeChecker_is_specification_wellformed(tc, nested));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : Nested ATTIME are not allowed\n");
  node_ptr variable_time = op(SPEC, op(ATTIME, e, found("i")));
  EXPECT_FALSE(TypeChecker_is_specification_wellformed(tc, variable_time));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : ATTIME requires time is a constant integer number\n");
  EXPECT_TRUE(TypeChecker_is_specification_wellformed(tc, op(SPEC, op(ATTIME, e, num(3)))));
  // The flag is down again after the report.
  EXPECT_TRUE(TypeChecker_is_specification_wellformed(tc, op(SPEC, op(ATTIME, found("c"), num(1)))));
}

TEST_F(StatementPslTest, PslOperatorsAroundBooleans) {
  EXPECT_EQ(psl_type("always (b -> next! c);"), "boolean");
  EXPECT_EQ(psl_type("{{b ; c}[*3]} |-> {c};"), "boolean");
  EXPECT_EQ(psl_type("{b ; c} |-> {c};"), "boolean");
  EXPECT_EQ(psl_type("next_event_a!(b)[1:3](c);"), "boolean");
  EXPECT_EQ(psl_type("next![2](b);"), "boolean");
  EXPECT_EQ(errors(), "");

  EXPECT_EQ(psl_type("always i;"), "error");
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"always\" : integer\n");
  set_backward_comp(opts);
  EXPECT_EQ(psl_type("always j;"), "boolean");
  EXPECT_EQ(errors(),
            "\nTYPE WARNING file stdin: line 1 : potentially incorrect operand types of \"always\" : integer\n");
}

TEST_F(StatementPslTest, PslBracketsAndCountsOutOfTheirRanges) {
  const char* refused[] = {
      "{b[*x4]} |-> {c};",
      "next_event_a!(b)[0:3](c);",
      "next_event_a!(b)[1:inf](c);",
      "next![-1](b);",
  };
  for (const char* text : refused) {
    EXPECT_EQ(psl_type(text), "error") << text;
    EXPECT_NE(errors().find("\nTYPE ERROR "), std::string::npos) << text;
  }
}

TEST_F(StatementPslTest, TheForallReplicatorTypesItsPropertyPerValue) {
  const int before = layers();
  EXPECT_EQ(psl_type("forall k in {1, 2, 3} : always (i = k);"), "boolean");
  EXPECT_EQ(layers(), before);
  EXPECT_EQ(errors(), "");
  EXPECT_TRUE(type_checker_is_memoizing_enabled(tc));

  // A repeated value goes through the type checker's own handler.
  EXPECT_EQ(psl_type("forall k in {1, 1} : always b;"), "error");
  EXPECT_NE(errors().find("duplicate constants in the enum type of variable 'k'"), std::string::npos);

  // An ill-typed property leaves no layer behind.
  EXPECT_EQ(psl_type("forall k in {1, 2} : always (b & k);"), "error");
  EXPECT_NE(errors().find("\nTYPE ERROR "), std::string::npos);
  EXPECT_EQ(layers(), before);
}

TEST_F(StatementPslTest, APslNodeInAContextIsMemoisedUnderThePslContextNode) {
  SymbLayer_declare_state_var(layer, op(DOT, top("m1"), atom("p")), simple(TAG_BOOLEAN));
  node_ptr prop = psl("always p;");
  EXPECT_EQ(type_of(prop, top("m1")), "boolean");
  node_ptr key = PslNode_new_context(nodes, psl_node_context_to_main_context(nodes, top("m1")), prop);
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, key, Nil));
}
