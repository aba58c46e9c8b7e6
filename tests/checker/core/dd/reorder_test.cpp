// Reordering methods by name, switching automatic reordering on and off
// with its messages, the package's parameters from the "BDD." options,
// blocks of variables in the group tree, and a reordering deferred for a
// scope.
#include <string>

#include "bdd/mtr.h"
#include "checker/core/cinit/cinitInt.h"
#include "dd_fixture.h"
#include "teld_test_capture.h"

namespace {

// Drives the reordering calls of a DD manager and checks both the text they print and the state
// they leave behind. SetUp points the environment's output stream at a capture, and output() takes
// what was printed since the last look at it. apply() sends "BDD." options through
// dd_set_parameters and hands back the warnings, while mgr() gives the underlying manager so that
// a setting can be read back from where it took effect. The tests share the fixture's env, opts
// and dd, so within a test each step starts from the state that the previous one left.
class DdReorderTest : public DdTest {
 protected:
  void SetUp() override {
    DdTest::SetUp();
    // The stream can be replaced only after the base SetUp, since the stream manager is looked up
    // in its env.
    StreamMgr_set_output_stream(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)), out.give());
  }
  std::string output() { return out.take(); }
  // The "BDD." parameters applied to the manager, with what they printed.
  std::string apply(std::initializer_list<std::pair<const char*, const char*>> params) {
    for (const auto& [name, value] : params) {
      const std::string full = std::string("BDD.") + name;
      // A name that is registered already is kept as it is; either way the value is set below, so
      // both kinds of option take the same path from there.
      if (!OptsHandler_is_option_registered(opts, full.c_str())) {
        EXPECT_TRUE(OptsHandler_register_generic_option(opts, full.c_str(), value, false));
      }
      EXPECT_TRUE(OptsHandler_set_option_value(opts, full.c_str(), value));
    }
    // All the options are set before this one call, so parameters passed together are seen
    // together, as the pairing of a refused method with "enabled" needs.
    std::string text = teld_written_text([&](std::FILE* f) { dd_set_parameters(dd, opts, f); });
    for (const auto& [name, value] : params) {
      // A leftover option would be applied again by the next apply() and repeat its warning, which
      // would break the exact texts the tests expect. Options that were registered before the call
      // are removed as well.
      OptsHandler_unregister_option(opts, (std::string("BDD.") + name).c_str());
    }
    return text;
  }
  BdxManager* mgr() { return DDMgr_get_dd_manager(dd); }

  TeldCapture out;  // given to the streams, which close it
};

TEST_F(DdReorderTest, MethodNamesBothWays) {
  const char* names[] = {"same",
                         "",
                         "random",
                         "random_pivot",
                         "sift",
                         "sift_converge",
                         "symmetry_sift",
                         "symmetry_sift_converge",
                         "window2",
                         "window3",
                         "window4",
                         "window2_converge",
                         "window3_converge",
                         "window4_converge",
                         "group_sift",
                         "group_sift_converge",
                         "annealing",
                         "genetic",
                         "linear",
                         "linear_converge"};
  // The position in the array is the code, so "sift" is 4 and "group_sift" is 14. The run stops at
  // 19 because 20 has no name; 21 is checked by itself below.
  for (int code = 0; code < 20; code++) {
    EXPECT_STREQ(DynOrderTypeConvertToString(code), names[code]);
    EXPECT_EQ(StringConvertToDynOrderType(names[code]), code);
  }
  EXPECT_STREQ(DynOrderTypeConvertToString(21), "exact");
  EXPECT_EQ(StringConvertToDynOrderType("exact"), 21);
  // Names must match exactly: a capital letter or a trailing blank is enough to get code 1, the
  // answer for an unknown name.
  for (const char* other : {"Sift", "none", "", "sift ", "bogus"})
    EXPECT_EQ(StringConvertToDynOrderType(other), 1) << other;
  // The death check runs the call in a child process, so the abort does not end this test.
  EXPECT_DEATH(DynOrderTypeConvertToString(20), "unrecognized method");
  EXPECT_EQ(Dd_action_str_to_enum("disable_dyn_var_order"), 1);
  EXPECT_EQ(Dd_action_str_to_enum("enable_dyn_var_order"), 2);
  EXPECT_EQ(Dd_action_str_to_enum("force_dyn_var_order"), 3);
  // The two directions differ on bad input: an unknown name gives -1, an unknown number gives
  // null.
  EXPECT_EQ(Dd_action_str_to_enum("Force_dyn_var_order"), -1);
  EXPECT_STREQ(Dd_action_enum_to_str(2), "enable_dyn_var_order");
  EXPECT_EQ(Dd_action_enum_to_str(4), nullptr);
}

