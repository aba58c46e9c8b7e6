/*
 * Checks how the stack resizes and how the pair, triple and five-member tuple compare and hash.
 * Values are small numbers cast to pointers, so capacities and hashes can be worked out by hand.
 * The last part uses a frozen pair as a key in a hash table.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "checker/core/utils/Pair.h"
#include "checker/core/utils/Stack.h"
#include "checker/core/utils/Triple.h"
#include "checker/core/utils/Tuple5.h"
#include "checker/core/utils/assoc.h"

namespace {

void* stack_word(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(StackTest, GrowsWhenFullAndHalvesWhenAQuarterFullButNotBelow128) {
  Stack_ptr s = Stack_create();
  EXPECT_EQ(s->capacity, 128u);
  // The capacity doubles when a push finds the stack full: 128 to 256 at the 129th push, 512 at
  // the 257th.
  for (std::uintptr_t i = 1; i <= 300; ++i) Stack_push(s, stack_word(i));
  EXPECT_EQ(s->capacity, 512u);
  EXPECT_EQ(Stack_top(s), stack_word(300));

  // Pop down to 127 elements: no halving while the size before the pop is
  // at least a quarter of the capacity.
  while (Stack_get_size(s) > 127) Stack_pop(s);
  EXPECT_EQ(s->capacity, 512u);
  EXPECT_EQ(Stack_pop(s), stack_word(127));  // 127 / 512 < 0.25
  EXPECT_EQ(s->capacity, 256u);
  while (!Stack_is_empty(s)) Stack_pop(s);
  EXPECT_EQ(s->capacity, 128u);
  Stack_destroy(s);
}

TEST(StackTest, CopyAndMinimalCapacity) {
  Stack_ptr s = Stack_create_with_param(0);
  // A requested capacity of 0 is raised to 1, since doubling 0 would never make room. Three pushes
  // then take it through 2 to 4.
  EXPECT_EQ(s->capacity, 1u);
  for (std::uintptr_t i = 1; i <= 3; ++i) Stack_push(s, stack_word(i));
  EXPECT_EQ(s->capacity, 4u);
  Stack_ptr c = Stack_copy(s);
  EXPECT_EQ(c->capacity, 4u);
  // The copy has its own storage, so popping it leaves all three elements in s.
  EXPECT_EQ(Stack_pop(c), stack_word(3));
  EXPECT_EQ(Stack_pop(c), stack_word(2));
  EXPECT_EQ(Stack_get_size(s), 3u);
  EXPECT_EQ(Stack_top(s), stack_word(3));
  Stack_destroy(s);
  Stack_destroy(c);
}

TEST(TupleTest, CompareAndHashFollowTheMembers) {
  Pair_ptr a = Pair_create(stack_word(10), stack_word(20));
  Pair_ptr b = Pair_create(stack_word(10), stack_word(20));
  EXPECT_EQ(Pair_compare(a, a), 0);
  EXPECT_EQ(Pair_compare(a, b), 0);
  // The second member weighs 2, so the sum is 10 + 40 + 31 = 81. It depends on the members, not on
  // the address of the record.
  EXPECT_EQ(Pair_hash(a, 1000), (10 + 2 * 20 + 31) % 1000);
  EXPECT_EQ(Pair_hash(a, 7), Pair_hash(b, 7));
  Pair_set_first(b, stack_word(11));
  EXPECT_GT(Pair_compare(a, b), 0);  // sign of b.first - a.first
  EXPECT_LT(Pair_compare(b, a), 0);
  Pair_set_values(b, stack_word(10), stack_word(5));
  EXPECT_LT(Pair_compare(a, b), 0);

  Triple_TAG t;
  Triple_init(&t, stack_word(1), stack_word(2), stack_word(3));
  EXPECT_FALSE(Triple_is_freezed(&t));
  Triple_freeze(&t);
  EXPECT_TRUE(Triple_is_freezed(&t));
  EXPECT_EQ(Triple_hash(&t, 100), (1 + 4 + 12 + 31) % 100);

  Tuple5_ptr f = Tuple5_create(stack_word(1), stack_word(1), stack_word(1), stack_word(1), stack_word(1));
  // The weights 1, 2, 4, 8 and 16 add up to 31 when all members are 1, and the constant 31 makes
  // 62. The fourth weighs 8, so raising it from 1 to 2 gives 70.
  EXPECT_EQ(Tuple5_hash(f, 1000), 31 + 31);
  Tuple5_set_forth(f, stack_word(2));
  EXPECT_EQ(Tuple5_get_forth(f), stack_word(2));
  EXPECT_EQ(Tuple5_hash(f, 1000), 31 + 31 + 8);
  Tuple5_ptr g = Tuple5_create(stack_word(1), stack_word(1), stack_word(1), stack_word(1), stack_word(1));
  EXPECT_LT(Tuple5_compare(f, g), 0);

  // Frozen pairs as keys: a distinct record with the same members finds
  // the entry.
  hash_ptr table = new_assoc_with_params(Pair_compare, Pair_hash);
  Pair_freeze(a);
  insert_assoc(table, a, stack_word(99));
  // b held (10, 5) since the comparison above, so it is made equal to a again before the lookup.
  Pair_set_values(b, stack_word(10), stack_word(20));
  EXPECT_EQ(find_assoc(table, b), stack_word(99));
  // The table goes first, while its key a still exists; the pairs remain for the test to destroy.
  free_assoc(table);

  Pair_destroy(a);
  Pair_destroy(b);
  Pair_destroy(nullptr);
  Tuple5_destroy(f);
  Tuple5_destroy(g);
}

}  // namespace
