// The translations' environments: made beside a running one with its
// options, reset under their keys and destroyed, with the process-wide
// build-state record, history file and tool identity left to the running
// environment on every path; properties and synchronisation vectors
// ported between environments.
#include "hybrid/core/network/brelan_env_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/Pair.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/brelan.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

constexpr const char* kEnvKey = "brelan_test_env";
constexpr const char* kCmpsKey = "brelan_test_cmps";

class BrelanEnvUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    made_data_ = MarvoCore_get_tool_name() == nullptr;
    if (made_data_) MarvoCore_init_data();
    first = MarvoEnv_create();
    const MarvoPkgPair pairs[] = {
        {AddonsCore_Init, AddonsCore_Quit},
        {Tavox_Init, Tavox_Quit},
        {Brelan_init, Brelan_quit},
        {Cmd_init_cmd, Cmd_quit_cmd},
    };
    MarvoCore_init(first, pairs, 4);
    first_cmps = cmps;
    history = std::tmpfile();
    marvo_historyFile = history;
  }
  void TearDown() override {
    if (MarvoEnv_has_value(first, kEnvKey)) {
      auto second = MarvoEnv_get_as<MarvoEnv_ptr>(first, kEnvKey);
      auto record = MarvoEnv_get_as<cmp_struct_ptr>(first, kCmpsKey);
      MarvoEnv_remove_value(first, kEnvKey);
      MarvoEnv_remove_value(first, kCmpsKey);
      brelan_env_utils_destroy(second, record);
    }
    // The core's shutdown closes the history file.
    MarvoCore_quit_extended(first, true);
    MarvoEnv_destroy(first);
    if (made_data_) MarvoCore_free_data();
  }
  // The process-wide state the running environment owns is untouched.
  void expect_first_state_kept() {
    EXPECT_EQ(cmps, first_cmps);
    EXPECT_EQ(marvo_historyFile, history);
    EXPECT_NE(MarvoCore_get_tool_name(), nullptr);
    // The history file is still open: a write and a flush succeed.
    EXPECT_GE(std::fputs("x\n", history), 0);
    EXPECT_EQ(std::fflush(history), 0);
  }
  node_ptr atom(MarvoEnv_ptr env, const char* text) { return sym_intern(env, text); }

  MarvoEnv_ptr first = nullptr;
  cmp_struct_ptr first_cmps = nullptr;
  std::FILE* history = nullptr;

 private:
  bool made_data_ = false;
};

TEST_F(BrelanEnvUtilsTest, ANewEnvironmentHasItsOwnRecordAndTheOptions) {
  OptsHandler_set_option_value(OptsHandler_get_instance(first), "bmc_length", "17");
  brelan_utils_set_stutter_event_value(first, "__brelan_stutter__");
  cmp_struct_ptr record = nullptr;
  MarvoEnv_ptr second = brelan_env_utils_create(first, &record);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(record, nullptr);
  EXPECT_NE(record, first_cmps);
  expect_first_state_kept();
  char* length = OptsHandler_get_string_representation_option_value(OptsHandler_get_instance(second), "bmc_length");
  EXPECT_STREQ(length, "17");
  MMfree(length);
  // The hybrid layer's names travel with the options.
  EXPECT_EQ(brelan_utils_get_stutter_event_value(second), sym_intern(second, "__brelan_stutter__"));
  brelan_env_utils_destroy(second, record);
  expect_first_state_kept();
}

TEST_F(BrelanEnvUtilsTest, ResettingTwiceKeepsOneEnvironmentAndTheFirstRunsCommands) {
  brelan_env_utils_reset(first, kEnvKey, kCmpsKey);
  auto once = MarvoEnv_get_as<MarvoEnv_ptr>(first, kEnvKey);
  brelan_env_utils_reset(first, kEnvKey, kCmpsKey);
  auto twice = MarvoEnv_get_as<MarvoEnv_ptr>(first, kEnvKey);
  ASSERT_NE(twice, nullptr);
  EXPECT_NE(twice, first);
  EXPECT_NE(MarvoEnv_get_as<cmp_struct_ptr>(first, kCmpsKey), first_cmps);
  (void)once;  // destroyed by the second reset: the sanitizer build reports a leak
  expect_first_state_kept();
  EXPECT_EQ(Cmd_CommandExecute(first, "echo -o /dev/null x"), 0);
}

