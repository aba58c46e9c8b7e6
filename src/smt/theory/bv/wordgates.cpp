// The bit gates of the word clausifier, and the equality cell of the chain
// both bit-blasters share (wordcircuits.h) with the proxy tie of the atoms.

#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"

namespace zolt::bv {

// ==== Gates ====

BvLit WordClausifier::bit_not(BvLit a) {
  note(3, "bit_not ", a);
  return -a;
}

BvLit WordClausifier::bit_and(ClauseSink* sink, BvLit a, BvLit b) {
  note(3, "bit_and ", a, " ", b);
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
  sink->add(-a, -b, x);
  sink->add(a, -x);
  sink->add(b, -x);
  return x;
}

BvLit WordClausifier::bit_or(ClauseSink* sink, BvLit a, BvLit b) {
  note(3, "bit_or ", a, " ", b);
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
  sink->add(-a, x);
  sink->add(-b, x);
  sink->add(a, b, -x);
  return x;
}

BvLit WordClausifier::bit_xor(ClauseSink* sink, BvLit a, BvLit b) {
  note(3, "bit xor ", a, " ", b);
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
  sink->add(-a, -b, -x);
  sink->add(a, b, -x);
  sink->add(-a, b, x);
  sink->add(a, -b, x);
  return x;
}

BvLit WordClausifier::bit_ite(ClauseSink* sink, BvLit c, BvLit t, BvLit e) {
  note(3, "bit ite ", c, " ", t, " ", e);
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
  sink->add(-c, -t, x);
  sink->add(-c, t, -x);
  sink->add(c, -e, x);
  sink->add(c, e, -x);
  return x;
}

// ==== Cells ====

BvLit CnfGates::equal_cell(std::size_t i, BvLit x, BvLit y, BvLit r, BvLit last) {
  if (x == l_true) {
    return land(y, r);
  }
  if (x == l_false) {
    return land(-y, r);
  }
  if (y == l_true) {
    return land(x, r);
  }
  if (y == l_false) {
    return land(-x, r);
  }
  if (x == y) {
    return r;
  }
  // Past a position that can never be equal, a literal here would only be
  // forced false: the result stays l_false without it.
  if (x.complements(y) || r == l_false) {
    return l_false;
  }
  const BvLit d = last != l_undef ? last : fresh();
  sink->add(-x, y, -d);
  sink->add(x, -y, -d);
  if (i > 0) {
    // d stands for r together with x = y.
    sink->add(r, -d);
    sink->add(-x, -y, -r, d);
    sink->add(x, y, -r, d);
  } else {
    sink->add(-x, -y, d);
    sink->add(x, y, d);
  }
  return d;
}

BvLit CnfGates::tie_proxy(BvLit r, BvLit p) {
  if (p == l_undef || p == r) {
    return r;
  }
  sink->tie(r, p);
  return p;
}

}  // namespace zolt::bv
