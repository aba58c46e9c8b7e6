// Nodes of parametric architectures: the body of a refinement item with
// its guard and iteration bounds.
#ifndef TELD_TOOL_CORE_PARAM_PARAMNODES_H
#define TELD_TOOL_CORE_PARAM_PARAMNODES_H

#include "checker/core/node/node.h"

// The hash-consed TELD_REFINEDBY_BODY node: its left child is the contract
// reference, or CONS(reference, guard) when a guard is given; its right
// child is the iteration bound(s) (null when none).
node_ptr ParamNodes_create_refinedby_body(NodeMgr_ptr mgr, node_ptr reference, node_ptr bounds,
                                          node_ptr guard);

#endif
