// The hierarchy flattener of hybrid models: the processes of a tree, the
// reserved names, event declarations and double assignments refused with
// nothing left behind, case expressions in flows, and the property list.
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeWalker.h"
#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/hybrid_names.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/compile/BrelanCompileWalkers.h"
#include "hybrid/core/hrc/BrelanHrcFlattener.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// Flattens small hand-built module trees and checks the symbols, processes, properties and error
// reports that result. A test hangs nodes below root, calls make() once the tree is ready, then
// populate() to declare the symbols and build() to create the network. Both phases run under the
// error manager and return false when an error is raised, after which errors() holds the text. The
// fixture owns the tree, the flattener and the network, and TearDown releases whatever of them
// exists.
class BrelanHrcFlattenerTest : public WholeEnvTest {
 protected:
  void SetUp() override {
    WholeEnvTest::SetUp();
    st = MarvoEnv_get_symb_table(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    // The hybrid flattener is added to the environment's master walker; TearDown removes it again
    // by name before the base fixture shuts down.
    MasterNodeWalker_install(MASTER_NODE_WALKER(MarvoEnv_get_value(env, ENV_FLATTENER)),
                             NODE_WALKER(FlattenerBrelan_create(env)));
    root = BrelanHrcNode_create(env);
    HrcNode_set_name(HRC_NODE(root), atom("main"));
  }
  void TearDown() override {
    // A test that fails before make() leaves no flattener. The network is released separately and
    // has to be fetched while the flattener still exists; it is null if build() did not succeed.
    if (flattener != nullptr) {
      BrelanNetworkAsync_ptr net = BrelanHrcFlattener_get_network(flattener);
      if (net != nullptr) BrelanNetworkAsync_destroy(net);
      BrelanHrcFlattener_destroy(flattener);
    }
    // The tree goes after the flattener that was created over it, and the recursive call also
    // frees the nodes made by instance().
    BrelanHrcNode_destroy_recur(root);
    MasterNodeWalker_uninstall(MASTER_NODE_WALKER(MarvoEnv_get_value(env, ENV_FLATTENER)), BRELAN_FLATTENER_NAME);
    WholeEnvTest::TearDown();
  }

  // The module name and the instance name are separate, and paths use the latter: module R as r
  // inside p gives p.r.y. Linking puts the child under the root's recursive release, so tests
  // don't free it.
  BrelanHrcNode_ptr instance(BrelanHrcNode_ptr parent, const char* module, const char* name) {
    BrelanHrcNode_ptr child = BrelanHrcNode_create(env);
    HrcNode_set_name(HRC_NODE(child), atom(module));
    HrcNode_set_instance_name(HRC_NODE(child), atom(name));
    HrcNode_link_nodes(HRC_NODE(parent), HRC_NODE(child));
    return child;
  }
  void var(BrelanHrcNode_ptr n, const char* name, node_ptr type, int line = 3) {
    // A declaration is a CONS of name and type that carries a source line. The name is local here;
    // the instance path is added by flattening.
    HrcNode_add_state_variable(HRC_NODE(n), NodeMgr_new_lined_node(nodes, CONS, atom(name), type, line));
  }
  node_ptr boolean() { return op(BOOLEAN, Nil); }
  node_ptr real() { return op(REAL, Nil); }
  node_ptr events(std::initializer_list<const char*> names) {
    node_ptr list = Nil;
    // Each cons puts its element in front, so walking backwards keeps the written order: {a, b}
    // becomes (a, (b, Nil)).
    for (auto it = std::rbegin(names); it != std::rend(names); ++it) list = NodeMgr_cons(nodes, atom(*it), list);
    return NodeMgr_new_lined_node(nodes, BRELAN_EVENT, list, Nil, 7);
  }
  node_ptr full(const std::string& path) { return hybrid_test_full_name(nodes, strings, path); }

  // This overwrites the pointer without releasing it, so a test that wants a second flattener must
  // destroy the first one itself.
  void make(bool discrete = false) { flattener = BrelanHrcFlattener_create(env, discrete, root, st, layer); }
  bool populate() {
    return ErrorMgr_protect(errmgr, [&] { BrelanHrcFlattener_populate_symbol_table(flattener); });
  }
  bool build() {
    return ErrorMgr_protect(errmgr, [&] { BrelanHrcFlattener_build_network(flattener); });
  }
  std::vector<node_ptr> names(int filter) {
    std::vector<node_ptr> result;
    BrelanNetwork_ptr net = BRELAN_NETWORK(BrelanHrcFlattener_get_network(flattener));
    for (BrelanNetworkIter it = BrelanNetworkIter_get_first(net, filter); !BrelanNetworkIter_is_end(it);
         it = BrelanNetworkIter_get_next(it)) {
      // The main process has the name Nil, so Nil in the result is an entry and not an error.
      result.push_back(BrelanNetworkProcess_get_name(BrelanNetworkIter_get_proc(it)));
    }
    return result;
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  SymbTable_ptr st = nullptr;
  SymbLayer_ptr layer = nullptr;
  BrelanHrcNode_ptr root = nullptr;
  BrelanHrcFlattener_ptr flattener = nullptr;
};

TEST_F(BrelanHrcFlattenerTest, MainWithTwoInstancesGivesThreeProcesses) {
  var(root, "m", boolean());
  BrelanHrcNode_ptr p = instance(root, "P", "p");
  BrelanHrcNode_ptr q = instance(root, "Q", "q");
  var(p, "x", real());
  BrelanHrcNode_set_event_var(p, events({"a", "b"}));
  BrelanHrcNode_set_event_var(q, events({"c"}));
  // r hangs below p and not below main, so it becomes part of process p rather than a fourth
  // process.
  BrelanHrcNode_ptr r = instance(p, "R", "r");
  var(r, "y", boolean());
  // SYNC p, q EVENTS a, c written in main.
  BrelanHrcNode_add_sync_expr(root, brelan_expr_sync(env, atom("p"), atom("q"), atom("a"), atom("c"), Nil));
  // The pair holds the property's expression and then its name, both local to r.
  HrcNode_add_invar_property_expr(HRC_NODE(r), NodeMgr_cons(nodes, atom("y"), atom("ok")));
  make();
  ASSERT_TRUE(populate()) << errors();
  // The symbols are checked before build(), as populating alone must already have declared them.
  EXPECT_TRUE(SymbTable_is_symbol_var(st, full("p.r.y")));
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, full("p.EVENT")));
  // q has a single event and still gets a variable.
  EXPECT_TRUE(SymbTable_is_symbol_input_var(st, full("q.EVENT")));
  ASSERT_TRUE(build()) << errors();

