// The word clausifier's arithmetic circuits: comparison chains, the full
// adder and ripple-carry addition, negation and subtraction, the
// shift-and-add and array multipliers, and the restoring divider with the
// signed operations and the division-by-zero rule.

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/wordclausifier.h"

namespace zolt::bv {

namespace {

using Word = WordClausifier::Word;

// A pool word owned by a circuit until it is handed on: every exit,
// including a termination thrown between stages, returns it to the pool.
class HeldWord {
 public:
  HeldWord(WordClausifier* wc, Word* w) : wc_(wc), w_(w) {}
  ~HeldWord() { reset(nullptr); }
  HeldWord(const HeldWord&) = delete;
  HeldWord& operator=(const HeldWord&) = delete;

  Word* get() const { return w_; }
  Word& operator*() const { return *w_; }
  Word* operator->() const { return w_; }
  void reset(Word* w) {
    if (w_) {
      wc_->give_back(w_);
    }
    w_ = w;
  }
  Word* release() {
    Word* w = w_;
    w_ = nullptr;
    return w;
  }

 private:
  WordClausifier* wc_;
  Word* w_;
};

}  // namespace

// ==== Comparators ====

Word* WordClausifier::word_ult(ClauseSink* sink, const Word* a, const Word* b, BvLit lit) {
  if (logging(3)) {
    log(3) << "wordt ult " << endlog;
  }
  if (logging(4)) {
    log(4) << *a << " < " << *b << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  const std::size_t n = a->size();
  // w stands for a < b over bits 0 to i.
  BvLit w = l_false;
  for (std::size_t i = 0; i < n; ++i) {
    const BvLit x = (*a)[i];
    const BvLit y = (*b)[i];
    BvLit v;
    if (x == l_false) {
      v = bit_ite(sink, y, l_true, w);
    } else if (x == l_true) {
      v = bit_ite(sink, y, w, l_false);
    } else if (y == l_false) {
      v = bit_ite(sink, -x, w, l_false);
    } else if (y == l_true) {
      v = bit_ite(sink, x, w, l_true);
    } else {
      v = (i + 1 == n && lit != l_undef) ? lit : sink->new_atom();
      if (logging(4)) {
        log(4) << "i = " << i << " x = " << x << " y = " << y << " w = " << w << " v = " << v << endlog;
      }
      clause(sink, x, y, w, -v);
      clause(sink, x, y, -w, v);
      clause(sink, x, -y, v);
      clause(sink, -x, y, -v);
      clause(sink, -x, -y, w, -v);
      clause(sink, -x, -y, -w, v);
    }
    w = v;
  }
  return new_BvLitList({w});
}

Word* WordClausifier::word_ule(ClauseSink* sink, const Word* a, const Word* b, BvLit lit) {
  if (logging(3)) {
    log(3) << "word_ule " << endlog;
  }
  if (logging(4)) {
    log(4) << *a << " <=u " << *b << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  const std::size_t n = a->size();
  BvLit w = l_true;
  for (std::size_t i = 0; i < n; ++i) {
    const BvLit x = (*a)[i];
    const BvLit y = (*b)[i];
    BvLit v;
    if (x == l_true) {
      v = bit_and(sink, y, w);
    } else if (x == l_false) {
      v = bit_or(sink, y, w);
    } else if (y == l_true) {
      v = bit_or(sink, -x, w);
    } else if (y == l_false) {
      v = bit_and(sink, -x, w);
    } else {
      v = (i + 1 == n && lit != l_undef) ? lit : sink->new_atom();
      clause(sink, -x, -y, -w, v);
      clause(sink, -x, -y, w, -v);
      clause(sink, -x, y, -v);
      clause(sink, x, -y, v);
      clause(sink, x, y, -w, v);
      clause(sink, x, y, w, -v);
    }
    w = v;
  }
  return new_BvLitList({w});
}

void WordClausifier::word_ult(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word ult " << outterm(tm_, term) << endlog;
  }
  BvLit p = l_undef;
  if (!sink->get_proxy(term, &p)) {
    p = l_undef;
  }
  Word* r = word_ult(sink, &arg_word(term, 0), &arg_word(term, 1), p);
  if (p != l_undef && (*r)[0] != p) {
    clause(sink, -(*r)[0], p);
    clause(sink, -p, (*r)[0]);
    (*r)[0] = p;
  }
  add_to_cache(term, r);
}

void WordClausifier::word_ule(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_ule B.." << outterm(tm_, term) << endlog;
  }
  BvLit p = l_undef;
  if (!sink->get_proxy(term, &p)) {
    p = l_undef;
  }
  Word* r = word_ule(sink, &arg_word(term, 0), &arg_word(term, 1), p);
  if (p != l_undef && (*r)[0] != p) {
    clause(sink, -(*r)[0], p);
    clause(sink, -p, (*r)[0]);
    (*r)[0] = p;
  }
  add_to_cache(term, r);
}

void WordClausifier::word_slt(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_slt " << outterm(tm_, term) << endlog;
  }
  word_signed_compare(sink, term, true);
}

