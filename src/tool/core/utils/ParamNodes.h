// Nodes of parametric architectures: the body of a refinement item with
// its guard and iteration bounds, the shape checks of parametric nodes and
// the printed head of a parametric contract.
#ifndef TELD_TOOL_CORE_UTILS_PARAMNODES_H
#define TELD_TOOL_CORE_UTILS_PARAMNODES_H

#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"

// The hash-consed TELD_REFINEDBY_BODY node: its left child is the contract
// reference, or CONS(reference, guard) when a guard is given; its right
// child is the iteration bound(s) (null when none).
node_ptr ParamNodes_create_refinedby_body(NodeMgr_ptr mgr, node_ptr reference, node_ptr bounds, node_ptr guard);

// The hash-consed TELD_GUARDED_DECL node of a port declaration and its
// condition.
node_ptr ParamNodes_create_param_port(NodeMgr_ptr mgr, node_ptr decl, node_ptr condition);

// The index variable when bound has the shape of an iteration bound: CONS
// of a lower comparison (lower bound, index variable) and an upper
// comparison (index variable, upper bound), each a strict or non-strict
// less-than over the same index variable; else null. Only reads the node.
node_ptr ParamNodes_check_cons_iteration_bound_instance(node_ptr bound);

// The element of a refinement body and its guard (null when unguarded):
// the head is the element, or CONS(element, guard).
void ParamNodes_split_refinedby_body(node_ptr body, node_ptr* element, node_ptr* guard);
// The iteration bounds of a refinement body: its one bound, or each bound
// of a for-clause holding a list of them; none for a body without bounds.
std::vector<node_ptr> ParamNodes_get_refinedby_body_bounds(node_ptr bounds);
// The shape checks below only walk the node along the expected shape.
// A parametric contract header: CONS(id, CONS(CONS(index, guard), bound)).
void ParamNodes_check_param_contract_header_instance(node_ptr header);
// An iterative formula (count, big_or, big_and): the index variable of its
// bound.
node_ptr ParamNodes_check_iterative_node_instance(node_ptr formula);
// A refinement body: the index variable of its bound, null without one.
node_ptr ParamNodes_check_param_refinedby_body_instance(node_ptr body);
// A parametric port (decl if (g)): the port declaration.
node_ptr ParamNodes_check_param_port_instance(node_ptr port);

// "CONTRACT " and the id; for an indexed head " [i] (forall i, BOUND)";
// for a guard other than TRUE " if (g)". No line end.
void ParamNodes_print_param_contract_head(MarvoEnv_ptr env, node_ptr header, MasterPrinter_ptr printer,
                                          std::FILE* file);

#endif