TEST_F(DdReorderTest, DynamicOrderingActionsPrintAndKeepTheOptions) {
  // The arguments are the method and then the action, numbered as in the test above: 4 is "sift"
  // and 2 enables.
  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, 4, 2), 0);
  EXPECT_EQ(output(), "Dynamic variable ordering is enabled with method \"sift\".\n");
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 4);
  EXPECT_TRUE(opt_dynamic_reorder(opts));
  EXPECT_EQ(get_reorder_method(opts), 4);

  EXPECT_EQ(Dd_dynamic_var_ordering(env, dd, 4, 1), 0);
  EXPECT_EQ(output(), "Dynamic variable ordering is disabled.\n");
  EXPECT_EQ(dd_reordering_status(dd, &method), 0);
  EXPECT_EQ(dd_get_ordering_method(dd), 4);  // stays stored
  EXPECT_FALSE(opt_dynamic_reorder(opts));
  // Off already, but the stored method is not "none".
  Dd_dynamic_var_ordering(env, dd, 4, 1);
  EXPECT_EQ(output(), "Dynamic variable ordering is disabled.\n");
  // The "already disabled" text needs reordering to be off and method 1 to be stored as well.
  // Enabling with 1 and disabling again leaves just that state, whereas the calls before left 4
  // stored.
  dd_autodyn_enable(dd, 1);
  dd_autodyn_disable(dd);
  Dd_dynamic_var_ordering(env, dd, 4, 1);
  EXPECT_EQ(output(), "Dynamic variable ordering is already disabled.\n");

  add_handle x = add_new_var_with_index(dd, 3);
  Dd_dynamic_var_ordering(env, dd, 4, 3);
  EXPECT_EQ(output(), "Dynamic variable ordering forced with method sift....\n");
  add_free(dd, x);
  // Action 7 is none of the three that exist, and the process ends with status 4 instead of
  // returning an error.
  EXPECT_EXIT(Dd_dynamic_var_ordering(env, dd, 4, 7), testing::ExitedWithCode(4), "reached invalid code");
}

TEST_F(DdReorderTest, ParametersFromOptions) {
  // The whole text has to be a number: "12abc" is refused, not read as 12.
  EXPECT_EQ(apply({{"Hard limit for cache size", "12abc"}}),
            "Warning: In parameter \"Hard limit for cache size\"\nIllegal type detected. unsigned integer expected\n");
  const unsigned int hard = Bdx_ReadMaxCacheHard(mgr());
  EXPECT_EQ(apply({{"Hard limit for cache size", "4096"},
                   {"Maximum growth while sifting a variable", "1.5"},
                   {"Garbage collection enabled", "no"},
                   {"GA population size", "7"}}),
            "");
  // The limit was something else before, so the next check proves that the option changed it.
  EXPECT_NE(hard, 4096u);
  EXPECT_EQ(Bdx_ReadMaxCacheHard(mgr()), 4096u);
  // 1.5 has an exact binary form, so comparing the doubles for equality is sound.
  EXPECT_EQ(Bdx_ReadMaxGrowth(mgr()), 1.5);
  EXPECT_EQ(Bdx_GarbageCollectionEnabled(mgr()), 0);
  EXPECT_EQ(Bdx_ReadPopulationSize(mgr()), 7);
  // The registry's order of the parameters is not fixed: each warning once.
  const std::string text = apply({{"Garbage collection enabled", "yes"},
                                  {"Maximum growth while sifting a variable", "x"},
                                  {"Recombination threshold", "1 "}});
  const std::string real =
      "Warning: In parameter \"Maximum growth while sifting a variable\"\nIllegal type detected. real expected\n";
  const std::string integer =
      "Warning: In parameter \"Recombination threshold\"\nIllegal type detected. integer expected\n";
  EXPECT_NE(text.find(real), std::string::npos) << text;
  EXPECT_NE(text.find(integer), std::string::npos) << text;
  // Both warnings were found, so a total length equal to their sum leaves no room for a repeated
  // or a third message, whichever came first.
  EXPECT_EQ(text.size(), real.size() + integer.size()) << text;
  EXPECT_EQ(Bdx_GarbageCollectionEnabled(mgr()), 1);
  EXPECT_EQ(apply({{"Cache size", "1"}}), "Warning: Parameter Cache size not recognized. Ignored.\n");

  // A refused method is never switched on later.
  const int before = dd_get_ordering_method(dd);
  EXPECT_EQ(apply({{"Default BDD reordering method", "-1"}, {"Dynamic reordering of BDDs enabled", "yes"}}),
            "Warning: In parameter \"Default BDD reordering method\"\nIllegal type detected. integer expected\n");
  // No method has the code -5, so the comparison with before would fail if the status call left
  // the variable unwritten.
  int method = -5;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, before);
  EXPECT_EQ(apply({{"Default BDD reordering method", "14"}, {"Dynamic reordering of BDDs enabled", "yes"}}), "");
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, 14);
  EXPECT_EQ(apply({{"Dynamic reordering of BDDs enabled", "no"}}), "");
  EXPECT_EQ(dd_reordering_status(dd, &method), 0);
}

