// Flattening module-instance trees: the walk and its contexts, properties
// named in instances, the symbols of one instance, the prefix utilities and
// the record of an instance's dependencies.
#include <gtest/gtest.h>

#include "hrc_fixture.h"
#include "bdd/util.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/hrcPrefixUtils.h"
#include "checker/core/hrc/hrcSymbTableUtils.h"
#include "checker/core/node/MasterPrinter.h"

namespace {

// Checks flattening of module-instance trees, mostly by comparing printed names and expressions
// with literal text. A test takes its tree from model text through the parser or builds nodes by
// hand, runs the flattening calls inside protect, so that a report comes back as false, and then
// reads the symbol table layer, the flat hierarchy or the machine. The symbol table belongs to the
// environment, while a flat hierarchy left in the shared field is destroyed at teardown, before
// the trees and the environment. Tests that provoke a duplicate property use a second symbol
// table, so the first one's declarations don't interfere.
class HrcFlattenerTest : public HrcTest {
 protected:
  void SetUp() override {
    HrcTest::SetUp();
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  }
  void TearDown() override {
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    HrcTest::TearDown();
  }
  // Builds the name left-nested on Nil: {"a", "b"} gives DOT(DOT(Nil, a), b), and an empty list
  // gives Nil. Since op and atom find existing nodes instead of making new ones, equal paths are
  // the same pointer, which is what lets the tests compare nodes with EXPECT_EQ and use paths as
  // lookup keys.
  node_ptr path(std::initializer_list<const char*> names) {
    node_ptr p = Nil;
    for (const char* n : names) p = op(DOT, p, atom(n));
    return p;
  }
  std::string text(node_ptr n) {
    // The printer hands over an allocated string, so it is copied before MMfree releases it. A
    // null result reads as empty text.
    char* s = sprint_node(static_cast<MasterPrinter_ptr>(MarvoEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string t = s != nullptr ? s : "";
    MMfree(s);
    return t;
  }
  // The symbols of the layer in declaration order, space separated.
  std::string declared(SymbLayer_ptr layer) {
    std::string out;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, 511); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      out += (out.empty() ? "" : " ") + text(SymbLayer_iter_get_symbol(layer, &it));
    }
    return out;
  }
  // Borrowed from the environment, so TearDown must not destroy it. The tables that tests create
  // themselves are destroyed in those tests.
  SymbTable_ptr st = nullptr;
  // Owned by the fixture once a test assigns it. It stays null in tests that build no hierarchy,
  // hence the check in TearDown.
  FlatHierarchy_ptr fh = nullptr;
};

TEST_F(HrcFlattenerTest, TheWalkVisitsInstancesInTheirPathsContext) {
  HrcNode_ptr root = tree_of(
      "MODULE inner\nVAR\n  z : boolean;\n"
      "MODULE cell\nVAR\n  v : boolean;\n  c : inner;\nLTLSPEC NAME p := G v\n"
      "MODULE main\nVAR\n  x : boolean;\n  a : cell;\n  b : cell;\nASSIGN\n  init(x) := TRUE;\n"
      "  next(x) := a.v | b.c.z;\n");
  ASSERT_NE(root, nullptr) << err_text();
  ASSERT_TRUE(protect([&] { fh = HrcToFlatHierarchy(env, root, st, nullptr); })) << err_text();
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(SymbTable_is_layer_in_class(st, "model", "Model Class"));
  // Children are visited last added first, each after its parent.
  EXPECT_EQ(declared(layer), "x b.v b.c.z a.v a.c.z");
  // The property p of instances a and b is a.p and b.p.
  std::string names;
  // Each list element pairs the expression (car) with its name (cdr). The expression still carries
  // its instance's context, and Compile_FlattenSexp resolves it, turning G v of instance b into G
  // b.v. The list follows the walk, so b comes before a.
  for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l)) {
    names += text(cdr(car(l))) + ":" + text(Compile_FlattenSexp(st, car(car(l)), Nil)) + " ";
  }
  EXPECT_EQ(names, "b.p: G b.v a.p: G a.v ");
  EXPECT_EQ(text(FlatHierarchy_lookup_assign(fh, op(NEXT, path({"x"}), Nil))), "(a.v | b.c.z)");
  EXPECT_EQ(text(FlatHierarchy_lookup_assign(fh, op(SMALLINIT, path({"x"}), Nil))), "TRUE");
  // One variable from main (x) and two from each of the two cells (v and c.z): 1 + 2 * 2 = 5.
  EXPECT_EQ(Set_GiveCardinality(FlatHierarchy_get_vars(fh)), 5);

  // The same name twice in one module is refused.
  HrcNode_ptr twice = tree_of("MODULE main\nVAR\n  x : boolean;\nLTLSPEC NAME p := G x\nLTLSPEC NAME p := F x\n");
  ASSERT_NE(twice, nullptr);
  // A separate table is needed because st already holds x and the "model" layer from the first
  // tree.
  SymbTable_ptr other = SymbTable_create(env);
  FlatHierarchy_ptr none = nullptr;
  EXPECT_FALSE(protect([&] { none = HrcToFlatHierarchy(env, twice, other, nullptr); }));
  EXPECT_NE(err_text().find("Property named p already declared"), std::string::npos);
  // Through the flattener itself: the partial hierarchy goes with the
  // report (the leak check sees it otherwise).
  HrcFlattener_ptr flattener = HrcFlattener_create(env, twice, other, nullptr);
  EXPECT_FALSE(protect([&] { HrcFlattener_flatten_hierarchy(flattener); }));
  EXPECT_EQ(HrcFlattener_get_flat_hierarchy(flattener), nullptr);
  // The flattener was created on this table, so it goes first and the table after it.
  HrcFlattener_destroy(flattener);
  err_text();
  SymbTable_destroy(other);
}

