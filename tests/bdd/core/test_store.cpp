// Manager creation, unique tables, references, garbage collection and the
// computed table.
#include <cstdio>
#include <string>

#include "bdxFixture.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {

// Every BDD/ADD chain is sorted by then-child, then else-child, descending.
void expectSortedChains(BdxManager* dd) {
  // Buckets end at the manager's sentinel node, not at null. Neighbours are compared as address
  // words, so a duplicate pair of children fails as well: neither comparison is strictly greater.
  // A failed assertion only leaves this helper, and the calling test goes on.
  for (int i = 0; i < dd->size; i++) {
    UniqueSubtable* st = &dd->subtables[i];
    for (unsigned int j = 0; j < st->slots; j++) {
      for (DiagramNode* n = st->nodeList[j]; n != &dd->sentinel; n = n->next) {
        DiagramNode* m = n->next;
        if (m == &dd->sentinel) break;
        bool ordered = bdxWord(n->T) > bdxWord(m->T) || (n->T == m->T && bdxWord(n->E) > bdxWord(m->E));
        ASSERT_TRUE(ordered) << "level " << i << " bucket " << j;
      }
    }
  }
}

int countHook(BdxManager*, const char*, void*);
// Shared by the tests that install countHook. Each of them sets it to zero first, because the
// count would otherwise carry over from an earlier test in the same process.
int hookCalls = 0;
// Returning 1 lets the operation that runs the hook go on.
int countHook(BdxManager*, const char*, void*) {
  hookCalls++;
  return 1;
}
// Returning 0 from a hook that runs before a collection makes bdxGarbageCollect give up: it
// returns 0 and leaves the dead nodes in place.
int refuseHook(BdxManager*, const char*, void*) { return 0; }

}  // namespace

TEST(BdxPrime, SmallestOddPrimeNotBelow) {
  struct Case {
    // Both 0 and 1 map to 1, although 1 is not a prime, and 2 maps to 3 because only odd results
    // count. From 8 the search passes 9 = 3 * 3 and ends at 11; from 24 it passes 25 and 27 and
    // ends at 29.
    unsigned int p, expected;
  } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {8, 11}, {9, 11}, {24, 29}, {97, 97}, {1000, 1009}};
  for (const Case& c : cases) EXPECT_EQ(Bdx_Prime(c.p), c.expected) << c.p;
}

TEST_F(BdxTest, FreshManagerHasProjectionFunctionsAndIsClean) {
  dd = newManager(3);
  ASSERT_NE(dd, nullptr);
  DiagramNode* one = Bdx_ReadTrue(dd);
  // Logic false is the complemented pointer to the true leaf, while Bdx_ReadFalse below gives a
  // leaf of its own that carries the value kFalse. The two must not be mixed up: diagrams with
  // complemented edges end in the first, diagrams over leaf values in the second.
  EXPECT_EQ(Bdx_ReadLogicFalse(dd), Bdx_Not(one));
  EXPECT_EQ(Bdx_V(one), kTrue);
  EXPECT_EQ(Bdx_V(Bdx_ReadFalse(dd)), kFalse);
  EXPECT_EQ(Bdx_V(Bdx_ReadOne(dd)), kOne);
  EXPECT_EQ(Bdx_V(Bdx_ReadZero(dd)), kZero);
  EXPECT_EQ(Bdx_ReadBackground(dd), Bdx_ReadFalse(dd));
  for (int i = 0; i < 3; i++) {
    DiagramNode* x = Bdx_ReadVars(dd, i);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(Bdx_NodeReadIndex(x), static_cast<unsigned int>(i));
    EXPECT_EQ(Bdx_T(x), one);
    EXPECT_EQ(Bdx_E(x), Bdx_Not(one));
    EXPECT_EQ(x->ref, 1u);
    EXPECT_EQ(Bdx_ReadPerm(dd, i), i);
    EXPECT_EQ(Bdx_ReadInvPerm(dd, i), i);
  }
  // Each projection function points to the true leaf twice, plainly as then-child and complemented
  // as else-child. Three variables give 6 references, and one more belongs to no variable, so the
  // count is 7.
  EXPECT_EQ(one->ref, 2u * 3 + 1);
  // An index below zero yields null, while an index equal to the number of ZDD variables yields
  // the true leaf itself.
  EXPECT_EQ(Bdx_ReadZddTrue(dd, -1), nullptr);
  EXPECT_EQ(Bdx_ReadZddTrue(dd, Bdx_ReadZddSize(dd)), one);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
}

