/*
 * Tests the singly linked list with a last pointer, the stack and the doubly linked list. Integers
 * cast to pointers serve as elements. Each list type has a helper that returns its contents and
 * checks its size, and where the type allows also its last element or backward links, so a
 * comparison after a change covers the structure too. Many tests append once more after a
 * deletion, move or sort, because that is where an outdated end of the list would show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "checker/core/utils/DLlist.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Slist.h"

namespace {

using Values = std::vector<std::intptr_t>;

void* list_word(std::intptr_t n) { return reinterpret_cast<void*>(n); }
std::intptr_t list_num(void* p) { return reinterpret_cast<std::intptr_t>(p); }

Olist_ptr olist(std::initializer_list<std::intptr_t> values) {
  Olist_ptr list = Olist_create();
  for (auto v : values) Olist_append(list, list_word(v));
  return list;
}

// Contents, checked against the size and the last element.
Values contents(Olist_ptr list) {
  Values out;
  Oiter it;
  OLIST_FOREACH(list, it) out.push_back(list_num(Oiter_element(it)));
  EXPECT_EQ(static_cast<int>(out.size()), Olist_get_size(list));
  EXPECT_EQ(Olist_is_empty(list), out.empty());
  // An empty list has no last element to read.
  if (!out.empty()) {
    EXPECT_EQ(list_num(Oiter_element(Olist_last(list))), out.back());
    EXPECT_TRUE(Oiter_is_end(Oiter_next(Olist_last(list))));
  }
  return out;
}

TEST(OlistTest, DeleteAtTheEndMovesTheLastNodeBack) {
  Olist_ptr list = olist({1, 2, 3});
  Oiter it = Oiter_next(Oiter_next(Olist_first(list)));
  EXPECT_TRUE(Olist_iter_is_last(list, it));
  void* out = nullptr;
  // Returns the iterator after the deleted node, which is the end here, and hands the element out
  // through the pointer.
  it = Olist_delete(list, it, &out);
  EXPECT_EQ(list_num(out), 3);
  EXPECT_TRUE(Oiter_is_end(it));
  Olist_append(list, list_word(4));  // links after the second node
  EXPECT_EQ(contents(list), (Values{1, 2, 4}));

  Olist_ptr one = olist({7});
  // The single node is both first and last, so both ends must be reset for the append below to
  // work. The null argument skips the element.
  Olist_delete(one, Olist_first(one), nullptr);
  EXPECT_EQ(contents(one), Values{});
  Olist_append(one, list_word(8));
  EXPECT_EQ(contents(one), Values{8});
  Olist_destroy(one);
  Olist_destroy(list);
}

TEST(OlistTest, InsertBeforeAndAfterIterators) {
  Olist_ptr list = Olist_create();
  // In an empty list the first iterator equals the end and counts as first and last at once.
  EXPECT_TRUE(Olist_iter_is_first(list, Olist_first(list)));
  EXPECT_TRUE(Olist_iter_is_last(list, Olist_first(list)));
  // Inserting before the end of an empty list makes the only node; the result points at the new
  // node.
  Oiter it = Olist_insert_before(list, Olist_end(list), list_word(5));
  EXPECT_EQ(list_num(Oiter_element(it)), 5);
  EXPECT_TRUE(Olist_iter_is_first(list, it));
  EXPECT_TRUE(Olist_iter_is_last(list, it));
  // From here the list grows as 3, 5, then 3, 4, 5, then 6 and 7 at the end and 2 in front.
  Olist_insert_before(list, Olist_first(list), list_word(3));
  it = Olist_insert_after(list, Olist_first(list), list_word(4));
  EXPECT_EQ(list_num(Oiter_element(it)), 4);
  Olist_insert_after(list, Oiter_next(it), list_word(6));  // after 5: new last
  Olist_insert_before(list, Olist_end(list), list_word(7));
  Olist_prepend(list, list_word(2));
  EXPECT_EQ(contents(list), (Values{2, 3, 4, 5, 6, 7}));
  // Replaces the element in its node, so 2 becomes 1 and the size stays the same.
  Oiter_set_element(Olist_first(list), list_word(1));
  EXPECT_EQ(list_num(Olist_delete_first(list)), 1);
  EXPECT_EQ(contents(list), (Values{3, 4, 5, 6, 7}));
  Olist_destroy(list);
}

TEST(OlistTest, CopiesRemovalConcatAndReverse) {
  Olist_ptr list = olist({1, 2, 1, 3, 1});
  // Builds a new list and leaves the source alone, as the later checks on list rely on all three
  // 1s.
  Olist_ptr without = Olist_copy_without_element(list, list_word(1));
  EXPECT_EQ(contents(without), (Values{2, 3}));
  Olist_ptr rev = Olist_copy_reversed(list);
  EXPECT_EQ(contents(rev), (Values{1, 3, 1, 2, 1}));
  EXPECT_TRUE(Olist_contains(list, list_word(3)));
  // Removes each occurrence, here at the front, in the middle and at the end, and tells whether
  // there was one.
  EXPECT_TRUE(Olist_remove(list, list_word(1)));
  EXPECT_FALSE(Olist_remove(list, list_word(1)));
  EXPECT_FALSE(Olist_contains(list, list_word(1)));
  EXPECT_EQ(contents(list), (Values{2, 3}));
  // Reads the list it extends, so it must stop at the old last node.
  Olist_concat(list, list);
  EXPECT_EQ(contents(list), (Values{2, 3, 2, 3}));
  Olist_reverse(list);
  EXPECT_EQ(contents(list), (Values{3, 2, 3, 2}));
  Olist_ptr copy = Olist_copy(list);
  // The copy has its own nodes and keeps its contents when the source is emptied.
  Olist_clean(list);
  EXPECT_EQ(contents(list), Values{});
  EXPECT_EQ(contents(copy), (Values{3, 2, 3, 2}));
  for (Olist_ptr l : {list, without, rev, copy}) Olist_destroy(l);
}

TEST(OlistTest, MoveSplicesAllNodes) {
  Olist_ptr src = olist({1, 2});
  Olist_ptr dst = Olist_create();
  // The nodes change owner; src stays a valid empty list that can be moved from again.
  Olist_move_all(src, dst);
  EXPECT_EQ(contents(dst), (Values{1, 2}));
  EXPECT_EQ(contents(src), Values{});
  Olist_move_all(src, dst);  // empty source: nothing
  EXPECT_EQ(contents(dst), (Values{1, 2}));

  Olist_ptr mid = olist({8, 9});
  Olist_move(mid, dst, Oiter_next(Olist_first(dst)));  // before 2
  EXPECT_EQ(contents(dst), (Values{1, 8, 9, 2}));
  Olist_ptr tail = olist({5});
  Olist_move_all(tail, dst);
  EXPECT_EQ(contents(dst), (Values{1, 8, 9, 2, 5}));
  // The last node came from tail, so this append shows that the last pointer of dst was updated by
  // the move.
  Olist_append(dst, list_word(6));
  EXPECT_EQ(contents(dst), (Values{1, 8, 9, 2, 5, 6}));
  // Moving empties a list but does not release it, so the sources are destroyed as well.
  for (Olist_ptr l : {src, dst, mid, tail}) Olist_destroy(l);
}

// Looks at the last digit alone, so 21, 11 and 1 are equal and their order reveals whether a sort
// is stable.
int by_units(void* a, void* b, void*) { return static_cast<int>(list_num(a) % 10 - list_num(b) % 10); }
int all_equal(void*, void*, void*) { return 0; }

TEST(SortedLinkedListsTest, MergeSortsAreStable) {
  const Values input{13, 21, 12, 33, 2, 11, 32, 1, 40};
  const Values sorted{40, 21, 11, 1, 12, 2, 32, 13, 33};
  Olist_ptr o = Olist_create();
  Slist_ptr s = Slist_create();
  for (auto v : input) Olist_append(o, list_word(v));
  // Pushing puts an element on top, so the input goes in backwards to read forwards from the top.
  for (auto it = input.rbegin(); it != input.rend(); ++it) Slist_push(s, list_word(*it));

  // With all elements equal, a stable sort must leave the order as it was.
  Olist_sort(o, all_equal, nullptr);
  EXPECT_EQ(contents(o), input);
  Olist_sort(o, by_units, nullptr);
  EXPECT_EQ(contents(o), sorted);
  Olist_append(o, list_word(7));  // the last node was kept up to date
  EXPECT_EQ(list_num(Oiter_element(Olist_last(o))), 7);

  Slist_sort(s, by_units, nullptr);
  Values from_top;
  Siter si;
  SLIST_FOREACH(s, si) from_top.push_back(list_num(Siter_element(si)));
  EXPECT_EQ(from_top, sorted);
  EXPECT_EQ(Slist_get_size(s), 9);

  for (int n = 0; n < 70; ++n) {  // lengths around powers of two
    Olist_ptr l = Olist_create();
    // Gives unsorted values between 0 and n: for n = 4 they are 3, 1, 4, 2. When n + 1 is a
    // multiple of 7 values repeat, and n = 6 gives all zeros.
    for (int i = n; i > 0; --i) Olist_append(l, list_word((i * 7) % (n + 1)));
    Olist_sort(
        l, [](void* a, void* b, void*) { return static_cast<int>(list_num(a) - list_num(b)); }, nullptr);
    Values v = contents(l);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
    Olist_destroy(l);
  }
  Olist_destroy(o);
  Slist_destroy(s);
}

Values slist_values(Slist_ptr s) {
  Values out;
  Siter it;
  SLIST_FOREACH(s, it) out.push_back(list_num(Siter_element(it)));
  EXPECT_EQ(static_cast<int>(out.size()), Slist_get_size(s));
  return out;
}

int list_freed;
void list_count_free(void*) { ++list_freed; }

TEST(SlistTest, StackOperations) {
  Slist_ptr a = Slist_create();
  Slist_ptr b = Slist_create();
  EXPECT_TRUE(Slist_equals(a, b));
  for (std::intptr_t v : {3, 2, 1}) Slist_push(b, list_word(v));  // top: 1, 2, 3
  Slist_push(a, list_word(9));
  // Pushes the elements of b from its top down, so 1, 2, 3 end up reversed above the 9; b is
  // unchanged.
  Slist_append(a, b);
  EXPECT_EQ(slist_values(a), (Values{3, 2, 1, 9}));
  EXPECT_EQ(list_num(Slist_top(a)), 3);
  EXPECT_EQ(slist_values(b), (Values{1, 2, 3}));

  Slist_ptr c = Slist_copy(b);
  EXPECT_TRUE(Slist_equals(b, c));
  Slist_ptr r = Slist_copy_reversed(b);
  EXPECT_FALSE(Slist_equals(b, r));
  Slist_reverse(r);
  EXPECT_TRUE(Slist_equals(b, r));

  EXPECT_TRUE(Siter_is_last(Slist_find(a, list_word(9))));
  // The end lies past the last element and is not itself the last.
  EXPECT_FALSE(Siter_is_last(Slist_end()));
  EXPECT_TRUE(Siter_is_end(Slist_find(a, list_word(4))));
  // Puts a second 9 on top, so the removal has to handle both the top and the bottom of the stack.
  Slist_push(a, list_word(9));
  EXPECT_TRUE(Slist_remove(a, list_word(9)));
  EXPECT_FALSE(Slist_contains(a, list_word(9)));
  EXPECT_EQ(slist_values(a), (Values{3, 2, 1}));
  EXPECT_EQ(list_num(Slist_pop(a)), 3);
  Slist_clear(c);
  EXPECT_TRUE(Slist_is_empty(c));

  list_freed = 0;
  Slist_destroy_and_free_elements(a, list_count_free);
  // After the pop a holds 2 and 1, so the callback runs twice.
  EXPECT_EQ(list_freed, 2);
  for (Slist_ptr l : {b, c, r}) Slist_destroy(l);
}

Values dl_values(DLlist_ptr list) {
  Values out;
  DLiter it;
  DLLIST_FOREACH(list, it) out.push_back(list_num(DLiter_element(it)));
  Values back;
  // Steps back from the end iterator to the last node; going back from the first node gives null,
  // which ends the loop.
  for (it = DLiter_prev(DLlist_end(list)); it != nullptr; it = DLiter_prev(it)) {
    back.insert(back.begin(), list_num(DLiter_element(it)));
  }
  EXPECT_EQ(out, back);
  EXPECT_EQ(static_cast<int>(out.size()), DLlist_get_size(list));
  return out;
}

TEST(DLlistTest, EndIsTheRecordAndLinksStayConsistent) {
  DLlist_ptr list = DLlist_create();
  // With nothing stored, the first iterator is already the end.
  EXPECT_EQ(DLlist_first(list), DLlist_end(list));
  EXPECT_TRUE(DLiter_is_end(DLlist_first(list)));
  EXPECT_FALSE(DLiter_is_first(DLlist_end(list)));
  DLlist_ptr ec = DLlist_copy(list);
  DLlist_ptr er = DLlist_copy_reversed(list);
  // A copied empty list must lead to an end of its own, not remain linked to the source.
  EXPECT_TRUE(DLiter_is_end(DLlist_first(ec)));
  EXPECT_TRUE(DLiter_is_end(DLlist_first(er)));

  // The iterator to 2 stays valid while neighbours are added. The list grows as 2, then 1, 2, then
  // 1, 2, 4, then 1, 2, 3, 4, with 5 and 0 added at the two ends.
  DLiter two = DLlist_append(list, list_word(2));
  DLlist_prepend(list, list_word(1));
  DLlist_insert_after(list, two, list_word(4));
  DLlist_insert_before(list, DLiter_next(two), list_word(3));
  DLlist_insert_before(list, DLlist_end(list), list_word(5));
  DLiter zero = DLlist_insert_before(list, DLlist_first(list), list_word(0));
  EXPECT_TRUE(DLiter_is_first(zero));
  EXPECT_EQ(dl_values(list), (Values{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(list_num(DLiter_element(DLiter_prev(DLlist_end(list)))), 5);

  DLlist_ptr copy = DLlist_copy(list);
  DLlist_ptr rev = DLlist_copy_reversed(list);
  EXPECT_EQ(dl_values(copy), (Values{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(dl_values(rev), (Values{5, 4, 3, 2, 1, 0}));
  DLlist_reverse(rev);
  EXPECT_EQ(dl_values(rev), (Values{0, 1, 2, 3, 4, 5}));

  void* out;
  // two is gone after this call; the returned iterator stands at the following node, 3.
  DLiter after = DLlist_delete(list, two, &out);
  EXPECT_EQ(list_num(out), 2);
  EXPECT_EQ(list_num(DLiter_element(after)), 3);
  // Deletes 5, the last node, so the next position is the end. This leaves 0, 1, 3, 4 for the two
  // calls below.
  EXPECT_TRUE(DLiter_is_end(DLlist_delete(list, DLiter_prev(DLlist_end(list)), nullptr)));
  EXPECT_EQ(list_num(DLlist_delete_first(list)), 0);
  EXPECT_EQ(list_num(DLlist_delete_last(list)), 4);
  EXPECT_EQ(dl_values(list), (Values{1, 3}));
  DLlist_delete_first(list);
  DLlist_delete_last(list);
  EXPECT_TRUE(DLlist_is_empty(list));
  // Removing from both ends until nothing is left must link the end back to itself, or the append
  // below would attach to a dead node.
  EXPECT_EQ(DLlist_first(list), DLlist_end(list));
  DLlist_append(list, list_word(8));
  EXPECT_EQ(dl_values(list), Values{8});
  for (DLlist_ptr l : {list, ec, er, copy, rev}) DLlist_destroy(l);
}

}  // namespace
