#ifndef ZOLT_EUF_EUFSTAMPSET_H
#define ZOLT_EUF_EUFSTAMPSET_H

// A set of terms that keeps its members in the order they came and is
// emptied in constant time: a term is a member when its stamp, indexed by
// term id, is the set's epoch. The explanations of the congruence closure
// collect their asserted atoms in one, a new set per query.

#include "smt/terms/term.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt::euf {

template <class Epoch = uint32_t>
class StampedTermSet {
 public:
  using const_iterator = typename std::vector<const Term_*>::const_iterator;

  // Adds t at the end unless it is a member already; true when added.
  bool insert(const Term_* t) {
    const uint64_t id = t->get_id();
    if (id >= stamps.size()) {
      grow(id);
    }
    if (stamps[id] == epoch) {
      return false;
    }
    stamps[id] = epoch;
    items.push_back(t);
    return true;
  }

  void clear() {
    items.clear();
    // Once the epoch wraps, the stamps of its earlier round would count as
    // members again: they are all wiped first.
    if (++epoch == 0) {
      std::fill(stamps.begin(), stamps.end(), Epoch(0));
      epoch = 1;
    }
  }

  bool empty() const { return items.empty(); }
  std::size_t size() const { return items.size(); }
  const Term_* front() const { return items.front(); }
  const_iterator begin() const { return items.begin(); }
  const_iterator end() const { return items.end(); }

 private:
  void grow(uint64_t id) { stamps.resize(std::max<std::size_t>(id + 1, 2 * stamps.size()), Epoch(0)); }

  std::vector<const Term_*> items;
  std::vector<Epoch> stamps;
  Epoch epoch = 1;
};

}  // namespace zolt::euf

#endif
