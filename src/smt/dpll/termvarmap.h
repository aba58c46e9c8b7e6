#ifndef ZOLT_DPLL_TERMVARMAP_H
#define ZOLT_DPLL_TERMVARMAP_H

// The map from terms to their proxy variables in the CDCL engine: open
// addressing with linear probing over (term, variable) slots, so that a
// look-up (one per literal of every theory conflict and explanation) reads
// one run of slots instead of a bucket and a separately allocated node.

#include "kit/Assert.h"
#include "smt/terms/term.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt {
namespace dpll {

// Fibonacci hashing of the term's id: the top bits of the product.
struct TermIdHash {
  uint64_t operator()(const Term_* t) const { return t->get_id() * UINT64_C(0x9E3779B97F4A7C15); }
};

// H gives a 64-bit hash whose top bits pick the slot.
template <class H = TermIdHash>
class TermVarMapT {
 public:
  // -1 when the term has no variable.
  int find(const Term_* t) const {
    if (live_ == 0) {
      return -1;
    }
    for (std::size_t k = home(t);; k = (k + 1) & mask_) {
      if (slots_[k].term == t) {
        return slots_[k].var;
      }
      if (!slots_[k].term) {
        return -1;
      }
    }
  }

  // The term must have no variable yet.
  void insert(const Term_* t, int v) {
    TELD_ASSERT(t && find(t) == -1);
    if (2 * (live_ + 1) > slots_.size()) {
      grow();
    }
    std::size_t k = home(t);
    while (slots_[k].term) {
      k = (k + 1) & mask_;
    }
    slots_[k] = Slot{t, v};
    ++live_;
  }

  void erase(const Term_* t) {
    if (live_ == 0) {
      return;
    }
    std::size_t k = home(t);
    while (slots_[k].term != t) {
      if (!slots_[k].term) {
        return;
      }
      k = (k + 1) & mask_;
    }
    // Backward-shift deletion: a later slot of the run moves into the hole
    // unless its home lies cyclically in (hole, slot], so that no probe
    // meets an empty slot before its term.
    std::size_t hole = k;
    for (std::size_t j = (k + 1) & mask_; slots_[j].term; j = (j + 1) & mask_) {
      const std::size_t h = home(slots_[j].term);
      const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
      if (!stays) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = Slot{nullptr, -1};
    --live_;
  }

  std::size_t size() const { return live_; }

 private:
  struct Slot {
    const Term_* term;
    int var;
  };

  std::size_t home(const Term_* t) const { return static_cast<std::size_t>(H()(t) >> shift_); }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size(), Slot{nullptr, -1});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    shift_ = std::countl_zero(slots_.size()) + 1;  // the top log2(size) bits pick the slot
    live_ = 0;
    for (const Slot& s : old) {
      if (s.term) {
        insert(s.term, s.var);
      }
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::size_t mask_ = 0;
  int shift_ = 64;
  std::size_t live_ = 0;
};

typedef TermVarMapT<> TermVarMap;

}  // namespace dpll
}  // namespace zolt

#endif
