// Parameters, hooks, reporters, variable attributes, variable creation at
// a level and removal, group declarations and the ZDD universe.
#include <cstdio>
#include <string>

#include "bdxFixture.h"
#include "bdd/util.h"
#include "teld_test_capture.h"

using namespace bdxtest;

namespace {

// Does no work: the hook test needs only its address, which is how a list recognises a function it
// already holds.
int hookA(BdxManager*, const char*, void*) { return 1; }

}  // namespace

TEST_F(BdxTest, ParametersReadBackAndDerivedDefaults) {
  dd = newManager(3);
  // The percentage is stored as a ratio of hits to misses: 50 becomes 50 / 50 = 1.0 in minHit, and
  // the reader turns it back into 50.
  Bdx_SetMinHit(dd, 30);
  EXPECT_EQ(Bdx_ReadMinHit(dd), 30u);
  Bdx_SetMinHit(dd, 50);
  EXPECT_DOUBLE_EQ(dd->minHit, 1.0);
  EXPECT_EQ(Bdx_ReadMinHit(dd), 50u);
  // Zero is not stored as a limit; it selects a default derived from the soft data limit, here and
  // for the cache limit below.
  Bdx_SetLooseUpTo(dd, 0);
  EXPECT_EQ(Bdx_ReadLooseUpTo(dd), static_cast<unsigned int>(getSoftDataLimit() / 160));
  Bdx_SetMaxCacheHard(dd, 0);
  EXPECT_EQ(Bdx_ReadMaxCacheHard(dd), static_cast<unsigned int>(getSoftDataLimit() / 96));
  // 2147483647 stands for itself instead of being looked up, while 3 is one past the last variable
  // (0 to 2) and gives -1.
  EXPECT_EQ(Bdx_ReadPerm(dd, 2147483647), 2147483647);
  EXPECT_EQ(Bdx_ReadPerm(dd, 3), -1);
  EXPECT_EQ(Bdx_ReadInvPerm(dd, -1), -1);
  EXPECT_EQ(Bdx_ReadVars(dd, 3), nullptr);
  EXPECT_EQ(Bdx_ReadSiftMaxVar(dd), 1000);
  EXPECT_EQ(Bdx_ReadSiftMaxSwap(dd), 2000000);
  EXPECT_EQ(Bdx_ReadGroupcheck(dd), 7);
  EXPECT_EQ(Bdx_ReadNextReordering(dd), 4004u);
  EXPECT_EQ(Bdx_DeadAreCounted(dd), 0);
  Bdx_TurnOnCountDead(dd);
  EXPECT_EQ(Bdx_DeadAreCounted(dd), 1);
  EXPECT_EQ(Bdx_ReadRecursiveCalls(dd), -1.0);
  int method = 0;
  // The return value 0 says that automatic reordering is off; the method is filled in all the
  // same.
  EXPECT_EQ(Bdx_ReorderingStatus(dd, &method), 0);
  EXPECT_EQ(method, BDX_REORDER_SIFT);
  // Node count leaves out the projection functions and the false leaf.
  EXPECT_EQ(Bdx_ReadNodeCount(dd), static_cast<long>(Bdx_ReadKeys(dd)) - 3 - 1);
  // The peak moves in steps of 1022 nodes, so it is tested for divisibility and not against an
  // exact count.
  EXPECT_EQ(Bdx_ReadPeakNodeCount(dd) % 1022, 0);
}

TEST_F(BdxTest, HookListsKeepEachFunctionOnce) {
  dd = newManager(1);
  EXPECT_EQ(Bdx_AddHook(dd, hookA, BDX_POST_GC_HOOK), 1);
  // A duplicate is reported as 2 and not stored again, which is why the single removal below
  // leaves the list without hookA.
  EXPECT_EQ(Bdx_AddHook(dd, hookA, BDX_POST_GC_HOOK), 2);
  EXPECT_EQ(Bdx_IsInHook(dd, hookA, BDX_POST_GC_HOOK), 1);
  EXPECT_EQ(Bdx_RemoveHook(dd, hookA, BDX_POST_GC_HOOK), 1);
  EXPECT_EQ(Bdx_IsInHook(dd, hookA, BDX_POST_GC_HOOK), 0);
  EXPECT_EQ(Bdx_RemoveHook(dd, hookA, BDX_POST_GC_HOOK), 0);
  EXPECT_EQ(Bdx_AddHook(dd, hookA, 4), 0);
  EXPECT_EQ(Bdx_ReorderingReporting(dd), 0);
  EXPECT_EQ(Bdx_EnableReorderingReporting(dd), 1);
  // Enabling twice succeeds both times but does not nest: one disable turns reporting off.
  EXPECT_EQ(Bdx_EnableReorderingReporting(dd), 1);
  EXPECT_EQ(Bdx_ReorderingReporting(dd), 1);
  EXPECT_EQ(Bdx_DisableReorderingReporting(dd), 1);
  EXPECT_EQ(Bdx_ReorderingReporting(dd), 0);
}

