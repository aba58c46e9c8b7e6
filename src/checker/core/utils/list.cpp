/*
 * Implements a doubly linked list in which insertions and removals go through link_item and
 * unlink_item, the two places that maintain the ends and the length. Items know their list, so a
 * handle alone is enough to remove one or to start a generator. A generator caches the items on
 * both sides of its position and updates them only for changes made through itself. Data pointers
 * belong to the caller and are freed only by a function the caller passes.
 */
#include "checker/core/utils/list.h"

#include <cstdlib>

#include "bdd/util.h"

// first and last are both null exactly when the list is empty.
struct lsList_TAG {
  lsItem_TAG* first;
  lsItem_TAG* last;
  int length;
};

// The back pointer to the list lets unlink_item correct the ends and the length from the item
// alone.
struct lsItem_TAG {
  lsList_TAG* list;
  lsItem_TAG* prev;
  lsItem_TAG* next;
  lsGeneric data;
};

// A position between two neighbouring items. Removing either neighbour by another route, such as
// lsRemoveItem, leaves the generator pointing at freed memory, so use lsDelBefore or lsDelAfter
// while one is active.
struct lsGen_TAG {
  lsList_TAG* list;
  lsItem_TAG* before;  // item before the generator's position, null at the front
  lsItem_TAG* after;   // item after it, null at the back
};

namespace {

template <typename T>
T* alloc() {
  return static_cast<T*>(MMalloc(sizeof(T)));
}

// Links a new item between prev and next (either may be null).
lsItem_TAG* link_item(lsList_TAG* list, lsItem_TAG* prev, lsItem_TAG* next, lsGeneric data) {
  lsItem_TAG* item = alloc<lsItem_TAG>();
  item->list = list;
  item->prev = prev;
  item->next = next;
  item->data = data;
  // prev and next must be adjacent in the list, and null only at an end: a null prev makes the
  // item the new first, a null next the new last.
  if (prev != nullptr) {
    prev->next = item;
  } else {
    list->first = item;
  }
  if (next != nullptr) {
    next->prev = item;
  } else {
    list->last = item;
  }
  ++list->length;
  return item;
}

// Unlinks and frees an item, returning its data.
lsGeneric unlink_item(lsItem_TAG* item) {
  lsList_TAG* list = item->list;
  if (item->prev != nullptr) {
    item->prev->next = item->next;
  } else {
    list->first = item->next;
  }
  if (item->next != nullptr) {
    item->next->prev = item->prev;
  } else {
    list->last = item->prev;
  }
  --list->length;
  // The data is read out before the item is freed; the handle is dead from here on.
  lsGeneric data = item->data;
  std::free(item);
  return data;
}

// Either output may be omitted. A null item writes null to both, so callers at the end of a list
// do not keep stale results.
void set_outputs(lsItem_TAG* item, lsGeneric* data, lsHandle* handle) {
  if (data != nullptr) *data = item != nullptr ? item->data : nullptr;
  if (handle != nullptr) *handle = item;
}

lsGen new_gen(lsList_TAG* list, lsItem_TAG* before, lsItem_TAG* after) {
  lsGen gen = alloc<lsGen_TAG>();
  gen->list = list;
  gen->before = before;
  gen->after = after;
  return gen;
}

lsStatus list_walk(lsList list, lsWalkFn fn, lsGeneric arg, bool backward) {
  lsItem_TAG* item = backward ? list->last : list->first;
  while (item != nullptr) {
    // Fetched before the callback runs, because LS_DELETE frees the current item. The callback
    // must not remove this following item itself.
    lsItem_TAG* following = backward ? item->prev : item->next;
    switch (fn(item->data, arg)) {
      case LS_OK:
        break;
      case LS_STOP:
        return LS_STOP;
      case LS_DELETE:
        unlink_item(item);
        break;
      default:
        // Any other code ends the walk at once; deletions already made stay in effect.
        return LS_BADSTATE;
    }
    item = following;
  }
  return LS_OK;
}

// Sorts a chain of n items linked through their next fields; returns its
// new head. Only the next links are kept up to date.
lsItem_TAG* merge_sort(lsItem_TAG* head, int n, lsCompareFn cmp) {
  // n must be the exact length of the chain. For n = 5, half is 2, so cut moves one step and the
  // parts hold 2 and 3 items.
  if (n < 2) return head;
  int half = n / 2;
  lsItem_TAG* cut = head;
  for (int i = 1; i < half; ++i) cut = cut->next;
  lsItem_TAG* second = cut->next;
  cut->next = nullptr;
  lsItem_TAG* a = merge_sort(head, half, cmp);
  lsItem_TAG* b = merge_sort(second, n - half, cmp);
  lsItem_TAG* merged = nullptr;
  lsItem_TAG** tail = &merged;
  while (a != nullptr && b != nullptr) {
    // On a tie the item from the first half is taken, which keeps equal items in their original
    // order.
    if (cmp(a->data, b->data) > 0) {
      *tail = b;
      b = b->next;
    } else {
      *tail = a;
      a = a->next;
    }
    tail = &(*tail)->next;
  }
  *tail = a != nullptr ? a : b;
  return merged;
}

}  // namespace

