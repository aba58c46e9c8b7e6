// The term if-then-else encoder: aggressive minimisation, the basic and the
// conversion passes, and the two defining clauses of an if-then-else with
// the bounds of one over numbers.

#include "smt/preprocessing/termiteencoder.h"

#include "kit/Assert.h"

namespace zolt {

TermIteEncoder::TermIteEncoder(TermManager* mgr, bool aggressive, int max_calls, bool basic)
    : mgr_(mgr), aggressive_(aggressive), max_calls_(max_calls), basic_(basic) {}

TermIteEncoder::~TermIteEncoder() = default;

bool TermIteEncoder::operator()(TermManager* mgr, const Term_* t, const Term_*& /*out*/,
                                std::vector<const Term_*>& side, hsh::HashSet<const Term_*>& /*added*/) {
  const Term_* c = t->get_child(0);
  // The equality before the negation, in a statement of its own: the order
  // of creation numbers terms, and arguments take the compiler's order.
  const Term_* then = mgr->make_equal(t, t->get_child(1));
  side.push_back(mgr->make_or(mgr->make_not(c), then));
  side.push_back(mgr->make_or(c, mgr->make_equal(t, t->get_child(2))));
  // An if-then-else over numbers only (a ranged variable read through its
  // bits) lies between its least and greatest leaf. Stated as bounds of
  // their own, the arithmetic solver has them at once; otherwise it learns
  // them from the conditions, one assignment of them at a time, which for a
  // sum of n such terms is exponentially many conflicts.
  const Type* type = t->get_symbol()->get_output_type();
  QNumber lo;
  QNumber hi;
  if ((type == mgr->get_int_type() || type == mgr->get_real_type()) && numeric_range(t, &lo, &hi)) {
    side.push_back(mgr->make_leq(mgr->make_number(lo), t));
    side.push_back(mgr->make_leq(t, mgr->make_number(hi)));
  }
  return true;
}

bool TermIteEncoder::numeric_range(const Term_* t, QNumber* lo, QNumber* hi) {
  // A walk on an explicit stack, children before parents, so that a long
  // chain of if-then-else cannot exhaust the call stack.
  std::vector<const Term_*> todo{t};
  while (!todo.empty()) {
    const Term_* u = todo.back();
    if (mgr_->is_number(u->get_symbol()) || !is_ite(u) || unranged_.count(u) != 0 || ranges_.count(u) != 0) {
      todo.pop_back();
      continue;
    }
    const Term_* a = u->get_child(1);
    const Term_* b = u->get_child(2);
    auto pending = [&](const Term_* v) { return is_ite(v) && unranged_.count(v) == 0 && ranges_.count(v) == 0; };
    if (pending(a) || pending(b)) {
      if (pending(a)) todo.push_back(a);
      if (pending(b)) todo.push_back(b);
      continue;
    }
    todo.pop_back();
    // Both branches are settled: numbers, other terms, or met before.
    TELD_ASSERT(!pending(a) && !pending(b));
    QNumber lo1;
    QNumber hi1;
    QNumber lo2;
    QNumber hi2;
    if (!leaf_range(a, &lo1, &hi1) || !leaf_range(b, &lo2, &hi2)) {
      unranged_.insert(u);
      continue;
    }
    ranges_[u] = {lo2 < lo1 ? lo2 : lo1, hi1 < hi2 ? hi2 : hi1};
  }
  return leaf_range(t, lo, hi);
}

bool TermIteEncoder::leaf_range(const Term_* t, QNumber* lo, QNumber* hi) const {
  if (mgr_->is_number(t->get_symbol(), lo)) {
    *hi = *lo;
    return true;
  }
  auto known = ranges_.find(t);
  if (known == ranges_.end()) return false;
  *lo = known->second.first;
  *hi = known->second.second;
  return true;
}

bool TermIteEncoder::is_connective(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return s == mgr_->get_and_symbol() || s == mgr_->get_or_symbol() || s == mgr_->get_not_symbol() ||
         s == mgr_->get_iff_symbol() || s == mgr_->get_true_symbol() || s == mgr_->get_false_symbol();
}

const Term_* TermIteEncoder::simplify(const Term_* t) {
  if (aggressive_) {
    assumed_.clear();
    done_.clear();
    calls_ = 0;
    int reductions = 0;
    bool changed = false;
    t = aggressively_simplify(t, reductions, changed);
  }
  if (!basic_) {
    return t;
  }
  // The basic pass leans on the simplifier that term construction applies.
  if (!mgr_->simplify_enabled()) {
    throw ConstraintEncoder::error(
        "can't perform Term-ITE simplifications because they are not enabled in the TermManager");
  }
  return do_basic_simplifications(t);
}

// ------------------------------------------------------ aggressive minimisation

const Term_* TermIteEncoder::aggressively_simplify(const Term_* root, int& reductions, bool& changed) {
  // A recursion over the term tree, run on an explicit stack of frames so
  // that deep terms cannot exhaust the call stack. A frame's stage says
  // where its recursive call returns; the callee leaves its result in
  // (ret, ret_changed).
  enum Stage { ENTER, NEXT_ARG, GOT_ARG, GOT_COND, BRANCH, GOT_ASSUMED_THEN, GOT_THEN };
  struct Frame {
    const Term_* t;
    Stage stage;
    std::size_t i;
    bool any;
    const Term_* cond;
    std::size_t args_start;
  };
  std::vector<Frame> stack;
  std::vector<const Term_*> args;  // the new arguments of the open frames
  const Term_* ret = root;
  bool ret_changed = false;
  auto call = [&](const Term_* t) { stack.push_back({t, ENTER, 0, false, nullptr, args.size()}); };
  call(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    switch (f.stage) {
      case ENTER:
        if (max_calls_ > 0 && calls_++ >= max_calls_) {
          ret = f.t;
          ret_changed = false;
          stack.pop_back();
          break;
        }
        if (done_.count(f.t)) {
          ret = f.t;
          ret_changed = false;
          stack.pop_back();
          break;
        }
        if (!is_ite(f.t)) {
          f.stage = NEXT_ARG;
          break;
        }
        f.cond = f.t->get_child(0);
        if (!assumed_.count(f.cond)) {
          f.stage = GOT_COND;
          call(f.cond);
          break;
        }
        f.stage = BRANCH;
        break;
      case NEXT_ARG:
        if (f.i < f.t->get_arity()) {
          f.stage = GOT_ARG;
          call(f.t->get_child(f.i));
          break;
        }
        {
          const Term_* r = f.t;
          if (f.t->get_arity() > 0) {
            std::vector<const Term_*> a(args.begin() + static_cast<std::ptrdiff_t>(f.args_start), args.end());
            r = mgr_->do_make_term(f.t->get_symbol(), a);
          }
          args.resize(f.args_start);
          if (!f.any) {
            done_.insert(r);
          }
          ret = r;
          ret_changed = f.any;
          stack.pop_back();
        }
        break;
      case GOT_ARG:
        args.push_back(ret);
        f.any = f.any || ret_changed;
        ++f.i;
        f.stage = NEXT_ARG;
        break;
      case GOT_COND:
        f.cond = ret;
        f.stage = BRANCH;
        break;
      case BRANCH:
        if (assumed_.count(f.cond)) {
          // An enclosing then-branch already assumes the condition: the
          // if-then-else is its then-branch.
          ++reductions;
          f.stage = GOT_ASSUMED_THEN;
        } else {
          assumed_.insert(f.cond);
          f.stage = GOT_THEN;
        }
        call(f.t->get_child(1));
        break;
      case GOT_ASSUMED_THEN:
        if (!ret_changed) {
          done_.insert(ret);
        }
        stack.pop_back();
        break;
      case GOT_THEN: {
        assumed_.erase(f.cond);
        // The else-branch is left as it is: the negated condition is not
        // tracked.
        const Term_* r = mgr_->make_term_ite(f.cond, ret, f.t->get_child(2));
        stack.pop_back();
        ret = r;
        ret_changed = true;
        break;
      }
    }
  }
  changed = ret_changed;
  return ret;
}

// ------------------------------------------------------------- basic pass

const Term_* TermIteEncoder::do_basic_simplifications(const Term_* t) {
  mode_ = 0;
  TermVisitor<TermIteEncoder> v(this, true, &marks_);
  v.visit(t, true);
  return basic_cache_.find(t)->second;
}

int TermIteEncoder::visit(const Term_* t, bool pre) {
  switch (mode_) {
    case 0:
      return visit_simpl_1(t, pre);
    case 1:
      return visit_simpl_2(t, pre);
    default:
      return 0;
  }
}

int TermIteEncoder::visit_simpl_1(const Term_* t, bool pre) {
  // A term simplified before, in this call or an earlier one, is not
  // entered again: the cache outlives the instance's pops.
  if (pre) {
    return basic_cache_.find(t) != basic_cache_.end() ? 1 : 2;
  }
  if (basic_cache_.find(t) != basic_cache_.end()) {
    return 2;
  }
  poll();
  const Term_* nt = t;
  if (t->get_arity() > 0) {
    // The member list: a walk finishes many small terms.
    std::vector<const Term_*>& args = args_;
    args.clear();
    bool changed = false;
    for (const Term_* c : *t) {
      auto it = basic_cache_.find(c);
      args.push_back(it == basic_cache_.end() ? nullptr : it->second);
      changed |= args.back() != c;
    }
    // Arguments that stay what they were leave the term as it was built.
    if (changed) {
      nt = mgr_->make_term(t->get_symbol(), args);
    }
  }
  auto known = basic_cache_.find(nt);
  if (known != basic_cache_.end()) {
    const Term_* r = known->second;
    basic_cache_[t] = r;
  } else if (is_ite(nt)) {
    const Term_* r = do_trivial_ite_simplifications(nt);
    basic_cache_[nt] = r;
    basic_cache_[t] = r;
  } else if (nt->get_symbol()->get_output_type() == mgr_->get_bool_type() && !is_connective(nt)) {
    basic_cache_[t] = do_simplify_special_case(nt);
  } else {
    basic_cache_[t] = nt;
  }
  return 2;
}

const Term_* TermIteEncoder::do_trivial_ite_simplifications(const Term_* t) {
  const Term_* c = t->get_child(0);
  const Term_* a = t->get_child(1);
  const Term_* b = t->get_child(2);
  const Term_* nc = mgr_->make_not(c);
  if (is_ite(a)) {
    if (a->get_child(0) == c) {
      t = mgr_->make_term_ite(c, a->get_child(1), b);
    } else if (a->get_child(0) == nc) {
      t = mgr_->make_term_ite(c, a->get_child(2), b);
    }
  }
  if (!is_ite(t)) {
    return t;
  }
  // The simplifier may have rebuilt the if-then-else: read it again.
  c = t->get_child(0);
  nc = mgr_->make_not(c);
  a = t->get_child(1);
  b = t->get_child(2);
  if (is_ite(b)) {
    if (b->get_child(0) == nc) {
      return mgr_->make_term_ite(c, a, b->get_child(1));
    }
    if (b->get_child(0) == c) {
      return mgr_->make_term_ite(c, a, b->get_child(2));
    }
  }
  return t;
}

const Term_* TermIteEncoder::do_simplify_special_case(const Term_* t) {
  if (t->get_arity() != 2) {
    return t;
  }
  // Only atoms over if-then-else trees whose leaves are all values are
  // converted: then every comparison at the leaves folds to a constant.
  std::vector<const Term_*> todo{t->get_child(0), t->get_child(1)};
  hsh::HashSet<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) {
      continue;
    }
    if (is_ite(u)) {
      todo.push_back(u->get_child(1));
      todo.push_back(u->get_child(2));
      continue;
    }
    const Symbol* s = u->get_symbol();
    bool value = s == mgr_->get_true_symbol() || s == mgr_->get_false_symbol() || mgr_->is_number(s);
    if (!value) {
      return t;
    }
  }
  int saved = mode_;
  mode_ = 1;
  struct Restore {
    int& mode;
    int saved;
    ~Restore() { mode = saved; }
  } restore{mode_, saved};
  std::vector<bool> marks;
  TermVisitor<TermIteEncoder> v(this, true, &marks);
  v.visit(t, true);
  return conv_cache_.find(t)->second;
}

