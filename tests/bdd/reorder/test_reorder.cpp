// Dynamic reordering: adjacent swaps, imposed orders, the interaction
// matrix, sifting and the reordering protocol. Every reordering must keep
// the function of every referenced diagram.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "reorderFixture.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {}  // namespace

class ReorderTest : public BdxTest {};

TEST_F(ReorderTest, RandomFunctionsKeepTheirTruthTablesThroughSiftingAndShuffles) {
  std::mt19937 rng(1234);
  for (int n : {8, 11, 14}) {
    dd = newManager(static_cast<unsigned int>(n));
    Functions fs{dd, n, {}, {}};
    for (int k = 0; k < 4; k++) fs.add(randomFunction(dd, n, rng));
    for (int method : {BDX_REORDER_SIFT, BDX_REORDER_SIFT_CONVERGE}) {
      ASSERT_EQ(Bdx_ReduceHeap(dd, method, 0), 1);
      fs.expectUnchanged();
    }
    for (int round = 0; round < 3; round++) {
      std::vector<int> p = order(dd);
      std::shuffle(p.begin(), p.end(), rng);
      ASSERT_EQ(Bdx_ShuffleHeap(dd, p.data()), 1);
      EXPECT_EQ(order(dd), p);
      fs.expectUnchanged();
    }
    fs.release();
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

TEST_F(ReorderTest, SiftingShrinksABadOrder) {
  const int n = 12;
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  fs.add(pairedFunction(dd, n));
  (void)bdxGarbageCollect(dd, 1);
  unsigned int before = Bdx_ReadKeys(dd);
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  EXPECT_LT(Bdx_ReadKeys(dd), before / 2);
  EXPECT_EQ(dd->interact, nullptr);
  fs.expectUnchanged();
  fs.release();
}

TEST_F(ReorderTest, SwapThenReverseSwapRestoresTheOrder) {
  const int n = 8;
  dd = newManager(n);
  std::mt19937 rng(7);
  Functions fs{dd, n, {}, {}};
  for (int k = 0; k < 3; k++) fs.add(randomFunction(dd, n, rng));
  beginSwaps(dd);
  std::vector<int> start = order(dd);
  for (int x = 0; x + 1 < n; x++) {
    int size = bdxReorderSize(dd);
    ASSERT_GT(bdxSwapInPlace(dd, x, x + 1), 0);
    EXPECT_EQ(Bdx_ReadPerm(dd, start[x]), x + 1);
    fs.expectUnchanged();
    ASSERT_EQ(bdxSwapInPlace(dd, x, x + 1), size);
    EXPECT_EQ(order(dd), start);
    fs.expectUnchanged();
  }
  endSwaps(dd);
  fs.release();
}

TEST_F(ReorderTest, SwapOfNonInteractingVariablesMovesNoNode) {
  dd = newManager(4);
  Functions fs{dd, 4, {}, {}};
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, 0), Bdx_bddIthVar(dd, 2));
  Bdx_Ref(f);
  fs.add(f);
  DiagramNode* g = Bdx_bddXor(dd, Bdx_bddIthVar(dd, 1), Bdx_bddIthVar(dd, 3));
  Bdx_Ref(g);
  fs.add(g);
  beginSwaps(dd);
  ASSERT_EQ(bdxTestInteract(dd, 0, 1), 0);
  int size = bdxReorderSize(dd);
  DiagramNode* top = Bdx_Regular(f);
  ASSERT_EQ(bdxSwapInPlace(dd, 0, 1), size);
  EXPECT_EQ(Bdx_Regular(f), top);
  EXPECT_EQ(order(dd), (std::vector<int>{1, 0, 2, 3}));
  fs.expectUnchanged();
  endSwaps(dd);
  fs.release();
}

