// The rewrite stack: owned copies of preprocessing steps with backtrack marks.

#include "smt/rewriting/rewritestack.h"

namespace zolt {

RewriteStep::~RewriteStep() = default;

RewriteStack::iterator::iterator(const Array& array, uint64_t pos) : array_(&array), pos_(pos) {
  adjust();
  set_cur();
}

void RewriteStack::iterator::adjust() {
  while (pos_ < array_->size() && (*array_)[pos_] == nullptr) {
    ++pos_;
  }
}

void RewriteStack::iterator::set_cur() {
  if (pos_ < array_->size()) {
    cur_ = (*array_)[pos_];
  }
}

RewriteStack::iterator& RewriteStack::iterator::operator++() {
  ++pos_;
  adjust();
  set_cur();
  return *this;
}

RewriteStack::iterator RewriteStack::iterator::operator++(int) {
  iterator old(*array_, pos_);
  ++*this;
  return old;
}

RewriteStack::~RewriteStack() {
  // No undo: the components that would take it may be gone already.
  for (RewriteStep* s : steps_) {
    if (s) {
      s->destroy();
    }
  }
}

void RewriteStack::push_rewrite(const RewriteStep& step) {
  if (paused_) {
    return;
  }
  // Room first, so that the append cannot throw and leak the copy; the
  // room doubles, or pushing n steps would cost n^2 moves.
  if (steps_.size() == steps_.capacity()) {
    steps_.reserve(steps_.empty() ? 16 : 2 * steps_.capacity());
  }
  steps_.push_back(step.new_copy());
}

void RewriteStack::push_backtrack_point() { steps_.push_back(nullptr); }

void RewriteStack::pop_backtrack_point() {
  while (!steps_.empty()) {
    RewriteStep* s = steps_.back();
    steps_.pop_back();
    if (!s) {
      return;
    }
    s->undo();
    s->destroy();
  }
}

}  // namespace zolt
