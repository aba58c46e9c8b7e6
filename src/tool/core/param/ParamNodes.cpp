// Nodes of parametric architectures.
#include "tool/core/param/ParamNodes.h"

// Builds the body node of a refinement item and tests whether a node is a well-formed iteration
// bound. Without a guard the reference is stored bare.
node_ptr ParamNodes_create_refinedby_body(NodeMgr_ptr mgr, node_ptr reference, node_ptr bounds,
                                          node_ptr guard) {
  node_ptr left = guard != Nil ? NodeMgr_find_node(mgr, CONS, reference, guard) : reference;
  return NodeMgr_find_node(mgr, TELD_REFINEDBY_BODY, left, bounds);
}

namespace {

bool is_less_than(node_ptr n) { return n != Nil && (node_get_type(n) == LT || node_get_type(n) == LE); }

bool same_index(node_ptr a, node_ptr b) {
  return a != Nil && b != Nil && node_get_type(a) == ATOM && node_get_type(b) == ATOM && car(a) == car(b);
}

}  // namespace

bool ParamNodes_check_cons_iteration_bound_instance(node_ptr bound) {
  if (bound == Nil || node_get_type(bound) != CONS) return false;
  node_ptr lower = car(bound);
  node_ptr upper = cdr(bound);
  // The order matters: both comparisons are known to be non-null before their children are read.
  // The pair 0 <= i, i < n passes; 0 <= i, j < n fails on the index.
  return is_less_than(lower) && is_less_than(upper) && car(lower) != Nil && cdr(upper) != Nil &&
         same_index(cdr(lower), car(upper));
}
