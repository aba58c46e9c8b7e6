#ifndef ZOLT_DPLL_HEAP_H
#define ZOLT_DPLL_HEAP_H

// Binary heap of variable indices with a position map, ordered by a
// comparison object: the CDCL engine's variable order (by activity) and the
// preprocessor's elimination order.

#include "kit/Assert.h"
#include "smt/dpll/reallocvector.h"

#include <cstdint>
#include <limits>

namespace zolt {

template <class Lt>
class Heap {
 public:
  static constexpr uint64_t NO_IDX = std::numeric_limits<uint64_t>::max();

  explicit Heap(const Lt& lt) : lt_(lt) {}

  std::size_t size() const { return heap_.size(); }
  bool empty() const { return heap_.size() == 0; }
  int operator[](std::size_t i) const { return heap_[i]; }

  bool in_heap(int v) const { return static_cast<std::size_t>(v) < indices_.size() && indices_[v] != NO_IDX; }

  void insert(int v) {
    TELD_ASSERT(v >= 0 && !in_heap(v));
    if (static_cast<std::size_t>(v) >= indices_.size()) {
      indices_.grow_to(static_cast<std::size_t>(v) + 1, NO_IDX);
    }
    indices_[v] = heap_.size();
    heap_.push_back(v);
    percolate_up(indices_[v]);
  }

  // Appends v where no earlier variable comes after it (variables in their
  // order): the place an insertion would leave it, without the climb.
  void append_in_order(int v) {
    TELD_ASSERT(v >= 0 && !in_heap(v));
    TELD_ASSERT(heap_.size() == 0 || !lt_(v, heap_[(heap_.size() - 1) >> 1]));
    if (static_cast<std::size_t>(v) >= indices_.size()) {
      indices_.grow_to(static_cast<std::size_t>(v) + 1, NO_IDX);
    }
    indices_[v] = heap_.size();
    heap_.push_back(v);
  }

  // Moves v up after it came earlier in the order (activity grew).
  void decrease(int v) {
    TELD_ASSERT(in_heap(v));
    percolate_up(indices_[v]);
  }
  // Moves v down after it came later in the order.
  void increase(int v) {
    TELD_ASSERT(in_heap(v));
    percolate_down(indices_[v]);
  }

  int remove_min() {
    TELD_ASSERT(!empty());
    int x = heap_[0];
    if constexpr (requires { Lt::total; }) {
      if (heap_.size() > 2) {
        remove_root_bottom_up();
        indices_[x] = NO_IDX;
        TELD_ASSERT(!lt_(heap_[0], x));
        return x;
      }
    }
    heap_[0] = heap_.back();
    indices_[heap_[0]] = 0;
    indices_[x] = NO_IDX;
    heap_.pop_back();
    if (heap_.size() > 1) {
      percolate_down(0);
    }
    // Nothing left in the heap may come before the variable taken out.
    TELD_ASSERT(empty() || !lt_(heap_[0], x));
    return x;
  }

  // Keeps only the variables the filter accepts and rebuilds bottom-up.
  template <class F>
  void filter(const F& keep) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < heap_.size(); ++i) {
      int v = heap_[i];
      if (keep(v)) {
        indices_[v] = j;
        heap_[j++] = v;
      } else {
        indices_[v] = NO_IDX;
      }
    }
    heap_.shrink(j);
    for (std::size_t i = heap_.size() / 2; i > 0; --i) {
      percolate_down(i - 1);
    }
    TELD_ASSERT(heap_property_holds());
  }

  void clear() {
    for (int v : heap_) {
      indices_[v] = NO_IDX;
    }
    heap_.clear();
  }

  void percolate_up(uint64_t i) {
    int x = heap_[i];
    while (i > 0) {
      uint64_t parent = (i - 1) >> 1;
      if (!lt_(x, heap_[parent])) {
        break;
      }
      heap_[i] = heap_[parent];
      indices_[heap_[i]] = i;
      i = parent;
    }
    heap_[i] = x;
    indices_[x] = i;
    // x stops below a parent that does not come after it.
    TELD_ASSERT(i == 0 || !lt_(x, heap_[(i - 1) >> 1]));
  }

  void percolate_down(uint64_t i) {
    int x = heap_[i];
    const uint64_t n = heap_.size();
    while (2 * i + 1 < n) {
      uint64_t child = 2 * i + 1;
      if (child + 1 < n && lt_(heap_[child + 1], heap_[child])) {
        ++child;
      }
      if (!lt_(heap_[child], x)) {
        break;
      }
      heap_[i] = heap_[child];
      indices_[heap_[i]] = i;
      i = child;
    }
    heap_[i] = x;
    indices_[x] = i;
    // x stops above children that do not come before it.
    TELD_ASSERT(2 * i + 1 >= n || !lt_(heap_[2 * i + 1], x));
    TELD_ASSERT(2 * i + 2 >= n || !lt_(heap_[2 * i + 2], x));
  }

  // Takes the root out by walking its hole down the path of smaller
  // children to a leaf and lifting the last entry from there. The last entry
  // is mostly among the latest in the order, so it climbs little: about one
  // comparison a level instead of two. Under an order with no ties between
  // distinct entries the path and the place the last entry stops at are
  // those of a sift-down from the root, so the layout (which a random
  // decision reads) is the same entry for entry.
  void remove_root_bottom_up() {
    const uint64_t n = heap_.size() - 1;  // entries left once the root is out
    const int last = heap_[n];
    heap_.pop_back();
    uint64_t hole = 0;
    // Which child is smaller cannot be foreseen: taken as a number, not as a
    // branch the processor would guess wrong half the time.
    while (2 * hole + 2 < n) {
      uint64_t child = 2 * hole + 1;
      // The layout argument holds only if two distinct entries never tie.
      TELD_ASSERT(lt_(heap_[child + 1], heap_[child]) != lt_(heap_[child], heap_[child + 1]));
      child += static_cast<uint64_t>(lt_(heap_[child + 1], heap_[child]));
      heap_[hole] = heap_[child];
      indices_[heap_[hole]] = hole;
      hole = child;
    }
    if (2 * hole + 1 < n) {
      const uint64_t child = 2 * hole + 1;
      heap_[hole] = heap_[child];
      indices_[heap_[hole]] = hole;
      hole = child;
    }
    // last climbs back above the entries of the path that come after it.
    heap_[hole] = last;
    percolate_up(hole);
  }

  // Every entry's position is recorded and no child comes before its
  // parent (checked whole only after a rebuild).
  bool heap_property_holds() const {
    for (std::size_t i = 0; i < heap_.size(); ++i) {
      if (indices_[heap_[i]] != i) return false;
      if (i > 0 && lt_(heap_[i], heap_[(i - 1) >> 1])) return false;
    }
    return true;
  }

 private:
  Lt lt_;
  ReallocVector<int32_t> heap_;
  ReallocVector<uint64_t> indices_;
};

}  // namespace zolt

#endif
