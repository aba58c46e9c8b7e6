// The word clausifier's arithmetic cells, its comparison chains and full
// adder, and its front to the adders, multipliers and dividers both
// bit-blasters share (wordcircuits.h).

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"

namespace zolt::bv {

using Word = WordClausifier::Word;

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

void WordClausifier::word_ult(const Term_* term) {
  if (logging(3)) {
    log(3) << "word ult " << outterm(tm_, term) << endlog;
  }
  const BvLit p = proxy_of(term);
  Word* r = word_ult(sink_, &arg(term, 0), &arg(term, 1), p);
  (*r)[0] = tie_proxy((*r)[0], p);
  add_to_cache(term, r);
}

void WordClausifier::word_ule(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_ule B.." << outterm(tm_, term) << endlog;
  }
  const BvLit p = proxy_of(term);
  Word* r = word_ule(sink_, &arg(term, 0), &arg(term, 1), p);
  (*r)[0] = tie_proxy((*r)[0], p);
  add_to_cache(term, r);
}

void WordClausifier::word_signed_compare(const Term_* term, bool strict) {
  ClauseSink* sink = sink_;
  const Word& a = arg(term, 0);
  const Word& b = arg(term, 1);
  if (logging(4) && strict) {
    log(4) << a << " <s " << b << endlog;
  }
  const BvLit sa = a.back();
  const BvLit sb = b.back();
  // Words of equal sign compare as unsigned words, sign bits included.
  Word* r = strict ? word_ult(sink, &a, &b, l_undef) : word_ule(sink, &a, &b, l_undef);
  const BvLit u = (*r)[0];
  const BvLit p = proxy_of(term);
  if (sa.is_constant() && sb.is_constant() && u.is_constant()) {
    // Constant words compare to a constant, as the other comparisons do.
    (*r)[0] = tie_proxy(sa != sb ? sa : u, p);
    add_to_cache(term, r);
    return;
  }
  const BvLit g = p != l_undef ? p : sink->new_atom();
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

// ==== Fronts to the circuits both bit-blasters share ====

Word* WordClausifier::word_add(ClauseSink* sink, const Word* a, const Word* b) {
  CnfGates k{this, sink};
  return circuits::add(k, *a, *b);
}

Word* WordClausifier::word_neg(ClauseSink* sink, const Word* a) {
  CnfGates k{this, sink};
  return circuits::negate(k, *a);
}

void WordClausifier::word_udiv_simple(ClauseSink* sink, const Word* a, const Word* b, Word* q, Word* r) {
  CnfGates k{this, sink};
  circuits::udiv(k, *a, *b, *q, *r);
}

void WordClausifier::word_sdiv_simple(ClauseSink* sink, const Word* a, const Word* b, Word* q, Word* r) {
  CnfGates k{this, sink};
  circuits::sdiv(k, *a, *b, *q, *r);
}

void WordClausifier::word_div_complete_semantics(ClauseSink* sink, const Word* b, Word* res) {
  CnfGates k{this, sink};
  circuits::div_complete_semantics(k, *b, *res);
}

}  // namespace zolt::bv
