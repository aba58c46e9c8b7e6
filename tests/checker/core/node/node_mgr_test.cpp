// Hash-consing, fresh nodes, record reuse and table growth of NodeMgr, and
// a manager that cannot have its table.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "bdd/util.h"
#include "checker/core/node/NodePrefetch.h"
#include "checker/core/node/node.h"
#include "teld_test_alloc_limit.h"

namespace {

class NodeMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { mgr = NodeMgr_create(nullptr); }
  void TearDown() override { NodeMgr_destroy(mgr); }
  NodeMgr_ptr mgr = nullptr;
};

TEST_F(NodeMgrTest, EqualKindAndChildrenGiveOnePointer) {
  node_ptr t1 = NodeMgr_find_node(mgr, TRUE, Nil, Nil);
  node_ptr t2 = NodeMgr_find_node(mgr, TRUE, Nil, Nil);
  node_ptr f = NodeMgr_find_node(mgr, FALSE, Nil, Nil);
  EXPECT_EQ(t1, t2);
  EXPECT_NE(t1, f);

  node_ptr a = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(1), Nil);
  node_ptr b = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(2), Nil);
  node_ptr and1 = NodeMgr_find_node(mgr, AND, a, b);
  node_ptr and2 = NodeMgr_find_node(mgr, AND, NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(1), Nil),
                                    NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(2), Nil));
  EXPECT_EQ(and1, and2);
  // Children are compared in order.
  EXPECT_NE(and1, NodeMgr_find_node(mgr, AND, b, a));
  EXPECT_EQ(NodeMgr_get_hashed(mgr), 6u);
  EXPECT_EQ(car(and1), a);
  EXPECT_EQ(cdr(and1), b);
  EXPECT_EQ(node_get_type(and1), AND);
}

// Interned arrays belong to their manager: one address per content within
// it, separate copies in another manager (freed with it: LeakSanitizer
// checks), so a node hash-consed on a block's address never outlives it.
TEST_F(NodeMgrTest, InternedBlocksAreSharedByContentWithinOneManager) {
  node_ptr a = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(1), Nil);
  node_ptr b = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(2), Nil);
  const node_ptr ab[] = {a, b};
  const node_ptr ba[] = {b, a};
  const node_ptr* p1 = NodeMgr_intern_block(mgr, ab, 2);
  EXPECT_EQ(NodeMgr_intern_block(mgr, std::vector<node_ptr>{a, b}.data(), 2), p1);
  EXPECT_NE(NodeMgr_intern_block(mgr, ba, 2), p1);
  EXPECT_NE(NodeMgr_intern_block(mgr, ab, 1), p1);
  EXPECT_EQ(p1[0], a);
  EXPECT_EQ(p1[1], b);
  NodeMgr_ptr other = NodeMgr_create(nullptr);
  EXPECT_NE(NodeMgr_intern_block(other, ab, 2), p1);
  NodeMgr_destroy(other);
}

TEST_F(NodeMgrTest, ChildrenDifferingOnlyAboveLow32BitsAreDistinct) {
  // The hash sees only the low 32 bits; the comparison must use full words.
  node_ptr lo = NodeMgr_find_node(mgr, NUMBER, NODE_PTR(uintptr_t{0x1}), Nil);
  node_ptr hi = NodeMgr_find_node(mgr, NUMBER, NODE_PTR(uintptr_t{0x100000001}), Nil);
  EXPECT_NE(lo, hi);
  EXPECT_EQ(lo, NodeMgr_find_node(mgr, NUMBER, NODE_PTR(uintptr_t{0x1}), Nil));
  EXPECT_EQ(hi, NodeMgr_find_node(mgr, NUMBER, NODE_PTR(uintptr_t{0x100000001}), Nil));
}

TEST_F(NodeMgrTest, FreshNodesAreNotSharedAndFindAtomGivesTheFoundOne) {
  node_ptr found = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(7), Nil);
  node_ptr fresh = NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(7), Nil);
  node_ptr fresh2 = NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(7), Nil);
  EXPECT_NE(fresh, found);
  EXPECT_NE(fresh, fresh2);
  EXPECT_EQ(NodeMgr_find_atom(mgr, fresh), found);
  EXPECT_EQ(NodeMgr_find_atom(mgr, Nil), Nil);
  EXPECT_EQ(NodeMgr_get_hashed(mgr), 1u);
  EXPECT_EQ(NodeMgr_get_allocated(mgr), 3u);
}