TEST_F(BdxTest, InternalNodesAndLeavesAreHashConsed) {
  dd = newManager(3);
  DiagramNode* x1 = Bdx_ReadVars(dd, 1);
  DiagramNode* x2 = Bdx_ReadVars(dd, 2);
  // The node returned carries no reference for the caller, so it is referenced at once. The
  // complement sits on the else-child; the then-child is passed uncomplemented here.
  DiagramNode* a = bdxUniqueInter(dd, 0, x1, Bdx_Not(x2));
  Bdx_Ref(a);
  EXPECT_EQ(bdxUniqueInter(dd, 0, x1, Bdx_Not(x2)), a);
  // Differs from the first node only in the complement bit of the else-child, which must be enough
  // to make it another node.
  DiagramNode* b = bdxUniqueInter(dd, 0, x1, x2);
  EXPECT_NE(b, a);
  Bdx_Ref(b);
  EXPECT_EQ(a->T, x1);
  EXPECT_EQ(a->E, Bdx_Not(x2));

  // Leaves: equal values share a leaf; values that differ only in their high
  // half do not.
  BdxValue values[] = {5, 0x100000005ull, 0x200000005ull, 0x500000001ull};
  DiagramNode* leaves[4];
  for (int i = 0; i < 4; i++) {
    leaves[i] = Bdx_addConst(dd, values[i]);
    Bdx_Ref(leaves[i]);
  }
  // The second pass runs while all four leaves are referenced, so each value has to find its own
  // leaf among the others. The first and last values have their halves swapped, (1, 5) against (5,
  // 1), which catches a comparison or hash that treats the halves alike.
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(Bdx_addConst(dd, values[i]), leaves[i]);
    EXPECT_EQ(Bdx_V(leaves[i]), values[i]);
    for (int j = 0; j < i; j++) EXPECT_NE(leaves[i], leaves[j]);
  }
  for (DiagramNode* l : leaves) Bdx_RecursiveDeref(dd, l);
  Bdx_RecursiveDeref(dd, a);
  Bdx_RecursiveDeref(dd, b);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST_F(BdxTest, TablesGrowKeepingChainsSortedAndCounts) {
  dd = newManager(0, 0, 8, 64);
  // Many leaves and many nodes over them force both kinds of table growth.
  std::vector<DiagramNode*> kept;
  for (BdxValue v = 0; v < 2000; v++) {
    DiagramNode* l = Bdx_addConst(dd, 0x10000 + v);
    Bdx_Ref(l);
    kept.push_back(l);
  }
  unsigned int slotsBefore = Bdx_ReadSlots(dd);
  // Node i stands over leaves i and i + 1, so 2000 leaves give 1999 different nodes, and node i
  // ends up at kept[2000 + i]. The checks below rely on that offset.
  for (std::size_t i = 0; i + 1 < 2000; i++) {
    DiagramNode* n = bdxUniqueInter(dd, 0, kept[i], kept[i + 1]);
    ASSERT_NE(n, nullptr);
    Bdx_Ref(n);
    kept.push_back(n);
  }
  EXPECT_GT(Bdx_ReadSlots(dd), slotsBefore);
  for (BdxValue v = 0; v < 2000; v++) EXPECT_EQ(Bdx_addConst(dd, 0x10000 + v), kept[v]);
  // Asking again for each pair must find the existing node. A chain put out of order by the growth
  // could end a search too early and create a duplicate.
  for (std::size_t i = 0; i + 1 < 2000; i++) EXPECT_EQ(bdxUniqueInter(dd, 0, kept[i], kept[i + 1]), kept[2000 + i]);
  expectSortedChains(dd);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  // Halving a level keeps every node findable and the chains sorted.
  unsigned int levelSlots = dd->subtables[0].slots;
  ASSERT_EQ(bdxShrinkSubtable(dd, 0), 1);
  EXPECT_EQ(dd->subtables[0].slots, levelSlots / 2);
  expectSortedChains(dd);
  for (std::size_t i = 0; i + 1 < 2000; i++) EXPECT_EQ(bdxUniqueInter(dd, 0, kept[i], kept[i + 1]), kept[2000 + i]);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  // Going backwards releases the nodes before the leaves under them, so the last reference a leaf
  // loses is the one taken by this test.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) Bdx_RecursiveDeref(dd, *it);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

// A full subtable is collected only once its dead nodes pay for the walk of
// the computed table that a collection makes; until then it grows.
TEST_F(BdxTest, FullTablesGrowUntilCollectingPaysForTheCacheWalk) {
  dd = newManager(1, 0, 8, 8192);
  // A quarter of the cache slots stands for the cost of the walk: 8192 slots would give 2048. The
  // next assertion makes sure that this figure, and not the smaller minimum of dead nodes, is what
  // holds the collection back.
  unsigned int walk = Bdx_ReadCacheSlots(dd) / 4;
  ASSERT_GT(walk, Bdx_ReadMinDead(dd));
  std::vector<DiagramNode*> leaves;
  for (BdxValue v = 0; v < 100; v++) {
    leaves.push_back(Bdx_addConst(dd, 0x10000 + v));
    Bdx_Ref(leaves.back());
  }
  unsigned int slotsBefore = Bdx_ReadSlots(dd);
  unsigned int deadBefore = 0;
  // Both loops stop at the first collection. Up to 100 * 99 = 9900 different pairs are available,
  // and each leaves one more dead node, since no pair is asked for twice and so none is revived.
  for (std::size_t i = 0; i < leaves.size() && Bdx_ReadGarbageCollections(dd) == 0; i++) {
    for (std::size_t j = 0; j < leaves.size() && Bdx_ReadGarbageCollections(dd) == 0; j++) {
      // Equal children would make a redundant node, which a reduced diagram does not contain.
      if (i == j) continue;
      // Read before every creation, so that after the loops it holds the dead count that the
      // collecting call started from. Reading it afterwards would show the count already cleared.
      deadBefore = Bdx_ReadDead(dd);
      DiagramNode* n = bdxUniqueInter(dd, 0, leaves[i], leaves[j]);
      ASSERT_NE(n, nullptr);
      Bdx_Ref(n);
      Bdx_RecursiveDeref(dd, n);
    }
  }
  // Also shows that the loops ended because of a collection and not because the pairs ran out.
  ASSERT_EQ(Bdx_ReadGarbageCollections(dd), 1);
  // The subtable is all dead here, which collects at half the threshold.
  EXPECT_GT(deadBefore, walk / 2);
  EXPECT_LE(deadBefore, walk + 1);
  EXPECT_GT(Bdx_ReadSlots(dd), slotsBefore);
  expectSortedChains(dd);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  for (DiagramNode* l : leaves) Bdx_RecursiveDeref(dd, l);
}

TEST_F(BdxTest, NodeBeyondTheLastVariableCreatesTheMissingOnes) {
  dd = newManager(2);
  DiagramNode* one = Bdx_ReadTrue(dd);
  // With two variables the index is 2 + 5 = 7, so variables 2 to 7 have to be created first, which
  // makes eight in all.
  DiagramNode* n = bdxUniqueInter(dd, Bdx_ReadSize(dd) + 5, one, Bdx_Not(one));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(Bdx_ReadSize(dd), 8);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(Bdx_ReadPerm(dd, i), i);
    EXPECT_EQ(Bdx_ReadVars(dd, i)->ref, 1u);
  }
  // A node over variable 7 with the children true and false is that variable's projection
  // function. The call therefore returns the existing node, whose single reference belongs to the
  // manager, and the test must not release it.
  EXPECT_EQ(n, Bdx_ReadVars(dd, 7));
  // Past the preallocated capacity the arrays are reallocated.
  EXPECT_NE(Bdx_bddIthVar(dd, 40), nullptr);
  EXPECT_EQ(Bdx_ReadSize(dd), 41);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
}

