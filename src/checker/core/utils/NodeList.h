// NodeList: a doubly linked list that also counts how many times each
// element occurs, so membership and occurrence counts cost one table
// lookup. Cells come from a pool shared by all node lists: chunks of 1024
// cells recycled through a free chain, released all at once when the last
// live list is destroyed.
#ifndef TELD_CHECKER_CORE_UTILS_NODELIST_H
#define TELD_CHECKER_CORE_UTILS_NODELIST_H

#include <cstdint>

#include <cstdio>

#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fwd.h"

struct ListIter_TAG {
  ListIter_TAG* prev;  // null for the first cell
  ListIter_TAG* next;  // null for the last cell
  void* element;
};
// A position: a cell, or null past the end of every list.
typedef ListIter_TAG* ListIter;
typedef ListIter ListIter_ptr;

typedef struct NodeList_TAG* NodeList_ptr;

// Callbacks.
typedef bool (*NodeList_foreach_fn)(NodeList_ptr list, ListIter iter, void* arg);
typedef bool (*NodeList_pred_arg_fn)(void* element, void* arg);
typedef bool (*NodeList_pred_fn)(void* element);
typedef void* (*NodeList_map_fn)(void* element);
typedef int (*NodeList_compare_fn)(const void* a, const void* b);

NodeList_ptr NodeList_create();
NodeList_ptr NodeList_create_from_element(void* element);
// The car of every cell of a cons list, in order; the cons list is untouched.
NodeList_ptr NodeList_create_from_list(node_ptr list);
NodeList_ptr NodeList_copy(NodeList_ptr list);
void NodeList_destroy(NodeList_ptr list);
void NodeList_append(NodeList_ptr list, void* element);
void NodeList_prepend(NodeList_ptr list, void* element);
// iter must not be the end.
void NodeList_insert_after(NodeList_ptr list, ListIter iter, void* element);
// Appends when iter is the end.
void NodeList_insert_before(NodeList_ptr list, ListIter iter, void* element);
// Unlinks the cell and returns its element; iter is invalid afterwards.
void* NodeList_remove_elem_at(NodeList_ptr list, ListIter iter);
// Removes the cells whose element occurs in other; with fn, calls
// fn(element, arg) after each removal and stops once it returns false.
// Returns how many cells were removed.
int NodeList_remove_elems(NodeList_ptr list, NodeList_ptr other, NodeList_pred_arg_fn fn, void* arg);
int NodeList_get_length(NodeList_ptr list);
bool NodeList_is_empty(NodeList_ptr list);
bool NodeList_belongs_to(NodeList_ptr list, void* element);
int NodeList_count_elem(NodeList_ptr list, void* element);
void NodeList_reverse(NodeList_ptr list);
void NodeList_concat(NodeList_ptr list, NodeList_ptr other);
void NodeList_concat_unique(NodeList_ptr list, NodeList_ptr other);
ListIter NodeList_get_first_iter(NodeList_ptr list);
ListIter NodeList_get_last_iter(NodeList_ptr list);
void* NodeList_get_elem_at(NodeList_ptr list, ListIter iter);
// Calls fn on the cells from the first until it returns false; returns the
// number of calls.
int NodeList_foreach(NodeList_ptr list, NodeList_foreach_fn fn, void* arg);
// With pred: the first cell whose element satisfies pred(element, arg);
// without: the first cell holding arg. The end when there is none.
ListIter NodeList_search(NodeList_ptr list, NodeList_pred_arg_fn pred, void* arg);
NodeList_ptr NodeList_map(NodeList_ptr list, NodeList_map_fn fn);
NodeList_ptr NodeList_filter(NodeList_ptr list, NodeList_pred_fn pred);
// Sorts with qsort: cmp receives the addresses of two element slots.
void NodeList_sort(NodeList_ptr list, NodeList_compare_fn cmp);
// Prints every element (a node) through printer, each followed by a blank.
void NodeList_print_nodes(NodeList_ptr list, MasterPrinter_ptr printer, FILE* file);

ListIter ListIter_get_next(ListIter iter);
bool ListIter_is_end(ListIter iter);
ListIter ListIter_get_end();

// Self-check of sorting: five small lists, sorted and printed on standard
// output between "BEGIN TEST 001" and "END TEST 001".
void NodeList_test();

#define NODE_LIST_FOREACH(list, iter) \
  for ((iter) = NodeList_get_first_iter(list); !ListIter_is_end(iter); (iter) = ListIter_get_next(iter))

#endif
