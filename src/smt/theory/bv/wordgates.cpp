// The bit gates of the word clausifier, the equality chain of two words,
// and its front to the bitwise and shift circuits both bit-blasters share
// (wordcircuits.h).

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"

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
  TELD_ASSERT(out->size() == a->size());
  CnfGates k{this, sink};
  circuits::and_into(k, *out, *a, *b);
}

WordClausifier::Word* WordClausifier::word_sr(ClauseSink* sink, const Word* x, const Word* s, bool arithmetic) {
  CnfGates k{this, sink};
  return circuits::shift_right(k, *x, *s, arithmetic);
}

WordClausifier::Word* WordClausifier::word_sl(ClauseSink* sink, const Word* x, const Word* s) {
  CnfGates k{this, sink};
  return circuits::shift_left(k, *x, *s);
}

}  // namespace zolt::bv
