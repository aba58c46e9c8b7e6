// The type checker as a master: dispatch, the memo and when it is
// forgotten, declared types, layers, constraint lists and the report head.
#include "tc_fixture.h"

#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/utils/WordNumber.h"

namespace {

// A checker of one private kind range that counts its calls and types
// every node as boolean.
struct CountingChecker {
  CheckerBase_TAG base;
  int calls;
};

SymbType_ptr counting_check(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  reinterpret_cast<CountingChecker*>(self)->calls++;
  TypeChecker_ptr tc = checker_base_type_checker(self);
  SymbType_ptr t = SymbTablePkg_boolean_type(EnvObject_get_environment(ENV_OBJECT(self)));
  return tc_set_expression_type(tc, type_checker_memo_key(tc, e, ctx), t);
}

}  // namespace

class TypeCheckerTest : public TypeCheckTest {
 protected:
  // A counting checker for kinds 9000 to 9009 on the table's checker.
  CountingChecker* counting() {
    auto* c = static_cast<CountingChecker*>(MMalloc(sizeof(CountingChecker)));
    checker_base_init(&c->base, env, "counting", 9000, 10);
    c->base.check_expr = counting_check;
    c->calls = 0;
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(tc), NODE_WALKER(&c->base));
    return c;
  }
};

TEST_F(TypeCheckerTest, TheMemoAnswersRepeatedQueriesPerContext) {
  CountingChecker* c = counting();
  node_ptr e = op(9000, atom("p"));
  EXPECT_EQ(type_of(e), "boolean");
  EXPECT_EQ(type_of(e), "boolean");
  EXPECT_EQ(c->calls, 1);
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, e, Nil));
  // Another context is another key.
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, e, atom("m")));
  EXPECT_EQ(type_of(e, atom("m")), "boolean");
  EXPECT_EQ(c->calls, 2);
  // Switched off, the memo neither answers nor records; its entries stay.
  type_checker_enable_memoizing(tc, false);
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, e, Nil));
  EXPECT_EQ(type_of(op(9001, Nil)), "boolean");
  type_checker_enable_memoizing(tc, true);
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, e, Nil));
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, op(9001, Nil), Nil));
}

TEST_F(TypeCheckerTest, ATypeErrorEmptiesTheMemo) {
  declare_model();
  node_ptr good = found("i + 1");
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, good, Nil));
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, good, Nil));
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, found("b & i"), Nil));
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, good, Nil));
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, Nil, Nil));
}

TEST_F(TypeCheckerTest, AKindNoCheckerCoversIsReportedWithAWarningWhenVerbose) {
  TypeChecker_ptr bare = TypeChecker_create(st);
  node_ptr e = op(TRUE, Nil);
  EXPECT_TRUE(SymbType_is_error(TypeChecker_get_expression_type(bare, e, Nil)));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : type checking of TRUE is not supported\n");
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(bare, e, Nil));
  set_verbose_level(opts, 1);
  EXPECT_TRUE(SymbType_is_error(TypeChecker_get_expression_type(bare, e, Nil)));
  EXPECT_EQ(errors().rfind("Warning: no compatible checker found for expression:\nTRUE\n", 0), 0u);
  set_verbose_level(opts, 0);
  TypeChecker_destroy(bare);
  // The grammar's mathematical functions have no checker (and no
  // normaliser) in the core: the parse tree itself is typed.
  EXPECT_EQ(type_of(expr("sin(1)")), "error");
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin: line 1 : type checking of sin is not supported\n");
}

TEST_F(TypeCheckerTest, DuplicateEnumValuesByOptions) {
  constant("a");
  constant("b");
  SymbType_ptr t = enumeration({"a", "b", "a"});
  node_ptr name = top("v");
  const std::string report = "duplicate constants in the enum type of variable 'v'\n";
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, t, name));
  std::string out = errors();
  EXPECT_NE(out.find("\nTYPE ERROR "), std::string::npos) << out;
  EXPECT_EQ(out.size() - out.find(report), report.size()) << out;  // one report, at the end

  set_backward_comp(opts);
  EXPECT_TRUE(TypeChecker_is_type_wellformed(tc, t, name));
  out = errors();
  // One warning for every occurrence of a repeated value.
  size_t warnings = 0;
  for (size_t at = out.find("TYPE WARNING"); at != std::string::npos; at = out.find("TYPE WARNING", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 2u) << out;

  unset_type_checking_warning_on(opts);
  EXPECT_TRUE(TypeChecker_is_type_wellformed(tc, t, name));
  EXPECT_EQ(errors(), "");
  SymbType_destroy(t);
}

