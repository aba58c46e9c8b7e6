// Every reordering method, run through Bdx_ReduceHeap on random functions:
// each referenced diagram keeps its truth table, the manager stays
// consistent, fixed groups keep their inner order and the limits hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reorderFixture.h"

using namespace bdxtest;

namespace {

struct Method {
  int number;
  const char* name;
  bool bindsVariables;  // leaves a bound variable at its level
  bool countsSwaps;     // does nothing once siftMaxSwap swaps were made
  bool linear;          // may make levels test XNOR combinations
  bool exponential;     // too slow for a second run over the largest functions
};

// Add new methods here: every test below runs for each row.
const Method kMethods[] = {
    {BDX_REORDER_SIFT, "Sift", true, true, false, false},
    {BDX_REORDER_SIFT_CONVERGE, "SiftConverge", true, true, false, false},
    {BDX_REORDER_RANDOM, "Random", false, true, false, false},
    {BDX_REORDER_RANDOM_PIVOT, "RandomPivot", false, true, false, false},
    {BDX_REORDER_SYMM_SIFT, "SymmSift", false, true, false, false},
    {BDX_REORDER_SYMM_SIFT_CONV, "SymmSiftConverge", false, true, false, false},
    {BDX_REORDER_WINDOW2, "Window2", false, false, false, false},
    {BDX_REORDER_WINDOW3, "Window3", false, false, false, false},
    {BDX_REORDER_WINDOW4, "Window4", false, false, false, false},
    {BDX_REORDER_WINDOW2_CONV, "Window2Converge", false, false, false, false},
    {BDX_REORDER_WINDOW3_CONV, "Window3Converge", false, false, false, false},
    {BDX_REORDER_WINDOW4_CONV, "Window4Converge", false, false, false, false},
    {BDX_REORDER_GROUP_SIFT, "GroupSift", true, true, false, false},
    {BDX_REORDER_GROUP_SIFT_CONV, "GroupSiftConverge", false, false, false, false},
    {BDX_REORDER_LAZY_SIFT, "LazySift", true, true, false, false},
    {BDX_REORDER_ANNEALING, "Annealing", false, false, false, false},
    {BDX_REORDER_GENETIC, "Genetic", false, false, false, false},
    {BDX_REORDER_LINEAR, "Linear", false, false, true, false},
    {BDX_REORDER_LINEAR_CONVERGE, "LinearConverge", false, false, true, false},
    {BDX_REORDER_EXACT, "Exact", false, false, false, true},
};

std::string methodName(const ::testing::TestParamInfo<Method>& info) { return info.param.name; }

// A function that is large in the natural order: the variables of each
// conjunction sit far apart, in a random pairing.
DiagramNode* scatteredPairs(BdxManager* dd, int n, std::mt19937& rng) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; i++) v[i] = i;
  std::shuffle(v.begin(), v.end(), rng);
  DiagramNode* f = Bdx_ReadLogicFalse(dd);
  Bdx_Ref(f);
  for (int i = 0; i + 1 < n; i += 2) {
    DiagramNode* t = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, v[i]), Bdx_bddIthVar(dd, v[i + 1]));
    Bdx_Ref(t);
    update(dd, &f, t, Bdx_bddOr);
    Bdx_RecursiveDeref(dd, t);
  }
  return f;
}

// The diagram of a truth table built from the projection functions with
// the manager's own operations; returned referenced.
DiagramNode* fromTable(BdxManager* dd, const std::vector<bool>& t, int n, int v, std::uint32_t base) {
  if (v == n) {
    DiagramNode* c = t[base] ? Bdx_ReadTrue(dd) : Bdx_ReadLogicFalse(dd);
    Bdx_Ref(c);
    return c;
  }
  DiagramNode* hi = fromTable(dd, t, n, v + 1, base | (1u << v));
  DiagramNode* lo = fromTable(dd, t, n, v + 1, base);
  DiagramNode* r = Bdx_bddIte(dd, Bdx_bddIthVar(dd, v), hi, lo);
  Bdx_Ref(r);
  Bdx_RecursiveDeref(dd, hi);
  Bdx_RecursiveDeref(dd, lo);
  return r;
}

// A linear reordering makes a level test an XNOR of variables, so a diagram
// can no longer be read by following the indices of its nodes; the
// projection functions keep their meaning, though, and a diagram built
// from the old truth table over them must be the very same node.
void expectSameThroughProjections(const Functions& fs) {
  for (std::size_t k = 0; k < fs.roots.size(); k++) {
    DiagramNode* g = fromTable(fs.dd, fs.tables[k], fs.n, 0, 0);
    EXPECT_EQ(g, fs.roots[k]) << "function " << k;
    Bdx_RecursiveDeref(fs.dd, g);
  }
  EXPECT_EQ(Bdx_DebugCheck(fs.dd), 0);
}

