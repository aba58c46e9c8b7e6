/*
 * Implements the growth, copying, joining, sorting and release of arrays whose elements are raw
 * bytes of one fixed size. Elements move by memcpy and memmove, so no constructor or destructor
 * runs. Fresh slots are zeroed, which lets an insert past the end leave a gap of zeros. The insert
 * index doubles as a busy mark that append and free check before they touch the block. Lack of
 * memory is reported to the caller, while misuse ends in array_abort.
 */
#include "checker/core/utils/array.h"

#include <algorithm>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

namespace {

void zero_slots(array_t* a, int from, int to) {
  if (to > from) {
    std::memset(a->data + static_cast<long>(from) * a->elem_size, 0, static_cast<size_t>(to - from) * a->elem_size);
  }
}

array_t* new_array(int elem_size, int capacity) {
  array_t* a = static_cast<array_t*>(MMalloc(sizeof(array_t)));
  if (a == nullptr) return nullptr;
  a->data = static_cast<char*>(MMalloc(static_cast<size_t>(capacity) * elem_size));
  if (a->data == nullptr) {
    std::free(a);
    return nullptr;
  }
  a->count = 0;
  a->capacity = capacity;
  a->elem_size = elem_size;
  // The idle mark also records the element size: the typed insert compares it with -sizeof(T), so
  // inserting an 8-byte value into an array of 4-byte elements aborts.
  a->insert_index = -elem_size;
  a->fetch_index = 0;
  a->growth_status = 0;
  zero_slots(a, 0, capacity);
  return a;
}

}  // namespace

// At least 3 slots, so a zero or negative n still gives a usable array.
array_t* array_do_alloc(int elem_size, int n) { return new_array(elem_size, std::max(n, 3)); }

array_t* array_dup(const array_t* a) {
  array_t* d = new_array(a->elem_size, a->count);
  if (d == nullptr) return nullptr;
  std::memcpy(d->data, a->data, static_cast<size_t>(a->count) * a->elem_size);
  d->count = a->count;
  return d;
}

// Returns a separate block that the caller must free; later inserts into the array do not show in
// it.
void* array_do_data(const array_t* a) {
  size_t bytes = static_cast<size_t>(a->count) * a->elem_size;
  void* block = MMalloc(bytes);
  if (block == nullptr) return nullptr;
  std::memcpy(block, a->data, bytes);
  return block;
}

int array_resize(array_t* a, int n) {
  int old_capacity = a->capacity;
  // Doubling keeps repeated appends cheap: from 4 slots, a request for 5 gives 8 and one for 20
  // gives 20.
  int new_capacity = std::max(n, 2 * old_capacity);
  char* block = static_cast<char*>(MMrealloc(a->data, static_cast<size_t>(new_capacity) * a->elem_size));
  if (block == nullptr) return ARRAY_OUT_OF_MEM;
  a->data = block;
  a->capacity = new_capacity;
  zero_slots(a, old_capacity, new_capacity);
  return 1;
}

int array_append(array_t* a, const array_t* b) {
  if (a->insert_index >= 0) array_abort(a, 4);
  if (a->elem_size != b->elem_size) array_abort(a, 2);
  int total = a->count + b->count;
  if (total > a->capacity && array_resize(a, total) == ARRAY_OUT_OF_MEM) {
    return ARRAY_OUT_OF_MEM;
  }
  // Both data pointers are read after the resize, so appending an array to itself copies from the
  // moved block.
  std::memcpy(a->data + static_cast<long>(a->count) * a->elem_size, b->data,
              static_cast<size_t>(b->count) * b->elem_size);
  a->count = total;
  return 1;
}

array_t* array_join(const array_t* a, const array_t* b) {
  if (a->elem_size != b->elem_size) array_abort(a, 3);
  int total = a->count + b->count;
  array_t* j = new_array(a->elem_size, total);
  if (j == nullptr) return nullptr;
  size_t a_bytes = static_cast<size_t>(a->count) * a->elem_size;
  std::memcpy(j->data, a->data, a_bytes);
  std::memcpy(j->data + a_bytes, b->data, static_cast<size_t>(b->count) * b->elem_size);
  j->count = total;
  return j;
}

void array_sort(array_t* a, array_compare_fn cmp) {
  std::qsort(a->data, static_cast<size_t>(a->count), static_cast<size_t>(a->elem_size), cmp);
}

// Compares neighbours only, so equal elements must be adjacent, as after array_sort with the same
// comparison. The last of each run survives: for 1, 1, 2 the first 1 goes to free_fn and the
// second moves to slot 0. free_fn receives the slot's address, not the element itself.
void array_uniq(array_t* a, array_compare_fn cmp, array_free_fn free_fn) {
  if (a->count < 2) return;
  const long size = a->elem_size;
  char* base = a->data;
  int kept = 0;
  for (int i = 0; i + 1 < a->count; ++i) {
    char* cur = base + i * size;
    if (cmp(cur, cur + size) != 0) {
      if (kept != i) std::memmove(base + kept * size, cur, static_cast<size_t>(size));
      ++kept;
    } else if (free_fn != nullptr) {
      free_fn(cur);
    }
  }
  // The loop stops before the last element, which has no right neighbour and is therefore kept.
  char* last = base + static_cast<long>(a->count - 1) * size;
  if (kept != a->count - 1) std::memmove(base + kept * size, last, static_cast<size_t>(size));
  ++kept;
  int old_count = a->count;
  a->count = kept;
  // Clears the vacated tail so that a later insert past the new end leaves zeros, not stale
  // elements.
  zero_slots(a, kept, old_count);
}

void array_free(array_t* a) {
  if (a == nullptr) return;
  if (a->insert_index >= 0) array_abort(a, 4);
  std::free(a->data);
  std::free(a);
}

void array_abort(const array_t* a, int kind) {
  // Cases have no break and rely on the error call not returning.
  switch (kind) {
    case 0:
      error_unreachable_code_msg("array_t: insert of %d\n", a->insert_index);
    case 1:
      error_unreachable_code_msg("array_t: fetch index %d not in [0,%d]\n", a->fetch_index, a->count - 1);
    case 2:
      error_unreachable_code_msg("array_t: append undefined for arrays of different sizes\n");
    case 3:
      error_unreachable_code_msg("array_t: join not defined for arrays of different sizes\n");
    case 4:
      // A negative index means no insert is under way, so the typed insert's size check must have
      // failed.
      if (a->insert_index < 0) error_unreachable_code_msg("array_t: object size mismatch\n");
      error_unreachable_code_msg("array_t: nested insert, append, or free operations\n");
    default:
      error_unreachable_code_msg("array_t: unknown error");
  }
}
