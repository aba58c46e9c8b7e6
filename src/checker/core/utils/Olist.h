// Olist: a singly linked list with first, last and size. An Oiter is the
// address of a link (the list's first field or a node's next field), so
// inserting before and deleting at any iterator take constant time; after a
// deletion the same iterator designates the element that followed.
#ifndef TELD_CHECKER_CORE_UTILS_OLIST_H
#define TELD_CHECKER_CORE_UTILS_OLIST_H

#include <cstdio>

#include "checker/core/utils/fwd.h"

typedef struct Olist_TAG* Olist_ptr;
typedef struct OlistNode_TAG** Oiter;

typedef int (*Olist_compare_fn)(void* x, void* y, void* arg);
typedef void (*Olist_map_fn)(void* element);

Olist_ptr Olist_create();
void Olist_destroy(Olist_ptr list);
Olist_ptr Olist_copy(Olist_ptr list);
Olist_ptr Olist_copy_reversed(Olist_ptr list);
Olist_ptr Olist_copy_without_element(Olist_ptr list, void* element);
void Olist_reverse(Olist_ptr list);
void Olist_clean(Olist_ptr list);
void Olist_prepend(Olist_ptr list, void* element);
void Olist_append(Olist_ptr list, void* element);
void* Olist_delete_first(Olist_ptr list);
int Olist_get_size(Olist_ptr list);
bool Olist_is_empty(Olist_ptr list);

Oiter Olist_first(Olist_ptr list);
// For reading the last element or stepping to the end only: never hand it
// to an insertion or a deletion.
Oiter Olist_last(Olist_ptr list);
Oiter Olist_end(Olist_ptr list);
bool Oiter_is_end(Oiter it);
Oiter Oiter_next(Oiter it);
void* Oiter_element(Oiter it);
void Oiter_set_element(Oiter it, void* element);
bool Olist_iter_is_first(Olist_ptr list, Oiter it);
bool Olist_iter_is_last(Olist_ptr list, Oiter it);

Oiter Olist_insert_before(Olist_ptr list, Oiter it, void* element);
Oiter Olist_insert_after(Olist_ptr list, Oiter it, void* element);
Oiter Olist_delete(Olist_ptr list, Oiter it, void** out);
bool Olist_remove(Olist_ptr list, void* element);
bool Olist_contains(Olist_ptr list, void* element);
void Olist_concat(Olist_ptr list, Olist_ptr other);
void Olist_move(Olist_ptr src, Olist_ptr dst, Oiter it);
void Olist_move_all(Olist_ptr src, Olist_ptr dst);
// Stable merge sort; cmp(x, y, arg) <= 0 keeps x first.
void Olist_sort(Olist_ptr list, Olist_compare_fn cmp, void* arg);
void Olist_map(Olist_ptr list, Olist_map_fn fn);
// Prints the elements (nodes) through printer, separated by ", ".
void Olist_print_node(Olist_ptr list, MasterPrinter_ptr printer, FILE* file);

typedef struct MarvoEnv_TAG* MarvoEnv_ptr;
// Self-check of the list operations, reported on the environment's output
// stream; a failing check is an unreachable-code report.
void olist_testing_function(MarvoEnv_ptr env);

#define OLIST_FOREACH(list, iter) for ((iter) = Olist_first(list); !Oiter_is_end(iter); (iter) = Oiter_next(iter))

// The elements of a list as the pointer type T they were stored as, for a
// range-for: for (node_ptr n : Olist_range<node_ptr>(list)), or from an
// iterator to the end, as the iterator accessors of records return
// (Olist_range<node_ptr>(HrcNode_get_defines_iter(node))). The list must
// not be changed while the loop runs.
template <typename T>
class Olist_range {
 public:
  explicit Olist_range(Olist_ptr list) : first_(Olist_first(list)) {}
  explicit Olist_range(Oiter first) : first_(first) {}
  struct end_type {};
  class iterator {
   public:
    explicit iterator(Oiter it) : it_(it) {}
    T operator*() const { return static_cast<T>(Oiter_element(it_)); }
    iterator& operator++() {
      it_ = Oiter_next(it_);
      return *this;
    }
    bool operator!=(end_type) const { return !Oiter_is_end(it_); }

   private:
    Oiter it_;
  };
  iterator begin() const { return iterator(first_); }
  end_type end() const { return {}; }

 private:
  Oiter first_;
};

#endif
