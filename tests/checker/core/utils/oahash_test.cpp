/*
 * Checks an open-addressing hash table and the LRU cache built on top of it. Small integers cast
 * to pointers serve as keys and values, so no memory stands behind them and the free callbacks can
 * simply record what they are given. Tests read the table's own fields to see when it leaves its
 * inline slots and how deleted slots count. A long pseudo-random run compares the table with
 * std::map, and the cache tests follow the recorded pairs to learn what was evicted and in which
 * order.
 */
#include "checker/core/utils/OAHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/utils/LRUCache.h"

namespace {

// Turns a number into a pointer that is compared and hashed but must not be dereferenced. num
// converts it back.
void* word(std::uintptr_t n) { return reinterpret_cast<void*>(n); }
std::uintptr_t num(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

using Freed = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;
// Free callback that appends the pair to the Freed list passed as arg, so the list has to outlive
// the table.
void record_free(void* key, void* value, void* arg) { static_cast<Freed*>(arg)->emplace_back(num(key), num(value)); }

TEST(OAHash, SmallTablesStayInlineThenGrow) {
  Freed freed;
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, record_free, &freed);
  for (std::uintptr_t k = 1; k <= 5; ++k) EXPECT_FALSE(OAHash_insert(h, word(k * 8), word(k)));
  EXPECT_EQ(h->table, h->small_table);
  EXPECT_EQ(h->mask, 7u);
  // The sixth entry would fill more than two thirds of the 8 inline slots (6 * 3 = 18 against 16),
  // so the entries move to a table of 32.
  EXPECT_FALSE(OAHash_insert(h, word(48), word(6)));
  EXPECT_NE(h->table, h->small_table);
  EXPECT_EQ(h->mask, 31u);
  EXPECT_EQ(OAHash_get_size(h), 6u);
  for (std::uintptr_t k = 1; k <= 6; ++k) EXPECT_EQ(num(OAHash_lookup(h, word(k * 8))), k);

  // Replacing frees the old pair once and keeps the size.
  EXPECT_TRUE(OAHash_insert(h, word(16), word(99)));
  EXPECT_EQ(freed, (Freed{{16, 2}}));
  EXPECT_EQ(OAHash_get_size(h), 6u);

  OAHash_clear(h);
  // Six pairs freed by the clear plus the one replaced earlier.
  EXPECT_EQ(freed.size(), 7u);
  EXPECT_EQ(h->table, h->small_table);
  EXPECT_EQ(OAHash_get_size(h), 0u);
  EXPECT_TRUE(OAHash_iter_is_end(h, OAHash_get_first_iter(h)));
  // The end position is one past the last slot, and an empty table starts there.
  EXPECT_EQ(OAHash_get_first_iter(h), h->mask + 1);
  OAHash_destroy(h);
}

TEST(OAHash, DeletedSlotsAreReusedAndIterationIsInSlotOrder) {
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  // 8 and 16 both start at slot 0 of the 8 inline slots.
  OAHash_insert(h, word(8), word(1));
  EXPECT_TRUE(OAHash_remove(h, word(8)));
  EXPECT_FALSE(OAHash_remove(h, word(8)));
  // fill counts deleted slots as well as live ones, so removing the entry does not lower it. A
  // deleted slot must remain marked, or lookups of keys placed further along would stop too early.
  EXPECT_EQ(h->fill, 1u);
  OAHash_insert(h, word(16), word(2));
  EXPECT_EQ(h->fill, 1u);  // took the deleted slot
  EXPECT_EQ(num(OAHash_lookup(h, word(16))), 2u);
  EXPECT_EQ(OAHash_lookup(h, word(8)), nullptr);

  OAHash_insert(h, word(3), word(3));
  OAHash_insert(h, word(5), word(5));
  std::vector<std::uintptr_t> keys;
  for (auto i = OAHash_get_first_iter(h); !OAHash_iter_is_end(h, i); i = OAHash_iter_next(h, i)) {
    void* k;
    // A null output pointer skips the value.
    OAHash_iter_values(h, i, &k, nullptr);
    keys.push_back(num(k));
  }
  // Key 16 comes first because it took slot 0, although 3 and 5 are smaller.
  EXPECT_EQ(keys, (std::vector<std::uintptr_t>{16, 3, 5}));
  OAHash_destroy(h);
}

TEST(OAHash, ChurnAgreesWithAMapAndCopiesAreIndependent) {
  // String keys held in distinct buffers exercise the equality function.
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back("key" + std::to_string(i));
  OAHash_ptr h = OAHash_create(OAHash_string_eq_fun, OAHash_string_hash_fun, nullptr, nullptr);
  std::map<std::string, std::uintptr_t> model;
  // The fixed seed repeats the same sequence of steps in every run, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    const std::string& t = texts[rng() % texts.size()];
    std::string probe = t;  // another buffer with equal text
    if (rng() % 3 == 0) {
      EXPECT_EQ(OAHash_remove(h, probe.c_str()), model.erase(t) == 1);
    } else {
      // Values start at 1, because a lookup reports a missing key as null, that is 0.
      std::uintptr_t v = step + 1;
      // The table keeps the key pointer, so it gets the buffer in texts, which stays put for the
      // whole test; probe dies at the end of the step. model is updated afterwards so that count
      // still tells whether the key was there before.
      EXPECT_EQ(OAHash_insert(h, const_cast<char*>(t.c_str()), word(v)), model.count(t) == 1);
      model[t] = v;
    }
    ASSERT_EQ(OAHash_get_size(h), model.size());
    // Live and deleted slots together must stay near two thirds of the table at most. Otherwise
    // repeated removal would use up the empty slots that end a search.
    ASSERT_LT(h->fill * 3, (h->mask + 1) * 2 + 3);
  }
  for (const std::string& t : texts) {
    std::string probe = t;
    auto it = model.find(t);
    EXPECT_EQ(OAHash_has_key(h, probe.c_str()), it != model.end());
    EXPECT_EQ(num(OAHash_lookup(h, probe.c_str())), it == model.end() ? 0 : it->second);
  }
  OAHash_ptr c = OAHash_copy(h);
  // Clearing the original must not disturb the copy. With no free callback, the shared key texts
  // stay valid.
  OAHash_clear(h);
  EXPECT_EQ(OAHash_get_size(c), model.size());
  for (const auto& [t, v] : model) EXPECT_EQ(num(OAHash_lookup(c, t.c_str())), v);
  OAHash_destroy(c);
  OAHash_destroy(h);
}

