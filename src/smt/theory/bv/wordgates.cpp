// The bit gates of the word clausifier, the equality chain of two words and
// the circuits of the bitwise operators, shifts, rotations, extraction,
// concatenation and extensions.

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/wordclausifier.h"

namespace zolt::bv {

void WordClausifier::clause(ClauseSink* sink, BvLit a, BvLit b) {
  sink->buffer.clear();
  sink->push(a, b);
  sink->add_clause();
}

void WordClausifier::clause(ClauseSink* sink, BvLit a, BvLit b, BvLit c) {
  sink->buffer.clear();
  sink->push(a, b, c);
  sink->add_clause();
}

void WordClausifier::clause(ClauseSink* sink, BvLit a, BvLit b, BvLit c, BvLit d) {
  sink->buffer.clear();
  sink->push(a, b, c, d);
  sink->add_clause();
}

// ==== Gates ====

BvLit WordClausifier::bit_not(BvLit a) {
  if (logging(3)) {
    log(3) << "bit_not " << a << endlog;
  }
  return -a;
}

BvLit WordClausifier::bit_and(ClauseSink* sink, BvLit a, BvLit b) {
  if (logging(3)) {
    log(3) << "bit_and " << a << " " << b << endlog;
  }
  if (a == b) {
    return b;
  }
  if (a.complements(b) || a == l_false || b == l_false) {
    return l_false;
  }
  if (a == l_true) {
    return b;
  }
  if (b == l_true) {
    return a;
  }
  BvLit x = sink->new_atom();
  clause(sink, -a, -b, x);
  clause(sink, a, -x);
  clause(sink, b, -x);
  return x;
}

BvLit WordClausifier::bit_or(ClauseSink* sink, BvLit a, BvLit b) {
  if (logging(3)) {
    log(3) << "bit_or " << a << " " << b << endlog;
  }
  if (b == l_true || a == l_true) {
    return l_true;
  }
  if (a == l_false) {
    return b;
  }
  if (b == l_false || a == b) {
    return a;
  }
  if (a.complements(b)) {
    return l_true;
  }
  BvLit x = sink->new_atom();
  clause(sink, -a, x);
  clause(sink, -b, x);
  clause(sink, a, b, -x);
  return x;
}

BvLit WordClausifier::bit_xor(ClauseSink* sink, BvLit a, BvLit b) {
  if (logging(3)) {
    log(3) << "bit xor " << a << " " << b << endlog;
  }
  if (a == l_false) {
    return b;
  }
  if (a == l_true) {
    return -b;
  }
  if (b == l_false) {
    return a;
  }
  if (b == l_true) {
    return -a;
  }
  if (a == b) {
    return l_false;
  }
  if (a.complements(b)) {
    return l_true;
  }
  BvLit x = sink->new_atom();
  clause(sink, -a, -b, -x);
  clause(sink, a, b, -x);
  clause(sink, -a, b, x);
  clause(sink, a, -b, x);
  return x;
}

BvLit WordClausifier::bit_ite(ClauseSink* sink, BvLit c, BvLit t, BvLit e) {
  if (logging(3)) {
    log(3) << "bit ite " << c << " " << t << " " << e << endlog;
  }
  if (c == l_false) {
    return e;
  }
  if (c == l_true || t == e) {
    return c == l_true ? t : e;
  }
  if (t == l_true && e == l_false) {
    return c;
  }
  if (t == l_false && e == l_true) {
    return -c;
  }
  BvLit x = sink->new_atom();
  clause(sink, -c, -t, x);
  clause(sink, -c, t, -x);
  clause(sink, c, -e, x);
  clause(sink, c, e, -x);
  return x;
}

// ==== Word circuits ====

BvLit WordClausifier::word_equal(ClauseSink* sink, const Word* a, const Word* b, BvLit last) {
  if (logging(3)) {
    log(3) << "word equal " << endlog;
  }
  TELD_ASSERT(a->size() == b->size());
  const std::size_t n = a->size();
  BvLit r = l_true;
  for (std::size_t i = 0; i < n; ++i) {
    const BvLit x = (*a)[i];
    const BvLit y = (*b)[i];
    if (x == l_true) {
      r = bit_and(sink, y, r);
    } else if (x == l_false) {
      r = bit_and(sink, -y, r);
    } else if (y == l_true) {
      r = bit_and(sink, x, r);
    } else if (y == l_false) {
      r = bit_and(sink, -x, r);
    } else if (x == y) {
      continue;
    } else if (x.complements(y)) {
      r = l_false;
    } else if (r == l_false) {
      // Past a position that can never be equal, a literal here would only
      // be forced false: the result stays l_false without it.
      continue;
    } else {
      const BvLit d = (i + 1 == n && last != l_undef) ? last : sink->new_atom();
      clause(sink, -x, y, -d);
      clause(sink, x, -y, -d);
      if (i > 0) {
        // d stands for r together with x = y.
        clause(sink, r, -d);
        clause(sink, -x, -y, -r, d);
        clause(sink, x, y, -r, d);
      } else {
        clause(sink, -x, -y, d);
        clause(sink, x, y, d);
      }
      r = d;
    }
  }
  return r;
}

void WordClausifier::word_and(ClauseSink* sink, Word* out, const Word* a, const Word* b) {
  if (logging(3)) {
    log(3) << "word_and " << endlog;
  }
  TELD_ASSERT(out->size() == a->size() && b->size() == a->size());
  for (std::size_t i = 0; i < a->size(); ++i) {
    (*out)[i] = bit_and(sink, (*a)[i], (*b)[i]);
  }
  if (logging(4)) {
    log(4) << *a << " & " << *b << " = " << *out << endlog;
  }
}

namespace {

// From this stage on a set amount bit moves every bit out of the word.
bool saturating_stage(std::size_t i, std::size_t n, bool earlier) {
  return earlier || i >= 31 || (std::size_t(1) << i) >= n;
}

}  // namespace

WordClausifier::Word* WordClausifier::word_sr(ClauseSink* sink, const Word* x, const Word* s, bool arithmetic) {
  const std::size_t n = x->size();
  TELD_ASSERT(s->size() >= n);
  Word* r = new_BvLitList(*x);
  const BvLit f = arithmetic ? (*x)[n - 1] : l_false;
  bool saturated = false;
  for (std::size_t i = 0; i < n; ++i) {
    const BvLit c = (*s)[i];
    saturated = saturating_stage(i, n, saturated);
    if (saturated) {
      for (std::size_t j = 0; j < n; ++j) {
        (*r)[j] = bit_ite(sink, c, f, (*r)[j]);
      }
      continue;
    }
    // Going upward, r[j + k] still holds the previous stage's bit.
    const std::size_t k = std::size_t(1) << i;
    for (std::size_t j = 0; j < n; ++j) {
      (*r)[j] = bit_ite(sink, c, j + k < n ? (*r)[j + k] : f, (*r)[j]);
    }
  }
  return r;
}

WordClausifier::Word* WordClausifier::word_sl(ClauseSink* sink, const Word* x, const Word* s) {
  const std::size_t n = x->size();
  TELD_ASSERT(s->size() >= n);
  Word* r = new_BvLitList(*x);
  bool saturated = false;
  for (std::size_t i = 0; i < n; ++i) {
    const BvLit c = (*s)[i];
    saturated = saturating_stage(i, n, saturated);
    const std::size_t k = saturated ? 0 : std::size_t(1) << i;
    // Going downward, r[j - k] still holds the previous stage's bit.
    for (std::size_t j = n; j-- > 0;) {
      (*r)[j] = bit_ite(sink, c, !saturated && j >= k ? (*r)[j - k] : l_false, (*r)[j]);
    }
  }
  return r;
}

namespace {

// The shift amount of a numeral: false when the amount is a term.
bool constant_amount(TermManager* tm, const Term_* amount, std::size_t n, std::size_t* k) {
  QNumber q;
  if (!tm->is_number(amount->get_symbol(), &q)) {
    return false;
  }
  *k = q < QNumber(static_cast<long>(n)) ? mpz_get_ui(q.to_mpq().get_num_mpz_t()) : n;
  return true;
}

}  // namespace

WordClausifier::Word* WordClausifier::word_sr(ClauseSink* sink, const Term_* term, bool arithmetic) {
  if (logging(3)) {
    log(3) << "word_sr " << outterm(tm_, term) << endlog;
  }
  const Word& x = arg_word(term, 0);
  const std::size_t n = width_of(term);
  const BvLit f = arithmetic ? x[n - 1] : l_false;
  std::size_t k = 0;
  if (!constant_amount(tm_, term->get_child(1), n, &k)) {
    return word_sr(sink, &x, &arg_word(term, 1), arithmetic);
  }
  Word* r = take_word(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = k < n && i < n - k ? x[k + i] : f;
  }
  return r;
}

// ==== Term hooks ====

void WordClausifier::word_not(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_not " << outterm(tm_, term) << endlog;
  }
  const Word& a = arg_word(term, 0);
  Word* r = take_word(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = bit_not(a[i]);
  }
  add_to_cache(term, r);
}

