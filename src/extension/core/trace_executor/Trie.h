// A trie of strings, character by character, walked with enter and leave
// callbacks (the nested character tests of generated name lookups); and
// an interval tree of integers that answers the next integer not held.
#ifndef TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRIE_H
#define TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRIE_H

#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"

typedef struct Trie_TAG* Trie_ptr;
// c: the character leading to the node; depth: 0 below the root; ends:
// whether an inserted string ends there (data).
typedef void (*TrieCallback)(char c, int depth, bool ends, char* data, void* arg);

Trie_ptr Trie_create();
// The trie keeps the pointer, not a copy.
void Trie_insert(Trie_ptr self, char* string);
bool Trie_contains(Trie_ptr self, const char* string);
// Depth first below the root: enter, the children, leave.
void Trie_callback_iterate(Trie_ptr self, TrieCallback enter, TrieCallback leave, void* arg);
void Trie_destroy(Trie_ptr self, bool free_strings);

typedef struct IntervalTree_TAG* IntervalTree_ptr;

// Holds 0 to 0.
IntervalTree_ptr IntervalTree_create();
void IntervalTree_insert(IntervalTree_ptr self, int n);
// The smallest integer at or above n that the tree does not hold.
int IntervalTree_get_next_not_included_number(IntervalTree_ptr self, int n);
// TWODOTS(low, high) per interval (plain integers in the children), node
// first, then its left and its right subtree; a new list.
NodeList_ptr IntervalTree_get_intervals(IntervalTree_ptr self, NodeMgr_ptr nodes);
void IntervalTree_destroy(IntervalTree_ptr self);

#endif
