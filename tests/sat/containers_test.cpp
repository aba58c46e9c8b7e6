// Containers and clause arena of the SAT solver: growth rules and orders
// that the solver's behaviour depends on.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "sat/Containers.h"
#include "sat/SolverTypes.h"

using namespace Tinsat;

namespace {

TEST(SatContainers, VectorGrowth) {
  vec<int> v;
  std::vector<int> caps;
  // A capacity is recorded just when it changes. Each step adds half the old capacity plus two,
  // rounded down to an even number: from 14 that is 7 + 2 = 9, so 8 more, giving 22.
  for (int i = 0; i < 30; i++) {
    v.push(i);
    if (caps.empty() || caps.back() != v.capacityNow()) caps.push_back(v.capacityNow());
  }
  EXPECT_EQ(caps, (std::vector<int>{2, 4, 8, 14, 22, 34}));
  v.growTo(5);  // never shrinks
  EXPECT_EQ(v.size(), 30);
  // Elements 30 to 32 are new and take the fill value, while the existing ones keep theirs. A size
  // of 33 still fits the capacity of 34, which is why the capacity check after clear expects 34.
  v.growTo(33, -1);
  EXPECT_EQ(v[32], -1);
  EXPECT_EQ(v[29], 29);
  v.clear();
  EXPECT_EQ(v.size(), 0);
  EXPECT_EQ(v.capacityNow(), 34);
  // Pushing an element of the vector itself while it grows.
  vec<int> w;
  w.push(7);
  w.push(w[0]);
  // The vector is full at capacity 2, so this push has to grow it while the argument still refers
  // into the old storage. The value must be saved or copied before that storage goes away.
  w.push(w[1]);
  EXPECT_EQ(w[2], 7);
}

TEST(SatContainers, VectorPastLargestSizeThrows) {
  vec<int> v;
  EXPECT_THROW(v.capacity(INT_MAX), OutOfMemoryException);
  EXPECT_EQ(v.size(), 0);
}

TEST(SatContainers, SortingAlgorithms) {
  std::mt19937 rng(1);
  // Lengths from 0 to 119 cover the empty vector and both sides of the switch at 15 elements. With
  // 20 possible values, duplicates are certain from 21 elements on, hence the check for "not
  // greater".
  for (int n = 0; n < 120; n++) {
    vec<int> v;
    for (int i = 0; i < n; i++) v.push((int)(rng() % 20));
    sort(v);
    for (int i = 1; i < n; i++) ASSERT_LE(v[i - 1], v[i]) << n;
  }
  // Selection sort up to 15 elements makes n(n-1)/2 comparisons exactly.
  for (int n : {15, 16}) {
    vec<int> v;
    for (int i = 0; i < n; i++) v.push(n - i);
    int comparisons = 0;
    sort(v.data(), v.size(), [&](int a, int b) {
      comparisons++;
      return a < b;
    });
    // At 15 elements the count is 15 * 14 / 2 = 105. Selection sort on 16 would need 120, so any
    // other count shows that a different method has taken over.
    if (n == 15)
      EXPECT_EQ(comparisons, 105);
    else
      EXPECT_NE(comparisons, 120);
  }
}

TEST(SatContainers, HeapOrder) {
  std::vector<double> key{5, 1, 3, 3, 9, 0};
  // The comparison is reversed, so removeMin returns the index with the largest key.
  auto lt = [&key](int x, int y) { return key[x] > key[y]; };
  Heap<decltype(lt)> h(lt);
  vec<int> none;
  h.build(none);
  EXPECT_TRUE(h.empty());
  for (int i = 0; i < 6; i++) h.insert(i);
  key[5] = 7;  // improves: moves up
  // The heap holds indices and reads the keys through lt, so changing key[5] leaves it out of
  // order until this call. Index 5 then comes second, with 7 after the 9 of index 4. Indices 3 and
  // 2 tie at 3, and their order is pinned too.
  h.decrease(5);
  std::vector<int> order;
  while (!h.empty()) order.push_back(h.removeMin());
  EXPECT_EQ(order, (std::vector<int>{4, 5, 0, 3, 2, 1}));
  EXPECT_FALSE(h.inHeap(4));
  vec<int> all;
  for (int i = 0; i < 6; i++) all.push(i);
  h.build(all);
  EXPECT_EQ(h.size(), 6);
  EXPECT_EQ(h.removeMin(), 4);
}

TEST(SatContainers, HashMapCapacities) {
  Map<uint32_t, int> m;
  m.insert(5, 50);
  EXPECT_EQ(m.bucket_count(), 31);
  // Keys 5 to 35 make 31 entries, exactly one per bucket, and the table does not grow yet. The
  // next new key takes it to 73 buckets, and the old entries must still be found there.
  for (uint32_t k = 6; k < 36; k++) m.insert(k, (int)k * 10);
  EXPECT_EQ(m.size(), 31);
  EXPECT_EQ(m.bucket_count(), 31);
  m.insert(100, 1000);
  EXPECT_EQ(m.bucket_count(), 73);
  for (uint32_t k = 6; k < 36; k++) ASSERT_EQ(m[k], (int)k * 10);
  EXPECT_EQ(m[100], 1000);
  m.remove(7);
  EXPECT_FALSE(m.has(7));
  EXPECT_TRUE(m.has(8));
  int d = 0;
  EXPECT_TRUE(m.peek(100, d));
  EXPECT_EQ(d, 1000);
  EXPECT_FALSE(m.peek(7, d));
}

TEST(SatContainers, ClauseArena) {
  ClauseAllocator ca;
  vec<Lit> lits;
  for (int i = 0; i < 3; i++) lits.push(mkLit(i, i == 1));
  uint32_t before = ca.size();
  CRef plain = ca.alloc(lits, false);
  // Sizes count 32-bit words: one header and three literals make 4. The learnt clause carries one
  // extra word for its activity, so the total becomes 4 + 5 = 9.
  EXPECT_EQ(ca.size() - before, 4u);
  CRef learnt = ca.alloc(lits, true);
  EXPECT_EQ(ca.size() - before, 9u);
  EXPECT_FALSE(ca[plain].learnt());
  EXPECT_FALSE(ca[plain].has_extra());
  EXPECT_TRUE(ca[learnt].learnt());
  EXPECT_TRUE(ca[learnt].has_extra());
  EXPECT_EQ(ca[learnt].activity(), 0.0f);
  EXPECT_EQ(ca[learnt].size(), 3);
  EXPECT_EQ(ca[learnt][1], mkLit(1, true));

  ca.extra_clause_field = true;
  CRef abstracted = ca.alloc(lits, false);
  // With the extra field switched on, a clause that is not learnt has the extra word as well,
  // holding a variable mask. Variables 0, 1 and 2 set bits 0 to 2, giving 7; the negative sign of
  // literal 1 plays no part.
  EXPECT_EQ(ca[abstracted].abstraction(), 0x7u);

  ca.free(plain);
  EXPECT_EQ(ca.wasted(), 4u);

  // Relocation copies once and forwards later references.
  ClauseAllocator to(0);
  CRef r1 = learnt, r2 = learnt;
  ca.reloc(r1, to);
  ca.reloc(r2, to);
  EXPECT_EQ(r1, r2);
  // Five words are one learnt clause. A second copy would have made it ten.
  EXPECT_EQ(to.size(), 5u);
  EXPECT_TRUE(to[r1].learnt());
  EXPECT_EQ(to[r1][2], mkLit(2));
}

TEST(SatContainers, LiftedBooleans) {
  EXPECT_TRUE(toLbool(3) == l_Undef);  // any value with bit 1 set is undefined
  EXPECT_FALSE(l_True == l_False);
  EXPECT_TRUE((l_True ^ true) == l_False);
  EXPECT_TRUE(lbool(true) == l_True);
  EXPECT_TRUE(lbool(false) == l_False);
  Lit p = mkLit(3, true);
  // A literal is twice its variable plus one if negative, so variable 3 negated is 7, and negation
  // flips the lowest bit to give 6.
  EXPECT_EQ(toInt(p), 7);
  EXPECT_EQ(toInt(~p), 6);
  EXPECT_EQ(var(lit_Undef), -1);
  LSet set;
  set.insert(p);
  set.insert(p);
  set.insert(~p);
  // The repeated p is stored once, while ~p counts as an element of its own.
  EXPECT_EQ(set.size(), 2);
  EXPECT_TRUE(set.has(p));
  set.clear();
  EXPECT_FALSE(set.has(p));
}

}  // namespace