TEST_F(BdxTest, DeadNodesAreRevivedByLookup) {
  dd = newManager(3);
  DiagramNode* x[3];
  for (int i = 0; i < 3; i++) x[i] = Bdx_ReadVars(dd, i);
  DiagramNode* f = Bdx_bddAnd(dd, x[0], x[1]);
  Bdx_Ref(f);
  DiagramNode* g = Bdx_bddAnd(dd, f, x[2]);  // a chain of two new nodes
  Bdx_Ref(g);
  // Released before the baseline is read, so the node of f is already part of dead0 and the later
  // increase of 2 comes from g alone.
  Bdx_RecursiveDeref(dd, f);
  unsigned int dead0 = Bdx_ReadDead(dd);
  Bdx_RecursiveDeref(dd, g);
  EXPECT_EQ(Bdx_ReadDead(dd), dead0 + 2);
  EXPECT_EQ(Bdx_Regular(g)->ref, 0u);
  double reclaimed = dd->reclaimed;
  // Finding the dead top node again revives it and its dead descendants.
  DiagramNode* G = Bdx_Regular(g);
  // The dead node can still be read and found because no collection has run since its release; it
  // stays in its chain until then.
  DiagramNode* again = bdxUniqueInter(dd, static_cast<int>(G->index), G->T, G->E);
  EXPECT_EQ(again, G);
  EXPECT_EQ(Bdx_ReadDead(dd), dead0);
  EXPECT_EQ(dd->reclaimed, reclaimed + 2);
  EXPECT_EQ(G->ref, 0u);  // revived but not referenced for the caller
  // Until this call the node has no reference and yet is no longer counted as dead, a state that
  // only lasts until the caller takes its reference. The release further down gives this one back.
  Bdx_Ref(G);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  Bdx_RecursiveDeref(dd, G);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST_F(BdxTest, LiveNodeLimitStopsNewNodes) {
  dd = newManager(3);
  // Keys include dead nodes, so the live count is the difference. Setting the limit to exactly
  // this number leaves no room for one more node.
  unsigned int live = Bdx_ReadKeys(dd) - Bdx_ReadDead(dd);
  Bdx_SetMaxLive(dd, live);
  unsigned int keys = Bdx_ReadKeys(dd);
  EXPECT_EQ(bdxUniqueInter(dd, 0, Bdx_ReadVars(dd, 1), Bdx_ReadVars(dd, 2)), nullptr);
  EXPECT_EQ(Bdx_ReadErrorCode(dd), BDX_TOO_MANY_NODES);
  // The refused request must not leave a half-made node in the table or in the counts.
  EXPECT_EQ(Bdx_ReadKeys(dd), keys);
  Bdx_SetMaxLive(dd, ~0u);
  Bdx_ClearErrorCode(dd);
  EXPECT_NE(bdxUniqueInter(dd, 0, Bdx_ReadVars(dd, 1), Bdx_ReadVars(dd, 2)), nullptr);
}

TEST_F(BdxTest, AutomaticReorderingInterruptsNodeCreationOnce) {
  dd = newManager(12);
  hookCalls = 0;
  ASSERT_EQ(Bdx_AddHook(dd, countHook, BDX_PRE_REORDERING_HOOK), 1);
  Bdx_AutodynEnable(dd, BDX_REORDER_SIFT);
  // With the threshold at the present number of keys, the next new node sets off a reordering.
  Bdx_SetNextReordering(dd, Bdx_ReadKeys(dd));
  dd->reordered = 0;
  DiagramNode* x1 = Bdx_ReadVars(dd, 1);
  DiagramNode* x2 = Bdx_ReadVars(dd, 2);
  // Null does not mean failure here. The reordered mark, cleared above and now 1, tells an
  // operation that its intermediate results belong to the old order and that it has to start
  // again.
  EXPECT_EQ(bdxUniqueInter(dd, 0, x1, x2), nullptr);
  EXPECT_EQ(dd->reordered, 1);
  EXPECT_EQ(Bdx_ReadReorderings(dd), 1);
  EXPECT_EQ(hookCalls, 1);
  // The threshold has moved beyond the present size, so the retry below is not interrupted a
  // second time.
  EXPECT_GT(Bdx_ReadNextReordering(dd), Bdx_ReadKeys(dd));
  // The order may have changed: the retry asks for a node over the top
  // variable with two variables below it, as a restarted caller would.
  DiagramNode* a = Bdx_ReadVars(dd, dd->invPerm[1]);
  DiagramNode* b = Bdx_ReadVars(dd, dd->invPerm[2]);
  DiagramNode* n = bdxUniqueInter(dd, dd->invPerm[0], a, b);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->T, a);
}

