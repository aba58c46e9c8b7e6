// Theory equalities and their delivery between theory solvers.
#include "smt/dpll/theoryeqpropagator.h"

#include <algorithm>

namespace zolt {

TheoryEq::~TheoryEq() = default;

bool TheoryEq::explain(std::vector<TheoryLit>&, dpll::proof::TheoryProof**) { return false; }

TheoryEq* TheoryEq::new_copy() const {
  if (rhs_->get_id() < lhs_->get_id()) {
    return new TheoryEq(rhs_, lhs_);
  }
  return new TheoryEq(lhs_, rhs_);
}

void TheoryEq::destroy() { delete this; }

std::string TheoryEq::to_str() const { return "Teq(= " + lhs_->to_str() + " " + rhs_->to_str() + ")"; }

TheoryEqPropagator::~TheoryEqPropagator() {
  for (auto& e : queue_) {
    e.second->destroy();
  }
}

void TheoryEqPropagator::subscribe(TheorySolver* s) { subscribers_.push_back(s); }

void TheoryEqPropagator::unsubscribe(TheorySolver* s) {
  auto it = std::find(subscribers_.begin(), subscribers_.end(), s);
  if (it != subscribers_.end()) {
    subscribers_.erase(it);
  }
}

bool TheoryEqPropagator::propagate(TheorySolver* source, TheoryEq* eq) {
  // While anything waits, a new equality queues behind it: equalities are
  // delivered in the order they were propagated.
  if (held_ || !queue_.empty()) {
    TheoryEq* copy = eq->new_copy();
    try {
      queue_.emplace_back(source, copy);
    } catch (...) {
      copy->destroy();
      throw;
    }
    return true;
  }
  for (std::size_t i = 0; i < subscribers_.size(); ++i) {
    TheorySolver* s = subscribers_[i];
    if (s != source && !s->assume(eq)) {
      return false;
    }
  }
  return true;
}

void TheoryEqPropagator::hold() { held_ = true; }

bool TheoryEqPropagator::flush() {
  held_ = false;
  bool ok = true;
  // The length is re-read on every round: a receiver may propagate in
  // turn, and its equality is queued behind the ones waiting. Delivered
  // entries are removed only at the end, so a receiver that propagates
  // still finds the queue non-empty and queues.
  std::size_t i = 0;
  try {
    for (; i < queue_.size(); ++i) {
      TheorySolver* source = queue_[i].first;
      TheoryEq* eq = queue_[i].second;
      for (std::size_t k = 0; k < subscribers_.size(); ++k) {
        TheorySolver* s = subscribers_[k];
        if (s != source && !s->assume(eq)) {
          ok = false;
        }
      }
      // Read again: the queue may have grown and moved.
      queue_[i].second = nullptr;
      eq->destroy();
    }
  } catch (...) {
    // A receiver threw: the delivered entries go, the rest stay queued
    // for a later flush, and the one being delivered is dropped.
    for (std::size_t k = 0; k <= i && k < queue_.size(); ++k) {
      if (queue_[k].second) {
        queue_[k].second->destroy();
      }
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, queue_.size())));
    throw;
  }
  queue_.clear();
  return ok;
}

}  // namespace zolt