// ------------------------------------------------------------ conversion

int TermIteEncoder::visit_simpl_2(const Term_* t, bool pre) {
  auto known = conv_cache_.find(t);
  if (known != conv_cache_.end() && known->second) {
    return pre ? 1 : 2;
  }
  if (pre) {
    if (can_use_simple_conversion(t)) {
      conv_cache_[t] = do_simple_conversion(t);
      return 1;
    }
    return 2;
  }
  poll();
  const Term_* r = t;
  if (t->get_arity() > 0) {
    std::vector<const Term_*> args;
    args.reserve(t->get_arity());
    for (const Term_* c : *t) {
      args.push_back(conv_cache_.find(c)->second);
    }
    r = mgr_->make_term(t->get_symbol(), args);
  }
  conv_cache_[t] = r;
  return 2;
}

bool TermIteEncoder::can_use_simple_conversion(const Term_* t) {
  return t->get_symbol()->get_output_type() == mgr_->get_bool_type() && !is_connective(t) && t->get_arity() == 2 &&
         mgr_->is_interpreted(t->get_symbol());
}

const Term_* TermIteEncoder::do_simple_conversion(const Term_* t) {
  if (t->get_arity() != 2) {
    return t;
  }
  auto known = conv_cache_.find(t);
  if (known != conv_cache_.end() && known->second) {
    return known->second;
  }
  return do_simple_conversion(t, t->get_child(0), t->get_child(1));
}