lsList lsCreate() {
  lsList list = alloc<lsList_TAG>();
  list->first = nullptr;
  list->last = nullptr;
  list->length = 0;
  return list;
}

// link_item with no neighbours sets both ends of the new list to the one item.
lsList lsSingleton(lsGeneric data, lsHandle* handle) {
  lsList list = lsCreate();
  lsItem_TAG* item = link_item(list, nullptr, nullptr, data);
  if (handle != nullptr) *handle = item;
  return list;
}

// A null list is accepted. The next pointer is saved first because the item is freed within the
// loop, and a null fn leaves the data alone.
lsStatus lsDestroy(lsList list, lsFreeFn fn) {
  if (list == nullptr) return LS_OK;
  lsItem_TAG* item = list->first;
  while (item != nullptr) {
    lsItem_TAG* next = item->next;
    if (fn != nullptr) fn(item->data);
    std::free(item);
    item = next;
  }
  std::free(list);
  return LS_OK;
}

// Frees the inner lists and then the outer one, but not the data the inner lists hold.
lsStatus lsDestroyListList(lsList list) {
  if (list == nullptr) return LS_OK;
  for (lsItem_TAG* item = list->first; item != nullptr; item = item->next) {
    lsDestroy(static_cast<lsList>(item->data), nullptr);
  }
  return lsDestroy(list, nullptr);
}

// With a null fn the copy shares its data pointers with the original, so only one of the two lists
// should free them.
lsList lsCopy(lsList list, lsCopyFn fn) {
  lsList copy = lsCreate();
  for (lsItem_TAG* item = list->first; item != nullptr; item = item->next) {
    link_item(copy, copy->last, nullptr, fn != nullptr ? fn(item->data) : item->data);
  }
  return copy;
}

// Copies two levels: new outer and inner items, with the innermost data shared.
lsList lsCopyListList(lsList list) {
  lsList copy = lsCreate();
  for (lsItem_TAG* item = list->first; item != nullptr; item = item->next) {
    link_item(copy, copy->last, nullptr, lsCopy(static_cast<lsList>(item->data), nullptr));
  }
  return copy;
}

// Adds b's items to the end of a, in order; b itself keeps its items. Joining a list x, y with
// itself gives x, y, x, y.
lsStatus lsJoin(lsList a, lsList b, lsCopyFn fn) {
  // Counted so that joining a list with itself stops after one pass.
  int n = b->length;
  lsItem_TAG* item = b->first;
  for (int i = 0; i < n; ++i, item = item->next) {
    lsGeneric data;
    // The marker is not a callable address, so it has to be tested before fn is used.
    if (fn == LS_COPY_LIST_LIST) {
      data = lsCopy(static_cast<lsList>(item->data), nullptr);
    } else {
      data = fn != nullptr ? fn(item->data) : item->data;
    }
    link_item(a, a->last, nullptr, data);
  }
  return LS_OK;
}

