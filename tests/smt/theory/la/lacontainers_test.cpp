// Variable sets with lazy deletion, sparse sets, dense variable maps with
// and without key tracking, and bound stacks.

#include "smt/theory/la/lacontainers.h"
#include "smt/theory/la/laequation.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace zolt::la {
namespace {

// Fills the solver's variable containers by hand, reads them back through their iterators and
// compares the result with literal lists or, for unions, with a std::set given the same
// operations. An erased VarSet entry can keep its slot as a tombstone, so size() counts live
// entries while slots() counts stored ones, and the tests check the two separately. The maps are
// checked for growth and default values, the bound stacks for the reference counts of the numbers
// they hold.
std::vector<int> set_items(const VarSet& s) { return std::vector<int>(s.begin(), s.end()); }

TEST(VarSet, SortedWithTombstones) {
  VarSet s;
  EXPECT_TRUE(s.insert(5).second);
  EXPECT_TRUE(s.insert(3).second);
  auto [it, added] = s.insert(9);
  EXPECT_TRUE(added);
  EXPECT_EQ(*it, 9);
  EXPECT_EQ(set_items(s), (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(s.size(), 3u);
  EXPECT_FALSE(s.insert(5).second);

  EXPECT_TRUE(s.erase(5));
  EXPECT_EQ(set_items(s), (std::vector<int>{3, 9}));
  // The slot of 5 stays: with two live entries, 4 * 2 is not below 3, so nothing is compacted.
  EXPECT_EQ(s.slots(), 3u);
  EXPECT_FALSE(s.erase(5));
  EXPECT_FALSE(s.erase(4));
  EXPECT_EQ(s.size(), 2u);
  // Revived in place, without moving the others.
  const VarSet::VarFlag* before = s.data();
  auto revived = s.insert(5);
  EXPECT_TRUE(revived.second);
  EXPECT_EQ(*revived.first, 5);
  // An unchanged data pointer and slot count show that the tombstone was reused, with no second
  // slot for 5.
  EXPECT_EQ(s.data(), before);
  EXPECT_EQ(s.slots(), 3u);
  EXPECT_EQ(set_items(s), (std::vector<int>{3, 5, 9}));

  // Erasing everything leaves an empty set that still accepts entries.
  for (int v : {3, 5, 9}) {
    EXPECT_TRUE(s.erase(v));
  }
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.begin(), s.end());
  s.insert(1);
  EXPECT_EQ(set_items(s), (std::vector<int>{1}));

  VarSet t;
  t.insert(7);
  // The range is read through iterators, which skip tombstones, so only live entries of s arrive.
  t.insert(s.begin(), s.end());
  EXPECT_EQ(set_items(t), (std::vector<int>{1, 7}));
}

TEST(VarSet, CompactsBelowAQuarter) {
  VarSet s;
  for (int v = 1; v <= 8; ++v) {
    s.insert(v * 10);
  }
  // The live count falls from 8 to 2, so four times it runs 28, 24, 20, 16, 12, 8 and never drops
  // below the 8 slots.
  for (int v = 1; v <= 6; ++v) {
    s.erase(v * 10);
  }
  EXPECT_EQ(s.slots(), 8u);  // 4 * 2 == 8 is not below 8
  EXPECT_EQ(set_items(s), (std::vector<int>{70, 80}));
  s.erase(70);
  EXPECT_EQ(s.slots(), 1u);  // 4 * 1 < 8
  EXPECT_EQ(set_items(s), (std::vector<int>{80}));
  // Iteration from an erased first entry starts at the first live one.
  s.insert(5);
  s.insert(90);
  // Two of three slots stay live, so the tombstone of 5 remains in front and begin() has to step
  // over it.
  s.erase(5);
  EXPECT_EQ(*s.begin(), 80);
  EXPECT_EQ(set_items(s), (std::vector<int>{80, 90}));
}

// Both ways of a union (a few entries placed one by one into a long list,
// or a merge) against a reference set, with tombstones on both sides and
// entries erased and re-inserted afterwards.
TEST(VarSet, UniteMatchesReference) {
  std::mt19937 rng(7);
  // One buffer serves all rounds, so unite must cope with whatever an earlier call left in it.
  std::vector<VarSet::VarFlag> scratch;
  for (int round = 0; round < 200; ++round) {
    VarSet a, b;
    std::set<int> ra, rb;
    // Odd rounds give b at most three entries, even rounds up to 59, so that short and long
    // right-hand sides both occur.
    const int na = static_cast<int>(rng() % 60), nb = static_cast<int>(rng() % (round % 2 ? 4 : 60));
    for (int i = 0; i < na; ++i) {
      const int v = static_cast<int>(rng() % 100);
      a.insert(v);
      ra.insert(v);
    }
    for (int i = 0; i < nb; ++i) {
      const int v = static_cast<int>(rng() % 100);
      b.insert(v);
      rb.insert(v);
    }
    for (int i = 0; i < na / 4; ++i) {
      const int v = static_cast<int>(rng() % 100);
      EXPECT_EQ(a.erase(v), ra.erase(v) == 1);
    }
    // Puts a tombstone at the front of b; the union must not bring that value into a.
    if (!rb.empty() && rng() % 2) {
      b.erase(*rb.begin());
      rb.erase(rb.begin());
    }
    a.unite(b, scratch);
    ra.insert(rb.begin(), rb.end());
    ASSERT_EQ(set_items(a), std::vector<int>(ra.begin(), ra.end())) << "round " << round;
    ASSERT_EQ(a.size(), ra.size());
    for (int v = 0; v < 100; ++v) {
      ASSERT_EQ(a.contains(v), ra.count(v) == 1) << v;
    }
    for (int i = 0; i < 10; ++i) {
      const int v = static_cast<int>(rng() % 100);
      EXPECT_EQ(a.erase(v), ra.erase(v) == 1);
      const int w = static_cast<int>(rng() % 100);
      EXPECT_EQ(a.insert(w).second, ra.insert(w).second);
    }
    ASSERT_EQ(set_items(a), std::vector<int>(ra.begin(), ra.end()));
  }
}

TEST(VarSparseSet, SortedWithoutTombstones) {
  VarSparseSet s;
  for (int v : {4, 1, 9, 4}) {
    s.insert(v);
  }
  EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{1, 4, 9}));
  EXPECT_FALSE(s.insert(9).second);
  EXPECT_TRUE(s.erase(4));
  EXPECT_FALSE(s.erase(4));
  EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{1, 9}));
  EXPECT_TRUE(s.erase(1));
  EXPECT_TRUE(s.erase(9));
  EXPECT_TRUE(s.empty());
  // Many at once: those listed go, absent ones are no matter.
  for (int v : {2, 3, 5, 8, 13, 21}) {
    s.insert(v);
  }
  // Of the listed values, 1, 6 and 40 are absent, lying before, between and after the entries; 2
  // and 21 are the first and last entries.
  s.erase_sorted({1, 2, 5, 6, 21, 40});
  EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{3, 8, 13}));
  s.erase_sorted({});
  EXPECT_EQ(s.size(), 3u);
}

