#ifndef ZOLT_TERMS_TERMVISITOR_H
#define ZOLT_TERMS_TERMVISITOR_H

// Iterative depth-first walk of a term DAG with pre- and post-visit calls.
//
// The callback's visit(term, preorder) answers 0 to stop the whole walk, 1 to
// skip the term's arguments (at the pre-visit) and anything else to descend.
// With caching on, every term is visited once per walk however often it
// occurs; with it off, shared terms are visited once per occurrence.

#include "smt/terms/term.h"

#include <cstddef>
#include <vector>

namespace zolt {

template <class Callback>
class TermVisitor {
 public:
  TermVisitor(Callback* callback, bool cache, std::vector<bool>* marks = nullptr)
      : callback_(callback), cache_(cache), marks_(marks ? marks : &own_marks_) {}
  TermVisitor(const TermVisitor&) = delete;
  TermVisitor& operator=(const TermVisitor&) = delete;

  // The stack is kept between walks so that many small walks allocate
  // nothing; a walk uses only the part above where it found it, so a
  // callback may start another walk of this visitor.
  void visit(const Term_* t, bool clear_after) {
    const std::size_t base = stack_.size();
    CacheCleaner cleaner(this, clear_after, base);
    stack_.push_back(t);
    while (stack_.size() > base) {
      const Term_* u = stack_.back();
      uint64_t id = u->get_id();
      if (cache_ && get_bit(2 * id)) {
        stack_.pop_back();
        continue;
      }
      if (!get_bit(2 * id + 1)) {
        int r = callback_->visit(u, true);
        set_bit(2 * id + 1, true);
        entered_.push_back(u);
        if (r == 0) {
          return;
        }
        if (r != 1) {
          bool pushed = false;
          for (std::size_t i = 0, n = u->get_arity(); i < n; ++i) {
            const Term_* c = u->get_child(i);
            if (cache_ && get_bit(2 * c->get_id())) {
              continue;
            }
            stack_.push_back(c);
            pushed = true;
          }
          if (pushed) {
            continue;
          }
        }
      }
      stack_.pop_back();
      int r = callback_->visit(u, false);
      if (cache_) {
        set_bit(2 * id, true);
      } else {
        set_bit(2 * id + 1, false);
      }
      if (r == 0) {
        return;
      }
    }
  }

  bool seen(const Term_* t) const { return cache_ && get_bit(2 * t->get_id()); }

 private:
  // Clears the marks of every entered term when a walk ends, however it
  // ends, if asked to.
  class CacheCleaner {
   public:
    CacheCleaner(TermVisitor* v, bool active, std::size_t base) : v_(v), active_(active), base_(base) {}
    ~CacheCleaner() {
      v_->stack_.resize(base_);
      if (active_) {
        v_->clear_marks();
      }
    }

   private:
    TermVisitor* v_;
    bool active_;
    std::size_t base_;
  };

  bool get_bit(uint64_t i) const { return i < marks_->size() && (*marks_)[i]; }

  void set_bit(uint64_t i, bool value) {
    if (i >= marks_->size()) {
      if (!value) {
        return;
      }
      std::size_t grown = marks_->size() * 2;
      std::size_t need = static_cast<std::size_t>((i & ~uint64_t(1)) + 2);
      marks_->resize(need > grown ? need : grown, false);
    }
    (*marks_)[i] = value;
  }

  void clear_marks() {
    std::vector<bool>& m = *marks_;
    for (const Term_* t : entered_) {
      uint64_t i = 2 * t->get_id();
      if (i < m.size()) {
        m[i] = false;
      }
      if (i + 1 < m.size()) {
        m[i + 1] = false;
      }
    }
    entered_.clear();
  }

  Callback* callback_;
  bool cache_;
  std::vector<bool> own_marks_;
  std::vector<bool>* marks_;
  std::vector<const Term_*> entered_;
  // The pending terms of the walks under way, innermost walk on top.
  std::vector<const Term_*> stack_;
};

}  // namespace zolt

#endif