TEST_F(ReorderTest, OutOfMemoryInASwapLeavesTheLevelsConsistent) {
  const int n = 10;
  dd = newManager(n);
  std::mt19937 rng(99);
  Functions fs{dd, n, {}, {}};
  for (int k = 0; k < 3; k++) fs.add(randomFunction(dd, n, rng));
  TeldCapture errStream;
  dd->err = errStream.file();
  beginSwaps(dd);
  NoNewBlocks noBlocks;
  dd->freeList = nullptr;  // every record must now come from a new block
  std::vector<int> start = order(dd);
  int failedAt = -1;
  for (int x = 0; x + 1 < n && failedAt < 0; x++) {
    if (bdxSwapInPlace(dd, x, x + 1) == 0) failedAt = x;
  }
  ASSERT_GE(failedAt, 0);
  EXPECT_EQ(dd->errorCode, BDX_MEMORY_OUT);
  EXPECT_EQ(dd->memoryReserve, nullptr);  // the reserve went first
  fs.expectUnchanged();
  // The nodes that were to move are back in their chains, each in its
  // sorted place, and the key counts are those of before.
  EXPECT_EQ(order(dd), start);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  noBlocks.lift();
  dd->errorCode = BDX_NO_ERROR;
  // The manager goes on working: the swap succeeds now.
  EXPECT_GT(bdxSwapInPlace(dd, failedAt, failedAt + 1), 0);
  fs.expectUnchanged();
  endSwaps(dd);
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  fs.expectUnchanged();
  EXPECT_EQ(errStream.text().rfind("Error: bdxSwapInPlace out of memory\n", 0), 0u) << "the first line";
  dd->err = stderr;
  fs.release();
}

TEST_F(ReorderTest, ShuffleHeapRespectsGroups) {
  dd = newManager(4);
  Functions fs{dd, 4, {}, {}};
  fs.add(pairedFunction(dd, 4));
  ASSERT_NE(Bdx_MakeTreeNode(dd, 1, 2, MTR_DEFAULT), nullptr);
  int splitting[] = {1, 0, 3, 2};
  EXPECT_EQ(Bdx_ShuffleHeap(dd, splitting), 0);
  EXPECT_EQ(order(dd), (std::vector<int>{0, 1, 2, 3}));
  int keeping[] = {3, 2, 1, 0};
  EXPECT_EQ(Bdx_ShuffleHeap(dd, keeping), 1);
  EXPECT_EQ(order(dd), (std::vector<int>{3, 2, 1, 0}));
  MtrNode* group = Bdx_ReadTree(dd)->child;
  EXPECT_EQ(group->low, 1u);
  EXPECT_EQ(group->index, 2u);
  fs.expectUnchanged();
  // The current order: nothing to do, not even a collection.
  int collections = dd->garbageCollections;
  EXPECT_EQ(Bdx_ShuffleHeap(dd, keeping), 1);
  EXPECT_EQ(dd->garbageCollections, collections);
  fs.release();
}

// Groups swapped by an imposed order stay findable: siblings are kept in
// the order of their levels, which the group lookup and group sifting walk.
TEST_F(ReorderTest, ShuffleHeapKeepsSiblingGroupsInLevelOrder) {
  dd = newManager(6);
  Functions fs{dd, 6, {}, {}};
  fs.add(pairedFunction(dd, 6));
  ASSERT_NE(Bdx_MakeTreeNode(dd, 0, 2, MTR_DEFAULT), nullptr);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 2, 2, MTR_DEFAULT), nullptr);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 4, 2, MTR_DEFAULT), nullptr);
  int rotated[] = {4, 5, 2, 3, 0, 1};
  ASSERT_EQ(Bdx_ShuffleHeap(dd, rotated), 1);
  MtrNode* tree = Bdx_ReadTree(dd);
  std::vector<unsigned int> lows, indices;
  for (MtrNode* g = tree->child; g != nullptr; g = g->younger) {
    lows.push_back(g->low);
    indices.push_back(g->index);
    if (g->younger != nullptr) {
      EXPECT_EQ(g->younger->elder, g);
    }
  }
  EXPECT_EQ(lows, (std::vector<unsigned int>{0, 2, 4}));
  EXPECT_EQ(indices, (std::vector<unsigned int>{4, 2, 0}));
  for (unsigned int low : {0u, 2u, 4u}) {
    MtrNode* g = Mtr_FindGroup(tree, low, 2);
    ASSERT_NE(g, nullptr) << "group at " << low;
    EXPECT_EQ(g->low, low);
  }
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_GROUP_SIFT, 0), 1);
  std::vector<int> now = order(dd);
  for (int level = 0; level < 6; level += 2) EXPECT_EQ(now[level] / 2, now[level + 1] / 2);
  fs.expectUnchanged();
  fs.release();
}

