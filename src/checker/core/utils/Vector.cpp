#include "checker/core/utils/Vector.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "bdd/util.h"

namespace {

template <typename V, typename T>
void reserve(V* v, std::uint64_t n) {
  if (n != 0 && n > v->capacity) {
    v->data = static_cast<T*>(MMrealloc(v->data, n * sizeof(T)));
    v->capacity = n;
  }
}

template <typename V>
void clear(V* v) {
  std::free(v->data);
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
}

// Selection sort for short ranges, otherwise a partition around the middle
// element taken by value; recursion on the left part, loop on the right.
template <typename T, typename Cmp>
void sort_range(T* a, std::uint64_t n, Cmp cmp, void* arg) {
  auto less = [&](T x, T y) { return cmp(x, y, arg) < 0; };
  while (n > 15) {
    T pivot = a[n / 2];
    std::uint64_t i = 0;
    std::uint64_t j = n - 1;
    for (;;) {
      while (less(a[i], pivot)) ++i;
      while (less(pivot, a[j])) --j;
      if (i < j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      } else {
        break;
      }
    }
    sort_range(a, i, cmp, arg);
    a += i;
    n -= i;
  }
  for (std::uint64_t i = 0; i + 1 < n; ++i) {
    std::uint64_t best = i;
    for (std::uint64_t j = i + 1; j < n; ++j) {
      if (less(a[j], a[best])) best = j;
    }
    std::swap(a[i], a[best]);
  }
}

}  // namespace

Vector_ptr Vector_create() {
  Vector_ptr v = static_cast<Vector_ptr>(MMalloc(sizeof(Vector)));
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return v;
}

void Vector_destroy(Vector_ptr v) {
  std::free(v->data);
  std::free(v);
}

void Vector_reserve(Vector_ptr v, std::uint64_t n) { reserve<Vector, void*>(v, n); }

void Vector_push(Vector_ptr v, void* x) {
  if (v->length == v->capacity) {
    reserve<Vector, void*>(v, v->capacity == 0 ? 2 : 2 * v->capacity);
  }
  v->data[v->length++] = x;
}

void Vector_pop(Vector_ptr v) { --v->length; }

void Vector_append(Vector_ptr v, const Vector* w) {
  std::uint64_t wlen = w->length;
  reserve<Vector, void*>(v, v->length + wlen);
  if (wlen != 0) std::memmove(v->data + v->length, w->data, wlen * sizeof(void*));
  v->length += wlen;
}

void Vector_resize(Vector_ptr v, std::uint64_t n, void* fill) {
  if (n > v->length) {
    reserve<Vector, void*>(v, n);
    for (std::uint64_t i = v->length; i < n; ++i) v->data[i] = fill;
  }
  v->length = n;
}

void Vector_clear(Vector_ptr v) { clear(v); }

void Vector_shrink(Vector_ptr v, std::uint64_t n) {
  if (n == 0) {
    clear(v);
  } else if (n < v->length) {
    v->data = static_cast<void**>(MMrealloc(v->data, n * sizeof(void*)));
    v->length = n;
    v->capacity = n;
  }
}

void Vector_copy(const Vector* src, Vector_ptr dst) {
  if (src == dst) return;
  if (dst->length < src->length) reserve<Vector, void*>(dst, src->length);
  dst->length = src->length;
  if (src->length != 0) std::memcpy(dst->data, src->data, src->length * sizeof(void*));
}

void Vector_swap(Vector_ptr v, Vector_ptr w) { std::swap(*v, *w); }

void Vector_sort(Vector_ptr v, Vector_compare_fn cmp, void* arg) {
  if (v->length > 1) sort_range(v->data, v->length, cmp, arg);
}

void Vector_acquire(Vector_ptr v, void** block, std::uint64_t n) {
  std::free(v->data);
  v->data = block;
  v->length = n;
  v->capacity = n;
}

void** Vector_release(Vector_ptr v) {
  void** block = v->data;
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return block;
}