TEST(VarGatherSet, EachOnceInIncreasingOrderAndClearedForTheNext) {
  VarGatherSet s;
  for (int v : {40, 3, 17, 3, 0, 40, 1000}) {
    s.insert(v);
  }
  EXPECT_EQ(s.sorted(), (std::vector<int>{0, 3, 17, 40, 1000}));
  s.clear();
  EXPECT_TRUE(s.sorted().empty());
  // If clear() left 17 marked as present from the first fill, this insert would be taken for a
  // duplicate and lost.
  s.insert(17);
  s.insert(17);
  EXPECT_EQ(s.sorted(), (std::vector<int>{17}));
}

TEST(VarMap, GrowsByDoublingWithDefaults) {
  VarMap<DNumber, true, false> values;
  DNumber& slot = values[10];
  EXPECT_EQ(values.size(), 11u);
  // Compares representations, not values: a default entry shares the one zero object.
  EXPECT_EQ(slot.repr(), DNumber::zero().repr());
  values[10] = DNumber(2, 1);
  // Indexing alone grows the map: 11 is just past the end, so the size doubles from 11 to 22.
  values[11];
  EXPECT_EQ(values.size(), 22u);
  EXPECT_EQ(values[10].to_str(), "<2,1>");
  EXPECT_EQ(values[21].to_str(), "<0,0>");

  VarMap<VariableBounds, true, false> bounds;
  const VariableBounds& b = bounds[3];
  // A fresh stack already holds a bottom element without real bounds, so top() is valid before any
  // push.
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b.top().constraint, -1);
  EXPECT_FALSE(b.top().is_upper);
  EXPECT_TRUE(b.top().lower.is_minus_inf());
  EXPECT_TRUE(b.top().upper.is_plus_inf());

  VarMap<Equation*, true, true> rows;
  EXPECT_EQ(rows[6], nullptr);
}

TEST(VarMap, TrackedKeysIterateInOrder) {
  VarMap<std::vector<int>, true, true> m;
  m[2].push_back(20);
  m[7].push_back(70);
  m[4].push_back(40);
  // A repeated access must not register key 7 twice, hence three keys and not four.
  m[7].push_back(71);
  EXPECT_EQ(m.num_keys(), 3u);
  EXPECT_TRUE(m.has_key(4));
  EXPECT_FALSE(m.has_key(3));
  EXPECT_FALSE(m.has_key(100));
  std::vector<int> keys;
  for (auto k = m.keys_begin(), e = m.keys_end(); k != e; ++k) {
    keys.push_back(*k);
  }
  EXPECT_EQ(keys, (std::vector<int>{2, 4, 7}));
  std::vector<int> firsts;
  for (auto it = m.begin(); it != m.end(); ++it) {
    auto [key, value] = *it;
    // Packs key and list length into one number: key 7 with two values gives 702.
    firsts.push_back(key * 100 + static_cast<int>(value.size()));
  }
  EXPECT_EQ(firsts, (std::vector<int>{201, 401, 702}));
  VarMap<int, true, true> empty;
  EXPECT_FALSE(empty.keys_begin() != empty.keys_end());
}

TEST(VariableBounds, ElementsShareTheirNumbers) {
  VariableBounds b;
  DNumber lo(1, 0), hi(5, -1);
  b.push({4, true, lo, hi});
  EXPECT_EQ(lo.repr()->refcount, 2);
  {
    VariableBounds copy = b;
    // The local, the element in b and the element in the copy each hold one reference.
    EXPECT_EQ(hi.repr()->refcount, 3);
    EXPECT_EQ(copy.top().constraint, 4);
    EXPECT_TRUE(copy.top().is_upper);
  }
  b.pop();
  EXPECT_EQ(lo.repr()->refcount, 1);
  EXPECT_EQ(hi.repr()->refcount, 1);
  EXPECT_EQ(b.size(), 1u);
}

}  // namespace
}  // namespace zolt::la
