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

// A raised interrupt flag ends a long conjunction, abstraction or
// if-then-else within about a thousand steps: a null result, the error code
// set, and nothing left referenced; lowered, the same operations complete.
TEST_F(BdxTest, InterruptFlagEndsLongOperationsCleanly) {
  const int n = 24;
  dd = newManager(0, 0, 256, 1 << 14);
  // Pairs (x_i, x_(i+12)) far apart in the order: some 2^13 nodes; with
  // the parity of all variables, a walk of more than 4096 steps.
  DiagramNode* q = Bdx_ReadLogicFalse(dd);
  Bdx_Ref(q);
  for (int i = 0; i < n / 2; i++) {
    DiagramNode* both = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, i), Bdx_bddIthVar(dd, i + n / 2));
    Bdx_Ref(both);
    update(dd, &q, both, Bdx_bddOr);
    Bdx_RecursiveDeref(dd, both);
  }
  DiagramNode* parity = Bdx_ReadLogicFalse(dd);
  Bdx_Ref(parity);
  for (int v = 0; v < n; v++) update(dd, &parity, Bdx_bddIthVar(dd, v), Bdx_bddXor);
  DiagramNode* cube = Bdx_ReadTrue(dd);
  Bdx_Ref(cube);
  for (int v = n / 2; v < n; v++) update(dd, &cube, Bdx_bddIthVar(dd, v), Bdx_bddAnd);
  volatile std::sig_atomic_t flag = 0;
  Bdx_SetInterruptFlag(dd, &flag);
  auto run = [&](int op) {
    switch (op) {
      case 0:
        return Bdx_bddAnd(dd, q, parity);
      case 1:
        return Bdx_bddAndAbstract(dd, q, parity, cube);
      case 2:
        return Bdx_bddExistAbstract(dd, q, cube);
      default:
        // No branch is constant: the if-then-else recursion itself runs,
        // and a null branch must release the other one.
        return Bdx_bddIte(dd, parity, q, cube);
    }
  };
  for (int op = 0; op < 4; op++) {
    flag = 1;
    EXPECT_EQ(run(op), nullptr) << op;
    EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_INTERRUPTED) << op;
    Bdx_ClearErrorCode(dd);
    flag = 0;
    DiagramNode* r = run(op);
    ASSERT_NE(r, nullptr) << op;
    Bdx_Ref(r);
    Bdx_RecursiveDeref(dd, r);
  }
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);

  // A reordering stops at the raised flag wherever it runs, also when no
  // interruptible operation started it: the order stays as it was, and
  // the diagrams stay sound; lowered, sifting brings the pairs together.
  auto order = [&] {
    std::vector<int> perm;
    for (int v = 0; v < n; v++) perm.push_back(Bdx_ReadPerm(dd, v));
    return perm;
  };
  const std::vector<int> before = order();
  flag = 1;
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 1), 1);
  EXPECT_EQ(order(), before);
  flag = 0;
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 1), 1);
  EXPECT_NE(order(), before);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  for (DiagramNode* f : {q, parity, cube}) Bdx_RecursiveDeref(dd, f);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}
