// A max-heap of items with float priorities, stored in an array: entry i
// has its children at 2i + 1 and 2i + 2. The capacity starts at 31 and
// becomes 2 * capacity + 1 when the heap is full.
#ifndef TELD_CHECKER_CORE_UTILS_HEAP_H
#define TELD_CHECKER_CORE_UTILS_HEAP_H

struct heap_entry {
  float priority;
  void* item;
};

struct heap_t {
  int capacity;
  int count;
  heap_entry* entries;
};
typedef heap_t* heap_ptr;

heap_ptr heap_create();
void heap_destroy(heap_ptr h);
void heap_add(heap_ptr h, void* item, float priority);
bool heap_isempty(heap_ptr h);
// Removes and returns an item of highest priority; the heap must not be empty.
void* heap_getmax(heap_ptr h);

#endif