TEST_F(BdxTest, RecursiveDerefReleasesOnlyTheLastReference) {
  dd = newManager(3);
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_ReadVars(dd, 0), Bdx_bddOr(dd, Bdx_ReadVars(dd, 1), Bdx_ReadVars(dd, 2)));
  Bdx_Ref(f);
  Bdx_Ref(f);
  unsigned int dead = Bdx_ReadDead(dd);
  Bdx_RecursiveDeref(dd, f);
  EXPECT_EQ(Bdx_ReadDead(dd), dead);
  EXPECT_EQ(Bdx_Regular(f)->ref, 1u);
  Bdx_RecursiveDeref(dd, f);
  EXPECT_EQ(Bdx_ReadDead(dd), dead + 2);  // x0 & (x1 | x2) is two nodes
  // The two dead nodes lie on levels 0 and 1. The node of x2 is not among them, because the
  // manager's own reference keeps each projection function alive.
  EXPECT_EQ(dd->subtables[0].dead + dd->subtables[1].dead, 2u);
}

TEST_F(BdxTest, DelayedDereferenceWaitsForTheDeathRow) {
  dd = newManager(8);
  while (dd->deathRowDepth > 4) bdxShrinkDeathRow(dd);
  // At most 4 after the loop above, so x[3 + k] below reaches x[6] at the furthest and stays
  // within the eight variables.
  int depth = dd->deathRowDepth;
  ASSERT_GE(depth, 2);
  DiagramNode* x[8];
  for (int i = 0; i < 8; i++) x[i] = Bdx_ReadVars(dd, i);
  DiagramNode* f = Bdx_bddAnd(dd, x[0], x[1]);
  Bdx_Ref(f);
  Bdx_DelayedDerefBdd(dd, f);
  EXPECT_EQ(Bdx_Regular(f)->ref, 1u);
  // The result is the slot where the node is parked, and -1 when it is not in the row.
  EXPECT_EQ(bdxIsInDeathRow(dd, Bdx_Regular(f)), 0);
  // depth - 1 further delayed releases of other nodes leave it parked; the
  // next one completes its release.
  for (int k = 0; k < depth; k++) {
    // With a depth of 4, f is in slot 0 and the first three products fill slots 1 to 3. The fourth
    // wraps round to slot 0 and pushes f out, so f still has its reference at the start of every
    // pass.
    EXPECT_EQ(Bdx_Regular(f)->ref, 1u) << k;
    DiagramNode* g = Bdx_bddAnd(dd, x[2], x[3 + k]);
    Bdx_Ref(g);
    Bdx_DelayedDerefBdd(dd, g);
  }
  EXPECT_EQ(Bdx_Regular(f)->ref, 0u);
  EXPECT_EQ(bdxIsInDeathRow(dd, Bdx_Regular(f)), -1);
  bdxClearDeathRow(dd);
  // Looking for null counts the empty slots, so a cleared row gives its whole depth.
  EXPECT_EQ(bdxTimesInDeathRow(dd, nullptr), depth);

  // With automatic reordering the row has one slot: each delayed release
  // completes the previous one.
  Bdx_AutodynEnable(dd, BDX_REORDER_SIFT);
  EXPECT_EQ(dd->deathRowDepth, 1);
  DiagramNode* a = Bdx_bddAnd(dd, x[0], x[2]);
  Bdx_Ref(a);
  DiagramNode* b = Bdx_bddAnd(dd, x[1], x[3]);
  Bdx_Ref(b);
  Bdx_DelayedDerefBdd(dd, a);
  EXPECT_EQ(Bdx_Regular(a)->ref, 1u);
  Bdx_DelayedDerefBdd(dd, b);
  EXPECT_EQ(Bdx_Regular(a)->ref, 0u);
  EXPECT_EQ(Bdx_Regular(b)->ref, 1u);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);  // clears the row
  EXPECT_EQ(Bdx_Regular(b)->ref, 0u);
}

