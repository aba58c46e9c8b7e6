/*
 * Keeps pointers in a chain of allocated nodes, with the last node and the count held beside the
 * first link. Iterators are addresses of links, so an edit rewrites the link in place and needs no
 * search for the node before. Each edit must keep three facts together: first and last are both
 * null or both set, the last node's next is null, and size equals the chain's length. The list
 * frees its nodes but leaves the elements to the caller.
 */
#include "checker/core/utils/Olist.h"

#include <cstddef>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/chain_sort.h"

struct OlistNode_TAG {
  void* element;
  OlistNode_TAG* next;
};

// The first field comes first, so the list record is also the link that
// designates the first element.
struct Olist_TAG {
  OlistNode_TAG* first;
  OlistNode_TAG* last;
  int size;
};

namespace {

OlistNode_TAG* new_node(void* element, OlistNode_TAG* next) {
  OlistNode_TAG* node = static_cast<OlistNode_TAG*>(MMalloc(sizeof(OlistNode_TAG)));
  node->element = element;
  node->next = next;
  return node;
}

Oiter first_link(Olist_ptr list) { return &list->first; }

// The node whose next field is the link `it`, or null for the list's own
// first link.
OlistNode_TAG* owner_of(Olist_ptr list, Oiter it) {
  // The step back from a next field to the node around it holds only for a link inside a node, so
  // the list's own first link is told apart before.
  if (it == first_link(list)) return nullptr;
  return reinterpret_cast<OlistNode_TAG*>(reinterpret_cast<char*>(it) - offsetof(OlistNode_TAG, next));
}

}  // namespace

Olist_ptr Olist_create() {
  Olist_ptr list = static_cast<Olist_ptr>(MMalloc(sizeof(Olist_TAG)));
  list->first = nullptr;
  list->last = nullptr;
  list->size = 0;
  return list;
}

void Olist_clean(Olist_ptr list) {
  OlistNode_TAG* node = list->first;
  while (node != nullptr) {
    OlistNode_TAG* next = node->next;
    std::free(node);
    node = next;
  }
  list->first = nullptr;
  list->last = nullptr;
  list->size = 0;
}

void Olist_destroy(Olist_ptr list) {
  Olist_clean(list);
  std::free(list);
}

Olist_ptr Olist_copy(Olist_ptr list) {
  Olist_ptr copy = Olist_create();
  for (OlistNode_TAG* n = list->first; n != nullptr; n = n->next) Olist_append(copy, n->element);
  return copy;
}

Olist_ptr Olist_copy_reversed(Olist_ptr list) {
  Olist_ptr copy = Olist_create();
  for (OlistNode_TAG* n = list->first; n != nullptr; n = n->next) Olist_prepend(copy, n->element);
  return copy;
}

Olist_ptr Olist_copy_without_element(Olist_ptr list, void* element) {
  Olist_ptr copy = Olist_create();
  for (OlistNode_TAG* n = list->first; n != nullptr; n = n->next) {
    if (n->element != element) Olist_append(copy, n->element);
  }
  return copy;
}

void Olist_reverse(Olist_ptr list) {
  OlistNode_TAG* prev = nullptr;
  OlistNode_TAG* node = list->first;
  while (node != nullptr) {
    OlistNode_TAG* next = node->next;
    node->next = prev;
    prev = node;
    node = next;
  }
  // The old first node now ends the list; it must be read before first is overwritten.
  list->last = list->first;
  list->first = prev;
}

void Olist_prepend(Olist_ptr list, void* element) {
  list->first = new_node(element, list->first);
  if (list->last == nullptr) list->last = list->first;
  ++list->size;
}

// An end iterator taken just before designates the new element afterwards, because its link is the
// one written here.
void Olist_append(Olist_ptr list, void* element) {
  OlistNode_TAG* node = new_node(element, nullptr);
  if (list->last != nullptr) {
    list->last->next = node;
  } else {
    list->first = node;
  }
  list->last = node;
  ++list->size;
}

void* Olist_delete_first(Olist_ptr list) {
  OlistNode_TAG* node = list->first;
  void* element = node->element;
  list->first = node->next;
  // Without this, the next append would write through the freed node.
  if (list->first == nullptr) list->last = nullptr;
  --list->size;
  std::free(node);
  return element;
}

int Olist_get_size(Olist_ptr list) { return list->size; }

bool Olist_is_empty(Olist_ptr list) { return list->first == nullptr; }

Oiter Olist_first(Olist_ptr list) { return first_link(list); }

