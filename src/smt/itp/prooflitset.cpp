// Copy-on-write sorted literal sets of the proof rewriters.

#include "smt/itp/prooflitset.h"

#include <algorithm>
#include <iterator>

namespace zolt::proof {

// Each holder counts once in shared, so the one that brings it to zero frees the array. A null
// repr_ then reads as the empty set.
void ProofLitSet::let_go() {
  if (repr_ && --repr_->shared == 0) {
    delete repr_;
  }
  repr_ = nullptr;
}

ProofLitSet& ProofLitSet::operator=(const ProofLitSet& other) {
  // Covers self-assignment and two null sets. Past this test the representations differ, so let_go
  // cannot free the one about to be taken.
  if (repr_ == other.repr_) {
    return *this;
  }
  let_go();
  repr_ = other.repr_;
  if (repr_) {
    ++repr_->shared;
  }
  return *this;
}

bool ProofLitSet::detach_repr() {
  if (!repr_) {
    repr_ = new Repr;
    return true;
  }
  if (repr_->shared < 2) {
    return false;
  }
  // The copy starts with a count of one. The old count was at least two, so it stays above zero
  // and the other holders keep their literals.
  Repr* own = new Repr{repr_->lits, 1};
  --repr_->shared;
  repr_ = own;
  return true;
}

bool ProofLitSet::do_find(dpll::Lit lit, std::size_t& pos) const {
  // pos keeps whatever the caller put in it, so it means nothing for a set without a
  // representation.
  if (!repr_) {
    return false;
  }
  const auto& v = repr_->lits;
  pos = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), lit) - v.begin());
  return pos < v.size() && v[pos] == lit;
}

void ProofLitSet::insert(dpll::Lit lit) {
  if (!repr_) {
    repr_ = new Repr{{lit}, 1};
    return;
  }
  std::size_t pos = 0;
  if (do_find(lit, pos)) {
    return;
  }
  if (detach_repr()) {
    do_find(lit, pos);
  }
  repr_->lits.insert(repr_->lits.begin() + static_cast<std::ptrdiff_t>(pos), lit);
}

void ProofLitSet::insert(const ProofLitSet& other) {
  if (empty()) {
    *this = other;
    return;
  }
  if (other.empty()) {
    return;
  }
  // other may share this set's representation: read it before detaching.
  const Repr* theirs = other.repr_;
  std::vector<dpll::Lit> merged;
  merged.reserve(repr_->lits.size() + theirs->lits.size());
  // Needs both inputs sorted and writes a common literal once: {2, 5} and {5, 7} merge to {2, 5,
  // 7}.
  std::set_union(repr_->lits.begin(), repr_->lits.end(), theirs->lits.begin(), theirs->lits.end(),
                 std::back_inserter(merged));
  detach_repr();
  repr_->lits.swap(merged);
}

void ProofLitSet::erase(dpll::Lit lit) {
  std::size_t pos = 0;
  if (!do_find(lit, pos)) {
    return;
  }
  if (detach_repr()) {
    do_find(lit, pos);
  }
  repr_->lits.erase(repr_->lits.begin() + static_cast<std::ptrdiff_t>(pos));
}

void ProofLitSet::intersect(const ProofLitSet& other, dpll::Lit keep) {
  if (shares_with(other)) {
    // Both hold the same literals: nothing to remove.
    return;
  }
  detach_repr();
  auto& a = repr_->lits;
  const dpll::Lit* b = other.begin();
  const std::size_t bn = other.size();
  std::size_t i = 0;
  std::size_t j = 0;
  // w never passes i, so the kept literals are compacted in place. With 2, 5, 7 here, 2, 7 in
  // other and keep 5, all three stay; with keep 3 the 5 goes and no 3 is added.
  std::size_t w = 0;
  while (i < a.size() && j < bn) {
    if (a[i] > b[j]) {
      ++j;
    } else if (a[i] == b[j]) {
      a[w++] = a[i++];
      ++j;
    } else {
      if (a[i] == keep) {
        a[w++] = a[i];
      }
      ++i;
    }
  }
  for (; i < a.size(); ++i) {
    if (a[i] == keep) {
      a[w++] = a[i];
    }
  }
  a.resize(w);
}

void ProofLitSet::clear() {
  if (empty()) {
    return;
  }
  detach_repr();
  repr_->lits.clear();
}

}  // namespace zolt::proof