  BrelanNetwork_ptr net = BRELAN_NETWORK(BrelanHrcFlattener_get_network(flattener));
  // The count of three includes main; the two children are p and q.
  EXPECT_EQ(BrelanNetwork_get_proc_count(net), 3);
  EXPECT_EQ(BrelanNetwork_get_children_count(net), 2);
  EXPECT_EQ(names(BRELAN_NETWORK_ITER_ALL), (std::vector<node_ptr>{Nil, full("p"), full("q")}));
  EXPECT_EQ(names(BRELAN_NETWORK_ITER_NAMED), (std::vector<node_ptr>{full("p"), full("q")}));
  // p holds what r declares and its event variable.
  Set_t pv = BrelanNetworkProcess_get_proc_vars(BrelanNetwork_find_process_by_name(net, full("p")));
  EXPECT_TRUE(Set_IsMember(pv, full("p.x")));
  EXPECT_TRUE(Set_IsMember(pv, full("p.r.y")));
  EXPECT_TRUE(Set_IsMember(pv, full("p.EVENT")));
  // Asked for p's event a and the partner q, the lookup gives the partner's own event c.
  EXPECT_EQ(BrelanNetworkAsync_lookup_shared_event(BrelanHrcFlattener_get_network(flattener), full("p"), atom("a"),
                                                   full("q")),
            atom("c"));

  // The list belongs to the caller, which destroys it below.
  Olist_ptr props = BrelanHrcFlattener_get_prop_list(flattener);
  ASSERT_EQ(Olist_get_size(props), 1);
  auto prop = static_cast<node_ptr>(Oiter_element(Olist_first(props)));
  // What went in as a plain pair comes out as an INVARSPEC node, with the name ok extended to
  // p.r.ok.
  EXPECT_EQ(node_get_type(prop), INVARSPEC);
  EXPECT_EQ(cdr(prop), full("p.r.ok"));
  Olist_destroy(props);
}

TEST_F(BrelanHrcFlattenerTest, MainAloneIsTheMainProcess) {
  var(root, "m", boolean());
  HrcNode_add_invar_expr(HRC_NODE(root), atom("m"));
  // The tree is flattened as discrete, which is why the process found below can be cast to the
  // discrete kind and asked for its FSM.
  make(true);
  ASSERT_TRUE(populate()) << errors();
  ASSERT_TRUE(build()) << errors();
  EXPECT_EQ(names(BRELAN_NETWORK_ITER_ALL), (std::vector<node_ptr>{Nil}));
  BrelanNetworkProcDisc_ptr main = BRELAN_NETWORK_PROC_DISC(
      BrelanNetwork_find_process_by_name(BRELAN_NETWORK(BrelanHrcFlattener_get_network(flattener)), Nil));
  ASSERT_NE(BrelanNetworkProcDisc_get_fsm(main), nullptr);
}

TEST_F(BrelanHrcFlattenerTest, ReservedNamesAreRefusedAndTheLayerKeptAsItWas) {
  BrelanHrcNode_ptr p = instance(root, "P", "p");
  var(p, "x", real());
  var(p, "time", real(), 9);
  // The count is taken after the layer is created and before flattening, so it shows whether a
  // refused populate left symbols behind.
  const int before = SymbLayer_get_symbols_num(layer);
  make();
  EXPECT_FALSE(populate());
  const std::string text = errors();
  EXPECT_TRUE(has(text, "'p.time' is a reserved name")) << text;
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), before);
  // x comes ahead of the reserved name in the same instance and is valid on its own; it too must
  // be undeclared after the failure.
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, full("p.x")));
}

