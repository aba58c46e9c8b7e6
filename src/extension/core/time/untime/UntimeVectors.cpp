// The growable arrays of the untiming, written once over the element type.
#include "extension/core/time/untime/UntimeVectors.h"

#include <cstring>
#include <utility>

#include "bdd/util.h"
#include "kit/Assert.h"

namespace {

// The record comes raw from MMalloc, so each field is set by hand here. Between calls count stays
// at or below capacity, and items is null while capacity is 0. Elements are moved as bytes, which
// holds for the two pointer types used below.
template <typename T>
UntimeVector<T>* create() {
  auto* self = static_cast<UntimeVector<T>*>(MMalloc(sizeof(UntimeVector<T>)));
  self->items = nullptr;
  self->count = 0;
  self->capacity = 0;
  return self;
}

// Frees the array but keeps the record, which can be filled again from capacity 0. pop and resize
// to 0, by contrast, keep the array for reuse.
template <typename T>
void clear(UntimeVector<T>* self) {
  if (self->items != nullptr) MMfree(self->items);
  self->items = nullptr;
  self->count = 0;
  self->capacity = 0;
}

template <typename T>
void destroy(UntimeVector<T>* self) {
  clear(self);
  MMfree(self);
}

// Moves the elements into an array of exactly n slots. The old array is freed only after the copy,
// as it is the source. count is left alone, so a caller that goes below it must lower count
// itself, as shrink does; n is not 0 from either caller.
template <typename T>
void reallocate(UntimeVector<T>* self, std::size_t n) {
  T* items = static_cast<T*>(MMalloc(n * sizeof(T)));
  const std::size_t kept = self->count < n ? self->count : n;
  if (kept > 0) std::memcpy(items, self->items, kept * sizeof(T));
  if (self->items != nullptr) MMfree(self->items);
  self->items = items;
  self->capacity = n;
}

template <typename T>
void reserve(UntimeVector<T>* self, std::size_t n) {
  if (n != 0 && n > self->capacity) reallocate(self, n);
}

// Growing from nothing gives capacities 2, 4, 8; after a reserve of exactly 3, the fourth push
// goes to 6. The returned index is the count before the increment, so the first push returns 0.
template <typename T>
std::size_t push(UntimeVector<T>* self, T element) {
  while (self->count >= self->capacity) reserve(self, self->capacity == 0 ? 2 : 2 * self->capacity);
  self->items[self->count] = element;
  return self->count++;
}

template <typename T>
void pop(UntimeVector<T>* self) {
  TELD_ASSERT(self->count > 0);
  --self->count;
}

template <typename T>
std::size_t append(UntimeVector<T>* self, UntimeVector<T>* other) {
  // Taking n first also makes appending a vector to itself work: with 3 elements, reserve asks for
  // 6, then other->items is read after any move of the array, and slots 0 to 2 are copied to 3 to
  // 5.
  const std::size_t n = other->count;
  reserve(self, self->count + n);
  if (n > 0) std::memcpy(self->items + self->count, other->items, n * sizeof(T));
  self->count += n;
  return n;
}

// Growth reserves exactly n slots, without the doubling of push. With count 2, n 5 fills slots 2,
// 3 and 4; with count 5, n 2 just lowers count, and the capacity remains.
template <typename T>
void resize(UntimeVector<T>* self, std::size_t n, T fill) {
  if (n > self->count) {
    reserve(self, n);
    for (std::size_t i = self->count; i < n; ++i) self->items[i] = fill;
  }
  self->count = n;
}

// With count 5, n 3 leaves count and capacity both at 3. When n is at or above count nothing
// happens, even if the capacity is far larger: count 3, capacity 8 and n 5 stay as they are.
template <typename T>
void shrink(UntimeVector<T>* self, std::size_t n) {
  if (n == 0) {
    clear(self);
    return;
  }
  if (n < self->count) {
    // Lowered before the move, so that count does not exceed the new capacity.
    self->count = n;
    reallocate(self, n);
  }
}

// Replaces the target's elements; its array is reused when large enough, so its capacity may stay
// above the source's.
template <typename T>
void copy(UntimeVector<T>* source, UntimeVector<T>* target) {
  reserve(target, source->count);
  target->count = source->count;
  if (source->count > 0) std::memcpy(target->items, source->items, source->count * sizeof(T));
}

template <typename T>
void swap(UntimeVector<T>* a, UntimeVector<T>* b) {
  std::swap(a->items, b->items);
  std::swap(a->count, b->count);
  std::swap(a->capacity, b->capacity);
}

// Selection sort: the first smallest remaining element goes to each
// position from the left.
template <typename T>
void selection_sort(T* items, std::size_t n, UntimeVector_compare compare, void* data) {
  for (std::size_t i = 0; i + 1 < n; ++i) {
    std::size_t best = i;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (compare(items[j], items[best], data) < 0) best = j;
    }
    // The exchange can carry an element past others equal to it, which is why the order of equal
    // elements is not kept.
    if (best != i) std::swap(items[i], items[best]);
  }
}

