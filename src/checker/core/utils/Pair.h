// Pair: a record of 2 pointers with a frozen flag. A frozen pair
// serves as a key of a hash table (new_assoc_with_params with Pair_compare
// and Pair_hash) and must not change; the setters do not check the flag.
#ifndef TELD_CHECKER_CORE_UTILS_PAIR_H
#define TELD_CHECKER_CORE_UTILS_PAIR_H

struct Pair_TAG {
  void* first;
  void* second;
  bool frozen;
};
typedef struct Pair_TAG* Pair_ptr;

Pair_ptr Pair_create(void* first, void* second);
void Pair_init(Pair_ptr t, void* first, void* second);
void Pair_destroy(Pair_ptr t);
void* Pair_get_first(const Pair_TAG* t);
void Pair_set_first(Pair_ptr t, void* first);
void* Pair_get_second(const Pair_TAG* t);
void Pair_set_second(Pair_ptr t, void* second);
void Pair_set_values(Pair_ptr t, void* first, void* second);
void Pair_freeze(Pair_ptr t);
bool Pair_is_freezed(const Pair_TAG* t);
// Equality function of hash tables: 0 when equal, else the sign of the first
// differing member of y minus the same member of x.
int Pair_compare(const void* x, const void* y);
// Bin index of a table of n bins.
int Pair_hash(const void* t, int n);

#endif
