// Multiplication chains: canonical shapes of maximal products.

#include "smt/preprocessing/prepmultchain.h"

#include <algorithm>

namespace zolt {
namespace norm {

namespace {

bool is_product(const TermManager* m, const Term_* t) {
  return t->get_symbol() == m->get_rat_times_symbol() || t->get_symbol() == m->get_int_times_symbol();
}

bool by_id(const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); }

}  // namespace

void RewriteRule_mult_chain::get_ntimes_args(TermManager* mgr, const Term_* t, std::vector<const Term_*>& factors,
                                             std::vector<const Term_*>& stack) const {
  factors.clear();
  stack.clear();
  stack.push_back(t);
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    for (const Term_* a : *u) {
      if (is_product(mgr, a)) {
        stack.push_back(a);
      } else {
        factors.push_back(a);
      }
    }
  }
}

const Term_* RewriteRule_mult_chain::canonical(TermManager* mgr, const Term_* product) const {
  State& s = *state_;
  std::vector<const Term_*>& factors = s.work;
  get_ntimes_args(mgr, product, factors, s.flat_stack);

  QNumber coefficient(1L);
  std::size_t kept = 0;
  for (const Term_* f : factors) {
    QNumber v;
    if (mgr->is_number(f->get_symbol(), &v)) {
      coefficient *= v;
    } else {
      factors[kept++] = f;
    }
  }
  factors.resize(kept);
  std::sort(factors.begin(), factors.end(), by_id);

  // Equal neighbours become squares; the list is not re-sorted between
  // passes, so x·x·x gives [x·x, x] and x·x·x·x gives [(x·x)·(x·x)].
  bool merged = true;
  while (factors.size() >= 2 && merged) {
    merged = false;
    std::size_t n = 0;
    for (const Term_* f : factors) {
      if (n > 0 && f == factors[n - 1]) {
        factors[n - 1] = mgr->make_times(f, f);
        merged = true;
      } else {
        factors[n++] = f;
      }
    }
    factors.resize(n);
  }
  // A balanced tree of products, neighbours paired in id order.
  while (factors.size() >= 2) {
    std::sort(factors.begin(), factors.end(), by_id);
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < factors.size(); i += 2) {
      factors[n++] = mgr->make_times(factors[i], factors[i + 1]);
    }
    if (factors.size() % 2 == 1) {
      factors[n++] = factors.back();
    }
    factors.resize(n);
  }
  if (factors.empty()) {
    return mgr->make_number(coefficient);
  }
  if (coefficient == QNumber(1L)) {
    return factors[0];
  }
  return mgr->make_times(mgr->make_number(coefficient), factors[0]);
}

bool RewriteRule_mult_chain::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  if (term->get_arity() == 0) {
    return false;
  }
  State& s = *state_;
  s.work.clear();
  s.candidates.clear();
  s.visited.clear();
  std::fill(s.marks.begin(), s.marks.end(), false);
  s.work.push_back(term);
  while (!s.work.empty()) {
    const Term_* t = s.work.back();
    s.work.pop_back();
    if (is_product(mgr, t)) {
      // c·x with x no product is a monomial in canonical form: only x
      // is searched. Any other product is maximal here.
      const Term_* f = t->get_child(0);
      const Term_* g = t->get_child(1);
      if (!(mgr->is_number(f->get_symbol()) && !is_product(mgr, g))) {
        s.candidates.push_back(t);
        continue;
      }
    }
    for (const Term_* a : *t) {
      if (s.visited.insert(a).second) {
        s.work.push_back(a);
      }
    }
  }
  if (s.candidates.empty()) {
    return false;
  }
  for (const Term_* n : s.candidates) {
    if (s.products.count(n) == 0) {
      const Term_* c = canonical(mgr, n);
      s.products[n] = c;
    }
  }
  // The map may hold products of earlier calls of the session: each value
  // is the canonical form of its key, so substituting them is harmless.
  *out = mgr->substitute(term, s.products, s.marks, false);
  return *out != term;
}

void MultChain_session_handler::end() { state_->products.clear(); }

}  // namespace norm
}  // namespace zolt