TEST_F(BdxTest, GarbageCollectionFreesDeadNodesAndRunsHooks) {
  dd = newManager(3);
  hookCalls = 0;
  Bdx_AddHook(dd, countHook, BDX_PRE_GC_HOOK);
  Bdx_AddHook(dd, countHook, BDX_POST_GC_HOOK);
  // Nothing dead: hooks run, nothing else happens.
  EXPECT_EQ(bdxGarbageCollect(dd, 1), 0);
  EXPECT_EQ(hookCalls, 2);
  EXPECT_EQ(Bdx_ReadGarbageCollections(dd), 0);

  DiagramNode* f = Bdx_bddXor(dd, Bdx_ReadVars(dd, 0), Bdx_ReadVars(dd, 2));
  Bdx_Ref(f);
  Bdx_RecursiveDeref(dd, f);
  unsigned int dead = Bdx_ReadDead(dd);
  ASSERT_GT(dead, 0u);
  unsigned int keys = Bdx_ReadKeys(dd);
  // A refusing pre-hook prevents the collection.
  Bdx_AddHook(dd, refuseHook, BDX_PRE_GC_HOOK);
  EXPECT_EQ(bdxGarbageCollect(dd, 1), 0);
  EXPECT_EQ(Bdx_ReadDead(dd), dead);
  // Left in place, this hook would block the collection that follows as well.
  Bdx_RemoveHook(dd, refuseHook, BDX_PRE_GC_HOOK);

  EXPECT_EQ(bdxGarbageCollect(dd, 1), static_cast<int>(dead));
  EXPECT_EQ(Bdx_ReadGarbageCollections(dd), 1);
  EXPECT_EQ(Bdx_ReadDead(dd), 0u);
  EXPECT_EQ(Bdx_ReadKeys(dd), keys - dead);
  for (int i = 0; i < 3; i++) EXPECT_EQ(dd->subtables[i].dead, 0u);
  // The freed records are on the free list, in address order.
  int onList = 0;
  // Compares neighbouring records, so onList ends up one below the length of the list. The check
  // after the loop still holds because the list also has free records that were never dead nodes.
  for (DiagramNode* n = dd->freeList; n != nullptr && n->next != nullptr; n = n->next) {
    EXPECT_LT(bdxWord(n), bdxWord(n->next));
    onList++;
  }
  EXPECT_GE(onList, static_cast<int>(dead));
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
}

