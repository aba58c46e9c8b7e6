#include "bdd/st.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"

namespace {

void* word(std::intptr_t n) { return reinterpret_cast<void*>(n); }
std::intptr_t num(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Every (key, record) pair in generator order.
std::vector<std::pair<std::intptr_t, std::intptr_t>> walk(StHashTable* t) {
  std::vector<std::pair<std::intptr_t, std::intptr_t>> out;
  StGenerator* gen;
  void *k, *r;
  st_foreach_item(t, gen, &k, &r) out.emplace_back(num(k), num(r));
  return out;
}

TEST(StTable, InsertReplaceLookupAndCount) {
  StHashTable* t = st_init_table(st_numcmp, st_numhash);
  EXPECT_EQ(st_insert(t, word(-42), word(1)), 0);
  EXPECT_EQ(st_insert(t, word(-42), word(2)), 1);
  EXPECT_EQ(st_count(t), 1);
  void* r = nullptr;
  EXPECT_EQ(st_lookup(t, word(-42), &r), 1);
  EXPECT_EQ(num(r), 2);
  EXPECT_EQ(st_lookup(t, word(42), &r), 0);
  EXPECT_EQ(st_lookup(t, word(-42), nullptr), 1);
  int v = 0;
  EXPECT_EQ(st_lookup_int(t, word(-42), &v), 1);
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(st_is_member(t, word(-42)));
  st_free_table(t);
}

TEST(StTable, GrowthPointsOfTheDefaultTable) {
  StHashTable* t = st_init_table(st_ptrcmp, st_ptrhash);
  EXPECT_EQ(t->numBins, 11);
  for (int i = 1; i <= 55; ++i) ASSERT_EQ(st_insert(t, word(i * 8), word(i)), 0);
  EXPECT_EQ(t->numBins, 11);
  ASSERT_EQ(st_insert(t, word(56 * 8), word(56)), 0);
  EXPECT_EQ(t->numBins, 23);
  for (int i = 57; i <= 115; ++i) ASSERT_EQ(st_add_direct(t, word(i * 8), word(i)), 1);
  EXPECT_EQ(t->numBins, 23);
  ASSERT_EQ(st_add_direct(t, word(116 * 8), word(116)), 1);
  EXPECT_EQ(t->numBins, 47);
  EXPECT_EQ(st_count(t), 116);
  for (int i = 1; i <= 116; ++i) {
    void* r;
    ASSERT_EQ(st_lookup(t, word(i * 8), &r), 1);
    EXPECT_EQ(num(r), i);
  }
  st_free_table(t);
}

// A table that never held an entry has no bins: every operation must take
// it as empty, and its copy (also one emptied again) keeps the bin count.
TEST(StTable, TablesWithoutEntriesHaveTheirBinsMadeOnFirstInsertion) {
  StHashTable* t = st_init_table_with_params(st_numcmp, st_numhash, 127, 5, 2.0, 0);
  EXPECT_EQ(t->bins, nullptr);
  void* key = word(5);
  void* r = nullptr;
  void** slot = nullptr;
  EXPECT_EQ(st_lookup(t, word(5), &r), 0);
  EXPECT_EQ(st_find(t, word(5), &slot), 0);
  EXPECT_EQ(st_delete(t, &key, &r), 0);
  EXPECT_TRUE(walk(t).empty());
  EXPECT_EQ(st_foreach(
                t, [](void*, void*, void*) { return ST_STOP; }, nullptr),
            1);
  StHashTable* copy = st_copy(t);
  EXPECT_EQ(copy->bins, nullptr);
  EXPECT_EQ(copy->numBins, 127);
  EXPECT_EQ(st_find_or_add(copy, word(130), &slot), 0);
  *slot = word(1);
  EXPECT_EQ(st_insert(copy, word(3), word(2)), 0);
  // Both in bin 3 of 127, the later one first, as in a table made with
  // its bins.
  const std::vector<std::pair<std::intptr_t, std::intptr_t>> expected{{3, 2}, {130, 1}};
  EXPECT_EQ(walk(copy), expected);
  key = word(3);
  EXPECT_EQ(st_delete(copy, &key, &r), 1);
  key = word(130);
  EXPECT_EQ(st_delete(copy, &key, &r), 1);
  StHashTable* emptied = st_copy(copy);
  EXPECT_EQ(emptied->numBins, 127);
  EXPECT_EQ(st_insert(emptied, word(7), word(7)), 0);
  EXPECT_EQ(st_lookup(emptied, word(7), &r), 1);
  st_free_table(emptied);
  st_free_table(copy);
  st_free_table(t);
}

// A reserve ends at the bins the insertions would have grown the table to,
// made later (a table without entries) or at once, its entries kept.
TEST(StTable, ReserveReachesTheBinsOfTheGrowth) {
  for (const int density : {1, 5}) {
    for (const int held : {0, 3, 40}) {
      for (const int entries : {0, 1, 56, 57, 1000, 4097}) {
        StHashTable* grown = st_init_table_with_params(st_ptrcmp, st_ptrhash, 11, density, 2.0, 0);
        StHashTable* reserved = st_init_table_with_params(st_ptrcmp, st_ptrhash, 11, density, 2.0, 0);
        for (int i = 1; i <= held; ++i) {
          st_insert(grown, word(i * 8), word(i));
          st_insert(reserved, word(i * 8), word(i));
        }
        ASSERT_EQ(st_reserve(reserved, entries), 1);
        if (held == 0) {
          EXPECT_EQ(reserved->bins, nullptr);
        }
        const int bins = reserved->numBins;
        for (int i = held + 1; i <= entries; ++i) {
          st_insert(grown, word(i * 8), word(i));
          st_insert(reserved, word(i * 8), word(i));
        }
        const int most = std::max(held, entries);
        EXPECT_EQ(grown->numBins, reserved->numBins) << density << " " << held << " " << entries;
        if (entries > held) {
          EXPECT_EQ(bins, reserved->numBins);
        }
        for (int i = 1; i <= most; ++i) {
          void* r = nullptr;
          ASSERT_EQ(st_lookup(reserved, word(i * 8), &r), 1);
          EXPECT_EQ(num(r), i);
        }
        EXPECT_EQ(st_count(reserved), most);
        st_free_table(grown);
        st_free_table(reserved);
      }
    }
  }
}

// A large table takes its entries from blocks of a whole huge page (aligned
// to it), from the first entry on once a reserve announced it large, and
// from the first block begun past 65,536 entries otherwise; each entry
// stays found.
TEST(StTable, LargeTablesTakeEntriesFromHugePageBlocks) {
  constexpr std::uintptr_t kPage = std::uintptr_t(2) << 20;
  constexpr int kHugeBlock = int(kPage / sizeof(StEntry)) - 1;
  StHashTable* reserved = st_init_table(st_ptrcmp, st_ptrhash);
  ASSERT_EQ(st_reserve(reserved, 100000), 1);
  st_insert(reserved, word(8), word(1));
  EXPECT_EQ(reserved->block_entries, kHugeBlock);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(reserved->blocks) % kPage, 0u);
  StHashTable* grown = st_init_table(st_ptrcmp, st_ptrhash);
  for (int i = 1; i <= 70000; ++i) st_insert(grown, word(i * 8), word(i));
  EXPECT_EQ(grown->block_entries, kHugeBlock);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown->blocks) % kPage, 0u);
  for (int i = 1; i <= 70000; i += 4097) {
    void* r = nullptr;
    ASSERT_EQ(st_lookup(grown, word(i * 8), &r), 1);
    EXPECT_EQ(num(r), i);
  }
  // A small reserve keeps the small blocks.
  StHashTable* small = st_init_table(st_ptrcmp, st_ptrhash);
  ASSERT_EQ(st_reserve(small, 1000), 1);
  st_insert(small, word(8), word(1));
  EXPECT_LT(small->block_entries, 1025);
  st_free_table(small);
  st_free_table(grown);
  st_free_table(reserved);
}