// Neither input changes, because lsJoin only extends its first argument, here the fresh result.
lsList lsAppend(lsList a, lsList b, lsCopyFn fn) {
  lsList result = lsCreate();
  lsJoin(result, a, fn);
  lsJoin(result, b, fn);
  return result;
}

lsStatus lsNewBegin(lsList list, lsGeneric data, lsHandle* handle) {
  lsItem_TAG* item = link_item(list, nullptr, list->first, data);
  if (handle != nullptr) *handle = item;
  return LS_OK;
}

lsStatus lsNewEnd(lsList list, lsGeneric data, lsHandle* handle) {
  lsItem_TAG* item = link_item(list, list->last, nullptr, data);
  if (handle != nullptr) *handle = item;
  return LS_OK;
}

lsStatus lsFirstItem(lsList list, lsGeneric* data, lsHandle* handle) {
  set_outputs(list->first, data, handle);
  return list->first != nullptr ? LS_OK : LS_NOMORE;
}

lsStatus lsLastItem(lsList list, lsGeneric* data, lsHandle* handle) {
  set_outputs(list->last, data, handle);
  return list->last != nullptr ? LS_OK : LS_NOMORE;
}

// On an empty list the output is set to null and LS_NOMORE returned. Since stored data may itself
// be null, the status is what tells the two cases apart.
lsStatus lsDelBegin(lsList list, lsGeneric* data) {
  if (list->first == nullptr) {
    if (data != nullptr) *data = nullptr;
    return LS_NOMORE;
  }
  lsGeneric d = unlink_item(list->first);
  if (data != nullptr) *data = d;
  return LS_OK;
}

lsStatus lsDelEnd(lsList list, lsGeneric* data) {
  if (list->last == nullptr) {
    if (data != nullptr) *data = nullptr;
    return LS_NOMORE;
  }
  lsGeneric d = unlink_item(list->last);
  if (data != nullptr) *data = d;
  return LS_OK;
}

int lsLength(lsList list) { return list->length; }

// Starts in front of the first item, so the first lsNext returns it and lsPrev reports LS_NOMORE.
lsGen lsStart(lsList list) { return new_gen(list, nullptr, list->first); }

// The mirror case: lsPrev returns the last item first.
lsGen lsEnd(lsList list) { return new_gen(list, list->last, nullptr); }

// Places the generator on one side of the item, so with LS_BEFORE lsNext returns that item, and
// with LS_AFTER lsPrev does. Any other position gives null and leaves data unwritten.
lsGen lsGenHandle(lsHandle handle, lsGeneric* data, int position) {
  lsGen gen = new_gen(handle->list, nullptr, nullptr);
  if (position == LS_BEFORE) {
    gen->before = handle->prev;
    gen->after = handle;
  } else if (position == LS_AFTER) {
    gen->before = handle;
    gen->after = handle->next;
  } else {
    std::free(gen);
    return nullptr;
  }
  if (data != nullptr) *data = handle->data;
  return gen;
}

lsStatus lsNext(lsGen gen, lsGeneric* data, lsHandle* handle) {
  lsItem_TAG* item = gen->after;
  set_outputs(item, data, handle);
  // The position does not move at the end, so repeated calls keep returning LS_NOMORE and lsPrev
  // still works.
  if (item == nullptr) return LS_NOMORE;
  gen->before = item;
  gen->after = item->next;
  return LS_OK;
}

lsStatus lsPrev(lsGen gen, lsGeneric* data, lsHandle* handle) {
  lsItem_TAG* item = gen->before;
  set_outputs(item, data, handle);
  if (item == nullptr) return LS_NOMORE;
  gen->after = item;
  gen->before = item->prev;
  return LS_OK;
}

