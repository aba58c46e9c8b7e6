// N-queens built with the package's own operations: solution counts, and
// nothing left referenced or inconsistent afterwards.
#include "bdxFixture.h"

using namespace bdxtest;

TEST_F(BdxTest, QueensSolutionCounts) {
  struct Case {
    int n;
    double solutions;
  } cases[] = {{1, 1}, {2, 0}, {3, 0}, {4, 2}, {5, 10}, {6, 4}, {8, 92}};
  for (const Case& c : cases) {
    dd = newManager(0, 0, 256, 1 << 14);
    DiagramNode* q = queens(dd, c.n);
    EXPECT_EQ(satCount(dd, q, c.n * c.n), c.solutions) << c.n;
    EXPECT_EQ(Bdx_DebugCheck(dd), 0);
    Bdx_RecursiveDeref(dd, q);
    EXPECT_EQ(Bdx_CheckZeroRef(dd), 0) << c.n;
    EXPECT_EQ(Bdx_CheckKeys(dd), 0);
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

namespace {

// Brings the next automatic reordering close again after each one.
int soonAgain(BdxManager* dd, const char*, void*) {
  Bdx_SetNextReordering(dd, Bdx_ReadKeys(dd) + 16);
  return 1;
}

}  // namespace

TEST_F(BdxTest, QueensUnderFrequentReorderingAndCollection) {
  // Every reordering collects garbage and flushes the caches, and each one
  // restarts the operation that triggered it.
  dd = newManager(0, 0, 8, 256);
  Bdx_AutodynEnable(dd, BDX_REORDER_SIFT);
  Bdx_SetNextReordering(dd, 200);
  Bdx_AddHook(dd, soonAgain, BDX_POST_REORDERING_HOOK);
  DiagramNode* q = queens(dd, 6);
  EXPECT_GT(Bdx_ReadReorderings(dd), 10);
  EXPECT_EQ(satCount(dd, q, 36), 4);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  Bdx_RecursiveDeref(dd, q);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}
