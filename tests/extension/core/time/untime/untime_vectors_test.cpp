// The untiming's growable arrays: growth, resize against shrink, append,
// copy and swap, taking arrays over, and the sort against std::sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bdd/util.h"
#include "extension/core/time/untime/UntimeVectors.h"

namespace {

// Small integers stand in for node pointers, so the tests compare them by value and must not
// dereference them.
node_ptr item(std::intptr_t v) { return reinterpret_cast<node_ptr>(v); }

// The sort hands over the elements themselves, not their addresses as qsort would, so the casts
// read the integers straight back. Comparing instead of subtracting avoids narrowing a wide
// difference to int.
int by_value(const void* a, const void* b, void*) {
  const auto x = reinterpret_cast<std::intptr_t>(a);
  const auto y = reinterpret_cast<std::intptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(UntimeVectorsTest, PushDoublesAndResizeKeepsTheArrayWhereShrinkDoesNot) {
  NodeVector_ptr v = NodeVector_create();
  EXPECT_EQ(v->items, nullptr);
  std::vector<std::size_t> capacities;
  for (int i = 0; i < 5; ++i) {
    // Push returns the index at which the item was stored.
    EXPECT_EQ(NodeVector_push(v, item(i + 1)), static_cast<std::size_t>(i));
    capacities.push_back(v->capacity);
  }
  // The first push allocates two slots, and a push onto a full array doubles it: the third gives
  // 4, the fifth 8.
  EXPECT_EQ(capacities, (std::vector<std::size_t>{2, 2, 4, 4, 8}));
  node_ptr* before = v->items;
  NodeVector_resize(v, 2, Nil);
  EXPECT_EQ(v->items, before);
  EXPECT_EQ(v->capacity, 8u);
  NodeVector_resize(v, 4, item(9));
  // Growing from 2 to 4 fills slots 2 and 3 with the filler, so the old item(3) in slot 2 is
  // overwritten.
  EXPECT_EQ(v->items[3], item(9));
  NodeVector_shrink(v, 3);
  EXPECT_EQ(v->count, 3u);
  EXPECT_EQ(v->capacity, 3u);
  EXPECT_EQ(v->items[2], item(9));
  NodeVector_shrink(v, 0);
  EXPECT_EQ(v->items, nullptr);
  NodeVector_destroy(v);
}

TEST(UntimeVectorsTest, AppendCopySwapAcquireAndRelease) {
  NodeVector_ptr a = NodeVector_create();
  NodeVector_ptr b = NodeVector_create();
  for (int i = 1; i <= 3; ++i) NodeVector_push(a, item(i));
  NodeVector_push(b, item(7));
  // The result is 3, not the new count of 4.
  EXPECT_EQ(NodeVector_append(b, a), 3u);
  EXPECT_EQ(b->count, 4u);
  EXPECT_EQ(b->items[3], item(3));
  // The source comes first here, while append takes its destination first. The four items of b are
  // replaced.
  NodeVector_copy(a, b);
  EXPECT_EQ(b->count, 3u);
  EXPECT_EQ(b->items[0], item(1));
  NodeVector_pop(a);
  NodeVector_swap(a, b);
  EXPECT_EQ(a->count, 3u);
  EXPECT_EQ(b->count, 2u);
  auto* array = static_cast<node_ptr*>(MMalloc(2 * sizeof(node_ptr)));
  array[0] = item(5);
  array[1] = item(6);
  NodeVector_acquire(a, array, 2);
  EXPECT_EQ(a->items, array);
  node_ptr* out = NodeVector_release(a);
  EXPECT_EQ(out, array);
  EXPECT_EQ(a->count, 0u);
  // Release leaves the vector empty and the array with the caller, who must free it.
  MMfree(out);
  NodeVector_destroy(a);
  NodeVector_destroy(b);
}

TEST(UntimeVectorsTest, SortAgreesWithTheStandardSort) {
  std::mt19937 rng(104);
  // Size 0 sorts a vector that never allocated its items; 40 and 300 draws from 20 values
  // guarantee duplicates.
  for (int size : {0, 1, 2, 15, 16, 17, 40, 300}) {
    NodeVector_ptr v = NodeVector_create();
    std::vector<std::intptr_t> expected;
    for (int i = 0; i < size; ++i) {
      const std::intptr_t x = std::uniform_int_distribution<int>(1, 20)(rng);
      NodeVector_push(v, item(x));
      expected.push_back(x);
    }
    NodeVector_sort(v, by_value, nullptr);
    std::sort(expected.begin(), expected.end());
    std::vector<std::intptr_t> got(v->count);
    for (std::size_t i = 0; i < v->count; ++i) got[i] = reinterpret_cast<std::intptr_t>(v->items[i]);
    EXPECT_EQ(got, expected) << size;
    NodeVector_destroy(v);
  }
}

}  // namespace
