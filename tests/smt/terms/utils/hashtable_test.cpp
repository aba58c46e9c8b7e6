/*
 * Checks the hash set and hash map through their public calls, with small integer keys whose
 * buckets can be worked out by hand. Tests that compare two tables copy them out with contents, so
 * iteration order is checked along with membership, and bucket_count shows when a table was
 * rebuilt. The starting count of 31 and the growth points pinned down in the first tests decide
 * which tables have grown in the later ones. The rest covers node reuse after clear, value
 * lifetime and the hash functors.
 */
#include "smt/terms/utils/hashtable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using zolt::hsh::HashMap;
using zolt::hsh::HashSet;

template <class Table>
std::vector<typename Table::value_type> contents(const Table& t) {
  std::vector<typename Table::value_type> out;
  for (const auto& v : t) out.push_back(v);
  return out;
}

TEST(HashTable, EmptyTable) {
  HashSet<long> s;
  EXPECT_EQ(s.size(), 0u);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.bucket_count(), 31u);
  EXPECT_TRUE(s.find(3) == s.end());
  EXPECT_TRUE(s.begin() == s.end());
  EXPECT_FALSE(s.erase(3));
}

TEST(HashTable, GrowthPoints) {
  // (values held when an insertion is attempted, bucket count before, after)
  struct Step {
    long values;
    size_t before;
    size_t after;
  };
  // Each threshold is the first count above seven tenths of the buckets: 22/31 is 0.71 while 21/31
  // is 0.68, and 52/73 is 0.712 while 51/73 is 0.699.
  const Step steps[] = {{22, 31, 73}, {52, 73, 151}, {106, 151, 313}, {220, 313, 643}};
  HashSet<long> s;
  long next = 0;
  for (const Step& st : steps) {
    // The last insertion here is attempted with one value fewer than st.values, so the table
    // reaches the threshold without growing yet.
    while (next < st.values) {
      s.insert(next++);
    }
    EXPECT_EQ(s.bucket_count(), st.before);
    // Re-inserting a present key still applies the growth rule first.
    auto r = s.insert(0);
    EXPECT_FALSE(r.second);
    EXPECT_EQ(*r.first, 0);
    EXPECT_EQ(s.bucket_count(), st.after);
  }
  EXPECT_EQ(s.size(), 220u);
  // find and erase never change the bucket count.
  for (long k = 0; k < 220; ++k) {
    ASSERT_TRUE(s.find(k) != s.end());
    EXPECT_TRUE(s.erase(k));
  }
  EXPECT_EQ(s.bucket_count(), 643u);
  EXPECT_TRUE(s.empty());
}

TEST(HashTable, IterationOrderFollowsBucketsAndChains) {
  HashSet<long> s;
  // With 31 buckets, 5, 36 and 67 all leave remainder 5, and 2 and 33 leave remainder 2, which
  // gives two chains.
  for (long k : {5L, 36L, 67L, 2L, 33L}) s.insert(k);
  // bucket 2: 33 then 2 (later first), bucket 5: 67, 36, 5
  EXPECT_EQ(contents(s), (std::vector<long>{33, 2, 67, 36, 5}));
  HashSet<long> copy(s);
  EXPECT_EQ(contents(copy), contents(s));
  HashSet<long> assigned;
  // Forty values push this table past the growth point at 22, so the assignment has to bring the
  // bucket count back down to 31 for the orders to match.
  for (long k = 0; k < 40; ++k) assigned.insert(k * 1000);
  assigned = s;
  EXPECT_EQ(assigned.bucket_count(), 31u);
  EXPECT_EQ(contents(assigned), contents(s));
}

TEST(HashTable, CopyOfGrownTableKeepsOrderAndIsIndependent) {
  HashMap<long, std::string> m;
  for (long k = 0; k < 100; ++k) m[k * 37] = std::to_string(k);
  HashMap<long, std::string> c(m);
  EXPECT_EQ(c.bucket_count(), m.bucket_count());
  EXPECT_EQ(contents(c), contents(m));
  c[0] = "changed";
  EXPECT_EQ(m[0], "0");
  HashMap<long, std::string> small;
  small[1] = "x";
  m = small;  // shrinks the bucket vector to the source's length
  EXPECT_EQ(m.bucket_count(), 31u);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m[1], "x");
}

