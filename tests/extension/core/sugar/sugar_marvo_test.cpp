// The package functions of the PSL translations: the eight memo tables.
#include <gtest/gtest.h>

#include "checker/core/cinit/MarvoEnv.h"
#include "extension/core/sugar/SugarAutomaton.h"
#include "extension/core/sugar/SugarMarvo.h"

namespace {

const char* const kTables[] = {
    "sb00_eh00_memoizing_hash",
    "suffix_operator_memoizing_hash",
    "sere_memoizing_hash",
    "sos_automata_memoizing_hash",
    "sugar_automata_memoizing_hash",
    "automata_addon_memoizing_hash",
    "replace_var_normalize_memoizing_hash",
    "sonf_replace_var_normalize_memoizing_hash",
};

TEST(SugarMarvoTest, InitAndQuitMakeAndFreeTheEightTables) {
  MarvoEnv_ptr env = MarvoEnv_create();
  // A quit without tables is harmless.
  SugarMarvo_Quit(env);
  SugarMarvo_Init(env);
  for (const char* key : kTables) EXPECT_TRUE(MarvoEnv_has_value(env, key)) << key;
  int key = 0, value = 0;
  auto k = reinterpret_cast<node_ptr>(&key);
  sugar_memoize(env, k, &value, "sere_memoizing_hash");
  EXPECT_EQ(sugar_memoized(env, k, "sere_memoizing_hash"), &value);
  // A second init (and a reset) starts afresh, without leaking the tables.
  SugarMarvo_Init(env);
  EXPECT_EQ(sugar_memoized(env, k, "sere_memoizing_hash"), nullptr);
  sugar_memoize(env, k, &value, "sere_memoizing_hash");
  SugarMarvo_Reset(env);
  EXPECT_EQ(sugar_memoized(env, k, "sere_memoizing_hash"), nullptr);
  SugarMarvo_Quit(env);
  for (const char* name : kTables) EXPECT_FALSE(MarvoEnv_has_value(env, name)) << name;
  SugarMarvo_Quit(env);
  MarvoEnv_destroy(env);
}

}  // namespace
