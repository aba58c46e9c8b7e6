/*
 * Exercises an environment that stores untyped pointers, flags and shared hash tables under string
 * keys. Keys beginning with a plus sign go to a slot picked by their second character alone, while
 * other keys are compared by their whole text. Most stored values are small integers cast to
 * pointers, which the tests compare but never follow. A null value counts as absent, whereas a
 * flag set to false is still present. Destroying an environment frees the tables it handed out but
 * leaves stored managers to their owner.
 */
#include "checker/core/cinit/MarvoEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "checker/core/utils/EnvObject.h"

namespace {

// prefix followed by n in decimal.
std::string numbered(const char* prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

void* word(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(MarvoEnv, DirectSlotsAreSelectedBySecondCharacter) {
  MarvoEnv_ptr env = MarvoEnv_create();
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_LOGGER), nullptr);
  MarvoEnv_set_value(env, ENV_LOGGER, word(1));
  // The text after the second character plays no part, so these two keys reach the slot of
  // ENV_LOGGER.
  EXPECT_EQ(MarvoEnv_get_value(env, "+!anything"), word(1));
  EXPECT_EQ(MarvoEnv_get_value(env, "+!"), word(1));
  // Neighbouring and far selectors are separate slots.
  MarvoEnv_set_value(env, ENV_BOOLEANIZE_HASH, word(2));
  // Where char is signed this selector is negative, so it finds a slot of its own only if it is
  // read as an unsigned character.
  MarvoEnv_set_value(env, "+\xff", word(3));
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_PROBLEM_DB), nullptr);
  EXPECT_EQ(MarvoEnv_get_value(env, "+A"), word(2));
  EXPECT_EQ(MarvoEnv_get_value(env, "+\xff_last"), word(3));
  EXPECT_EQ(MarvoEnv_get_value(env, ENV_LOGGER), word(1));

  // The call returns the value it displaced, or null when the slot was empty, so the caller can
  // still release the old one.
  EXPECT_EQ(MarvoEnv_set_or_replace_value(env, ENV_NODE_MGR, word(4)), nullptr);
  EXPECT_EQ(MarvoEnv_set_or_replace_value(env, ENV_NODE_MGR, word(5)), word(4));
  EXPECT_EQ(MarvoEnv_remove_value(env, ENV_NODE_MGR), word(5));
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_NODE_MGR));
  // Null may be stored, but the slot then looks the same as one never set.
  MarvoEnv_set_value(env, ENV_NODE_MGR, nullptr);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_NODE_MGR));
  MarvoEnv_destroy(env);
}

TEST(MarvoEnv, OrdinaryKeysCompareByText) {
  MarvoEnv_ptr env = MarvoEnv_create();
  EXPECT_EQ(MarvoEnv_get_value(env, "preprocessors_list"), nullptr);
  EXPECT_EQ(MarvoEnv_remove_value(env, "preprocessors_list"), nullptr);
  char key[] = "preprocessors_list";
  MarvoEnv_set_value(env, key, word(7));
  key[0] = 'X';  // the environment keeps its own copy of the key
  EXPECT_EQ(MarvoEnv_get_value(env, "preprocessors_list"), word(7));
  // The local key now starts with X, and that text was never stored.
  EXPECT_FALSE(MarvoEnv_has_value(env, key));
  EXPECT_EQ(MarvoEnv_set_or_replace_value(env, "preprocessors_list", word(8)), word(7));
  MarvoEnv_set_value(env, "other", nullptr);
  EXPECT_FALSE(MarvoEnv_has_value(env, "other"));
  for (int i = 0; i < 100; ++i) {
    // Each key is a temporary string that is gone after this statement, so later lookups depend on
    // the copied text. Adding 100 keeps the value for i = 0 from being null, which would read as
    // absent.
    MarvoEnv_set_value(env, numbered("k", i).c_str(), word(i + 100));
  }
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(MarvoEnv_get_value(env, numbered("k", i).c_str()), word(i + 100));
  }
  EXPECT_EQ(MarvoEnv_remove_value(env, "preprocessors_list"), word(8));
  EXPECT_EQ(MarvoEnv_get_value(env, "preprocessors_list"), nullptr);
  MarvoEnv_destroy(env);
}

