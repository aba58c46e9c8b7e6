/*
 * Keeps every parent's priority at least as high as its children's by sifting new entries up and
 * the replacement root down.
 */
#include "checker/core/utils/heap.h"

#include <cstdlib>
#include <utility>

#include "bdd/util.h"

heap_ptr heap_create() {
  heap_ptr h = static_cast<heap_ptr>(MMalloc(sizeof(heap_t)));
  h->capacity = 31;
  h->count = 0;
  h->entries = static_cast<heap_entry*>(MMalloc(sizeof(heap_entry) * h->capacity));
  return h;
}

void heap_destroy(heap_ptr h) {
  std::free(h->entries);
  std::free(h);
}

void heap_add(heap_ptr h, void* item, float priority) {
  if (h->count == h->capacity) {
    // From 31 to 63: each growth makes room for exactly one more full tree level.
    h->capacity = 2 * h->capacity + 1;
    h->entries = static_cast<heap_entry*>(MMrealloc(h->entries, sizeof(heap_entry) * static_cast<size_t>(h->capacity)));
  }
  int i = h->count++;
  h->entries[i].priority = priority;
  h->entries[i].item = item;
  while (i > 0) {
    int parent = (i - 1) / 2;
    // An equal priority stops the climb, so ties cost no swaps.
    if (!(h->entries[i].priority > h->entries[parent].priority)) break;
    std::swap(h->entries[i], h->entries[parent]);
    i = parent;
  }
}

bool heap_isempty(heap_ptr h) { return h->count == 0; }

void* heap_getmax(heap_ptr h) {
  heap_entry* e = h->entries;
  void* result = e[0].item;
  --h->count;
  if (h->count == 0) return result;
  // The last entry fills the root and sinks past its larger child: with 4 above 7 and 9, the 9
  // moves up, which keeps 7 below a larger parent.
  e[0] = e[h->count];
  int i = 0;
  for (;;) {
    int left = 2 * i + 1;
    int right = left + 1;
    if (left >= h->count) break;
    int child = left;
    if (right < h->count && e[right].priority > e[left].priority) child = right;
    if (!(e[child].priority > e[i].priority)) break;
    std::swap(e[i], e[child]);
    i = child;
  }
  return result;
}
