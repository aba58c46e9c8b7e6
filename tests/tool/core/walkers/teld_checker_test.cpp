// The type checker and flattener walkers of the contract kinds: a
// CONNECTION is typed by its defined name, iterative formulas and every
// other contract node are internal errors for both.
#include "checker/core/compile/flattening/MasterCompileFlattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "tool/core/teld_model_fixture.h"

namespace {

class TeldCheckerTest : public TeldModelTest {
 protected:
  SymbTable_ptr table() { return static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)); }
  node_ptr var(const char* name) { return NodeMgr_find_node(nodes, DOT, Nil, atom(name)); }
  void declare_booleans() {
    SymbLayer_ptr layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
    SymbLayer_declare_state_var(layer, var("a"), SymbTablePkg_boolean_type(env));
    SymbLayer_declare_state_var(layer, var("b"), SymbTablePkg_boolean_type(env));
    SymbLayer_declare_state_var(layer, var("i"), SymbTablePkg_integer_type(env));
  }
  // The type, or null when a report left the check.
  SymbType_ptr type_of(node_ptr e) {
    SymbType_ptr t = nullptr;
    if (!ErrorMgr_protect(errmgr,
                          [&] { t = TypeChecker_get_expression_type(SymbTable_get_type_checker(table()), e, Nil); })) {
      return nullptr;
    }
    return t;
  }
};

TEST_F(TeldCheckerTest, AConnectionHasTheTypeOfItsName) {
  declare_booleans();
  // The source is not looked at: an undeclared one does not matter here.
  node_ptr connection = NodeMgr_find_node(nodes, TELD_CONNECTION, var("a"), var("undeclared"));
  SymbType_ptr t = type_of(connection);
  ASSERT_NE(t, nullptr) << err_text();
  EXPECT_TRUE(SymbType_is_boolean(t));
  // Typed once: the memo answers the second time.
  EXPECT_EQ(type_of(connection), t);
}

TEST_F(TeldCheckerTest, UnexpandedIterativeFormulasAreInternalErrors) {
  declare_booleans();
  node_ptr i = var("i");
  node_ptr bound =
      NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, LE, f("0"), i), NodeMgr_find_node(nodes, LT, i, f("3")));
  for (int kind : {TELD_BIG_OR, TELD_BIG_AND, TELD_COUNT}) {
    node_ptr big = NodeMgr_find_node(nodes, kind, var("b"), bound);
    EXPECT_EQ(type_of(big), nullptr) << err_text();
    EXPECT_NE(err_text().find("checker_teld_check_expr: not supported type"), std::string::npos) << kind;
  }
  EXPECT_EQ(type_of(NodeMgr_find_node(nodes, TELD_SUB, var("a"), var("b"))), nullptr);
  EXPECT_NE(err_text().find("not supported type"), std::string::npos);
}

TEST_F(TeldCheckerTest, ContractNodesAreNotFlattened) {
  auto* flattener = static_cast<MasterCompileFlattener_ptr>(MarvoEnv_get_value(env, ENV_FLATTENER));
  node_ptr contract = NodeMgr_find_node(nodes, TELD_CONTRACT, f("c"), NodeMgr_find_node(nodes, CONS, f("a"), f("b")));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { MasterCompileFlattener_flatten(flattener, table(), contract, Nil); }));
  EXPECT_NE(err_text().find("flattener_teld_flatten"), std::string::npos);
}

}  // namespace
