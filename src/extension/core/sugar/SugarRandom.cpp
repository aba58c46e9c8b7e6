// Random PSL formulas. The draws happen in a fixed order, each recursive
// call drawing where it is written, so a seed fixes the text.
#include "extension/core/sugar/SugarRandom.h"

#include <random>
#include <string>

#include "bdd/util.h"

// Builds a random PSL formula as text by recursion over a size budget: a draw picks an operator,
// the remaining budget is shared among its operands, and a size of 1 or less ends in an atom. The
// kind handed down selects the grammar, 0 for SEREs and other values for temporal formulas, and
// operators that take a SERE switch it to 0. The draws share the one engine owned by the handle,
// so adding, dropping or reordering a draw changes what follows for a given seed.
struct SugarRandom_TAG {
  // Values in 1 .. 2147483646: scaled by 2147483647, a draw never reaches n.
  std::minstd_rand engine;
};

SugarRandom_ptr SugarRandom_create(unsigned seed) {
  auto self = new SugarRandom_TAG;
  // The generator is multiplicative and could not leave state 0, so seed 0 gives the same sequence
  // as seed 1.
  self->engine.seed(seed == 0 ? 1 : seed);
  return self;
}

void SugarRandom_destroy(SugarRandom_ptr self) { delete self; }

long SugarRand(SugarRandom_ptr self, long n) {
  const double r = static_cast<double>(self->engine());
  // The engine advances even for n of 1 or less, so such a draw still shifts the later ones.
  const long v = static_cast<long>(r / 2147483647.0 * static_cast<double>(n));
  return v >= n ? (n > 0 ? n - 1 : 0) : v;
}

namespace {

// The pieces appended in turn (chains of operator+ on strings draw a false
// -Wrestrict from GCC 12 in optimised builds).
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  (out.append(parts), ...);
  return out;
}

class Formula {
 public:
  Formula(SugarRandom_ptr rng, int propositions) : rng_(rng), props_(propositions) {}

  std::string f(long size, int kind) {
    if (size <= 1) return atom(kind);
    if (kind == 0) return sere(size);
    return temporal(size, kind);
  }

 private:
  long r(long n) { return SugarRand(rng_, n); }
  static std::string num(long v) { return std::to_string(v); }

  std::string atom(int kind) {
    if (kind < 0) {
      // With 2 propositions r(3) gives 0, 1 or 2: p0, p1 or TRUE. With none, only the constant is
      // left.
      const long e = r(props_ + 1);
      return e == props_ ? std::string("TRUE") : cat("p", num(e));
    }
    const long s = r(2);
    const long e = r(props_ + 1);
    if (e != props_) return cat((s == 0 ? "!p" : "p"), num(e));
    return s != 0 ? "TRUE" : "FALSE";
  }

  // lo.., lo..hi or ..hi, as t (a draw of 4) tells.
  static std::string range(long lo, long hi, long t) {
    if (t > 2) return cat(num(lo), "..");
    if (t >= 1) return cat(num(lo), "..", num(hi));
    return cat("..", num(hi));
  }

  std::string sere(long size) {
    if (size == 2 && r(5) == 1) {
      const long lo = r(7) + 1;
      const long hi = lo + r(8);
      std::string count = num(lo);
      if (hi != lo) count = range(lo, hi, r(4));
      const std::string op = r(2) > 0 ? "->" : "=";
      const std::string a = f(1, -1);
      return cat(a, "[", op, count, "]");
    }
    const long c = r(10);
    if (c <= 7) {
      // k runs from 0 to size - 1; at 0 the left side is an atom and the right keeps the whole
      // size. Both operands go into locals because the order in which the arguments of cat are
      // evaluated is unspecified, and the draws need a fixed one.
      const long k = r(size);
      const std::string l = f(k, 0);
      const std::string rt = f(size - k, 0);
      if (c <= 3) return cat(l, ";", rt);
      if (c == 4) return cat("{", l, "}:{", rt, "}");
      if (c == 5) return cat("{", l, "}&&{", rt, "}");
      if (c == 6) return cat("{", l, "}|{", rt, "}");
      return cat("{", l, "}&{", rt, "}");
    }
    std::string suffix;
    if (r(3) != 0) {
      suffix = r(2) != 0 ? "[*]" : "[+]";
    } else {
      const long lo = r(8);
      const long hi = lo + r(8);
      suffix = hi == lo ? cat("[*", num(lo), "]") : cat("[*", range(lo, hi, r(4)), "]");
    }
    const std::string o = f(size - 1, 0);
    return cat("{", o, "}", suffix);
  }

  std::string temporal(long size, int kind) {
    if (size == 2) return cat("X!(", f(1, kind), ")");
    if (r(3) <= 1) {
      const long c = r(10);
      // Here size is at least 3 and the operator takes 1, so both sides get at least 1: for size
      // 5, k is 1 to 3 and the right side 3 to 1.
      const long k = r(size - 2) + 1;
      const std::string l = f(k, c <= 7 ? 1 : 0);
      const std::string rt = f(size - k - 1, c <= 8 ? 1 : 0);
      if (c <= 1) return cat("[(", l, ")U(", rt, ")]");
      if (c <= 3) return cat("[(", l, ")V(", rt, ")]");
      if (c <= 5) return cat("(", l, ")||(", rt, ")");
      if (c <= 7) return cat("(", l, ")&&(", rt, ")");
      if (c == 8) return cat("{", l, "}(", rt, ")");
      const std::string arrow = r(2) != 0 ? "-" : "=";
      return cat("{", l, "}|", arrow, ">{", rt, "}!");
    }
    const long e = r(6);
    if (e <= 2) return cat("X!(", f(size - 1, kind), ")");
    if (e == 3) return cat("always{", f(size - 1, 0), "}");
    if (e == 4) return cat("eventually!{", f(size - 1, 0), "}");
    return cat("never{", f(size - 1, 0), "}");
  }

  SugarRandom_ptr rng_;
  long props_;
};

}  // namespace

char* Sugar_FormulaRandom(SugarRandom_ptr self, int size, int propositions, int kind) {
  return util_strsav(Formula(self, propositions).f(size, kind).c_str());
}