TEST(HashMap, InsertKeepsExistingValueAndIndexDefaults) {
  HashMap<const int*, std::string> m;
  int a = 0, b = 0;
  auto r = m.insert({&a, "one"});
  EXPECT_TRUE(r.second);
  r = m.insert({&a, "two"});
  EXPECT_FALSE(r.second);
  EXPECT_EQ(r.first->second, "one");
  EXPECT_EQ(m[&b], "");
  EXPECT_EQ(m.size(), 2u);
  HashMap<long, void*> mp;
  // A missing key gets a value-initialised entry, so a pointer reads as null and not as an
  // indeterminate value.
  EXPECT_EQ(mp[4], nullptr);
  HashMap<long, HashSet<long>> nested;
  nested[1].insert(3);
  // The bare index expression is enough to create the entry for key 2.
  nested[2];
  EXPECT_EQ(nested[1].size(), 1u);
  EXPECT_TRUE(nested[2].empty());
}

TEST(HashTable, ClearKeepsBucketsAndReusesNodes) {
  for (bool release : {false, true}) {
    HashSet<long> s;
    std::vector<const long*> addrs;
    // Thirty values cross the growth point at 22 once, so the clear below meets a well-filled
    // table of 73 buckets and leaves that count alone.
    for (long k = 0; k < 30; ++k) addrs.push_back(&*s.insert(k).first);
    size_t buckets = s.bucket_count();
    s.clear(release);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.bucket_count(), buckets);
    EXPECT_TRUE(s.begin() == s.end());
    const long* again = &*s.insert(99).first;
    // The new value must sit at one of the thirty recorded addresses, whichever way release is
    // set.
    EXPECT_NE(std::find(addrs.begin(), addrs.end(), again), addrs.end());
  }
}

TEST(HashTable, ClearOfASparseTableShrinksItToItsValues) {
  // Grown to thousands of buckets, then down to a few values: the clear
  // leaves a small table that still finds, grows and empties as usual.
  HashMap<long, long> m;
  for (long k = 0; k < 5000; ++k) m[k] = k;
  const size_t big = m.bucket_count();
  // Erasing leaves the bucket count as it was, so five values remain in a table sized for 5000
  // when clear is called.
  for (long k = 5; k < 5000; ++k) m.erase(k);
  m.clear();
  EXPECT_TRUE(m.empty());
  EXPECT_LT(m.bucket_count(), big / 8);
  EXPECT_TRUE(m.begin() == m.end());
  EXPECT_TRUE(m.find(3) == m.end());
  for (long k = 0; k < 3000; ++k) m[k * 7] = k;
  EXPECT_EQ(m.size(), 3000u);
  for (long k = 0; k < 3000; ++k) ASSERT_EQ(m.find(k * 7)->second, k);
  // Only multiples of 7 were inserted, so 1 must be absent.
  EXPECT_TRUE(m.find(1) == m.end());
  // Emptying an empty table or a dense one keeps its buckets.
  const size_t dense = m.bucket_count();
  m.clear();
  EXPECT_EQ(m.bucket_count(), dense);
  m.clear();
  EXPECT_EQ(m.bucket_count(), dense);
}

TEST(HashTable, FindOrInsertAndEraseAtIteratorMatchTheirTwoStepForms) {
  // One table by find_or_insert and erase at an iterator, its twin by find
  // then insert and erase by key: bucket counts and order must agree at
  // every step, also with keys far above the bucket counts.
  HashMap<uint64_t, long> a, b;
  uint64_t x = 12345;
  for (long step = 0; step < 3000; ++step) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    // Even steps draw from 700 small keys, so hits and erasures of present keys are frequent. Odd
    // steps add up to 16 random bits above bit 32, which gives keys far larger than any bucket
    // count here.
    const uint64_t key = (x >> 40) % 700 + (step % 2 ? (x & 0xFFFF) << 32 : 0);
    if (x % 5 == 0) {
      auto it = a.find(key);
      if (it != a.end()) {
        a.erase(it);
      }
      b.erase(key);
    } else {
      auto r = a.find_or_insert({key, step});
      const bool had = b.find(key) != b.end();
      // The twin must skip insert on a present key, because insert applies the growth rule even
      // then. The bucket counts therefore agree only if find_or_insert leaves the table alone on a
      // hit.
      if (!had) {
        b.insert({key, step});
      }
      ASSERT_EQ(r.second, !had);
      // On a hit both tables must still hold the step stored first, not the current one.
      ASSERT_EQ(r.first->second, b.find(key)->second);
    }
    ASSERT_EQ(a.bucket_count(), b.bucket_count());
    ASSERT_EQ(a.size(), b.size());
    if (step % 100 == 0) {
      ASSERT_EQ(contents(a), contents(b));
    }
  }
  ASSERT_EQ(contents(a), contents(b));
  EXPECT_GT(a.bucket_count(), 31u);
  a.clear();
  EXPECT_TRUE(a.begin() == a.end());
  EXPECT_TRUE(a.find_or_insert({7, 1}).second);
  EXPECT_EQ(a.size(), 1u);
}

