// Self-checks of the linked lists. No command calls them; they exercise the
// lists end to end and stop the program on the first wrong result.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/DLlist.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"

namespace {

// The integer is carried in the pointer bits, so nothing is allocated and no list element may be
// dereferenced; num turns it back.
void* word(std::intptr_t n) { return reinterpret_cast<void*>(n); }
std::intptr_t num(void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Unlike assert, this does not depend on NDEBUG: a false condition ends the process in every
// build.
void check(bool ok) {
  if (!ok) error_unreachable_code();
}

// Besides returning the values, the walk is compared with the list's own size and last node, so
// each comparison below also tests that bookkeeping.
std::vector<std::intptr_t> olist_values(Olist_ptr list) {
  std::vector<std::intptr_t> out;
  Oiter it;
  OLIST_FOREACH(list, it) out.push_back(num(Oiter_element(it)));
  check(static_cast<int>(out.size()) == Olist_get_size(list));
  if (!out.empty()) check(num(Oiter_element(Olist_last(list))) == out.back());
  return out;
}

// Walks the list in both directions, so a wrong backward link is found even when the forward chain
// is right.
std::vector<std::intptr_t> dllist_values(DLlist_ptr list) {
  std::vector<std::intptr_t> out;
  DLiter it;
  DLLIST_FOREACH(list, it) out.push_back(num(DLiter_element(it)));
  std::vector<std::intptr_t> back;
  for (it = DLiter_prev(DLlist_end(list)); it != nullptr; it = DLiter_prev(it)) {
    // Inserting at the front restores forward order, which lets the two vectors be compared
    // directly.
    back.insert(back.begin(), num(DLiter_element(it)));
  }
  check(out == back);
  check(static_cast<int>(out.size()) == DLlist_get_size(list));
  return out;
}

using V = std::vector<std::intptr_t>;

}  // namespace

// The inputs cover a duplicate, an empty list, a single element, and sorted and reversed order.
// Each list is printed after sorting: 1 0 2 1 comes out as 0 1 1 2.
void NodeList_test() {
  const std::vector<std::vector<const char*>> inputs = {
      {"1", "0", "2", "1"}, {}, {"1"}, {"1", "2", "3", "4"}, {"4", "3", "2", "1"}};
  for (const auto& input : inputs) {
    std::printf("BEGIN TEST 001\n");
    NodeList_ptr list = NodeList_create();
    for (const char* text : input) {
      int value = 0;
      util_str2int(text, &value);
      NodeList_append(list, word(value));
    }
    NodeList_sort(list, Utils_ptr_compar);
    ListIter it;
    NODE_LIST_FOREACH(list, it) std::printf("%d ", static_cast<int>(num(NodeList_get_elem_at(list, it))));
    NodeList_destroy(list);
    std::printf("\nEND TEST 001\n");
  }
}

void olist_testing_function(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_output(streams, "TESTING Olist class : in process ....\n");

  Olist_ptr list = Olist_create();
  check(Olist_is_empty(list) && Oiter_is_end(Olist_first(list)));
  for (std::intptr_t i = 1; i <= 4; ++i) Olist_append(list, word(i));
  Olist_prepend(list, word(0));
  check(olist_values(list) == V{0, 1, 2, 3, 4});

  Oiter it = Oiter_next(Olist_first(list));
  // Both inserts return the iterator of the new element. The first puts 10 before 1 and moves it
  // there, so the second places 11 after 10 and not after 1.
  it = Olist_insert_before(list, it, word(10));
  it = Olist_insert_after(list, it, word(11));
  check(olist_values(list) == V{0, 10, 11, 1, 2, 3, 4});
  void* out = nullptr;
  // Delete hands the removed 11 out through the last argument and returns the iterator of its
  // successor, 1.
  it = Olist_delete(list, it, &out);
  check(num(out) == 11 && num(Oiter_element(it)) == 1);
  check(num(Olist_delete_first(list)) == 0);
  while (!Oiter_is_end(Oiter_next(it))) it = Oiter_next(it);
  // The loop has stopped on the last node, 4. Appending 5 straight after its removal shows whether
  // the list's end moved back to 3.
  Olist_delete(list, it, nullptr);
  Olist_append(list, word(5));
  check(olist_values(list) == V{10, 1, 2, 3, 5});

  Olist_ptr copy = Olist_copy(list);
  Olist_ptr reversed = Olist_copy_reversed(list);
  Olist_reverse(reversed);
  check(olist_values(copy) == olist_values(reversed));
  Olist_reverse(copy);
  check(olist_values(copy) == V{5, 3, 2, 1, 10});
  // Concat leaves list as it was: copy grows to 10 elements, and list still has its 5 for the move
  // below.
  Olist_concat(copy, list);
  // Both halves of copy hold a 10, so one remove call has to take out every match, leaving 8
  // elements.
  check(Olist_remove(copy, word(10)) && !Olist_contains(copy, word(10)));
  // This comparator gets the elements themselves, whereas Utils_ptr_compar gets their addresses.
  // The values are small, so the difference fits an int.
  Olist_sort(
      copy, [](void* a, void* b, void*) { return static_cast<int>(num(a) - num(b)); }, nullptr);
  check(olist_values(copy) == V{1, 1, 2, 2, 3, 3, 5, 5});
  Olist_move_all(copy, list);
  // 8 moved elements and the 5 already there make 13. The emptied copy still exists and is
  // destroyed separately below.
  check(Olist_is_empty(copy) && Olist_get_size(list) == 13);
  Olist_clean(list);
  check(olist_values(list).empty());
  Olist_destroy(list);
  Olist_destroy(copy);
  Olist_destroy(reversed);

  StreamMgr_print_output(streams, "TESTING Olist class : DONE\n");
}

void dl_list_testing_function(StreamMgr_ptr streams) {
  StreamMgr_print_output(streams, "TESTING DLlist class : in process ....\n");

  DLlist_ptr list = DLlist_create();
  check(DLlist_is_empty(list) && DLiter_is_end(DLlist_first(list)));
  for (std::intptr_t i = 1; i <= 4; ++i) DLlist_append(list, word(i));
  DLiter zero = DLlist_prepend(list, word(0));
  check(DLiter_is_first(zero));
  check(dllist_values(list) == V{0, 1, 2, 3, 4});

  DLiter it = DLiter_next(zero);
  // The returned iterators are ignored here: it has to stay on 1 through both inserts, so that 10
  // lands before it and 11 after it.
  DLlist_insert_before(list, it, word(10));
  DLlist_insert_after(list, it, word(11));
  check(dllist_values(list) == V{0, 10, 1, 11, 2, 3, 4});
  // Deleting 1 returns its successor, now 11. Removing both ends next takes out 0 and 4.
  it = DLlist_delete(list, it, nullptr);
  check(num(DLiter_element(it)) == 11);
  check(num(DLlist_delete_first(list)) == 0 && num(DLlist_delete_last(list)) == 4);
  check(dllist_values(list) == V{10, 11, 2, 3});

  DLlist_ptr copy = DLlist_copy(list);
  DLlist_ptr reversed = DLlist_copy_reversed(list);
  check(dllist_values(reversed) == V{3, 2, 11, 10});
  // Reversing the reversed copy must give the order of the plain copy again.
  DLlist_reverse(reversed);
  check(dllist_values(copy) == dllist_values(reversed));
  DLlist_destroy(list);
  DLlist_destroy(copy);
  DLlist_destroy(reversed);

  StreamMgr_print_output(streams, "TESTING DLlist class : DONE\n");
}