TEST_F(BdxTest, CensusCountsExtraReferences) {
  dd = newManager(3);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
  // The census reports nodes with references beyond those the manager itself accounts for; this
  // extra one makes a single such node.
  Bdx_Ref(Bdx_ReadVars(dd, 1));
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 1);
  Bdx_RecursiveDeref(dd, Bdx_ReadVars(dd, 1));
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST(BdxDeathTest, CollectionAbortsOnAnExtraRelease) {
  // In this style the child process starts the test program afresh and runs only this test,
  // instead of continuing from a fork of the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, so its manager never exists in the parent and needs no
  // Bdx_Quit. The second release has no matching reference, and the collection notices when the
  // dead count of a table disagrees with the number of nodes it removed.
  EXPECT_DEATH(
      {
        BdxManager* dd = newManager(2);
        DiagramNode* f = Bdx_bddAnd(dd, Bdx_ReadVars(dd, 0), Bdx_ReadVars(dd, 1));
        Bdx_Ref(f);
        Bdx_RecursiveDeref(dd, f);
        Bdx_RecursiveDeref(dd, f);  // one release too many
        bdxGarbageCollect(dd, 1);
      },
      "bdxGarbageCollect: problem in table 0\n  dead count != deleted\n"
      "  This problem is often due to a missing call to Bdx_Ref");
}

TEST_F(BdxTest, ComputedTableHitsRevivesAndFlushes) {
  dd = newManager(3, 0, 256, 4);
  DiagramNode* x0 = Bdx_ReadVars(dd, 0);
  DiagramNode* x1 = Bdx_ReadVars(dd, 1);
  DiagramNode* r = Bdx_bddAnd(dd, x0, x1);
  Bdx_Ref(r);
  // An operation is identified in the table by a tag made from its function's address. The
  // functions themselves are not called here.
  std::uintptr_t tagA = bdxTag(&Bdx_bddOr), tagB = bdxTag(&Bdx_bddNor);
  bdxCacheInsert2(dd, tagA, x0, x1, r);
  EXPECT_EQ(bdxCacheLookup2(dd, tagA, x0, x1), r);
  EXPECT_EQ(bdxCacheLookup2(dd, tagB, x0, x1), nullptr);
  // The order of the operands is part of the key, even for a commutative operation; the table does
  // not sort them.
  EXPECT_EQ(bdxCacheLookup2(dd, tagA, x1, x0), nullptr);
  bdxCacheInsert1(dd, tagB, x0, r);
  EXPECT_EQ(bdxCacheLookup1(dd, tagB, x0), r);
  bdxCacheInsert(dd, BDX_BDD_ITE_TAG, x0, x1, Bdx_Not(x1), r);
  EXPECT_EQ(bdxCacheLookup(dd, BDX_BDD_ITE_TAG, x0, x1, Bdx_Not(x1)), r);
  EXPECT_EQ(bdxCacheLookup(dd, BDX_BDD_AND_ABSTRACT_TAG, x0, x1, Bdx_Not(x1)), nullptr);

  // A dead result is revived by a hit. The entry is stored again first: the
  // slots depend on node and operation addresses, so an earlier insertion may
  // have landed on the same slot.
  bdxCacheInsert2(dd, tagA, x0, x1, r);
  Bdx_RecursiveDeref(dd, r);
  unsigned int dead = Bdx_ReadDead(dd);
  ASSERT_GT(dead, 0u);
  EXPECT_EQ(bdxCacheLookup2(dd, tagA, x0, x1), r);
  EXPECT_LT(Bdx_ReadDead(dd), dead);
  // A hit revives the result but takes no reference for the caller, so the test takes one again
  // before going on.
  Bdx_Ref(r);

  // Empties the table first, so that exactly one entry is present when the next flush is counted.
  bdxCacheFlush(dd);
  bdxCacheInsert1(dd, tagB, x0, r);
  double deletions = dd->cacheDeletions;
  bdxCacheFlush(dd);
  EXPECT_EQ(dd->cacheDeletions, deletions + 1);
  EXPECT_EQ(bdxCacheLookup1(dd, tagB, x0), nullptr);
  EXPECT_EQ(bdxCacheLookup2(dd, tagA, x0, x1), nullptr);
  Bdx_RecursiveDeref(dd, r);

  // Collection clears exactly the entries that mention dead nodes. The
  // surviving entry takes the first operation tag whose slot differs from the
  // dying entry's.
  DiagramNode* s = Bdx_bddXor(dd, x0, x1);
  Bdx_Ref(s);
  bdxCacheInsert2(dd, tagA, x0, x1, s);
  std::uintptr_t keep = 0;
  // Each try stores an entry under another tag and then checks whether the entry for s survived.
  // If it was overwritten, s is stored again and the next tag is tried, up to 64 of them. A tag
  // equal to tagA is rejected in the same way, because the lookup then gives x0.
  for (std::uintptr_t t = tagB; keep == 0 && t < tagB + 64 * 16; t += 16) {
    bdxCacheInsert2(dd, t, x0, x1, x0);
    if (bdxCacheLookup2(dd, tagA, x0, x1) == s)
      keep = t;
    else
      bdxCacheInsert2(dd, tagA, x0, x1, s);
  }
  ASSERT_NE(keep, 0u);
  Bdx_RecursiveDeref(dd, s);
  bdxGarbageCollect(dd, 1);
  // Had the sweep missed this entry, the lookup would return a node whose record is already on the
  // free list.
  EXPECT_EQ(bdxCacheLookup2(dd, tagA, x0, x1), nullptr);
  EXPECT_EQ(bdxCacheLookup2(dd, keep, x0, x1), x0);
}

