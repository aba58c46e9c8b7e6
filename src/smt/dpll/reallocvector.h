#ifndef ZOLT_DPLL_REALLOCVECTOR_H
#define ZOLT_DPLL_REALLOCVECTOR_H

// A growable array of plain elements reallocated in place: the watch lists
// and the heap arrays of the CDCL engine.

#include "smt/terms/utils/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zolt {

template <class T>
class ReallocVector {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved with realloc");

 public:
  ReallocVector() = default;
  ~ReallocVector() { std::free(data_); }
  ReallocVector(const ReallocVector&) = delete;
  ReallocVector& operator=(const ReallocVector&) = delete;
  ReallocVector(ReallocVector&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        capacity_(std::exchange(o.capacity_, 0)) {}
  ReallocVector& operator=(ReallocVector&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
    return *this;
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& back() { return data_[size_ - 1]; }

  void push_back(const T& x) {
    if (size_ == capacity_) {
      std::size_t want = (size_ * 3 + 1) / 2;
      set_capacity(want < 2 ? 2 : want);
    }
    data_[size_++] = x;
  }
  void pop_back() { --size_; }
  // Cuts the array to n elements (n <= size).
  void shrink(std::size_t n) { size_ = n; }
  void clear() { size_ = 0; }

  // Grows to n elements, the new ones zero-filled.
  void grow_to(std::size_t n) {
    if (n <= size_) {
      return;
    }
    reserve(n);
    std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
    size_ = n;
  }
  // Grows to n elements, the new ones set to fill.
  void grow_to(std::size_t n, const T& fill) {
    if (n <= size_) {
      return;
    }
    reserve(n);
    for (std::size_t i = size_; i < n; ++i) {
      data_[i] = fill;
    }
    size_ = n;
  }

  // Capacity of at least n, by repeated growth of one half plus one.
  void reserve(std::size_t n) {
    if (n <= capacity_) {
      return;
    }
    std::size_t cap = capacity_;
    if (cap == 0) {
      cap = n < 2 ? 2 : n;
    }
    while (cap < n) {
      cap = (cap * 3 + 1) / 2;
    }
    set_capacity(cap);
  }

 private:
  void set_capacity(std::size_t cap) {
    data_ = xrealloc<T>(data_, cap);
    std::memset(static_cast<void*>(data_ + capacity_), 0, (cap - capacity_) * sizeof(T));
    capacity_ = cap;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zolt

#endif
