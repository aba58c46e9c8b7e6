// Nodes of parametric architectures.
#include "tool/core/param/ParamNodes.h"

node_ptr ParamNodes_create_refinedby_body(NodeMgr_ptr mgr, node_ptr reference, node_ptr bounds,
                                          node_ptr guard) {
  node_ptr left = guard != Nil ? NodeMgr_find_node(mgr, CONS, reference, guard) : reference;
  return NodeMgr_find_node(mgr, TELD_REFINEDBY_BODY, left, bounds);
}
