/*
 * Exercises the generic doubly linked list: generators, handles, callback walks, sorting,
 * duplicate removal and the copying operations. Small integers travel as pointer values through
 * word and num, so no element needs memory of its own. Most tests build a list with make, change
 * it, and compare it through ls_contents, which also checks the backward links and the stored
 * length. Generators are closed with lsFinish before the list is destroyed, and lists that hold
 * other lists need the list-of-lists destroy call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "checker/core/utils/list.h"

namespace {

void* word(std::intptr_t n) { return reinterpret_cast<void*>(n); }
std::intptr_t num(void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Appends in argument order; the null third argument means that no handle is wanted.
lsList make(std::initializer_list<std::intptr_t> values) {
  lsList list = lsCreate();
  for (auto v : values) lsNewEnd(list, word(v), nullptr);
  return list;
}

// Reads the list without changing it. The checks inside are non-fatal, so a broken link is
// reported and the caller's comparison still runs.
std::vector<std::intptr_t> ls_contents(lsList list) {
  std::vector<std::intptr_t> out;
  lsGen gen;
  lsGeneric data;
  lsForEachItem(list, gen, data) out.push_back(num(data));
  // The walk backwards must agree.
  std::vector<std::intptr_t> back;
  // Starts past the last item, so the first lsPrev yields the last one; inserting at the front of
  // back restores forward order.
  gen = lsEnd(list);
  while (lsPrev(gen, &data, nullptr) == LS_OK) back.insert(back.begin(), num(data));
  lsFinish(gen);
  EXPECT_EQ(out, back);
  EXPECT_EQ(static_cast<int>(out.size()), lsLength(list));
  return out;
}

int ls_int_cmp(lsGeneric a, lsGeneric b) { return static_cast<int>(num(a) - num(b)); }

TEST(GenericListTest, EmptyListsAndMissingNeighboursReportStatusAndClearOutputs) {
  lsList list = lsCreate();
  lsGen gen = lsStart(list);
  // Non-null starting values make it visible that a failing call clears its outputs.
  lsGeneric data = word(5);
  lsHandle handle = reinterpret_cast<lsHandle>(word(8));
  EXPECT_EQ(lsNext(gen, &data, &handle), LS_NOMORE);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(handle, nullptr);
  data = word(5);
  // Deleting beside a generator with no neighbour gives LS_NOITEM, while stepping or deleting at a
  // list end gives LS_NOMORE.
  EXPECT_EQ(lsDelBefore(gen, &data), LS_NOITEM);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(lsDelAfter(gen, &data), LS_NOITEM);
  lsFinish(gen);
  data = word(5);
  EXPECT_EQ(lsFirstItem(list, &data, nullptr), LS_NOMORE);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(lsDelEnd(list, nullptr), LS_NOMORE);
  EXPECT_EQ(lsDestroy(list, nullptr), LS_OK);
  EXPECT_EQ(lsDestroy(nullptr, nullptr), LS_OK);
  lsFinish(nullptr);
}

TEST(GenericListTest, GeneratorsInsertAndDeleteOnBothSides) {
  lsList list = make({2, 4});
  lsGen gen = lsStart(list);
  lsHandle h;
  EXPECT_EQ(lsInBefore(gen, word(1), &h), LS_OK);  // new first item, generator after it
  EXPECT_EQ(lsQueryHandle(h), list);
  lsGeneric data;
  // The list is 1, 2, 4 with the generator after 1, so the next item is 2, not the new one.
  EXPECT_EQ(lsNext(gen, &data, nullptr), LS_OK);
  EXPECT_EQ(num(data), 2);
  EXPECT_EQ(lsInAfter(gen, word(3), nullptr), LS_OK);  // generator stays before it
  EXPECT_EQ(lsNext(gen, &data, nullptr), LS_OK);
  EXPECT_EQ(num(data), 3);
  EXPECT_EQ(ls_contents(list), (std::vector<std::intptr_t>{1, 2, 3, 4}));

  // The generator stands between 3 and 4; both deletions leave it after 2, at the end of the list.
  EXPECT_EQ(lsDelBefore(gen, &data), LS_OK);  // removes 3
  EXPECT_EQ(num(data), 3);
  EXPECT_EQ(lsDelAfter(gen, &data), LS_OK);  // removes 4, the last
  EXPECT_EQ(num(data), 4);
  EXPECT_EQ(lsInAfter(gen, word(9), nullptr), LS_OK);  // becomes the last item
  lsFinish(gen);
  EXPECT_EQ(ls_contents(list), (std::vector<std::intptr_t>{1, 2, 9}));
  // The last item was deleted and replaced through a generator, so this confirms that the list's
  // own end followed.
  lsGeneric last;
  EXPECT_EQ(lsLastItem(list, &last, nullptr), LS_OK);
  EXPECT_EQ(num(last), 9);

  // A generator placed at a handle.
  gen = lsGenHandle(h, &data, LS_AFTER);
  // lsGenHandle also delivers the item at the handle. With LS_AFTER the generator is past item 1,
  // so stepping back returns 1 and then finds nothing.
  EXPECT_EQ(num(data), 1);
  EXPECT_EQ(lsPrev(gen, &data, nullptr), LS_OK);
  EXPECT_EQ(num(data), 1);
  EXPECT_EQ(lsPrev(gen, &data, nullptr), LS_NOMORE);
  lsFinish(gen);
  gen = lsGenHandle(h, &data, LS_BEFORE);
  EXPECT_EQ(lsNext(gen, &data, nullptr), LS_OK);
  EXPECT_EQ(num(data), 1);
  lsFinish(gen);
  // 7 is neither LS_BEFORE nor LS_AFTER; the result is null, so there is no generator to finish.
  EXPECT_EQ(lsGenHandle(h, &data, 7), nullptr);

  // Unlinks the item the handle stands for; h is not used after this.
  EXPECT_EQ(lsRemoveItem(h, &data), LS_OK);
  EXPECT_EQ(num(data), 1);
  EXPECT_EQ(ls_contents(list), (std::vector<std::intptr_t>{2, 9}));
  EXPECT_EQ(lsDelBegin(list, &data), LS_OK);
  EXPECT_EQ(num(data), 2);
  lsDestroy(list, nullptr);
}

// Passed to a walk as its argument: seen logs the visited values in order, and decide picks the
// status that steers the walk.
struct Walk {
  std::vector<std::intptr_t> seen;
  lsStatus (*decide)(std::intptr_t value, int visit);
};

lsStatus record(lsGeneric data, lsGeneric arg) {
  Walk* w = static_cast<Walk*>(arg);
  w->seen.push_back(num(data));
  // The value is pushed first, so visit counts from 1: "stop at second" fires when the size is 2.
  return w->decide(num(data), static_cast<int>(w->seen.size()));
}

TEST(GenericListTest, WalksGoOnStopDeleteOrFail) {
  struct Case {
    const char* name;
    lsStatus (*decide)(std::intptr_t, int);
    bool backward;
    lsStatus result;
    // seen lists the visits in walk order, left what the list holds afterwards; they differ when
    // the callback deletes.
    std::vector<std::intptr_t> seen;
    std::vector<std::intptr_t> left;
  };
  // Deleting must not break the walk: going backwards over 1 to 4, removing 4 and 2 still lets it
  // reach 3 and 1. The status 1 is not one a walk accepts, so that walk ends after one visit with
  // LS_BADSTATE and removes nothing.
  const Case cases[] = {
      {"all", [](std::intptr_t, int) { return LS_OK; }, false, LS_OK, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"stop at second",
       [](std::intptr_t, int n) { return n == 2 ? LS_STOP : LS_OK; },
       false,
       LS_STOP,
       {1, 2},
       {1, 2, 3, 4}},
      {"delete all", [](std::intptr_t, int) { return LS_DELETE; }, false, LS_OK, {1, 2, 3, 4}, {}},
      {"delete even backwards",
       [](std::intptr_t v, int) { return v % 2 == 0 ? LS_DELETE : LS_OK; },
       true,
       LS_OK,
       {4, 3, 2, 1},
       {1, 3}},
      {"bad code", [](std::intptr_t, int) { return 1; }, false, LS_BADSTATE, {1}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because the deleting cases change it.
    lsList list = make({1, 2, 3, 4});
    Walk w{{}, c.decide};
    lsStatus r = c.backward ? lsBackeach(list, record, &w) : lsForeach(list, record, &w);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(w.seen, c.seen) << c.name;
    EXPECT_EQ(ls_contents(list), c.left) << c.name;
    lsDestroy(list, nullptr);
  }
}

int freed;
void count_free(lsGeneric) { ++freed; }

TEST(GenericListTest, SortIsStableAndUniqDropsLaterDuplicates) {
  // The comparison looks at the units only; equal items keep their order.
  lsList list = make({13, 21, 12, 33, 2, 11, 32, 1});
  auto by_units = [](lsGeneric a, lsGeneric b) { return static_cast<int>(num(a) % 10 - num(b) % 10); };
  EXPECT_EQ(lsSort(list, by_units), LS_OK);
  EXPECT_EQ(ls_contents(list), (std::vector<std::intptr_t>{21, 11, 1, 12, 2, 32, 13, 33}));

  freed = 0;
  EXPECT_EQ(lsUniq(list, by_units, count_free), LS_OK);
  // The runs by units are 21, 11, 1 and 12, 2, 32 and 13, 33; keeping the first of each drops 2 +
  // 2 + 1 = 5.
  EXPECT_EQ(freed, 5);
  EXPECT_EQ(ls_contents(list), (std::vector<std::intptr_t>{21, 12, 13}));
  lsDestroy(list, nullptr);

  list = make({1, 1, 2, 2, 2, 3});
  freed = 0;
  lsUniq(list, ls_int_cmp, count_free);
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(ls_contents(list), (std::vector<std::intptr_t>{1, 2, 3}));
  lsDestroy(list, count_free);
  // The count was not reset: 3 dropped duplicates plus the 3 items freed with the list.
  EXPECT_EQ(freed, 6);

  lsList empty = lsCreate();
  lsSort(empty, ls_int_cmp);
  EXPECT_EQ(ls_contents(empty), std::vector<std::intptr_t>{});
  lsDestroy(empty, nullptr);
}

// Copy callback: its result is stored in the new list. Passing null instead keeps the same data
// pointer.
lsGeneric twice(lsGeneric d) { return word(2 * num(d)); }

TEST(GenericListTest, CopyAppendAndJoin) {
  lsList a = make({1, 2});
  lsList b = make({3});
  lsList c = lsAppend(a, b, twice);
  EXPECT_EQ(ls_contents(c), (std::vector<std::intptr_t>{2, 4, 6}));
  EXPECT_EQ(ls_contents(a), (std::vector<std::intptr_t>{1, 2}));
  EXPECT_EQ(ls_contents(b), (std::vector<std::intptr_t>{3}));
  // The source grows while it is read, so the join has to stop at the original end.
  lsJoin(a, a, nullptr);  // joining a list with itself doubles it once
  EXPECT_EQ(ls_contents(a), (std::vector<std::intptr_t>{1, 2, 1, 2}));
  lsList d = lsCopy(b, nullptr);
  EXPECT_EQ(ls_contents(d), (std::vector<std::intptr_t>{3}));

  lsHandle h;
  lsList s = lsSingleton(word(5), &h);
  EXPECT_EQ(num(lsFetchHandle(h)), 5);

  // Lists of lists: copies are new lists sharing the data.
  lsList outer = lsCreate();
  lsNewEnd(outer, b, nullptr);
  // Added at the front, so s is the first inner list and b the second.
  lsNewBegin(outer, s, nullptr);
  lsList copy = lsCopyListList(outer);
  lsList appended = lsAppend(outer, outer, LS_COPY_LIST_LIST);
  // Two inner lists are copied from each operand, 2 + 2 = 4, although both operands are the same
  // list.
  EXPECT_EQ(lsLength(appended), 4);
  lsGeneric inner;
  lsFirstItem(copy, &inner, nullptr);
  EXPECT_NE(inner, s);
  EXPECT_EQ(ls_contents(static_cast<lsList>(inner)), (std::vector<std::intptr_t>{5}));
  lsDestroyListList(copy);
  lsDestroyListList(appended);
  // Takes b and s along, since they are its inner lists; the loop below therefore leaves them out.
  lsDestroyListList(outer);
  for (lsList l : {a, c, d}) lsDestroy(l, nullptr);
}

}  // namespace
