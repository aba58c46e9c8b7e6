/*
 * Holds two pointers and a frozen mark in one record, and offers a comparison and a hash over the
 * pointers themselves, never over what they point to. Creation allocates the record and fills it
 * through the initializer, which also works on a record the caller supplies; destruction frees
 * only the record.
 */
#include "checker/core/utils/Pair.h"

#include <cstdint>
#include <cstdlib>

#include "bdd/util.h"

Pair_ptr Pair_create(void* first, void* second) {
  Pair_ptr t = static_cast<Pair_ptr>(MMalloc(sizeof(Pair_TAG)));
  Pair_init(t, first, second);
  return t;
}

void Pair_init(Pair_ptr t, void* first, void* second) {
  t->first = first;
  t->second = second;
  t->frozen = false;
}

void Pair_destroy(Pair_ptr t) { std::free(t); }

void* Pair_get_first(const Pair_TAG* t) { return t->first; }
void Pair_set_first(Pair_ptr t, void* first) { t->first = first; }

void* Pair_get_second(const Pair_TAG* t) { return t->second; }
void Pair_set_second(Pair_ptr t, void* second) { t->second = second; }

void Pair_set_values(Pair_ptr t, void* first, void* second) {
  t->first = first;
  t->second = second;
}

void Pair_freeze(Pair_ptr t) { t->frozen = true; }

bool Pair_is_freezed(const Pair_TAG* t) { return t->frozen; }

int Pair_compare(const void* x, const void* y) {
  const Pair_TAG* a = static_cast<const Pair_TAG*>(x);
  const Pair_TAG* b = static_cast<const Pair_TAG*>(y);
  if (a == b) return 0;
  const void* const am[] = {a->first, a->second};
  const void* const bm[] = {b->first, b->second};
  for (int i = 0; i < 2; ++i) {
    // The first member that differs decides. The result is 1 when y's address is the larger: x at
    // 16 against y at 32 gives 1.
    if (am[i] != bm[i]) {
      return reinterpret_cast<std::intptr_t>(bm[i]) > reinterpret_cast<std::intptr_t>(am[i]) ? 1 : -1;
    }
  }
  return 0;
}

int Pair_hash(const void* t, int n) {
  const Pair_TAG* p = static_cast<const Pair_TAG*>(t);
  // The double weight on the second member makes order count: with n = 10, (8, 16) gives 71 % 10 =
  // 1 and (16, 8) gives 63 % 10 = 3. n must be positive.
  std::uint64_t sum = 31;
  sum += 1u * reinterpret_cast<std::uint64_t>(p->first);
  sum += 2u * reinterpret_cast<std::uint64_t>(p->second);
  return static_cast<int>(sum % static_cast<std::uint64_t>(n));
}