TEST_F(BdxTest, StandardReorderingReporters) {
  dd = newManager(3);
  TeldCapture out;
  Bdx_SetStdout(dd, out.file());
  long count = Bdx_ReadNodeCount(dd);
  // The reporters receive plain numbers through the pointer argument: the method for the first,
  // the start time for the second. Nothing is reordered between the two calls, so the same node
  // count appears on both sides of the line.
  EXPECT_EQ(Bdx_StdPreReordHook(dd, "BDD", reinterpret_cast<void*>(5)), 1);
  EXPECT_EQ(Bdx_StdPostReordHook(dd, "BDD", reinterpret_cast<void*>(util_cpu_time())), 1);
  // Method 1 has no text of its own, so the call returns 0, but the start of its line is already
  // written, as the last search in the text shows.
  EXPECT_EQ(Bdx_StdPreReordHook(dd, "BDD", reinterpret_cast<void*>(1)), 0);
  std::string text = out.take();
  std::string head = "BDD reordering with converging sifting: from " + std::to_string(count) + " to ... " +
                     std::to_string(count) + " nodes in ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find(" sec\nBDD reordering with "), std::string::npos);

  // Automatic reordering with reporting on writes one line per reordering.
  Bdx_EnableReorderingReporting(dd);
  EXPECT_EQ(Bdx_ReduceHeap(dd, BDX_REORDER_WINDOW3_CONV, 0), 1);
  EXPECT_EQ(out.take().rfind("BDD reordering with converging window: from ", 0), 0u);
  // The capture is destroyed when the test body ends, before TearDown quits the manager, so the
  // manager must not keep its file.
  Bdx_SetStdout(dd, stdout);
}

TEST_F(BdxTest, VariableAttributes) {
  dd = newManager(3);
  EXPECT_EQ(Bdx_bddSetVarHardGroup(dd, 1), 1);
  EXPECT_EQ(Bdx_bddSetVarToBeGrouped(dd, 1), 1);
  EXPECT_EQ(Bdx_bddIsVarHardGroup(dd, 1), 1);
  // Grouping has two strengths, 1 for a plain request and 2 for a hard group. Variable 1 was made
  // hard first, so neither the weaker request nor the reset lowers it from 2.
  EXPECT_EQ(Bdx_bddIsVarToBeGrouped(dd, 1), 2);
  EXPECT_EQ(Bdx_bddResetVarToBeGrouped(dd, 1), 1);
  EXPECT_EQ(Bdx_bddIsVarToBeGrouped(dd, 1), 2);
  EXPECT_EQ(Bdx_bddSetVarToBeUngrouped(dd, 2), 1);
  EXPECT_EQ(Bdx_bddIsVarToBeGrouped(dd, 2), 0);
  EXPECT_EQ(Bdx_bddIsVarToBeUngrouped(dd, 2), 1);
  EXPECT_EQ(Bdx_bddSetVarToBeGrouped(dd, 0), 1);
  EXPECT_EQ(Bdx_bddIsVarToBeGrouped(dd, 0), 1);
  EXPECT_EQ(Bdx_bddSetNsVar(dd, 0), 1);
  EXPECT_EQ(Bdx_bddIsNsVar(dd, 0), 1);
  EXPECT_EQ(Bdx_bddIsPiVar(dd, 0), 0);
  EXPECT_EQ(Bdx_bddSetPairIndex(dd, 0, 2), 1);
  EXPECT_EQ(Bdx_bddReadPairIndex(dd, 0), 2);
  EXPECT_EQ(Bdx_bddBindVar(dd, 2), 1);
  EXPECT_EQ(Bdx_bddVarIsBound(dd, 2), 1);
  // Indices outside the manager change nothing.
  EXPECT_EQ(Bdx_bddBindVar(dd, 3), 0);
  EXPECT_EQ(Bdx_bddVarIsBound(dd, -1), 0);
  // Type queries answer -1 for a bad index, so that it differs from a plain no; setters and the
  // bound query answer 0.
  EXPECT_EQ(Bdx_bddIsPsVar(dd, 7), -1);
  EXPECT_EQ(Bdx_bddSetPiVar(dd, -2), 0);
}

