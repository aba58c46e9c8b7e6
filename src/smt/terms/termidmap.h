#ifndef ZOLT_TERMS_TERMIDMAP_H
#define ZOLT_TERMS_TERMIDMAP_H

// A value per term, indexed by term id: for the passes that ask about
// every term of a formula, a look-up is an index and a new term costs no
// table entry.

#include "smt/terms/term.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt {

template <class T>
class TermIdMap {
 public:
  explicit TermIdMap(T none = T()) : none_(none) {}

  // The value of t, none for a term never set.
  T get(const Term_* t) const {
    const uint64_t id = t->get_id();
    return id < values_.size() ? T(values_[id]) : none_;
  }
  // Grows the table to the larger of id + 1 and twice its size.
  void set(const Term_* t, T v) {
    const uint64_t id = t->get_id();
    if (id >= values_.size()) {
      values_.resize(std::max<std::size_t>(id + 1, 2 * values_.size()), none_);
    }
    values_[id] = v;
  }
  void clear() { values_.clear(); }

  // On leaving its scope by any path, sets the entries of the terms in
  // list back to none and empties list: the marks of one walk.
  struct Reset {
    TermIdMap& map;
    std::vector<const Term_*>& list;
    ~Reset() {
      for (const Term_* t : list) {
        map.set(t, map.none_);
      }
      list.clear();
    }
  };

 private:
  // The value of each term by id, none_ past the end.
  std::vector<T> values_;
  // The value of a term never set.
  T none_;
};

}  // namespace zolt

#endif
