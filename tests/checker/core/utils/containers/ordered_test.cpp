/*
 * Exercises three ordered containers, an AVL table, a priority heap and an Sset, through their
 * public calls, and reads raw nodes where the shape of a tree matters. Integers cast to pointers
 * serve as most of the keys and values, so a test can compute what it expects without allocating
 * anything. The random tests apply the same operations to a standard container and compare the two
 * as they go. Recursive checkers verify heights, balance and order from time to time during those
 * runs. Constant seeds make each run repeat the same operations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/utils/Sset.h"
#include "checker/core/utils/avl.h"
#include "checker/core/utils/heap.h"

namespace {

// The pointer is only a carrier for the number and must never be dereferenced, so it suits
// avl_numcmp but not a comparison that reads the key as text.
char* key_of(std::intptr_t n) { return reinterpret_cast<char*>(n); }
void* ord_word(std::intptr_t n) { return reinterpret_cast<void*>(n); }
std::intptr_t ord_num(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Height of an AVL table subtree, checking the stored heights, the balance
// and the order of the keys on the way.
int avl_check(const avl_node* n, std::intptr_t lo, std::intptr_t hi) {
  // An empty subtree has height -1, so a leaf works out as 1 + max(-1, -1) = 0.
  if (n == nullptr) return -1;
  // Both bounds are inclusive because the table keeps duplicates: after a rotation an equal key
  // may sit on either side of its twin.
  EXPECT_GE(ord_num(n->key), lo);
  EXPECT_LE(ord_num(n->key), hi);
  int hl = avl_check(n->left, lo, ord_num(n->key));
  int hr = avl_check(n->right, ord_num(n->key), hi);
  EXPECT_LE(std::abs(hl - hr), 1);
  EXPECT_EQ(n->height, 1 + std::max(hl, hr));
  return n->height;
}

// The callback of avl_foreach gets a key and a value but no user argument, so the walk is
// collected in a static vector. Clear it before each walk, or the pairs of the previous one stay
// in front.
struct Visit {
  static std::vector<std::pair<std::intptr_t, std::intptr_t>> seen;
  static void record(char* key, void* value) { seen.emplace_back(ord_num(key), ord_num(value)); }
};
std::vector<std::pair<std::intptr_t, std::intptr_t>> Visit::seen;

TEST(AvlTest, DuplicatesAreKeptAndWalkedInOrderBothWays) {
  avl_tree* t = avl_init_table(avl_numcmp);
  EXPECT_EQ(avl_insert(t, key_of(5), ord_word(1)), 0);
  EXPECT_EQ(avl_insert(t, key_of(3), ord_word(2)), 0);
  // A result of 1 says that the key was already there. The entry is added all the same, which is
  // why the count below is 4.
  EXPECT_EQ(avl_insert(t, key_of(5), ord_word(3)), 1);
  EXPECT_EQ(avl_insert(t, key_of(8), ord_word(4)), 0);
  EXPECT_EQ(avl_count(t), 4);

  Visit::seen.clear();
  avl_foreach(t, Visit::record, AVL_FORWARD);
  auto forward = Visit::seen;
  // Equal keys come out in the order they were inserted, (5, 1) before (5, 3). The backward walk
  // has to be the exact mirror, so that (5, 3) then comes first.
  EXPECT_EQ(forward, (std::vector<std::pair<std::intptr_t, std::intptr_t>>{{3, 2}, {5, 1}, {5, 3}, {8, 4}}));
  Visit::seen.clear();
  avl_foreach(t, Visit::record, AVL_BACKWARD);
  std::reverse(forward.begin(), forward.end());
  EXPECT_EQ(Visit::seen, forward);

  void* value;
  EXPECT_EQ(avl_lookup(t, key_of(5), &value), 1);
  // avl_delete takes the key by address, so k is set afresh before each call instead of relying on
  // what the last call left in it.
  char* k = key_of(5);
  EXPECT_EQ(avl_delete(t, &k, &value), 1);
  EXPECT_EQ(avl_lookup(t, key_of(5), nullptr), 1);
  k = key_of(5);
  // One call removes one entry, not all entries with that key: the first delete left a 5 behind,
  // this one takes it, and the third finds none. The count goes from 4 to 2.
  EXPECT_EQ(avl_delete(t, &k, nullptr), 1);
  EXPECT_EQ(avl_lookup(t, key_of(5), nullptr), 0);
  k = key_of(5);
  EXPECT_EQ(avl_delete(t, &k, nullptr), 0);
  EXPECT_EQ(avl_count(t), 2);

  char* first;
  char* last;
  EXPECT_EQ(avl_first(t, &first, nullptr), 1);
  EXPECT_EQ(avl_last(t, &last, &value), 1);
  EXPECT_EQ(ord_num(first), 3);
  EXPECT_EQ(ord_num(last), 8);
  EXPECT_EQ(ord_num(value), 4);
  avl_free_table(t, nullptr, nullptr);

  avl_tree* empty = avl_init_table(avl_numcmp);
  EXPECT_EQ(avl_first(empty, nullptr, nullptr), 0);
  EXPECT_EQ(avl_last(empty, nullptr, nullptr), 0);
  avl_free_table(empty, nullptr, nullptr);
}

int str_cmp(const char* a, const char* b) { return std::strcmp(a, b); }

TEST(AvlTest, FindOrAddHandsBackAWritableSlot) {
  avl_tree* t = avl_init_table(str_cmp);
  void** slot;
  char name[] = "echo";
  EXPECT_EQ(avl_find_or_add(t, name, &slot), 0);
  EXPECT_EQ(*slot, nullptr);
  *slot = ord_word(42);
  void* value;
  EXPECT_EQ(avl_lookup(t, "echo", &value), 1);
  EXPECT_EQ(value, ord_word(42));
  // A second array with the same text has a different address, so the hit shows that str_cmp
  // decides equality. The slot still holds 42, and no second entry is made.
  char again[] = "echo";
  EXPECT_EQ(avl_find_or_add(t, again, &slot), 1);
  EXPECT_EQ(*slot, ord_word(42));
  EXPECT_EQ(avl_count(t), 1);
  avl_free_table(t, nullptr, nullptr);
}

// The free callback receives just the key, so the tally is a global that must be reset before the
// table is freed.
int freed_keys;
void count_key(void*) { ++freed_keys; }

TEST(AvlTest, RandomOperationsAgreeWithAMultimapAndStayBalanced) {
  std::mt19937 rng(11);
  avl_tree* t = avl_init_table(avl_numcmp);
  std::multimap<std::intptr_t, std::intptr_t> ref;
  for (int step = 0; step < 4000; ++step) {
    std::intptr_t k = static_cast<std::intptr_t>(rng() % 300);
    // About two steps in three insert, so the table keeps growing, and with only 300 possible keys
    // duplicates become common.
    if (rng() % 3 != 0) {
      avl_insert(t, key_of(k), ord_word(step));
      ref.emplace(k, step);
    } else {
      char* key = key_of(k);
      int found = avl_delete(t, &key, nullptr);
      // With duplicates, the multimap and the table may drop different entries of the same key.
      // That does no harm, because only keys and counts are compared afterwards, not values.
      auto it = ref.find(k);
      ASSERT_EQ(found, it != ref.end() ? 1 : 0);
      if (it != ref.end()) ref.erase(it);
    }
    if (step % 500 == 0) avl_check(t->root, 0, 300);
  }
  avl_check(t->root, 0, 300);
  ASSERT_EQ(avl_count(t), static_cast<int>(ref.size()));
  // An AVL tree with n entries is at most about 1.44 * log2(n + 2) levels high, so the factor 1.45
  // leaves a small margin.
  EXPECT_LE(t->root->height, 1.45 * std::log2(ref.size() + 2));

  // The generator hands out the keys in order, the same as the multimap.
  avl_generator* gen;
  char* key;
  std::vector<std::intptr_t> keys, expected;
  avl_foreach_item(t, gen, AVL_FORWARD, &key, nullptr) keys.push_back(ord_num(key));
  for (auto& [k, v] : ref) expected.push_back(k);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(t->modified, 0);

  // A snapshot taken before the table grows ends within its own nodes.
  gen = avl_init_gen(t, AVL_BACKWARD);
  // ref does not get this key, so its size is still the count from before the insertion, which is
  // what the generator has to hand out.
  avl_insert(t, key_of(1), nullptr);
  int handed = 0;
  while (avl_gen(gen, &key, nullptr)) ++handed;
  EXPECT_EQ(handed, static_cast<int>(ref.size()));
  avl_free_gen(gen);

  freed_keys = 0;
  // The count is read first because the table no longer exists after the next call. The callback
  // must run once per entry, duplicates included.
  int n = avl_count(t);
  avl_free_table(t, count_key, nullptr);
  EXPECT_EQ(freed_keys, n);
}

TEST(HeapTest, GrowsAndReturnsItemsByNonIncreasingPriority) {
  heap_ptr h = heap_create();
  EXPECT_EQ(h->capacity, 31);
  std::mt19937 rng(3);
  std::vector<float> priorities;
  for (int i = 0; i < 32; ++i) {
    float p = static_cast<float>(rng() % 10);
    // The heap returns the item without its priority, so each item is its own index into this
    // vector and the priority can be looked up afterwards.
    priorities.push_back(p);
    heap_add(h, ord_word(i), p);
  }
  // The first 31 items fill the initial block and the 32nd forces growth to 2 * 31 + 1 = 63.
  EXPECT_EQ(h->capacity, 63);
  float previous = 1e9f;
  int count = 0;
  while (!heap_isempty(h)) {
    std::intptr_t item = ord_num(heap_getmax(h));
    float p = priorities[item];
    // 32 items share 10 possible priorities, so ties are certain. Equal neighbours pass, and no
    // order among them is required.
    EXPECT_LE(p, previous);
    previous = p;
    ++count;
  }
  EXPECT_EQ(count, 32);
  heap_add(h, ord_word(7), 1.0f);
  EXPECT_FALSE(heap_isempty(h));
  EXPECT_EQ(heap_getmax(h), ord_word(7));
  EXPECT_TRUE(heap_isempty(h));
  heap_destroy(h);
}

// Height of an Sset subtree, checking parent links, the packed balance and
// the key order.
int sset_check(const Ssnode_TAG* n, const Ssnode_TAG* parent) {
  if (n == nullptr) return 0;
  // The two low bits of parent_link hold the balance and the rest is the parent's address. Masking
  // with ~3 recovers the address, which relies on nodes being aligned to at least 4 bytes.
  EXPECT_EQ(reinterpret_cast<const Ssnode_TAG*>(n->parent_link & ~std::uintptr_t{3}), parent);
  if (n->left != nullptr) {
    // The comparison is strict because an Sset holds no duplicates, and it is made on int because
    // only the low 32 bits of a key count, with their sign.
    EXPECT_LT(static_cast<int>(ord_num(n->left->key)), static_cast<int>(ord_num(n->key)));
  }
  if (n->right != nullptr) {
    EXPECT_GT(static_cast<int>(ord_num(n->right->key)), static_cast<int>(ord_num(n->key)));
  }
  int hl = sset_check(n->left, n);
  int hr = sset_check(n->right, n);
  int b = static_cast<int>(n->parent_link & 3);
  // Heights 2 on the left and 3 on the right give 1, so right heavy. Any difference other than 0
  // or 1 lands on left heavy, and the next line separately rejects those beyond one level.
  int expected = hr - hl == 0 ? SSET_BALANCED : (hr - hl == 1 ? SSET_RIGHT_HEAVY : SSET_LEFT_HEAVY);
  EXPECT_LE(std::abs(hr - hl), 1);
  EXPECT_EQ(b, expected);
  return 1 + std::max(hl, hr);
}

int sset_height(Sset_ptr s) {
  // An iterator is a pointer to a node, so the root is found by climbing from the first node until
  // the address part of the link is zero.
  Ssiter first = Sset_first(s);
  if (first == nullptr) return 0;
  const Ssnode_TAG* root = first;
  while ((root->parent_link & ~std::uintptr_t{3}) != 0) {
    root = reinterpret_cast<const Ssnode_TAG*>(root->parent_link & ~std::uintptr_t{3});
  }
  return sset_check(root, nullptr);
}

TEST(SsetTest, ThousandIncreasingKeysStayBalancedAndIterateBothWays) {
  Sset_ptr s = Sset_create();
  for (std::intptr_t k = 1; k <= 1000; ++k) ASSERT_TRUE(Sset_insert(s, ord_word(k), ord_word(-k)));
  EXPECT_EQ(Sset_get_size(s), 1000u);
  // An AVL tree with 14 levels needs at least 986 nodes and one with 15 needs 1596, so 1000 keys
  // allow no more than 14.
  EXPECT_LE(sset_height(s), 14);

  std::intptr_t expected = 1;
  Ssiter it;
  SSET_FOREACH(s, it) {
    ASSERT_EQ(ord_num(Ssiter_key(it)), expected);
    EXPECT_EQ(ord_num(Ssiter_element(it)), -expected);
    ++expected;
  }
  EXPECT_EQ(expected, 1001);
  for (it = Sset_last(s); Ssiter_is_valid(it); it = Ssiter_prev(it)) {
    // The forward walk left expected at 1001. Decrementing before the comparison makes the last
    // key 1000 and ends at 1.
    ASSERT_EQ(ord_num(Ssiter_key(it)), --expected);
  }
  EXPECT_EQ(expected, 1);

  std::vector<std::intptr_t> order(1000);
  for (int i = 0; i < 1000; ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  for (int i = 0; i < 1000; ++i) {
    bool found = false;
    ASSERT_EQ(ord_num(Sset_delete(s, ord_word(order[i]), &found)), -order[i]);
    ASSERT_TRUE(found);
    // The returned height is ignored; the call is made for the expectations that sset_check tests
    // on the nodes. Doing so at every 97th deletion keeps the cost down.
    if (i % 97 == 0) sset_height(s);
  }
  EXPECT_TRUE(Sset_is_empty(s));
  EXPECT_EQ(Sset_get_size(s), 0u);
  EXPECT_FALSE(Ssiter_is_valid(Sset_first(s)));
  Sset_destroy(s);
}

TEST(SsetTest, RandomOperationsAgreeWithAStdSet) {
  std::mt19937 rng(17);
  Sset_ptr s = Sset_create();
  std::set<int> ref;
  for (int step = 0; step < 6000; ++step) {
    // The cast comes before the subtraction so that it is done in signed arithmetic. Keys run from
    // -250 to 249.
    int k = static_cast<int>(rng() % 500) - 250;
    int op = static_cast<int>(rng() % 4);
    if (op < 2) {
      ASSERT_EQ(Sset_insert(s, ord_word(k), nullptr), ref.insert(k).second);
    } else if (op == 2) {
      bool found;
      Sset_delete(s, ord_word(k), &found);
      ASSERT_EQ(found, ref.erase(k) == 1);
    } else if (Ssiter it = Sset_find(s, ord_word(k)); it != nullptr) {
      Sset_delete_iter(s, it);
      ref.erase(k);
    }
    if (step % 300 == 0) sset_height(s);
    // Probes run from -300 to 299, wider than the keys on both sides, so searches with no answer
    // occur too.
    int probe = static_cast<int>(rng() % 600) - 300;
    Ssiter le = Sset_find_le(s, ord_word(probe));
    // upper_bound finds the first key above the probe, so the one before it is the largest key not
    // above it. With keys -5 and 4 and probe 3, it finds 4 and the answer is -5.
    auto ub = ref.upper_bound(probe);
    if (ub == ref.begin()) {
      ASSERT_FALSE(Ssiter_is_valid(le));
    } else {
      ASSERT_EQ(static_cast<int>(ord_num(Ssiter_key(le))), *std::prev(ub));
    }
    Ssiter ge = Sset_find_ge(s, ord_word(probe));
    auto lb = ref.lower_bound(probe);
    if (lb == ref.end()) {
      ASSERT_FALSE(Ssiter_is_valid(ge));
    } else {
      ASSERT_EQ(static_cast<int>(ord_num(Ssiter_key(ge))), *lb);
    }
  }
  ASSERT_EQ(Sset_get_size(s), ref.size());
  std::vector<int> keys;
  Ssiter it;
  SSET_FOREACH(s, it) keys.push_back(static_cast<int>(ord_num(Ssiter_key(it))));
  EXPECT_EQ(keys, std::vector<int>(ref.begin(), ref.end()));
  Sset_destroy(s);
}

// Each copy is a new int that the caller has to delete, and arg points to a counter of the calls.
void* boxed_copy(void* element, void* arg) {
  ++*static_cast<int*>(arg);
  return new int(*static_cast<int*>(element));
}

TEST(SsetTest, KeysElementsAndCopies) {
  Sset_ptr s = Sset_create();
  int a = 1, b = 2;
  EXPECT_TRUE(Sset_insert(s, ord_word(7), &a));
  EXPECT_FALSE(Sset_insert(s, ord_word(7), &b));
  EXPECT_EQ(Ssiter_element(Sset_find(s, ord_word(7))), &a);
  // Only the low 32 bits of an integer key count.
  EXPECT_EQ(Sset_find(s, ord_word((std::intptr_t{1} << 32) + 7)), Sset_find(s, ord_word(7)));
  bool found;
  Ssiter it = Sset_find_insert(s, ord_word(7), &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(Ssiter_element(it), &a);
  // A miss inserts the key with a null element, and the caller fills it in through the returned
  // iterator.
  it = Sset_find_insert(s, ord_word(-3), &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Ssiter_element(it), nullptr);
  Ssiter_set_element(it, &b);
  EXPECT_EQ(ord_num(Ssiter_key(Sset_first(s))), -3);  // signed order

  EXPECT_EQ(Sset_find_le(s, ord_word(-4)), nullptr);
  EXPECT_EQ(Sset_find_ge(s, ord_word(8)), nullptr);
  EXPECT_EQ(Sset_find_le(s, ord_word(7)), Sset_find(s, ord_word(7)));
  EXPECT_EQ(Sset_find_ge(s, ord_word(-3)), Sset_find(s, ord_word(-3)));
  EXPECT_EQ(Sset_delete(s, ord_word(99), &found), nullptr);
  EXPECT_FALSE(found);

  int copies = 0;
  Sset_ptr c = Sset_copy_func(s, boxed_copy, &copies);
  EXPECT_EQ(copies, 2);
  EXPECT_EQ(Sset_get_size(c), 2u);
  Ssiter x = Sset_first(c);
  EXPECT_EQ(ord_num(Ssiter_key(x)), -3);
  EXPECT_NE(Ssiter_element(x), &b);
  EXPECT_EQ(*static_cast<int*>(Ssiter_element(x)), 2);
  // The boxed copies belong to this test and are deleted while c can still be walked. After that
  // the elements dangle, so c may only be destroyed.
  for (x = Sset_first(c); x != nullptr; x = Ssiter_next(x)) delete static_cast<int*>(Ssiter_element(x));
  Sset_ptr plain = Sset_copy(s);
  EXPECT_EQ(Ssiter_element(Sset_last(plain)), &a);
  Sset_destroy(c);
  Sset_destroy(plain);
  Sset_destroy(s);
}

// Strings of equal length compare as equal, so the set keeps just one key for each length.
int by_length(Sset_key a, Sset_key b) {
  return static_cast<int>(std::strlen(static_cast<const char*>(a))) -
         static_cast<int>(std::strlen(static_cast<const char*>(b)));
}

TEST(SsetTest, ComparisonFunctionOrdersTheKeys) {
  Sset_ptr s = Sset_create_with_param(by_length);
  const char* words[] = {"three", "a", "fourty", "to"};
  for (const char* w : words) Sset_insert(s, const_cast<char*>(w), nullptr);
  EXPECT_FALSE(Sset_insert(s, const_cast<char*>("xx"), nullptr));  // same length as "to"
  std::vector<std::string> order;
  Ssiter it;
  SSET_FOREACH(s, it) order.emplace_back(static_cast<const char*>(Ssiter_key(it)));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "to", "three", "fourty"}));
  Sset_destroy(s);
}

}  // namespace