// Emptying the table and sweeping it for dead entries visit the slots stored
// since the last emptying while they are few, and the whole table once they
// are many or the table has grown: in every case no full slot may be missed.
TEST_F(BdxTest, ComputedTableFlushAndSweepReachEveryFullSlot) {
  // Counts the slots that hold a result, or with a second argument only those holding that node.
  // It reads the table directly, since a lookup could revive nodes and change the state under
  // test.
  auto fullSlots = [](BdxManager* m, DiagramNode* only) {
    unsigned int n = 0;
    for (unsigned int i = 0; i < m->cacheSlots; i++) {
      n += m->cache[i].data != nullptr && (only == nullptr || m->cache[i].data == only);
    }
    return n;
  };
  struct Case {
    int inserts;
    bool grow;
  } cases[] = {{3, false}, {3, true}, {40, false}, {2000, false}, {2000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inserts << " inserts, grow " << c.grow);
    BdxManager* m = newManager(3, 0, 256, 1024);
    ASSERT_NE(m, nullptr);
    DiagramNode* x0 = Bdx_ReadVars(m, 0);
    DiagramNode* x1 = Bdx_ReadVars(m, 1);
    DiagramNode* live = Bdx_bddAnd(m, x0, x1);
    Bdx_Ref(live);
    DiagramNode* dying = Bdx_bddXor(m, x0, x1);
    Bdx_Ref(dying);
    // Even steps store the dying node and odd ones the live node, each under its own tag. Three
    // inserts thus give dying, live, dying; entries that fall on the same slot overwrite each
    // other, so fewer slots may be full than were stored.
    auto fill = [&] {
      for (int i = 0; i < c.inserts; i++) {
        bdxCacheInsert2(m, bdxTag(&Bdx_bddOr) + 16 * static_cast<std::uintptr_t>(i), x0, x1, i % 2 ? live : dying);
      }
    };
    // Twice over: the first emptying also restarts the record of slots.
    for (int round = 0; round < 2; round++) {
      fill();
      // Growing after the fill moves the entries, so slot numbers recorded earlier no longer tell
      // where they are.
      if (c.grow) bdxCacheResize(m);
      ASSERT_GT(fullSlots(m, nullptr), 0u);
      bdxCacheFlush(m);
      EXPECT_EQ(fullSlots(m, nullptr), 0u);
    }
    fill();
    if (c.grow) bdxCacheResize(m);
    // Counted rather than computed from the inserts, because collisions and the resize decide how
    // many entries remain.
    const unsigned int kept = fullSlots(m, live);
    Bdx_RecursiveDeref(m, dying);
    bdxGarbageCollect(m, 1);
    // Together the two counts show both directions: a total equal to kept means that no dying
    // entry is left, and the same number for the live node means that none of its entries was
    // lost.
    EXPECT_EQ(fullSlots(m, nullptr), kept);
    EXPECT_EQ(fullSlots(m, live), kept);
    Bdx_RecursiveDeref(m, live);
    Bdx_Quit(m);
  }
}

TEST_F(BdxTest, ComputedTableGrowsOnlyWithSlack) {
  dd = newManager(2, 0, 256, 16);
  unsigned int slots = Bdx_ReadCacheSlots(dd);
  // The huge hit count makes growth look worthwhile at the next miss, so the slack alone decides.
  // Nothing is stored, hence both lookups miss: the first leaves the size as it is, the second
  // doubles it.
  dd->cacheSlack = -1;
  dd->cacheHits = 1e9;
  EXPECT_EQ(bdxCacheLookup2(dd, 4, Bdx_ReadVars(dd, 0), Bdx_ReadVars(dd, 1)), nullptr);
  EXPECT_EQ(Bdx_ReadCacheSlots(dd), slots);
  dd->cacheSlack = 1000;
  EXPECT_EQ(bdxCacheLookup2(dd, 4, Bdx_ReadVars(dd, 0), Bdx_ReadVars(dd, 1)), nullptr);
  EXPECT_EQ(Bdx_ReadCacheSlots(dd), 2 * slots);
}

