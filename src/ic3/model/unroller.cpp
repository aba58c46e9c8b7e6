// The unroller: timed copies of variables named by their step, formulas
// rebuilt over them bottom-up, and the untiming map back.

#include "ic3/model/unroller.h"

#include "ic3/model/modelmanager.h"
#include "smt/terms/termvisitor.h"

#include <sstream>

namespace zolt::ic3 {

// Rebuilds each subterm of a walk at one step (k >= 0) or untimed (k < 0).
class Unroller::ProcessCallback {
 public:
  ProcessCallback(Unroller* owner, int k) : owner_(owner), k_(k) {}

  int visit(const Term_* s, bool pre) { return k_ >= 0 ? visit_timed(s, pre) : visit_untimed(s, pre); }

 private:
  // Answers 1 on the way down to skip a subterm already copied for step k_, else 2 to go on. The
  // copy is built on the way up, when the arguments already have theirs.
  int visit_timed(const Term_* s, bool pre) {
    if (owner_->timed_entry(s, k_) != nullptr) {
      return pre ? 1 : 2;
    }
    if (pre) {
      return 2;
    }
    ModelManager* mm = owner_->mm_;
    TermManager* tm = mm->term_manager();
    const Term_* copy;
    if (tm->is_constant(s->get_symbol())) {
      // A next-state variable at step k is its state variable at step k + 1: with k = 3, x' here
      // and x at step 4 give the same timed term, which links consecutive transitions.
      copy = mm->is_nextstatevar(s) ? owner_->get_timed_var(mm->cur_var(s), k_ + 1) : owner_->get_timed_var(s, k_);
    } else {
      args_.clear();
      for (const Term_* a : *s) {
        args_.push_back(owner_->timed_entry(a, k_));
      }
      copy = tm->make_term(s->get_symbol(), args_);
    }
    owner_->set_timed_entry(s, k_, copy);
    return 2;
  }

  int visit_untimed(const Term_* s, bool pre) {
    // A null entry marks a term met on the way down but not yet rebuilt; the way up fills it.
    auto it = owner_->untimed_.find(s);
    if (it == owner_->untimed_.end()) {
      it = owner_->untimed_.insert(std::make_pair(s, static_cast<const Term_*>(nullptr))).first;
    }
    if (it->second != nullptr) {
      return pre ? 1 : 2;
    }
    if (pre) {
      return 2;
    }
    args_.clear();
    for (const Term_* a : *s) {
      args_.push_back(owner_->untimed_[a]);
    }
    // A leaf that is no timed copy stands for itself.
    const Term_* value = s->get_arity() == 0 ? s : owner_->mm_->term_manager()->make_term(s->get_symbol(), args_);
    owner_->untimed_[s] = value;
    return 2;
  }

  Unroller* owner_;
  int k_;
  std::vector<const Term_*> args_;
};

Unroller::Unroller(ModelManager* mm) : mm_(mm) {}

Unroller::~Unroller() = default;

const Term_* Unroller::timed_entry(const Term_* t, int k) const {
  auto it = timed_.find(t);
  if (it == timed_.end() || static_cast<std::size_t>(k) >= it->second.size()) {
    return nullptr;
  }
  return it->second[k];
}

// Needs k >= 0. Gaps are filled with null, which timed_entry reports as missing: storing step 4
// first leaves steps 0 to 3 null.
void Unroller::set_timed_entry(const Term_* t, int k, const Term_* copy) {
  std::vector<const Term_*>& steps = timed_[t];
  if (steps.size() <= static_cast<std::size_t>(k)) {
    steps.resize(k + 1, nullptr);
  }
  steps[k] = copy;
}

const Term_* Unroller::get_timed_var(const Term_* v, int k) {
  if (const Term_* known = timed_entry(v, k)) {
    return known;
  }
  std::ostringstream prefix;
  prefix << ".at{" << k << "}.";
  const Term_* copy = mm_->aux_var(prefix.str(), v);
  set_timed_entry(v, k, copy);
  // Seeds untime, which would otherwise take the copy for a leaf that stands for itself.
  untimed_[copy] = v;
  return copy;
}

// Needs k >= 0, since a negative k selects the untimed walk in the callback.
const Term_* Unroller::at_time(const Term_* t, int k) {
  if (const Term_* known = timed_entry(t, k)) {
    return known;
  }
  ProcessCallback cb(this, k);
  TermVisitor<ProcessCallback> walk(&cb, true);
  walk.visit(t, true);
  return timed_entry(t, k);
}

// Drops the step altogether: x at step 2 and x at step 5 both become x, and a next-state variable
// timed through at_time comes back as its current-state variable.
const Term_* Unroller::untime(const Term_* t) {
  auto it = untimed_.find(t);
  if (it != untimed_.end() && it->second != nullptr) {
    return it->second;
  }
  ProcessCallback cb(this, -1);
  TermVisitor<ProcessCallback> walk(&cb, true);
  walk.visit(t, true);
  return untimed_[t];
}

}  // namespace zolt::ic3