void WordClausifier::word_and(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_and B.." << outterm(tm_, term) << endlog;
  }
  const Word& a = arg_word(term, 0);
  Word* r = take_word(a.size());
  word_and(sink, r, &a, &arg_word(term, 1));
  add_to_cache(term, r);
}

void WordClausifier::word_or(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_or " << outterm(tm_, term) << endlog;
  }
  const Word& a = arg_word(term, 0);
  const Word& b = arg_word(term, 1);
  Word* r = take_word(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = bit_or(sink, a[i], b[i]);
  }
  add_to_cache(term, r);
}

void WordClausifier::word_xor(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_xor " << outterm(tm_, term) << endlog;
  }
  const Word& a = arg_word(term, 0);
  const Word& b = arg_word(term, 1);
  Word* r = take_word(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[i] = bit_xor(sink, a[i], b[i]);
  }
  add_to_cache(term, r);
}

void WordClausifier::word_lsr(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_lsr.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_sr(sink, term, false));
}

void WordClausifier::word_asr(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_asr " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_sr(sink, term, true));
}

void WordClausifier::word_lsl(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_lsl" << outterm(tm_, term) << endlog;
  }
  const Word& x = arg_word(term, 0);
  const std::size_t n = width_of(term);
  std::size_t k = 0;
  if (!constant_amount(tm_, term->get_child(1), n, &k)) {
    add_to_cache(term, word_sl(sink, &x, &arg_word(term, 1)));
    return;
  }
  Word* r = take_word(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = i >= k ? x[i - k] : l_false;
  }
  add_to_cache(term, r);
}