template <typename T>
void quick_sort(T* items, std::size_t n, UntimeVector_compare compare, void* data) {
  // The left part recursively, the right one by the loop: the recursion is
  // as deep as the left parts only.
  while (n > 15) {
    // Held by value, because the exchanges below may move the element out of the middle slot.
    const T pivot = items[n / 2];
    std::size_t i = 0;
    std::size_t j = n - 1;
    // Both scans stop at elements equal to the pivot, so the pivot, and later the exchanged
    // elements, keep them inside the array. With 16 equal elements, 8 exchanges leave i at 8 and j
    // at 7, giving two parts of 8.
    while (true) {
      while (compare(items[i], pivot, data) < 0) ++i;
      while (compare(pivot, items[j], data) < 0) --j;
      if (i >= j) break;
      std::swap(items[i], items[j]);
      ++i;
      --j;
    }
    // Slots 0 to j hold nothing greater than the pivot, the rest nothing smaller. For n above 15 j
    // ends below n - 1, so both parts are non-empty and the loop makes progress.
    quick_sort(items, j + 1, compare, data);
    items += j + 1;
    n -= j + 1;
  }
  selection_sort(items, n, compare, data);
}

// compare gets the elements themselves, which are already pointers, and not the addresses of their
// slots as with qsort. It must order consistently, since the scans of quick_sort rely on it to
// stop.
template <typename T>
void sort(UntimeVector<T>* self, UntimeVector_compare compare, void* data) {
  if (self->count > 1) quick_sort(self->items, self->count, compare, data);
}

// The array is later freed with MMfree, so it must come from the matching allocator, and it must
// not be the vector's own items, which are freed first.
template <typename T>
void acquire(UntimeVector<T>* self, T* array, std::size_t n) {
  if (self->items != nullptr) MMfree(self->items);
  self->items = array;
  self->count = n;
  self->capacity = n;
}

// The caller now owns the array and frees it with MMfree. The count is reset as well, so it has to
// be read before the call; the result is null if there was no array.
template <typename T>
T* release(UntimeVector<T>* self) {
  T* items = self->items;
  self->items = nullptr;
  self->count = 0;
  self->capacity = 0;
  return items;
}

}  // namespace

NodeVector_ptr NodeVector_create() { return create<node_ptr>(); }
void NodeVector_destroy(NodeVector_ptr self) { destroy(self); }
void NodeVector_reserve(NodeVector_ptr self, std::size_t n) { reserve(self, n); }
std::size_t NodeVector_push(NodeVector_ptr self, node_ptr element) { return push(self, element); }
void NodeVector_pop(NodeVector_ptr self) { pop(self); }
std::size_t NodeVector_append(NodeVector_ptr self, NodeVector_ptr other) { return append(self, other); }
void NodeVector_resize(NodeVector_ptr self, std::size_t n, node_ptr fill) { resize(self, n, fill); }
void NodeVector_clear(NodeVector_ptr self) { clear(self); }
void NodeVector_shrink(NodeVector_ptr self, std::size_t n) { shrink(self, n); }
void NodeVector_copy(NodeVector_ptr source, NodeVector_ptr target) { copy(source, target); }
// The unqualified name picks the template above, which exchanges the contents of the records;
// exchanging a and b themselves would change only these local pointers.
void NodeVector_swap(NodeVector_ptr a, NodeVector_ptr b) { swap(a, b); }
void NodeVector_sort(NodeVector_ptr self, UntimeVector_compare compare, void* data) { sort(self, compare, data); }
void NodeVector_acquire(NodeVector_ptr self, node_ptr* array, std::size_t n) { acquire(self, array, n); }
node_ptr* NodeVector_release(NodeVector_ptr self) { return release(self); }

// The pair versions run the same templates; push and append merely drop the index and the number
// that the node versions return.
PairVector_ptr PairVector_create() { return create<Pair_ptr>(); }
void PairVector_destroy(PairVector_ptr self) { destroy(self); }
void PairVector_reserve(PairVector_ptr self, std::size_t n) { reserve(self, n); }
void PairVector_push(PairVector_ptr self, Pair_ptr element) { push(self, element); }
void PairVector_pop(PairVector_ptr self) { pop(self); }
void PairVector_append(PairVector_ptr self, PairVector_ptr other) { append(self, other); }
void PairVector_resize(PairVector_ptr self, std::size_t n, Pair_ptr fill) { resize(self, n, fill); }
void PairVector_clear(PairVector_ptr self) { clear(self); }
void PairVector_shrink(PairVector_ptr self, std::size_t n) { shrink(self, n); }
void PairVector_copy(PairVector_ptr source, PairVector_ptr target) { copy(source, target); }
void PairVector_swap(PairVector_ptr a, PairVector_ptr b) { swap(a, b); }
void PairVector_sort(PairVector_ptr self, UntimeVector_compare compare, void* data) { sort(self, compare, data); }
void PairVector_acquire(PairVector_ptr self, Pair_ptr* array, std::size_t n) { acquire(self, array, n); }
Pair_ptr* PairVector_release(PairVector_ptr self) { return release(self); }