TEST_F(HrcFlattenerTest, ScalarMachineOfATree) {
  HrcNode_ptr root = tree_of(
      "MODULE cell\nVAR\n  v : boolean;\nINIT\n  !v\nTRANS\n  next(v) = !v\n"
      "MODULE main\nVAR\n  x : 0..3;\n  a : cell;\nASSIGN\n  init(x) := 1;\n  next(x) := a.v ? 2 : x;\n"
      "INVAR\n  x != 3\nJUSTICE\n  a.v\n");
  ASSERT_NE(root, nullptr) << err_text();
  SexpFsm_ptr fsm = nullptr;
  ASSERT_TRUE(protect([&] { fsm = HrcToSexpFsm(env, root, st, nullptr); })) << err_text();
  ASSERT_NE(fsm, nullptr);
  // The symbols stay in the new layer; the machine holds its own copy of
  // the hierarchy (the leak check sees a flat hierarchy left behind).
  SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(declared(layer), "0 1 2 3 x a.v");  // the range's constants first
  // Only x and a.v count as variables. The constants 0 to 3 are symbols of the layer but not
  // variables of the machine.
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(fsm)), 2);
  // The INIT of the cell names no variable as its target, yet it is found under a.v, the variable
  // it mentions. The init assignment of x is kept as an assignment, as the next check shows.
  EXPECT_EQ(text(SexpFsm_get_var_init(fsm, path({"a", "v"}))), "!a.v");
  EXPECT_EQ(text(SexpFsm_get_var_init(fsm, path({"x"}))), "init(x) := 1");
  EXPECT_NE(text(SexpFsm_get_trans(fsm)).find("next(a.v) = !a.v"), std::string::npos) << text(SexpFsm_get_trans(fsm));
  EXPECT_NE(text(SexpFsm_get_invar(fsm)).find("x != 3"), std::string::npos) << text(SexpFsm_get_invar(fsm));
  EXPECT_EQ(text(car(SexpFsm_get_justice(fsm))), "a.v");
  SexpFsm_destroy(fsm);

  // A report while flattening leaves no machine and no hierarchy behind.
  HrcNode_ptr twice = tree_of("MODULE main\nVAR\n  x : boolean;\nLTLSPEC NAME p := G x\nLTLSPEC NAME p := F x\n");
  ASSERT_NE(twice, nullptr);
  SymbTable_ptr other = SymbTable_create(env);
  SexpFsm_ptr none = nullptr;
  EXPECT_FALSE(protect([&] { none = HrcToSexpFsm(env, twice, other, nullptr); }));
  // The report leaves the protected region before the assignment, so the pointer keeps its initial
  // null.
  EXPECT_EQ(none, nullptr);
  EXPECT_NE(err_text().find("Property named p already declared"), std::string::npos);
  SymbTable_destroy(other);
}

