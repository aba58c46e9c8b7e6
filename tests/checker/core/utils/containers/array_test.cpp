/*
 * Checks growth, copying, sorting, duplicate removal and misuse handling of the typed array behind
 * the array_* macros. Tests build small arrays, read them back through ints_of or the capacity
 * field, and free them at the end. The duplicate-removal test shares a global log with its free
 * callback, so the log is reset before the call. The death tests run each misuse in a child
 * process, which leaves the parent's arrays intact for the next check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "checker/core/utils/array.h"

namespace {

std::vector<int> ints_of(array_t* a) {
  std::vector<int> out;
  for (int i = 0; i < array_n(a); ++i) out.push_back(array_fetch(int, a, i));
  return out;
}

// The array passes pointers to slots, not the elements, hence the casts; the sign of the
// difference gives the order.
int int_cmp(const void* x, const void* y) { return *static_cast<const int*>(x) - *static_cast<const int*>(y); }

TEST(ArrayTest, InsertBeyondCountGrowsAndZeroFillsTheGap) {
  array_t* a = array_alloc(int, 0);
  EXPECT_EQ(a->capacity, 3);
  array_insert(int, a, 10, 7);
  // Doubling 3 gives 6, too few for index 10, so the capacity becomes 10 + 1 = 11.
  EXPECT_EQ(a->capacity, 11);
  EXPECT_EQ(array_n(a), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(array_fetch(int, a, i), 0) << i;
  EXPECT_EQ(array_fetch(int, a, 10), 7);
  array_free(a);
}

TEST(ArrayTest, AppendingAtTheEndDoublesTheCapacity) {
  array_t* a = array_alloc(void*, 0);
  std::vector<int> capacities;
  for (int i = 0; i < 13; ++i) {
    array_insert_last(void*, a, &capacities);
    // Logs a capacity when it changes: 3 at the first insert, 6 at the fourth, 12 at the seventh,
    // 24 at the thirteenth.
    if (capacities.empty() || capacities.back() != a->capacity) capacities.push_back(a->capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int>{3, 6, 12, 24}));
  EXPECT_EQ(array_n(a), 13);
  array_free(a);
}

TEST(ArrayTest, DupOfEmptyArrayHasNoSlotsAndGrowsOnInsert) {
  array_t* a = array_alloc(int, 5);
  array_t* d = array_dup(a);
  // A copy is sized by the elements in use, here none, not by the 5 slots reserved in the source.
  EXPECT_EQ(d->capacity, 0);
  EXPECT_EQ(array_n(d), 0);
  array_insert_last(int, d, 42);
  EXPECT_EQ(ints_of(d), std::vector<int>{42});
  array_free(a);
  array_free(d);
}

TEST(ArrayTest, DupDataAppendAndJoinCopyTheElementsInUse) {
  array_t* a = array_alloc(int, 0);
  array_t* b = array_alloc(int, 0);
  for (int i = 1; i <= 4; ++i) array_insert_last(int, a, i);
  for (int i = 5; i <= 9; ++i) array_insert_last(int, b, i);

  array_t* d = array_dup(a);
  EXPECT_EQ(d->capacity, 4);
  int* data = array_data(int, a);
  EXPECT_EQ(data[3], 4);
  // The block from array_data belongs to the caller and is released with free, not array_free.
  free(data);

  array_t* j = array_join(a, b);
  EXPECT_EQ(j->capacity, 9);
  EXPECT_EQ(ints_of(j), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  EXPECT_EQ(array_append(a, b), 1);
  EXPECT_EQ(ints_of(a), ints_of(j));
  EXPECT_EQ(ints_of(b), (std::vector<int>{5, 6, 7, 8, 9}));
  // d was copied before the append, so it still holds four elements.
  EXPECT_EQ(ints_of(d), (std::vector<int>{1, 2, 3, 4}));
  for (array_t* x : {a, b, d, j}) array_free(x);
  array_free(nullptr);
}

int freed_values[8];
int freed_count;
// Receives the slot's address and does no bounds check, so a test may free at most 8 elements per
// reset.
void record_free(void* slot) { freed_values[freed_count++] = *static_cast<int*>(slot); }

TEST(ArrayTest, UniqKeepsTheLastOfEveryRunAndFreesTheOthers) {
  array_t* a = array_alloc(int, 0);
  for (int v : {3, 1, 3, 2, 1, 3}) array_insert_last(int, a, v);
  // Equal elements must be neighbours before array_uniq, which works on runs.
  array_sort(a, int_cmp);
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 1, 2, 3, 3, 3}));
  freed_count = 0;
  array_uniq(a, int_cmp, record_free);
  EXPECT_EQ(ints_of(a), (std::vector<int>{1, 2, 3}));
  // Fatal on mismatch, so the entries below are read only when exactly three were logged: one 1
  // and two 3s.
  ASSERT_EQ(freed_count, 3);
  EXPECT_EQ(freed_values[0], 1);
  EXPECT_EQ(freed_values[1], 3);
  EXPECT_EQ(freed_values[2], 3);
  array_free(a);
}

// Runs a misuse in a child whose standard output goes to the error stream,
// so the message and the unreachable-code report can be matched together.
#define EXPECT_ARRAY_ABORT(statement, message) \
  EXPECT_EXIT(                                 \
      {                                        \
        dup2(STDERR_FILENO, STDOUT_FILENO);    \
        statement;                             \
      },                                       \
      ::testing::ExitedWithCode(4), message ".*:[0-9]+:array_abort: reached invalid code\n")

using ArrayDeathTest = ::testing::Test;

TEST_F(ArrayDeathTest, MisusesPrintTheirMessageAndExitWithStatus4) {
  array_t* a = array_alloc(int, 0);
  for (int i = 0; i < 3; ++i) array_insert_last(int, a, i);
  array_t* p = array_alloc(void*, 0);

  EXPECT_ARRAY_ABORT(array_fetch(int, a, 3), "^array_t: fetch index 3 not in \\[0,2\\]\n");
  EXPECT_ARRAY_ABORT(array_fetch(int, a, -1), "^array_t: fetch index -1 not in \\[0,2\\]\n");
  EXPECT_ARRAY_ABORT(array_insert(int, a, -2, 0), "^array_t: insert of -2\n");
  // p was allocated for void*, so an int insert has the wrong element size.
  EXPECT_ARRAY_ABORT(array_insert(int, p, 0, 1), "^array_t: object size mismatch\n");
  EXPECT_ARRAY_ABORT(array_append(a, p), "^array_t: append undefined for arrays of different sizes\n");
  EXPECT_ARRAY_ABORT(array_join(a, p), "^array_t: join not defined for arrays of different sizes\n");
  EXPECT_ARRAY_ABORT(array_abort(a, 9), "^array_t: unknown error");
  array_free(a);
  array_free(p);
}

TEST_F(ArrayDeathTest, OperationsDuringAnInsertionAreRefused) {
  array_t* a = array_alloc(int, 0);
  a->insert_index = 0;  // the state an insertion leaves when its growth failed
  EXPECT_ARRAY_ABORT(array_free(a), "^array_t: nested insert, append, or free operations\n");
  EXPECT_ARRAY_ABORT(array_insert(int, a, 0, 1), "^array_t: nested insert, append, or free operations\n");
  // Restores the idle marker, minus the element size; with the index at 0 the parent's array_free
  // would abort too.
  a->insert_index = -static_cast<int>(sizeof(int));
  array_free(a);
}

}  // namespace