IntVector_ptr IntVector_create() {
  IntVector_ptr v = static_cast<IntVector_ptr>(MMalloc(sizeof(IntVector)));
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return v;
}

void IntVector_destroy(IntVector_ptr v) {
  std::free(v->data);
  std::free(v);
}

void IntVector_reserve(IntVector_ptr v, std::uint64_t n) { reserve<IntVector, int>(v, n); }

void IntVector_push(IntVector_ptr v, int x) {
  if (v->length == v->capacity) {
    reserve<IntVector, int>(v, v->capacity == 0 ? 2 : 2 * v->capacity);
  }
  v->data[v->length++] = x;
}

void IntVector_pop(IntVector_ptr v) { --v->length; }

void IntVector_append(IntVector_ptr v, const IntVector* w) {
  std::uint64_t wlen = w->length;
  reserve<IntVector, int>(v, v->length + wlen);
  if (wlen != 0) std::memmove(v->data + v->length, w->data, wlen * sizeof(int));
  v->length += wlen;
}

void IntVector_resize(IntVector_ptr v, std::uint64_t n, int fill) {
  if (n > v->length) {
    reserve<IntVector, int>(v, n);
    for (std::uint64_t i = v->length; i < n; ++i) v->data[i] = fill;
  }
  v->length = n;
}

void IntVector_clear(IntVector_ptr v) { clear(v); }

void IntVector_shrink(IntVector_ptr v, std::uint64_t n) {
  if (n == 0) {
    clear(v);
  } else if (n < v->length) {
    v->data = static_cast<int*>(MMrealloc(v->data, n * sizeof(int)));
    v->length = n;
    v->capacity = n;
  }
}

void IntVector_copy(const IntVector* src, IntVector_ptr dst) {
  if (src == dst) return;
  if (dst->length < src->length) reserve<IntVector, int>(dst, src->length);
  dst->length = src->length;
  if (src->length != 0) std::memcpy(dst->data, src->data, src->length * sizeof(int));
}

void IntVector_swap(IntVector_ptr v, IntVector_ptr w) { std::swap(*v, *w); }

void IntVector_sort(IntVector_ptr v, IntVector_compare_fn cmp, void* arg) {
  if (v->length > 1) sort_range(v->data, v->length, cmp, arg);
}

void IntVector_acquire(IntVector_ptr v, int* block, std::uint64_t n) {
  std::free(v->data);
  v->data = block;
  v->length = n;
  v->capacity = n;
}

int* IntVector_release(IntVector_ptr v) {
  int* block = v->data;
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return block;
}

DoubleVector_ptr DoubleVector_create() {
  DoubleVector_ptr v = static_cast<DoubleVector_ptr>(MMalloc(sizeof(DoubleVector)));
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return v;
}

void DoubleVector_destroy(DoubleVector_ptr v) {
  std::free(v->data);
  std::free(v);
}

void DoubleVector_reserve(DoubleVector_ptr v, std::uint64_t n) { reserve<DoubleVector, double>(v, n); }

void DoubleVector_push(DoubleVector_ptr v, double x) {
  if (v->length == v->capacity) {
    reserve<DoubleVector, double>(v, v->capacity == 0 ? 2 : 2 * v->capacity);
  }
  v->data[v->length++] = x;
}

void DoubleVector_pop(DoubleVector_ptr v) { --v->length; }

void DoubleVector_append(DoubleVector_ptr v, const DoubleVector* w) {
  std::uint64_t wlen = w->length;
  reserve<DoubleVector, double>(v, v->length + wlen);
  if (wlen != 0) std::memmove(v->data + v->length, w->data, wlen * sizeof(double));
  v->length += wlen;
}

void DoubleVector_resize(DoubleVector_ptr v, std::uint64_t n, double fill) {
  if (n > v->length) {
    reserve<DoubleVector, double>(v, n);
    for (std::uint64_t i = v->length; i < n; ++i) v->data[i] = fill;
  }
  v->length = n;
}