TEST_F(HrcFlattenerTest, PopulatingTwiceNeedsTheUpdateFlag) {
  HrcNode_ptr root = tree_of(
      "MODULE cell\nVAR\n  v : boolean;\nDEFINE\n  d := !v;\nCONSTANTS c;\n"
      "MODULE main\nVAR\n  a : cell;\n  b : cell;\n");
  ASSERT_NE(root, nullptr) << err_text();
  HrcFlattener_ptr flattener = HrcFlattener_create(env, root, st, nullptr);
  ASSERT_TRUE(protect([&] { HrcFlattener_populate_symbol_table(flattener); })) << err_text();
  SymbLayer_ptr layer = HrcFlattener_get_symbol_layer(flattener);
  const std::string once = declared(layer);
  EXPECT_EQ(once, "b.v b.d c a.v a.d");  // the constant of both instances, once
  // Populating only declares symbols. The hierarchy appears after HrcFlattener_flatten_hierarchy.
  EXPECT_EQ(HrcFlattener_get_flat_hierarchy(flattener), nullptr);
  EXPECT_FALSE(protect([&] { HrcFlattener_populate_symbol_table(flattener); }));
  EXPECT_NE(err_text().find("multiple declaration of identifier"), std::string::npos);
  // Flattening declares the symbols again, so without this flag it would stop at the same report
  // as the second populate call above. With it, the existing symbols are accepted and the layer
  // keeps its contents and order.
  HrcFlattener_allow_symb_table_update(flattener);
  ASSERT_TRUE(protect([&] { HrcFlattener_flatten_hierarchy(flattener); })) << err_text();
  EXPECT_EQ(declared(layer), once);
  // The hierarchy outlives the flattener: the flattener is destroyed at the end of this test, the
  // hierarchy only in TearDown.
  fh = HrcFlattener_get_flat_hierarchy(flattener);
  TeldCapture out;
  ASSERT_TRUE(protect([&] { HrcFlattener_write_flatten_model(flattener, out.file()); })) << err_text();
  const std::string written = out.text();
  // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of the
  // header line is left open.
  EXPECT_EQ(written.rfind("-- Flattened FSM model generated from ", 0), 0u) << written;
  EXPECT_NE(written.find("b.d := !b.v;"), std::string::npos) << written;
  HrcFlattener_destroy(flattener);
}

TEST_F(HrcFlattenerTest, InstanceSymbolsAndTheirReports) {
  SymbLayer_ptr layer = SymbTable_create_layer(st, "l", SYMB_LAYER_POS_BOTTOM);
  // d := [[1, 2], 3]
  node_ptr inner = NodeMgr_new_node(nodes, ARRAY_DEF, cell(num(1), cell(num(2), Nil)), Nil);
  node_ptr body = NodeMgr_new_node(nodes, ARRAY_DEF, cell(inner, cell(num(3), Nil)), Nil);
  ASSERT_TRUE(protect([&] { hrc_symb_table_utils_instantiate_array_define(st, layer, path({"d"}), Nil, body); }))
      << err_text();
  // Each array is declared before its elements, depth first. d[0] is [1, 2] and is itself an array
  // define, with d[0][0] = 1 and d[0][1] = 2 under it, while d[1] = 3 is a plain define.
  EXPECT_EQ(declared(layer), "d d[0] d[0][0] d[0][1] d[1]");
  EXPECT_TRUE(SymbTable_is_symbol_array_define(st, op(ARRAY, path({"d"}), num(0))));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, op(ARRAY, path({"d"}), num(1))));

  // A process in a tree is a user's error, reported.
  HrcNode_ptr root = module("main");
  HrcNode_add_state_variable(root, cell(atom("p"), op(PROCESS, op(MODTYPE, atom("q"), Nil), Nil)));
  EXPECT_FALSE(protect([&] { hrc_symb_table_utils_populate_symb_table(st, layer, root, Nil, false); }));
  EXPECT_NE(err_text().find("Processes are not yet supported by the HRC hierarchy"), std::string::npos);
}

