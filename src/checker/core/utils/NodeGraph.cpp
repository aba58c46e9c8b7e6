/*
 * Stores each edge twice, in a child table and a parent table, so that both directions can be read
 * with one lookup. Removing nodes only adds them to a separate set, and the queries leave out
 * whatever is in it. A caller orders the nodes by repeating two steps, taking the leaves and
 * marking them removed, until the graph is empty.
 */
#include "checker/core/utils/NodeGraph.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/assoc.h"

struct NodeGraph_TAG {
  hash_ptr children;  // node -> Set of its children
  hash_ptr parents;   // node -> Set of its parents
  // Only a mark: the edge tables stay as they are, so emptying this set brings back the whole
  // graph.
  Set_t removed;
  Set_t nodes;  // every node added, as a parent or a child
};

namespace {

assoc_retval release_set(void*, void* value, void*) {
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ASSOC_DELETE;
}

// Callers pass the result straight to the set functions, so a node without an entry has to read as
// an empty set.
Set_t set_of(hash_ptr table, node_ptr node) { return static_cast<Set_t>(find_assoc(table, node)); }

}  // namespace

NodeGraph_ptr NodeGraph_create() {
  NodeGraph_ptr graph = static_cast<NodeGraph_ptr>(MMalloc(sizeof(NodeGraph_TAG)));
  graph->children = new_assoc();
  graph->parents = new_assoc();
  graph->removed = Set_MakeEmpty();
  graph->nodes = Set_MakeEmpty();
  return graph;
}

void NodeGraph_destroy(NodeGraph_ptr graph) {
  Set_ReleaseSet(graph->removed);
  Set_ReleaseSet(graph->nodes);
  clear_assoc_and_free_entries(graph->children, release_set);
  clear_assoc_and_free_entries(graph->parents, release_set);
  free_assoc(graph->children);
  free_assoc(graph->parents);
  std::free(graph);
}

void NodeGraph_add_children(NodeGraph_ptr graph, node_ptr node, Set_t children) {
  graph->nodes = Set_AddMember(graph->nodes, node);
  Set_Iterator_t it;
  SET_FOREACH(children, it) graph->nodes = Set_AddMember(graph->nodes, Set_GetMember(children, it));

  // Starts from the children already stored, so repeated calls for one node add up.
  Set_t own = set_of(graph->children, node);
  SET_FOREACH(children, it) {
    node_ptr child = static_cast<node_ptr>(Set_GetMember(children, it));
    Set_t parents = set_of(graph->parents, child);
    if (child != node) {
      own = Set_AddMember(own, child);
      parents = Set_AddMember(parents, node);
    }
    // Set_AddMember's result may be a different set from the one passed in, so the table entry is
    // written again.
    insert_assoc(graph->parents, child, parents);
  }
  insert_assoc(graph->children, node, own);
}

void NodeGraph_remove_nodes(NodeGraph_ptr graph, Set_t nodes) { graph->removed = Set_Union(graph->removed, nodes); }

void NodeGraph_clear_removed_nodes(NodeGraph_ptr graph) {
  Set_ReleaseSet(graph->removed);
  graph->removed = Set_MakeEmpty();
}

bool NodeGraph_is_empty(NodeGraph_ptr graph) {
  // Comparing sizes is enough only while the removed nodes are all nodes of the graph.
  return Set_GiveCardinality(graph->nodes) == Set_GiveCardinality(graph->removed);
}

Set_t NodeGraph_get_leaves(NodeGraph_ptr graph) {
  Set_t leaves = Set_MakeEmpty();
  Set_Iterator_t it;
  SET_FOREACH(graph->nodes, it) {
    node_ptr n = static_cast<node_ptr>(Set_GetMember(graph->nodes, it));
    if (Set_IsMember(graph->removed, n)) continue;
    // A node without children qualifies at once. With a -> b -> c, successive rounds give {c}, {b}
    // and {a}. Two nodes that are each other's children never qualify while both remain, so the
    // result can be empty although NodeGraph_is_empty is false.
    if (Set_Contains(graph->removed, set_of(graph->children, n))) {
      leaves = Set_AddMember(leaves, n);
    }
  }
  return leaves;
}

Set_t NodeGraph_get_parents(NodeGraph_ptr graph, node_ptr node) {
  // Working on a copy keeps the stored parent set intact for later calls.
  return Set_Difference(Set_Copy(set_of(graph->parents, node)), graph->removed);
}

void NodeGraph_print(NodeGraph_ptr graph, MasterPrinter_ptr printer, FILE* file) {
  Set_Iterator_t it;
  SET_FOREACH(graph->nodes, it) {
    node_ptr n = static_cast<node_ptr>(Set_GetMember(graph->nodes, it));
    if (Set_IsMember(graph->removed, n)) continue;
    print_node(printer, file, n);
    std::fputs(" ==> ", file);
    Set_t children = Set_Difference(Set_Copy(set_of(graph->children, n)), graph->removed);
    Set_PrintSet(printer, file, children, nullptr, nullptr);
    Set_ReleaseSet(children);
    std::fputc('\n', file);
  }
  std::fputs("Removed nodes are:\n", file);
  Set_PrintSet(printer, file, graph->removed, nullptr, nullptr);
  std::fputc('\n', file);
}
