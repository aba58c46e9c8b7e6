// Contiguous vectors with a length and a capacity: Vector holds pointers,
// IntVector ints, DoubleVector doubles and LLVector 64-bit integers. The
// capacity doubles from 2 as elements are pushed; the block is allocated
// only at the first growth.
#ifndef TELD_CHECKER_CORE_UTILS_VECTOR_H
#define TELD_CHECKER_CORE_UTILS_VECTOR_H

#include <cstdint>

struct Vector {
  void** data;          // null while the capacity is 0
  std::uint64_t length;
  std::uint64_t capacity;
};
typedef Vector* Vector_ptr;
// Comparison of the sort: negative, 0 or positive, with the caller's data.
typedef int (*Vector_compare_fn)(void* x, void* y, void* arg);

Vector_ptr Vector_create();
void Vector_destroy(Vector_ptr v);
void Vector_reserve(Vector_ptr v, std::uint64_t n);
void Vector_push(Vector_ptr v, void* x);
void Vector_pop(Vector_ptr v);
void Vector_append(Vector_ptr v, const Vector* w);
void Vector_resize(Vector_ptr v, std::uint64_t n, void* fill);
void Vector_clear(Vector_ptr v);
void Vector_shrink(Vector_ptr v, std::uint64_t n);
void Vector_copy(const Vector* src, Vector_ptr dst);
void Vector_swap(Vector_ptr v, Vector_ptr w);
void Vector_sort(Vector_ptr v, Vector_compare_fn cmp, void* arg);
// Takes block (allocated with MMalloc) as the data, with length and capacity n.
void Vector_acquire(Vector_ptr v, void** block, std::uint64_t n);
// Hands the block to the caller and leaves the vector empty.
void** Vector_release(Vector_ptr v);

inline std::uint64_t Vector_size(const Vector* v) { return v->length; }
inline std::uint64_t Vector_capacity(const Vector* v) { return v->capacity; }
inline bool Vector_is_empty(const Vector* v) { return v->length == 0; }
inline void** Vector_data(const Vector* v) { return v->data; }
inline void* Vector_get(const Vector* v, std::uint64_t i) { return v->data[i]; }
inline void Vector_set(Vector_ptr v, std::uint64_t i, void* x) { v->data[i] = x; }
inline void* Vector_last(const Vector* v) { return v->data[v->length - 1]; }

struct IntVector {
  int* data;          // null while the capacity is 0
  std::uint64_t length;
  std::uint64_t capacity;
};
typedef IntVector* IntVector_ptr;
// Comparison of the sort: negative, 0 or positive, with the caller's data.
typedef int (*IntVector_compare_fn)(int x, int y, void* arg);

IntVector_ptr IntVector_create();
void IntVector_destroy(IntVector_ptr v);
void IntVector_reserve(IntVector_ptr v, std::uint64_t n);
void IntVector_push(IntVector_ptr v, int x);
void IntVector_pop(IntVector_ptr v);
void IntVector_append(IntVector_ptr v, const IntVector* w);
void IntVector_resize(IntVector_ptr v, std::uint64_t n, int fill);
void IntVector_clear(IntVector_ptr v);
void IntVector_shrink(IntVector_ptr v, std::uint64_t n);
void IntVector_copy(const IntVector* src, IntVector_ptr dst);
void IntVector_swap(IntVector_ptr v, IntVector_ptr w);
void IntVector_sort(IntVector_ptr v, IntVector_compare_fn cmp, void* arg);
// Takes block (allocated with MMalloc) as the data, with length and capacity n.
void IntVector_acquire(IntVector_ptr v, int* block, std::uint64_t n);
// Hands the block to the caller and leaves the vector empty.
int* IntVector_release(IntVector_ptr v);

inline std::uint64_t IntVector_size(const IntVector* v) { return v->length; }
inline std::uint64_t IntVector_capacity(const IntVector* v) { return v->capacity; }
inline bool IntVector_is_empty(const IntVector* v) { return v->length == 0; }
inline int* IntVector_data(const IntVector* v) { return v->data; }
inline int IntVector_get(const IntVector* v, std::uint64_t i) { return v->data[i]; }
inline void IntVector_set(IntVector_ptr v, std::uint64_t i, int x) { v->data[i] = x; }
inline int IntVector_last(const IntVector* v) { return v->data[v->length - 1]; }

