#ifndef ZOLT_TERMS_TERMBANK_H
#define ZOLT_TERMS_TERMBANK_H

// Hash-consing store of the terms of one term manager.

#include "smt/terms/term.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt {

class TermBank {
 public:
  struct Term_hash {
    uint64_t operator()(const Term_* t) const {
      uint64_t h = t->get_symbol()->get_id();
      for (std::size_t i = 0, n = t->get_arity(); i < n; ++i) {
        h ^= (h >> 2) + (h << 6) + t->get_child(i)->get_id();
      }
      return h;
    }
  };
  struct Term_eq {
    bool operator()(const Term_* a, const Term_* b) const {
      if (a->get_symbol() != b->get_symbol()) {
        return false;
      }
      // Arguments are unique terms themselves: comparing them as pointers
      // spares reading each argument of every term in the bucket.
      for (std::size_t i = 0, n = a->get_arity(); i < n; ++i) {
        if (a->get_child(i) != b->get_child(i)) {
          return false;
        }
      }
      return true;
    }
  };

 private:
  // The term set, with the lookup that make_term needs: grow first, then
  // search, without inserting.
  class TermSet : public hsh::HashSet<Term_*, Term_hash, Term_eq> {
   public:
    Term_* grow_and_find(Term_* key) {
      maybe_grow();
      auto* node = find_in_bucket(bucket_of(key), key);
      return node ? node->value : nullptr;
    }
  };

 public:
  using const_iterator = TermSet::const_iterator;

  TermBank();
  ~TermBank();
  TermBank(const TermBank&) = delete;
  TermBank& operator=(const TermBank&) = delete;

  // The unique term of s applied to args (arity-of-s many terms; may be
  // null when the arity is 0). Checks nothing.
  const Term_* make_term(const Symbol* s, const Term_* const* args);

  // Removes every term whose id has no bit set in reached.
  void remove_unseen(const std::vector<bool>& reached);

  std::size_t size() const { return terms_.size(); }
  const_iterator begin() const { return terms_.begin(); }
  const_iterator end() const { return terms_.end(); }

 private:
  void* allocate(std::size_t n);
  void release(Term_* t);

  MemoryPool<Term_::size_for(0)> pool0_;
  MemoryPool<Term_::size_for(1)> pool1_;
  MemoryPool<Term_::size_for(2)> pool2_;
  MemoryPool<Term_::size_for(3)> pool3_;
  TermSet terms_;
  uint64_t next_id_;
  // Lookup key of make_term: a term laid out in place, reused across calls.
  std::vector<uint64_t> key_;
};

}  // namespace zolt

#endif
