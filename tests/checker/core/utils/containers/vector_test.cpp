/*
 * Checks the vector family for pointers, int, long long and double: growth, resizing, handing over
 * the storage block, copying and sorting. Length and capacity are checked separately because
 * several calls change one and leave the other alone. Sorting is compared with std::sort on the
 * same random values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "bdd/util.h"
#include "checker/core/utils/Vector.h"

namespace {

TEST(VectorTest, PushDoublesTheCapacityFromTwo) {
  Vector_ptr v = Vector_create();
  EXPECT_EQ(Vector_capacity(v), 0u);
  EXPECT_EQ(Vector_data(v), nullptr);
  std::vector<std::uint64_t> caps;
  int x[5];
  for (int& e : x) {
    Vector_push(v, &e);
    caps.push_back(Vector_capacity(v));
  }
  // The first push allocates two places, and a push into a full vector doubles them: the third
  // gives 4 and the fifth 8.
  EXPECT_EQ(caps, (std::vector<std::uint64_t>{2, 2, 4, 4, 8}));
  EXPECT_EQ(Vector_last(v), &x[4]);
  Vector_pop(v);
  EXPECT_EQ(Vector_size(v), 4u);
  Vector_destroy(v);
}

TEST(VectorTest, ResizeShrinkReleaseAndAcquire) {
  IntVector_ptr v = IntVector_create();
  IntVector_push(v, 1);
  IntVector_push(v, 2);
  IntVector_resize(v, 5, 9);
  EXPECT_EQ(IntVector_size(v), 5u);
  for (std::uint64_t i = 2; i < 5; ++i) EXPECT_EQ(IntVector_get(v, i), 9);
  std::uint64_t cap = IntVector_capacity(v);
  IntVector_resize(v, 1, 0);
  EXPECT_EQ(IntVector_size(v), 1u);
  EXPECT_EQ(IntVector_capacity(v), cap);

  IntVector_shrink(v, 3);  // not below the length: nothing
  EXPECT_EQ(IntVector_capacity(v), cap);
  IntVector_resize(v, 4, 7);
  // The vector holds 1, 7, 7, 7 here. Shrinking below the length cuts the length as well, leaving
  // 1, 7.
  IntVector_shrink(v, 2);
  EXPECT_EQ(IntVector_size(v), 2u);
  EXPECT_EQ(IntVector_capacity(v), 2u);
  EXPECT_EQ(IntVector_get(v, 1), 7);

  // Release passes the block to the caller and leaves the vector empty but usable. Acquire hands
  // it back below with its length of 2, so the test has nothing to free.
  int* block = IntVector_release(v);
  EXPECT_EQ(IntVector_size(v), 0u);
  EXPECT_EQ(IntVector_capacity(v), 0u);
  EXPECT_EQ(block[0], 1);
  IntVector_acquire(v, block, 2);
  EXPECT_EQ(IntVector_get(v, 1), 7);
  IntVector_shrink(v, 0);
  EXPECT_EQ(IntVector_data(v), nullptr);
  EXPECT_EQ(IntVector_capacity(v), 0u);
  IntVector_destroy(v);
}

TEST(VectorTest, AppendCopyAndSwap) {
  LLVector_ptr a = LLVector_create();
  LLVector_ptr b = LLVector_create();
  for (long long i = 0; i < 3; ++i) LLVector_push(a, i);
  for (long long i = 10; i < 15; ++i) LLVector_push(b, i);
  LLVector_append(a, b);
  ASSERT_EQ(LLVector_size(a), 8u);
  EXPECT_EQ(LLVector_get(a, 3), 10);
  EXPECT_EQ(LLVector_get(a, 7), 14);

  // The source comes first and the destination second, so a now holds the five values of b.
  LLVector_copy(b, a);  // longer destination keeps its block
  EXPECT_EQ(LLVector_size(a), 5u);
  EXPECT_EQ(LLVector_get(a, 0), 10);
  LLVector_ptr c = LLVector_create();
  LLVector_copy(a, c);
  EXPECT_EQ(LLVector_size(c), 5u);
  EXPECT_EQ(LLVector_get(c, 4), 14);

  LLVector_clear(c);
  LLVector_swap(a, c);
  EXPECT_EQ(LLVector_size(a), 0u);
  EXPECT_EQ(LLVector_get(c, 4), 14);
  for (LLVector_ptr v : {a, b, c}) LLVector_destroy(v);
}

// Comparing avoids the overflow that x - y could cause, and arg counts the calls.
int int_cmp(int x, int y, void* arg) {
  ++*static_cast<int*>(arg);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int double_desc(double x, double y, void*) { return x > y ? -1 : (x < y ? 1 : 0); }

TEST(VectorTest, SortMatchesAReferenceOnShortAndLongRanges) {
  std::mt19937 rng(7);
  for (int n : {0, 1, 2, 15, 16, 17, 100, 1000}) {
    // A range of 3 fills the longer vectors with equal values, while the large range makes repeats
    // rare.
    for (int range : {3, 1000000}) {
      IntVector_ptr v = IntVector_create();
      std::vector<int> ref;
      for (int i = 0; i < n; ++i) {
        int x = static_cast<int>(rng() % range);
        IntVector_push(v, x);
        ref.push_back(x);
      }
      int calls = 0;
      IntVector_sort(v, int_cmp, &calls);
      std::sort(ref.begin(), ref.end());
      ASSERT_EQ(std::vector<int>(IntVector_data(v), IntVector_data(v) + n), ref) << "n=" << n << " range=" << range;
      if (n > 1) {
        EXPECT_GT(calls, 0);
      }
      IntVector_destroy(v);
    }
  }
  DoubleVector_ptr d = DoubleVector_create();
  // 37 and 40 share no factor, so the products modulo 40 hit each of 0 to 39 once. In descending
  // order, place 0 holds 39.5 and place 39 holds 0.5.
  for (int i = 0; i < 40; ++i) DoubleVector_push(d, (i * 37) % 40 + 0.5);
  DoubleVector_sort(d, double_desc, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(DoubleVector_get(d, i), 39 - i + 0.5);
  DoubleVector_destroy(d);
}

}  // namespace