TEST_F(HrcFlattenerTest, PrefixUtilities) {
  node_ptr a = path({"a"});
  node_ptr ab = path({"a", "b"});
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(Nil, ab));
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(a, ab));
  EXPECT_TRUE(hrc_prefix_utils_is_subprefix(ab, ab));
  EXPECT_FALSE(hrc_prefix_utils_is_subprefix(ab, a));
  EXPECT_FALSE(hrc_prefix_utils_is_subprefix(a, Nil));
  node_ptr e = op(AND, atom("x"), atom("y"));
  // An existing context is joined to the outer one instead of being nested in it: b inside a
  // becomes the single context a.b. An expression without a context is wrapped, and Nil stays Nil.
  EXPECT_EQ(hrc_prefix_utils_contextualize_expr(env, op(CONTEXT, path({"b"}), e), a), op(CONTEXT, ab, e));
  EXPECT_EQ(hrc_prefix_utils_contextualize_expr(env, e, a), op(CONTEXT, a, e));
  EXPECT_EQ(hrc_prefix_utils_contextualize_expr(env, Nil, a), Nil);
  EXPECT_EQ(hrc_prefix_utils_concat_context(env, a, atom("b")), ab);
  EXPECT_EQ(hrc_prefix_utils_pop_context(env, ab), a);
  // The name to extend starts at a bare atom, DOT(DOT(a, b), c), not at Nil as path builds it. Its
  // leftmost atom is hung under m, giving the same node as path({"m", "a", "b", "c"}).
  EXPECT_EQ(hrc_prefix_utils_add_context(nodes, path({"m"}), op(DOT, op(DOT, atom("a"), atom("b")), atom("c"))),
            path({"m", "a", "b", "c"}));
  // The reverse case: with the prefix a removed, the rest starts at the bare atom b, with no Nil
  // on its left.
  EXPECT_EQ(hrc_prefix_utils_remove_context(nodes, path({"a", "b", "c"}), a), op(DOT, atom("b"), atom("c")));
  // Drops the last name only, so a.b.c gives a.b. A bare atom has nothing before it and gives Nil.
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(path({"a", "b", "c"})), ab);
  EXPECT_EQ(hrc_prefix_utils_get_first_subcontext(atom("x")), Nil);
  Set_t symbols = Set_MakeEmpty();
  for (node_ptr s : {path({"a", "x"}), path({"a", "b", "y"}), path({"c", "z"}), path({"w"})}) {
    symbols = Set_AddMember(symbols, s);
  }
  Set_t below = hrc_prefix_utils_get_prefix_symbols(symbols, a);
  // Symbols at any depth below a count: a.x and a.b.y are in, c.z and w are out. The result is a
  // set of its own, released apart from the one searched.
  EXPECT_EQ(Set_GiveCardinality(below), 2);
  EXPECT_TRUE(Set_IsMember(below, path({"a", "b", "y"})));
  Set_ReleaseSet(below);
  Set_ReleaseSet(symbols);

  HrcNode_ptr m = module("M");
  // The module name and the instance path are joined with underscores: M and a.b give M_a_b.
  EXPECT_EQ(hrc_prefix_utils_assign_module_name(m, ab), atom("M_a_b"));
  EXPECT_EQ(hrc_prefix_utils_assign_module_name(m, ab), atom("M_a_b"));  // the same instance again
  // Not made through module(), so the test must destroy this node itself.
  HrcNode_ptr quoted = HrcNode_create(env);
  HrcNode_set_name(quoted, atom("\"q.r\""));
  // Quotes and dots inside the name become underscores and the result is quoted again: "q.r" turns
  // into _q_r_ within new quotes. The Nil instance adds no suffix.
  EXPECT_EQ(hrc_prefix_utils_assign_module_name(quoted, Nil), atom("\"_q_r_\""));
  HrcNode_destroy(quoted);
  // a.b and a_b would name one module: the second is reported.
  EXPECT_FALSE(protect([&] { hrc_prefix_utils_assign_module_name(m, path({"a_b"})); }));
  EXPECT_NE(err_text().find("would both give the module name \"M_a_b\""), std::string::npos);
}

TEST_F(HrcFlattenerTest, VariableDependenciesKeepEachFormalOnce) {
  HrcVarDependencies_ptr deps = HrcVarDependencies_create(nodes);
  // Both calls pass a different node with the same name, so formals must be matched by name and
  // not by pointer. The second call adds no formal but still records its actual: one formal f, two
  // actuals x and y.
  HrcVarDependencies_add_parameter(deps, fresh("f"), atom("x"));
  HrcVarDependencies_add_parameter(deps, fresh("f"), atom("y"));
  HrcVarDependencies_add_variable(deps, atom("v"));
  HrcVarDependencies_add_variable(deps, atom("v"));
  HrcVarDependencies_add_define(deps, atom("d"));
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_formal_par_set(deps)), 1);
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_actual_par_set(deps)), 2);
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_variables_set(deps)), 1);
  EXPECT_EQ(Set_GiveCardinality(HrcVarDependencies_get_defines_set(deps)), 1);
  // A third node named f is found as well, so the lookup also goes by name.
  EXPECT_TRUE(HrcVarDependencies_has_formal_parameter(deps, fresh("f")));
  EXPECT_FALSE(HrcVarDependencies_has_formal_parameter(deps, fresh("g")));
  EXPECT_EQ(HrcVarDependencies_get_node_manager(deps), nodes);
  HrcVarDependencies_destroy(deps);
}

}  // namespace
