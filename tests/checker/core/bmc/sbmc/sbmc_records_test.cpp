// The containers and records under the SBMC engines: the node table grows
// before it is half full and keeps first values, the node stack grows and
// pops in reverse, the SBMC records start empty and free what they own, and
// the utilities hand out unique ids, names, state indices and the variables
// of a formula.
#include "checker/core/bmc/bmcHash.h"
#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/kinds.h"

namespace {

// Nodes built by num and mk go through NodeMgr_find_node, and asking again with the same arguments
// gives the same pointer. The tests lean on that: they look a node up a second time and compare it
// with EXPECT_EQ instead of walking its structure.
class SbmcRecordsTest : public FlatModelTest {
 protected:
  node_ptr num(int i) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), Nil); }
  node_ptr mk(int kind, node_ptr a, node_ptr b = Nil) { return NodeMgr_find_node(nodes, kind, a, b); }
  // Copies the list's items in order, so that both content and order can be compared with a
  // vector. The list stays with the caller, who still has to destroy it.
  static std::vector<node_ptr> items(lsList list) {
    std::vector<node_ptr> out;
    lsGen gen;
    lsGeneric data;
    lsForEachItem(list, gen, data) out.push_back(static_cast<node_ptr>(data));
    return out;
  }
};

TEST_F(SbmcRecordsTest, NodeTableGrowsAtTheSixtyFourthKeyAndKeepsFirstValues) {
  Bmc_Hash table = Bmc_Hash_new_htable(env);
  std::vector<node_ptr> keys;
  for (int i = 0; i < 200; ++i) keys.push_back(num(i));
  // Sixty-three keys in 127 places are still less than half (2 * 63 = 126), so the capacity has
  // not moved. The 64th key would reach 128 of 127, and the table doubles to 254.
  for (int i = 0; i < 63; ++i) Bmc_Hash_insert(table, keys[static_cast<size_t>(i)], i * 3);
  EXPECT_EQ(Bmc_Hash_capacity(table), 127);
  Bmc_Hash_insert(table, keys[63], 63 * 3);
  EXPECT_EQ(Bmc_Hash_capacity(table), 254);
  for (int i = 64; i < 200; ++i) Bmc_Hash_insert(table, keys[static_cast<size_t>(i)], i * 3);
  EXPECT_EQ(Bmc_Hash_size(table), 200);
  // Each value is three times its key's number, so an entry lost or mixed up while the table grew
  // shows at the key it belongs to.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(Bmc_Hash_find(table, keys[static_cast<size_t>(i)]), i * 3) << i;
  Bmc_Hash_insert(table, keys[5], 1000);  // the first value stays
  EXPECT_EQ(Bmc_Hash_find(table, keys[5]), 15);
  EXPECT_EQ(Bmc_Hash_size(table), 200);
  // A key that was never inserted gives -1, which is why the values stored here are all zero or
  // more.
  EXPECT_EQ(Bmc_Hash_find(table, num(5000)), -1);
  Bmc_Hash_delete_table(table);
}

TEST_F(SbmcRecordsTest, NodeStackGrowsAndPopsInReverse) {
  Bmc_Stack stack = Bmc_Stack_new_stack(env);
  // The count goes one past 127, so the last push needs a grown stack; the capacity afterwards is
  // 254, twice 127.
  for (int i = 0; i < 128; ++i) Bmc_Stack_push(stack, num(i));
  EXPECT_EQ(Bmc_Stack_capacity(stack), 254);
  EXPECT_EQ(Bmc_Stack_top(stack), num(127));
  EXPECT_EQ(Bmc_Stack_size(stack), 128);
  for (int i = 127; i >= 0; --i) EXPECT_EQ(Bmc_Stack_pop(stack), num(i));
  EXPECT_EQ(Bmc_Stack_size(stack), 0);
  Bmc_Stack_delete(stack);
}