// A rotation amount of at least the width rotates by the amount modulo the
// width, the meaning of the rotation operators; the term manager passes
// such amounts through as they were written.
void WordClausifier::word_rol(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_rol..:" << outterm(tm_, term) << endlog;
  }
  unsigned long k = 0;
  tm_->is_bv_rotate_left(term->get_symbol(), &k);
  const Word& x = arg_word(term, 0);
  const std::size_t n = x.size();
  const std::size_t shift = k % n;
  Word* r = take_word(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = x[(i + n - shift) % n];
  }
  add_to_cache(term, r);
}

void WordClausifier::word_ror(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_ror " << outterm(tm_, term) << endlog;
  }
  unsigned long k = 0;
  tm_->is_bv_rotate_right(term->get_symbol(), &k);
  const Word& x = arg_word(term, 0);
  const std::size_t n = x.size();
  const std::size_t shift = k % n;
  Word* r = take_word(n);
  for (std::size_t i = 0; i < n; ++i) {
    (*r)[i] = x[(i + shift) % n];
  }
  add_to_cache(term, r);
}

void WordClausifier::word_sel(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sel " << outterm(tm_, term) << endlog;
  }
  unsigned long msb = 0, lsb = 0;
  tm_->is_bv_extract(term->get_symbol(), &msb, &lsb);
  const Word& x = arg_word(term, 0);
  Word* r = take_word(msb - lsb + 1);
  for (unsigned long i = lsb; i <= msb; ++i) {
    (*r)[i - lsb] = x[i];
  }
  add_to_cache(term, r);
}

void WordClausifier::word_concat(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_concat " << outterm(tm_, term) << endlog;
  }
  const Word& a = arg_word(term, 0);
  const Word& b = arg_word(term, 1);
  Word* r = take_word(a.size() + b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    (*r)[i] = b[i];
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    (*r)[b.size() + i] = a[i];
  }
  add_to_cache(term, r);
}

void WordClausifier::word_zext(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_zext " << outterm(tm_, term) << endlog;
  }
  Word* r = new_BvLitList(arg_word(term, 0));
  r->resize(width_of(term), l_false);
  add_to_cache(term, r);
}

void WordClausifier::word_sext(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_sext " << outterm(tm_, term) << endlog;
  }
  const Word& x = arg_word(term, 0);
  Word* r = new_BvLitList(x);
  r->resize(width_of(term), x.back());
  add_to_cache(term, r);
}

}  // namespace zolt::bv