TEST_F(TypeCheckerTest, DeclaredWordWidthsAndTheReportHead) {
  // A word of width 0, declared on no line: the head names stdin alone.
  SymbType_ptr t =
      SymbType_create(env, TAG_UNSIGNED_WORD, NodeMgr_new_lined_node(nodes, NUMBER, NODE_FROM_INT(0), Nil, 0));
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, t, top("w")));
  EXPECT_EQ(errors(),
            "\nTYPE ERROR file stdin : in the declaration of 'w' the Word width is not a "
            "positive number (from range [1.." +
                std::to_string(WordNumber_max_width()) + "])\n");
  SymbType_destroy(t);
  SymbType_ptr ok = uword(WordNumber_max_width());
  EXPECT_TRUE(TypeChecker_is_type_wellformed(tc, ok, top("w")));
  SymbType_destroy(ok);

  set_input_file(opts, "model.duz");
  SymbType_ptr wa = SymbType_create(env, TAG_WORDARRAY,
                                    NodeMgr_find_node(nodes, CONS, num(0), (node_ptr)SymbTablePkg_boolean_type(env)));
  EXPECT_FALSE(TypeChecker_is_type_wellformed(tc, wa, top("m")));
  EXPECT_NE(errors().find("\nTYPE ERROR file model.duz : in the declaration of 'm' either the "
                          "address or the value width are not in range [1.."),
            std::string::npos);
  SymbType_destroy(wa);
}

TEST_F(TypeCheckerTest, ConstraintListsAreAllCheckedAndEachReported) {
  declare_model();
  // Sections accumulate their constraints as AND nodes from null.
  node_ptr init = op(AND, op(AND, Nil, found("b")), found("b | i"));
  node_ptr invar = op(AND, Nil, found("i + 1"));
  EXPECT_FALSE(TypeChecker_check_constraints(tc, init, Nil, invar, Nil, Nil, Nil, Nil));
  const std::string out = errors();
  EXPECT_NE(out.find("illegal operand types of \"|\" : boolean and integer\n"), std::string::npos) << out;
  EXPECT_NE(out.find("illegal type of INVAR expression : integer\n"), std::string::npos) << out;
  // Lists of CONS cells too, and assignments as := statements.
  node_ptr assign = NodeMgr_cons(nodes, op(EQDEF, atom("i"), num(3)), Nil);
  node_ptr justice = NodeMgr_cons(nodes, found("b"), Nil);
  EXPECT_TRUE(TypeChecker_check_constraints(tc, Nil, op(AND, Nil, found("b -> c")), Nil, assign, Nil, justice, Nil));
  EXPECT_EQ(errors(), "");
}

TEST_F(TypeCheckerTest, InvarOfAnIntegerShowsTheStatementForm) {
  declare_model();
  node_ptr invar = op(INVAR, found("i + 1"));
  EXPECT_FALSE(TypeChecker_is_specification_wellformed(tc, invar));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : illegal type of INVAR expression : integer\n");
}

TEST_F(TypeCheckerTest, ClocksAreRefusedInUrgentConditionsOnly) {
  declare_model();
  node_ptr cond = found("clk < 3");
  // Urgent conditions accumulate as OR nodes.
  EXPECT_FALSE(TypeChecker_check_constraints(tc, Nil, Nil, Nil, Nil, op(OR, Nil, cond), Nil, Nil));
  EXPECT_EQ(errors(), "\nTYPE ERROR file stdin : invalid usage of Clock type in 'clk < 3'\n");
  // The same condition in an INVAR is not searched for clocks here.
  EXPECT_TRUE(TypeChecker_check_constraints(tc, Nil, Nil, op(AND, Nil, cond), Nil, Nil, Nil, Nil));
  EXPECT_EQ(errors(), "");
}