TEST(OAHash, InlineCopyUsesItsOwnSlots) {
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  OAHash_insert(h, word(8), word(1));
  OAHash_ptr c = OAHash_copy(h);
  // A copied table pointer would still refer to the original's inline slots, and the changes below
  // would then show up in h.
  EXPECT_EQ(c->table, c->small_table);
  OAHash_insert(c, word(16), word(2));
  OAHash_remove(c, word(8));
  EXPECT_EQ(num(OAHash_lookup(h, word(8))), 1u);
  EXPECT_FALSE(OAHash_has_key(h, word(16)));
  OAHash_destroy(c);
  OAHash_destroy(h);
}

// Pins the exact 64-bit results, since a different hash would place string keys in other slots and
// change the iteration order. The byte 0xe9 enters as a negative number, whether or not plain char
// is signed.
TEST(OAHash, StringHashIsOneAtATimeOverSignedBytes) {
  EXPECT_EQ(OAHash_string_hash_fun("", nullptr), 0u);
  EXPECT_EQ(OAHash_string_hash_fun("a", nullptr), 29161854018u);
  EXPECT_EQ(OAHash_string_hash_fun("teld", nullptr), 1907576805784751311u);
  EXPECT_EQ(OAHash_string_hash_fun("\xe9x", nullptr), 17757680695134715546u);
  std::string a = "same";
  EXPECT_TRUE(OAHash_string_eq_fun(a.c_str(), "same", nullptr));
  EXPECT_FALSE(OAHash_string_eq_fun("same", "Same", nullptr));
}

TEST(OAHashDeathTest, AllOnesKeyIsRefused) {
  // The threadsafe style starts the test program anew for the child instead of continuing from a
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  // A key with all bits set is rejected by ending the program, so it cannot be stored even with a
  // null value.
  EXPECT_EXIT(OAHash_insert(h, word(~std::uintptr_t(0)), nullptr), testing::ExitedWithCode(4),
              ":oa_hash_insert: reached invalid code");
  OAHash_destroy(h);
}

// value_free of the caches: records (key, value) pairs.
struct Log {
  Freed freed;
};
void log_free(void* key, void* value, void* arg) { static_cast<Log*>(arg)->freed.emplace_back(num(key), num(value)); }

