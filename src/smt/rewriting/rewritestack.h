#ifndef ZOLT_PREPROCESSING_REWRITESTACK_H
#define ZOLT_PREPROCESSING_REWRITESTACK_H

// The record of preprocessing rewrites: each component that takes a term out
// of a formula pushes a step, model reconstruction walks the steps, and a
// pop back to a backtrack mark undoes the steps recorded after it.

#include "smt/terms/term.h"

#include <cstdint>
#include <vector>

namespace zolt {

class RewriteStep {
 public:
  virtual ~RewriteStep();
  // Reverts the recording component's bookkeeping; called once, at a pop.
  virtual void undo() = 0;
  // Ordinary step: the term taken out; ad hoc step: the proxy now in place.
  virtual const Term_* src() const = 0;
  // Ordinary step: what stands for src(); ad hoc step: the replaced term.
  virtual const Term_* dst() const = 0;
  virtual RewriteStep* new_copy() const = 0;
  // Frees an object made by new_copy().
  virtual void destroy() = 0;
  virtual bool is_adhoc() const = 0;
  virtual bool is_active() const { return true; }
};

class RewriteStack {
  // Steps oldest first; a null entry is a backtrack mark.
  using Array = std::vector<RewriteStep*>;

 public:
  class iterator {
   public:
    iterator(const Array& array, uint64_t pos);
    RewriteStep* operator*() const { return cur_; }
    iterator& operator++();
    iterator operator++(int);
    friend bool operator==(const iterator& a, const iterator& b) { return a.array_ == b.array_ && a.pos_ == b.pos_; }
    friend bool operator!=(const iterator& a, const iterator& b) { return !(a == b); }

   private:
    void adjust();
    void set_cur();

    const Array* array_;
    uint64_t pos_;
    RewriteStep* cur_ = nullptr;
  };

  RewriteStack() = default;
  ~RewriteStack();
  RewriteStack(const RewriteStack&) = delete;
  RewriteStack& operator=(const RewriteStack&) = delete;

  // Keeps a copy of step; the argument may die right after the call.
  // Nothing is kept while the stack is paused.
  void push_rewrite(const RewriteStep& step);
  void push_backtrack_point();
  // Undoes and frees the steps after the newest mark, newest first, and
  // drops the mark.
  void pop_backtrack_point();

  iterator begin() const { return iterator(steps_, 0); }
  iterator end() const { return iterator(steps_, steps_.size()); }

  // Pauses the recording for its lifetime: a model's evaluation runs the
  // preprocessing's rules on terms of its own, and a step recorded then
  // would come after steps that settle the terms it mentions, so a later
  // model, which takes the steps newest first, would meet those terms
  // unsettled.
  class Pause {
   public:
    explicit Pause(RewriteStack* s) : s_(s), was_(s && s->paused_) {
      if (s_) {
        s_->paused_ = true;
      }
    }
    ~Pause() {
      if (s_) {
        s_->paused_ = was_;
      }
    }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    RewriteStack* s_;
    bool was_;
  };

 private:
  Array steps_;
  bool paused_ = false;
};

}  // namespace zolt

#endif