TEST_F(NodeMgrTest, ReleasingFreshReusesRecordAndFoundStaysUsable) {
  node_ptr found = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(3), Nil);
  NodeMgr_free_node(mgr, found);
  node_ptr other = NodeMgr_new_node(mgr, TRUE, Nil, Nil);
  EXPECT_NE(other, found);
  EXPECT_EQ(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(3), Nil), found);
  EXPECT_EQ(node_get_int(found), 3);

  // A fresh node equal to a found one is still released.
  node_ptr fresh = NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(3), Nil);
  NodeMgr_free_node(mgr, fresh);
  EXPECT_EQ(NodeMgr_new_node(mgr, FALSE, Nil, Nil), fresh);
  EXPECT_EQ(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(3), Nil), found);
}

TEST_F(NodeMgrTest, RecordsComeFromChunksOf1022) {
  EXPECT_EQ(NodeMgr_get_memory(mgr), 0u);
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 1022; ++i) nodes.push_back(NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(i), Nil));
  EXPECT_EQ(NodeMgr_get_memory(mgr), 40920u);
  // Records of one chunk are handed out in address order.
  for (int i = 1; i < 1022; ++i) EXPECT_EQ(nodes[i], nodes[i - 1] + 1);
  NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(-1), Nil);
  EXPECT_EQ(NodeMgr_get_memory(mgr), 81840u);
  EXPECT_EQ(NodeMgr_get_allocated(mgr), 1023u);
}

// Released records come back last released first, and only then does the
// chunk go on where it stopped: the order of the records, and so of every
// table keyed by node address, does not depend on when a chunk's slots are
// first written.
TEST_F(NodeMgrTest, ReleasedRecordsComeBackBeforeTheChunksNextSlots) {
  node_ptr a = NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(1), Nil);
  node_ptr b = NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(2), Nil);
  node_ptr c = NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(3), Nil);
  ASSERT_EQ(b, a + 1);
  ASSERT_EQ(c, b + 1);
  NodeMgr_free_node(mgr, a);
  NodeMgr_free_node(mgr, c);
  EXPECT_EQ(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(4), Nil), c);
  EXPECT_EQ(NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(5), Nil), a);
  EXPECT_EQ(NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(6), Nil), c + 1);
  // Across a chunk's end: the next chunk starts after its link slot.
  std::vector<node_ptr> rest;
  for (int i = 0; i < 1022 - 4; ++i) rest.push_back(NodeMgr_new_node(mgr, TRUE, Nil, Nil));
  EXPECT_EQ(rest.back(), a + 1021);
  EXPECT_EQ(NodeMgr_get_memory(mgr), 40920u);
  NodeMgr_free_node(mgr, rest[5]);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUE, Nil, Nil), rest[5]);
  node_ptr next = NodeMgr_new_node(mgr, TRUE, Nil, Nil);
  EXPECT_EQ(NodeMgr_get_memory(mgr), 81840u);
  EXPECT_EQ(NodeMgr_new_node(mgr, TRUE, Nil, Nil), next + 1);
}

// A hint makes no node.
TEST_F(NodeMgrTest, PrefetchHintMakesNoNode) {
  node_ptr a = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(1), Nil);
  NodeMgr_prefetch_find(mgr, NOT, a, Nil);
  EXPECT_EQ(NodeMgr_get_hashed(mgr), 1u);
  EXPECT_EQ(NodeMgr_get_allocated(mgr), 1u);
  EXPECT_EQ(node_get_type(NodeMgr_find_node(mgr, NOT, a, Nil)), NOT);
}