// The link returned is the list's last field, not the next field that holds the same node. Reading
// and stepping work through it, but owner_of could not derive a node from it.
Oiter Olist_last(Olist_ptr list) { return list->last != nullptr ? &list->last : first_link(list); }

Oiter Olist_end(Olist_ptr list) { return list->last != nullptr ? &list->last->next : first_link(list); }

bool Oiter_is_end(Oiter it) { return *it == nullptr; }

Oiter Oiter_next(Oiter it) { return &(*it)->next; }

void* Oiter_element(Oiter it) { return (*it)->element; }

void Oiter_set_element(Oiter it, void* element) { (*it)->element = element; }

bool Olist_iter_is_first(Olist_ptr list, Oiter it) { return *it == list->first; }

bool Olist_iter_is_last(Olist_ptr list, Oiter it) { return *it == list->last; }

// The iterator then designates the new element: with A, B and it at B, inserting X gives A, X, B
// and it at X. At the end link this appends, and last must follow.
Oiter Olist_insert_before(Olist_ptr list, Oiter it, void* element) {
  OlistNode_TAG* node = new_node(element, *it);
  *it = node;
  if (node->next == nullptr) list->last = node;
  ++list->size;
  return it;
}

Oiter Olist_insert_after(Olist_ptr list, Oiter it, void* element) {
  OlistNode_TAG* at = *it;
  OlistNode_TAG* node = new_node(element, at->next);
  at->next = node;
  if (node->next == nullptr) list->last = node;
  ++list->size;
  return &at->next;
}

Oiter Olist_delete(Olist_ptr list, Oiter it, void** out) {
  OlistNode_TAG* node = *it;
  if (out != nullptr) *out = node->element;
  *it = node->next;
  // Deleting B from A, B finds A through the link and makes it last; deleting a sole element
  // leaves null.
  if (node == list->last) list->last = owner_of(list, it);
  --list->size;
  std::free(node);
  return it;
}

bool Olist_remove(Olist_ptr list, void* element) {
  bool removed = false;
  Oiter it = Olist_first(list);
  while (!Oiter_is_end(it)) {
    if (Oiter_element(it) == element) {
      // The iterator already designates the following element; stepping here would skip it.
      it = Olist_delete(list, it, nullptr);
      removed = true;
    } else {
      it = Oiter_next(it);
    }
  }
  return removed;
}

bool Olist_contains(Olist_ptr list, void* element) {
  for (OlistNode_TAG* n = list->first; n != nullptr; n = n->next) {
    if (n->element == element) return true;
  }
  return false;
}

void Olist_concat(Olist_ptr list, Olist_ptr other) {
  // Counted so that concatenating a list with itself doubles it once.
  int n = other->size;
  OlistNode_TAG* node = other->first;
  for (int i = 0; i < n; ++i, node = node->next) Olist_append(list, node->element);
}

// Splices the nodes of src in before it, without allocation, and leaves src empty but usable. With
// A, B in dst, it at B and X, Y in src, dst becomes A, X, Y, B.
void Olist_move(Olist_ptr src, Olist_ptr dst, Oiter it) {
  // Moving a list into itself would tie its chain into a loop.
  if (src->first == nullptr || src == dst) return;
  if (dst->first == nullptr) {
    dst->first = src->first;
    dst->last = src->last;
  } else {
    src->last->next = *it;
    *it = src->first;
    if (src->last->next == nullptr) dst->last = src->last;
  }
  dst->size += src->size;
  src->first = nullptr;
  src->last = nullptr;
  src->size = 0;
}

void Olist_move_all(Olist_ptr src, Olist_ptr dst) { Olist_move(src, dst, Olist_end(dst)); }

void Olist_map(Olist_ptr list, Olist_map_fn fn) {
  // The next field is read after fn returns, so fn must not delete the current node from the list.
  for (OlistNode_TAG* n = list->first; n != nullptr; n = n->next) fn(n->element);
}

void Olist_sort(Olist_ptr list, Olist_compare_fn cmp, void* arg) {
  if (list->first == nullptr) return;
  OlistNode_TAG* tail;
  list->first = chain_merge_sort(list->first, cmp, arg, &tail);
  list->last = tail;
}

void Olist_print_node(Olist_ptr list, MasterPrinter_ptr printer, FILE* file) {
  for (OlistNode_TAG* n = list->first; n != nullptr; n = n->next) {
    if (n != list->first) std::fputs(", ", file);
    print_node(printer, file, static_cast<node_ptr>(n->element));
  }
}