// An imposed order that runs out of memory part way is taken back whole:
// the order, the groups and the tree are as before, and the same order
// goes through once memory is back.
TEST_F(ReorderTest, ShuffleHeapOutOfMemoryKeepsTheOrder) {
  const int n = 10;
  int failures = 0;
  for (int budget : {0, 5, 20, 60, 150}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    std::mt19937 rng(static_cast<unsigned int>(budget + 1));
    dd = newManager(n, 0, 16);
    Functions fs{dd, n, {}, {}};
    for (int k = 0; k < 3; k++) fs.add(randomFunction(dd, n, rng));
    ASSERT_NE(Bdx_MakeTreeNode(dd, 2, 3, MTR_FIXED), nullptr);
    std::vector<int> start = order(dd);
    // Reverse the order, the group's inner order too.
    std::vector<int> wanted(start.rbegin(), start.rend());
    std::FILE* errStream = std::tmpfile();
    dd->err = errStream;
    NoNewBlocks noBlocks;
    (void)bdxGarbageCollect(dd, 1);
    keepFreeRecords(dd, budget);
    int result = Bdx_ShuffleHeap(dd, wanted.data());
    noBlocks.lift();
    if (result == 0) {
      failures++;
      EXPECT_EQ(order(dd), start);
      MtrNode* group = Bdx_ReadTree(dd)->child;
      EXPECT_EQ(group->low, 2u);
      EXPECT_EQ(group->index, 2u);
      dd->errorCode = BDX_NO_ERROR;
      EXPECT_EQ(Bdx_ShuffleHeap(dd, wanted.data()), 1);
    }
    EXPECT_EQ(order(dd), wanted);
    MtrNode* group = Bdx_ReadTree(dd)->child;
    EXPECT_EQ(group->low, 5u);
    EXPECT_EQ(group->index, 4u);
    fs.expectUnchanged();
    dd->err = stderr;
    std::fclose(errStream);
    fs.release();
    Bdx_Quit(dd);
    dd = nullptr;
  }
  EXPECT_GE(failures, 2);
}

TEST_F(ReorderTest, SiftingKeepsFixedGroupsBoundVariablesAndLimits) {
  const int n = 8;
  dd = newManager(n);
  Functions fs{dd, n, {}, {}};
  fs.add(pairedFunction(dd, n));
  // A fixed group keeps its inner order; other groups are reordered inside.
  ASSERT_NE(Bdx_MakeTreeNode(dd, 0, 4, MTR_FIXED), nullptr);
  ASSERT_NE(Bdx_MakeTreeNode(dd, 4, 4, MTR_DEFAULT), nullptr);
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  std::vector<int> o = order(dd);
  EXPECT_EQ(std::vector<int>(o.begin(), o.begin() + 4), (std::vector<int>{0, 1, 2, 3}));
  fs.expectUnchanged();
  Bdx_FreeTree(dd);

  dd->siftMaxSwap = 0;
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  EXPECT_EQ(order(dd), o);
  dd->siftMaxSwap = 2000000;

  // Only the variable with the largest level may be sifted, and it is bound.
  (void)bdxGarbageCollect(dd, 1);
  int largest = 0;
  for (int i = 1; i < n; i++) {
    if (dd->subtables[dd->perm[i]].keys > dd->subtables[dd->perm[largest]].keys) largest = i;
  }
  ASSERT_EQ(Bdx_bddBindVar(dd, largest), 1);
  dd->siftMaxVar = 1;
  ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
  EXPECT_EQ(order(dd), o);
  fs.expectUnchanged();
  fs.release();
}