// Zero has no logarithm and gives 0 by convention. Other values round down, so 1025 still gives
// 10, and the largest 32-bit value gives 31.
TEST(BdxFloorLog2, Values) {
  struct Case {
    unsigned int n;
    int log;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {1024, 10}, {1025, 10}, {0xffffffffu, 31}};
  for (const Case& c : cases) EXPECT_EQ(bdxComputeFloorLog2(c.n), c.log) << c.n;
}

TEST_F(BdxTest, NodeHashTableEntriesDieAfterTheirLastLookup) {
  dd = newManager(3);
  NodeHashTable* h = bdxHashTableInit(dd, 2, 4);
  ASSERT_NE(h, nullptr);
  DiagramNode* x0 = Bdx_ReadVars(dd, 0);
  DiagramNode* x1 = Bdx_ReadVars(dd, 1);
  DiagramNode* v = Bdx_bddOr(dd, x0, x1);
  Bdx_Ref(v);
  // The last argument is the number of lookups the entry will serve. The table holds its own
  // reference to v, which raises the count to 2; the second lookup uses the entry up and gives
  // that reference back.
  ASSERT_EQ(bdxHashTableInsert2(h, x0, x1, v, 2), 1);
  EXPECT_EQ(Bdx_Regular(v)->ref, 2u);
  EXPECT_EQ(bdxHashTableLookup2(h, x0, x1), v);
  EXPECT_EQ(Bdx_Regular(v)->ref, 2u);
  EXPECT_EQ(bdxHashTableLookup2(h, x0, x1), v);
  EXPECT_EQ(Bdx_Regular(v)->ref, 1u);
  EXPECT_EQ(bdxHashTableLookup2(h, x0, x1), nullptr);
  // Enough items to grow the buckets and take a second block; the rest is
  // released when the table goes.
  for (int i = 0; i < 1500; i++) {
    // These keys are invented addresses 32 bytes apart, not nodes, so the table has to treat a key
    // as a plain word and never read through it.
    DiagramNode* key = reinterpret_cast<DiagramNode*>(bdxWord(x0) + 32 * static_cast<std::uintptr_t>(i + 1));
    ASSERT_EQ(bdxHashTableInsert2(h, key, x1, v, 1), 1);
  }
  EXPECT_EQ(bdxHashTableLookup2(h, reinterpret_cast<DiagramNode*>(bdxWord(x0) + 32 * 700), x1), v);
  // The 1500 entries brought the count of v to 1501, and the lookup above used up one of them.
  // Quitting drops the other 1499 references and leaves the test's own.
  bdxHashTableQuit(h);
  EXPECT_EQ(Bdx_Regular(v)->ref, 1u);
  Bdx_RecursiveDeref(dd, v);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST_F(BdxTest, LocalCacheLookupAndClearing) {
  dd = newManager(3);
  LocalCache* cache = bdxLocalCacheInit(dd, 3, 16, 64);
  ASSERT_NE(cache, nullptr);
  // The manager keeps a list of its local caches, which is how bdxLocalCacheClearDead, given only
  // the manager, reaches this one.
  EXPECT_EQ(dd->localCaches, cache);
  DiagramNode* x[3] = {Bdx_ReadVars(dd, 0), Bdx_ReadVars(dd, 1), Bdx_ReadVars(dd, 2)};
  DiagramNode* v = Bdx_bddAnd(dd, x[0], x[2]);
  Bdx_Ref(v);
  bdxLocalCacheInsert(cache, x, v);
  EXPECT_EQ(bdxLocalCacheLookup(cache, x), v);
  DiagramNode* other[3] = {x[0], x[2], x[1]};
  EXPECT_EQ(bdxLocalCacheLookup(cache, other), nullptr);
  // The cache takes no reference to a stored result, so this release kills v while the entry still
  // names it. The clearing that follows has to remove the entry before anyone looks it up.
  Bdx_RecursiveDeref(dd, v);
  bdxLocalCacheClearDead(dd);
  EXPECT_EQ(bdxLocalCacheLookup(cache, x), nullptr);
  bdxLocalCacheQuit(cache);
  EXPECT_EQ(dd->localCaches, nullptr);
}

TEST_F(BdxTest, PrintInfoWritesTheReport) {
  dd = newManager(3);
  std::string text = teld_written_text([&](std::FILE* fp) { ASSERT_EQ(Bdx_PrintInfo(dd, fp), 1); });
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix.
  // It stops short of the number, which the test does not fix.
  EXPECT_EQ(text.rfind("**** ZELK modifiable parameters ****\nHard limit for cache size: ", 0), 0u);
  EXPECT_NE(text.find("Garbage collection enabled: yes\n"), std::string::npos);
  EXPECT_NE(text.find("Number of BDD variables: 3\n"), std::string::npos);
  EXPECT_NE(text.find("Cache used slots = "), std::string::npos);
  EXPECT_NE(text.find("Time for reordering: 0.00 sec\n"), std::string::npos);
}