TEST_F(BdxTest, NewVariableAtLevelShiftsTheOthersDown) {
  dd = newManager(3);
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_ReadVars(dd, 0), Bdx_ReadVars(dd, 2));
  Bdx_Ref(f);
  std::vector<bool> before = table(f, 3);
  DiagramNode* v = Bdx_bddNewVarAtLevel(dd, 0);
  ASSERT_NE(v, nullptr);
  // The index is the next free one, 3, although the level is 0. Nodes store indices, so f needs no
  // rebuilding when levels shift.
  EXPECT_EQ(Bdx_NodeReadIndex(v), 3u);
  EXPECT_EQ(Bdx_ReadPerm(dd, 3), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Bdx_ReadPerm(dd, i), i + 1);
  EXPECT_EQ(Bdx_ReadInvPerm(dd, 0), 3);
  // Existing diagrams keep their meaning.
  EXPECT_EQ(table(f, 3), before);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  // Two more at level 0, past the preallocated capacity of the arrays.
  ASSERT_EQ(bdxInsertSubtables(dd, 9, 1), 1);
  EXPECT_EQ(Bdx_ReadSize(dd), 13);
  EXPECT_EQ(Bdx_ReadPerm(dd, 3), 0);
  for (int k = 0; k < 9; k++) EXPECT_EQ(Bdx_ReadPerm(dd, 4 + k), 1 + k);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Bdx_ReadPerm(dd, i), i + 10);
  DiagramNode* a = Bdx_addNewVarAtLevel(dd, 0);
  ASSERT_NE(a, nullptr);
  Bdx_Ref(a);
  EXPECT_EQ(Bdx_T(a), Bdx_ReadTrue(dd));
  EXPECT_EQ(Bdx_E(a), Bdx_ReadFalse(dd));
  EXPECT_EQ(Bdx_ReadPerm(dd, 13), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  // Both references must be given back before the final check, which counts nodes still held from
  // outside.
  Bdx_RecursiveDeref(dd, a);
  Bdx_RecursiveDeref(dd, f);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST_F(BdxTest, InsertingTwoVariablesAtTheTop) {
  dd = newManager(3);
  // Several new variables keep their index order: 3 and 4 land on levels 0 and 1.
  ASSERT_EQ(bdxInsertSubtables(dd, 2, 0), 1);
  EXPECT_EQ(Bdx_ReadPerm(dd, 3), 0);
  EXPECT_EQ(Bdx_ReadPerm(dd, 4), 1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(Bdx_ReadPerm(dd, i), i + 2);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}

TEST_F(BdxTest, RemovingTheLastVariables) {
  dd = newManager(4);
  DiagramNode* f = Bdx_bddAnd(dd, Bdx_ReadVars(dd, 1), Bdx_ReadVars(dd, 3));
  Bdx_Ref(f);
  EXPECT_EQ(bdxDestroySubtables(dd, 1), 0);  // variable 3 is in use
  EXPECT_EQ(Bdx_ReadSize(dd), 4);
  // While f holds a node of variable 3 the removal is refused and the size stays 4; releasing f
  // lets variables 3 and 2 go.
  Bdx_RecursiveDeref(dd, f);
  ASSERT_EQ(bdxDestroySubtables(dd, 2), 1);
  EXPECT_EQ(Bdx_ReadSize(dd), 2);
  // Each remaining projection function points to the true leaf with both arcs, the else arc
  // complemented: 2 * 2 arcs plus one reference make 5.
  EXPECT_EQ(Bdx_ReadTrue(dd)->ref, 2u * 2 + 1);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  // The removed indices can be created again.
  EXPECT_NE(Bdx_bddIthVar(dd, 3), nullptr);
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
}

TEST_F(BdxTest, TreeNodesForVariablesNotYetCreatedWidenTheRoot) {
  dd = newManager(4);
  MtrNode* g = Bdx_MakeTreeNode(dd, 2, 2, MTR_FIXED);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->index, 2u);
  // The first group creates a root over all 4 variables. It is later widened in place, to 6 + 4 =
  // 10, so this pointer stays good.
  MtrNode* root = Bdx_ReadTree(dd);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->size, 4u);
  MtrNode* h = Bdx_MakeTreeNode(dd, 6, 4, MTR_DEFAULT);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->low, 6u);
  EXPECT_EQ(root->size, 10u);
  EXPECT_EQ(Bdx_MakeTreeNode(dd, 3, 2, MTR_DEFAULT), nullptr);  // cuts the first group
  // Inserting a variable at the top moves the groups with their variables.
  ASSERT_NE(Bdx_bddNewVarAtLevel(dd, 0), nullptr);
  EXPECT_EQ(root->size, 11u);
  EXPECT_EQ(g->low, 3u);
  EXPECT_EQ(root->index, 4u);
  ::testing::internal::CaptureStdout();
  // Numbers are levels: the fixed group moved from 2-3 to 3-4, the group without variables stays
  // at 6-9, and 0 and 10 bound the root of size 11.
  bdxPrintVarGroups(dd, root, 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(0(3,4|F)(6,9)10)\n");
}