TEST(HashTable, ValuesStayPutAcrossRebuilds) {
  HashMap<long, long> m;
  std::vector<std::pair<long, long>*> ptrs;
  for (long k = 0; k < 1000; ++k) {
    m[k] = k * 2;
    // Addresses are taken while the table is still growing from 31 buckets, so they stay usable
    // only if a rebuild relinks the nodes without moving the values.
    ptrs.push_back(&*m.find(k));
  }
  EXPECT_GT(m.bucket_count(), 1000u);
  for (long k = 0; k < 1000; ++k) {
    EXPECT_EQ(ptrs[k]->first, k);
    EXPECT_EQ(ptrs[k]->second, k * 2);
  }
}

TEST(HashTable, ValuesAreDestroyed) {
  auto token = std::make_shared<int>(1);
  {
    HashMap<long, std::shared_ptr<int>> m;
    for (long k = 0; k < 50; ++k) m[k] = token;
    EXPECT_EQ(token.use_count(), 51);
    EXPECT_TRUE(m.erase(3));
    EXPECT_EQ(token.use_count(), 50);
    HashMap<long, std::shared_ptr<int>> c(m);
    // The copy holds its own 49 owners: 50 + 49 = 99. Clearing it must drop them at once, even if
    // its nodes are kept for reuse.
    EXPECT_EQ(token.use_count(), 99);
    c.clear();
    EXPECT_EQ(token.use_count(), 50);
  }
  EXPECT_EQ(token.use_count(), 1);
}

TEST(Hash, FunctorValues) {
  zolt::hsh::hash<int> hi;
  EXPECT_EQ(hi(-1), ~uint64_t(0));
  EXPECT_EQ(hi(7), 7u);
  EXPECT_EQ(zolt::hsh::hash<long>()(-2), ~uint64_t(0) - 1);
  zolt::hsh::hash<const char*> hc;
  EXPECT_EQ(hc(""), 0u);
  // The byte counts as the signed value -1, which widens to all ones; an unsigned reading would
  // give 255.
  EXPECT_EQ(hc("\xff"), ~uint64_t(0));
  EXPECT_EQ(hc("ab"), uint64_t('a') * 5 + 'b');
  zolt::hsh::hash<std::string> hs;
  // Hashing stops at the embedded zero byte, so both give 97 * 5 + 98 = 583.
  EXPECT_EQ(hs(std::string("ab\0cd", 5)), hc("ab"));
  int x;
  EXPECT_EQ(zolt::hsh::hash<int*>()(&x), reinterpret_cast<uintptr_t>(&x));
}

struct SelfHashing {
  long v;
  uint64_t hash() const { return uint64_t(v) * 3; }
  bool operator==(const SelfHashing& o) const { return v == o.v; }
};

TEST(Hash, SelfHashingKeysAndTextKeys) {
  HashSet<SelfHashing, zolt::Hasher<SelfHashing>> s;
  s.insert({4});
  EXPECT_TRUE(s.find({4}) != s.end());
  EXPECT_TRUE(s.find({5}) == s.end());

  struct TextEq {
    bool operator()(const char* a, const char* b) const { return std::string(a) == b; }
  };
  HashMap<const char*, int, zolt::hsh::hash<const char*>, TextEq> names;
  // Two buffers with the same text have different addresses, so the lookup through k2 succeeds
  // only because both the hash and TextEq read the characters.
  std::string k1 = "alpha", k2 = "alpha";
  names[k1.c_str()] = 1;
  EXPECT_EQ(names[k2.c_str()], 1);
}

}  // namespace
