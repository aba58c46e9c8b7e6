// Negation normal form: equivalence elimination and negation pushing, both
// bottom-up over an explicit stack with a per-call cache.

#include "smt/rewriting/nnfgenerator.h"

namespace zolt {

NNFGenerator::NNFGenerator(TermManager* mgr) : mgr_(mgr) {}

// The boundary both passes share: whatever fails this test counts as an atom, is returned whole
// and keeps any equivalence or negation inside it. The arity check keeps a bare symbol without
// arguments from being entered.
bool NNFGenerator::is_connective(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return t->get_arity() > 0 && (s == mgr_->get_and_symbol() || s == mgr_->get_or_symbol() ||
                                s == mgr_->get_not_symbol() || s == mgr_->get_iff_symbol());
}

// Post-order walk: a term stays on the stack until every argument has a cached result, then is
// rebuilt from those results. flags_ runs parallel to stack_, so each push or pop must touch both.
template <bool PARTIAL>
const Term_* NNFGenerator::elim_iff(const Term_* t) {
  // A completed run leaves all three empty; clearing here also covers a call that an exception cut
  // short.
  elim_cache_.clear();
  stack_.clear();
  flags_.clear();
  stack_.push_back(t);
  flags_.push_back(PARTIAL);
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    bool top = flags_.back();
    TheoryLit key = mk_tlit(u, top);
    // A shared argument can be pushed again before its first copy is done: and(a, a) pushes a
    // twice, and the second copy is dropped here.
    if (elim_cache_.count(key)) {
      stack_.pop_back();
      flags_.pop_back();
      continue;
    }
    if (!is_connective(u)) {
      elim_cache_.insert({key, u});
      stack_.pop_back();
      flags_.pop_back();
      continue;
    }
    const Symbol* s = u->get_symbol();
    // Only conjunctions hand the top-level flag on to their arguments.
    bool child_top = top && s == mgr_->get_and_symbol();
    bool pushed = false;
    for (const Term_* a : *u) {
      if (!elim_cache_.count(mk_tlit(a, child_top))) {
        stack_.push_back(a);
        flags_.push_back(child_top);
        pushed = true;
      }
    }
    if (pushed) {
      continue;
    }
    args_.clear();
    for (const Term_* a : *u) {
      args_.push_back(elim_cache_.find(mk_tlit(a, child_top))->second);
    }
    const Term_* r;
    if (s == mgr_->get_iff_symbol()) {
      const Term_* r0 = args_[0];
      const Term_* r1 = args_[1];
      // With PARTIAL, and(iff(p, q), or(iff(p, q), r)) with p a constant keeps the first
      // equivalence and expands the second, under separate cache keys. Without PARTIAL the flag
      // starts false and is never raised, so every equivalence reached is expanded.
      if (top && (mgr_->is_constant(r0->get_symbol()) || mgr_->is_constant(r1->get_symbol()))) {
        r = mgr_->make_iff(r0, r1);
      } else {
        // A statement of its own, because C++ leaves the evaluation order of call arguments open;
        // this fixes which disjunction is created first.
        const Term_* either_r0 = mgr_->make_or(mgr_->make_not(r0), r1);
        r = mgr_->make_and(either_r0, mgr_->make_or(mgr_->make_not(r1), r0));
      }
    } else {
      r = mgr_->make_term(s, args_);
    }
    elim_cache_.insert({key, r});
    stack_.pop_back();
    flags_.pop_back();
  }
  const Term_* result = elim_cache_.find(mk_tlit(t, PARTIAL))->second;
  elim_cache_.clear();
  return result;
}

// The template body lives in this source file, so the header's two conversions link only through
// these instantiations.
template const Term_* NNFGenerator::elim_iff<false>(const Term_* t);
template const Term_* NNFGenerator::elim_iff<true>(const Term_* t);

// Each entry pairs a term with a polarity, and a negative entry's result is equivalent to the
// term's negation. For not(and(a, not(b))), the conjunction is met negative, a yields not(a), b
// turns positive again, and the result is or(not(a), b).
const Term_* NNFGenerator::push_not(const Term_* t) {
  neg_cache_.clear();
  stack_.clear();
  flags_.clear();
  stack_.push_back(t);
  flags_.push_back(false);
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    bool negative = flags_.back();
    TheoryLit key = mk_tlit(u, negative);
    if (neg_cache_.count(key)) {
      stack_.pop_back();
      flags_.pop_back();
      continue;
    }
    if (!is_connective(u)) {
      neg_cache_.insert({key, negative ? mgr_->make_not(u) : u});
      stack_.pop_back();
      flags_.pop_back();
      continue;
    }
    const Symbol* s = u->get_symbol();
    // The polarity each argument is converted under. An equivalence is
    // met only under positive polarity (the full pass leaves none, the
    // partial pass keeps only top-level conjuncts); one met under a
    // negation all the same becomes a iff (not b), which is equivalent.
    bool p0 = negative;
    bool p1 = negative;
    if (s == mgr_->get_not_symbol()) {
      p0 = !negative;
    } else if (s == mgr_->get_iff_symbol()) {
      p0 = false;
    }
    bool pushed = false;
    for (std::size_t i = 0, n = u->get_arity(); i < n; ++i) {
      bool p = i == 0 ? p0 : p1;
      if (!neg_cache_.count(mk_tlit(u->get_child(i), p))) {
        stack_.push_back(u->get_child(i));
        flags_.push_back(p);
        pushed = true;
      }
    }
    if (pushed) {
      continue;
    }
    args_.clear();
    for (std::size_t i = 0, n = u->get_arity(); i < n; ++i) {
      args_.push_back(neg_cache_.find(mk_tlit(u->get_child(i), i == 0 ? p0 : p1))->second);
    }
    const Term_* r;
    // The negation itself vanishes: its argument was already converted under the flipped polarity.
    if (s == mgr_->get_not_symbol()) {
      r = args_[0];
    } else if (negative && s == mgr_->get_and_symbol()) {
      // De Morgan: the arguments already carry the negation, so only the connective changes.
      // Exactly two arguments are read.
      r = mgr_->make_or(args_[0], args_[1]);
    } else if (negative && s == mgr_->get_or_symbol()) {
      r = mgr_->make_and(args_[0], args_[1]);
    } else if (s == mgr_->get_iff_symbol()) {
      r = mgr_->make_iff(args_[0], args_[1]);
    } else {
      r = mgr_->make_term(s, args_);
    }
    neg_cache_.insert({key, r});
    stack_.pop_back();
    flags_.pop_back();
  }
  const Term_* result = neg_cache_.find(mk_tlit(t, false))->second;
  neg_cache_.clear();
  return result;
}

}  // namespace zolt