void DoubleVector_clear(DoubleVector_ptr v) { clear(v); }

void DoubleVector_shrink(DoubleVector_ptr v, std::uint64_t n) {
  if (n == 0) {
    clear(v);
  } else if (n < v->length) {
    v->data = static_cast<double*>(MMrealloc(v->data, n * sizeof(double)));
    v->length = n;
    v->capacity = n;
  }
}

void DoubleVector_copy(const DoubleVector* src, DoubleVector_ptr dst) {
  if (src == dst) return;
  if (dst->length < src->length) reserve<DoubleVector, double>(dst, src->length);
  dst->length = src->length;
  if (src->length != 0) std::memcpy(dst->data, src->data, src->length * sizeof(double));
}

void DoubleVector_swap(DoubleVector_ptr v, DoubleVector_ptr w) { std::swap(*v, *w); }

void DoubleVector_sort(DoubleVector_ptr v, DoubleVector_compare_fn cmp, void* arg) {
  if (v->length > 1) sort_range(v->data, v->length, cmp, arg);
}

void DoubleVector_acquire(DoubleVector_ptr v, double* block, std::uint64_t n) {
  std::free(v->data);
  v->data = block;
  v->length = n;
  v->capacity = n;
}

double* DoubleVector_release(DoubleVector_ptr v) {
  double* block = v->data;
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return block;
}

LLVector_ptr LLVector_create() {
  LLVector_ptr v = static_cast<LLVector_ptr>(MMalloc(sizeof(LLVector)));
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return v;
}

void LLVector_destroy(LLVector_ptr v) {
  std::free(v->data);
  std::free(v);
}

void LLVector_reserve(LLVector_ptr v, std::uint64_t n) { reserve<LLVector, long long>(v, n); }

void LLVector_push(LLVector_ptr v, long long x) {
  if (v->length == v->capacity) {
    reserve<LLVector, long long>(v, v->capacity == 0 ? 2 : 2 * v->capacity);
  }
  v->data[v->length++] = x;
}

void LLVector_pop(LLVector_ptr v) { --v->length; }

void LLVector_append(LLVector_ptr v, const LLVector* w) {
  std::uint64_t wlen = w->length;
  reserve<LLVector, long long>(v, v->length + wlen);
  if (wlen != 0) std::memmove(v->data + v->length, w->data, wlen * sizeof(long long));
  v->length += wlen;
}

void LLVector_resize(LLVector_ptr v, std::uint64_t n, long long fill) {
  if (n > v->length) {
    reserve<LLVector, long long>(v, n);
    for (std::uint64_t i = v->length; i < n; ++i) v->data[i] = fill;
  }
  v->length = n;
}

void LLVector_clear(LLVector_ptr v) { clear(v); }

void LLVector_shrink(LLVector_ptr v, std::uint64_t n) {
  if (n == 0) {
    clear(v);
  } else if (n < v->length) {
    v->data = static_cast<long long*>(MMrealloc(v->data, n * sizeof(long long)));
    v->length = n;
    v->capacity = n;
  }
}

void LLVector_copy(const LLVector* src, LLVector_ptr dst) {
  if (src == dst) return;
  if (dst->length < src->length) reserve<LLVector, long long>(dst, src->length);
  dst->length = src->length;
  if (src->length != 0) std::memcpy(dst->data, src->data, src->length * sizeof(long long));
}

void LLVector_swap(LLVector_ptr v, LLVector_ptr w) { std::swap(*v, *w); }

void LLVector_sort(LLVector_ptr v, LLVector_compare_fn cmp, void* arg) {
  if (v->length > 1) sort_range(v->data, v->length, cmp, arg);
}

void LLVector_acquire(LLVector_ptr v, long long* block, std::uint64_t n) {
  std::free(v->data);
  v->data = block;
  v->length = n;
  v->capacity = n;
}

long long* LLVector_release(LLVector_ptr v) {
  long long* block = v->data;
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return block;
}
