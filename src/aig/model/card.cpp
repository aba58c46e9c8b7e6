// Counters, odd-even merging networks and cardinality networks.
#include "aig/model/card.h"

#include "kit/Assert.h"

namespace brenlox {

namespace {

// Builds circuits that compare the number of true literals with a bound, in two ways. The counter
// way adds the literals one at a time into a binary sum with make_adder and compares it with the
// bound bits. The network way merges sorted halves, true literals first, so that position i tells
// whether more than i literals hold. make_card needs only the first k positions and uses
// make_smerge to drop the rest, and the integer forms of make_atmost and make_atleast settle the
// trivial bounds before either way is taken.
Aig OR(AigManager* m, Aig x, Aig y) {
  return AigManager::aig_not(m->aig_and(AigManager::aig_not(x), AigManager::aig_not(y)));
}

Aig XOR(AigManager* m, Aig x, Aig y) {
  Aig aig_not_x = AigManager::aig_not(m->aig_and(x, y));
  return m->aig_and(aig_not_x, AigManager::aig_not(m->aig_and(AigManager::aig_not(x), AigManager::aig_not(y))));
}

void split(const AigList& in, AigList& even, AigList& odd) {
  for (std::size_t i = 0; i < in.size(); ++i) (i % 2 == 0 ? even : odd).push_back(in[i]);
}

// Holds when the counter of `lits` is at most `bits`, compared from the
// least significant bit up.
Aig counter_atmost(AigManager* m, const AigList& lits, const AigList& bits) {
  const std::size_t w = bits.size();
  AigList acc(w, m->aig_false()), tmp(w, m->aig_false());
  // The sum starts as the first literal, so `lits` must not be empty. Only tmp[0] changes, so each
  // adder call adds 0 or 1.
  acc[0] = lits[0];
  for (std::size_t i = 1; i < lits.size(); ++i) {
    tmp[0] = lits[i];
    make_adder(m, acc, tmp, acc);
  }
  Aig r = m->aig_true();
  for (std::size_t i = 0; i < w; ++i) {
    Aig aig_not_acc = AigManager::aig_not(m->aig_and(acc[i], bits[i]));
    const Aig eq = AigManager::aig_not(m->aig_and(
        aig_not_acc, AigManager::aig_not(m->aig_and(AigManager::aig_not(acc[i]), AigManager::aig_not(bits[i])))));
    Aig aig_and_r = m->aig_and(eq, r);
    // Equal bits keep the verdict of the lower bits; at a differing bit the bound's bit decides.
    // Sum 2 (10) against bound 1 (01): bit 0 gives true, then bit 1 overrules it with false.
    r = OR(m, aig_and_r, m->aig_and(AigManager::aig_not(eq), bits[i]));
  }
  return r;
}

// With `negate` it holds when no literal is true; an empty list gives constant true.
Aig conjunction(AigManager* m, const AigList& lits, bool negate) {
  Aig r = m->aig_true();
  for (Aig l : lits) r = m->aig_and(r, negate ? AigManager::aig_not(l) : l);
  return r;
}

}  // namespace

void make_number(AigManager* mgr, uint64_t value, AigList& bits) {
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // Shifting a 64-bit value by 64 or more is undefined, hence the test on i. Value 6 in four
    // bits becomes false, true, true, false.
    bits[i] = (i < 64 && ((value >> i) & 1)) ? mgr->aig_true() : mgr->aig_false();
  }
}

// Counts the binary digits of the length itself, as all literals may be true: 4 literals need 3
// bits, 3 need 2.
int get_atmost_num_bits(const AigList& lits) {
  std::size_t n = lits.size();
  if (n < 2) return 1;
  int bits = 0;
  while (n != 0) {
    ++bits;
    n >>= 1;
  }
  return bits;
}

// Returns the top sum bit, or 0 for empty operands, and drops the last carry. `out` may be `a` or
// `b`, because both bits of a position are read before that position is written.
Aig make_adder(AigManager* m, const AigList& a, const AigList& b, AigList& out) {
  TELD_ASSERT(b.size() >= a.size() && out.size() >= a.size());
  Aig carry = m->aig_false();
  Aig sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Aig ai = a[i], bi = b[i];
    const Aig x = XOR(m, ai, bi);
    Aig aig_and_ai = m->aig_and(ai, bi);
    const Aig new_carry = OR(m, aig_and_ai, m->aig_and(x, carry));
    Aig aig_not_x = AigManager::aig_not(m->aig_and(x, carry));
    sum = m->aig_and(aig_not_x, AigManager::aig_not(m->aig_and(AigManager::aig_not(x), AigManager::aig_not(carry))));
    out[i] = sum;
    carry = new_carry;
  }
  return sum;
}

// The bound may consist of arbitrary literals. With two bound bits, five true literals count as 1.
Aig make_atmost(Model* model, const AigList& lits, const AigList& bits) {
  TELD_ASSERT(!lits.empty() && !bits.empty());
  return counter_atmost(model->aigmgr(), lits, bits);
}

