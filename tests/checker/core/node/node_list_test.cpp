// Cons-list operations.
#include <gtest/gtest.h>

#include <vector>

#include "checker/core/node/node.h"

namespace {

class NodeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mgr = NodeMgr_create(nullptr);
    for (int i = 0; i < 6; ++i) e.push_back(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil));
  }
  void TearDown() override { NodeMgr_destroy(mgr); }

  node_ptr list(std::initializer_list<int> idx) {
    node_ptr l = Nil;
    std::vector<int> v(idx);
    for (auto it = v.rbegin(); it != v.rend(); ++it) l = NodeMgr_cons(mgr, e[*it], l);
    return l;
  }
  std::vector<int> ints(node_ptr l) {
    std::vector<int> out;
    for (; l != Nil; l = cdr(l)) out.push_back(node_get_int(car(l)));
    return out;
  }

  NodeMgr_ptr mgr = nullptr;
  std::vector<node_ptr> e;
};

using V = std::vector<int>;

TEST_F(NodeListTest, QueriesOnListsAndTheEmptyList) {
  node_ptr l = list({0, 1, 2});
  EXPECT_EQ(llength(Nil), 0);
  EXPECT_EQ(llength(l), 3);
  EXPECT_TRUE(is_list_empty(new_list()));
  EXPECT_TRUE(in_list(e[2], l));
  EXPECT_FALSE(in_list(e[3], l));
  EXPECT_EQ(last(l), e[2]);
  EXPECT_TRUE(Node_is_conslist(Nil));
  EXPECT_TRUE(Node_is_conslist(l));
  // A chain whose last right word is not a CONS cell is not a cons list.
  EXPECT_FALSE(Node_is_conslist(NodeMgr_cons(mgr, e[0], e[1])));
  EXPECT_EQ(ints(Node_conslist_add(mgr, l, e[5])), (V{5, 0, 1, 2}));
}

TEST_F(NodeListTest, DestructiveAppendAndReverse) {
  node_ptr l2 = list({3, 4});
  EXPECT_EQ(append(Nil, l2), l2);
  node_ptr l1 = list({0, 1});
  EXPECT_EQ(append(l1, l2), l1);
  EXPECT_EQ(ints(l1), (V{0, 1, 3, 4}));

  node_ptr one = list({5});
  EXPECT_EQ(reverse(one), one);
  EXPECT_EQ(reverse(Nil), Nil);
  node_ptr r = reverse(l1);
  EXPECT_EQ(ints(r), (V{4, 3, 1, 0}));
}

TEST_F(NodeListTest, NonDestructiveOperationsLeaveArgumentsAlone) {
  node_ptr a = list({0, 1, 2, 3, 4});
  node_ptr b = list({5});
  struct Case {
    const char* name;
    node_ptr result;
    V expected;
  } cases[] = {
      {"copy_list", copy_list(mgr, a), {0, 1, 2, 3, 4}},
      {"append_ns", append_ns(mgr, a, b), {0, 1, 2, 3, 4, 5}},
      {"append_ns empty", append_ns(mgr, Nil, b), {5}},
      {"reverse_ns", reverse_ns(mgr, a), {4, 3, 2, 1, 0}},
      {"odd_elements", odd_elements(mgr, a), {0, 2, 4}},
      {"even_elements", even_elements(mgr, a), {1, 3}},
      {"node_subtract", node_subtract(mgr, list({1, 3}), a), {0, 2, 4}},
      {"node_subtract empty set", node_subtract(mgr, Nil, a), {0, 1, 2, 3, 4}},
      {"node_subtract all", node_subtract(mgr, list({4, 3, 2, 1, 0}), a), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ints(c.result), c.expected) << c.name;
  EXPECT_EQ(ints(a), (V{0, 1, 2, 3, 4}));
  EXPECT_EQ(ints(b), (V{5}));
  // A copy is made of new cells.
  node_ptr c = copy_list(mgr, a);
  for (node_ptr x = a, y = c; x != Nil; x = cdr(x), y = cdr(y)) EXPECT_NE(x, y);
  EXPECT_EQ(node_subtract(mgr, a, a), Nil);
}

node_ptr g_mgr_elements[6];
node_ptr next_of(node_ptr n) { return g_mgr_elements[(node_get_int(n) + 1) % 6]; }
node_ptr pick_second(node_ptr, node_ptr b) { return b; }
node_ptr plus_param(node_ptr n, void* p) { return g_mgr_elements[(node_get_int(n) + *static_cast<int*>(p)) % 6]; }
int g_walk_sum = 0;
void add_to_sum(node_ptr n) { g_walk_sum += node_get_int(n); }

TEST_F(NodeListTest, MapsAndWalk) {
  for (int i = 0; i < 6; ++i) g_mgr_elements[i] = e[i];
  node_ptr a = list({0, 1, 2});
  EXPECT_EQ(ints(map(mgr, next_of, a)), (V{1, 2, 3}));
  int two = 2;
  EXPECT_EQ(ints(map_param(mgr, plus_param, a, &two)), (V{2, 3, 4}));
  // The second list may be longer.
  EXPECT_EQ(ints(map2(mgr, pick_second, a, list({5, 4, 3, 2}))), (V{5, 4, 3}));
  g_walk_sum = 0;
  walk(add_to_sum, a);
  EXPECT_EQ(g_walk_sum, 3);
}

TEST_F(NodeListTest, RemoveAndFreeReleaseCells) {
  node_ptr a = list({0, 1, 0, 2});
  node_ptr cells[4];
  int i = 0;
  for (node_ptr c = a; c != Nil; c = cdr(c)) cells[i++] = c;
  node_ptr r = Node_conslist_remove(mgr, a, e[0]);
  EXPECT_EQ(ints(r), (V{1, 2}));
  // Every old cell went back to the free list: the last one is handed out
  // next, and the new list is made of the recycled ones.
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUE, Nil, Nil), cells[3]);
  EXPECT_TRUE(r == cells[0] || r == cells[1] || r == cells[2]);

  node_ptr x = list({3});
  free_list(mgr, x);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUE, Nil, Nil), x);

  node_ptr p = e[1], q = e[2];
  swap_nodes(&p, &q);
  EXPECT_EQ(p, e[2]);
  EXPECT_EQ(q, e[1]);
}

}  // namespace