TEST_F(BdxTest, SetTreeConvertsIndicesToLevels) {
  dd = newManager(4);
  ASSERT_NE(Bdx_bddNewVarAtLevel(dd, 0), nullptr);  // variable 4 at level 0
  // The tree is built with variable indices as its low values. Bdx_SetTree saves each in index and
  // replaces low by the level: variable 1 sits at level 2 because variable 4 is on top.
  MtrNode* tree = Mtr_InitGroupTree(0, 5);
  MtrNode* g = Mtr_MakeGroup(tree, 1, 2, MTR_FIXED);  // variables 1 and 2
  ASSERT_NE(g, nullptr);
  Bdx_SetTree(dd, tree);
  EXPECT_EQ(g->index, 1u);
  EXPECT_EQ(g->low, 2u);
  EXPECT_EQ(tree->index, 0u);
  EXPECT_EQ(tree->low, 1u);
  // The manager owns the tree once it is set, so it is freed here through the manager; tree and g
  // must not be used afterwards.
  Bdx_FreeTree(dd);
  EXPECT_EQ(Bdx_ReadTree(dd), nullptr);
}

TEST_F(BdxTest, ZddUniverseAndUniqueTable) {
  dd = newManager(2, 3);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(Bdx_ReadZddSize(dd), 3);
  DiagramNode* u0 = Bdx_ReadZddTrue(dd, 0);
  DiagramNode* u2 = Bdx_ReadZddTrue(dd, 2);
  EXPECT_EQ(u2->T, Bdx_ReadTrue(dd));
  // Each universe node accepts its variable either way, so both arcs lead to the same node, down
  // to the true leaf below variable 2.
  EXPECT_EQ(u0->T, u0->E);
  EXPECT_EQ(Bdx_ReadZddTrue(dd, 3), Bdx_ReadTrue(dd));
  // Two arcs from each of the 2 BDD projection functions, two from u2 and one more reference: 4 +
  // 2 + 1 = 7.
  EXPECT_EQ(Bdx_ReadTrue(dd)->ref, 2u * 2 + 3);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
  DiagramNode* z = bdxUniqueInterZdd(dd, 1, u2, Bdx_ReadFalse(dd));
  ASSERT_NE(z, nullptr);
  Bdx_Ref(z);
  EXPECT_EQ(bdxUniqueInterZdd(dd, 1, u2, Bdx_ReadFalse(dd)), z);
  EXPECT_GT(Bdx_CheckZeroRef(dd), 0);
  // Releasing z only marks it dead; it stays in the unique table and is counted in zddDead.
  Bdx_RecursiveDerefZdd(dd, z);
  EXPECT_EQ(dd->zddDead, 1u);
  // A new ZDD variable rebuilds the universe over four variables.
  DiagramNode* w = bdxUniqueInterZdd(dd, 3, Bdx_ReadTrue(dd), Bdx_ReadFalse(dd));
  ASSERT_NE(w, nullptr);
  Bdx_Ref(w);
  EXPECT_EQ(Bdx_ReadZddSize(dd), 4);
  EXPECT_EQ(Bdx_ReadZddTrue(dd, 3)->index, 3u);
  EXPECT_EQ(Bdx_zddReadNodeCount(dd), static_cast<long>(dd->zddKeys) + 2 - static_cast<long>(dd->zddDead));
  EXPECT_EQ(Bdx_DebugCheck(dd), 0);
  EXPECT_EQ(Bdx_CheckKeys(dd), 0);
  Bdx_RecursiveDerefZdd(dd, w);
  // Dead nodes leave the table only on collection, so w must be released before it for the count
  // to reach 0.
  bdxGarbageCollect(dd, 1);
  EXPECT_EQ(dd->zddDead, 0u);
  EXPECT_EQ(Bdx_CheckZeroRef(dd), 0);
}
