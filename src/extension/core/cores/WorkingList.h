// The pool of sub-formulas still to be tried by core extraction; its
// picking policy decides the order of the search.
#ifndef TELD_EXTENSION_CORE_CORES_WORKINGLIST_H
#define TELD_EXTENSION_CORE_CORES_WORKINGLIST_H

#include <cstdio>

#include "checker/core/utils/assoc.h"
#include "extension/core/cores/Cnode.h"

typedef struct WorkingList_TAG* WorkingList_ptr;
typedef struct WorkingListIter_TAG* WorkingListIter_ptr;

// Policies: 1 last added first, 2 first added first, 3 smallest subtree
// first, 4 largest subtree first (first added first among equal sizes).
// Any other policy prints "Invalid picking policy" and ends the process
// with the internal-error status.
WorkingList_ptr WorkingList_create(int policy);
// Frees the store, not the nodes.
void WorkingList_destroy(WorkingList_ptr self);
void WorkingList_add(WorkingList_ptr self, Cnode_ptr node);
// Deletes the first occurrence of node; whether it was there.
bool WorkingList_remove(WorkingList_ptr self, Cnode_ptr node);
// Removes and returns the node the policy picks; null when empty.
Cnode_ptr WorkingList_choose(WorkingList_ptr self);
bool WorkingList_is_empty(const WorkingList_ptr self);
int WorkingList_get_size(const WorkingList_ptr self);
// True only when new_node took old_node's place.
bool WorkingList_replace(WorkingList_ptr self, Cnode_ptr old_node, Cnode_ptr new_node);
// Replaces by an association old -> new; the number of in-place
// replacements.
int WorkingList_replace_all(WorkingList_ptr self, hash_ptr replacements);

// Elements in list order, or by size from the smallest, each bucket in order.
WorkingListIter_ptr WorkingList_iter_create(WorkingList_ptr self);
void WorkingList_iter_next(WorkingListIter_ptr iter);
bool WorkingList_iter_is_valid(const WorkingListIter_ptr iter);
Cnode_ptr WorkingList_iter_get_value(const WorkingListIter_ptr iter);
void WorkingList_iter_destroy(WorkingListIter_ptr iter);

void WorkingList_print(WorkingList_ptr self, std::FILE* out);

#endif
