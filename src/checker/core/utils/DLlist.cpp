#include "checker/core/utils/DLlist.h"

#include <cstdlib>

#include "bdd/util.h"

struct DLnode_TAG {
  void* element;
  DLnode_TAG* prev;  // null for the first node
  DLnode_TAG* next;  // the list record for the last node
};

// Starts with a node (the end position): element null, prev the last node,
// next always null.
struct DLlist_TAG {
  DLnode_TAG end;
  DLnode_TAG* first;  // the record's end node when empty
  int size;
};

namespace {

DLnode_TAG* end_of(DLlist_ptr list) { return &list->end; }

// Links a new node in front of `at` (a node of the list or its end).
DLnode_TAG* link_before(DLlist_ptr list, DLnode_TAG* at, void* element) {
  DLnode_TAG* node = static_cast<DLnode_TAG*>(MMalloc(sizeof(DLnode_TAG)));
  node->element = element;
  node->prev = at->prev;
  node->next = at;
  if (at->prev != nullptr) {
    at->prev->next = node;
  } else {
    list->first = node;
  }
  at->prev = node;
  ++list->size;
  return node;
}

}  // namespace

DLlist_ptr DLlist_create() {
  DLlist_ptr list = static_cast<DLlist_ptr>(MMalloc(sizeof(DLlist_TAG)));
  list->end.element = nullptr;
  list->end.prev = nullptr;
  list->end.next = nullptr;
  list->first = end_of(list);
  list->size = 0;
  return list;
}

void DLlist_destroy(DLlist_ptr list) {
  DLnode_TAG* node = list->first;
  while (node != end_of(list)) {
    DLnode_TAG* next = node->next;
    std::free(node);
    node = next;
  }
  std::free(list);
}

DLlist_ptr DLlist_copy(DLlist_ptr list) {
  DLlist_ptr copy = DLlist_create();
  for (DLnode_TAG* n = list->end.prev; n != nullptr; n = n->prev) {
    link_before(copy, copy->first, n->element);
  }
  return copy;
}

DLlist_ptr DLlist_copy_reversed(DLlist_ptr list) {
  DLlist_ptr copy = DLlist_create();
  for (DLnode_TAG* n = list->first; n != end_of(list); n = n->next) {
    link_before(copy, copy->first, n->element);
  }
  return copy;
}

void DLlist_reverse(DLlist_ptr list) {
  if (list->size < 2) return;
  DLnode_TAG* end = end_of(list);
  DLnode_TAG* old_first = list->first;
  DLnode_TAG* old_last = list->end.prev;
  for (DLnode_TAG* n = old_first; n != end;) {
    DLnode_TAG* next = n->next;
    DLnode_TAG* prev = n->prev;
    n->next = prev;
    n->prev = next;
    n = next;
  }
  // The old first node now points at null (its old prev) and must end the
  // list; the old last node points back at the record and must start it.
  old_first->next = end;
  old_last->prev = nullptr;
  list->first = old_last;
  list->end.prev = old_first;
}

DLiter DLlist_prepend(DLlist_ptr list, void* element) { return link_before(list, list->first, element); }

DLiter DLlist_append(DLlist_ptr list, void* element) { return link_before(list, end_of(list), element); }

void* DLlist_delete_first(DLlist_ptr list) {
  void* element;
  DLlist_delete(list, list->first, &element);
  return element;
}

void* DLlist_delete_last(DLlist_ptr list) {
  void* element;
  DLlist_delete(list, list->end.prev, &element);
  return element;
}

int DLlist_get_size(DLlist_ptr list) { return list->size; }

bool DLlist_is_empty(DLlist_ptr list) { return list->size == 0; }

DLiter DLlist_first(DLlist_ptr list) { return list->first; }

DLiter DLlist_end(DLlist_ptr list) { return end_of(list); }

bool DLiter_is_first(DLiter it) { return it->prev == nullptr && it->next != nullptr; }

bool DLiter_is_end(DLiter it) { return it->next == nullptr; }

DLiter DLiter_next(DLiter it) { return it->next; }

DLiter DLiter_prev(DLiter it) { return it->prev; }

void* DLiter_element(DLiter it) { return it->element; }

DLiter DLlist_insert_after(DLlist_ptr list, DLiter it, void* element) { return link_before(list, it->next, element); }

DLiter DLlist_insert_before(DLlist_ptr list, DLiter it, void* element) { return link_before(list, it, element); }

DLiter DLlist_delete(DLlist_ptr list, DLiter it, void** out) {
  DLnode_TAG* next = it->next;
  if (it->prev != nullptr) {
    it->prev->next = next;
  } else {
    list->first = next;
  }
  next->prev = it->prev;
  if (out != nullptr) *out = it->element;
  --list->size;
  std::free(it);
  return next;
}
