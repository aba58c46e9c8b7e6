/*
 * Allocates and fills three-pointer records and supplies the ordering and hash by which a hash
 * table finds them. Both work on the pointer values alone, so the pointed-to data is neither read
 * nor owned here.
 */
#include "checker/core/utils/Triple.h"

#include <cstdint>
#include <cstdlib>

#include "bdd/util.h"

Triple_ptr Triple_create(void* first, void* second, void* third) {
  Triple_ptr t = static_cast<Triple_ptr>(MMalloc(sizeof(Triple_TAG)));
  Triple_init(t, first, second, third);
  return t;
}

// Also usable on storage the caller provides. It clears the frozen flag, which the setters below
// leave alone.
void Triple_init(Triple_ptr t, void* first, void* second, void* third) {
  t->first = first;
  t->second = second;
  t->third = third;
  t->frozen = false;
}

void Triple_destroy(Triple_ptr t) { std::free(t); }

void* Triple_get_first(const Triple_TAG* t) { return t->first; }
void Triple_set_first(Triple_ptr t, void* first) { t->first = first; }

void* Triple_get_second(const Triple_TAG* t) { return t->second; }
void Triple_set_second(Triple_ptr t, void* second) { t->second = second; }

void* Triple_get_third(const Triple_TAG* t) { return t->third; }
void Triple_set_third(Triple_ptr t, void* third) { t->third = third; }

void Triple_set_values(Triple_ptr t, void* first, void* second, void* third) {
  t->first = first;
  t->second = second;
  t->third = third;
}

void Triple_freeze(Triple_ptr t) { t->frozen = true; }

bool Triple_is_freezed(const Triple_TAG* t) { return t->frozen; }

// Members compare as signed addresses and the first difference decides: first members 8 in x and
// 16 in y give 1, the reverse of the usual comparator sign.
int Triple_compare(const void* x, const void* y) {
  const Triple_TAG* a = static_cast<const Triple_TAG*>(x);
  const Triple_TAG* b = static_cast<const Triple_TAG*>(y);
  if (a == b) return 0;
  const void* const am[] = {a->first, a->second, a->third};
  const void* const bm[] = {b->first, b->second, b->third};
  for (int i = 0; i < 3; ++i) {
    if (am[i] != bm[i]) {
      return reinterpret_cast<std::intptr_t>(bm[i]) > reinterpret_cast<std::intptr_t>(am[i]) ? 1 : -1;
    }
  }
  return 0;
}

int Triple_hash(const void* t, int n) {
  const Triple_TAG* p = static_cast<const Triple_TAG*>(t);
  std::uint64_t sum = 31;
  // The weights make member order count: with n = 10, (16, 32, 0) gives 111 % 10 = 1 and (32, 16,
  // 0) gives 95 % 10 = 5.
  sum += 1u * reinterpret_cast<std::uint64_t>(p->first);
  sum += 2u * reinterpret_cast<std::uint64_t>(p->second);
  sum += 4u * reinterpret_cast<std::uint64_t>(p->third);
  return static_cast<int>(sum % static_cast<std::uint64_t>(n));
}