void WordClausifier::word_sle(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sle " << outterm(tm_, term) << endlog;
  }
  word_signed_compare(sink, term, false);
}

void WordClausifier::word_signed_compare(ClauseSink* sink, const Term_* term, bool strict) {
  const Word& a = arg_word(term, 0);
  const Word& b = arg_word(term, 1);
  if (logging(4) && strict) {
    log(4) << a << " <s " << b << endlog;
  }
  const BvLit sa = a.back();
  const BvLit sb = b.back();
  // Words of equal sign compare as unsigned words, sign bits included.
  Word* r = strict ? word_ult(sink, &a, &b, l_undef) : word_ule(sink, &a, &b, l_undef);
  const BvLit u = (*r)[0];
  BvLit p = l_undef;
  const bool has_proxy = sink->get_proxy(term, &p);
  if (sa.is_constant() && sb.is_constant() && u.is_constant()) {
    // Constant words compare to a constant, as the other comparisons do.
    const BvLit c = sa != sb ? sa : u;
    if (has_proxy) {
      clause(sink, -c, p);
      clause(sink, -p, c);
    }
    (*r)[0] = has_proxy ? p : c;
    add_to_cache(term, r);
    return;
  }
  const BvLit g = has_proxy ? p : sink->new_atom();
  clause(sink, -sa, -sb, -u, g);
  clause(sink, -sa, -sb, u, -g);
  clause(sink, sa, sb, -u, g);
  clause(sink, sa, sb, u, -g);
  clause(sink, -sa, sb, g);
  clause(sink, sa, -sb, -g);
  (*r)[0] = g;
  add_to_cache(term, r);
}

// ==== Adders ====

void WordClausifier::full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit x, BvLit y, BvLit cin) {
  if (logging(3)) {
    log(3) << "full adder " << endlog;
  }
  BvLit free[3];
  int k = 0;
  int t = 0;
  for (BvLit in : {x, y, cin}) {
    if (in == l_true) {
      ++t;
    } else if (in != l_false) {
      free[k++] = in;
    }
  }
  if (k == 3) {
    const BvLit c = cin;
    const BvLit s = sink->new_atom();
    clause(sink, -x, -y, -c, s);
    clause(sink, -x, -y, c, -s);
    clause(sink, -x, y, -c, -s);
    clause(sink, x, -y, -c, -s);
    clause(sink, -x, y, c, s);
    clause(sink, x, -y, c, s);
    clause(sink, x, y, -c, s);
    clause(sink, x, y, c, -s);
    const BvLit m = sink->new_atom();
    clause(sink, -x, -y, m);
    clause(sink, -x, -c, m);
    clause(sink, -y, -c, m);
    clause(sink, x, y, -m);
    clause(sink, x, c, -m);
    clause(sink, c, y, -m);
    sum = s;
    carry = m;
    return;
  }
  if (logging(5)) {
    log(5) << "sum_consts " << endlog;
  }
  if (k == 2) {
    const BvLit u = free[0];
    const BvLit v = free[1];
    if (u == v) {
      sum = t == 1 ? l_true : l_false;
      carry = u;
    } else if (t == 0) {
      sum = bit_xor(sink, u, v);
      carry = bit_and(sink, u, v);
    } else {
      sum = -bit_xor(sink, u, v);
      carry = bit_or(sink, u, v);
    }
    return;
  }
  if (k == 1) {
    const BvLit u = free[0];
    sum = t == 1 ? -u : u;
    carry = t == 0 ? l_false : t == 1 ? u : l_true;
    return;
  }
  sum = t % 2 ? l_true : l_false;
  carry = t >= 2 ? l_true : l_false;
}