TEST_F(SbmcRecordsTest, RecordsStartEmpty) {
  SbmcNodeInfo info = sbmc_alloc_node_info();
  EXPECT_EQ(sbmc_node_info_get_past_depth(info), 0U);
  EXPECT_EQ(sbmc_node_info_get_trans_vars(info), nullptr);
  ASSERT_NE(sbmc_node_info_get_trans_bes(info), nullptr);
  // The array of translations is not empty at the start: it has one slot, for index 0, and that
  // slot holds null.
  EXPECT_EQ(array_n(sbmc_node_info_get_trans_bes(info)), 1);
  EXPECT_EQ(array_fetch(array_t*, sbmc_node_info_get_trans_bes(info), 0), nullptr);
  EXPECT_EQ(sbmc_node_info_get_aux_F_node(info), Nil);
  EXPECT_EQ(sbmc_node_info_get_aux_G_node(info), Nil);
  // What the record owns goes with it (the sanitizer sees leaks).
  array_t* per_index = array_alloc(be_ptr, 2);
  // Writing at index 3 leaves slots 1 and 2 between the null at 0 and the inner array, so freeing
  // the record has to cope with slots that hold nothing as well as with the array at the end.
  array_insert(array_t*, sbmc_node_info_get_trans_bes(info), 3, per_index);
  sbmc_node_info_set_aux_F_trans(info, array_alloc(be_ptr, 1));

  SbmcNodeInfoMap map = sbmc_node_info_assoc_create();
  // From here the map answers for the record: sbmc_node_info_assoc_free releases info too, and the
  // test must not free it again. The call takes the map's address so that it can reset the pointer
  // to null.
  sbmc_node_info_assoc_insert(map, num(1), info);
  EXPECT_EQ(sbmc_node_info_assoc_find(map, num(1)), info);
  EXPECT_EQ(sbmc_node_info_assoc_find(map, num(2)), nullptr);
  sbmc_node_info_assoc_free(&map);
  EXPECT_EQ(map, nullptr);

  SbmcSet set = sbmc_set_create();
  EXPECT_EQ(sbmc_set_is_in(set, num(7)), 0);
  sbmc_set_insert(set, num(7));
  EXPECT_EQ(sbmc_set_is_in(set, num(7)), 1);
  sbmc_set_destroy(set);
  // Destroying a null set is accepted and does nothing.
  sbmc_set_destroy(nullptr);

  // After a reset the id is -1, meaning none handed out. Creating the state variables record takes
  // the next one, so the id then reads 0.
  sbmc_reset_unique_id(env);
  EXPECT_EQ(sbmc_get_unique_id(env), -1);
  SbmcStateVars vars = sbmc_state_vars_create(env);
  EXPECT_EQ(sbmc_get_unique_id(env), 0);
  // The getters lend out lists that belong to the record. They are not destroyed here, because
  // sbmc_state_vars_destroy ends their life.
  for (lsList list : {sbmc_state_vars_get_trans_state_vars(vars), sbmc_state_vars_get_translation_vars_pd0(vars),
                      sbmc_state_vars_get_translation_vars_pdx(vars), sbmc_state_vars_get_translation_vars_aux(vars),
                      sbmc_state_vars_get_formula_state_vars(vars), sbmc_state_vars_get_formula_input_vars(vars),
                      sbmc_state_vars_get_simple_path_system_vars(vars)}) {
    EXPECT_EQ(lsLength(list), 0);
  }
  EXPECT_EQ(sbmc_state_vars_get_l_var(vars), Nil);
  EXPECT_EQ(sbmc_state_vars_get_LoopExists_var(vars), Nil);
  EXPECT_EQ(sbmc_state_vars_get_LastState_var(vars), Nil);
  sbmc_state_vars_destroy(vars);
}

TEST_F(SbmcRecordsTest, StateIndicesAndUniqueIds) {
  // The first two indices are the special states L and E, and model states follow shifted by two:
  // index 2 prints as 0 and index 5 as 3.
  const std::vector<std::pair<int, std::string>> cases = {{0, "L"}, {1, "E"}, {2, "0"}, {5, "3"}};
  for (const auto& [t, text] : cases) {
    char* s = sbmc_real_k_string(t);
    EXPECT_EQ(std::string(s), text);
    // The string is allocated for the caller, who releases it with MMfree.
    MMfree(s);
  }
  // The two conversions undo each other: sbmc_real_k adds the two special states (3 becomes 5) and
  // sbmc_model_k takes them off again.
  EXPECT_EQ(sbmc_real_k(3), 5);
  EXPECT_EQ(sbmc_model_k(5), 3);
  EXPECT_EQ(sbmc_L_state(), 0);
  EXPECT_EQ(sbmc_E_state(), 1);
  MarvoEnv_remove_value(env, SBMC_UNIQUE_ID_KEY);  // never set: no id handed out
  EXPECT_EQ(sbmc_get_unique_id(env), -1);
  // Counting from -1, the first increment gives 0 and the second gives 1.
  sbmc_increment_unique_id(env);
  sbmc_increment_unique_id(env);
  EXPECT_EQ(sbmc_get_unique_id(env), 1);
  sbmc_reset_unique_id(env);
  EXPECT_EQ(sbmc_get_unique_id(env), -1);
}

