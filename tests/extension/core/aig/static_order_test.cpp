// The static variable order of a circuit read: the reader's mark spares the
// walk over the predicates, and the groups are the walk's; a hierarchy or
// table changed after the read loses the mark, and the walk is made again.
#include <gtest/gtest.h>

#include <functional>

#include "aig_fixture.h"
#include "circuit_texts.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/enc_utils.h"
#include "checker/core/enc/enc_utils_int.h"
#include "checker/core/opt/opt.h"

namespace {

class StaticOrderTest : public AigTest {
 protected:
  // Reads and encodes the circuit; false when the reader refuses it.
  bool read_and_encode(const std::string& text, bool relational, bool recognition) {
    restart();
    if (read_aiger(text, relational, recognition) != 0) return false;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Compile_encode_variables(env, nullptr, false); })) << err_text();
    return true;
  }

  // The groups in order, each its names and a bar.
  std::string listed(OrdGroups_ptr groups) {
    std::string out;
    for (int g = 0; g < OrdGroups_get_size(groups); ++g) {
      NodeList_ptr names = OrdGroups_get_vars_in_group(groups, g);
      ListIter it;
      NODE_LIST_FOREACH(names, it) out += text_of(static_cast<node_ptr>(NodeList_get_elem_at(names, it))) + " ";
      out += "| ";
    }
    OrdGroups_destroy(groups);
    return out;
  }

  // What the static order gives for the environment's hierarchy.
  std::string static_order() {
    OrdGroups_ptr groups = OrdGroups_create();
    enc_utils_static_order_groups(flat(), MarvoEnv_get_bool_enc(env), groups);
    return listed(groups);
  }

  // The groups of the clusters the walk over the predicates finds, and the
  // number of predicates.
  std::string walked_order(int* predicates) {
    MasterCompilePredicateExtractor_ptr pe = MasterCompilePredicateExtractor_create(st, true);
    MasterCompilePredicateExtractor_compute_preds_from_hierarchy(pe, flat());
    *predicates = Set_GiveCardinality(MasterCompilePredicateExtractor_get_all_preds(pe));
    OrdGroups_ptr groups = OrdGroups_create();
    enc_utils_static_order_groups_from_clusters(
        MarvoEnv_get_bool_enc(env), get_vars_order_type(MarvoEnv_get_opts_handler(env)),
        [pe](node_ptr v) { return MasterCompilePredicateExtractor_get_var_cluster(pe, v); }, groups);
    MasterCompilePredicateExtractor_destroy(pe);
    return listed(groups);
  }
};

// In every mode of the reader, on random circuits and the corpus: the mark
// is set, the walk finds no predicate, and the groups (each variable on its
// own, in the order of its kind) are the walk's in every order kind.
TEST_F(StaticOrderTest, CircuitsGetTheWalksGroups) {
  int models = 0, recognised = 0;
  for (const std::string& text : aig_test::circuit_texts()) {
    for (const bool relational : {false, true}) {
      for (const bool recognition : {false, true}) {
        if (!read_and_encode(text, relational, recognition)) continue;
        ++models;
        recognised += Aig2Duz_is_recognised(translator()) ? 1 : 0;
        EXPECT_TRUE(FlatHierarchy_is_boolean_only(flat())) << text;
        for (const int kind : {VARS_ORD_INPUTS_BEFORE, VARS_ORD_INPUTS_AFTER_BI, VARS_ORD_TOPOLOGICAL}) {
          set_vars_order_type(MarvoEnv_get_opts_handler(env), kind);
          int predicates = -1;
          const std::string walked = walked_order(&predicates);
          EXPECT_EQ(predicates, 0) << text;
          EXPECT_EQ(static_order(), walked)
              << text << " relational " << relational << " recognition " << recognition << " kind " << kind;
        }
      }
    }
  }
  EXPECT_GT(models, 100);
  EXPECT_GT(recognised, 0);
}

