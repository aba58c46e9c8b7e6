// The word clausifier's arithmetic cells: the comparison cells of the
// chains both bit-blasters share (wordcircuits.h), the signed comparison
// and the full adder.

#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"

namespace zolt::bv {

// ==== Comparators ====

BvLit CnfGates::less_cell(std::size_t i, BvLit x, BvLit y, BvLit w, bool strict, BvLit last) {
  // Both modes compute the same step: w, the verdict of the bits below, passes through when x
  // equals y, otherwise y decides. A chain started from a false w therefore gives a < b, and from
  // a true one a <= b. With a constant x or y, last goes unused, so callers must go on with the
  // returned literal.
  if (strict) {
    // v stands for a < b over bits 0 to i.
    if (x == l_false) {
      return ite(y, l_true, w);
    }
    if (x == l_true) {
      return ite(y, w, l_false);
    }
    if (y == l_false) {
      return ite(-x, w, l_false);
    }
    if (y == l_true) {
      return ite(x, w, l_true);
    }
  } else {
    if (x == l_true) {
      return land(y, w);
    }
    if (x == l_false) {
      return lor(y, w);
    }
    if (y == l_true) {
      return lor(-x, w);
    }
    if (y == l_false) {
      return land(-x, w);
    }
  }
  const BvLit v = last != l_undef ? last : fresh();
  if (strict) {
    note(4, "i = ", i, " x = ", x, " y = ", y, " w = ", w, " v = ", v);
    sink->add(x, y, w, -v);
    sink->add(x, y, -w, v);
    sink->add(x, -y, v);
    sink->add(-x, y, -v);
    sink->add(-x, -y, w, -v);
    sink->add(-x, -y, -w, v);
  } else {
    sink->add(-x, -y, -w, v);
    sink->add(-x, -y, w, -v);
    sink->add(-x, y, -v);
    sink->add(x, -y, v);
    sink->add(x, y, -w, v);
    sink->add(x, y, w, -v);
  }
  return v;
}

// Differing signs decide alone, the negative side being smaller; equal signs leave the verdict to
// u, since two's complement keeps the unsigned order within one sign. For -3 (1101) against -2
// (1110), u is true and so is g.
BvLit CnfGates::signed_cell(BvLit sa, BvLit sb, BvLit u, BvLit p) {
  if (sa.is_constant() && sb.is_constant() && u.is_constant()) {
    // Constant words compare to a constant, as the other comparisons do.
    return tie_proxy(sa != sb ? sa : u, p);
  }
  const BvLit g = p != l_undef ? p : fresh();
  sink->add(-sa, -sb, -u, g);
  sink->add(-sa, -sb, u, -g);
  sink->add(sa, sb, -u, g);
  sink->add(sa, sb, u, -g);
  sink->add(-sa, sb, g);
  sink->add(sa, -sb, -g);
  return g;
}

// ==== Adders ====

void WordClausifier::full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit x, BvLit y, BvLit cin) {
  note(3, "full adder ");
  BvLit free[3];
  int k = 0;
  int t = 0;
  // True inputs are counted in t and false ones dropped, so the cases below add t to the k
  // literals left in free.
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
    // One clause per input assignment fixes the parity: x = y = 1, c = 0 makes the second force s
    // false.
    sink->add(-x, -y, -c, s);
    sink->add(-x, -y, c, -s);
    sink->add(-x, y, -c, -s);
    sink->add(x, -y, -c, -s);
    sink->add(-x, y, c, s);
    sink->add(x, -y, c, s);
    sink->add(x, y, -c, s);
    sink->add(x, y, c, -s);
    const BvLit m = sink->new_atom();
    // Two true inputs force m, two false ones forbid it.
    sink->add(-x, -y, m);
    sink->add(-x, -c, m);
    sink->add(-y, -c, m);
    sink->add(x, y, -m);
    sink->add(x, c, -m);
    sink->add(c, y, -m);
    sum = s;
    carry = m;
    return;
  }
  note(5, "sum_consts ");
  if (k == 2) {
    const BvLit u = free[0];
    const BvLit v = free[1];
    if (u == v) {
      // 2u + t: the carry is u itself and no gate is needed.
      sum = t == 1 ? l_true : l_false;
      carry = u;
    } else if (t == 0) {
      sum = bit_xor(sink, u, v);
      carry = bit_and(sink, u, v);
    } else {
      // u + v + 1: with u = 1, v = 0 the total is 2, so sum 0 and carry 1.
      sum = -bit_xor(sink, u, v);
      carry = bit_or(sink, u, v);
    }
    return;
  }
  if (k == 1) {
    const BvLit u = free[0];
    // u + t: t = 2 leaves the sum at u with a certain carry.
    sum = t == 1 ? -u : u;
    carry = t == 0 ? l_false : t == 1 ? u : l_true;
    return;
  }
  sum = t % 2 ? l_true : l_false;
  carry = t >= 2 ? l_true : l_false;
}

}  // namespace zolt::bv