bool isPermutation(const std::vector<int>& o) {
  std::vector<int> s = o;
  std::sort(s.begin(), s.end());
  for (std::size_t i = 0; i < s.size(); i++) {
    if (s[i] != static_cast<int>(i)) return false;
  }
  return true;
}

class ReorderMethodTest : public BdxTest, public ::testing::WithParamInterface<Method> {
 protected:
  void check(const Functions& fs) {
    if (GetParam().linear) {
      expectSameThroughProjections(fs);
    } else {
      fs.expectUnchanged();
    }
    EXPECT_TRUE(isPermutation(order(dd)));
  }
};

TEST_P(ReorderMethodTest, RandomFunctionsKeepTheirTruthTables) {
  std::mt19937 rng(static_cast<unsigned int>(4242 + GetParam().number));
  Bdx_Srandom(GetParam().number);
  for (int n : {8, 11, 14}) {
    dd = newManager(static_cast<unsigned int>(n), 0, 16);
    // Present/next-state pairs for lazy sifting; the other methods ignore them.
    for (int i = 0; i + 1 < n; i += 2) {
      Bdx_bddSetPairIndex(dd, i, i + 1);
      Bdx_bddSetPairIndex(dd, i + 1, i);
      if (i % 4 == 0) Bdx_bddSetVarToBeGrouped(dd, i);
    }
    Functions fs{dd, n, {}, {}};
    fs.add(scatteredPairs(dd, n, rng));
    for (int k = 0; k < 3; k++) fs.add(randomFunction(dd, n, rng));
    (void)bdxGarbageCollect(dd, 1);
    unsigned int before = Bdx_ReadKeys(dd);
    ASSERT_EQ(Bdx_ReduceHeap(dd, GetParam().number, 0), 1);
    EXPECT_EQ(dd->interact, nullptr);
    check(fs);
    // A second run starts from the order the first one left.
    if (!GetParam().exponential || n < 14) {
      ASSERT_EQ(Bdx_ReduceHeap(dd, GetParam().number, 0), 1);
      check(fs);
    }
    (void)bdxGarbageCollect(dd, 1);
    RecordProperty("keys_" + std::to_string(n), std::to_string(before) + "->" + std::to_string(Bdx_ReadKeys(dd)));
    fs.release();
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

TEST_P(ReorderMethodTest, FixedGroupsKeepTheirInnerOrder) {
  const int n = 10;
  std::mt19937 rng(77);
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  fs.add(scatteredPairs(dd, n, rng));
  fs.add(randomFunction(dd, n, rng));
  // Two fixed blocks, a free group that the method reorders inside and a
  // free level; the groups move among themselves as blocks.
  ASSERT_NE(Bdx_MakeTreeNode(dd, 1, 3, MTR_FIXED), nullptr);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 4, 4, MTR_DEFAULT), nullptr);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 8, 2, MTR_FIXED), nullptr);
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(Bdx_ReduceHeap(dd, GetParam().number, 0), 1);
    check(fs);
    for (auto [low, size] : {std::pair{1, 3}, std::pair{8, 2}}) {
      int top = Bdx_ReadPerm(dd, low);
      for (int k = 1; k < size; k++) EXPECT_EQ(Bdx_ReadPerm(dd, low + k), top + k) << "fixed group of " << low;
    }
    std::vector<int> levels;
    for (int v = 4; v < 8; v++) levels.push_back(Bdx_ReadPerm(dd, v));
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels.back() - levels.front(), 3) << "the free group was split";
  }
  // The tree follows the order: each group names the variable at its top.
  for (MtrNode* g = Bdx_ReadTree(dd)->child; g != nullptr; g = g->younger) {
    EXPECT_EQ(g->low, static_cast<unsigned int>(Bdx_ReadPerm(dd, static_cast<int>(g->index))));
  }
  fs.release();
}

TEST_P(ReorderMethodTest, BoundVariablesAndSwapLimit) {
  const int n = 10;
  std::mt19937 rng(5);
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  fs.add(scatteredPairs(dd, n, rng));
  fs.add(randomFunction(dd, n, rng));
  std::vector<int> start = order(dd);
  if (GetParam().countsSwaps) {
    Bdx_SetSiftMaxSwap(dd, 0);
    ASSERT_EQ(Bdx_ReduceHeap(dd, GetParam().number, 0), 1);
    EXPECT_EQ(order(dd), start);
    Bdx_SetSiftMaxSwap(dd, 2000000);
  }
  if (GetParam().bindsVariables) {
    // With every variable bound no variable may be moved.
    for (int v = 0; v < n; v++) ASSERT_EQ(Bdx_bddBindVar(dd, v), 1);
    ASSERT_EQ(Bdx_ReduceHeap(dd, GetParam().number, 0), 1);
    EXPECT_EQ(order(dd), start);
  }
  check(fs);
  fs.release();
}