TEST_F(TypeCheckerTest, LayersCheckTheirVariablesThenTheirDefines) {
  var("b", simple(TAG_BOOLEAN));
  var("i", simple(TAG_INTEGER));
  define("ok", "b & b");
  EXPECT_TRUE(TypeChecker_check_layer(tc, layer));
  EXPECT_TRUE(TypeChecker_check_symb_table(tc));
  define("bad", "b & i");
  EXPECT_FALSE(TypeChecker_check_symb_table(tc));
  EXPECT_NE(errors().find("illegal operand types of \"&\" : boolean and integer"), std::string::npos);
  // A variable of an ill-formed type stops the layer before its defines.
  var("w", uword(0));
  EXPECT_FALSE(TypeChecker_check_layer(tc, layer));
  const std::string out = errors();
  EXPECT_NE(out.find("in the declaration of 'w'"), std::string::npos);
  EXPECT_EQ(out.find("illegal operand types"), std::string::npos) << out;
}

TEST_F(TypeCheckerTest, RedeclaringARemovedSymbolForgetsTheMemo) {
  SymbLayer_ptr scratch = SymbTable_create_layer(st, "scratch", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(scratch, top("v"), simple(TAG_BOOLEAN));
  node_ptr v = top("v");
  EXPECT_EQ(type_of(v), "boolean");
  SymbTable_remove_layer(st, scratch);
  EXPECT_TRUE(TypeChecker_is_expression_type_checked(tc, v, Nil));  // a removal keeps it
  scratch = SymbTable_create_layer(st, "scratch", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(scratch, top("v"), simple(TAG_INTEGER));
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(tc, v, Nil));
  EXPECT_EQ(type_of(v), "integer");
}

TEST_F(TypeCheckerTest, ACopyServesItsOwnTable) {
  var("b", simple(TAG_BOOLEAN));
  EXPECT_EQ(type_of(top("b")), "boolean");
  SymbTable_ptr other = SymbTable_create(env);
  SymbLayer_ptr l = SymbTable_create_layer(other, "model", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(l, top("b"), simple(TAG_INTEGER));
  TypeChecker_ptr copy = TypeChecker_copy(tc, other);
  EXPECT_EQ(TypeChecker_get_symb_table(copy), other);
  EXPECT_FALSE(TypeChecker_is_expression_type_checked(copy, top("b"), Nil));
  EXPECT_EQ(show(TypeChecker_get_expression_type(copy, top("b"), Nil)), "integer");
  EXPECT_EQ(TypeChecker_find_type_in_expr(copy, top("b"), Nil, SymbTablePkg_integer_type(env)), top("b"));
  TypeChecker_destroy(copy);
  SymbTable_destroy(other);
}

// Every error forgets the memo: an ill-typed define met again (the
// contract that uses it, after the symbol table's check) would print its
// body's error once more without the mark it keeps; a redeclaration drops
// the mark with the old body.
TEST_F(TypeCheckerTest, AnIllTypedDefineIsReportedOnceUntilRedeclared) {
  var("b", simple(TAG_BOOLEAN));
  var("i", simple(TAG_INTEGER));
  SymbLayer_ptr scratch = SymbTable_create_layer(st, "scratch", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_define(scratch, top("bad"), Nil, expr("b & i"));
  SymbLayer_declare_define(scratch, top("uses"), Nil, expr("bad | b"));
  EXPECT_FALSE(TypeChecker_check_symb_table(tc));
  const std::string first = errors();
  const std::string message = "illegal operand types of \"&\" : boolean and integer";
  const std::size_t at = first.find(message);
  ASSERT_NE(at, std::string::npos) << first;
  EXPECT_EQ(first.find(message, at + 1), std::string::npos) << first;
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, expr("uses & b"), Nil));
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, expr("bad"), Nil));
  EXPECT_EQ(errors(), "");
  SymbTable_remove_layer(st, scratch);
  scratch = SymbTable_create_layer(st, "scratch", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_define(scratch, top("bad"), Nil, expr("b & b"));
  EXPECT_TRUE(TypeChecker_is_expression_wellformed(tc, expr("bad | b"), Nil));
  EXPECT_EQ(errors(), "");
}