// Each change of the hierarchy after the read loses the mark of the copy
// changed, not the original's; a symbol removed from the table loses both.
TEST_F(StaticOrderTest, ChangesAfterTheReadLoseTheMark) {
  const std::string text = "aag 4 1 1 1 2\n2\n4 7\n8\n6 2 4\n8 6 3\n";
  ASSERT_TRUE(read_and_encode(text, false, false));
  FlatHierarchy_ptr fh = flat();
  node_ptr latch = NodeMgr_find_node(nodes, DOT, Nil, atom_named("_aiger_l0__"));
  node_ptr input = NodeMgr_find_node(nodes, DOT, Nil, atom_named("_aiger_i0__"));
  node_ptr other = NodeMgr_find_node(nodes, AND, latch, input);
  const std::vector<std::pair<const char*, std::function<void(FlatHierarchy_ptr)>>> changes = {
      {"init", [&](FlatHierarchy_ptr c) { FlatHierarchy_set_init(c, other); }},
      {"invar", [&](FlatHierarchy_ptr c) { FlatHierarchy_add_invar(c, other); }},
      {"trans", [&](FlatHierarchy_ptr c) { FlatHierarchy_add_trans(c, other); }},
      {"urgent", [&](FlatHierarchy_ptr c) { FlatHierarchy_set_urgent(c, other); }},
      {"input", [&](FlatHierarchy_ptr c) { FlatHierarchy_set_input(c, other); }},
      {"justice", [&](FlatHierarchy_ptr c) { FlatHierarchy_set_justice(c, NodeMgr_cons(nodes, other, Nil)); }},
      {"compassion", [&](FlatHierarchy_ptr c) { FlatHierarchy_set_compassion(c, Nil); }},
      {"assign list", [&](FlatHierarchy_ptr c) { FlatHierarchy_set_assign(c, Nil); }},
      {"assignment", [&](FlatHierarchy_ptr c) { FlatHierarchy_insert_assign(c, latch, other); }},
      {"constraint", [&](FlatHierarchy_ptr c) { FlatHierarchy_add_constraints(c, latch, other); }},
      {"variable", [&](FlatHierarchy_ptr c) { FlatHierarchy_add_var(c, input); }},
      {"variable table", [&](FlatHierarchy_ptr c) { (void)FlatHierarchy_get_var_expr_associations(c); }},
      {"merge",
       [&](FlatHierarchy_ptr c) {
         FlatHierarchy_ptr empty = FlatHierarchy_create(st);
         FlatHierarchy_mergeinto(c, empty);
         FlatHierarchy_destroy(empty);
       }},
      {"symbol table", [&](FlatHierarchy_ptr c) { FlatHierarchy_set_symb_table(c, st); }},
  };
  for (const auto& [what, change] : changes) {
    FlatHierarchy_ptr copy = FlatHierarchy_copy(fh);
    EXPECT_TRUE(FlatHierarchy_is_boolean_only(copy)) << what;
    change(copy);
    EXPECT_FALSE(FlatHierarchy_is_boolean_only(copy)) << what;
    FlatHierarchy_destroy(copy);
  }
  // Setting a section to what it holds is no change.
  FlatHierarchy_set_trans(fh, FlatHierarchy_get_trans(fh));
  EXPECT_TRUE(FlatHierarchy_is_boolean_only(fh));
  // Declaring symbols elsewhere changes nothing the model names; removing
  // one may (a definition named again with another body).
  FlatHierarchy_ptr copy = FlatHierarchy_copy(fh);
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
  SymbLayer_declare_state_var(extra, NodeMgr_find_node(nodes, DOT, Nil, atom_named("x")),
                              SymbType_create(env, TAG_BOOLEAN, Nil));
  EXPECT_TRUE(FlatHierarchy_is_boolean_only(fh));
  SymbTable_remove_layer(st, extra);
  EXPECT_FALSE(FlatHierarchy_is_boolean_only(fh));
  EXPECT_FALSE(FlatHierarchy_is_boolean_only(copy));
  FlatHierarchy_destroy(copy);
}

// A comparison of words conjoined after the read clusters them: the walk is
// made again and interleaves their bits.
TEST_F(StaticOrderTest, AComparisonAddedAfterTheReadIsClustered) {
  ASSERT_TRUE(read_and_encode("aag 1 1 0 1 0\n2\n3\n", false, false));
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_BOTTOM);
  node_ptr w1 = NodeMgr_find_node(nodes, DOT, Nil, atom_named("w1"));
  node_ptr w2 = NodeMgr_find_node(nodes, DOT, Nil, atom_named("w2"));
  for (node_ptr w : {w1, w2}) {
    SymbLayer_declare_state_var(
        extra, w, SymbType_create(env, TAG_UNSIGNED_WORD, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(2), Nil)));
  }
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(env)), "extra");
  set_vars_order_type(MarvoEnv_get_opts_handler(env), VARS_ORD_INPUTS_AFTER_BI);
  const std::string before = static_order();
  EXPECT_TRUE(has(before, "w1.1 | w1.0 | w2.1 | w2.0 |")) << before;
  FlatHierarchy_add_invar(flat(), NodeMgr_find_node(nodes, EQUAL, w1, w2));
  EXPECT_FALSE(FlatHierarchy_is_boolean_only(flat()));
  int predicates = 0;
  const std::string after = static_order();
  EXPECT_EQ(after, walked_order(&predicates));
  EXPECT_EQ(predicates, 1);
  EXPECT_TRUE(has(after, "w1.1 | w2.1 | w1.0 | w2.0 |")) << after;
}

}  // namespace