TEST(MarvoEnv, FlagsRememberFalseAsSet) {
  MarvoEnv_ptr env = MarvoEnv_create();
  EXPECT_FALSE(MarvoEnv_get_flag(env, "_marvo_core_init_"));
  EXPECT_FALSE(MarvoEnv_has_flag(env, "_marvo_core_init_"));
  EXPECT_FALSE(MarvoEnv_remove_flag(env, "_marvo_core_init_"));
  // From here the value and the presence of the flag differ: it reads false, as an unset flag
  // does, but has_flag tells the two apart.
  MarvoEnv_set_flag(env, "f", false);
  EXPECT_FALSE(MarvoEnv_get_flag(env, "f"));
  EXPECT_TRUE(MarvoEnv_has_flag(env, "f"));
  MarvoEnv_set_flag(env, "f", true);
  EXPECT_TRUE(MarvoEnv_get_flag(env, "f"));
  EXPECT_TRUE(MarvoEnv_remove_flag(env, "f"));
  EXPECT_FALSE(MarvoEnv_get_flag(env, "f"));
  EXPECT_FALSE(MarvoEnv_has_flag(env, "f"));
  // Flags and values are separate namespaces.
  MarvoEnv_set_flag(env, "shared", true);
  EXPECT_FALSE(MarvoEnv_has_value(env, "shared"));
  MarvoEnv_destroy(env);
}

TEST(MarvoEnv, HandledTablesAreSharedAndFreedOnce) {
  MarvoEnv_ptr env = MarvoEnv_create();
  // The first request creates the table and stores it under the key; later requests, and a plain
  // value lookup, give the same pointer.
  StHashTable* t = MarvoEnv_get_handled_hash_ptr(env, "ewnh");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->numBins, 127);
  st_insert(t, word(8), word(1));
  EXPECT_EQ(MarvoEnv_get_handled_hash_ptr(env, "ewnh"), t);
  EXPECT_EQ(MarvoEnv_get_value(env, "ewnh"), t);
  EXPECT_NE(MarvoEnv_get_handled_hash_ptr(env, "___structural_NNF_hash___"), t);
  MarvoEnv_destroy(env);  // AddressSanitizer reports a leak or a double free
}

TEST(MarvoEnv, StoredManagersOutliveTheEnvironment) {
  MarvoEnv_ptr env = MarvoEnv_create();
  MarvoEnv_ptr other = MarvoEnv_create();
  EnvObject_ptr mgr = EnvObject_create(other);
  // The manager is stored under both kinds of key. If destroying the environment freed its values,
  // it would be freed twice here and the read below would touch dead memory.
  MarvoEnv_set_value(env, ENV_ERROR_MANAGER, mgr);
  MarvoEnv_set_value(env, "some_manager", mgr);
  MarvoEnv_destroy(env);
  // The manager was created with the other environment, which is still alive, so this pointer
  // stays valid; that environment is destroyed last.
  EXPECT_EQ(EnvObject_get_environment(mgr), other);
  EnvObject_destroy(mgr);
  MarvoEnv_destroy(other);
}

TEST(MarvoEnvDeathTest, PlusKeyWithoutSelectorIsRejected) {
  // In this style the test program is started again for each death check and the call exits in
  // that child, so env in the parent survives and is destroyed normally.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MarvoEnv_ptr env = MarvoEnv_create();
  EXPECT_EXIT(MarvoEnv_get_value(env, "+"), testing::ExitedWithCode(4), "reached invalid code");
  // The second character here is a space, and in the key above it is the terminating zero. Neither
  // selects a slot, and both end the process with code 4.
  EXPECT_EXIT(MarvoEnv_set_value(env, "+ space", nullptr), testing::ExitedWithCode(4), "reached invalid code");
  MarvoEnv_destroy(env);
}

}  // namespace
