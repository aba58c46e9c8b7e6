// Slist: a singly linked stack with a size. Iteration runs from the top
// (the most recently pushed element) to the bottom.
#ifndef TELD_CHECKER_CORE_UTILS_SLIST_H
#define TELD_CHECKER_CORE_UTILS_SLIST_H

#include <cstdio>

#include "checker/core/utils/fwd.h"

typedef struct Slist_TAG* Slist_ptr;
typedef struct SlistNode_TAG* Siter;

typedef int (*Slist_compare_fn)(void* x, void* y, void* arg);
typedef void (*Slist_free_fn)(void* element);
typedef void (*Slist_print_fn)(FILE* file, void* element, void* arg);

Slist_ptr Slist_create();
void Slist_destroy(Slist_ptr list);
void Slist_destroy_and_free_elements(Slist_ptr list, Slist_free_fn fn);
Slist_ptr Slist_copy(Slist_ptr list);
Slist_ptr Slist_copy_reversed(Slist_ptr list);
void Slist_reverse(Slist_ptr list);
void Slist_push(Slist_ptr list, void* element);
void* Slist_pop(Slist_ptr list);
void* Slist_top(Slist_ptr list);
int Slist_get_size(Slist_ptr list);
bool Slist_is_empty(Slist_ptr list);
Siter Slist_first(Slist_ptr list);
Siter Slist_end();
bool Siter_is_end(Siter it);
Siter Siter_next(Siter it);
void* Siter_element(Siter it);
bool Siter_is_last(Siter it);
bool Slist_equals(Slist_ptr a, Slist_ptr b);
Siter Slist_find(Slist_ptr list, void* element);
bool Slist_contains(Slist_ptr list, void* element);
bool Slist_remove(Slist_ptr list, void* element);
void Slist_clear(Slist_ptr list);
// Pushes the elements of other from its top down: they end up on top of
// list in reverse order.
void Slist_append(Slist_ptr list, Slist_ptr other);
// Stable merge sort; afterwards the top holds the smallest element.
void Slist_sort(Slist_ptr list, Slist_compare_fn cmp, void* arg);
// Prints every element from the top, each followed by a newline: through
// fn(file, element, arg) when fn is given, else as a node through printer.
void Slist_print(Slist_ptr list, MasterPrinter_ptr printer, Slist_print_fn fn, FILE* file, void* arg);

#define SLIST_FOREACH(list, iter) for ((iter) = Slist_first(list); !Siter_is_end(iter); (iter) = Siter_next(iter))

#endif