// Below a density of 1 every insertion grows the table: a reserve leaves it
// as it is (it used to grow it to the largest bin count, which the
// insertions then grew further).
TEST(StTable, ReserveBelowDensityOneLeavesTheGrowthToTheInsertions) {
  for (const int density : {0, -2}) {
    // Without entries first: that table's bins are made later, so a wrong
    // count is seen before any is allocated.
    for (const int held : {0, 2}) {
      StHashTable* grown = st_init_table_with_params(st_ptrcmp, st_ptrhash, 1, density, 2.0, 0);
      StHashTable* reserved = st_init_table_with_params(st_ptrcmp, st_ptrhash, 1, density, 2.0, 0);
      for (int i = 1; i <= 5; ++i) st_insert(grown, word(i * 8), word(i));
      for (int i = 1; i <= held; ++i) st_insert(reserved, word(i * 8), word(i));
      const int bins = reserved->numBins;
      ASSERT_EQ(st_reserve(reserved, 5), 1);
      ASSERT_EQ(reserved->numBins, bins) << density << " " << held;
      for (int i = held + 1; i <= 5; ++i) st_insert(reserved, word(i * 8), word(i));
      EXPECT_EQ(reserved->numBins, grown->numBins) << density << " " << held;
      EXPECT_EQ(st_count(reserved), 5);
      st_free_table(grown);
      st_free_table(reserved);
    }
  }
}

