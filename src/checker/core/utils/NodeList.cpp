/*
 * Implements the list as linked cells plus a table of occurrence counts, which have to change
 * together. Every insertion ends in link_cell and every single removal in NodeList_remove_elem_at,
 * so these two keep the ends, the length and the counts in step. Cells are drawn from a
 * process-wide pool that the first live list sets up and the last one releases. Lists hold element
 * pointers only and never free what they point to.
 */
#include "checker/core/utils/NodeList.h"

#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Stack.h"

struct NodeList_TAG {
  ListIter_TAG* first;
  ListIter_TAG* last;
  std::uint64_t length;
  hash_ptr counts;  // element -> number of cells holding it
};

namespace {

// The cell pool, shared by every node list of the process.
constexpr int kChunkCells = 1024;
// Unused cells, chained through next alone; their prev and element are stale until take_cell
// resets them.
ListIter_TAG* free_chain = nullptr;
// The start address of each allocated chunk, which is what has to be passed to free; single cells
// cannot be freed.
Stack_ptr chunks = nullptr;
long live_lists = 0;

ListIter_TAG* take_cell() {
  // An empty chain is refilled with a whole chunk: its first cell is handed out below and 1023
  // stay on the chain. The chunks stack has to exist by now, so a list must be live.
  if (free_chain == nullptr) {
    ListIter_TAG* chunk = static_cast<ListIter_TAG*>(MMalloc(sizeof(ListIter_TAG) * kChunkCells));
    Stack_push(chunks, chunk);
    for (int i = 0; i + 1 < kChunkCells; ++i) chunk[i].next = &chunk[i + 1];
    chunk[kChunkCells - 1].next = nullptr;
    free_chain = chunk;
  }
  ListIter_TAG* cell = free_chain;
  free_chain = cell->next;
  cell->prev = nullptr;
  cell->next = nullptr;
  cell->element = nullptr;
  return cell;
}

// Overwrites next, so a caller walking a list has to read the following cell beforehand.
void give_cell(ListIter_TAG* cell) {
  cell->next = free_chain;
  free_chain = cell;
}

// The count is kept in the table's pointer-sized value slot itself, not in allocated memory; a
// null value reads as 0.
int count_of(NodeList_ptr list, void* element) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(find_assoc(list->counts, element)));
}

void add_count(NodeList_ptr list, void* element, int delta) {
  int n = count_of(list, element) + delta;
  // A count that falls to 0 stays in the table as 0, which is why membership is tested by
  // comparing the count with 0 and not by the presence of an entry.
  insert_assoc(list->counts, element, reinterpret_cast<void*>(static_cast<std::intptr_t>(n)));
}

// Links a new cell holding element between prev and next (either null).
void link_cell(NodeList_ptr list, ListIter_TAG* prev, ListIter_TAG* next, void* element) {
  ListIter_TAG* cell = take_cell();
  cell->element = element;
  cell->prev = prev;
  cell->next = next;
  if (prev != nullptr) {
    prev->next = cell;
  } else {
    list->first = cell;
  }
  if (next != nullptr) {
    next->prev = cell;
  } else {
    list->last = cell;
  }
  ++list->length;
  add_count(list, element, 1);
}

}  // namespace

NodeList_ptr NodeList_create() {
  // No list is live, so the pool is set up afresh before a cell can be requested.
  if (live_lists == 0) {
    free_chain = nullptr;
    chunks = Stack_create();
  }
  ++live_lists;
  NodeList_ptr list = static_cast<NodeList_ptr>(MMalloc(sizeof(NodeList_TAG)));
  list->first = nullptr;
  list->last = nullptr;
  list->length = 0;
  // Only looked up, never walked: small at first, as most lists are, and
  // growing at one element per bin, since every append and membership test
  // looks an element up and a list may hold a model's variables.
  list->counts = new_assoc_sparse_with_size(7);
  return list;
}

NodeList_ptr NodeList_create_from_element(void* element) {
  NodeList_ptr list = NodeList_create();
  NodeList_append(list, element);
  return list;
}