TEST_F(NodeMgrTest, TableGrowsAboveLoadAndKeepsEveryNode) {
  EXPECT_EQ(NodeMgr_get_size(mgr), 49157u);
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 41784; ++i) nodes.push_back(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil));
  EXPECT_EQ(NodeMgr_get_size(mgr), 49157u);
  // The next call, even a hit, grows the table first.
  EXPECT_EQ(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(0), Nil), nodes[0]);
  EXPECT_EQ(NodeMgr_get_size(mgr), 98317u);
  for (int i = 0; i < 41784; ++i) {
    ASSERT_EQ(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil), nodes[i]) << i;
  }
  EXPECT_EQ(NodeMgr_get_hashed(mgr), 41784u);
  // Enough for two more growths.
  for (int i = 0; i < 200000; ++i) NodeMgr_find_node(mgr, AND, nodes[i % 41784], NODE_FROM_INT(i));
  EXPECT_EQ(NodeMgr_get_size(mgr), 393241u);
  for (int i = 0; i < 200000; i += 997) {
    node_ptr n = NodeMgr_find_node(mgr, AND, nodes[i % 41784], NODE_FROM_INT(i));
    EXPECT_EQ(car(n), nodes[i % 41784]);
    EXPECT_EQ(NODE_TO_INT(cdr(n)), i);
  }
  EXPECT_EQ(NodeMgr_get_hashed(mgr), 241784u);
}

TEST_F(NodeMgrTest, FoundMarkFollowsTheRecordThroughReuse) {
  node_ptr found = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(5), Nil);
  node_ptr fresh = NodeMgr_new_node(mgr, NUMBER, NODE_FROM_INT(5), Nil);
  EXPECT_TRUE(node_is_found(found));
  EXPECT_FALSE(node_is_found(fresh));
  // A released fresh record that comes back as a found node is marked, and
  // the other way round.
  NodeMgr_free_node(mgr, fresh);
  node_ptr again = NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(6), Nil);
  EXPECT_EQ(again, fresh);
  EXPECT_TRUE(node_is_found(again));
  node_ptr cell = NodeMgr_new_node(mgr, CONS, found, Nil);
  NodeMgr_free_node(mgr, cell);
  EXPECT_FALSE(node_is_found(NodeMgr_new_node(mgr, CONS, again, Nil)));
  // A found node is never released, so its record is never handed out.
  NodeMgr_free_node(mgr, found);
  EXPECT_NE(NodeMgr_new_node(mgr, TRUE, Nil, Nil), found);
  EXPECT_EQ(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(5), Nil), found);
}

TEST_F(NodeMgrTest, ReserveGrowsOnceAndKeepsEveryNode) {
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 1000; ++i) nodes.push_back(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil));
  NodeMgr_reserve(mgr, 0);
  EXPECT_EQ(NodeMgr_get_size(mgr), 49157u);
  // 1,000 + 300,000 nodes at a load of at most 0.85 need 393,241 buckets.
  NodeMgr_reserve(mgr, 300000);
  EXPECT_EQ(NodeMgr_get_size(mgr), 393241u);
  for (int i = 0; i < 300000; ++i) NodeMgr_find_node(mgr, AND, nodes[i % 1000], NODE_FROM_INT(i));
  EXPECT_EQ(NodeMgr_get_size(mgr), 393241u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil), nodes[i]) << i;
  NodeMgr_reserve(mgr, 1000);
  EXPECT_EQ(NodeMgr_get_size(mgr), 393241u);
  EXPECT_EQ(NodeMgr_get_hashed(mgr), 301000u);
}

TEST_F(NodeMgrTest, HitsInOneChainKeepFindingTheirNodes) {
  // Kinds 101 and 103 with right words 0 and -1 land in one bucket
  // (2 * -1 + 103 == 0 + 101); repeated hits reorder the chain.
  std::vector<node_ptr> chain;
  for (int k = 0; k < 8; ++k) {
    chain.push_back(NodeMgr_find_node(mgr, 101 + 2 * k, Nil, NODE_FROM_INT(-k)));
  }
  for (int round = 0; round < 5; ++round) {
    for (int k = 7; k >= 0; --k) {
      ASSERT_EQ(NodeMgr_find_node(mgr, 101 + 2 * k, Nil, NODE_FROM_INT(-k)), chain[k]);
    }
  }
  EXPECT_EQ(NodeMgr_get_hashed(mgr), 8u);
}