Word* WordClausifier::word_add(ClauseSink* sink, const Word* a, const Word* b) {
  if (logging(3)) {
    log(3) << "word_add " << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  const std::size_t n = a->size();
  Word* r = take_word(n);
  BvLit c = l_false;
  for (std::size_t i = 0; i < n; ++i) {
    if (logging(4)) {
      log(4) << "i = " << i << " x = " << (*a)[i] << " y = " << (*b)[i] << " cin = " << c << endlog;
    }
    full_adder(sink, (*r)[i], c, (*a)[i], (*b)[i], c);
    if (logging(4)) {
      log(4) << "   sum = " << (*r)[i] << " = " << c << endlog;
    }
  }
  if (logging(4)) {
    log(4) << *a << " + " << *b << " = " << *r << endlog;
  }
  return r;
}

Word* WordClausifier::word_neg(ClauseSink* sink, const Word* a) {
  if (logging(3)) {
    log(3) << "word_neg " << endlog;
  }
  HeldWord na(this, take_word(a->size()));
  HeldWord one(this, take_word(a->size()));
  for (std::size_t i = 0; i < a->size(); ++i) {
    (*na)[i] = -(*a)[i];
    (*one)[i] = i == 0 ? l_true : l_false;
  }
  return word_add(sink, na.get(), one.get());
}

void WordClausifier::word_neg(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_neg B.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_neg(sink, &arg_word(term, 0)));
}

void WordClausifier::word_add(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_add B.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_add(sink, &arg_word(term, 0), &arg_word(term, 1)));
}

void WordClausifier::word_sub(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sub " << outterm(tm_, term) << endlog;
  }
  HeldWord nb(this, word_neg(sink, &arg_word(term, 1)));
  add_to_cache(term, word_add(sink, &arg_word(term, 0), nb.get()));
}

// ==== Multipliers ====

void WordClausifier::word_mul(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_mul " << outterm(tm_, term) << endlog;
  }
  QNumber c;
  if (tm_->is_number(term->get_child(0)->get_symbol(), &c)) {
    word_mul_by_constant(sink, term);
  } else {
    word_mul_generic(sink, term);
  }
}

void WordClausifier::word_mul_by_constant(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word mul by c " << outterm(tm_, term) << endlog;
  }
  QNumber q;
  tm_->is_number(term->get_child(0)->get_symbol(), &q);
  mpz_class c = q.to_mpq().get_num();
  const Word& b = arg_word(term, 1);
  const std::size_t n = arg_word(term, 0).size();
  HeldWord s(this, take_word(n));
  for (BvLit& l : *s) {
    l = l_false;
  }
  if (mpz_tstbit(c.get_mpz_t(), 0)) {
    *s = b;
    mpz_clrbit(c.get_mpz_t(), 0);
  }
  while (c > 0) {
    poll();
    const std::size_t k = mpz_scan1(c.get_mpz_t(), 0);
    if (k < n) {
      HeldWord h(this, take_word(n));
      for (std::size_t i = 0; i < n; ++i) {
        (*h)[i] = i < k ? l_false : b[i - k];
      }
      s.reset(word_add(sink, s.get(), h.get()));
    }
    // A set bit at or above the width shifts every bit out: it adds 0.
    mpz_clrbit(c.get_mpz_t(), k);
  }
  add_to_cache(term, s.release());
}

void WordClausifier::word_mul_generic(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word mul generic " << outterm(tm_, term) << endlog;
  }
  const Word& a = arg_word(term, 0);
  const Word& b = arg_word(term, 1);
  const std::size_t n = a.size();
  HeldWord r(this, take_word(n));
  HeldWord p(this, take_word(n));
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = bit_and(sink, a[i], b[0]);
  }
  for (std::size_t j = 1; j < n; ++j) {
    poll();
    for (std::size_t i = 0; i < n; ++i) {
      (*p)[i] = i < j ? l_false : bit_and(sink, b[j], a[i - j]);
    }
    r.reset(word_add(sink, r.get(), p.get()));
  }
  add_to_cache(term, r.release());
}

// ==== Dividers ====