NodeList_ptr NodeList_create_from_list(node_ptr list) {
  NodeList_ptr result = NodeList_create();
  for (node_ptr cell = list; cell != Nil; cell = cdr(cell)) NodeList_append(result, car(cell));
  return result;
}

NodeList_ptr NodeList_copy(NodeList_ptr list) {
  NodeList_ptr copy = NodeList_create();
  NodeList_concat(copy, list);
  return copy;
}

// The last live list frees the chunks, and its own cells go with them, so they need no walk. Any
// other list has to hand its cells back one by one, since its chunks may also hold cells of lists
// still in use.
void NodeList_destroy(NodeList_ptr list) {
  --live_lists;
  if (live_lists == 0) {
    while (!Stack_is_empty(chunks)) std::free(Stack_pop(chunks));
    Stack_destroy(chunks);
    chunks = nullptr;
    free_chain = nullptr;
  } else {
    ListIter_TAG* cell = list->first;
    while (cell != nullptr) {
      ListIter_TAG* next = cell->next;
      give_cell(cell);
      cell = next;
    }
  }
  free_assoc(list->counts);
  std::free(list);
}

void NodeList_append(NodeList_ptr list, void* element) { link_cell(list, list->last, nullptr, element); }

void NodeList_prepend(NodeList_ptr list, void* element) { link_cell(list, nullptr, list->first, element); }

void NodeList_insert_after(NodeList_ptr list, ListIter iter, void* element) {
  link_cell(list, iter, iter->next, element);
}

void NodeList_insert_before(NodeList_ptr list, ListIter iter, void* element) {
  if (iter == nullptr) {
    NodeList_append(list, element);
  } else {
    link_cell(list, iter->prev, iter, element);
  }
}

// iter has to be a cell of this very list, because the length, the ends and the counts adjusted
// here are those of list. The neighbours are joined before give_cell overwrites the cell's next.
void* NodeList_remove_elem_at(NodeList_ptr list, ListIter iter) {
  if (iter->prev != nullptr) {
    iter->prev->next = iter->next;
  } else {
    list->first = iter->next;
  }
  if (iter->next != nullptr) {
    iter->next->prev = iter->prev;
  } else {
    list->last = iter->prev;
  }
  --list->length;
  void* element = iter->element;
  add_count(list, element, -1);
  give_cell(iter);
  return element;
}

// With list 1 2 3 2 and other holding 2, both 2s go, 1 3 remains and the result is 2. A removal
// after which fn returns false is still counted. Passing the list itself as other empties it when
// fn does not stop the walk, since an element's count stays above 0 until its last cell is gone.
int NodeList_remove_elems(NodeList_ptr list, NodeList_ptr other, NodeList_pred_arg_fn fn, void* arg) {
  if (NodeList_is_empty(other)) return 0;
  int removed = 0;
  ListIter_TAG* cell = list->first;
  while (cell != nullptr) {
    ListIter_TAG* next = cell->next;
    if (count_of(other, cell->element) != 0) {
      void* element = NodeList_remove_elem_at(list, cell);
      ++removed;
      if (fn != nullptr && !fn(element, arg)) break;
    }
    cell = next;
  }
  return removed;
}

int NodeList_get_length(NodeList_ptr list) { return static_cast<int>(list->length); }

bool NodeList_is_empty(NodeList_ptr list) { return list->length == 0; }

bool NodeList_belongs_to(NodeList_ptr list, void* element) { return count_of(list, element) != 0; }

int NodeList_count_elem(NodeList_ptr list, void* element) { return count_of(list, element); }

// Swaps the two links in every cell and then the two ends. Cells stay where they are, so positions
// held by callers remain valid, and the counts need no change.
void NodeList_reverse(NodeList_ptr list) {
  for (ListIter_TAG* cell = list->first; cell != nullptr;) {
    ListIter_TAG* next = cell->next;
    cell->next = cell->prev;
    cell->prev = next;
    cell = next;
  }
  ListIter_TAG* first = list->first;
  list->first = list->last;
  list->last = first;
}

