// Triple: a record of 3 pointers with a frozen flag. A frozen triple
// serves as a key of a hash table (new_assoc_with_params with Triple_compare
// and Triple_hash) and must not change; the setters do not check the flag.
#ifndef TELD_CHECKER_CORE_UTILS_TRIPLE_H
#define TELD_CHECKER_CORE_UTILS_TRIPLE_H

struct Triple_TAG {
  void* first;
  void* second;
  void* third;
  bool frozen;
};
typedef struct Triple_TAG* Triple_ptr;

Triple_ptr Triple_create(void* first, void* second, void* third);
void Triple_init(Triple_ptr t, void* first, void* second, void* third);
void Triple_destroy(Triple_ptr t);
void* Triple_get_first(const Triple_TAG* t);
void Triple_set_first(Triple_ptr t, void* first);
void* Triple_get_second(const Triple_TAG* t);
void Triple_set_second(Triple_ptr t, void* second);
void* Triple_get_third(const Triple_TAG* t);
void Triple_set_third(Triple_ptr t, void* third);
void Triple_set_values(Triple_ptr t, void* first, void* second, void* third);
void Triple_freeze(Triple_ptr t);
bool Triple_is_freezed(const Triple_TAG* t);
// Equality function of hash tables: 0 when equal, else the sign of the first
// differing member of y minus the same member of x.
int Triple_compare(const void* x, const void* y);
// Bin index of a table of n bins.
int Triple_hash(const void* t, int n);

#endif