// The new item ends up behind the position: lsNext continues with the same item as before, while
// lsPrev returns the new one.
lsStatus lsInBefore(lsGen gen, lsGeneric data, lsHandle* handle) {
  lsItem_TAG* item = link_item(gen->list, gen->before, gen->after, data);
  gen->before = item;
  if (handle != nullptr) *handle = item;
  return LS_OK;
}

// The new item lies ahead of the position, so the next lsNext returns it.
lsStatus lsInAfter(lsGen gen, lsGeneric data, lsHandle* handle) {
  lsItem_TAG* item = link_item(gen->list, gen->before, gen->after, data);
  gen->after = item;
  if (handle != nullptr) *handle = item;
  return LS_OK;
}

lsStatus lsDelBefore(lsGen gen, lsGeneric* data) {
  lsItem_TAG* item = gen->before;
  if (item == nullptr) {
    if (data != nullptr) *data = nullptr;
    return LS_NOITEM;
  }
  // The generator steps off the item before it is freed; the item on the other side is unaffected.
  gen->before = item->prev;
  lsGeneric d = unlink_item(item);
  if (data != nullptr) *data = d;
  return LS_OK;
}

lsStatus lsDelAfter(lsGen gen, lsGeneric* data) {
  lsItem_TAG* item = gen->after;
  if (item == nullptr) {
    if (data != nullptr) *data = nullptr;
    return LS_NOITEM;
  }
  gen->after = item->next;
  lsGeneric d = unlink_item(item);
  if (data != nullptr) *data = d;
  return LS_OK;
}

lsStatus lsFinish(lsGen gen) {
  std::free(gen);
  return LS_OK;
}

lsStatus lsForeach(lsList list, lsWalkFn fn, lsGeneric arg) { return list_walk(list, fn, arg, false); }

lsStatus lsBackeach(lsList list, lsWalkFn fn, lsGeneric arg) { return list_walk(list, fn, arg, true); }

lsList lsQueryHandle(lsHandle handle) { return handle != nullptr ? handle->list : nullptr; }

lsGeneric lsFetchHandle(lsHandle handle) { return handle->data; }

// The handle must be non-null and must not be used afterwards.
lsStatus lsRemoveItem(lsHandle handle, lsGeneric* data) {
  lsGeneric d = unlink_item(handle);
  if (data != nullptr) *data = d;
  return LS_OK;
}

// Stable sort that relinks the existing items, so handles keep their data. A generator open across
// the sort keeps its old neighbours and no longer marks a valid position.
lsStatus lsSort(lsList list, lsCompareFn cmp) {
  lsItem_TAG* head = merge_sort(list->first, list->length, cmp);
  // merge_sort maintains only the next links, so this pass rebuilds prev and finds the last item.
  lsItem_TAG* prev = nullptr;
  for (lsItem_TAG* item = head; item != nullptr; item = item->next) {
    item->prev = prev;
    prev = item;
  }
  list->first = head;
  list->last = prev;
  return LS_OK;
}

// Compares neighbours only, so equal items must be adjacent, as after lsSort with the same cmp.
// The first of each run stays: 1, 1, 2, 1 becomes 1, 2, 1.
lsStatus lsUniq(lsList list, lsCompareFn cmp, lsFreeFn fn) {
  if (list->length < 2) return LS_OK;
  lsItem_TAG* reference = list->first;
  lsItem_TAG* item = reference->next;
  while (item != nullptr) {
    lsItem_TAG* next = item->next;
    if (cmp(item->data, reference->data) == 0) {
      lsGeneric data = unlink_item(item);
      // fn runs after the item is unlinked, and reference still points to the kept item, whose
      // data must not be the same pointer if fn frees it.
      if (fn != nullptr) fn(data);
    } else {
      reference = item;
    }
    item = next;
  }
  return LS_OK;
}