void NodeList_concat(NodeList_ptr list, NodeList_ptr other) {
  // Counted so that concatenating a list with itself doubles it once.
  std::uint64_t n = other->length;
  ListIter_TAG* cell = other->first;
  for (std::uint64_t i = 0; i < n; ++i, cell = cell->next) NodeList_append(list, cell->element);
}

void NodeList_concat_unique(NodeList_ptr list, NodeList_ptr other) {
  std::uint64_t n = other->length;
  ListIter_TAG* cell = other->first;
  for (std::uint64_t i = 0; i < n; ++i, cell = cell->next) {
    // Each append raises the count at once, so duplicates within other are added only once: list 1
    // with other 2 2 1 becomes 1 2.
    if (count_of(list, cell->element) == 0) NodeList_append(list, cell->element);
  }
}

ListIter NodeList_get_first_iter(NodeList_ptr list) { return list->first; }

ListIter NodeList_get_last_iter(NodeList_ptr list) { return list->last; }

void* NodeList_get_elem_at(NodeList_ptr, ListIter iter) { return iter->element; }

int NodeList_foreach(NodeList_ptr list, NodeList_foreach_fn fn, void* arg) {
  int calls = 0;
  for (ListIter_TAG* cell = list->first; cell != nullptr;) {
    // Read before the call so that fn may remove the cell it is given. fn must not remove the cell
    // after it, and a cell inserted directly behind the current one is not visited.
    ListIter_TAG* next = cell->next;
    ++calls;
    if (!fn(list, cell, arg)) break;
    cell = next;
  }
  return calls;
}

ListIter NodeList_search(NodeList_ptr list, NodeList_pred_arg_fn pred, void* arg) {
  // The count table settles the case of an absent element without walking the list.
  if (pred == nullptr && count_of(list, arg) == 0) return nullptr;
  for (ListIter_TAG* cell = list->first; cell != nullptr; cell = cell->next) {
    if (pred != nullptr ? pred(cell->element, arg) : cell->element == arg) return cell;
  }
  return nullptr;
}

NodeList_ptr NodeList_map(NodeList_ptr list, NodeList_map_fn fn) {
  NodeList_ptr result = NodeList_create();
  for (ListIter_TAG* cell = list->first; cell != nullptr; cell = cell->next) {
    NodeList_append(result, fn(cell->element));
  }
  return result;
}

NodeList_ptr NodeList_filter(NodeList_ptr list, NodeList_pred_fn pred) {
  NodeList_ptr result = NodeList_create();
  for (ListIter_TAG* cell = list->first; cell != nullptr; cell = cell->next) {
    if (pred(cell->element)) NodeList_append(result, cell->element);
  }
  return result;
}

// Empties the list into an array, sorts that and refills the list, so cmp must not rely on the
// list's contents. Positions taken before the call are invalid afterwards, and qsort leaves the
// order of equal elements unspecified.
void NodeList_sort(NodeList_ptr list, NodeList_compare_fn cmp) {
  if (list->length < 2) return;
  std::uint64_t n = list->length;
  void** slots = static_cast<void**>(MMalloc(sizeof(void*) * n));
  for (std::uint64_t i = 0; i < n; ++i) slots[i] = NodeList_remove_elem_at(list, list->first);
  std::qsort(slots, n, sizeof(void*), cmp);
  // Prepending from the last slot down restores ascending order: slots 1 2 3 are put in front as
  // 3, 2, 1. The cells come from those just given back, so no new chunk is needed.
  for (std::uint64_t i = n; i > 0; --i) NodeList_prepend(list, slots[i - 1]);
  std::free(slots);
}

void NodeList_print_nodes(NodeList_ptr list, MasterPrinter_ptr printer, FILE* file) {
  for (ListIter_TAG* cell = list->first; cell != nullptr; cell = cell->next) {
    print_node(printer, file, static_cast<node_ptr>(cell->element));
    std::fputc(' ', file);
  }
}

ListIter ListIter_get_next(ListIter iter) { return iter->next; }

bool ListIter_is_end(ListIter iter) { return iter == nullptr; }

ListIter ListIter_get_end() { return nullptr; }