// Both inputs must be sorted, true literals first. Even and odd positions are merged apart into V
// and W, then neighbours are put in order by an OR/AND pair.
void make_merge(AigManager* m, const AigList& A, const AigList& B, AigList& C) {
  if (A.empty()) {
    C = B;
    return;
  }
  if (B.empty()) {
    C = A;
    return;
  }
  if (A.size() == 1 && B.size() == 1) {
    C = {OR(m, A[0], B[0]), m->aig_and(A[0], B[0])};
    return;
  }
  // Swapping leaves no case with P odd and Q even, which the tail handling below relies on.
  const bool swap = B.size() % 2 == 0 && A.size() % 2 == 1;
  const AigList& P = swap ? B : A;
  const AigList& Q = swap ? A : B;
  AigList pe, po, qe, qo, V, W;
  split(P, pe, po);
  split(Q, qe, qo);
  make_merge(m, pe, qe, V);
  make_merge(m, po, qo, W);
  const bool p_odd = P.size() % 2 == 1, q_odd = Q.size() % 2 == 1;
  // With two odd lengths V is two longer than W, so its last element has no partner and is
  // appended alone.
  const std::size_t mm = (p_odd && q_odd) ? V.size() - 1 : V.size();
  AigList out{V[0]};
  for (std::size_t i = 1; i < mm; ++i) {
    out.push_back(OR(m, W[i - 1], V[i]));
    out.push_back(m->aig_and(W[i - 1], V[i]));
  }
  if (!p_odd && !q_odd) {
    out.push_back(W.back());
  } else if (p_odd && q_odd) {
    out.push_back(V.back());
  }
  C = std::move(out);
}

void make_sorting(AigManager* m, const AigList& in, AigList& out) {
  TELD_ASSERT(!in.empty());
  if (in.size() == 1) {
    out = in;
    return;
  }
  if (in.size() == 2) {
    out = {OR(m, in[0], in[1]), m->aig_and(in[0], in[1])};
    return;
  }
  const std::size_t h = in.size() / 2;
  AigList first(in.begin(), in.begin() + long(h)), rest(in.begin() + long(h), in.end()), s1, s2;
  make_sorting(m, first, s1);
  make_sorting(m, rest, s2);
  make_merge(m, s1, s2, out);
}

// Appends to `out` the first c outputs of the merge, or all if there are fewer. Neither input may
// be longer than c; the halving below keeps that so.
void make_smerge(AigManager* m, int c, const AigList& A, const AigList& B, AigList& out) {
  if (c == 1 && A.size() == 1 && B.size() == 1) {
    out.push_back(OR(m, A[0], B[0]));
    return;
  }
  if (std::size_t(c) >= A.size() + B.size()) {
    AigList full;
    make_merge(m, A, B, full);
    out.insert(out.end(), full.begin(), full.end());
    return;
  }
  AigList ae, ao, be, bo, V, W;
  split(A, ae, ao);
  split(B, be, bo);
  // For c = 4 the recursion takes 3 outputs of the even part and 2 of the odd part; for c = 3 it
  // takes 2 and 1.
  const int c1 = c % 2 == 1 ? (c + 1) / 2 : c / 2 + 1;
  make_smerge(m, c1, ae, be, V);
  make_smerge(m, c / 2, ao, bo, W);
  const std::size_t mm = c % 2 == 1 ? V.size() : V.size() - 1;
  out.push_back(V[0]);
  for (std::size_t i = 1; i < mm; ++i) {
    out.push_back(OR(m, W[i - 1], V[i]));
    out.push_back(m->aig_and(W[i - 1], V[i]));
  }
  // For even c the last pair would yield outputs c and c + 1, so only its OR is built.
  if (c % 2 == 0) out.push_back(OR(m, V.back(), W.back()));
}

void make_card(AigManager* m, int k, const AigList& in, AigList& out) {
  TELD_ASSERT(k >= 1 && !in.empty());
  if (std::size_t(k) >= in.size()) {
    make_sorting(m, in, out);
    return;
  }
  const std::size_t h = in.size() / 2;
  AigList first(in.begin(), in.begin() + long(h)), rest(in.begin() + long(h), in.end()), s1, s2;
  make_card(m, k, first, s1);
  make_card(m, k, rest, s2);
  // make_smerge appends, so leftovers of the caller's list would shift the outputs.
  out.clear();
  make_smerge(m, k, s1, s2, out);
}

// Past the early returns 0 < k < |lits|, so k fits the counter's bits and k + 1 is a valid network
// size. The network's last output means at least k + 1, which is negated.
Aig make_atmost(Model* model, const AigList& lits, int k, bool use_counter) {
  AigManager* m = model->aigmgr();
  if (k < 0) return m->aig_false();
  if (std::size_t(k) >= lits.size()) return m->aig_true();
  if (k == 0) return conjunction(m, lits, true);
  if (use_counter) {
    AigList bits(std::size_t(get_atmost_num_bits(lits)));
    make_number(m, uint64_t(k), bits);
    return counter_atmost(m, lits, bits);
  }
  AigList out;
  make_card(m, k + 1, lits, out);
  return AigManager::aig_not(out.back());
}

Aig make_atleast(Model* model, const AigList& lits, int k, bool use_counter) {
  AigManager* m = model->aigmgr();
  if (k <= 0) return m->aig_true();
  if (lits.size() < std::size_t(k)) return m->aig_false();
  if (lits.size() == std::size_t(k)) return conjunction(m, lits, false);
  if (use_counter) {
    AigList bits(std::size_t(get_atmost_num_bits(lits)));
    // At least k is the negation of at most k - 1; k is at least 1 here, so the subtraction cannot
    // wrap.
    make_number(m, uint64_t(k - 1), bits);
    return AigManager::aig_not(counter_atmost(m, lits, bits));
  }
  AigList out;
  make_card(m, k, lits, out);
  return out.back();
}

}  // namespace brenlox
