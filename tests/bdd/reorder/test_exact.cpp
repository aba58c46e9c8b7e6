// Exact reordering: the order it reaches is the smallest of all orders, and
// it keeps to its limits (idle variables trimmed, at most 33 variables in use).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "reorderFixture.h"

using namespace bdxtest;

namespace {

DiagramNode* refExact(DiagramNode* f) {
  Bdx_Ref(f);
  return f;
}

class ExactTest : public BdxTest {
 protected:
  // Live nodes once the garbage is gone, projections held by nobody aside.
  int liveSize() {
    (void)bdxGarbageCollect(dd, 1);
    bdxRecountIsolated(dd);
    return bdxReorderSize(dd);
  }
};

TEST_F(ExactTest, ReachesTheSmallestOfAllOrders) {
  const int n = 6;
  std::mt19937 rng(2024);
  for (int round = 0; round < 4; round++) {
    dd = newManager(n);
    Functions fs{dd, n, {}, {}};
    for (int k = 0; k < 2; k++) fs.add(randomFunction(dd, n, rng));
    std::vector<int> perm(n);
    for (int i = 0; i < n; i++) perm[i] = i;
    int smallest = liveSize();
    do {
      ASSERT_EQ(Bdx_ShuffleHeap(dd, perm.data()), 1);
      smallest = std::min(smallest, liveSize());
    } while (std::next_permutation(perm.begin(), perm.end()));
    std::shuffle(perm.begin(), perm.end(), rng);
    ASSERT_EQ(Bdx_ShuffleHeap(dd, perm.data()), 1);

    ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 1);
    EXPECT_EQ(liveSize(), smallest) << "round " << round;
    fs.expectUnchanged();
    // From an order that is already the best one of the best is kept
    // (symmetric sifting may pick another among equals first).
    ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 1);
    EXPECT_EQ(liveSize(), smallest);
    fs.expectUnchanged();
    fs.release();
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

TEST_F(ExactTest, LargestBinomialCoefficient) {
  struct Case {
    int n;
    int rows;
  } cases[] = {{-1, -1}, {0, 1},  {1, 1},     {2, 2},       {3, 3},           {4, 6},  {5, 10},
               {6, 20},  {7, 35}, {14, 3432}, {20, 184756}, {33, 1166803110}, {34, -1}};
  for (const Case& c : cases) EXPECT_EQ(bdxExactMaxBinomial(c.n), c.rows) << c.n;
}

TEST_F(ExactTest, IdleVariablesAreTrimmed) {
  // Only variable 2 is used: every other level is idle, the range shrinks
  // to one level and no swap is made.
  dd = newManager(5);
  Functions fs{dd, 5, {}, {}};
  DiagramNode* f = Bdx_bddIthVar(dd, 2);
  Bdx_Ref(f);
  fs.add(f);
  std::vector<int> start = order(dd);
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 1);
  EXPECT_EQ(ddTotalNumberSwapping, 0);
  EXPECT_EQ(order(dd), start);
  fs.expectUnchanged();
  fs.release();
}

TEST_F(ExactTest, IdleVariablesInsideTheRangeStayOutOfTheSearch) {
  // Variables 0, 2, 4, 6 and 8 are in use, the others are idle; the idle
  // ones are never pushed into the bottom part, and the used ones reach
  // the same size as over a manager without the idle ones.
  const int n = 9;
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  DiagramNode* f = Bdx_ReadLogicFalse(dd);
  Bdx_Ref(f);
  for (auto [a, b] : {std::pair{0, 6}, std::pair{2, 8}, std::pair{4, 0}}) {
    DiagramNode* t = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, a), Bdx_bddIthVar(dd, b));
    Bdx_Ref(t);
    update(dd, &f, t, Bdx_bddOr);
    Bdx_RecursiveDeref(dd, t);
  }
  fs.add(f);
  fs.add(refExact(Bdx_bddXor(dd, Bdx_bddIthVar(dd, 2), Bdx_bddIthVar(dd, 4))));
  std::vector<int> perm = {0, 2, 4, 6, 8, 1, 3, 5, 7};
  int smallest = 1 << 30;
  std::sort(perm.begin(), perm.begin() + 5);
  do {
    ASSERT_EQ(Bdx_ShuffleHeap(dd, perm.data()), 1);
    smallest = std::min(smallest, liveSize());
  } while (std::next_permutation(perm.begin(), perm.begin() + 5));
  // Start from the natural order, idle levels between the used ones.
  for (int i = 0; i < n; i++) perm[i] = i;
  ASSERT_EQ(Bdx_ShuffleHeap(dd, perm.data()), 1);
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 1);
  EXPECT_EQ(liveSize(), smallest);
  fs.expectUnchanged();
  fs.release();
}

TEST_F(ExactTest, MoreThan33VariablesInUseAreRefused) {
  // The conjunction of 34 variables: every level holds a node besides the
  // projection, so none is idle. Symmetric sifting runs, then the method
  // gives up with an out-of-memory error and the functions are intact.
  const int n = 34;
  dd = newManager(n);
  DiagramNode* f = Bdx_ReadTrue(dd);
  Bdx_Ref(f);
  for (int v = 0; v < n; v++) update(dd, &f, Bdx_bddIthVar(dd, v), Bdx_bddAnd);
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 0);
  EXPECT_EQ(dd->errorCode, BDX_MEMORY_OUT);
  EXPECT_EQ(dd->interact, nullptr);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  std::vector<bool> all(n, true);
  EXPECT_TRUE(eval(f, all));
  all[17] = false;
  EXPECT_FALSE(eval(f, all));
  // With one variable fewer in use the range is accepted, but its tables
  // (a billion rows) count against the manager's memory limit.
  dd->errorCode = BDX_NO_ERROR;
  DiagramNode* g = Bdx_bddExistAbstract(dd, f, Bdx_bddIthVar(dd, 5));
  Bdx_Ref(g);
  Bdx_RecursiveDeref(dd, f);
  std::uint64_t limit = Bdx_ReadMaxMemory(dd);
  Bdx_SetMaxMemory(dd, Bdx_ReadMemoryInUse(dd) + (std::uint64_t(1) << 30));
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 0);
  EXPECT_EQ(dd->errorCode, BDX_MEMORY_OUT);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  Bdx_SetMaxMemory(dd, limit);
  all[17] = true;
  all[5] = false;
  EXPECT_TRUE(eval(g, all));
  Bdx_RecursiveDeref(dd, g);
}

TEST_F(ExactTest, MemoryLimitMakesItFailWithTheManagerIntact) {
  const int n = 10;
  std::mt19937 rng(8);
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  fs.add(pairedFunction(dd, n));
  fs.add(randomFunction(dd, n, rng));
  std::uint64_t limit = Bdx_ReadMaxMemory(dd);
  Bdx_SetMaxMemory(dd, Bdx_ReadMemoryInUse(dd) + 1000);
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 0);
  EXPECT_EQ(dd->errorCode, BDX_MEMORY_OUT);
  fs.expectUnchanged();
  Bdx_SetMaxMemory(dd, limit);
  dd->errorCode = BDX_NO_ERROR;
  int before = liveSize();
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_EXACT, 0), 1);
  EXPECT_LT(liveSize(), before);
  fs.expectUnchanged();
  fs.release();
}

}  // namespace