TEST_F(DdReorderTest, BlocksInTheGroupTree) {
  for (int i = 0; i < 6; i++) add_free(dd, add_new_var_with_index(dd, i));
  // The last level of this range would be 2147483647 + 2, which does not fit an int.
  EXPECT_EQ(dd_new_var_block(dd, 2147483647, 3), nullptr);
  EXPECT_EQ(Bdx_ReadTree(mgr()), nullptr);  // nothing made
  MtrNode* outer = dd_new_var_block(dd, 1, 4);
  ASSERT_NE(outer, nullptr);
  EXPECT_TRUE(Mtr_Test(outer, MTR_FIXED));
  MtrNode* inner = dd_new_var_block(dd, 2, 2);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->parent, outer);
  // The parent has to be read now, because outer must not be touched once its block is freed.
  MtrNode* root = outer->parent;
  dd_free_var_block(dd, outer);
  EXPECT_EQ(inner->parent, root);  // the nested block takes its place
  // A block that would cut another is refused.
  EXPECT_TRUE(reports([&] { dd_new_var_block(dd, 3, 3); }));
  // Levels 3 to 5 share level 3 with the inner block's 2 to 3 but leave out 2, so neither range
  // contains the other.
  EXPECT_NE(errors().find("dd_new_var_block: group = NULL"), std::string::npos);
  dd_free_var_block(dd, inner);
  int order[] = {5, 4, 3, 2, 1, 0};
  EXPECT_EQ(dd_set_order(dd, order), 1);
  EXPECT_EQ(dd_get_level_at_index(dd, 5), 0);
}

}  // namespace

namespace {

TEST_F(DdReorderTest, ANewManagerReordersAsTheOptionsSay) {
  set_dynamic_reorder(opts);
  set_reorder_method(opts, BDX_REORDER_GROUP_SIFT);
  // What reset does: a new manager, then the options applied to it.
  Dd_quit(env);
  Dd_init(env);
  // Dd_quit ended the old manager, so the fixture's pointer has to be fetched again before any
  // further use.
  dd = DD_MGR(MarvoEnv_get_value(env, ENV_DD_MGR));
  Bdx_SetStderr(DDMgr_get_dd_manager(dd), err.file());
  // Setting the options does not switch the new manager on; that takes the restore call that
  // follows.
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 0);
  cinit_restore_dynamic_reordering(env);
  int method = 0;
  EXPECT_EQ(dd_reordering_status(dd, &method), 1);
  EXPECT_EQ(method, BDX_REORDER_GROUP_SIFT);
  // Without the option nothing is switched on.
  unset_dynamic_reorder(opts);
  Dd_quit(env);
  Dd_init(env);
  dd = DD_MGR(MarvoEnv_get_value(env, ENV_DD_MGR));
  cinit_restore_dynamic_reordering(env);
  EXPECT_EQ(dd_reordering_status(dd, nullptr), 0);
}

}  // namespace

namespace {

// The pairs x_i & x_(i + n) or-ed over i: 2^n nodes in the order made.
bdd_handle spread_pairs(DDMgr_ptr dd, int n) {
  bdd_handle f = bdd_false(dd);
  for (int i = 0; i < n; ++i) {
    bdd_handle a = bdd_new_var_with_index(dd, i);
    // Partners stand n levels apart, so after the first n variables the diagram must remember
    // which of them were true: 256 cases for n = 8, 512 for n = 9.
    bdd_handle b = bdd_new_var_with_index(dd, i + n);
    bdd_handle pair = bdd_and(dd, a, b);
    bdd_handle g = bdd_or(dd, f, pair);
    // g has its own handle by now, so the old f can go. One handle is left at the end, and the
    // caller must free it.
    for (bdd_handle h : {a, b, pair, f}) bdd_free(dd, h);
    f = g;
  }
  return f;
}

// Deferred by four, a manager past its threshold builds a diagram twice
// its size without sifting; then the threshold is twice what it holds (no
// sifting at its next operation), and one reordering inside the scope
// keeps the threshold it set.
TEST_F(DdReorderTest, ADeferredReorderingWaitsForTheDiagramsToGrow) {
  bdd_handle held = spread_pairs(dd, 8);
  dd_autodyn_enable(dd, BDX_REORDER_SIFT);
  // Ten nodes is far less than the held diagram has, so without the deferral the next operations
  // would be due for a sifting.
  dd_set_next_reordering(dd, 10);
  const int before = dd_get_reorderings(dd);
  {
    DdReorderingDeferred later(dd, 4);
    bdd_handle more = spread_pairs(dd, 9);
    EXPECT_EQ(dd_get_reorderings(dd), before);
    bdd_free(dd, more);
  }
  EXPECT_GE(dd_get_next_reordering(dd), 2u * static_cast<unsigned>(get_dd_nodes_allocated(dd)));
  unsigned set_by_reordering = 0;
  {
    DdReorderingDeferred later(dd, 1000);
    // An explicit request runs inside the scope too; the factor of 1000 keeps automatic runs from
    // mixing with it.
    dd_reorder(dd, BDX_REORDER_SIFT, 0);
    set_by_reordering = dd_get_next_reordering(dd);
  }
  EXPECT_EQ(dd_get_next_reordering(dd), set_by_reordering);
  dd_autodyn_disable(dd);
  bdd_free(dd, held);
}

}  // namespace
