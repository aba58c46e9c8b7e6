// Growable arrays of references of the untiming: NodeVector of nodes and
// PairVector of the utility library's pairs. A vector holds references
// only: destroying it frees its array, never its elements (the owners of a
// PairVector destroy its pairs first).
#ifndef TELD_EXTENSION_CORE_TIME_UNTIME_UNTIMEVECTORS_H
#define TELD_EXTENSION_CORE_TIME_UNTIME_UNTIMEVECTORS_H

#include <cstddef>

#include "checker/core/node/node.h"
#include "checker/core/utils/Pair.h"

// Both vectors are this record over their element type; an empty vector
// has no items array.
template <typename T>
struct UntimeVector {
  T* items;              // the elements, count of capacity in use; null while empty
  std::size_t count;     // elements in use
  std::size_t capacity;  // elements allocated
};
typedef UntimeVector<node_ptr>* NodeVector_ptr;
typedef UntimeVector<Pair_ptr>* PairVector_ptr;

// Orders a before b when negative.
typedef int (*UntimeVector_compare)(const void* a, const void* b, void* data);

NodeVector_ptr NodeVector_create();
void NodeVector_destroy(NodeVector_ptr self);
// Grows the array to exactly n elements when n is not 0 and exceeds the
// capacity.
void NodeVector_reserve(NodeVector_ptr self, std::size_t n);
// Doubles the capacity while full (2 from none); returns the index.
std::size_t NodeVector_push(NodeVector_ptr self, node_ptr element);
void NodeVector_pop(NodeVector_ptr self);
// Appends the other's elements; returns their number.
std::size_t NodeVector_append(NodeVector_ptr self, NodeVector_ptr other);
// Count becomes n; new slots get fill. A smaller n keeps the array.
void NodeVector_resize(NodeVector_ptr self, std::size_t n, node_ptr fill);
void NodeVector_clear(NodeVector_ptr self);
// 0 clears; a smaller n reallocates to exactly n elements.
void NodeVector_shrink(NodeVector_ptr self, std::size_t n);
void NodeVector_copy(NodeVector_ptr source, NodeVector_ptr target);
void NodeVector_swap(NodeVector_ptr a, NodeVector_ptr b);
// Quicksort, parts of at most 15 elements by selection sort; not stable.
void NodeVector_sort(NodeVector_ptr self, UntimeVector_compare compare, void* data);
// Takes over array (n elements), freeing the own items.
void NodeVector_acquire(NodeVector_ptr self, node_ptr* array, std::size_t n);
// Gives the items array away and leaves the vector empty.
node_ptr* NodeVector_release(NodeVector_ptr self);

PairVector_ptr PairVector_create();
void PairVector_destroy(PairVector_ptr self);
void PairVector_reserve(PairVector_ptr self, std::size_t n);
void PairVector_push(PairVector_ptr self, Pair_ptr element);
void PairVector_pop(PairVector_ptr self);
void PairVector_append(PairVector_ptr self, PairVector_ptr other);
void PairVector_resize(PairVector_ptr self, std::size_t n, Pair_ptr fill);
void PairVector_clear(PairVector_ptr self);
void PairVector_shrink(PairVector_ptr self, std::size_t n);
void PairVector_copy(PairVector_ptr source, PairVector_ptr target);
void PairVector_swap(PairVector_ptr a, PairVector_ptr b);
void PairVector_sort(PairVector_ptr self, UntimeVector_compare compare, void* data);
void PairVector_acquire(PairVector_ptr self, Pair_ptr* array, std::size_t n);
Pair_ptr* PairVector_release(PairVector_ptr self);

#endif
