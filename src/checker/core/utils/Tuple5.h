// Tuple5: a record of 5 pointers with a frozen flag. A frozen tuple5
// serves as a key of a hash table (new_assoc_with_params with Tuple5_compare
// and Tuple5_hash) and must not change; the setters do not check the flag.
#ifndef TELD_CHECKER_CORE_UTILS_TUPLE5_H
#define TELD_CHECKER_CORE_UTILS_TUPLE5_H

struct Tuple5_TAG {
  void* first;
  void* second;
  void* third;
  void* forth;
  void* fifth;
  bool frozen;
};
typedef struct Tuple5_TAG* Tuple5_ptr;

Tuple5_ptr Tuple5_create(void* first, void* second, void* third, void* forth, void* fifth);
void Tuple5_init(Tuple5_ptr t, void* first, void* second, void* third, void* forth, void* fifth);
void Tuple5_destroy(Tuple5_ptr t);
void* Tuple5_get_first(const Tuple5_TAG* t);
void Tuple5_set_first(Tuple5_ptr t, void* first);
void* Tuple5_get_second(const Tuple5_TAG* t);
void Tuple5_set_second(Tuple5_ptr t, void* second);
void* Tuple5_get_third(const Tuple5_TAG* t);
void Tuple5_set_third(Tuple5_ptr t, void* third);
void* Tuple5_get_forth(const Tuple5_TAG* t);
void Tuple5_set_forth(Tuple5_ptr t, void* forth);
void* Tuple5_get_fifth(const Tuple5_TAG* t);
void Tuple5_set_fifth(Tuple5_ptr t, void* fifth);
void Tuple5_set_values(Tuple5_ptr t, void* first, void* second, void* third, void* forth, void* fifth);
void Tuple5_freeze(Tuple5_ptr t);
bool Tuple5_is_freezed(const Tuple5_TAG* t);
// Equality function of hash tables: 0 when equal, else the sign of the first
// differing member of y minus the same member of x.
int Tuple5_compare(const void* x, const void* y);
// Bin index of a table of n bins.
int Tuple5_hash(const void* t, int n);

#endif