TEST_F(ReorderTest, InteractionMatrix) {
  dd = newManager(5);
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_bddIthVar(dd, 0), Bdx_bddIthVar(dd, 1));
  Bdx_Ref(f);
  DiagramNode* g = Bdx_bddOr(dd, Bdx_bddIthVar(dd, 2), Bdx_bddIthVar(dd, 3));
  Bdx_Ref(g);
  ASSERT_EQ(bdxInitInteract(dd), 1);
  struct Case {
    int x, y, expected;
  } cases[] = {{0, 1, 1}, {1, 0, 1}, {2, 3, 1}, {3, 2, 1}, {0, 2, 0}, {1, 3, 0}, {4, 0, 0}, {3, 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(bdxTestInteract(dd, c.x, c.y), c.expected) << c.x << "," << c.y;
  for (int i = 0; i < dd->size; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* p = st->nodeList[j]; p != &dd->sentinel; p = p->next) {
        EXPECT_EQ(bdxWord(p->T) & 1, 0u);
        EXPECT_EQ(bdxWord(p->next) & 1, 0u);
      }
    }
  }
  MMfree(dd->interact);
  dd->interact = nullptr;
  Bdx_RecursiveDeref(dd, f);
  Bdx_RecursiveDeref(dd, g);
  Bdx_Quit(dd);

  dd = newManager(2);
  DiagramNode* h = Bdx_bddXor(dd, Bdx_bddIthVar(dd, 0), Bdx_bddIthVar(dd, 1));
  Bdx_Ref(h);
  ASSERT_EQ(bdxInitInteract(dd), 1);
  EXPECT_EQ(dd->interact[0], 1L);
  MMfree(dd->interact);
  dd->interact = nullptr;
  Bdx_RecursiveDeref(dd, h);
}

namespace {
// Support of a node's function by a plain walk, for the reference matrix.
void plainSupport(DiagramNode* f, std::vector<char>& in) {
  f = Bdx_Regular(f);
  if (bdxIsConstant(f)) return;
  in[f->index] = 1;
  plainSupport(f->T, in);
  plainSupport(f->E, in);
}
}  // namespace

TEST_F(ReorderTest, InteractionMatrixMatchesAPlainBuildOnRandomDiagrams) {
  // Functions over random windows of the variables, so that supports are
  // partial, overlap and leave some pairs apart; after a sifting the levels
  // no longer follow the indices.
  std::mt19937 rng(313);
  for (int n : {2, 9, 24, 40}) {
    dd = newManager(static_cast<unsigned int>(n));
    std::vector<DiagramNode*> roots;
    for (int k = 0; k < 6; k++) {
      int lo = static_cast<int>(rng() % static_cast<unsigned int>(n));
      int width = 1 + static_cast<int>(rng() % 6);
      DiagramNode* f = Bdx_ReadLogicFalse(dd);
      Bdx_Ref(f);
      for (int c = 0; c < 4; c++) {
        DiagramNode* cube = Bdx_ReadTrue(dd);
        Bdx_Ref(cube);
        for (int v = lo; v < n && v < lo + width; v++) {
          unsigned int r = rng() % 3;
          if (r == 2) continue;
          update(dd, &cube, Bdx_NotCond(Bdx_bddIthVar(dd, v), r == 0), Bdx_bddAnd);
        }
        update(dd, &f, cube, Bdx_bddOr);
        Bdx_RecursiveDeref(dd, cube);
      }
      roots.push_back(f);
    }
    if (n > 2) {
      ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 1);
    }
    std::vector<std::vector<char>> expected(static_cast<std::size_t>(n),
                                            std::vector<char>(static_cast<std::size_t>(n), 0));
    for (int i = 0; i < dd->size; i++) {
      UniqueSubtable* st = &dd->subtables[i];
      for (unsigned int j = 0; j < st->slots; j++) {
        for (DiagramNode* p = st->nodeList[j]; p != &dd->sentinel; p = p->next) {
          std::vector<char> in(static_cast<std::size_t>(n), 0);
          plainSupport(p, in);
          for (int a = 0; a < n; a++) {
            for (int b = 0; b < n; b++) {
              if (a != b && in[a] && in[b]) expected[a][b] = 1;
            }
          }
        }
      }
    }
    ASSERT_EQ(bdxInitInteract(dd), 1);
    int interacting = 0;
    for (int a = 0; a < n; a++) {
      for (int b = 0; b < n; b++) {
        EXPECT_EQ(bdxTestInteract(dd, a, b), expected[a][b]) << "n " << n << ": " << a << "," << b;
        interacting += expected[a][b];
      }
    }
    EXPECT_GT(interacting, 0) << n;
    if (n >= 24) {
      EXPECT_LT(interacting, n * (n - 1)) << n;
    }
    // A second build over the same tables finds the same matrix: the
    // scratch list and the marks were left clean.
    std::vector<long> first(dd->interact, dd->interact + static_cast<std::size_t>(n) * (n - 1) / 128 + 1);
    ASSERT_EQ(bdxInitInteract(dd), 1);
    EXPECT_EQ(std::vector<long>(dd->interact, dd->interact + first.size()), first) << n;
    MMfree(dd->interact);
    dd->interact = nullptr;
    for (DiagramNode* f : roots) Bdx_RecursiveDeref(dd, f);
    Bdx_Quit(dd);
    dd = nullptr;
  }
}

