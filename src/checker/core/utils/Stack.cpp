/*
 * Keeps the pointers in one heap array that Stack_push and Stack_pop resize. The elements
 * themselves are never freed here.
 */
#include "checker/core/utils/Stack.h"

#include <cstdlib>
#include <cstring>

#include "bdd/util.h"

namespace {
constexpr std::uint64_t kDefaultCapacity = 128;
}

Stack_ptr Stack_create() { return Stack_create_with_param(kDefaultCapacity); }

Stack_ptr Stack_create_with_param(std::uint64_t capacity) {
  // Doubling a capacity of 0 would give 0 again, so at least one slot is needed.
  if (capacity < 1) capacity = 1;
  Stack_ptr s = static_cast<Stack_ptr>(MMalloc(sizeof(Stack_TAG)));
  s->capacity = capacity;
  s->size = 0;
  s->array = static_cast<void**>(MMalloc(capacity * sizeof(void*)));
  return s;
}

void Stack_destroy(Stack_ptr s) {
  std::free(s->array);
  std::free(s);
}

Stack_ptr Stack_copy(const Stack_TAG* s) {
  Stack_ptr c = Stack_create_with_param(s->capacity);
  c->size = s->size;
  if (s->size != 0) std::memcpy(c->array, s->array, s->size * sizeof(void*));
  return c;
}

void Stack_push(Stack_ptr s, void* element) {
  if (s->size == s->capacity) {
    s->capacity *= 2;
    s->array = static_cast<void**>(MMrealloc(s->array, s->capacity * sizeof(void*)));
  }
  s->array[s->size++] = element;
}

void* Stack_pop(Stack_ptr s) {
  // Tested before the decrement: at capacity 256, a size of 63 halves the array to 128 and a size
  // of 64 does not. The contents fill less than half of the smaller array, so none are cut off.
  if (s->capacity > kDefaultCapacity && static_cast<double>(s->size) / static_cast<double>(s->capacity) < 0.25) {
    s->capacity /= 2;
    s->array = static_cast<void**>(MMrealloc(s->array, s->capacity * sizeof(void*)));
  }
  --s->size;
  return s->array[s->size];
}

// The stack must not be empty, or size - 1 wraps round.
void* Stack_top(const Stack_TAG* s) { return s->array[s->size - 1]; }

std::uint64_t Stack_get_size(const Stack_TAG* s) { return s->size; }

bool Stack_is_empty(const Stack_TAG* s) { return s->size == 0; }