struct DoubleVector {
  double* data;          // null while the capacity is 0
  std::uint64_t length;
  std::uint64_t capacity;
};
typedef DoubleVector* DoubleVector_ptr;
// Comparison of the sort: negative, 0 or positive, with the caller's data.
typedef int (*DoubleVector_compare_fn)(double x, double y, void* arg);

DoubleVector_ptr DoubleVector_create();
void DoubleVector_destroy(DoubleVector_ptr v);
void DoubleVector_reserve(DoubleVector_ptr v, std::uint64_t n);
void DoubleVector_push(DoubleVector_ptr v, double x);
void DoubleVector_pop(DoubleVector_ptr v);
void DoubleVector_append(DoubleVector_ptr v, const DoubleVector* w);
void DoubleVector_resize(DoubleVector_ptr v, std::uint64_t n, double fill);
void DoubleVector_clear(DoubleVector_ptr v);
void DoubleVector_shrink(DoubleVector_ptr v, std::uint64_t n);
void DoubleVector_copy(const DoubleVector* src, DoubleVector_ptr dst);
void DoubleVector_swap(DoubleVector_ptr v, DoubleVector_ptr w);
void DoubleVector_sort(DoubleVector_ptr v, DoubleVector_compare_fn cmp, void* arg);
// Takes block (allocated with MMalloc) as the data, with length and capacity n.
void DoubleVector_acquire(DoubleVector_ptr v, double* block, std::uint64_t n);
// Hands the block to the caller and leaves the vector empty.
double* DoubleVector_release(DoubleVector_ptr v);

inline std::uint64_t DoubleVector_size(const DoubleVector* v) { return v->length; }
inline std::uint64_t DoubleVector_capacity(const DoubleVector* v) { return v->capacity; }
inline bool DoubleVector_is_empty(const DoubleVector* v) { return v->length == 0; }
inline double* DoubleVector_data(const DoubleVector* v) { return v->data; }
inline double DoubleVector_get(const DoubleVector* v, std::uint64_t i) { return v->data[i]; }
inline void DoubleVector_set(DoubleVector_ptr v, std::uint64_t i, double x) { v->data[i] = x; }
inline double DoubleVector_last(const DoubleVector* v) { return v->data[v->length - 1]; }

struct LLVector {
  long long* data;          // null while the capacity is 0
  std::uint64_t length;
  std::uint64_t capacity;
};
typedef LLVector* LLVector_ptr;
// Comparison of the sort: negative, 0 or positive, with the caller's data.
typedef int (*LLVector_compare_fn)(long long x, long long y, void* arg);

LLVector_ptr LLVector_create();
void LLVector_destroy(LLVector_ptr v);
void LLVector_reserve(LLVector_ptr v, std::uint64_t n);
void LLVector_push(LLVector_ptr v, long long x);
void LLVector_pop(LLVector_ptr v);
void LLVector_append(LLVector_ptr v, const LLVector* w);
void LLVector_resize(LLVector_ptr v, std::uint64_t n, long long fill);
void LLVector_clear(LLVector_ptr v);
void LLVector_shrink(LLVector_ptr v, std::uint64_t n);
void LLVector_copy(const LLVector* src, LLVector_ptr dst);
void LLVector_swap(LLVector_ptr v, LLVector_ptr w);
void LLVector_sort(LLVector_ptr v, LLVector_compare_fn cmp, void* arg);
// Takes block (allocated with MMalloc) as the data, with length and capacity n.
void LLVector_acquire(LLVector_ptr v, long long* block, std::uint64_t n);
// Hands the block to the caller and leaves the vector empty.
long long* LLVector_release(LLVector_ptr v);

inline std::uint64_t LLVector_size(const LLVector* v) { return v->length; }
inline std::uint64_t LLVector_capacity(const LLVector* v) { return v->capacity; }
inline bool LLVector_is_empty(const LLVector* v) { return v->length == 0; }
inline long long* LLVector_data(const LLVector* v) { return v->data; }
inline long long LLVector_get(const LLVector* v, std::uint64_t i) { return v->data[i]; }
inline void LLVector_set(LLVector_ptr v, std::uint64_t i, long long x) { v->data[i] = x; }
inline long long LLVector_last(const LLVector* v) { return v->data[v->length - 1]; }

#endif
