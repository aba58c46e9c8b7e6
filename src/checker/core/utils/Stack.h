// A stack of pointers. The capacity starts at 128 (or the caller's value),
// doubles when the stack is full and halves when a pop finds it less than a
// quarter full, never going below 128 slots by popping.
#ifndef TELD_CHECKER_CORE_UTILS_STACK_H
#define TELD_CHECKER_CORE_UTILS_STACK_H

#include <cstdint>

struct Stack_TAG {
  std::uint64_t capacity;
  std::uint64_t size;
  void** array;  // capacity slots
};
typedef struct Stack_TAG* Stack_ptr;

Stack_ptr Stack_create();
Stack_ptr Stack_create_with_param(std::uint64_t capacity);
void Stack_destroy(Stack_ptr s);
Stack_ptr Stack_copy(const Stack_TAG* s);
void Stack_push(Stack_ptr s, void* element);
void* Stack_pop(Stack_ptr s);
void* Stack_top(const Stack_TAG* s);
std::uint64_t Stack_get_size(const Stack_TAG* s);
bool Stack_is_empty(const Stack_TAG* s);

#endif
