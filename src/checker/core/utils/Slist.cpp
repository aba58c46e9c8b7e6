/*
 * Implements the stack as a chain of heap nodes, one per element, with the count kept beside the
 * top pointer. Elements are stored as bare pointers and matched by address; only
 * Slist_destroy_and_free_elements passes them to a release function. An iterator is the node
 * pointer itself, so it dangles once its node is popped or removed.
 */
#include "checker/core/utils/Slist.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/chain_sort.h"

struct SlistNode_TAG {
  void* element;
  SlistNode_TAG* next;  // towards the bottom
};

struct Slist_TAG {
  int size;
  SlistNode_TAG* top;
};

Slist_ptr Slist_create() {
  Slist_ptr list = static_cast<Slist_ptr>(MMalloc(sizeof(Slist_TAG)));
  list->size = 0;
  list->top = nullptr;
  return list;
}

void Slist_clear(Slist_ptr list) {
  while (list->top != nullptr) Slist_pop(list);
}

void Slist_destroy(Slist_ptr list) {
  Slist_clear(list);
  std::free(list);
}

void Slist_destroy_and_free_elements(Slist_ptr list, Slist_free_fn fn) {
  // An element that was pushed twice is passed to fn twice.
  for (SlistNode_TAG* n = list->top; n != nullptr; n = n->next) fn(n->element);
  Slist_destroy(list);
}

// Pushing from the top down turns the order round: 3, 2, 1 becomes 1, 2, 3.
Slist_ptr Slist_copy_reversed(Slist_ptr list) {
  Slist_ptr copy = Slist_create();
  for (SlistNode_TAG* n = list->top; n != nullptr; n = n->next) Slist_push(copy, n->element);
  return copy;
}

Slist_ptr Slist_copy(Slist_ptr list) {
  Slist_ptr copy = Slist_create();
  // Address of the pointer to fill next: first the copy's top, then the next field of the latest
  // node. This keeps the order and needs no special case for the first node.
  SlistNode_TAG** link = &copy->top;
  for (SlistNode_TAG* n = list->top; n != nullptr; n = n->next) {
    SlistNode_TAG* node = static_cast<SlistNode_TAG*>(MMalloc(sizeof(SlistNode_TAG)));
    node->element = n->element;
    node->next = nullptr;
    *link = node;
    link = &node->next;
  }
  // Set by hand, because the nodes were linked without Slist_push, which does the counting.
  copy->size = list->size;
  return copy;
}

void Slist_reverse(Slist_ptr list) {
  SlistNode_TAG* prev = nullptr;
  SlistNode_TAG* node = list->top;
  while (node != nullptr) {
    // Saved before the link is turned, or the rest of the chain would be lost.
    SlistNode_TAG* next = node->next;
    node->next = prev;
    prev = node;
    node = next;
  }
  list->top = prev;
}

void Slist_push(Slist_ptr list, void* element) {
  SlistNode_TAG* node = static_cast<SlistNode_TAG*>(MMalloc(sizeof(SlistNode_TAG)));
  node->element = element;
  node->next = list->top;
  list->top = node;
  ++list->size;
}

// The list must not be empty, since top is dereferenced without a test.
void* Slist_pop(Slist_ptr list) {
  SlistNode_TAG* node = list->top;
  void* element = node->element;
  list->top = node->next;
  --list->size;
  std::free(node);
  return element;
}

void* Slist_top(Slist_ptr list) { return list->top->element; }

int Slist_get_size(Slist_ptr list) { return list->size; }

bool Slist_is_empty(Slist_ptr list) { return list->top == nullptr; }

Siter Slist_first(Slist_ptr list) { return list->top; }

Siter Slist_end() { return nullptr; }

bool Siter_is_end(Siter it) { return it == nullptr; }

Siter Siter_next(Siter it) { return it->next; }

void* Siter_element(Siter it) { return it->element; }

bool Siter_is_last(Siter it) { return it != nullptr && it->next == nullptr; }

bool Slist_equals(Slist_ptr a, Slist_ptr b) {
  if (a == b) return true;
  if (a->size != b->size) return false;
  SlistNode_TAG* x = a->top;
  SlistNode_TAG* y = b->top;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    if (x->element != y->element) return false;
  }
  return x == nullptr && y == nullptr;
}

Siter Slist_find(Slist_ptr list, void* element) {
  for (SlistNode_TAG* n = list->top; n != nullptr; n = n->next) {
    if (n->element == element) return n;
  }
  return nullptr;
}

bool Slist_contains(Slist_ptr list, void* element) { return Slist_find(list, element) != nullptr; }

bool Slist_remove(Slist_ptr list, void* element) {
  bool removed = false;
  SlistNode_TAG** link = &list->top;
  while (*link != nullptr) {
    SlistNode_TAG* node = *link;
    if (node->element == element) {
      *link = node->next;
      std::free(node);
      --list->size;
      removed = true;
    } else {
      // Advances only past a kept node. After a removal *link already leads to the successor, so
      // neighbouring duplicates go too: removing 5 from 5, 5, 7 leaves 7.
      link = &node->next;
    }
  }
  return removed;
}

void Slist_append(Slist_ptr list, Slist_ptr other) {
  // Counted so that appending a list to itself makes one pass.
  int n = other->size;
  // Pushes land above this node and leave the links below it alone, so appending 1, 2 to itself
  // gives 2, 1, 1, 2.
  SlistNode_TAG* node = other->top;
  for (int i = 0; i < n; ++i, node = node->next) Slist_push(list, node->element);
}

void Slist_sort(Slist_ptr list, Slist_compare_fn cmp, void* arg) {
  if (list->top == nullptr) return;
  SlistNode_TAG* tail;
  list->top = chain_merge_sort(list->top, cmp, arg, &tail);
}

void Slist_print(Slist_ptr list, MasterPrinter_ptr printer, Slist_print_fn fn, FILE* file, void* arg) {
  for (SlistNode_TAG* n = list->top; n != nullptr; n = n->next) {
    // Without fn each element is cast to a node, so a list of anything else needs fn.
    if (fn != nullptr) {
      fn(file, n->element, arg);
    } else {
      print_node(printer, file, static_cast<node_ptr>(n->element));
    }
    std::fputc('\n', file);
  }
}
