// The hybrid hierarchy node: its hybrid lists, copies that own their lists,
// the tree queries, and random trees copied and destroyed recursively
// (a shared list cell or a lost one shows under the sanitizer).
#include <functional>
#include <random>
#include <vector>

#include "checker/core/whole_env_fixture.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "teld_test_seeds.h"

namespace {

using BrelanHrcNodeTest = WholeEnvTest;

using Adder = void (*)(BrelanHrcNode_ptr, node_ptr);
using Getter = Oiter (*)(const BrelanHrcNode_ptr);
using Replacer = void (*)(BrelanHrcNode_ptr, Olist_ptr);
// One row per hybrid list, so that the tests loop over the rows and hold each list to the same
// rules. The name only labels failure messages.
struct HybridList {
  const char* name;
  Adder add;
  Getter get;
  Replacer replace;
};
// The random test draws its elements in the order of these rows, so moving or adding a row changes
// the tree that a given seed builds.
const HybridList kLists[] = {
    {"sync", BrelanHrcNode_add_sync_expr, BrelanHrcNode_get_sync_exprs_iter, BrelanHrcNode_replace_sync_exprs},
    {"flow", BrelanHrcNode_add_flow_expr, BrelanHrcNode_get_flow_exprs_iter, BrelanHrcNode_replace_flow_exprs},
    {"explicit flow", BrelanHrcNode_add_explicit_flow_expr, BrelanHrcNode_get_explicit_flow_exprs_iter,
     BrelanHrcNode_replace_explicit_flow_exprs},
    {"urgent", BrelanHrcNode_add_urgent_expr, BrelanHrcNode_get_urgent_exprs_iter, BrelanHrcNode_replace_urgent_exprs},
    {"hreltl", BrelanHrcNode_add_hreltl_property_expr, BrelanHrcNode_get_hreltl_properties_iter,
     BrelanHrcNode_replace_hreltl_properties},
};

// Keeps the node pointers themselves, so comparing two results compares identity and order, not
// printed text. The tests rely on atom("a") giving the same node at each call.
std::vector<node_ptr> elements(Oiter it) {
  std::vector<node_ptr> out;
  for (; !Oiter_is_end(it); it = Oiter_next(it)) out.push_back(static_cast<node_ptr>(Oiter_element(it)));
  return out;
}

TEST_F(BrelanHrcNodeTest, AFreshNodeIsEmpty) {
  BrelanHrcNode_ptr n = BrelanHrcNode_create(env);
  EXPECT_EQ(BrelanHrcNode_get_event_var(n), Nil);
  for (const HybridList& l : kLists) EXPECT_TRUE(Oiter_is_end(l.get(n))) << l.name;
  // A node without a parent counts as main, even when nothing has been added to it.
  EXPECT_TRUE(BrelanHrcNode_is_main(n));
  EXPECT_FALSE(BrelanHrcNode_is_proc(n));
  BrelanHrcNode_destroy(n);
}

TEST_F(BrelanHrcNodeTest, ListsKeepDuplicatesInOrderAndCopiesOwnTheirLists) {
  BrelanHrcNode_ptr n = BrelanHrcNode_create(env);
  node_ptr events = op(BRELAN_EVENT, NodeMgr_cons(nodes, atom("e"), Nil));
  BrelanHrcNode_set_event_var(n, events);
  for (const HybridList& l : kLists) {
    l.add(n, atom("a"));
    l.add(n, atom("b"));
    // The second "a" shows that adding neither drops a duplicate nor sorts: the list must read a,
    // b, a.
    l.add(n, atom("a"));
    EXPECT_EQ(elements(l.get(n)), (std::vector<node_ptr>{atom("a"), atom("b"), atom("a")})) << l.name;
  }
  BrelanHrcNode_ptr copy = BrelanHrcNode_copy(n);
  // The comparison is by pointer: the copy holds the very same event node, while its lists must be
  // its own.
  EXPECT_EQ(BrelanHrcNode_get_event_var(copy), events);
  for (const HybridList& l : kLists) {
    // Only the copy grows. If the two nodes shared a list, the source would show four elements in
    // the second check below instead of three.
    l.add(copy, atom("c"));
    EXPECT_EQ(elements(l.get(copy)), (std::vector<node_ptr>{atom("a"), atom("b"), atom("a"), atom("c")})) << l.name;
    EXPECT_EQ(elements(l.get(n)), (std::vector<node_ptr>{atom("a"), atom("b"), atom("a")})) << l.name;
  }
  // Destroying the copy leaves the source's lists whole.
  BrelanHrcNode_destroy(copy);
  for (const HybridList& l : kLists) EXPECT_EQ(elements(l.get(n)).size(), 3u) << l.name;
  // A replaced list goes; the node takes the new one.
  for (const HybridList& l : kLists) {
    Olist_ptr fresh = Olist_create();
    Olist_append(fresh, atom("z"));
    l.replace(n, fresh);
    EXPECT_EQ(elements(l.get(n)), std::vector<node_ptr>{atom("z")}) << l.name;
  }
  BrelanHrcNode_replace_event_var(n, Nil);
  EXPECT_EQ(BrelanHrcNode_get_event_var(n), Nil);
  BrelanHrcNode_destroy(n);
}

TEST_F(BrelanHrcNodeTest, ProcessesAreTheChildrenOfMain) {
  BrelanHrcNode_ptr main = BrelanHrcNode_create(env);
  BrelanHrcNode_ptr proc = BrelanHrcNode_create(env);
  BrelanHrcNode_ptr sub = BrelanHrcNode_create(env);
  // Each link takes two calls, one per direction: the parent set on the child, and the child
  // entered in the parent's list.
  HrcNode_set_parent(HRC_NODE(proc), HRC_NODE(main));
  HrcNode_add_child_hrc_node(HRC_NODE(main), HRC_NODE(proc));
  HrcNode_set_parent(HRC_NODE(sub), HRC_NODE(proc));
  HrcNode_add_child_hrc_node(HRC_NODE(proc), HRC_NODE(sub));
  EXPECT_TRUE(BrelanHrcNode_is_main(main));
  EXPECT_FALSE(BrelanHrcNode_is_proc(main));
  EXPECT_TRUE(BrelanHrcNode_is_proc(proc));
  EXPECT_FALSE(BrelanHrcNode_is_main(proc));
  // Having a parent is not enough to be a process. The parent must itself be main, so a node two
  // levels down is neither.
  EXPECT_FALSE(BrelanHrcNode_is_proc(sub));
  // This one call releases all three nodes, so proc and sub must not be destroyed on their own.
  BrelanHrcNode_destroy_recur(main);
}

// Random trees with random lists: a recursive copy holds the same
// elements in lists of its own; growing and destroying it leaves the
// source as it was.
TEST_F(BrelanHrcNodeTest, RandomTreesCopyAndDestroyRecursively) {
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_BRELAN_HRC_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})) {
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, so n must be at least 1: with 0 the remainder is undefined.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<BrelanHrcNode_ptr> all;
    auto fill = [&](BrelanHrcNode_ptr n) {
      for (const HybridList& l : kLists) {
        // The count is drawn once, 0 to 3, and the values come from 0 to 4, so empty lists and
        // repeated elements both turn up.
        for (int i = pick(4); i > 0; --i) l.add(n, num(pick(5)));
      }
      // Owned cells of the core lists travel along.
      for (int i = pick(3); i > 0; --i) {
        // The snapshots below do not compare these variables. They are here so that copying and
        // destroying a node has core list cells to handle as well.
        HrcNode_add_state_variable(HRC_NODE(n), NodeMgr_cons(nodes, num(100 + i), op(BOOLEAN, Nil)));
      }
      if (pick(2) == 0) BrelanHrcNode_set_event_var(n, op(BRELAN_EVENT, num(pick(3))));
    };
    BrelanHrcNode_ptr root = BrelanHrcNode_create(env);
    fill(root);
    all.push_back(root);
    for (int i = 1 + pick(12); i > 0; --i) {
      // The parent is drawn from the nodes made so far, and the child joins that pool only once
      // linked. Deep and wide trees both occur, and no node can become its own ancestor.
      BrelanHrcNode_ptr parent = all[pick(static_cast<int>(all.size()))];
      BrelanHrcNode_ptr child = BrelanHrcNode_create(env);
      fill(child);
      HrcNode_set_parent(HRC_NODE(child), HRC_NODE(parent));
      HrcNode_add_child_hrc_node(HRC_NODE(parent), HRC_NODE(child));
      all.push_back(child);
    }
    // What each node of the source holds, in a walk of the tree.
    std::vector<std::vector<node_ptr>> before;
    // A std::function because the lambda calls itself by name. Each node adds six entries, its
    // five lists and then its event variable, before its children are walked, so a tree of 3 nodes
    // gives 18. Equal snapshots therefore also need the children in the same order.
    std::function<void(BrelanHrcNode_ptr, std::vector<std::vector<node_ptr>>&)> snapshot =
        [&](BrelanHrcNode_ptr n, std::vector<std::vector<node_ptr>>& out) {
          for (const HybridList& l : kLists) out.push_back(elements(l.get(n)));
          out.push_back({BrelanHrcNode_get_event_var(n)});
          Siter it;
          SLIST_FOREACH(HrcNode_get_child_hrc_nodes(HRC_NODE(n)), it) snapshot(BRELAN_HRC_NODE(Siter_element(it)), out);
        };
    snapshot(root, before);
    // The copy is asked for through the base type, so the comparison also shows that the hybrid
    // lists come along at every level.
    auto* copy = BRELAN_HRC_NODE(HrcNode_recursive_copy(HRC_NODE(root)));
    std::vector<std::vector<node_ptr>> copied;
    snapshot(copy, copied);
    EXPECT_EQ(copied, before) << "seed " << seed;
    // Grow every list of the copy, then destroy it.
    std::function<void(BrelanHrcNode_ptr)> grow = [&](BrelanHrcNode_ptr n) {
      for (const HybridList& l : kLists) l.add(n, atom("extra"));
      Siter it;
      SLIST_FOREACH(HrcNode_get_child_hrc_nodes(HRC_NODE(n)), it) grow(BRELAN_HRC_NODE(Siter_element(it)));
    };
    grow(copy);
    BrelanHrcNode_destroy_recur(copy);
    std::vector<std::vector<node_ptr>> after;
    // Taken only after the copy is gone: a shared list would show "extra" here, and a shared cell
    // would be read after its release.
    snapshot(root, after);
    EXPECT_EQ(after, before) << "seed " << seed;
    BrelanHrcNode_destroy_recur(root);
  }
}

}  // namespace
