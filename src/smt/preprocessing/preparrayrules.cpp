// Preprocessing array rules: read elimination over writes and array
// if-then-else terms, and write chains cleared of hidden writes.

#include "smt/preprocessing/preparrayrules.h"

#include "smt/terms/termvisitor.h"

namespace zolt {
namespace norm {

namespace {

// Three of the rules find write chains under an equality, in the branches of an if-then-else or
// among the arguments of an uninterpreted function, and hand them to normalize_write_chain. The
// read rule clears the chain too, peels off writes the read index settles, expands the rest in
// eliminate_read and logs the replacement through record. A change is detected by comparing term
// pointers, so an unchanged chain has to come back as the very same term. The lists in a rule
// object are scratch space: normalize must have returned before eliminate_read takes indices_ as
// its stack, and one object cannot serve two calls at once.
const Type* sort_of(const Term_* t) { return t->get_symbol()->get_output_type(); }

// The size is tested first, so c[0] is not read from a type without components.
bool is_array_sort(const TermManager* m, const Type* t) {
  const std::vector<const Type*>& c = t->get_components();
  return c.size() == 3 && c[0] == m->get_array_marker_type();
}

bool is_write(const TermManager* m, const Term_* t) { return m->is_array_write(t->get_symbol()); }

// w with every inner write dropped whose index is syntactically one of the
// indices written further out; the kept writes keep their order.
const Term_* normalize_write_chain(TermManager* mgr, const Term_* w, std::vector<const Term_*>& indices,
                                   std::vector<const Term_*>& chain) {
  indices.clear();
  chain.clear();
  indices.push_back(w->get_child(1));
  const Type* type = sort_of(w);
  const Term_* c = w->get_child(0);
  // Walks from the outside in, so the first write met for an index is the one that counts. For
  // (store (store (store a 1 x) 2 y) 1 z) indices starts as [1], the write to 2 is kept, the write
  // to 1 is hidden, and the result is (store (store a 2 y) 1 z).
  while (sort_of(c) == type && is_write(mgr, c)) {
    const Term_* j = c->get_child(1);
    bool hidden = false;
    for (const Term_* x : indices) {
      // A write is dropped only if the equality simplifies to true. Two indices that merely might
      // be equal, such as i and j, keep both writes.
      if (mgr->make_equal(x, j) == mgr->get_true_term()) {
        hidden = true;
        break;
      }
    }
    if (!hidden) {
      chain.push_back(c);
      indices.push_back(j);
    }
    c = c->get_child(0);
  }
  chain.push_back(c);
  // Rebuilt from the inside out without the simplifier: the kept writes
  // are exactly what was there.
  const Term_* t = chain.back();
  // The base array sits last in chain and is already in t, so k starts one below it. With no kept
  // inner write the loop does not run.
  for (std::size_t k = chain.size() - 1; k-- > 0;) {
    const Term_* cw = chain[k];
    t = mgr->do_make_term(cw->get_symbol(), TermManager::TermList{t, cw->get_child(1), cw->get_child(2)});
  }
  return mgr->make_array_write(t, w->get_child(1), w->get_child(2));
}

}  // namespace

const Term_* RewriteRule_array::normalize(TermManager* mgr, const Term_* w) const {
  return normalize_write_chain(mgr, w, indices_, chain_);
}

bool RewriteRule_array_write_eq::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  const Term_* l = term->get_child(0);
  const Term_* r = term->get_child(1);
  const bool lw = is_write(mgr, l), rw = is_write(mgr, r);
  // Both sides agree everywhere but at the shared index, so (= (store a i v) (store a i w)) comes
  // down to (= v w).
  if (lw && rw && l->get_child(0) == r->get_child(0) && l->get_child(1) == r->get_child(1)) {
    *out = mgr->make_equal(l->get_child(2), r->get_child(2));
    return true;
  }
  const Term_* nl = lw ? normalize(mgr, l) : l;
  const Term_* nr = rw ? normalize(mgr, r) : r;
  if (nl == l && nr == r) {
    return false;
  }
  *out = mgr->make_equal(nl, nr);
  return true;
}

bool RewriteRule_array_write_ite::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  const Term_* t = term->get_child(1);
  const Term_* e = term->get_child(2);
  const Term_* nt = is_write(mgr, t) ? normalize(mgr, t) : t;
  const Term_* ne = is_write(mgr, e) ? normalize(mgr, e) : e;
  if (nt == t && ne == e) {
    return false;
  }
  *out = mgr->make_term_ite(term->get_child(0), nt, ne);
  return true;
}

bool RewriteRule_array_write_uf::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  if (!mgr->is_uninterpreted_function(term->get_symbol())) {
    return false;
  }
  bool any_write = false;
  // A first pass without side effects, so that applications with no write argument leave before
  // args_ is filled.
  for (const Term_* a : *term) {
    any_write |= is_write(mgr, a);
  }
  if (!any_write) {
    return false;
  }
  args_.clear();
  bool changed = false;
  for (const Term_* a : *term) {
    const Term_* na = is_write(mgr, a) ? normalize(mgr, a) : a;
    changed |= na != a;
    args_.push_back(na);
  }
  if (!changed) {
    return false;
  }
  *out = mgr->do_make_term(term->get_symbol(), args_);
  return true;
}

