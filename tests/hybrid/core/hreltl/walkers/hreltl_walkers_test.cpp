// The HRELTL kinds through every master walker, the package's start-up
// and shutdown, and the dumper of specifications.
#include <cstdio>
#include <string>

#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeWalker_private.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/hreltl/hreltl_fixture.h"
#include "teld_test_capture.h"

namespace {

// Sends the HRELTL node kinds through the printers, normaliser, flattener, dependency collector
// and type checker, reaching them through the environment or the symbol table. Tests that need
// variables declare them in a layer first, under full names such as DOT(Nil, p), while the
// expressions use the bare atom. Later tests check which walkers are registered after repeated
// resets and after a start-up that fails, and the last one compares the dumped text of a whole
// specification.
class HreltlWalkersTest : public HreltlTest {
 protected:
  SymbTable_ptr table() { return static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)); }
  // The fixture's show prints plain formulas unless it is handed another printer such as this one.
  MasterPrinter_ptr sexp() { return MASTER_PRINTER(MarvoEnv_get_value(env, ENV_SEXP_PRINTER)); }
};

TEST_F(HreltlWalkersTest, PrintersWriteEveryKind) {
  node_ptr x = atom("x");
  struct Case {
    node_ptr n;
    const char* wff;
    const char* sexp;
  };
  // The texts are compared exactly, so blanks and line breaks count. The plain form of der ends in
  // a blank and its s-expression wraps the operand in one more pair of brackets than time_until
  // does.
  const Case cases[] = {
      {op(HRELTL_DER, x), "der(x) ", "\n(HRELTL_DER ((ATOM x))) "},
      {op(HRELTL_TIME_UNTIL, x), "time_until(x) ", "\n(HRELTL_TIME_UNTIL (ATOM x))"},
      {op(HRELTL_TIME_SINCE, x), "time_since(x) ", "\n(HRELTL_TIME_SINCE (ATOM x))"},
      {op(HRELTL_CONSTRAINT, x), "CONSTRAINT\nx\n", "\n(HRELTL_CONSTRAINT (ATOM x))"},
      {type(HRELTL_EVENT_TYPE), "event", "(HRELTL_EVENT)"},
      {type(HRELTL_STEP), "STEP", "(HRELTL_STEP)"},
      {type(HRELTL_EVOL), "EVOL", "(HRELTL_EVOL)"},
      {type(HRELTL_CONSTANT_TYPE), "constant", "(HRELTL_CONSTANT)"},
      {type(HRELTL_INT_SYMBOLIC_ENUM_TYPE), "int_symbolic_enum_type", "(HRELTL_INT_SYMBOLIC_ENUM_TYPE)"},
      {type(HRELTL_PURE_SYMBOL_ENUM_TYPE), "pure_symbol_enum_type", "(HRELTL_PURE_SYMBOL_ENUM_TYPE)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(c.n), c.wff);
    EXPECT_EQ(show(c.n, sexp()), c.sexp);
  }
  // Inside a core formula the operator prints through the master.
  EXPECT_EQ(show(op(GT, op(HRELTL_DER, x), num(0))), "der(x)  > 0");
}

// The message comes from the HRELTL printer, so the master did route 7005 to it: the number falls
// in the package's range, but the printer has no case for it.
TEST_F(HreltlWalkersTest, UnknownKindIsAnInternalError) {
  EXPECT_FALSE(guarded([&] { show(op(7005, atom("x"))); }));
  EXPECT_NE(errors().find("printer_hreltl_print_node: unsupported type = 7005"), std::string::npos);
}

TEST_F(HreltlWalkersTest, NormaliserSharesEqualTrees) {
  // NodeMgr_new_node makes nodes outside the shared table, at both levels of this tree, so without
  // the normaliser the pointer comparison below would fail.
  node_ptr fresh = NodeMgr_new_node(nodes, HRELTL_TIME_UNTIL, NodeMgr_new_node(nodes, AND, atom("a"), atom("b")), Nil);
  node_ptr normal = MasterNormalizer_normalize_node(MASTER_NORMALIZER(MarvoEnv_get_value(env, ENV_NORMALIZER)), fresh);
  EXPECT_EQ(normal, op(HRELTL_TIME_UNTIL, op(AND, atom("a"), atom("b"))));
}

// Flattening the same expression twice gives two different top nodes over one shared operand. Code
// that compares flattened event-clock formulas by pointer would therefore see them as different.
TEST_F(HreltlWalkersTest, FlattenerGivesFreshNodesOverFlatOperands) {
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  node_ptr p = op(DOT, Nil, atom("p"));
  SymbLayer_declare_state_var(layer, p, SymbTablePkg_boolean_type(env));
  node_ptr tu = op(HRELTL_TIME_UNTIL, atom("p"));
  node_ptr a = nullptr;
  node_ptr b = nullptr;
  ASSERT_TRUE(guarded([&] {
    a = Compile_FlattenSexp(table(), tu, Nil);
    b = Compile_FlattenSexp(table(), tu, Nil);
  }));
  EXPECT_NE(a, b);
  EXPECT_EQ(node_get_type(a), HRELTL_TIME_UNTIL);
  // The operand has been resolved from the atom p to its declared full name.
  EXPECT_EQ(car(a), p);
  EXPECT_EQ(car(b), p);

  // STEP takes no part in flattening and raises an error that names its kind, 7002.
  EXPECT_FALSE(guarded([&] { Compile_FlattenSexp(table(), type(HRELTL_STEP), Nil); }));
  EXPECT_NE(errors().find("flattener_hreltl_flatten: This expression type cannot be flattened: 7002"),
            std::string::npos);
}

// der(x) adds no dependency of its own: the set holds x alone, under its full name. The caller
// releases the set.
TEST_F(HreltlWalkersTest, OperatorsDependOnTheirOperand) {
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  node_ptr x = op(DOT, Nil, atom("x"));
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_real_type(env));
  Set_t deps = Formula_GetDependencies(table(), op(HRELTL_DER, atom("x")), Nil);
  ASSERT_EQ(Set_GiveCardinality(deps), 1);
  EXPECT_EQ(static_cast<node_ptr>(Set_GetMember(deps, Set_GetFirstIter(deps))), x);
  Set_ReleaseSet(deps);
}

