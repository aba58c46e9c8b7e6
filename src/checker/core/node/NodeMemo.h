// Keys for walks of expressions as written, which are graphs: abs reads its
// operand three times, xor and <-> each side twice, a DEFINE is read where
// it is used. A walk that keeps what it met under these keys meets each
// sub-expression once per context instead of once per path to it.
#ifndef TELD_CHECKER_CORE_NODE_NODEMEMO_H
#define TELD_CHECKER_CORE_NODE_NODEMEMO_H

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "checker/core/node/node.h"

// A node and the context (or other node) it is read in.
using NodePair = std::pair<node_ptr, node_ptr>;

struct NodePairHash {
  std::size_t operator()(const NodePair& p) const {
    const std::size_t a = std::hash<node_ptr>()(p.first);
    return a ^ (std::hash<node_ptr>()(p.second) + 0x9E3779B97F4A7C15ULL + (a << 6) + (a >> 2));
  }
};

using NodePairSet = std::unordered_set<NodePair, NodePairHash>;
template <typename V>
using NodePairMap = std::unordered_map<NodePair, V, NodePairHash>;

#endif