const Term_* RewriteRule_array_read::find_in_cache(const Term_* t) const {
  if (memo_.empty()) {
    return nullptr;
  }
  auto it = memo_.find(t);
  return it == memo_.end() ? nullptr : it->second;
}

const Term_* RewriteRule_array_read::eliminate_read(TermManager* mgr, const Term_* a, const Term_* i) const {
  memo_.clear();
  std::vector<const Term_*>& stack = indices_;
  stack.clear();
  stack.push_back(a);
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    const Term_* r = mgr->make_array_read(t, i);
    if (find_in_cache(r) != nullptr) {
      continue;
    }
    // One write with a symbolic index anywhere in t keeps the whole read of t, even where other
    // writes have numerals. The read index i itself may be symbolic.
    if (!has_only_const_indices(mgr, t)) {
      memo_[r] = r;
      continue;
    }
    if (is_write(mgr, t)) {
      // Children are expanded before their parent without recursion. For (store (store a 1 x) 2 y)
      // the read of a is memoised as itself, then the inner write gives (ite (= i 1) x (select a
      // i)), and the outer one wraps that as (ite (= i 2) y ...).
      const Term_* q = find_in_cache(mgr->make_array_read(t->get_child(0), i));
      if (q == nullptr) {
        // The inner array first, then this write again.
        stack.push_back(t);
        stack.push_back(t->get_child(0));
      } else {
        memo_[r] = mgr->make_term_ite(mgr->make_equal(i, t->get_child(1)), t->get_child(2), q);
      }
    } else if (mgr->is_term_ite(t->get_symbol()) && is_array_sort(mgr, sort_of(t))) {
      const Term_* qx = find_in_cache(mgr->make_array_read(t->get_child(1), i));
      const Term_* qy = find_in_cache(mgr->make_array_read(t->get_child(2), i));
      if (qx != nullptr && qy != nullptr) {
        memo_[r] = mgr->make_term_ite(t->get_child(0), qx, qy);
      } else {
        // The term goes back below its missing branches and is met again once they are memoised. A
        // branch pushed twice is skipped by the memo test above.
        stack.push_back(t);
        if (qx == nullptr) {
          stack.push_back(t->get_child(1));
        }
        if (qy == nullptr) {
          stack.push_back(t->get_child(2));
        }
      }
    } else {
      memo_[r] = r;
    }
  }
  // Not null: a leaves the stack for good only after its read has an entry.
  const Term_* result = find_in_cache(mgr->make_array_read(a, i));
  memo_.clear();
  stack.clear();
  return result;
}

void RewriteRule_array_read::record(const Term_* src, const Term_* dst) const {
  if (stack_ != nullptr) {
    stack_->push_rewrite(ArrayReadRewrite(src, dst));
  }
}

bool RewriteRule_array_read::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  const Term_* a = term->get_child(0);
  const Term_* i = term->get_child(1);
  if (is_write(mgr, a)) {
    const Term_* c = normalize(mgr, a);
    // Peels writes as long as the simplifier can tell their index from i. Reading (store (store a
    // 1 x) 2 y) at 1 passes the write to 2 and ends at x; an undecided equality stops the walk,
    // since that write may still supply the value.
    while (is_write(mgr, c)) {
      const Term_* eq = mgr->make_equal(c->get_child(1), i);
      if (eq == mgr->get_true_term()) {
        c = c->get_child(2);
        break;
      }
      if (eq != mgr->get_false_term()) {
        break;
      }
      c = c->get_child(0);
    }
    // A sort other than that of a means c is the stored value, which is the answer itself.
    // Otherwise c is a shorter array that still has to be read at i.
    if (c != a) {
      *out = sort_of(c) != sort_of(a) ? c : eliminate_read(mgr, c, i);
      record(term, *out);
      return true;
    }
  }
  const Term_* r = eliminate_read(mgr, a, i);
  if (r == term) {
    return false;
  }
  *out = r;
  record(term, r);
  return true;
}

int ConstIndexVisitor::visit(const Term_* t, bool preorder) {
  if (!preorder) {
    return 2;
  }
  if (!all_const) {
    return 0;
  }
  // Subterms that are not arrays, such as indices and plain element values, do not affect the
  // answer.
  if (!is_array_sort(tm, sort_of(t))) {
    return 1;
  }
  if (is_write(tm, t) && !tm->is_number(t->get_child(1)->get_symbol())) {
    all_const = false;
    return 0;
  }
  return 2;
}

bool has_only_const_indices(TermManager* mgr, const Term_* t) {
  // The visitor starts with all_const true, so an array term without writes passes.
  ConstIndexVisitor cb{mgr};
  TermVisitor<ConstIndexVisitor> walk(&cb, true);
  walk.visit(t, true);
  return cb.all_const;
}

}  // namespace norm
}  // namespace zolt