TEST_F(HreltlWalkersTest, TypeChecking) {
  SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("r")), SymbTablePkg_real_type(env));
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("b")), SymbTablePkg_boolean_type(env));
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("i")), SymbTablePkg_integer_type(env));
  TypeChecker_ptr tc = SymbTable_get_type_checker(table());
  // Expects the check to finish without raising even for ill-typed expressions: a type error comes
  // back as the error type together with a message.
  auto type_of = [&](node_ptr e) {
    SymbType_ptr t = nullptr;
    EXPECT_TRUE(guarded([&] { t = TypeChecker_get_expression_type(tc, e, Nil); }));
    return t;
  };
  EXPECT_TRUE(SymbType_is_real(type_of(op(HRELTL_DER, atom("r")))));
  EXPECT_TRUE(SymbType_is_continuous(type_of(op(HRELTL_TIME_UNTIL, atom("b")))));
  EXPECT_TRUE(SymbType_is_continuous(type_of(op(HRELTL_TIME_SINCE, op(AND, atom("b"), atom("b"))))));
  EXPECT_TRUE(SymbType_is_boolean(type_of(op(HRELTL_CONSTRAINT, atom("b")))));
  // Called to drop the text gathered so far, so that the searches below see just the messages of
  // the check before them.
  errors();

  // time_until wants a boolean operand, and i is an integer.
  EXPECT_TRUE(SymbType_is_error(type_of(op(HRELTL_TIME_UNTIL, atom("i")))));
  std::string text = errors();
  EXPECT_NE(text.find("illegal operand type of: time_until\" : integer"), std::string::npos) << text;

  // A CONSTRAINT over a number is reported like the operators, not a stop
  // of the process.
  EXPECT_TRUE(SymbType_is_error(type_of(op(HRELTL_CONSTRAINT, atom("r")))));
  text = errors();
  EXPECT_NE(text.find("illegal operand type of: CONSTRAINT\" : real"), std::string::npos) << text;
}

// Names of the registered walkers of a master, in order.
std::string walker_names(MasterNodeWalker_ptr m) {
  std::string names;
  // The semicolon ends each name, and count_of depends on it: a name that is merely the beginning
  // of a longer one is not counted.
  for (NodeWalker_ptr w : master_node_walker_walkers(m)) names += std::string(NodeWalker_get_name(w)) + ";";
  return names;
}

// Resumes one character past each hit. In "a;b;a;" the name "a" is found at 0 and 4, which gives
// 2; a name that is absent gives 0.
int count_of(const std::string& names, const std::string& name) {
  int n = 0;
  for (size_t at = names.find(name + ";"); at != std::string::npos; at = names.find(name + ";", at + 1)) ++n;
  return n;
}

