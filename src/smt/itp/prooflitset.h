#ifndef ZOLT_ITP_PROOFLITSET_H
#define ZOLT_ITP_PROOFLITSET_H

// Sorted literal sets that the proof rewriters attach to proof nodes. A node's
// set usually starts as a copy of a neighbour's, so copies share one
// representation and a change first gives the changed set its own.

#include "smt/dpll/dpllclause.h"

#include <cstdint>
#include <vector>

namespace zolt::proof {

class ProofLitSet {
 public:
  ProofLitSet() = default;
  ProofLitSet(const ProofLitSet& other) : repr_(other.repr_) {
    if (repr_) {
      ++repr_->shared;
    }
  }
  ProofLitSet& operator=(const ProofLitSet& other);
  ~ProofLitSet() { let_go(); }

  // Makes the representation private; true when it is a new one (positions
  // found in the old array are then stale).
  bool detach_repr();
  // The first position whose literal is not below lit; whether it holds lit.
  bool do_find(dpll::Lit lit, std::size_t& pos) const;
  bool find(dpll::Lit lit) const {
    std::size_t pos = 0;
    return do_find(lit, pos);
  }
  void insert(dpll::Lit lit);
  void insert(const ProofLitSet& other);
  void erase(dpll::Lit lit);
  // Keeps the literals that other holds, and keep when this set holds it.
  void intersect(const ProofLitSet& other, dpll::Lit keep);
  void clear();
  void swap(ProofLitSet& other) { std::swap(repr_, other.repr_); }
  bool empty() const { return !repr_ || repr_->lits.empty(); }

  std::size_t size() const { return repr_ ? repr_->lits.size() : 0; }
  const dpll::Lit* begin() const { return repr_ ? repr_->lits.data() : nullptr; }
  const dpll::Lit* end() const { return repr_ ? repr_->lits.data() + repr_->lits.size() : nullptr; }
  // How many sets share the representation (0 without one).
  uint64_t share_count() const { return repr_ ? repr_->shared : 0; }
  bool shares_with(const ProofLitSet& other) const { return repr_ && repr_ == other.repr_; }

 private:
  struct Repr {
    std::vector<dpll::Lit> lits;
    uint64_t shared = 1;
  };
  void let_go();

  Repr* repr_ = nullptr;
};

}  // namespace zolt::proof

#endif