const Term_* TermIteEncoder::do_simple_conversion(const Term_* p, const Term_* x0, const Term_* y0) {
  // The predicate is pushed through the if-then-else trees of both sides,
  // the left one first. The pairs still to convert wait on an explicit
  // stack: the trees may be deeper than the call stack allows.
  const Symbol* s = p->get_symbol();
  std::vector<std::pair<const Term_*, const Term_*>> todo{{x0, y0}};
  auto memo = [&](const Term_* x, const Term_* y) -> const Term_* {
    auto it = conv_memo_.find(ConvKey{s, x, y});
    return it == conv_memo_.end() ? nullptr : it->second;
  };
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    if (memo(x, y)) {
      todo.pop_back();
      continue;
    }
    const Term_* c = nullptr;
    std::pair<const Term_*, const Term_*> first, second;
    if (is_ite(x)) {
      c = x->get_child(0);
      first = {x->get_child(1), y};
      second = {x->get_child(2), y};
    } else if (is_ite(y)) {
      c = y->get_child(0);
      first = {x, y->get_child(1)};
      second = {x, y->get_child(2)};
    }
    const Term_* r = nullptr;
    if (c) {
      const Term_* a = memo(first.first, first.second);
      const Term_* b = memo(second.first, second.second);
      if (!a || !b) {
        if (!b) {
          todo.push_back(second);
        }
        if (!a) {
          todo.push_back(first);
        }
        continue;
      }
      poll();
      r = make_bool_ite(c, a, b);
    } else {
      poll();
      r = mgr_->make_term(s, {x, y});
    }
    conv_memo_[ConvKey{s, x, y}] = r;
    todo.pop_back();
  }
  return memo(x0, y0);
}

const Term_* TermIteEncoder::make_bool_ite(const Term_* c, const Term_* a, const Term_* b) {
  const Term_* t = mgr_->get_true_term();
  const Term_* f = mgr_->get_false_term();
  if (a == b) {
    return a;
  }
  if (a == t && b == f) {
    return c;
  }
  if (a == f && b == t) {
    return mgr_->make_not(c);
  }
  if (b == mgr_->make_not(a)) {
    return mgr_->make_iff(c, a);
  }
  if (a == mgr_->make_not(b)) {
    return mgr_->make_not(mgr_->make_iff(c, b));
  }
  const Term_* both_c = mgr_->make_and(c, a);
  return mgr_->make_or(both_c, mgr_->make_and(mgr_->make_not(c), b));
}

}  // namespace zolt