TEST_F(ReorderTest, InteractionMatrixOfLongSupportsMatchesTheirPairs) {
  // Cubes over long sets of variables with gaps (every other index, two in
  // three, the first and last index): every pair of a cube's variables
  // interacts and no other pair does, whatever the order of the levels.
  const int n = 300;
  dd = newManager(static_cast<unsigned int>(n));
  std::vector<std::vector<int>> sets(4);
  for (int v = 0; v < 280; v += 2) sets[0].push_back(v);
  for (int v = 100; v < n; v++) {
    if (v % 3 != 0) sets[1].push_back(v);
  }
  for (int v = 0; v < n; v += 37) sets[2].push_back(v);
  sets[2].push_back(n - 1);
  sets[3] = {7, 8};
  std::vector<DiagramNode*> roots;
  for (const std::vector<int>& set : sets) {
    DiagramNode* cube = Bdx_ReadTrue(dd);
    Bdx_Ref(cube);
    for (int v : set) update(dd, &cube, Bdx_NotCond(Bdx_bddIthVar(dd, v), v % 5 == 0), Bdx_bddAnd);
    roots.push_back(cube);
  }
  std::vector<std::vector<char>> expected(n, std::vector<char>(n, 0));
  for (const std::vector<int>& set : sets) {
    for (int a : set) {
      for (int b : set) expected[a][b] = a != b;
    }
  }
  std::mt19937 rng(31);
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(bdxInitInteract(dd), 1);
    int wrong = 0;
    for (int a = 0; a < n; a++) {
      for (int b = 0; b < n; b++) wrong += bdxTestInteract(dd, a, b) != expected[a][b];
    }
    EXPECT_EQ(wrong, 0) << "round " << round;
    MMfree(dd->interact);
    dd->interact = nullptr;
    std::vector<int> p = order(dd);
    std::shuffle(p.begin(), p.end(), rng);
    ASSERT_EQ(Bdx_ShuffleHeap(dd, p.data()), 1);
  }
  for (DiagramNode* f : roots) Bdx_RecursiveDeref(dd, f);
  Bdx_Quit(dd);
  dd = nullptr;
}

namespace {
int hookCalls = 0;
int refusingHook(BdxManager*, const char*, void*) {
  hookCalls++;
  return 0;
}
}  // namespace

TEST_F(ReorderTest, ReduceHeapProtocol) {
  dd = newManager(6);
  Functions fs{dd, 6, {}, {}};
  fs.add(pairedFunction(dd, 6));
  ASSERT_EQ(Bdx_AddHook(dd, refusingHook, BDX_PRE_REORDERING_HOOK), 1);
  hookCalls = 0;
  // Too few live nodes and the empty method do nothing at all.
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 1000000), 1);
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_NONE, 0), 1);
  EXPECT_EQ(hookCalls, 0);
  EXPECT_EQ(Bdx_ReadReorderings(dd), 0);
  // A refusing hook fails the call after it was counted.
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SIFT, 0), 0);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_EQ(Bdx_ReadReorderings(dd), 1);
  ASSERT_EQ(Bdx_RemoveHook(dd, refusingHook, BDX_PRE_REORDERING_HOOK), 1);

  // An unknown method fails; the interaction matrix is released.
  EXPECT_EQ(Bdx_ReduceHeap(dd, 99, 0), 0);
  EXPECT_EQ(dd->interact, nullptr);

  Bdx_SetReorderingCycle(dd, 3);
  for (int i = 0; i < 25; i++) {
    unsigned int before = dd->nextReordering;
    ASSERT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_SAME, 0), 1);
    EXPECT_EQ(dd->maxGrowth, 1.2);
    unsigned int next = 2 * (dd->keys - dd->constants.keys + 1) + dd->constants.keys;
    if (dd->reorderings >= 20 && next <= before) {
      EXPECT_EQ(dd->nextReordering, before + 20);
    }
  }
  fs.expectUnchanged();
  fs.release();
}