TEST_F(BrelanHrcFlattenerTest, StutterValueAndDeltaConstantAreReserved) {
  node_ptr values =
      NodeMgr_cons(nodes, atom("go"), NodeMgr_cons(nodes, brelan_utils_get_stutter_event_value(env), Nil));
  // The reserved word is here a value of an enumeration and not a variable name, and it is refused
  // all the same.
  var(root, "mode", op(SCALAR, values));
  make();
  EXPECT_FALSE(populate());
  EXPECT_TRUE(has(errors(), "'stutter' is a reserved name"));
  BrelanHrcFlattener_destroy(flattener);
  // Clearing the pointer keeps TearDown from destroying the same flattener twice if the test ends
  // before the next make().
  flattener = nullptr;
  // An empty variable list takes away the first cause of refusal, so the second attempt can only
  // be refused for the constant.
  HrcNode_replace_state_variables(HRC_NODE(root), Olist_create());
  HrcNode_add_constants(HRC_NODE(root), NodeMgr_cons(nodes, brelan_utils_get_delta_symbol(env), Nil));
  make();
  EXPECT_FALSE(populate());
  EXPECT_TRUE(has(errors(), "'delta' is a reserved name"));
}

TEST_F(BrelanHrcFlattenerTest, EventDeclarationsOutsideProcesses) {
  BrelanHrcNode_set_event_var(root, events({"a"}));
  make();
  EXPECT_FALSE(populate());
  EXPECT_TRUE(has(errors(), "Error, found EVENT declarations in the main node."));
  BrelanHrcFlattener_destroy(flattener);
  flattener = nullptr;
  // Without this the declaration in main would be reported again and the one in r would not be
  // what is tested.
  BrelanHrcNode_set_event_var(root, Nil);
  BrelanHrcNode_ptr p = instance(root, "P", "p");
  BrelanHrcNode_ptr r = instance(p, "R", "r");
  // r is nested in process p, so it defines no process of its own and may not declare events.
  BrelanHrcNode_set_event_var(r, events({"a"}));
  make();
  EXPECT_FALSE(populate());
  EXPECT_TRUE(has(errors(), "Error, found an EVENT declarations in a MODULE that does not define a process"));
}

TEST_F(BrelanHrcFlattenerTest, DoubleAssignmentLeavesNoNetwork) {
  BrelanHrcNode_ptr p = instance(root, "P", "p");
  var(p, "x", boolean());
  // An invariant assignment fixes x in all states, next ones included, so it clashes with the next
  // assignment below.
  HrcNode_add_invar_assign_expr(HRC_NODE(p), NodeMgr_new_lined_node(nodes, ASSIGN, atom("x"), op(TRUE, Nil), 4));
  HrcNode_add_next_assign_expr(HRC_NODE(p), NodeMgr_new_lined_node(nodes, ASSIGN, atom("x"), op(FALSE, Nil), 5));
  make();
  // The clash is not noticed while symbols are declared; only building the network reports it.
  ASSERT_TRUE(populate()) << errors();
  EXPECT_FALSE(build());
  EXPECT_TRUE(has(errors(), "Double definition of next assign for p.x.\n"));
  EXPECT_EQ(BrelanHrcFlattener_get_network(flattener), nullptr);
}

TEST_F(BrelanHrcFlattenerTest, CaseExpressionsInFlowsBecomeImplications) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr a = atom("a");
  node_ptr d1 = op(EQUAL, op(BRELAN_DERIVATIVE, atom("x")), num(1));
  node_ptr d0 = op(EQUAL, op(BRELAN_DERIVATIVE, atom("x")), num(0));
  node_ptr failure = op(FAILURE, Nil);
  // Cases form a chain, with a COLON of condition and result in front and the rest behind it; the
  // FAILURE node ends the chain.
  node_ptr c = op(CASE, op(COLON, a, d1), op(CASE, op(COLON, op(TRUE, Nil), d0), failure));
  // A later case applies only when the earlier ones don't: the TRUE branch becomes NOT a -> der(x)
  // = 0. The FAILURE end adds no conjunct.
  node_ptr expected = ExprMgr_and(em, op(IMPLIES, a, d1), op(IMPLIES, ExprMgr_not(em, a), d0));
  // The nodes are compared by identity, so the order of the conjuncts and the form of the
  // conditions count, not just the logical meaning.
  EXPECT_EQ(brelan_hrc_flattener_no_case(env, c, ExprMgr_true(em)), expected);
  // A second case conjoined to the first is rewritten under the given
  // context, not under NOT a.
  node_ptr b = atom("b");
  node_ptr c2 = op(CASE, op(COLON, b, d0), failure);
  EXPECT_EQ(brelan_hrc_flattener_no_case(env, op(AND, c, c2), ExprMgr_true(em)),
            ExprMgr_and(em, expected, op(IMPLIES, b, d0)));
  // An absent flow stays Nil and is not turned into TRUE.
  EXPECT_EQ(brelan_hrc_flattener_no_case(env, Nil, ExprMgr_true(em)), Nil);
}

}  // namespace