void WordClausifier::word_udiv_simple(ClauseSink* sink, const Word* a, const Word* b, Word* q, Word* r) {
  if (logging(3)) {
    log(3) << "word_udiv " << endlog;
  }
  if (logging(4)) {
    log(4) << *a << " /u " << *b << endlog;
  }
  const std::size_t n = a->size();
  TELD_ASSERT(b->size() == n && q->size() == n && r->size() == n);
  HeldWord rem(this, take_word(n));
  for (BvLit& l : *rem) {
    l = l_false;
  }
  HeldWord d(this, take_word(n));
  for (std::size_t i = n; i-- > 0;) {
    poll();
    if (logging(4)) {
      log(4) << "stage = " << i << endlog;
    }
    // The bit shifted out is 0: the remainder so far is below the divisor.
    for (std::size_t j = n - 1; j > 0; --j) {
      (*rem)[j] = (*rem)[j - 1];
    }
    (*rem)[0] = (*a)[i];
    Word* cmp = word_ule(sink, b, rem.get(), l_undef);
    const BvLit m = (*cmp)[0];
    give_back(cmp);
    (*q)[i] = m;
    for (std::size_t j = 0; j < n; ++j) {
      (*d)[j] = m;
    }
    word_and(sink, d.get(), d.get(), b);
    HeldWord e(this, word_neg(sink, d.get()));
    rem.reset(word_add(sink, rem.get(), e.get()));
  }
  *r = *rem;
}

void WordClausifier::word_sdiv_simple(ClauseSink* sink, const Word* a, const Word* b, Word* q, Word* r) {
  if (logging(3)) {
    log(3) << "word_sdiv simple " << endlog;
  }
  const std::size_t n = a->size();
  const BvLit sa = a->back();
  const BvLit sb = b->back();
  {
    HeldWord na(this, word_neg(sink, a));
    HeldWord nb(this, word_neg(sink, b));
    HeldWord ma(this, take_word(n));
    HeldWord mb(this, take_word(n));
    for (std::size_t i = 0; i < n; ++i) {
      (*ma)[i] = bit_ite(sink, sa, (*na)[i], (*a)[i]);
      (*mb)[i] = bit_ite(sink, sb, (*nb)[i], (*b)[i]);
    }
    word_udiv_simple(sink, ma.get(), mb.get(), q, r);
  }
  // The remainder takes the dividend's sign, the quotient is negative when
  // the signs differ.
  HeldWord nr(this, word_neg(sink, r));
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = bit_ite(sink, sa, (*nr)[i], (*r)[i]);
  }
  HeldWord nq(this, word_neg(sink, q));
  const BvLit s = bit_xor(sink, sa, sb);
  for (std::size_t i = 0; i < n; ++i) {
    (*q)[i] = bit_ite(sink, s, (*nq)[i], (*q)[i]);
  }
  if (logging(4)) {
    log(4) << "Final signed quotient = " << *q << endlog;
    log(4) << "Final signed remainder = " << *r << endlog;
  }
}

void WordClausifier::word_div_complete_semantics(ClauseSink* sink, const Word* b, Word* res) {
  if (config_ == nullptr || config_->div_by_zero_mode != 1) {
    return;
  }
  HeldWord zero(this, take_word(b->size()));
  for (BvLit& l : *zero) {
    l = l_false;
  }
  const BvLit z = word_equal(sink, b, zero.get(), l_undef);
  for (BvLit& bit : *res) {
    bit = bit_ite(sink, z, sink->new_atom(), bit);
  }
}

void WordClausifier::word_divide(ClauseSink* sink, const Term_* term, bool is_signed, bool keep_quotient) {
  const Word& a = arg_word(term, 0);
  const Word& b = arg_word(term, 1);
  HeldWord q(this, take_word(a.size()));
  HeldWord r(this, take_word(a.size()));
  if (is_signed) {
    word_sdiv_simple(sink, &a, &b, q.get(), r.get());
  } else {
    word_udiv_simple(sink, &a, &b, q.get(), r.get());
  }
  HeldWord& kept = keep_quotient ? q : r;
  word_div_complete_semantics(sink, &b, kept.get());
  add_to_cache(term, kept.release());
}

void WordClausifier::word_udiv(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_udiv " << outterm(tm_, term) << endlog;
  }
  word_divide(sink, term, false, true);
}

void WordClausifier::word_sdiv(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sdiv B.." << outterm(tm_, term) << endlog;
  }
  word_divide(sink, term, true, true);
}

void WordClausifier::word_urem(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_urem " << outterm(tm_, term) << endlog;
  }
  word_divide(sink, term, false, false);
}

void WordClausifier::word_srem(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_srem B.." << outterm(tm_, term) << endlog;
  }
  word_divide(sink, term, true, false);
}

}  // namespace zolt::bv