// Lists the cached keys by walking the underlying table, and checks that each value is ten times
// its key, a convention callers must follow. Iteration does not follow recency, hence the sort.
std::vector<std::uintptr_t> cached_keys(LRUCache_ptr c) {
  std::vector<std::uintptr_t> keys;
  for (auto i = OAHash_get_first_iter(OA_HASH(c)); !OAHash_iter_is_end(OA_HASH(c), i);
       i = OAHash_iter_next(OA_HASH(c), i)) {
    void *k, *v;
    LRUCache_iter_values(c, i, &k, &v);
    EXPECT_EQ(num(v), num(k) * 10);
    keys.push_back(num(k));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(LRUCache, EvictsTheLeastRecentlyUsed) {
  Log log;
  LRUCache_ptr c = LRUCache_create(2, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, log_free, &log);
  EXPECT_FALSE(LRUCache_insert(c, word(1), word(10)));  // a
  EXPECT_FALSE(LRUCache_insert(c, word(2), word(20)));  // b
  // The lookup changes state: without it, key 1 would be the oldest and be evicted next.
  EXPECT_EQ(num(LRUCache_lookup(c, word(1))), 10u);     // a is now the most recent
  EXPECT_FALSE(LRUCache_insert(c, word(3), word(30)));  // c evicts b
  EXPECT_EQ(log.freed, (Freed{{2, 20}}));
  EXPECT_EQ(LRUCache_lookup(c, word(2)), nullptr);
  EXPECT_EQ(cached_keys(c), (std::vector<std::uintptr_t>{1, 3}));

  // Re-inserting a present key frees the old pair and makes it the most recent.
  EXPECT_TRUE(LRUCache_insert(c, word(1), word(10)));
  EXPECT_EQ(log.freed.back(), std::make_pair(std::uintptr_t(1), std::uintptr_t(10)));
  EXPECT_FALSE(LRUCache_insert(c, word(4), word(40)));  // evicts 3, not 1
  EXPECT_EQ(log.freed.back(), std::make_pair(std::uintptr_t(3), std::uintptr_t(30)));
  EXPECT_EQ(cached_keys(c), (std::vector<std::uintptr_t>{1, 4}));

  // Removal passes the pair to the callback just as eviction does.
  EXPECT_TRUE(LRUCache_remove(c, word(1)));
  EXPECT_FALSE(LRUCache_remove(c, word(1)));
  EXPECT_EQ(log.freed.back(), std::make_pair(std::uintptr_t(1), std::uintptr_t(10)));
  // After removing 1 only 4 is listed; two new keys then evict 4 first.
  EXPECT_FALSE(LRUCache_insert(c, word(5), word(50)));
  EXPECT_FALSE(LRUCache_insert(c, word(6), word(60)));
  EXPECT_EQ(log.freed.back(), std::make_pair(std::uintptr_t(4), std::uintptr_t(40)));
  EXPECT_EQ(cached_keys(c), (std::vector<std::uintptr_t>{5, 6}));

  std::size_t before = log.freed.size();
  LRUCache_clear(c);
  // Both remaining pairs, 5 and 6, are freed.
  EXPECT_EQ(log.freed.size(), before + 2);
  EXPECT_EQ(OAHash_get_size(OA_HASH(c)), 0u);
  LRUCache_insert(c, word(7), word(70));
  LRUCache_insert(c, word(8), word(80));
  // The cleared cache is usable again with its capacity of 2, and the eviction order starts over
  // with 7 as the oldest.
  LRUCache_insert(c, word(9), word(90));  // evicts 7
  EXPECT_EQ(log.freed.back(), std::make_pair(std::uintptr_t(7), std::uintptr_t(70)));
  before = log.freed.size();
  LRUCache_destroy(c);
  // Destroying the cache frees what it still holds, here 8 and 9.
  EXPECT_EQ(log.freed.size(), before + 2);
}

// A capacity of 0 behaves like 1: the newest entry is kept, and inserting 2 evicts 1.
TEST(LRUCache, CapacityZeroHoldsOne) {
  LRUCache_ptr c = LRUCache_create(0, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  LRUCache_insert(c, word(1), word(10));
  LRUCache_insert(c, word(2), word(20));
  EXPECT_EQ(LRUCache_lookup(c, word(1)), nullptr);
  EXPECT_EQ(num(LRUCache_lookup(c, word(2))), 20u);
  LRUCache_destroy(c);
}

}  // namespace
