// Exact arithmetic builders over the expression manager.
#include "hybrid/core/utils/brelan_exact.h"

#include <cstdint>
#include <limits>

namespace {

// The Nil test comes first because node_get_type reads the node it is given.
bool is_int(node_ptr n) { return n != Nil && node_get_type(n) == NUMBER; }

bool fits(std::int64_t v) { return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(); }

}  // namespace

// The sum is formed in 64 bits, where two ints cannot overflow: 2147483647 + 1 gives 2147483648,
// fails fits and stays a PLUS node over both constants.
node_ptr brelan_exact_plus(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  if (is_int(a) && is_int(b) && !fits(std::int64_t{node_get_int(a)} + node_get_int(b))) {
    return NodeMgr_find_node(nodes, PLUS, a, b);
  }
  return ExprMgr_plus(exprs, a, b);
}

node_ptr brelan_exact_minus(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  if (is_int(a) && is_int(b) && !fits(std::int64_t{node_get_int(a)} - node_get_int(b))) {
    return NodeMgr_find_node(nodes, MINUS, a, b);
  }
  // A constant b of -2147483648 does not get here with a zero a, as 0 - b has already failed the
  // range test above.
  if (is_int(a) && node_get_int(a) == 0) return brelan_exact_unary_minus(exprs, nodes, b);
  return ExprMgr_minus(exprs, a, b);
}

node_ptr brelan_exact_times(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  if (is_int(a) && is_int(b) && !fits(std::int64_t{node_get_int(a)} * node_get_int(b))) {
    return NodeMgr_find_node(nodes, TIMES, a, b);
  }
  return ExprMgr_times(exprs, a, b);
}

// The smallest int is the only one whose negation, 2147483648, does not fit, so it is kept as a
// UMINUS node.
node_ptr brelan_exact_unary_minus(ExprMgr_ptr exprs, NodeMgr_ptr nodes, node_ptr a) {
  if (is_int(a) && node_get_int(a) == std::numeric_limits<int>::min()) return NodeMgr_find_node(nodes, UMINUS, a, Nil);
  return ExprMgr_unary_minus(exprs, a);
}