TEST(StTable, SizeZeroHasOneBinAndOddGrowth) {
  StHashTable* t = st_init_table_with_params(st_numcmp, st_numhash, 0, 1, 2.0, 0);
  EXPECT_EQ(t->numBins, 1);
  st_insert(t, word(1), word(1));
  st_insert(t, word(2), word(2));  // 1/1 >= 1: grows to 2, made odd: 3
  EXPECT_EQ(t->numBins, 3);
  void* r;
  EXPECT_EQ(st_lookup(t, word(1), &r), 1);
  EXPECT_EQ(st_lookup(t, word(2), &r), 1);
  st_free_table(t);
}

TEST(StTable, StringKeysCompareByText) {
  StHashTable* t = st_init_table(st_strcmp, st_strhash);
  char alpha[] = "alpha";
  std::string probe = "alpha";
  EXPECT_EQ(st_insert(t, alpha, word(7)), 0);
  EXPECT_EQ(st_insert(t, const_cast<char*>("beta"), word(8)), 0);
  int v = 0;
  EXPECT_EQ(st_lookup_int(t, probe.c_str(), &v), 1);
  EXPECT_EQ(v, 7);
  // Deleting by an equal text gives back the stored key for the caller to free.
  void* key = probe.data();
  void* rec = nullptr;
  EXPECT_EQ(st_delete(t, &key, &rec), 1);
  EXPECT_EQ(key, static_cast<void*>(alpha));
  EXPECT_EQ(num(rec), 7);
  EXPECT_EQ(st_count(t), 1);
  key = probe.data();
  EXPECT_EQ(st_delete(t, &key, &rec), 0);
  EXPECT_EQ(key, static_cast<void*>(probe.data()));
  st_free_table(t);
}

