// Carrying hierarchies, assignments and synchronisations between two
// environments: a named process's invariant moves into INIT and the
// moves, unsupported sections are refused, only the first context of an
// assignment list is copied.
#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/translate/brelan_translate_utils.h"
#include "hybrid/core/utils/brelan_env_utils.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "teld_test_logged.h"

namespace {

class TranslateUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    made_data_ = MarvoCore_get_tool_name() == nullptr;
    if (made_data_) MarvoCore_init_data();
    src = MarvoEnv_create();
    const MarvoPkgPair pairs[] = {
        {AddonsCore_Init, AddonsCore_Quit},
        {Tavox_Init, Tavox_Quit},
        {Brelan_init, Brelan_quit},
        {Cmd_init_cmd, Cmd_quit_cmd},
    };
    MarvoCore_init(src, pairs, 4);
    history = std::tmpfile();
    marvo_historyFile = history;
    dst = brelan_env_utils_create(src, &record);
    layer = SymbTable_create_layer(MarvoEnv_get_symb_table(src), "model", SYMB_LAYER_POS_DEFAULT);
  }
  void TearDown() override {
    brelan_env_utils_destroy(dst, record);
    MarvoCore_quit_extended(src, true);
    MarvoEnv_destroy(src);
    if (made_data_) MarvoCore_free_data();
  }
  node_ptr atom(MarvoEnv_ptr env, const char* text) { return sym_intern(env, text); }
  node_ptr find(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
  }
  node_ptr name(MarvoEnv_ptr env, const char* p, const char* v) {
    return find(env, DOT, find(env, DOT, Nil, atom(env, p)), atom(env, v));
  }
  std::string show(MarvoEnv_ptr env, node_ptr n) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
    std::string result = text != nullptr ? text : "";
    MMfree(text);
    return result;
  }

  MarvoEnv_ptr src = nullptr;
  MarvoEnv_ptr dst = nullptr;
  cmp_struct_ptr record = nullptr;
  SymbLayer_ptr layer = nullptr;
  std::FILE* history = nullptr;
  bool made_data_ = false;
};

TEST_F(TranslateUtilsTest, NamedProcessInvariantMovesIntoInitAndMoves) {
  node_ptr x = name(src, "p", "x");
  SymbLayer_declare_state_var(layer, x, SymbTablePkg_real_type(src));
  // The event variable with the stutter value, as the translations
  // declare it.
  node_ptr stutter = brelan_utils_get_stutter_event_value(src);
  SymbLayer_declare_constant(layer, atom(src, "a"));
  SymbLayer_declare_constant(layer, stutter);
  node_ptr values = NodeMgr_cons(MarvoEnv_get_node_mgr(src), atom(src, "a"),
                                 NodeMgr_cons(MarvoEnv_get_node_mgr(src), stutter, Nil));
  SymbLayer_declare_input_var(layer, name(src, "p", "EVENT"), SymbType_create(src, TAG_ENUM, values));
  FlatHierarchy_ptr fh = FlatHierarchy_create(MarvoEnv_get_symb_table(src));
  FlatHierarchy_set_invar(fh, find(src, GT, x, find(src, NUMBER, NODE_FROM_INT(0))));
  BrelanTranslateMap_ptr map = BrelanTranslateMap_create();
  Set_t none = Set_MakeEmpty();
  brelan_translate_utils_copy_symbols(src, dst, map, none);
  Set_ReleaseSet(none);
  EXPECT_TRUE(SymbTable_is_symbol_var(MarvoEnv_get_symb_table(dst), name(dst, "p", "x")));
  Set_t vars = Set_MakeSingleton(x);
  FlatHierarchy_ptr copy = brelan_translate_utils_copy_hierarchy(src, dst, fh, find(src, DOT, Nil, atom(src, "p")),
                                                                 vars, brelan_utils_get_event_symbol(dst), Nil);
  EXPECT_EQ(FlatHierarchy_get_invar(copy), Nil);
  EXPECT_EQ(show(dst, FlatHierarchy_get_init(copy)), "p.x > 0");
  const std::string trans = show(dst, FlatHierarchy_get_trans(copy));
  EXPECT_NE(trans.find("next(p.x > 0)"), std::string::npos) << trans;
  EXPECT_NE(trans.find("next(p.x) = p.x"), std::string::npos) << trans;
  // The main process keeps its sections.
  FlatHierarchy_ptr main = brelan_translate_utils_copy_hierarchy(src, dst, fh, Nil, vars,
                                                                 brelan_utils_get_event_symbol(dst), ExprMgr_true(MarvoEnv_get_expr_mgr(dst)));
  EXPECT_EQ(show(dst, FlatHierarchy_get_invar(main)), "p.x > 0");
  EXPECT_EQ(FlatHierarchy_get_trans(main), Nil);
  Set_ReleaseSet(vars);
  FlatHierarchy_destroy(main);
  FlatHierarchy_destroy(copy);
  FlatHierarchy_destroy(fh);
  BrelanTranslateMap_destroy(map);
}

TEST_F(TranslateUtilsTest, UnsupportedSectionsAreRefused) {
  FlatHierarchy_ptr fh = FlatHierarchy_create(MarvoEnv_get_symb_table(src));
  FlatHierarchy_set_compassion(fh, NodeMgr_cons(MarvoEnv_get_node_mgr(src), atom(src, "c"), Nil));
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(src);
  TeldStreamCapture err(TeldStreamCapture::error_of(MarvoEnv_get_stream_mgr(src)));
  EXPECT_FALSE(
      ErrorMgr_protect(errors, [&] { brelan_translate_utils_has_unsup_section(src, fh, "ASYNC2SYNC"); }));
  EXPECT_NE(err.take().find("Compassion constraints are not handled in the ASYNC2SYNC translation!\n"),
            std::string::npos);
  FlatHierarchy_set_compassion(fh, Nil);
  FlatHierarchy_destroy(fh);
}

TEST_F(TranslateUtilsTest, OnlyTheFirstContextOfAnAssignmentListIsCopied) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(src);
  node_ptr a = find(src, EQDEF, atom(src, "a"), atom(src, "b"));
  node_ptr c = find(src, EQDEF, atom(src, "c"), atom(src, "d"));
  node_ptr list = NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, a), NodeMgr_cons(nodes, NodeMgr_cons(nodes, Nil, c), Nil));
  node_ptr copy = brelan_translate_utils_copy_assign_list(src, dst, list, brelan_translate_utils_copy_assign, nullptr);
  ASSERT_NE(copy, Nil);
  EXPECT_EQ(cdr(copy), Nil);
  EXPECT_EQ(car(car(copy)), Nil);
  EXPECT_EQ(cdr(car(copy)), find(dst, EQDEF, atom(dst, "a"), atom(dst, "b")));
}

}  // namespace
