#ifndef ZOLT_UTILS_SORT_H
#define ZOLT_UTILS_SORT_H

#include <utility>

namespace zolt {
namespace sortimpl {

// Median of three values under lt.
template <class T, class LT>
T med(const T& x, const T& y, const T& z, LT lt) {
  if (lt(x, y)) {
    if (lt(y, z)) {
      return y;
    }
    return lt(x, z) ? z : x;
  }
  if (lt(x, z)) {
    return x;
  }
  return lt(y, z) ? z : y;
}

template <class T, class S, class LT>
void sift_down(T* a, S root, S n, LT lt) {
  for (;;) {
    S child = 2 * root + 1;
    if (child >= n) {
      return;
    }
    if (child + 1 < n && lt(a[child], a[child + 1])) {
      ++child;
    }
    if (!lt(a[root], a[child])) {
      return;
    }
    std::swap(a[root], a[child]);
    root = child;
  }
}

template <class T, class S, class LT>
void heap_sort(T* a, S n, LT lt) {
  if (n < 2) {
    return;
  }
  for (S i = n / 2; i > 0; --i) {
    sift_down(a, S(i - 1), n, lt);
  }
  for (S end = n - 1; end > 0; --end) {
    std::swap(a[0], a[end]);
    sift_down(a, S(0), end, lt);
  }
}

// Introsort partitioning: leaves ranges of at most 15 elements unsorted for
// the final insertion pass; falls back to heap sort once `depth` partitioning
// steps have been made.
template <class T, class S, class LT>
void do_sort(T* a, S n, LT lt, int depth) {
  int steps = 0;
  while (n > 15) {
    if (steps >= depth) {
      heap_sort(a, n, lt);
      return;
    }
    T pivot = med(a[0], a[n / 2], a[n - 1], lt);
    S i = 0;
    S j = n - 1;
    for (;;) {
      while (lt(a[i], pivot)) {
        ++i;
      }
      while (lt(pivot, a[j])) {
        --j;
      }
      if (i < j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      } else {
        break;
      }
    }
    do_sort(a, i, lt, depth - steps - 1);
    a += i;
    n -= i;
    ++steps;
  }
}

// In-place, unstable sort into ascending order under the strict weak
// ordering lt.
template <class T, class S, class LT>
void sort(T* a, S n, LT lt) {
  if (n < 16) {
    if (n < 2) {
      return;
    }
    for (S i = 0; i + 1 < n; ++i) {
      S m = i;
      for (S k = i + 1; k < n; ++k) {
        if (lt(a[k], a[m])) {
          m = k;
        }
      }
      if (m != i) {
        std::swap(a[i], a[m]);
      }
    }
    return;
  }
  do_sort(a, n, lt, 32);
  for (S i = 1; i < n; ++i) {
    T x = a[i];
    S k = i;
    while (k > 0 && lt(x, a[k - 1])) {
      a[k] = a[k - 1];
      --k;
    }
    a[k] = x;
  }
}

}  // namespace sortimpl
}  // namespace zolt

#endif