TEST(StTable, FindOrAddAndFindGiveRecordSlots) {
  StHashTable* t = st_init_table(st_ptrcmp, st_ptrhash);
  void** slot = nullptr;
  EXPECT_EQ(st_find_or_add(t, word(0x100), &slot), 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);
  *slot = word(99);
  void* r;
  EXPECT_EQ(st_lookup(t, word(0x100), &r), 1);
  EXPECT_EQ(num(r), 99);
  EXPECT_EQ(st_find_or_add(t, word(0x100), &slot), 1);
  EXPECT_EQ(num(*slot), 99);
  EXPECT_EQ(st_find(t, word(0x100), &slot), 1);
  *slot = word(5);
  int v;
  void* key = word(0x100);
  EXPECT_EQ(st_delete_int(t, &key, &v), 1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(st_find(t, word(0x100), &slot), 0);
  st_free_table(t);
}

TEST(StTable, WalksGoBinByBinFromTheHead) {
  // Three bins; number keys land in key mod 3, each new key at its bin's head.
  StHashTable* t = st_init_table_with_params(st_numcmp, st_numhash, 3, 100, 2.0, 0);
  for (int k : {1, 3, 4, 6, 2}) st_insert(t, word(k), word(k * 10));
  using P = std::pair<std::intptr_t, std::intptr_t>;
  std::vector<P> expected = {{6, 60}, {3, 30}, {4, 40}, {1, 10}, {2, 20}};
  EXPECT_EQ(walk(t), expected);

  std::vector<std::intptr_t> seen;
  auto collect = [](void* k, void*, void* arg) {
    static_cast<std::vector<std::intptr_t>*>(arg)->push_back(num(k));
    return num(k) == 4 ? ST_STOP : ST_CONTINUE;
  };
  EXPECT_EQ(st_foreach(t, collect, &seen), 0);
  EXPECT_EQ(seen, (std::vector<std::intptr_t>{6, 3, 4}));

  // The copy keeps bins but reverses each chain.
  StHashTable* c = st_copy(t);
  EXPECT_EQ(c->numBins, 3);
  EXPECT_EQ(walk(c), (std::vector<P>{{3, 30}, {6, 60}, {1, 10}, {4, 40}, {2, 20}}));
  st_free_table(c);

  // Deleting the entry last returned by a generator is allowed.
  StGenerator* gen = st_init_gen(t);
  void* k;
  int v;
  std::vector<std::intptr_t> kept;
  while (st_gen_int(gen, &k, &v)) {
    if (v % 20 == 0) {
      void* key = k;
      ASSERT_EQ(st_delete(t, &key, nullptr), 1);
    }
    kept.push_back(num(k));
  }
  st_free_gen(gen);
  EXPECT_EQ(kept, (std::vector<std::intptr_t>{6, 3, 4, 1, 2}));
  EXPECT_EQ(walk(t), (std::vector<P>{{3, 30}, {1, 10}}));

  // An answer outside continue/stop/delete moves on instead of revisiting the entry forever.
  int calls = 0;
  auto odd_answer = [](void*, void*, void* arg) {
    ++*static_cast<int*>(arg);
    return static_cast<st_retval>(3);
  };
  EXPECT_EQ(st_foreach(t, odd_answer, &calls), 1);
  EXPECT_EQ(calls, 2);

  auto remove_all = [](void*, void*, void*) { return ST_DELETE; };
  EXPECT_EQ(st_foreach(t, remove_all, nullptr), 1);
  EXPECT_EQ(st_count(t), 0);
  StGenerator* empty = st_init_gen(t);
  EXPECT_EQ(st_gen(empty, &k, nullptr), 0);
  st_free_gen(empty);
  st_free_table(t);
}

TEST(StTable, ReorderMovesFoundEntriesToTheFront) {
  StHashTable* t = st_init_table_with_params(st_numcmp, st_numhash, 1, 100, 2.0, 1);
  for (int k : {1, 2, 3}) st_insert(t, word(k), word(0));
  using P = std::pair<std::intptr_t, std::intptr_t>;
  EXPECT_EQ(walk(t), (std::vector<P>{{3, 0}, {2, 0}, {1, 0}}));
  st_lookup(t, word(1), nullptr);
  EXPECT_EQ(walk(t), (std::vector<P>{{1, 0}, {3, 0}, {2, 0}}));
  st_insert(t, word(2), word(9));
  EXPECT_EQ(walk(t), (std::vector<P>{{2, 9}, {1, 0}, {3, 0}}));
  st_free_table(t);
}

TEST(StHash, FunctionsGiveTheDocumentedBins) {
  EXPECT_EQ(st_strhash("a", 11), 9);
  EXPECT_EQ(st_strhash("", 11), 0);
  EXPECT_EQ(st_ptrhash(word(0x1000), 11), 6);
  EXPECT_EQ(st_numhash(word(-7), 5), 2);
  EXPECT_EQ(st_numhash(word(INTPTR_MIN), 7), static_cast<int>((uint64_t(1) << 63) % 7));
  // Pointer hashing keeps only the low 32 bits of key >> 3.
  EXPECT_EQ(st_ptrhash(word((std::intptr_t(1) << 35) + 0x1000), 11), 6);
  // A long string wraps around in 32-bit arithmetic; negative bytes count as such.
  std::string s(40, 'z');
  s += "\xe9";
  std::int64_t h = 0;
  for (char ch : s) {
    h = h * 997 + static_cast<signed char>(ch);
    h = static_cast<std::int32_t>(static_cast<std::uint32_t>(h));
  }
  EXPECT_EQ(st_strhash(s.c_str(), 1009), static_cast<int>((h < 0 ? -h : h) % 1009));
  EXPECT_EQ(st_ptrcmp(word(3), word(3)), 0);
  EXPECT_EQ(st_numcmp(word(3), word(4)), 1);
}

TEST(StTable, CustomHashIsCalledWithTheBinCount) {
  static int last_modulus;
  auto hash = [](const void* key, int modulus) {
    last_modulus = modulus;
    return static_cast<int>(num(key) % modulus);
  };
  auto cmp = [](const void* a, const void* b) { return a == b ? 0 : 1; };
  StHashTable* t = st_init_table_with_params(cmp, hash, 7, 5, 2.0, 0);
  st_insert(t, word(12), word(1));
  EXPECT_EQ(last_modulus, 7);
  EXPECT_EQ(t->bins[5]->key, word(12));
  st_free_table(t);
}

}  // namespace
