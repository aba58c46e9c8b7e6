/*
 * Checks the set operations and the dependency graph that takes and returns such sets. Union,
 * intersection and difference use up their first set and leave the second to the caller, so tests
 * pass a fresh set or a Set_Copy first and release the rest themselves. Most members are numbers
 * posing as node pointers; the test of MakeFromUnion needs real nodes from a manager.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeGraph.h"

namespace {

// Multiplying by 8 gives distinct values aligned like real pointers, so nd(3) is address 24. They
// must not be dereferenced.
node_ptr nd(std::intptr_t n) { return reinterpret_cast<node_ptr>(n * 8); }

std::vector<void*> members(Set_t s) {
  std::vector<void*> out;
  Set_Iterator_t it;
  SET_FOREACH(s, it) out.push_back(Set_GetMember(s, it));
  EXPECT_EQ(static_cast<int>(out.size()), Set_GiveCardinality(s));
  return out;
}

Set_t make_set(std::initializer_list<std::intptr_t> v) {
  Set_t s = Set_MakeEmpty();
  for (auto x : v) s = Set_AddMember(s, nd(x));
  return s;
}

std::vector<void*> nodes(std::initializer_list<std::intptr_t> v) {
  std::vector<void*> out;
  for (auto x : v) out.push_back(nd(x));
  return out;
}

TEST(SetTest, FunctionalOperationsKeepInsertionOrder) {
  Set_t s = Set_AddMember(Set_MakeEmpty(), nd(1));
  s = Set_AddMember(s, nd(1));
  EXPECT_EQ(Set_GiveCardinality(s), 1);
  Set_ReleaseSet(s);

  Set_t extra = make_set({3, 2});
  // Members of the second set that are new go to the end: {1, 2} with {3, 2} gives 1, 2, 3.
  Set_t u = Set_Union(make_set({1, 2}), extra);
  EXPECT_EQ(members(u), nodes({1, 2, 3}));
  EXPECT_EQ(members(extra), nodes({3, 2}));
  Set_t other = make_set({3, 1});
  // The result follows the order of the first set, so {1, 2, 3} with {3, 1} gives 1, 3 and not 3,
  // 1.
  Set_t i = Set_Intersection(make_set({1, 2, 3}), other);
  EXPECT_EQ(members(i), nodes({1, 3}));
  Set_t d = Set_Difference(Set_Copy(u), other);
  EXPECT_EQ(members(d), nodes({2}));
  // An empty result is the null pointer, not an allocated set without members.
  EXPECT_EQ(Set_Difference(Set_Copy(other), u), nullptr);
  EXPECT_EQ(Set_Intersection(Set_Copy(u), Set_MakeEmpty()), nullptr);
  EXPECT_TRUE(Set_Contains(u, other));
  EXPECT_FALSE(Set_Contains(other, u));
  EXPECT_TRUE(Set_Contains(u, Set_MakeEmpty()));
  EXPECT_TRUE(Set_IsEmpty(Set_MakeEmpty()));
  EXPECT_TRUE(Set_IsEndIter(Set_GetFirstIter(Set_MakeEmpty())));
  for (Set_t x : {extra, u, other, i, d}) Set_ReleaseSet(x);
  Set_ReleaseSet(nullptr);
}

TEST(SetTest, FrozenSetsAreSharedAndCopiedOnChange) {
  Set_t s = Set_Freeze(make_set({1, 2}));
  Set_t t = Set_Copy(s);
  EXPECT_EQ(t, s);
  // The frozen set is shared with s, so the addition yields a separate, unfrozen set and s keeps
  // its two members. t gives up its hold on the shared set here, which leaves s as the only
  // holder.
  t = Set_AddMember(t, nd(3));
  EXPECT_NE(t, s);
  EXPECT_FALSE(Set_IsFrozen(t));
  EXPECT_EQ(members(s), nodes({1, 2}));
  EXPECT_EQ(members(t), nodes({1, 2, 3}));
  Set_ReleaseSet(t);
  Set_ReleaseSet(s);  // the last holder
}

TEST(SetTest, MakeFromUnionFlattensUnionsAndRanges) {
  NodeMgr_ptr mgr = NodeMgr_create(nullptr);
  auto number = [&](int i) { return NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil); };
  // The range 3..1 has its lower bound above its upper one, so it contributes no members.
  node_ptr empty_range = NodeMgr_find_node(mgr, TWODOTS, number(3), number(1));
  EXPECT_EQ(Set_MakeFromUnion(mgr, empty_range), nullptr);
  node_ptr range = NodeMgr_find_node(mgr, TWODOTS, number(1), number(3));
  node_ptr expr = NodeMgr_find_node(mgr, UNION, range, NodeMgr_find_node(mgr, UNION, number(7), number(2)));
  Set_t s = Set_MakeFromUnion(mgr, expr);
  // The range gives 1, 2, 3, then 7 is added and the second 2 is dropped. Comparing pointers works
  // because the manager returns the same node for the same number.
  EXPECT_EQ(members(s), (std::vector<void*>{number(1), number(2), number(3), number(7)}));
  Set_ReleaseSet(s);
  NodeMgr_destroy(mgr);
}

TEST(NodeGraphTest, LeavesArePeeledOffUntilTheGraphIsEmpty) {
  NodeGraph_ptr g = NodeGraph_create();
  node_ptr a = nd(1), b = nd(2);
  Set_t ab = make_set({1, 2});
  NodeGraph_add_children(g, a, ab);  // a is not its own child
  Set_ReleaseSet(ab);

  Set_t parents = NodeGraph_get_parents(g, b);
  EXPECT_EQ(members(parents), nodes({1}));
  Set_ReleaseSet(parents);
  EXPECT_EQ(NodeGraph_get_parents(g, a), nullptr);
  EXPECT_EQ(NodeGraph_get_parents(g, nd(9)), nullptr);

  Set_t leaves = NodeGraph_get_leaves(g);
  EXPECT_EQ(members(leaves), nodes({2}));
  NodeGraph_remove_nodes(g, leaves);
  Set_ReleaseSet(leaves);
  EXPECT_FALSE(NodeGraph_is_empty(g));
  leaves = NodeGraph_get_leaves(g);
  EXPECT_EQ(members(leaves), nodes({1}));
  NodeGraph_remove_nodes(g, leaves);
  Set_ReleaseSet(leaves);
  EXPECT_EQ(NodeGraph_get_parents(g, b), nullptr);  // its parent is removed
  EXPECT_TRUE(NodeGraph_is_empty(g));
  EXPECT_EQ(NodeGraph_get_leaves(g), nullptr);

  NodeGraph_clear_removed_nodes(g);
  // Clearing the removed set brings the nodes back, since removal only hid them.
  EXPECT_FALSE(NodeGraph_is_empty(g));
  NodeGraph_destroy(g);
}

TEST(NodeGraphTest, DependencyChainsComeOutInOrder) {
  // 1 depends on 2 and 3, 2 on 3, 3 on 4.
  NodeGraph_ptr g = NodeGraph_create();
  Set_t deps[] = {make_set({2, 3}), make_set({3}), make_set({4})};
  for (int i = 0; i < 3; ++i) NodeGraph_add_children(g, nd(i + 1), deps[i]);
  std::vector<std::vector<void*>> rounds;
  while (!NodeGraph_is_empty(g)) {
    Set_t leaves = NodeGraph_get_leaves(g);
    // Without a leaf, as in a cycle, no node would be removed and the loop would never end, so the
    // test stops here instead.
    ASSERT_FALSE(Set_IsEmpty(leaves));
    rounds.push_back(members(leaves));
    NodeGraph_remove_nodes(g, leaves);
    Set_ReleaseSet(leaves);
  }
  // Node 4 has no entry of its own but is a leaf as a child of 3. Removing it frees 3, then 2, and
  // 1 comes last because it waits for both 2 and 3.
  EXPECT_EQ(rounds, (std::vector<std::vector<void*>>{nodes({4}), nodes({3}), nodes({2}), nodes({1})}));
  for (Set_t s : deps) Set_ReleaseSet(s);
  NodeGraph_destroy(g);
}

}  // namespace
