/*
 * Implements growable arrays once, as templates over the vector struct, and produces the functions
 * of the four element types from them with a macro. Growth goes through reserve: push asks for a
 * doubled capacity, while append, resize and copy ask for the exact size they need. Elements are
 * copied as plain bytes or by assignment, and a vector of pointers never frees what they point to.
 * Indices and emptiness are left to the caller.
 */
#include "checker/core/utils/Vector.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "bdd/util.h"

namespace {

// One implementation serves every family: V is the vector struct, T its
// element type.

template <typename V>
V* create() {
  V* v = static_cast<V*>(MMalloc(sizeof(V)));
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return v;
}

template <typename V>
void destroy(V* v) {
  std::free(v->data);
  std::free(v);
}

template <typename V>
void reserve(V* v, std::uint64_t n) {
  using T = std::remove_pointer_t<decltype(v->data)>;
  // Never gives memory back: a request within the present capacity leaves the block where it is,
  // while growth may move it and invalidate pointers into it.
  if (n != 0 && n > v->capacity) {
    v->data = static_cast<T*>(MMrealloc(v->data, n * sizeof(T)));
    v->capacity = n;
  }
}

template <typename V, typename T>
void push(V* v, T x) {
  if (v->length == v->capacity) reserve(v, v->capacity == 0 ? 2 : 2 * v->capacity);
  v->data[v->length++] = x;
}

template <typename V>
void append(V* v, const V* w) {
  // The length is taken before growing and w->data is read after it, so a vector can be appended
  // to itself even when its block moves.
  std::uint64_t wlen = w->length;
  reserve(v, v->length + wlen);
  if (wlen != 0) std::memmove(v->data + v->length, w->data, wlen * sizeof(*v->data));
  v->length += wlen;
}

template <typename V, typename T>
void resize(V* v, std::uint64_t n, T fill) {
  if (n > v->length) {
    reserve(v, n);
    for (std::uint64_t i = v->length; i < n; ++i) v->data[i] = fill;
  }
  // A smaller n just drops the tail; the block and its capacity stay for later pushes.
  v->length = n;
}

template <typename V>
void clear(V* v) {
  std::free(v->data);
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
}

template <typename V>
void shrink(V* v, std::uint64_t n) {
  using T = std::remove_pointer_t<decltype(v->data)>;
  // Size 0 goes to clear, which keeps the rule that data is null while the capacity is 0.
  if (n == 0) {
    clear(v);
  } else if (n < v->length) {
    v->data = static_cast<T*>(MMrealloc(v->data, n * sizeof(T)));
    v->length = n;
    v->capacity = n;
  }
}

template <typename V>
void copy(const V* src, V* dst) {
  if (src == dst) return;
  // A dst at least as long as src already has the room, since length never exceeds capacity.
  if (dst->length < src->length) reserve(dst, src->length);
  dst->length = src->length;
  if (src->length != 0) std::memcpy(dst->data, src->data, src->length * sizeof(*src->data));
}

// Selection sort for short ranges, otherwise a partition around the middle
// element taken by value; recursion on the left part, loop on the right.
template <typename T, typename Cmp>
void sort_range(T* a, std::uint64_t n, Cmp cmp, void* arg) {
  auto less = [&](T x, T y) { return cmp(x, y, arg) < 0; };
  while (n > 15) {
    // Held by value because the swaps below may move the middle element. It also stops both scans
    // inside the range on the first pass.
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
    // Here a[0..i) holds nothing above the pivot and a[i..n) nothing below it. Both parts are
    // non-empty, so the loop always advances.
    sort_range(a, i, cmp, arg);
    a += i;
    n -= i;
  }
  // Writing i + 1 < n rather than i < n - 1 keeps the unsigned bound from wrapping at n = 0.
  for (std::uint64_t i = 0; i + 1 < n; ++i) {
    std::uint64_t best = i;
    for (std::uint64_t j = i + 1; j < n; ++j) {
      if (less(a[j], a[best])) best = j;
    }
    std::swap(a[i], a[best]);
  }
}

template <typename V, typename T>
void acquire(V* v, T* block, std::uint64_t n) {
  // The vector owns block from here on and will free or reallocate it, so the caller must not.
  std::free(v->data);
  v->data = block;
  v->length = n;
  v->capacity = n;
}

template <typename V>
auto release(V* v) {
  auto block = v->data;
  v->data = nullptr;
  v->length = 0;
  v->capacity = 0;
  return block;
}

}  // namespace

// The C entry points of one family: thin calls into the templates above.
#define TELD_VECTOR_DEFINE(P, T)                                                   \
  P##_ptr P##_create() { return create<P>(); }                                     \
  void P##_destroy(P##_ptr v) { destroy(v); }                                      \
  void P##_reserve(P##_ptr v, std::uint64_t n) { reserve(v, n); }                  \
  void P##_push(P##_ptr v, T x) { push(v, x); }                                    \
  void P##_pop(P##_ptr v) { --v->length; }                                         \
  void P##_append(P##_ptr v, const P* w) { append(v, w); }                         \
  void P##_resize(P##_ptr v, std::uint64_t n, T fill) { resize(v, n, fill); }      \
  void P##_clear(P##_ptr v) { clear(v); }                                          \
  void P##_shrink(P##_ptr v, std::uint64_t n) { shrink(v, n); }                    \
  void P##_copy(const P* src, P##_ptr dst) { copy(src, dst); }                     \
  void P##_swap(P##_ptr v, P##_ptr w) { std::swap(*v, *w); }                       \
  void P##_sort(P##_ptr v, P##_compare_fn cmp, void* arg) {                        \
    if (v->length > 1) sort_range(v->data, v->length, cmp, arg);                   \
  }                                                                                \
  void P##_acquire(P##_ptr v, T* block, std::uint64_t n) { acquire(v, block, n); } \
  T* P##_release(P##_ptr v) { return release(v); }

// P_pop needs a non-empty vector, as the unsigned length would wrap below 0. P_swap exchanges the
// struct fields, so the blocks change owner without any element being copied.
TELD_VECTOR_DEFINE(Vector, void*)
TELD_VECTOR_DEFINE(IntVector, int)
TELD_VECTOR_DEFINE(DoubleVector, double)
TELD_VECTOR_DEFINE(LLVector, long long)

#undef TELD_VECTOR_DEFINE
