// Pseudo-Boolean if-then-else sums and the at-most-k sorting network.

#include "smt/preprocessing/preppbitesum.h"

#include "smt/terms/utils/exception.h"

#include <climits>

namespace zolt {

// Turns a bound on a sum of 0/1 if-then-else terms into a Boolean formula over their conditions.
// The rewrite rule matches the sum on either side of the inequality, gathers the conditions and
// settles the bounds that no assignment can change. Other bounds go through at_most to
// make_atmost, which sorts the literals with a recursive merge sort made of or and and terms.
// Output k of the sorted sequence says that more than k inputs hold, so its negation is the bound.
// A CardManager only points to its literals, so the list must outlive it.
const Term_* CardManager::make_atmost(unsigned int k) {
  const std::size_t n = lits->size();
  std::vector<const Term_*> l;
  l.reserve(n);
  for (const Term_* x : *lits) {
    l.push_back(negate ? tm->make_not(x) : x);
  }
  if (k == 0) {
    const Term_* r = tm->get_true_term();
    for (const Term_* x : l) {
      r = tm->make_and(r, tm->make_not(x));
    }
    return r;
  }
  // Past this test k is a valid index into the n sorted outputs.
  if (k >= n) {
    return tm->get_true_term();
  }
  std::vector<const Term_*> sorted;
  make_sorting(tm, l, sorted);
  // With 3 literals and k = 1, sorted[1] holds when at least 2 of them do; its negation leaves at
  // most 1.
  return tm->make_not(sorted[k]);
}

void CardManager::make_sorting(TermManager* mgr, const std::vector<const Term_*>& in, std::vector<const Term_*>& out) {
  const std::size_t n = in.size();
  if (n == 0) {
    // No input would split into an empty half again and again.
    throw Exception("sorting network of no input");
  }
  if (n == 1) {
    out = in;
    return;
  }
  if (n == 2) {
    out = {mgr->make_or(in[0], in[1]), mgr->make_and(in[0], in[1])};
    return;
  }
  // n is at least 3 here, so both halves are non-empty and shorter than the input; 3 splits into 1
  // and 2.
  const std::size_t h = n / 2;
  std::vector<const Term_*> left(in.begin(), in.begin() + h), right(in.begin() + h, in.end());
  std::vector<const Term_*> sl, sr;
  make_sorting(mgr, left, sl);
  make_sorting(mgr, right, sr);
  make_merge(mgr, &sl, &sr, &out);
}

void CardManager::make_merge(TermManager* mgr, const std::vector<const Term_*>* a, const std::vector<const Term_*>* b,
                             std::vector<const Term_*>* out) {
  if (a->size() == 1 && b->size() == 1) {
    *out = {mgr->make_or((*a)[0], (*b)[0]), mgr->make_and((*a)[0], (*b)[0])};
    return;
  }
  if (a->empty()) {
    *out = *b;
    return;
  }
  if (b->empty()) {
    *out = *a;
    return;
  }
  // Order the operands so that an even p never meets an odd q.
  const bool a_odd = a->size() % 2 == 1, b_odd = b->size() % 2 == 1;
  const std::vector<const Term_*>* p = (a_odd && !b_odd) ? a : b;
  const std::vector<const Term_*>* q = (a_odd && !b_odd) ? b : a;
  std::vector<const Term_*> pe, po, qe, qo;
  for (std::size_t i = 0; i < p->size(); ++i) {
    (i % 2 == 0 ? pe : po).push_back((*p)[i]);
  }
  for (std::size_t i = 0; i < q->size(); ++i) {
    (i % 2 == 0 ? qe : qo).push_back((*q)[i]);
  }
  // e merges the even positions and d the odd ones, so e is longer than d by the number of
  // odd-sized operands: 0, 1 or 2.
  std::vector<const Term_*> e, d;
  make_merge(mgr, &qe, &pe, &e);
  make_merge(mgr, &qo, &po, &d);
  const bool p_odd = p->size() % 2 == 1, q_odd = q->size() % 2 == 1;
  const bool both_odd = p_odd && q_odd, both_even = !p_odd && !q_odd;
  std::vector<const Term_*> r{e[0]};
  // Sizes 3 and 2 give 3 terms in e and 2 in d: e[0], then two pairs. Sizes 3 and 3 give 4 and 2,
  // so the loop stops one earlier and e.back() is left over; sizes 2 and 2 give 2 and 2, and
  // d.back() is left over.
  const std::size_t last = both_odd ? e.size() - 2 : e.size() - 1;
  for (std::size_t i = 1; i <= last; ++i) {
    r.push_back(mgr->make_or(d[i - 1], e[i]));
    r.push_back(mgr->make_and(d[i - 1], e[i]));
  }
  if (both_even) {
    r.push_back(d.back());
  } else if (both_odd) {
    r.push_back(e.back());
  }
  *out = std::move(r);
}

namespace norm {

namespace {

bool preppbitesum_is_sum(const TermManager* m, const Term_* t) {
  return t->get_symbol() == m->get_rat_plus_symbol() || t->get_symbol() == m->get_int_plus_symbol();
}

bool is_value(const TermManager* m, const Term_* t, long k) {
  QNumber v;
  return m->is_number(t->get_symbol(), &v) && v == QNumber(k);
}

// The integer value of a numeral within 64 bits.
bool bound_of(const TermManager* m, const Term_* t, QNumber& k) {
  return m->is_number(t->get_symbol(), &k) && k.is_integer() && QNumber(LONG_MIN) <= k && k <= QNumber(LONG_MAX);
}

// At most k of the conditions, k >= 0. A bound at or above the number of
// conditions is true before it is narrowed to the network's 32 bits, where
// 2^32 would wrap to 0.
const Term_* at_most(TermManager* mgr, const std::vector<const Term_*>& conds, const QNumber& k) {
  if (k >= QNumber(static_cast<long>(conds.size()))) {
    return mgr->get_true_term();
  }
  CardManager card{mgr, &conds, false};
  // The callers rule out negative bounds and the test above large ones, so the narrowing keeps the
  // value.
  return card.make_atmost(static_cast<unsigned int>(k.to_mpq().get_num().get_ui()));
}

}  // namespace

bool RewriteRule_pb_ite_sum::is_pb_true_count(TermManager* mgr, const Term_* t,
                                              std::vector<const Term_*>& conds) const {
  conds.clear();
  // Visited terms are not remembered: a summand that occurs twice adds 2 and must be counted
  // twice.
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (preppbitesum_is_sum(mgr, u)) {
      stack.push_back(u->get_child(0));
      stack.push_back(u->get_child(1));
    } else if (mgr->is_term_ite(u->get_symbol()) && is_value(mgr, u->get_child(1), 1) &&
               is_value(mgr, u->get_child(2), 0)) {
      conds.push_back(u->get_child(0));
    } else {
      return false;
    }
  }
  return true;
}

bool RewriteRule_pb_ite_sum::operator()(TermManager* mgr, const Term_* term, const Term_** out) const {
  const Term_* l = term->get_child(0);
  const Term_* r = term->get_child(1);
  std::vector<const Term_*> conds;
  QNumber k;
  if (is_pb_true_count(mgr, l, conds) && mgr->is_number(r->get_symbol())) {
    // A bound such as 5/2 leaves the term unrewritten and out unset.
    if (!bound_of(mgr, r, k)) {
      return false;
    }
    *out = k < QNumber(0L) ? mgr->get_false_term() : at_most(mgr, conds, k);
    return true;
  }
  // The mirrored form k <= sum negates "at most k - 1": 2 <= sum becomes not at-most-1. A bound of
  // 0 or less is true at once, which keeps k - 1 from going negative.
  if (mgr->is_number(l->get_symbol()) && is_pb_true_count(mgr, r, conds)) {
    if (!bound_of(mgr, l, k)) {
      return false;
    }
    *out = k <= QNumber(0L) ? mgr->get_true_term() : mgr->make_not(at_most(mgr, conds, k - 1L));
    return true;
  }
  return false;
}

}  // namespace norm
}  // namespace zolt
