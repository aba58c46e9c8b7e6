#ifndef ZOLT_BV_WORDCIRCUITS_H
#define ZOLT_BV_WORDCIRCUITS_H

// The word circuits of both bit-blasters, written once over a gate kit K
// (wordkits.h): clauses through a sink, or AIG nodes. A circuit asks the
// kit for every gate in the same order whatever the kit, so each form gets
// the cells, clauses and nodes it always got; the comparators and the
// equality are chains over a cell of each form's own, as the adder is a
// ripple of each form's full adder.
//
// A kit gives: the literal type L and word type W (a vector of L); the
// gates t, f, fresh, inv (a negation that never logs), lnot, land, lor,
// lxor, ite; none (no literal); the cells full_adder, less_cell,
// equal_cell and signed_cell; proxy (an atom's literal, or none) and
// tie_proxy; the pool words take(n) (n unknown literals), copy(w) and
// give_back; arg, cache and width of a term; the width checks same_width
// and shift_width; tm, config, poll, note (the log of cheap pieces) and show
// (a word as a cheap streamable piece); kTrace, whether the form logs the
// inner stages of its circuits.

#include "kit/Assert.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/logger.h"

#include <cstddef>
#include <gmpxx.h>
#include <vector>

namespace zolt::bv::circuits {

// A pool word owned by a circuit until it is handed on: every exit,
// including a termination thrown between stages, returns it to the pool.
template <class K>
class Held {
 public:
  using W = typename K::W;
  Held(K& k, W* w) : k_(k), w_(w) {}
  ~Held() { reset(nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  W* get() const { return w_; }
  W& operator*() const { return *w_; }
  W* operator->() const { return w_; }
  void reset(W* w) {
    if (w_) {
      k_.give_back(w_);
    }
    w_ = w;
  }
  W* release() {
    W* w = w_;
    w_ = nullptr;
    return w;
  }

 private:
  K& k_;
  W* w_;
};

// From this stage on a set amount bit moves every bit out of the word.
inline bool saturating_stage(std::size_t i, std::size_t n, bool earlier) {
  return earlier || i >= 31 || (std::size_t(1) << i) >= n;
}

// The shift amount of a numeral, n for any amount of at least n: false
// when the amount is a term.
inline bool constant_amount(TermManager* tm, const Term_* amount, std::size_t n, std::size_t* k) {
  QNumber q;
  if (!tm->is_number(amount->get_symbol(), &q)) {
    return false;
  }
  *k = q < QNumber(static_cast<long>(n)) ? mpz_get_ui(q.to_mpq().get_num_mpz_t()) : n;
  return true;
}

// ==== Bitwise words ====

// out = a & b position by position; out may be a.
template <class K>
void and_into(K& k, typename K::W& out, const typename K::W& a, const typename K::W& b) {
  k.note(3, "word_and ");
  k.same_width("word_and", a, b);
  out.resize(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    out[i] = k.land(a[i], b[i]);
  }
  k.note(4, k.show(a), " & ", k.show(b), " = ", k.show(out));
}

// ==== Comparators and equality: one chain from bit 0 up, each form's cell ====

// The literal of a <u b (strict) or a <=u b: the running literal w stands
// for the comparison over the positions below, and each position's cell
// gives the next one. last, when not k.none(), is the literal the top cell
// takes where it needs one of its own.
template <class K>
typename K::L less(K& k, const typename K::W& a, const typename K::W& b, bool strict, typename K::L last) {
  using L = typename K::L;
  k.note(3, strict ? "wordt ult " : "word_ule ");
  k.note(4, k.show(a), (strict ? " < " : " <=u "), k.show(b));
  TELD_ASSERT(a.size() == b.size());
  const std::size_t n = a.size();
  L w = strict ? k.f() : k.t();
  for (std::size_t i = 0; i < n; ++i) {
    w = k.less_cell(i, a[i], b[i], w, strict, i + 1 == n ? last : k.none());
  }
  return w;
}

// The literal of a = b, the conjunction of the positions' equivalences;
// last as for less.
template <class K>
typename K::L equal(K& k, const typename K::W& a, const typename K::W& b, typename K::L last) {
  using L = typename K::L;
  if constexpr (K::kTrace) {
    k.note(3, "word equal ");
  }
  k.same_width("word_equal", a, b);
  const std::size_t n = a.size();
  L r = k.t();
  for (std::size_t i = 0; i < n; ++i) {
    r = k.equal_cell(i, a[i], b[i], r, i + 1 == n ? last : k.none());
  }
  return r;
}

// ==== Barrel shifters by an amount word; the caller owns the result ====

// Stage i moves the word by 2^i where amount bit i is set, filling with
// fill; a left shift walks the positions downward, a right shift upward,
// so that the bit a position takes still holds the previous stage's value.
template <class K>
typename K::W* barrel_shift(K& k, const typename K::W& x, const typename K::W& s, bool left, typename K::L fill) {
  k.shift_width(left ? "word_sl" : "word_sr", x, s);
  const std::size_t n = x.size();
  typename K::W* r = k.copy(x);
  bool saturated = false;
  for (std::size_t i = 0; i < n; ++i) {
    saturated = saturating_stage(i, n, saturated);
    const std::size_t d = saturated ? n : std::size_t(1) << i;
    for (std::size_t t = 0; t < n; ++t) {
      const std::size_t j = left ? n - 1 - t : t;
      const bool inside = left ? j >= d : j + d < n;
      (*r)[j] = k.ite(s[i], inside ? (*r)[left ? j - d : j + d] : fill, (*r)[j]);
    }
  }
  return r;
}

template <class K>
typename K::W* shift_right(K& k, const typename K::W& x, const typename K::W& s, bool arithmetic) {
  return barrel_shift(k, x, s, false, arithmetic ? x[x.size() - 1] : k.f());
}

template <class K>
typename K::W* shift_left(K& k, const typename K::W& x, const typename K::W& s) {
  return barrel_shift(k, x, s, true, k.f());
}

// ==== Adders ====

// The sum modulo 2^n, by ripple carry.
template <class K>
typename K::W* add(K& k, const typename K::W& a, const typename K::W& b) {
  using L = typename K::L;
  k.note(3, "word_add ");
  TELD_ASSERT(a.size() == b.size());
  const std::size_t n = a.size();
  typename K::W* r = k.take(n);
  L c = k.f();
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (K::kTrace) {
      k.note(4, "i = ", i, " x = ", a[i], " y = ", b[i], " cin = ", c);
    }
    L s = k.f();
    k.full_adder(s, c, a[i], b[i], c);
    (*r)[i] = s;
    if constexpr (K::kTrace) {
      k.note(4, "   sum = ", (*r)[i], " = ", c);
    }
  }
  k.note(4, k.show(a), " + ", k.show(b), " = ", k.show(*r));
  return r;
}

// Two's-complement negation: the complement plus one.
template <class K>
typename K::W* negate(K& k, const typename K::W& a) {
  k.note(3, "word_neg ");
  Held<K> na(k, k.take(a.size()));
  Held<K> one(k, k.take(a.size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*na)[i] = k.lnot(a[i]);
    (*one)[i] = i == 0 ? k.t() : k.f();
  }
  return add(k, *na, *one);
}

// ==== Dividers ====

// Restoring division into the caller's words q and r, of a's width.
template <class K>
void udiv(K& k, const typename K::W& a, const typename K::W& b, typename K::W& q, typename K::W& r) {
  using L = typename K::L;
  k.note(3, "word_udiv ");
  k.note(4, k.show(a), " /u ", k.show(b));
  const std::size_t n = a.size();
  TELD_ASSERT(b.size() == n && q.size() == n && r.size() == n);
  Held<K> rem(k, k.take(n));
  for (L& l : *rem) {
    l = k.f();
  }
  Held<K> d(k, k.take(n));
  for (std::size_t i = n; i-- > 0;) {
    k.poll();
    k.note(4, "stage = ", i);
    // The bit shifted out is 0: the remainder so far is below the divisor.
    for (std::size_t j = n - 1; j > 0; --j) {
      (*rem)[j] = (*rem)[j - 1];
    }
    (*rem)[0] = a[i];
    const L m = k.ule(b, *rem);
    q[i] = m;
    // The divisor where it fits, else nothing, is taken away.
    if constexpr (K::kTrace) {
      for (std::size_t j = 0; j < n; ++j) {
        (*d)[j] = m;
      }
      and_into(k, *d, *d, b);
    } else {
      for (std::size_t j = 0; j < n; ++j) {
        (*d)[j] = k.land(m, b[j]);
      }
    }
    Held<K> e(k, negate(k, *d));
    rem.reset(add(k, *rem, *e));
  }
  r = *rem;
}

// Signed division on the magnitudes: the remainder takes the dividend's
// sign, the quotient is negative when the signs differ.
template <class K>
void sdiv(K& k, const typename K::W& a, const typename K::W& b, typename K::W& q, typename K::W& r) {
  using L = typename K::L;
  k.note(3, "word_sdiv simple ");
  const std::size_t n = a.size();
  const L sa = a.back();
  const L sb = b.back();
  {
    Held<K> na(k, negate(k, a));
    Held<K> nb(k, negate(k, b));
    Held<K> ma(k, k.take(n));
    Held<K> mb(k, k.take(n));
    for (std::size_t i = 0; i < n; ++i) {
      (*ma)[i] = k.ite(sa, (*na)[i], a[i]);
      (*mb)[i] = k.ite(sb, (*nb)[i], b[i]);
    }
    udiv(k, *ma, *mb, q, r);
  }
  Held<K> nr(k, negate(k, r));
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = k.ite(sa, (*nr)[i], r[i]);
  }
  Held<K> nq(k, negate(k, q));
  const L s = k.lxor(sa, sb);
  for (std::size_t i = 0; i < n; ++i) {
    q[i] = k.ite(s, (*nq)[i], q[i]);
  }
  k.note(4, "Final signed quotient = ", k.show(q));
  k.note(4, "Final signed remainder = ", k.show(r));
}

// With a zero divisor b, the bits of res become free when division by zero
// is left unspecified; nothing happens otherwise.
template <class K>
void div_complete_semantics(K& k, const typename K::W& b, typename K::W& res) {
  using L = typename K::L;
  if (k.config() == nullptr || k.config()->div_by_zero_mode != 1) {
    return;
  }
  Held<K> zero(k, k.take(b.size()));
  for (L& l : *zero) {
    l = k.f();
  }
  const L z = k.eq(b, *zero);
  for (L& bit : res) {
    bit = k.ite(z, k.fresh(), bit);
  }
}

// ==== Term hooks: each caches the word of the term from its arguments' ====

template <class K, bool kValue>
void bool_constant(K& k, const Term_* term) {
  k.cache(term, k.copy({kValue ? k.t() : k.f()}));
}

template <class K, bool kOr>
void bool_and_or(K& k, const Term_* term) {
  const typename K::L a = k.arg(term, 0)[0];
  const typename K::L b = k.arg(term, 1)[0];
  k.cache(term, k.copy({kOr ? k.lor(a, b) : k.land(a, b)}));
}

template <class K>
void bool_not(K& k, const Term_* term) {
  k.cache(term, k.copy({k.inv(k.arg(term, 0)[0])}));
}

template <class K>
void bool_iff(K& k, const Term_* term) {
  k.cache(term, k.copy({k.inv(k.lxor(k.arg(term, 0)[0], k.arg(term, 1)[0]))}));
}

// The equality and comparison atoms: their literal is the atom's proxy where
// the form has one, tied to the circuit's literal.
template <class K, bool kProxy>
void word_equal(K& k, const Term_* term) {
  const typename K::L p = kProxy ? k.proxy(term) : k.none();
  k.cache(term, k.copy({k.tie_proxy(equal(k, k.arg(term, 0), k.arg(term, 1), p), p)}));
}

template <class K, bool kStrict>
void word_unsigned_compare(K& k, const Term_* term) {
  const typename K::L p = k.proxy(term);
  k.cache(term, k.copy({k.tie_proxy(less(k, k.arg(term, 0), k.arg(term, 1), kStrict, p), p)}));
}

// Words of equal sign compare as unsigned words, sign bits included;
// otherwise the negative one is below.
template <class K, bool kStrict>
void word_signed_compare(K& k, const Term_* term) {
  const typename K::W& a = k.arg(term, 0);
  const typename K::W& b = k.arg(term, 1);
  if (kStrict) {
    k.note(4, k.show(a), " <s ", k.show(b));
  }
  const typename K::L u = less(k, a, b, kStrict, k.none());
  k.cache(term, k.copy({k.signed_cell(a.back(), b.back(), u, k.proxy(term))}));
}

template <class K>
void word_not(K& k, const Term_* term) {
  const typename K::W& a = k.arg(term, 0);
  typename K::W* r = k.take(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = k.lnot(a[i]);
  }
  k.cache(term, r);
}

template <class K>
void word_and(K& k, const Term_* term) {
  const typename K::W& a = k.arg(term, 0);
  Held<K> r(k, k.take(a.size()));
  and_into(k, *r, a, k.arg(term, 1));
  k.cache(term, r.release());
}

template <class K, bool kXor>
void word_or_xor(K& k, const Term_* term) {
  const typename K::W& a = k.arg(term, 0);
  const typename K::W& b = k.arg(term, 1);
  k.same_width(kXor ? "word_xor" : "word_or", a, b);
  typename K::W* r = k.take(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = kXor ? k.lxor(a[i], b[i]) : k.lor(a[i], b[i]);
  }
  k.cache(term, r);
}

// A shift by a numeral moves wires; by a term it is the shifter.
template <class K, bool kLeft, bool kArithmetic>
void word_shift(K& k, const Term_* term) {
  if constexpr (K::kTrace && !kLeft) {
    k.note(3, "word_sr ", outterm(k.tm(), term));
  }
  const typename K::W& x = k.arg(term, 0);
  const std::size_t n = x.size();
  const typename K::L f = kArithmetic ? x[n - 1] : k.f();
  std::size_t s = 0;
  if (!constant_amount(k.tm(), term->get_child(1), n, &s)) {
    k.cache(term, barrel_shift(k, x, k.arg(term, 1), kLeft, f));
    return;
  }
  typename K::W* r = k.take(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (kLeft) {
      (*r)[i] = i >= s ? x[i - s] : f;
    } else {
      (*r)[i] = s < n && i < n - s ? x[s + i] : f;
    }
  }
  k.cache(term, r);
}

// A rotation amount of at least the width rotates by the amount modulo the
// width, the meaning of the rotation operators; the term manager passes
// such amounts through as they were written.
template <class K, bool kLeft>
void word_rotate(K& k, const Term_* term) {
  unsigned long amount = 0;
  if (kLeft) {
    k.tm()->is_bv_rotate_left(term->get_symbol(), &amount);
  } else {
    k.tm()->is_bv_rotate_right(term->get_symbol(), &amount);
  }
  const typename K::W& x = k.arg(term, 0);
  const std::size_t n = x.size();
  const std::size_t shift = amount % n;
  typename K::W* r = k.take(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = kLeft ? x[(i + n - shift) % n] : x[(i + shift) % n];
  }
  k.cache(term, r);
}

template <class K>
void word_sel(K& k, const Term_* term) {
  unsigned long msb = 0, lsb = 0;
  k.tm()->is_bv_extract(term->get_symbol(), &msb, &lsb);
  const typename K::W& x = k.arg(term, 0);
  TELD_ASSERT(lsb <= msb && msb < x.size());
  typename K::W* r = k.take(msb - lsb + 1);
  for (unsigned long i = lsb; i <= msb; ++i) {
    (*r)[i - lsb] = x[i];
  }
  k.cache(term, r);
}

template <class K>
void word_concat(K& k, const Term_* term) {
  const typename K::W& a = k.arg(term, 0);
  const typename K::W& b = k.arg(term, 1);
  typename K::W* r = k.take(a.size() + b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    (*r)[i] = b[i];
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[b.size() + i] = a[i];
  }
  k.cache(term, r);
}

template <class K>
void word_zext(K& k, const Term_* term) {
  typename K::W* r = k.copy(k.arg(term, 0));
  r->resize(k.width(term), k.f());
  k.cache(term, r);
}

template <class K>
void word_sext(K& k, const Term_* term) {
  const typename K::W& x = k.arg(term, 0);
  typename K::W* r = k.copy(x);
  r->resize(k.width(term), x.back());
  k.cache(term, r);
}

template <class K>
void word_neg(K& k, const Term_* term) {
  k.cache(term, negate(k, k.arg(term, 0)));
}

template <class K>
void word_add(K& k, const Term_* term) {
  k.cache(term, add(k, k.arg(term, 0), k.arg(term, 1)));
}

template <class K>
void word_sub(K& k, const Term_* term) {
  Held<K> nb(k, negate(k, k.arg(term, 1)));
  k.cache(term, add(k, k.arg(term, 0), *nb));
}

// ==== Multipliers ====

// By a numeral: the sum of the shifted copies of b at its set bits.
template <class K>
void word_mul_by_constant(K& k, const Term_* term) {
  using L = typename K::L;
  k.note(3, "word mul by c ", outterm(k.tm(), term));
  QNumber q;
  k.tm()->is_number(term->get_child(0)->get_symbol(), &q);
  mpz_class c = q.to_mpq().get_num();
  const typename K::W& b = k.arg(term, 1);
  const std::size_t n = k.arg(term, 0).size();
  Held<K> s(k, k.take(n));
  for (L& l : *s) {
    l = k.f();
  }
  if (mpz_tstbit(c.get_mpz_t(), 0)) {
    *s = b;
    mpz_clrbit(c.get_mpz_t(), 0);
  }
  while (c > 0) {
    k.poll();
    const std::size_t j = mpz_scan1(c.get_mpz_t(), 0);
    if (j < n) {
      Held<K> h(k, k.take(n));
      for (std::size_t i = 0; i < n; ++i) {
        (*h)[i] = i < j ? k.f() : b[i - j];
      }
      s.reset(add(k, *s, *h));
    }
    // A set bit at or above the width shifts every bit out: it adds 0.
    mpz_clrbit(c.get_mpz_t(), j);
  }
  k.cache(term, s.release());
}

// The array multiplier: partial products added row by row.
template <class K>
void word_mul_generic(K& k, const Term_* term) {
  k.note(3, "word mul generic ", outterm(k.tm(), term));
  const typename K::W& a = k.arg(term, 0);
  const typename K::W& b = k.arg(term, 1);
  const std::size_t n = a.size();
  Held<K> r(k, k.take(n));
  Held<K> p(k, k.take(n));
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = k.land(a[i], b[0]);
  }
  for (std::size_t j = 1; j < n; ++j) {
    k.poll();
    for (std::size_t i = 0; i < n; ++i) {
      (*p)[i] = i < j ? k.f() : k.land(b[j], a[i - j]);
    }
    r.reset(add(k, *r, *p));
  }
  k.cache(term, r.release());
}

template <class K>
void word_mul(K& k, const Term_* term) {
  if (k.tm()->is_number(term->get_child(0)->get_symbol())) {
    word_mul_by_constant(k, term);
  } else {
    word_mul_generic(k, term);
  }
}

// Division and remainder, signed or not: the quotient or the remainder.
template <class K, bool kSigned, bool kQuotient>
void word_divide(K& k, const Term_* term) {
  const typename K::W& a = k.arg(term, 0);
  const typename K::W& b = k.arg(term, 1);
  Held<K> q(k, k.take(a.size()));
  Held<K> r(k, k.take(a.size()));
  if (kSigned) {
    sdiv(k, a, b, *q, *r);
  } else {
    udiv(k, a, b, *q, *r);
  }
  Held<K>& kept = kQuotient ? q : r;
  div_complete_semantics(k, b, *kept);
  k.cache(term, kept.release());
}

}  // namespace zolt::bv::circuits

#endif
