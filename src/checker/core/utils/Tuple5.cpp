/*
 * Builds, reads and changes five-pointer records, and gives hash tables a comparison and a bin
 * function for them. Two records with the same five addresses compare equal and fall into the same
 * bin, wherever the records themselves are stored.
 */
#include "checker/core/utils/Tuple5.h"

#include <cstdint>
#include <cstdlib>

#include "bdd/util.h"

Tuple5_ptr Tuple5_create(void* first, void* second, void* third, void* forth, void* fifth) {
  Tuple5_ptr t = static_cast<Tuple5_ptr>(MMalloc(sizeof(Tuple5_TAG)));
  Tuple5_init(t, first, second, third, forth, fifth);
  return t;
}

void Tuple5_init(Tuple5_ptr t, void* first, void* second, void* third, void* forth, void* fifth) {
  t->first = first;
  t->second = second;
  t->third = third;
  t->forth = forth;
  t->fifth = fifth;
  t->frozen = false;
}

// Releases the record alone; whatever the five members point to stays with its owner.
void Tuple5_destroy(Tuple5_ptr t) { std::free(t); }

void* Tuple5_get_first(const Tuple5_TAG* t) { return t->first; }
void Tuple5_set_first(Tuple5_ptr t, void* first) { t->first = first; }

void* Tuple5_get_second(const Tuple5_TAG* t) { return t->second; }
void Tuple5_set_second(Tuple5_ptr t, void* second) { t->second = second; }

void* Tuple5_get_third(const Tuple5_TAG* t) { return t->third; }
void Tuple5_set_third(Tuple5_ptr t, void* third) { t->third = third; }

void* Tuple5_get_forth(const Tuple5_TAG* t) { return t->forth; }
void Tuple5_set_forth(Tuple5_ptr t, void* forth) { t->forth = forth; }

void* Tuple5_get_fifth(const Tuple5_TAG* t) { return t->fifth; }
void Tuple5_set_fifth(Tuple5_ptr t, void* fifth) { t->fifth = fifth; }

// Leaves the frozen flag as it was, unlike Tuple5_init, which resets it.
void Tuple5_set_values(Tuple5_ptr t, void* first, void* second, void* third, void* forth, void* fifth) {
  t->first = first;
  t->second = second;
  t->third = third;
  t->forth = forth;
  t->fifth = fifth;
}

void Tuple5_freeze(Tuple5_ptr t) { t->frozen = true; }

bool Tuple5_is_freezed(const Tuple5_TAG* t) { return t->frozen; }

int Tuple5_compare(const void* x, const void* y) {
  const Tuple5_TAG* a = static_cast<const Tuple5_TAG*>(x);
  const Tuple5_TAG* b = static_cast<const Tuple5_TAG*>(y);
  // The same record is equal to itself, so the member arrays need not be built.
  if (a == b) return 0;
  const void* const am[] = {a->first, a->second, a->third, a->forth, a->fifth};
  const void* const bm[] = {b->first, b->second, b->third, b->forth, b->fifth};
  for (int i = 0; i < 5; ++i) {
    if (am[i] != bm[i]) {
      return reinterpret_cast<std::intptr_t>(bm[i]) > reinterpret_cast<std::intptr_t>(am[i]) ? 1 : -1;
    }
  }
  return 0;
}

int Tuple5_hash(const void* t, int n) {
  const Tuple5_TAG* p = static_cast<const Tuple5_TAG*>(t);
  std::uint64_t sum = 31;
  // Doubling weights tell positions apart: with the other members null and n = 10, forth = 8 gives
  // 95 % 10 = 5, while fifth = 8 gives 159 % 10 = 9. The sum is unsigned and may wrap, so the bin
  // is never negative; n must be positive.
  sum += 1u * reinterpret_cast<std::uint64_t>(p->first);
  sum += 2u * reinterpret_cast<std::uint64_t>(p->second);
  sum += 4u * reinterpret_cast<std::uint64_t>(p->third);
  sum += 8u * reinterpret_cast<std::uint64_t>(p->forth);
  sum += 16u * reinterpret_cast<std::uint64_t>(p->fifth);
  return static_cast<int>(sum % static_cast<std::uint64_t>(n));
}
