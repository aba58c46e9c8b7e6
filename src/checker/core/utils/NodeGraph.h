// NodeGraph: a dependency graph of nodes with child and parent sets and a
// set of removed nodes. The current leaves (nodes whose children are all
// removed) can be taken, marked removed, and taken again until the graph is
// empty, which orders the nodes by their dependencies.
#ifndef TELD_CHECKER_CORE_UTILS_NODEGRAPH_H
#define TELD_CHECKER_CORE_UTILS_NODEGRAPH_H

#include "checker/core/set/set.h"

typedef struct NodeGraph_TAG* NodeGraph_ptr;

NodeGraph_ptr NodeGraph_create();
void NodeGraph_destroy(NodeGraph_ptr graph);
// Records node as a parent of every member of children (a node is never
// its own child or parent).
void NodeGraph_add_children(NodeGraph_ptr graph, node_ptr node, Set_t children);
void NodeGraph_remove_nodes(NodeGraph_ptr graph, Set_t nodes);
void NodeGraph_clear_removed_nodes(NodeGraph_ptr graph);
bool NodeGraph_is_empty(NodeGraph_ptr graph);
// New sets, owned by the caller.
Set_t NodeGraph_get_leaves(NodeGraph_ptr graph);
Set_t NodeGraph_get_parents(NodeGraph_ptr graph, node_ptr node);
// Every node not removed with " ==> " and its children less the removed
// nodes, one per line, then "Removed nodes are:" and the removed set.
void NodeGraph_print(NodeGraph_ptr graph, MasterPrinter_ptr printer, FILE* file);

#endif
