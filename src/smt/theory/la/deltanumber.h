#ifndef ZOLT_LA_DELTANUMBER_H
#define ZOLT_LA_DELTANUMBER_H

// Delta-rationals c + k*delta (delta a positive infinitesimal) and the two
// infinities, the number type of the simplex: one tagged word over a pooled,
// reference-counted pair of rationals.

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/memory.h"
#include "smt/terms/utils/numbers.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace zolt::la {

class DNumber {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // The shared cell of a finite number (and of the two infinities).
  struct num_repr {
    QNumber c;
    QNumber k;
    int32_t refcount;

    // A cell from the pool holding c + k*delta with the given count.
    template <class C, class K>
    static num_repr* alloc(const C& c, const K& k, int32_t count);
    // The same with one reference, taking over two fresh results.
    static num_repr* alloc_moved(QNumber&& c, QNumber&& k);
  };

  using Pool = ObjectPool<num_repr, false>;

  // Cells per chunk of the pool, every chunk alike.
  static constexpr std::size_t chunk_cells = 16384;

  // Process-wide constants, made on first use in the order pool, minus
  // infinity, plus infinity, zero, and kept until the process ends (so that
  // numbers held by static objects stay valid while those are destroyed).
  static Pool& pool();
  static const DNumber& minus_inf();
  static const DNumber& plus_inf();
  static const DNumber& zero();

  DNumber() : word_(reinterpret_cast<uintptr_t>(zero_repr())) {}
  DNumber(const DNumber& o) : word_(o.word_) { take(word_); }
  explicit DNumber(const QNumber& c) : word_(cell_word(num_repr::alloc(c, 0, 1))) {}
  DNumber(const QNumber& c, const QNumber& k) : word_(cell_word(num_repr::alloc(c, k, 1))) {}
  DNumber(const QNumber& c, int k) : word_(cell_word(num_repr::alloc(c, k, 1))) {}
  DNumber(int c, int k) : word_(cell_word(num_repr::alloc(c, k, 1))) {}
  ~DNumber() { release(word_); }

  DNumber& operator=(const DNumber& o) {
    // The new reference is taken first, so a shared cell survives.
    take(o.word_);
    uintptr_t old = word_;
    word_ = o.word_;
    release(old);
    return *this;
  }

  bool is_inf() const { return (word_ & 1u) != 0; }
  bool is_plus_inf() const { return is_inf() && cell()->c.sign() > 0; }
  bool is_minus_inf() const { return is_inf() && cell()->c.sign() <= 0; }
  // The constant and the delta part of a finite number.
  const QNumber& get_c() const { return cell()->c; }
  const QNumber& get_k() const { return cell()->k; }
  // The cell (for tests of sharing) and the raw word.
  const num_repr* repr() const { return cell(); }
  uintptr_t word() const { return word_; }

  DNumber operator+(const DNumber& o) const;
  // finite - (+inf) is -inf and finite - (-inf) is +inf; an infinite left
  // operand is the result.
  DNumber operator-(const DNumber& o) const;
  DNumber& operator+=(const DNumber& o);
  // this += d * q, in place when this holds its cell alone (the row
  // updates of the simplex make no cell for the product then).
  DNumber& add_product(const DNumber& d, const QNumber& q);
  // An infinity times a positive rational is itself, times a negative one
  // the opposite infinity; times zero it is refused (error).
  DNumber operator*(const QNumber& q) const;

  // The largest integer not above the number; finite numbers only.
  QNumber floor() const;

  // "<c,k>" or "+INF" / "-INF".
  std::string to_str() const;

 private:
  static num_repr* zero_repr();
  static uintptr_t cell_word(num_repr* r) { return reinterpret_cast<uintptr_t>(r); }
  num_repr* cell() const { return reinterpret_cast<num_repr*>(word_ & ~uintptr_t(1)); }
  // Counted cells: finite and not the shared zero.
  static bool counted(uintptr_t w) { return (w & 1u) == 0 && w != reinterpret_cast<uintptr_t>(zero_repr()); }
  static void take(uintptr_t w) {
    if (counted(w)) {
      ++reinterpret_cast<num_repr*>(w)->refcount;
    }
  }
  static void release(uintptr_t w);
  struct Word {};
  DNumber(uintptr_t w, Word) : word_(w) {}

  uintptr_t word_;

  friend int cmp(const DNumber& a, const DNumber& b);
};

static_assert(sizeof(DNumber) == 8 && sizeof(uintptr_t) == 8, "a delta-rational is one 64-bit word");
static_assert(alignof(DNumber::num_repr) >= 2, "bit 0 of a cell address is free for the infinity tag");

// -1, 0 or 1. An infinity lies beyond every finite number; minus infinity
// lies below plus infinity.
int cmp(const DNumber& a, const DNumber& b);
// The same order; the flag is kept for the callers that pass it.
inline int cmp(const DNumber& a, const DNumber& b, bool) { return cmp(a, b); }

std::ostream& operator<<(std::ostream& os, const DNumber& d);

}  // namespace zolt::la

template <>
struct std::less<zolt::la::DNumber> {
  bool operator()(const zolt::la::DNumber& a, const zolt::la::DNumber& b) const {
    return zolt::la::cmp(a, b, true) < 0;
  }
};

#endif