// Two resets follow the start, so a package that registered again without first taking its walkers
// out would be counted more than once. The test runs a whole start and quit on an environment of
// its own, which is why it does not use the fixture.
TEST(HreltlPackage, ResetRegistersEachWalkerOnce) {
  MarvoEnv_ptr env = MarvoEnv_create();
  const MarvoPkgPair pairs[] = {{Brelan_init, Brelan_quit}};
  MarvoCore_init(env, pairs, 1);
  MarvoCore_reset(env);
  MarvoCore_reset(env);
  struct Where {
    const char* key;
    const char* name;
  };
  const Where where[] = {{ENV_NORMALIZER, HRELTL_NORMALIZER_NAME},
                         {ENV_WFF_PRINTER, HRELTL_PRINTER_NAME},
                         {ENV_FLATTENER, HRELTL_FLATTENER_NAME},
                         {ENV_DEPENDENCY, HRELTL_DEPENDENCY_NAME},
                         {ENV_SEXP_PRINTER, HRELTL_SEXP_PRINTER_NAME}};
  for (const Where& w : where) {
    EXPECT_EQ(count_of(walker_names(MASTER_NODE_WALKER(MarvoEnv_get_value(env, w.key))), w.name), 1) << w.name;
  }
  auto* st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  // The type checker is reached through the symbol table and not by an environment key, so it is
  // checked outside the loop.
  EXPECT_EQ(count_of(walker_names(MASTER_NODE_WALKER(SymbTable_get_type_checker(st))), HRELTL_CHECKER_NAME), 1);
  // The real printer replaced the node package's least one.
  EXPECT_EQ(
      count_of(walker_names(MASTER_NODE_WALKER(MarvoEnv_get_value(env, ENV_WFF_PRINTER))), "HRELTL Least Printer"), 0);
  MarvoCore_quit_extended(env, true);
  MarvoEnv_destroy(env);
}

TEST_F(HreltlWalkersTest, FailedStartUpTakesBackWhatItRegistered) {
  // The fixture's environment already has the package started, so it is shut down first to let
  // Hreltl_Init run from the beginning.
  Hreltl_Quit(env);
  // A walker that owns the flattener's range makes the start-up fail half
  // way, after the normaliser and the printer were registered.
  auto* blocker = FlattenerBase_create(env, "blocker", NODE_HRELTL_KIND_FIRST, 17);
  auto* flatteners = MASTER_NODE_WALKER(MarvoEnv_get_value(env, ENV_FLATTENER));
  MasterNodeWalker_register_walker(flatteners, NODE_WALKER(blocker));
  EXPECT_FALSE(guarded([&] { Hreltl_Init(env); }));
  for (const char* key : {ENV_NORMALIZER, ENV_WFF_PRINTER, ENV_FLATTENER}) {
    const std::string names = walker_names(MASTER_NODE_WALKER(MarvoEnv_get_value(env, key)));
    // The two searches agree when no HRELTL walker is left, both giving npos, or when the first
    // one found is the node package's least printer. In "Core;HRELTL Least Printer;" both give 5;
    // a leftover full printer ahead of it would make them differ.
    EXPECT_EQ(names.find("HRELTL"), names.find("HRELTL Least"));
  }
  // Unregistering hands the walker back to the test, which then destroys it; the other order would
  // leave the master holding a dead walker.
  NodeWalker_destroy(MasterNodeWalker_unregister_walker(flatteners, "blocker"));
  errors();
}

class HreltlDumpTest : public HreltlTest {
 protected:
  // The dumper writes into the captured file, and the text is read before the dumper is destroyed
  // because that closes the file.
  std::string dump(Hreltl_ptr spec) {
    TeldCapture dumped;
    HrcDumper_ptr d = HRC_DUMPER(HrcDumperHreltl_create(env, dumped.give()));
    HreltlHrc_DumpModel(spec, d);
    std::string text = dumped.text();
    HrcDumper_destroy(d);  // closes the file
    return text;
  }
};

TEST_F(HreltlDumpTest, WritesDeclarationsConstraintsAndNamedProperties) {
  Hreltl_ptr spec = Hreltl_create(env);
  HrcNode_ptr node = HRC_NODE(spec);
  // The name is set but does not show in the expected text, which starts directly with the VAR
  // section.
  HrcNode_set_name(node, atom("main"));
  HrcNode_add_state_variable(node, cons(atom("b"), type(BOOLEAN)));
  // Nothing is compiled or rewritten here, so the type is dumped as event and not as boolean.
  HrcNode_add_input_variable(node, cons(atom("e"), type(HRELTL_EVENT_TYPE)));
  HrcNode_add_define(node, cons(atom("d"), op(AND, atom("b"), atom("e"))));
  HrcNode_add_init_expr(node, atom("b"));
  // A name in the cdr gives "CONSTRAINT NAME n := p;", while the Nil of the next property leaves
  // out the NAME part.
  Hreltl_add_hreltl_property_expr(spec, op(BRELAN_HRELTLSPEC, atom("p"), atom("n")));
  Hreltl_add_hreltl_property_expr(spec, op(BRELAN_HRELTLSPEC, op(HRELTL_DER, atom("x")), Nil));
  EXPECT_EQ(dump(spec),
            "VAR\n    b : boolean;\n\n"
            "IVAR\n    e : event;\n\n"
            "DEFINE\n    d := (b & e);\n\n"
            "INIT b;\n\n"
            "CONSTRAINT NAME n := p;\n\n"
            "CONSTRAINT der(x) ;\n\n");
  Hreltl_destroy(spec);
}

}  // namespace
