// NodeSlotMap against a reference map: insertions, look-ups and removals
// (which shift the entries after a hole back) over nodes made in order, as
// the symbol tables of a large model use it.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/node.h"

namespace {

TEST(NodeSlotMap, AgreesWithAReferenceMapThroughRemovals) {
  NodeMgr_ptr mgr = NodeMgr_create(nullptr);
  std::vector<node_ptr> nodes;
  for (int i = 0; i < 20000; ++i) nodes.push_back(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil));
  NodeSlotMap<int> map;
  std::unordered_map<node_ptr, int> reference;
  std::mt19937 random(7);
  for (int step = 0; step < 200000; ++step) {
    node_ptr key = nodes[random() % nodes.size()];
    switch (random() % 3) {
      case 0:
        map[key] = step;
        reference[key] = step;
        break;
      case 1:
        ASSERT_EQ(map.erase(key), reference.erase(key) == 1) << step;
        break;
      default: {
        const int* value = map.find(key);
        auto it = reference.find(key);
        ASSERT_EQ(value != nullptr, it != reference.end()) << step;
        if (value != nullptr) {
          ASSERT_EQ(*value, it->second) << step;
        }
      }
    }
    ASSERT_EQ(map.size(), reference.size()) << step;
  }
  // Every key still there is found, every other one is not.
  for (node_ptr key : nodes) {
    auto it = reference.find(key);
    ASSERT_EQ(map.contains(key), it != reference.end());
    if (it != reference.end()) {
      ASSERT_EQ(*map.find(key), it->second);
    }
  }
  NodeMgr_destroy(mgr);
}

TEST(NodeSlotMap, ReserveKeepsEntriesAndEmptyMapAnswersNothing) {
  NodeMgr_ptr mgr = NodeMgr_create(nullptr);
  NodeSlotMap<unsigned> map;
  node_ptr a = NodeMgr_find_node(mgr, TRUE, Nil, Nil);
  node_ptr b = NodeMgr_find_node(mgr, FALSE, Nil, Nil);
  EXPECT_EQ(map.find(a), nullptr);
  EXPECT_FALSE(map.erase(a));
  map[a] = 1;
  map.reserve(100000);
  map[b] = 2;
  EXPECT_EQ(*map.find(a), 1u);
  EXPECT_EQ(*map.find(b), 2u);
  EXPECT_EQ(map.size(), 2u);
  NodeMgr_destroy(mgr);
}

}  // namespace
