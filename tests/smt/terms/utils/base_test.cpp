#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/memory.h"
#include "smt/terms/utils/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Component {
  class error : public zolt::Exception {
   public:
    error(const std::string& m, int code) : zolt::Exception(m, true), code(code) {}
    int code;
  };
};

TEST(Exception, CopyAssignAndCatchThroughBase) {
  zolt::Exception a("first text", true);
  zolt::Exception b(a);
  EXPECT_EQ(a.get_msg(), "first text");
  EXPECT_STREQ(b.what(), "first text");

  zolt::Exception c("other", false);
  c = a;
  EXPECT_EQ(c.get_msg(), "first text");
  c = c;
  EXPECT_EQ(c.get_msg(), "first text");

  try {
    throw Component::error("bad thing", 7);
  } catch (const zolt::Exception& e) {
    EXPECT_STREQ(e.what(), "bad thing");
    EXPECT_EQ(dynamic_cast<const Component::error&>(e).code, 7);
  }
}

TEST(CheckedAllocation, ZeroCountAndHugeCounts) {
  char* p = zolt::xmalloc<char>(0);
  ASSERT_NE(p, nullptr);
  p = zolt::xrealloc(p, 100);
  p[99] = 'x';
  std::free(p);
  EXPECT_THROW(zolt::xmalloc<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
  int* q = zolt::xmalloc<int>(4);
  q[3] = 5;
  EXPECT_THROW(zolt::xrealloc(q, SIZE_MAX / 2), std::bad_alloc);
  EXPECT_EQ(q[3], 5);  // the old block stays valid
  std::free(q);
}

TEST(MemoryPool, ChunkSizesDoubleUpToCap) {
  zolt::MemoryPool<24> pool(16, 2.0f, 8192);
  const uint64_t expected[] = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 8192, 8192};
  std::set<void*> seen;
  for (uint64_t want : expected) {
    // Taking the first cell of a new chunk grows the pool by `want` cells.
    EXPECT_EQ(pool.next_chunk_size(), want);
    char* first = static_cast<char*>(pool.allocate());
    EXPECT_TRUE(seen.insert(first).second);
    for (uint64_t i = 1; i < want; ++i) {
      char* c = static_cast<char*>(pool.allocate());
      EXPECT_EQ(c, first + i * 24) << "cells of a chunk come in address order";
      seen.insert(c);
    }
  }
  EXPECT_EQ(pool.next_chunk_size(), 8192u);
}

TEST(MemoryPool, GivenBackCellsAreReusedLastInFirstOut) {
  zolt::MemoryPool<16> pool(16, 1.0f, 0);
  void* a = pool.allocate();
  void* b = pool.allocate();
  pool.deallocate(a);
  pool.deallocate(b);
  EXPECT_EQ(pool.allocate(), b);
  EXPECT_EQ(pool.allocate(), a);
  // Growth factor 1 without cap keeps chunks at the same size.
  for (int i = 0; i < 40; ++i) {
    pool.allocate();
  }
  EXPECT_EQ(pool.next_chunk_size(), 16u);
}

// Counts comparisons so that the partitioning path can be told apart from
// selection sort, and quadratic behaviour from n log n.
struct CountingLess {
  long* count;
  bool operator()(int a, int b) const {
    ++*count;
    return a < b;
  }
};

TEST(Sort, SmallSizesUseSelectionSort) {
  for (int n : {0, 1, 2, 15}) {
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) {
      v[i] = (i * 7 + 3) % 11;
    }
    std::vector<int> want = v;
    std::sort(want.begin(), want.end());
    long cmp = 0;
    zolt::sortimpl::sort(v.data(), n, CountingLess{&cmp});
    EXPECT_EQ(v, want) << n;
    // Selection sort makes exactly n(n-1)/2 comparisons.
    EXPECT_EQ(cmp, long(n) * (n - 1) / 2) << n;
  }
  // 16 elements take the partitioning path: fewer comparisons on sorted input.
  std::vector<int> v(16);
  for (int i = 0; i < 16; ++i) {
    v[i] = i;
  }
  long cmp = 0;
  zolt::sortimpl::sort(v.data(), 16, CountingLess{&cmp});
  EXPECT_NE(cmp, 16 * 15 / 2);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

TEST(Sort, LargeInputsOfManyShapes) {
  const int n = 100000;
  std::mt19937 rng(42);
  std::vector<std::vector<int>> inputs;
  std::vector<int> v(n);
  for (int& x : v) x = int(rng() % 1000000);
  inputs.push_back(v);
  for (int& x : v) x = int(rng() % 3);
  inputs.push_back(v);
  for (int i = 0; i < n; ++i) v[i] = i;
  inputs.push_back(v);
  for (int i = 0; i < n; ++i) v[i] = n - i;
  inputs.push_back(v);
  for (int i = 0; i < n; ++i) v[i] = i < n / 2 ? i : n - i;
  inputs.push_back(v);
  inputs.push_back(std::vector<int>(n, 9));
  for (auto& in : inputs) {
    std::vector<int> want = in;
    std::sort(want.begin(), want.end());
    zolt::sortimpl::sort(in.data(), size_t(in.size()), std::less<int>());
    EXPECT_EQ(in, want);
  }
}

TEST(Sort, SortsPointersByKey) {
  std::vector<std::string> names = {"k", "b", "q", "a", "z", "m", "c", "x", "e", "f",
                                    "r", "s", "t", "u", "w", "y", "d", "g", "h", "i"};
  std::vector<const std::string*> ptrs;
  for (auto& s : names) ptrs.push_back(&s);
  zolt::sortimpl::sort(ptrs.data(), ptrs.size(), [](const std::string* a, const std::string* b) { return *a < *b; });
  for (size_t i = 1; i < ptrs.size(); ++i) {
    EXPECT_LT(*ptrs[i - 1], *ptrs[i]);
  }
}

// McIlroy's adversary: decides the order of elements lazily so as to make
// every quicksort pivot as bad as possible. With the depth budget the number
// of comparisons stays within n log n bounds.
struct Adversary {
  std::vector<int> val;
  int gas;
  int nsolid = 0;
  int candidate = 0;
  long ncmp = 0;
  explicit Adversary(int n) : val(n, n), gas(n) {}
  bool less(int x, int y) {
    ++ncmp;
    if (val[x] == gas && val[y] == gas) {
      if (x == candidate)
        val[x] = nsolid++;
      else
        val[y] = nsolid++;
    }
    if (val[x] == gas)
      candidate = x;
    else if (val[y] == gas)
      candidate = y;
    return val[x] < val[y];
  }
};

TEST(Sort, AdversarialPivotsStayNLogN) {
  const int n = 100000;
  Adversary adv(n);
  std::vector<int> idx(n);
  for (int i = 0; i < n; ++i) idx[i] = i;
  zolt::sortimpl::sort(idx.data(), n, [&adv](int a, int b) { return adv.less(a, b); });
  for (int i = 1; i < n; ++i) {
    EXPECT_LT(adv.val[idx[i - 1]], adv.val[idx[i]]);
  }
  // Quadratic behaviour would need on the order of n*n/4 comparisons.
  EXPECT_LT(adv.ncmp, 60L * n * 17);
}

}  // namespace
