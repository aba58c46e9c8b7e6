#include "checker/core/utils/ustring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// prefix followed by n in decimal.
std::string numbered(const char* prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

TEST(UStringMgr, EqualTextsGiveTheSameRecord) {
  UStringMgr_ptr mgr = UStringMgr_create();
  std::string a = "counter", b = "count";
  b += "er";
  string_ptr s1 = UStringMgr_find_string(mgr, a.c_str());
  string_ptr s2 = UStringMgr_find_string(mgr, b.c_str());
  EXPECT_EQ(s1, s2);
  EXPECT_NE(UStringMgr_get_string_text(s1), a.c_str());  // the manager's own copy
  EXPECT_STREQ(UStringMgr_get_string_text(s1), "counter");
  EXPECT_NE(UStringMgr_find_string(mgr, "Counter"), s1);
  // Anagrams (a bucket's neighbours under many hashes) stay apart.
  string_ptr ac = UStringMgr_find_string(mgr, "ac");
  string_ptr ba = UStringMgr_find_string(mgr, "ba");
  EXPECT_NE(ac, ba);
  EXPECT_EQ(UStringMgr_find_string(mgr, "ac"), ac);
  EXPECT_EQ(UStringMgr_find_string(mgr, "ba"), ba);
  // High bytes and the empty text are ordinary texts.
  string_ptr hi = UStringMgr_find_string(mgr, "\xe9t\xe9");
  EXPECT_EQ(UStringMgr_find_string(mgr, "\xe9t\xe9"), hi);
  EXPECT_STREQ(UStringMgr_get_string_text(UStringMgr_find_string(mgr, "")), "");
  EXPECT_EQ(UStringMgr_get_string_count(mgr), 6);
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, RecordsComeFromChunksOf1022) {
  UStringMgr_ptr mgr = UStringMgr_create();
  EXPECT_EQ(UStringMgr_get_memory_in_use(mgr), 0);
  std::vector<string_ptr> all;
  for (int i = 0; i < 1022; ++i) {
    all.push_back(UStringMgr_find_string(mgr, numbered("s", i).c_str()));
  }
  EXPECT_EQ(UStringMgr_get_memory_in_use(mgr), 16368);
  all.push_back(UStringMgr_find_string(mgr, "s1022"));
  EXPECT_EQ(UStringMgr_get_memory_in_use(mgr), 32736);
  EXPECT_EQ(UStringMgr_get_string_count(mgr), 1023);
  for (int i = 0; i < 1023; ++i) {
    ASSERT_EQ(UStringMgr_find_string(mgr, numbered("s", i).c_str()), all[i]);
  }
  EXPECT_EQ(UStringMgr_get_string_count(mgr), 1023);
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, EveryRecordOutlivesTheGrowthOfTheTable) {
  // Names as a circuit's reader interns them, over several doublings of
  // the table: each is found again as the same record, none is merged.
  UStringMgr_ptr mgr = UStringMgr_create();
  std::vector<string_ptr> all;
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    all.push_back(UStringMgr_find_string(mgr, numbered(i % 2 ? "l" : "i", i / 2).c_str()));
  }
  EXPECT_EQ(UStringMgr_get_string_count(mgr), n);
  for (int i = n; i-- > 0;) {
    ASSERT_EQ(UStringMgr_find_string(mgr, numbered(i % 2 ? "l" : "i", i / 2).c_str()), all[i]) << i;
    ASSERT_EQ(UStringMgr_get_string_text(all[i]), numbered(i % 2 ? "l" : "i", i / 2));
  }
  EXPECT_EQ(UStringMgr_get_string_count(mgr), n);
  // Room made at once for as many more keeps every record and its count.
  UStringMgr_reserve(mgr, 3 * n);
  UStringMgr_reserve(mgr, 0);
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(UStringMgr_find_string(mgr, numbered(i % 2 ? "l" : "i", i / 2).c_str()), all[i]);
  EXPECT_EQ(UStringMgr_get_string_count(mgr), n);
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, TextsAlikeButForTheirDigitsStayApart) {
  // Texts whose digits name the same numbers in other places, with leading
  // zeros, or with the runs exchanged, and long runs that overflow a word:
  // each its own record, found again as itself.
  const char* const texts[] = {"j_1_5",
                               "j_5_1",
                               "j_15",
                               "j_1_05",
                               "j_01_5",
                               "j1_5",
                               "j_1_5_",
                               "_j_1_5",
                               "j_0",
                               "j_00",
                               "j_",
                               "j",
                               "15",
                               "015",
                               "1_5",
                               "5_1",
                               "x9y",
                               "x09y",
                               "x9y0",
                               "",
                               "12345678901234567890123",
                               "12345678901234567890124"};
  UStringMgr_ptr mgr = UStringMgr_create();
  std::vector<string_ptr> all;
  for (const char* t : texts) all.push_back(UStringMgr_find_string(mgr, t));
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_STREQ(UStringMgr_get_string_text(all[i]), texts[i]);
    EXPECT_EQ(UStringMgr_find_string(mgr, texts[i]), all[i]) << texts[i];
  }
  EXPECT_EQ(UStringMgr_get_string_count(mgr), static_cast<std::int64_t>(all.size()));
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, EscapesInnerQuotesForAtoms) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\"a\"b\"", "\"a\\\"b\""},
      {"plain", "plain"},
      {"\"quoted\"", "\"quoted\""},
      {"", ""},
      {"x\"a\"b\"c\"y", "x\"a\\\"b\\\"c\"y"},
      {"\"a\\\"b\"", "\"a\\\"b\""},  // already escaped: unchanged
      {"\"a\"b\\\"", "\"a\"b\\\""},  // last quote escaped: no closing pair after the inner one
      {"\"only", "\"only"},
  };
  UStringMgr_ptr mgr = UStringMgr_create();
  for (const Case& c : cases) {
    string_ptr s = UStringMgr_escape_string_for_atom(mgr, c.in);
    EXPECT_STREQ(UStringMgr_get_string_text(s), c.out) << c.in;
    EXPECT_EQ(s, UStringMgr_find_string(mgr, c.out));
  }
  UStringMgr_destroy(mgr);
}

TEST(UStringMgr, PackageStoresTheManagerInTheEnvironment) {
  MarvoEnv_ptr env = MarvoEnv_create();
  init_string(env);
  auto mgr = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  ASSERT_NE(mgr, nullptr);
  UStringMgr_find_string(mgr, "kept until quit");
  quit_string(env);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_STRING_MGR));
  MarvoEnv_destroy(env);
}

}  // namespace