TEST_F(NodeMgrTest, LinesComeFromTheLexerCounterOrTheCaller) {
  const int saved = marvo_yylineno;
  marvo_yylineno = 12;
  node_ptr found = NodeMgr_find_node(mgr, SELF, Nil, Nil);
  node_ptr fresh = NodeMgr_new_node(mgr, SELF, Nil, Nil);
  node_ptr lined = NodeMgr_new_lined_node(mgr, SELF, Nil, Nil, 99);
  marvo_yylineno = 40;
  EXPECT_EQ(NodeMgr_find_node(mgr, SELF, Nil, Nil), found);
  EXPECT_EQ(node_get_lineno(found), 12);
  EXPECT_EQ(node_get_lineno(fresh), 12);
  EXPECT_EQ(node_get_lineno(lined), 99);
  EXPECT_EQ(found->spare, nullptr);
  marvo_yylineno = saved;
}

TEST_F(NodeMgrTest, TypeNodesAndKindPredicates) {
  EXPECT_EQ(Node_find_boolean_type(mgr), NodeMgr_find_node(mgr, BOOLEAN, Nil, Nil));
  EXPECT_EQ(node_get_type(Node_find_integer_type(mgr)), INT);
  EXPECT_EQ(node_get_type(Node_find_real_type(mgr)), REAL);
  EXPECT_EQ(node_get_type(Node_find_clock_type(mgr)), CLOCK);
  EXPECT_EQ(Node_find_error_type(mgr), Nil);

  auto k = [&](int kind) { return NodeMgr_find_node(mgr, kind, Nil, Nil); };
  for (int kind : {TRIGGERED, RELEASES, MINU, MAXU, AND, NOT}) EXPECT_FALSE(Node_is_temporal_op(k(kind))) << kind;
  for (int kind : {BOUNDED_U, BOUNDED_S, EU, ABU, OP_NEXT, OP_ONCE, AG})
    EXPECT_TRUE(Node_is_temporal_op(k(kind))) << kind;
  for (int kind : {ARRAY, ATOM, DOT, BIT}) EXPECT_TRUE(Node_is_symbol(k(kind)));
  EXPECT_FALSE(Node_is_symbol(k(CONTEXT)));
  for (int kind : {EQUAL, NOTEQUAL, LT, GT, LE, GE}) EXPECT_TRUE(Node_is_relation(k(kind)));
  EXPECT_FALSE(Node_is_relation(k(SETIN)));
  for (int kind : {FAILURE, FALSE, TRUE, NUMBER, NUMBER_SIGNED_WORD, NUMBER_EXP, TIME}) {
    EXPECT_TRUE(node_is_leaf(k(kind))) << kind;
  }
  EXPECT_FALSE(node_is_leaf(k(ATOM)));
  EXPECT_TRUE(node_is_failure(k(FAILURE)));
  EXPECT_STREQ(node_kind_name(AND), "AND");
  EXPECT_STREQ(node_kind_name(Y_TILDE), "Y_TILDE");
  EXPECT_EQ(node_kind_name(131), nullptr);
  EXPECT_EQ(node_kind_name(268), nullptr);
}

// A bucket array that cannot be had is out of memory as any allocation is:
// the checked allocator's hook hears of it with the array's size (and ends
// the command or the process, never with a request to report a bug), and
// nothing of the manager has been taken yet.
TEST(NodeMgrOutOfMemory, NoBucketArrayGoesToTheAllocatorsHook) {
  static std::size_t asked = 0;
  struct HookBack {
    MMOutOfMemoryHook saved = MMoutOfMemory;
    ~HookBack() { MMoutOfMemory = saved; }
  } hook_back;
  MMoutOfMemory = [](std::size_t size) {
    asked = size;
    throw std::bad_alloc();
  };
  AllocationLimit limit(64 * 1024);
  EXPECT_THROW(NodeMgr_create(nullptr), std::bad_alloc);
  EXPECT_EQ(asked, 49157 * sizeof(node_ptr));
}

}  // namespace
