// The hybrid kinds through the master flattener, the dependency finder and
// the type checker: what each constraint becomes, its type, and the
// reports of its violations.
#include <string>

#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "hybrid/core/compile/compile_fixture.h"

namespace {

class BrelanWalkersTest : public BrelanCompileTest {
 protected:
  SymbType_ptr type_of(node_ptr e, node_ptr ctx = Nil) {
    SymbType_ptr t = nullptr;
    EXPECT_TRUE(guarded([&] { t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, ctx); }));
    return t;
  }
  node_ptr flatten(node_ptr e, node_ptr ctx = Nil) {
    node_ptr result = nullptr;
    EXPECT_TRUE(guarded([&] { result = Compile_FlattenSexp(st, e, ctx); }));
    return result;
  }
  // Two processes p1 and p2 with events {a, b} and {c, d}.
  void two_processes(const std::string& ctx = "") {
    var(ctx + "p1.EVENT", symbols({"a", "b"}));
    var(ctx + "p2.EVENT", symbols({"c", "d"}));
  }
  node_ptr sync(node_ptr e1, node_ptr e2, node_ptr condition = Nil) {
    return brelan_expr_sync(env, atom("p1"), atom("p2"), e1, e2, condition);
  }
  node_ptr weak(node_ptr e1, node_ptr e2, node_ptr g1, node_ptr g2, node_ptr condition = Nil) {
    return brelan_expr_weak_sync(env, atom("p1"), atom("p2"), brelan_expr_can_do_elem(env, e1, e2, g1, g2), condition);
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(BrelanWalkersTest, SynchronisationsFlattenOverFullProcessNames) {
  var("m.p1.x", integer());
  var("m.p2.y", integer());
  var("m.p1.g", boolean());
  var("m.p2.h", boolean());
  node_ptr m = name("m");
  node_ptr p1 = name("m.p1");
  node_ptr p2 = name("m.p2");

  // A shared-variable condition becomes an equality of the two sides.
  node_ptr s = flatten(sync(atom("a"), atom("c"), NodeMgr_cons(nodes, atom("x"), atom("y"))), m);
  EXPECT_EQ(s, brelan_expr_sync(env, p1, p2, atom("a"), atom("c"), op(EQUAL, name("m.p1.x"), name("m.p2.y"))));
  // Without a condition there is no CONDITION node.
  EXPECT_EQ(flatten(sync(atom("a"), atom("c")), m), brelan_expr_sync(env, p1, p2, atom("a"), atom("c"), Nil));

  // The guards of a weak synchronisation are in their own processes.
  node_ptr w = flatten(weak(atom("a"), atom("c"), atom("g"), atom("h")), m);
  EXPECT_EQ(w,
            brelan_expr_weak_sync(
                env, p1, p2, brelan_expr_can_do_elem(env, atom("a"), atom("c"), name("m.p1.g"), name("m.p2.h")), Nil));
}

TEST_F(BrelanWalkersTest, DerivativeFlattensToAFreshNode) {
  node_ptr x = var("x", continuous());
  node_ptr a = flatten(der(atom("x")));
  node_ptr b = flatten(der(atom("x")));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(node_get_type(a), BRELAN_DERIVATIVE);
  EXPECT_EQ(car(a), x);
  EXPECT_EQ(car(b), x);
  EXPECT_EQ(Compile_FlattenSexp(st, Nil, Nil), Nil);
}

TEST_F(BrelanWalkersTest, ClausesAloneCannotBeFlattenedAndTheLineComesBack) {
  marvo_yylineno = 77;
  node_ptr condition = NodeMgr_new_lined_node(nodes, BRELAN_CONDITION, atom("x"), Nil, 12);
  EXPECT_FALSE(guarded([&] { Compile_FlattenSexp(st, condition, Nil); }));
  EXPECT_TRUE(has(errors(), "This expression type of brelan cannot be flattened: 8004"));
  EXPECT_EQ(marvo_yylineno, 77);
  for (int kind : {BRELAN_EVENTS, BRELAN_CAN_DO, BRELAN_EVENT, BRELAN_FLOW, BRELAN_URGENT, BRELAN_EXPLICIT_FLOW}) {
    EXPECT_FALSE(guarded([&] { Compile_FlattenSexp(st, op(kind, atom("x")), Nil); })) << kind;
    EXPECT_TRUE(has(errors(), "cannot be flattened: " + std::to_string(kind))) << kind;
  }
  // The kinds that are no expressions of a model flatten to nothing.
  EXPECT_EQ(flatten(op(BRELAN_POWER, atom("x"), num(2))), Nil);
}

TEST_F(BrelanWalkersTest, DerivativeDependsOnItsVariable) {
  node_ptr x = var("x", continuous());
  var("y", continuous());
  Set_t deps = Formula_GetDependencies(st, op(PLUS, der(atom("x")), num(1)), Nil);
  ASSERT_EQ(Set_GiveCardinality(deps), 1);
  EXPECT_EQ(static_cast<node_ptr>(Set_GetMember(deps, Set_GetFirstIter(deps))), x);
  Set_ReleaseSet(deps);
  // Asked again, the answer comes from the cache.
  deps = Formula_GetDependencies(st, op(PLUS, der(atom("x")), num(1)), Nil);
  EXPECT_EQ(Set_GiveCardinality(deps), 1);
  Set_ReleaseSet(deps);
}

TEST_F(BrelanWalkersTest, DerivativeNeedsAContinuousOperand) {
  var("c", continuous());
  var("r", real());
  EXPECT_TRUE(SymbType_is_continuous(type_of(der(atom("c")))));
  errors();
  EXPECT_TRUE(SymbType_is_error(type_of(der(atom("r")))));
  const std::string text = errors();
  EXPECT_TRUE(has(text, "TYPE ERROR")) << text;
  EXPECT_TRUE(has(text, "illegal operand type of: der\" : real\n")) << text;
}

TEST_F(BrelanWalkersTest, FlowsAndUrgencyAreBoolean) {
  var("c", continuous());
  var("i", integer());
  EXPECT_TRUE(SymbType_is_boolean(type_of(op(BRELAN_FLOW, op(EQUAL, der(atom("c")), num(1))))));
  EXPECT_TRUE(SymbType_is_boolean(type_of(op(BRELAN_URGENT, op(LT, atom("c"), num(3))))));
  errors();
  struct Case {
    int kind;
    const char* report;
  };
  for (const Case& c : {Case{BRELAN_FLOW, "illegal operand type of: FLOW\" : integer"},
                        Case{BRELAN_URGENT, "illegal operand type of: URGENT\" : integer"},
                        Case{BRELAN_EXPLICIT_FLOW, "illegal operand type of: EXPLICIT_FLOW\" : integer"}}) {
    EXPECT_TRUE(SymbType_is_error(type_of(op(c.kind, op(PLUS, atom("i"), num(1))))));
    const std::string text = errors();
    EXPECT_TRUE(has(text, c.report)) << text;
  }
}

TEST_F(BrelanWalkersTest, StrongSynchronisationTypes) {
  two_processes();
  EXPECT_TRUE(SymbType_is_boolean(type_of(sync(atom("a"), atom("c")))));
  var("p1.x", integer());
  var("p2.y", real());
  EXPECT_TRUE(SymbType_is_boolean(type_of(sync(atom("b"), atom("d"), NodeMgr_cons(nodes, atom("x"), atom("y"))))));
  EXPECT_EQ(errors(), "");
}

TEST_F(BrelanWalkersTest, EventOutsideTheProcessTypeIsReported) {
  two_processes();
  EXPECT_TRUE(SymbType_is_error(type_of(sync(atom("a"), atom("b")))));
  const std::string text = errors();
  EXPECT_TRUE(has(text,
                  "illegal type of SYNC synchronization.\n"
                  "First event type : symbolic-enum\nSecond event type : symbolic-enum\n"))
      << text;
  EXPECT_FALSE(has(text, "Condition type")) << text;
  // The second process's event variable is typed as an error.
  EXPECT_TRUE(SymbType_is_error(type_of(name("p2.EVENT"))));
  EXPECT_TRUE(SymbType_is_enum(type_of(name("p1.EVENT"))));

  // An event that is no enumeration value at all.
  EXPECT_TRUE(SymbType_is_error(type_of(sync(atom("a"), num(3)))));
  EXPECT_TRUE(has(errors(), "SYNC synchronization"));
}

TEST_F(BrelanWalkersTest, ConditionsThatMeetInNoTypeAreReported) {
  two_processes();
  var("p1.x", boolean());
  var("p2.y", real());
  EXPECT_TRUE(SymbType_is_error(type_of(sync(atom("a"), atom("c"), NodeMgr_cons(nodes, atom("x"), atom("y"))))));
  const std::string text = errors();
  EXPECT_TRUE(has(text, "illegal type of CONDITION expression: \nLeft condition: boolean\nRight condition: real\n"))
      << text;
  // A plain condition that is no boolean.
  var("n", integer());
  EXPECT_TRUE(SymbType_is_error(type_of(sync(atom("a"), atom("c"), atom("n")))));
  EXPECT_TRUE(has(errors(), "\nCondition type: integer\n"));
}

TEST_F(BrelanWalkersTest, WeakSynchronisationTypes) {
  two_processes("m.");
  var("m.p1.g", boolean());
  var("m.p2.h", boolean());
  var("m.p2.i", integer());
  node_ptr m = name("m");
  EXPECT_TRUE(SymbType_is_boolean(type_of(weak(atom("a"), atom("c"), atom("g"), atom("h")), m)));
  EXPECT_EQ(errors(), "");

  // A guard that is no boolean makes the can-do element illegal; the
  // report names the guards' types in their processes.
  EXPECT_TRUE(SymbType_is_error(type_of(weak(atom("a"), atom("c"), atom("g"), atom("i")), m)));
  std::string text = errors();
  EXPECT_TRUE(has(text, "illegal type of CAN_DO expression: \nFirst event type : ")) << text;
  EXPECT_TRUE(has(text, "\nFirst guard : boolean\nSecond guard : integer\n")) << text;

  // A condition that is no boolean makes the WEAK itself illegal.
  var("m.k", integer());
  EXPECT_TRUE(SymbType_is_error(type_of(weak(atom("b"), atom("d"), atom("g"), atom("h"), atom("k")), m)));
  text = errors();
  EXPECT_TRUE(has(text, "illegal type of WEAK syncrhonization\n")) << text;
  EXPECT_TRUE(has(text, "\nFirst guard : boolean\nSecond guard : boolean\nCondition type: integer\n")) << text;
}

TEST_F(BrelanWalkersTest, OldStyleViolationsFollowBackwardCompatibility) {
  // Two events typed as integers are old-style operands: with backward
  // compatibility on they only warn, and with warnings off say nothing.
  two_processes();
  var("p1.x", boolean());
  var("p2.y", symbols({"u", "v"}));
  node_ptr s = sync(atom("a"), atom("c"), NodeMgr_cons(nodes, atom("x"), atom("y")));
  set_backward_comp(opts);
  EXPECT_TRUE(SymbType_is_boolean(type_of(s)));
  EXPECT_TRUE(has(errors(), "TYPE WARNING"));
}

}  // namespace