TEST_F(SbmcRecordsTest, FreshVariablesHaveUniqueNamesOfAnyLength) {
  SymbLayer_ptr layer = SymbTable_create_layer(st, "sbmc test", SYMB_LAYER_POS_BOTTOM);
  sbmc_reset_unique_id(env);
  sbmc_increment_unique_id(env);
  // A counter whose name has more than 16 characters once prefixed.
  unsigned counter = 4000000000U;
  // The number before the underscore is the unique id, 0 after one increment from the reset. The
  // counter supplies the rest and is left at the next unused number, 4000000003. Its start exceeds
  // the largest 32-bit signed int, so a name printed as signed would come out wrong.
  array_t* vars = sbmc_n_fresh_state_vars(env, layer, 3, &counter);
  EXPECT_EQ(counter, 4000000003U);
  ASSERT_EQ(array_n(vars), 3);
  EXPECT_EQ(text_of(array_fetch(node_ptr, vars, 0)), "0_#LTL_t4000000000");
  EXPECT_EQ(text_of(array_fetch(node_ptr, vars, 2)), "0_#LTL_t4000000002");
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, array_fetch(node_ptr, vars, 1)));
  // Only the array is the caller's to free; the variables stay declared in the layer until it is
  // removed at the end.
  array_free(vars);

  SbmcNodeInfo info = sbmc_alloc_node_info();
  sbmc_node_info_set_past_depth(info, 2);
  lsList pd0 = lsCreate();
  lsList pdx = lsCreate();
  counter = 0;
  // Past depth 2 needs three variables, one for each depth from 0 to 2. The one for depth 0 goes
  // to pd0, and the others go to pdx with the deepest first, hence tv[2] before tv[1].
  sbmc_allocate_trans_vars(env, info, layer, pd0, pdx, &counter);
  array_t* tv = sbmc_node_info_get_trans_vars(info);
  ASSERT_EQ(array_n(tv), 3);
  EXPECT_EQ(items(pd0), std::vector<node_ptr>{array_fetch(node_ptr, tv, 0)});
  EXPECT_EQ(items(pdx), (std::vector<node_ptr>{array_fetch(node_ptr, tv, 2), array_fetch(node_ptr, tv, 1)}));
  // With no destructor given, only the list goes; the nodes in it belong to the node manager.
  lsDestroy(pd0, nullptr);
  lsDestroy(pdx, nullptr);
  sbmc_node_info_free(info);

  // A name already declared is a redefinition.
  counter = 0;
  // The unique id is still 0, so a counter set back to 0 asks for the name that the allocation
  // above declared first.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { sbmc_1_fresh_state_var(env, layer, &counter); }));
  EXPECT_TRUE(has(err_text(), "multiple declaration of identifier: 0_#LTL_t0")) << err_text();
  SymbTable_remove_layer(st, layer);
}

TEST_F(SbmcRecordsTest, VariablesOfAFormulaOnceEach) {
  node_ptr a = mk(DOT, Nil, atom_named("a"));
  node_ptr b = mk(DOT, Nil, atom_named("b"));
  // The variable occurs twice, once under a temporal operator, yet it must be listed once.
  node_ptr f = mk(AND, a, mk(OP_NEXT, a));
  lsList once = sbmc_find_formula_vars(env, f);
  EXPECT_EQ(items(once), std::vector<node_ptr>{a});
  lsDestroy(once, nullptr);
  // A formula without variables gives an empty list and not null, so the caller destroys it like
  // any other.
  lsList none = sbmc_find_formula_vars(env, mk(TRUE, Nil));
  EXPECT_EQ(lsLength(none), 0);
  lsDestroy(none, nullptr);
  lsList both = sbmc_find_formula_vars(env, mk(UNTIL, mk(OP_PREC, b), mk(NOT, mk(OR, a, b))));
  std::vector<node_ptr> got = items(both);
  lsDestroy(both, nullptr);
  // The order of the variables is not fixed here, so the test checks the size and then looks for
  // each one.
  EXPECT_EQ(got.size(), 2U);
  EXPECT_NE(std::find(got.begin(), got.end(), a), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), b), got.end());
  // A kind no formula has is an internal error, not a crash.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { sbmc_find_formula_vars(env, mk(PLUS, a, b)); }));
  EXPECT_TRUE(has(err_text(), "Something not implemented"));
}

TEST_F(SbmcRecordsTest, DebuggingPrinters) {
  node_ptr a = mk(DOT, Nil, atom_named("a"));
  node_ptr b = mk(DOT, Nil, atom_named("b"));
  lsList list = lsCreate();
  lsNewEnd(list, a, nullptr);
  lsNewEnd(list, b, nullptr);
  // A null prefix or suffix prints nothing, so the second call writes a bare a. The list is
  // written with commas and no spaces.
  EXPECT_EQ(teld_written_text([&](std::FILE* out) {
              sbmc_print_node(env, out, "<", mk(AND, a, b), ">");
              sbmc_print_node(env, out, nullptr, a, nullptr);
              std::fputs("|", out);
              sbmc_print_node_list(env, out, list);
            }),
            "<(a & b)>a|a,b");
  lsDestroy(list, nullptr);
}

}  // namespace