// Memory that runs out in the middle of a reordering: the method fails,
// every diagram keeps its function and the manager goes on working.
TEST_P(ReorderMethodTest, OutOfMemoryLeavesTheManagerUsable) {
  const int n = 10;
  std::mt19937 rng(31);
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  fs.add(scatteredPairs(dd, n, rng));
  fs.add(randomFunction(dd, n, rng));
  std::FILE* errStream = std::tmpfile();
  dd->err = errStream;
  NoNewBlocks noBlocks;
  (void)bdxGarbageCollect(dd, 1);
  dd->freeList = nullptr;  // every record must now come from a new block
  int result = Bdx_ReduceHeap(dd, GetParam().number, 0);
  noBlocks.lift();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dd->errorCode, BDX_MEMORY_OUT);
  EXPECT_EQ(dd->interact, nullptr);
  check(fs);
  dd->errorCode = BDX_NO_ERROR;
  ASSERT_EQ(Bdx_ReduceHeap(dd, GetParam().number, 0), 1);
  check(fs);
  dd->err = stderr;
  std::fclose(errStream);
  fs.release();
}

// Memory that runs out part way, after a few node records, in the middle
// of a group move or a pass: whatever the method managed, the levels stay
// consistent, fixed groups stay whole, and once memory is back the next
// reordering works and keeps the groups.
TEST_P(ReorderMethodTest, RunningOutPartWayKeepsGroupsWhole) {
  const int n = 10;
  for (int budget : {3, 12, 40, 100, 250}) {
    std::mt19937 rng(static_cast<unsigned int>(budget));
    dd = newManager(n, 0, 16);
    Functions fs{dd, n, {}, {}};
    fs.add(scatteredPairs(dd, n, rng));
    fs.add(randomFunction(dd, n, rng));
    fs.add(randomFunction(dd, n, rng));
    ASSERT_NE(Bdx_MakeTreeNode(dd, 1, 3, MTR_FIXED), nullptr);
    ASSERT_NE(Bdx_MakeTreeNode(dd, 4, 4, MTR_DEFAULT), nullptr);
    ASSERT_NE(Bdx_MakeTreeNode(dd, 8, 2, MTR_FIXED), nullptr);
    auto groupsWhole = [&] {
      for (auto [low, size] : {std::pair{1, 3}, std::pair{8, 2}}) {
        int top = Bdx_ReadPerm(dd, low);
        for (int k = 1; k < size; k++) EXPECT_EQ(Bdx_ReadPerm(dd, low + k), top + k) << "fixed group of " << low;
      }
      std::vector<int> levels;
      for (int v = 4; v < 8; v++) levels.push_back(Bdx_ReadPerm(dd, v));
      std::sort(levels.begin(), levels.end());
      EXPECT_EQ(levels.back() - levels.front(), 3) << "the free group was split";
    };
    std::FILE* errStream = std::tmpfile();
    dd->err = errStream;
    NoNewBlocks noBlocks;
    (void)bdxGarbageCollect(dd, 1);
    keepFreeRecords(dd, budget);
    (void)Bdx_ReduceHeap(dd, GetParam().number, 0);
    noBlocks.lift();
    SCOPED_TRACE("budget " + std::to_string(budget));
    EXPECT_EQ(dd->interact, nullptr);
    check(fs);
    groupsWhole();
    // The group tree followed the order reached: an order that splits a
    // fixed group is still refused.
    std::vector<int> reached = order(dd);
    std::vector<int> splitting = reached;
    splitting.erase(std::find(splitting.begin(), splitting.end(), 2));
    splitting.insert(Bdx_ReadPerm(dd, 1) == 0 ? splitting.end() : splitting.begin(), 2);
    EXPECT_EQ(Bdx_ShuffleHeap(dd, splitting.data()), 0);
    EXPECT_EQ(order(dd), reached);
    dd->errorCode = BDX_NO_ERROR;
    ASSERT_EQ(Bdx_ReduceHeap(dd, GetParam().number, 0), 1);
    check(fs);
    groupsWhole();
    dd->err = stderr;
    std::fclose(errStream);
    fs.release();
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ReorderMethodTest, ::testing::ValuesIn(kMethods), methodName);

}  // namespace
