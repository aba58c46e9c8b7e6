// The implicit-abstraction term abstractor: ".anext" copies of next-state
// variables and formulas rebuilt bottom-up over them.

#include "ic3/abstraction/smtabstractor.h"

#include "ic3/model/modelmanager.h"
#include "smt/terms/termvisitor.h"

#include <vector>

namespace zolt::ic3 {

// Rebuilds a term from its children upwards, with the abstractor's map as the memo. A null entry
// marks a term that was reached but not yet built; a filled one ends the descent, so shared
// subterms are built once.
class SmtAbstractor::ProcessCallback {
 public:
  explicit ProcessCallback(SmtAbstractor* owner) : owner_(owner) {}

  int visit(const Term_* s, bool pre) {
    auto it = owner_->abstraction_.find(s);
    if (it == owner_->abstraction_.end()) {
      it = owner_->abstraction_.insert(std::make_pair(s, static_cast<const Term_*>(nullptr))).first;
    }
    if (it->second != nullptr) {
      return pre ? 1 : 2;
    }
    if (pre) {
      return 2;
    }
    ModelManager* mm = owner_->mm_;
    TermManager* tm = mm->term_manager();
    const Term_* value;
    if (tm->is_constant(s->get_symbol())) {
      const bool boolean = s->get_symbol()->get_output_type() == tm->get_bool_type();
      // Other variables stand for themselves, as do Boolean next-state variables when
      // abstract_bool_ is off.
      value = mm->is_nextstatevar(s) && (owner_->abstract_bool_ || !boolean) ? owner_->get_abstract_var(s) : s;
    } else if (s->get_arity() == 0) {
      value = s;
    } else {
      // One buffer serves all terms, since it is filled and used within a single post-visit, when
      // the children already have their values.
      args_.clear();
      for (const Term_* a : *s) {
        args_.push_back(owner_->abstraction_[a]);
      }
      value = tm->make_term(s->get_symbol(), args_);
    }
    // Looked up again instead of written through the iterator, which insertions into the map since
    // then may have invalidated.
    owner_->abstraction_[s] = value;
    return 2;
  }

 private:
  SmtAbstractor* owner_;
  std::vector<const Term_*> args_;
};

SmtAbstractor::SmtAbstractor(ModelManager* mm, bool abstract_bool) : mm_(mm), abstract_bool_(abstract_bool) {}

SmtAbstractor::~SmtAbstractor() = default;

const Term_* SmtAbstractor::get_abstract_var(const Term_* v) {
  auto it = abstraction_.find(v);
  // A null entry is the callback's placeholder, not a copy, so it does not count as found.
  if (it != abstraction_.end() && it->second != nullptr) {
    return it->second;
  }
  const Term_* cur = mm_->cur_var(v);
  if (cur == nullptr) {
    throw Exception("not a next-state variable: " + v->to_shallow_str());
  }
  const Term_* copy = mm_->aux_var(".anext", cur);
  abstract_vars_.insert(copy);
  abstraction_[v] = copy;
  // Kept index by index with originals_, the pairing that concrete hands to substitute.
  copies_.push_back(copy);
  originals_.push_back(v);
  return copy;
}

const Term_* SmtAbstractor::concrete(const Term_* t) {
  if (copies_.empty()) {
    return t;
  }
  return mm_->term_manager()->substitute(t, copies_, originals_);
}

const Term_* SmtAbstractor::abstract(const Term_* t) {
  auto it = abstraction_.find(t);
  if (it != abstraction_.end() && it->second != nullptr) {
    return it->second;
  }
  ProcessCallback cb(this);
  TermVisitor<ProcessCallback> walk(&cb, true);
  walk.visit(t, true);
  // The walk has ended with the post-visit of t, so its entry is filled.
  return abstraction_[t];
}

}  // namespace zolt::ic3
