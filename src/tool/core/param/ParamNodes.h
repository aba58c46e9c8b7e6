// Nodes of parametric architectures: the body of a refinement item with
// its guard and iteration bounds, and the shape check of a bound.
#ifndef TELD_TOOL_CORE_PARAM_PARAMNODES_H
#define TELD_TOOL_CORE_PARAM_PARAMNODES_H

#include "checker/core/node/node.h"

// The hash-consed TELD_REFINEDBY_BODY node: its left child is the contract
// reference, or CONS(reference, guard) when a guard is given; its right
// child is the iteration bound(s) (null when none).
node_ptr ParamNodes_create_refinedby_body(NodeMgr_ptr mgr, node_ptr reference, node_ptr bounds,
                                          node_ptr guard);

// Whether bound has the shape of an iteration bound: CONS of a lower
// comparison (lower bound, index variable) and an upper comparison (index
// variable, upper bound), each a strict or non-strict less-than over the
// same index variable. Only reads the node.
bool ParamNodes_check_cons_iteration_bound_instance(node_ptr bound);

#endif