TEST_F(ReorderTest, AutomaticReorderingDuringQueens) {
  dd = newManager(36);
  Bdx_AutodynEnable(dd, BDX_REORDER_SIFT);
  dd->nextReordering = 200;
  DiagramNode* q = queens(dd, 6);
  EXPECT_GT(Bdx_ReadReorderings(dd), 0);
  EXPECT_EQ(satCount(dd, q, 36), 4.0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  Bdx_RecursiveDeref(dd, q);
}

// A swap purges its lower level either by walking the buckets or, while the
// counts of nodes without references are kept, by the nodes it released.
// Both must remove the same nodes: the same sizes after every swap, the same
// keys on every level, and counts that match the tables. Diagrams given up
// without a collection (nodes left without references that still hold their
// children) are there when the counting starts; the swaps that purge them
// leave their children without references in turn.
TEST_F(ReorderTest, PurgeByReleasedNodesMatchesTheBucketWalk) {
  const int n = 14;
  auto build = [&](BdxManager* m, Functions& fs) {
    std::mt19937 rng(99);
    for (int k = 0; k < 6; k++) fs.add(randomFunction(m, n, rng));
    fs.add(pairedFunction(m, n));
    beginSwaps(m);
    // x_i & (x_j & x_k) given up whole: both nodes keep their children.
    for (int i = 0; i + 2 < n; i += 3) {
      DiagramNode* h = Bdx_bddAnd(m, Bdx_bddIthVar(m, i + 1), Bdx_bddIthVar(m, i + 2));
      Bdx_Ref(h);
      DiagramNode* g = Bdx_bddAnd(m, Bdx_bddIthVar(m, i), h);
      Bdx_Ref(g);
      ASSERT_EQ(Bdx_Regular(h)->ref, 2u);  // both are new: no other diagram holds them
      ASSERT_EQ(Bdx_Regular(g)->ref, 1u);
      Bdx_Regular(h)->ref--;
      Bdx_Regular(g)->ref--;
    }
    endSwaps(m);
    beginSwaps(m);  // nothing is dead: the collection leaves them
  };
  BdxManager* walked = newManager(n);
  dd = newManager(n);
  Functions fw{walked, n, {}, {}};
  Functions fc{dd, n, {}, {}};
  build(walked, fw);
  build(dd, fc);
  bdxZeroRefsCount(dd);
  auto zeroAt = [](BdxManager* m, int level) {
    unsigned int zero = 0;
    const UniqueSubtable& st = m->subtables[level];
    for (unsigned int j = 0; j < st.slots; j++) {
      for (DiagramNode* f = st.nodeList[j]; f != &m->sentinel; f = f->next) zero += f->ref == 0;
    }
    return zero;
  };
  unsigned int zeroAtStart = 0;
  for (int level = 0; level < n; level++) zeroAtStart += dd->subtables[level].zeroRefs;
  EXPECT_GT(zeroAtStart, 0u);
  std::mt19937 rng(5);
  for (int step = 0; step < 3000; step++) {
    const int x = static_cast<int>(rng() % (n - 1));
    const int a = bdxSwapInPlace(walked, x, x + 1);
    const int b = bdxSwapInPlace(dd, x, x + 1);
    ASSERT_GT(a, 0);
    ASSERT_EQ(a, b) << "step " << step;
    ASSERT_EQ(order(walked), order(dd));
    for (int level = 0; level < n; level++) {
      ASSERT_EQ(walked->subtables[level].keys, dd->subtables[level].keys) << "step " << step << " level " << level;
      ASSERT_EQ(dd->subtables[level].zeroRefs, zeroAt(dd, level)) << "step " << step << " level " << level;
    }
  }
  bdxZeroRefsForget(dd);
  endSwaps(walked);
  endSwaps(dd);
  fw.expectUnchanged();
  fc.expectUnchanged();
  fw.release();
  Bdx_Quit(walked);
  fc.release();
}
