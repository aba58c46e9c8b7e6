// Contiguous vectors with a length and a capacity: Vector holds pointers,
// IntVector ints, DoubleVector doubles and LLVector 64-bit integers. The
// capacity doubles from 2 as elements are pushed; the block is allocated
// only at the first growth.
//
// Every family P with element type T has the same operations:
//   P_create, P_destroy
//   P_reserve(v, n)          capacity at least n
//   P_push(v, x), P_pop(v)
//   P_append(v, w)           w's elements after v's
//   P_resize(v, n, fill)     new elements take fill
//   P_clear(v)               frees the block
//   P_shrink(v, n)           keeps the first n, with capacity n
//   P_copy(src, dst), P_swap(v, w)
//   P_sort(v, cmp, arg)      cmp gives negative, 0 or positive, with arg
//   P_acquire(v, block, n)   takes block (allocated with MMalloc) as the
//                            data, with length and capacity n
//   P_release(v)             hands the block to the caller, v left empty
//   P_size, P_capacity, P_is_empty, P_data, P_get, P_set, P_last
#ifndef TELD_CHECKER_CORE_UTILS_VECTOR_H
#define TELD_CHECKER_CORE_UTILS_VECTOR_H

#include <cstdint>

#define TELD_VECTOR_DECLARE(P, T)                                          \
  struct P {                                                               \
    T* data; /* null while the capacity is 0 */                            \
    std::uint64_t length;                                                  \
    std::uint64_t capacity;                                                \
  };                                                                       \
  typedef P* P##_ptr;                                                      \
  typedef int (*P##_compare_fn)(T x, T y, void* arg);                      \
                                                                           \
  P##_ptr P##_create();                                                    \
  void P##_destroy(P##_ptr v);                                             \
  void P##_reserve(P##_ptr v, std::uint64_t n);                            \
  void P##_push(P##_ptr v, T x);                                           \
  void P##_pop(P##_ptr v);                                                 \
  void P##_append(P##_ptr v, const P* w);                                  \
  void P##_resize(P##_ptr v, std::uint64_t n, T fill);                     \
  void P##_clear(P##_ptr v);                                               \
  void P##_shrink(P##_ptr v, std::uint64_t n);                             \
  void P##_copy(const P* src, P##_ptr dst);                                \
  void P##_swap(P##_ptr v, P##_ptr w);                                     \
  void P##_sort(P##_ptr v, P##_compare_fn cmp, void* arg);                 \
  void P##_acquire(P##_ptr v, T* block, std::uint64_t n);                  \
  T* P##_release(P##_ptr v);                                               \
                                                                           \
  inline std::uint64_t P##_size(const P* v) { return v->length; }          \
  inline std::uint64_t P##_capacity(const P* v) { return v->capacity; }    \
  inline bool P##_is_empty(const P* v) { return v->length == 0; }          \
  inline T* P##_data(const P* v) { return v->data; }                       \
  inline T P##_get(const P* v, std::uint64_t i) { return v->data[i]; }     \
  inline void P##_set(P##_ptr v, std::uint64_t i, T x) { v->data[i] = x; } \
  inline T P##_last(const P* v) { return v->data[v->length - 1]; }

TELD_VECTOR_DECLARE(Vector, void*)
TELD_VECTOR_DECLARE(IntVector, int)
TELD_VECTOR_DECLARE(DoubleVector, double)
TELD_VECTOR_DECLARE(LLVector, long long)

#undef TELD_VECTOR_DECLARE

#endif