TEST_F(BrelanEnvUtilsTest, AFailedStartUpPutsTheProcessStateBack) {
  static cmp_struct_ptr made = nullptr;
  static MarvoEnv_ptr running = nullptr;
  running = first;
  // The report unwinds to the running environment's protected region, as
  // a fatal report in a translation's start-up does.
  struct Failing {
    static void init(MarvoEnv_ptr) {
      made = cmps;
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(running), "start-up failed\n");
    }
    static void quit(MarvoEnv_ptr) {}
  };
  MarvoEnv_ptr second = MarvoEnv_create();
  const MarvoPkgPair pairs[] = {{Failing::init, Failing::quit}};
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(first), [&] { MarvoCore_init_beside(second, pairs, 1); }));
  expect_first_state_kept();
  ASSERT_NE(made, nullptr);
  MarvoCore_quit_beside(second, made);
  expect_first_state_kept();
}

TEST_F(BrelanEnvUtilsTest, TheHybridLayerStartsFromThePairItRegistered) {
  // A made environment has the layer up, so it can make one in turn.
  cmp_struct_ptr record = nullptr;
  MarvoEnv_ptr second = brelan_env_utils_create(first, &record);
  cmp_struct_ptr inner_record = nullptr;
  MarvoEnv_ptr third = brelan_env_utils_create(second, &inner_record);
  ASSERT_NE(third, nullptr);
  brelan_env_utils_destroy(third, inner_record);
  brelan_env_utils_destroy(second, record);
  expect_first_state_kept();
  // Without the layer up there is nothing to start the new one with.
  brelan_env_utils_unregister_layer(first);
  record = nullptr;
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(first), [&] { brelan_env_utils_create(first, &record); }));
  EXPECT_EQ(record, nullptr);
  expect_first_state_kept();
}

TEST_F(BrelanEnvUtilsTest, PropertiesAndSyncVectorsArePorted) {
  cmp_struct_ptr record = nullptr;
  MarvoEnv_ptr second = brelan_env_utils_create(first, &record);
  Prop_ptr prop = Prop_create_partial(first, atom(first, "x"), Prop_Invar);
  Prop_set_name(prop, atom(first, "inv"));
  Prop_ptr copy = brelan_env_utils_copy_prop(first, second, prop);
  EXPECT_EQ(Prop_get_env(copy), second);
  EXPECT_EQ(Prop_get_type(copy), Prop_Invar);
  EXPECT_EQ(Prop_get_expr(copy), atom(second, "x"));
  EXPECT_EQ(Prop_get_name(copy), atom(second, "inv"));
  EXPECT_EQ(Prop_get_index(copy), -1);
  Prop_destroy(copy);
  Prop_destroy(prop);

  Olist_ptr empty = Olist_create();
  Olist_ptr ported_empty = brelan_env_utils_sync_vec_change_env(first, second, empty);
  EXPECT_EQ(Olist_get_size(ported_empty), 0);
  Olist_destroy(ported_empty);
  Olist_destroy(empty);

  Olist_ptr vector = Olist_create();
  Olist_ptr row = Olist_create();
  Olist_append(row, Pair_create(atom(first, "p"), atom(first, "a")));
  Olist_append(vector, row);
  Olist_ptr ported = brelan_env_utils_sync_vec_change_env(first, second, vector);
  ASSERT_EQ(Olist_get_size(ported), 1);
  Olist_ptr ported_row = static_cast<Olist_ptr>(Oiter_element(Olist_first(ported)));
  ASSERT_EQ(Olist_get_size(ported_row), 1);
  Pair_ptr pair = static_cast<Pair_ptr>(Oiter_element(Olist_first(ported_row)));
  EXPECT_EQ(Pair_get_first(pair), atom(second, "p"));
  EXPECT_EQ(Pair_get_second(pair), atom(second, "a"));
  for (Olist_ptr v : {vector, ported}) {
    for (Olist_ptr inner : Olist_range<Olist_ptr>(v)) {
      for (Pair_ptr p : Olist_range<Pair_ptr>(inner)) Pair_destroy(p);
      Olist_destroy(inner);
    }
    Olist_destroy(v);
  }
  brelan_env_utils_destroy(second, record);
}

}  // namespace
