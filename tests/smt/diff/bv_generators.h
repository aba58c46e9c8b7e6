// Generator families of bit-vector problems for the differential harness
// and the benchmark, written as SMT-LIB 2 text that the solver reads and
// the oracles answer as it is: random constraints over words of widths 1
// to 16 with every operator of the logic (QF_BV), the same with
// uninterpreted functions over words (QF_UFBV) and with arrays of words
// (QF_ABV), and equivalences of two forms of one word, most of them
// identities, the rest near misses.
#ifndef TELD_TESTS_SMT_DIFF_BV_GENERATORS_H
#define TELD_TESTS_SMT_DIFF_BV_GENERATORS_H

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace smt_diff {

struct BvProblem {
  std::string logic;
  std::string decls;
  std::vector<std::string> assertions;
  // Terms whose values pin a model down for the oracle: every word
  // constant, every application of a function and every array read.
  std::vector<std::string> observables;
  // Boolean constants the problem is also checked under.
  std::vector<std::string> assumptions;
  // One more assertion, for a round under a backtrack point.
  std::string extra;
};

class BvGen {
 public:
  struct Options {
    unsigned max_width = 16;
    // Widths at most this for multiplication and division, whose circuits
    // grow with the square of the width.
    unsigned max_mul_width = 16;
    bool functions = false;
    bool arrays = false;
    int depth = 2;
  };

  BvGen(uint32_t seed, const Options& o) : rng_(seed), o_(o) {
    // A few widths per problem, so that terms share their variables.
    const unsigned n = 1 + pick(3);
    while (widths_.size() < n) {
      const unsigned w = 1 + pick(o_.max_width);
      if (std::find(widths_.begin(), widths_.end(), w) == widths_.end()) {
        widths_.push_back(w);
      }
    }
  }

  unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  unsigned some_width() { return widths_[pick(static_cast<unsigned>(widths_.size()))]; }

  static std::string sort(unsigned w) { return "(_ BitVec " + std::to_string(w) + ")"; }

  std::string numeral(unsigned w) {
    uint64_t v = 0;
    const uint64_t all = w >= 64 ? ~uint64_t(0) : (uint64_t(1) << w) - 1;
    switch (pick(5)) {
      case 0:
        v = 0;
        break;
      case 1:
        v = 1 & all;
        break;
      case 2:
        v = all;
        break;
      case 3:
        v = uint64_t(1) << (w - 1);
        break;
      default: {
        const uint64_t high = rng_();
        v = (high << 32 | rng_()) & all;
        break;
      }
    }
    std::string bits = "#b";
    for (unsigned i = w; i > 0; --i) {
      bits += ((v >> (i - 1)) & 1) ? '1' : '0';
    }
    return bits;
  }

  // A word constant of width w, one of at most three per width.
  std::string var(unsigned w) {
    std::vector<std::string>& vs = vars_[w];
    if (vs.size() < 3 && (vs.empty() || pick(3) == 0)) {
      const std::string name = "x" + std::to_string(w) + "_" + std::to_string(vs.size());
      vs.push_back(name);
      declare("(declare-const " + name + " " + sort(w) + ")");
      observe(name);
    }
    return vs[pick(static_cast<unsigned>(vs.size()))];
  }

  std::string boolean_var() {
    std::string name = "p";
    name += std::to_string(bools_++);
    declare("(declare-const " + name + " Bool)");
    return name;
  }

  // Every generator draws one value per statement: the operands of a
  // string sum, like the arguments of a call, are evaluated in an order the
  // compiler chooses, and a seed must give the same problem under every
  // compiler.
  std::string word(unsigned w, int depth) {
    if (depth <= 0 || pick(5) == 0) {
      return pick(4) == 0 ? numeral(w) : var(w);
    }
    const int d = depth - 1;
    for (;;) {
      switch (pick(14)) {
        case 0: {
          const std::string op = pick(2) ? "bvnot " : "bvneg ";
          return "(" + op + word(w, d) + ")";
        }
        case 1:
        case 2: {
          static const char* const bitwise[] = {"bvand", "bvor", "bvxor", "bvnand", "bvnor", "bvxnor"};
          const std::string op = bitwise[pick(6)];
          return words(op, w, d);
        }
        case 3:
        case 4: {
          const std::string op = pick(2) ? "bvadd" : "bvsub";
          return words(op, w, d);
        }
        case 5: {
          if (w > o_.max_mul_width) {
            continue;
          }
          static const char* const arith[] = {"bvmul", "bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvsmod"};
          const std::string op = arith[pick(6)];
          return words(op, w, d);
        }
        case 6: {
          static const char* const shifts[] = {"bvshl", "bvlshr", "bvashr"};
          const std::string op = shifts[pick(3)];
          const std::string a = word(w, d);
          return app(op, a, pick(2) ? word(w, d) : numeral(w));
        }
        case 7: {
          const std::string op = pick(2) ? "rotate_left " : "rotate_right ";
          const std::string by = std::to_string(pick(w + 1));
          return "((_ " + op + by + ") " + word(w, d) + ")";
        }
        case 8: {
          const std::string c = formula(d);
          const std::string a = word(w, d);
          return "(ite " + c + " " + a + " " + word(w, d) + ")";
        }
        case 9: {
          // A slice of a wider word.
          if (w >= o_.max_width) {
            continue;
          }
          const unsigned big = w + 1 + pick(o_.max_width - w);
          const unsigned lo = pick(big - w + 1);
          return "((_ extract " + std::to_string(lo + w - 1) + " " + std::to_string(lo) + ") " + word(big, d) + ")";
        }
        case 10: {
          if (w < 2) {
            continue;
          }
          const unsigned hi = 1 + pick(w - 1);
          const std::string a = word(hi, d);
          return app("concat", a, word(w - hi, d));
        }
        case 11: {
          if (w < 2) {
            continue;
          }
          const unsigned small = 1 + pick(w - 1);
          const std::string k = std::to_string(w - small);
          if (pick(3) == 0 && w % small == 0) {
            return "((_ repeat " + std::to_string(w / small) + ") " + word(small, d) + ")";
          }
          const std::string op = pick(2) ? "zero_extend " : "sign_extend ";
          return "((_ " + op + k + ") " + word(small, d) + ")";
        }
        case 12: {
          if (w != 1) {
            continue;
          }
          const unsigned v = some_width();
          if (pick(2)) {
            return words("bvcomp", v, d);
          }
          const std::string op = pick(2) ? "bvredand " : "bvredor ";
          return "(" + op + word(v, d) + ")";
        }
        default: {
          if (o_.functions && pick(2)) {
            const unsigned v = some_width();
            const std::string f = function(v, w);
            const std::string t = "(" + f + " " + word(v, d) + ")";
            observe(t);
            return t;
          }
          if (o_.arrays) {
            const unsigned v = some_width();
            const std::string a = array(v, w, d);
            const std::string t = "(select " + a + " " + word(v, d) + ")";
            observe(t);
            return t;
          }
          continue;
        }
      }
    }
  }

  std::string atom(int depth) {
    if (o_.arrays && pick(6) == 0) {
      const unsigned i = some_width();
      const unsigned e = some_width();
      const std::string a = array(i, e, depth);
      return "(= " + a + " " + array(i, e, depth) + ")";
    }
    static const char* const preds[] = {"=",     "distinct", "bvult", "bvule", "bvugt",
                                        "bvuge", "bvslt",    "bvsle", "bvsgt", "bvsge"};
    const unsigned w = some_width();
    const std::string op = preds[pick(10)];
    return words(op, w, depth);
  }

  std::string formula(int depth) {
    if (depth <= 0 || pick(3) == 0) {
      return atom(depth);
    }
    const int d = depth - 1;
    static const char* const ops[] = {"and", "or", "=>", "xor"};
    const unsigned k = pick(5);
    if (k == 0) {
      return "(not " + formula(d) + ")";
    }
    const std::string a = formula(d);
    return app(ops[k - 1], a, formula(d));
  }

  // Random constraints: a few formulas, two of them guarded by Boolean
  // constants for the checks under assumptions.
  BvProblem random_problem(const char* logic, unsigned scale) {
    BvProblem p;
    p.logic = logic;
    const unsigned n = (2 + pick(3)) * scale;
    for (unsigned i = 0; i < n; ++i) {
      p.assertions.push_back(formula(o_.depth));
    }
    for (int i = 0; i < 2; ++i) {
      const std::string b = boolean_var();
      p.assertions.push_back("(=> " + b + " " + atom(o_.depth) + ")");
      p.assumptions.push_back(pick(3) == 0 ? "(not " + b + ")" : b);
    }
    p.extra = formula(o_.depth);
    finish(p);
    return p;
  }

  // Two forms of one word told apart, in as many pairs as the scale says,
  // any of them: unsatisfiable when every pair is an identity, satisfiable,
  // most of the time, when one is a near miss.
  BvProblem equivalence_problem(unsigned scale) {
    BvProblem p;
    p.logic = "QF_BV";
    const unsigned w = 1 + pick(o_.max_mul_width);
    std::string apart;
    for (unsigned i = 0; i < scale; ++i) {
      const std::string a = word(w, o_.depth - 1);
      const std::string b = word(w, o_.depth - 1);
      const std::string c = word(w, o_.depth - 1);
      const bool miss = pick(3 * scale) == 0;
      std::string l;
      std::string r;
      identity(w, a, b, c, miss, l, r);
      const std::string d = "(not (= " + l + " " + r + "))";
      apart = i == 0 ? d : app("or", apart, d);
    }
    p.assertions.push_back(apart);
    const std::string g = boolean_var();
    p.assertions.push_back("(=> " + g + " " + atom(1) + ")");
    p.assumptions.push_back(g);
    p.extra = atom(1);
    finish(p);
    return p;
  }

 private:
  static std::string app(const std::string& f, const std::string& a, const std::string& b) {
    return "(" + f + " " + a + " " + b + ")";
  }
  // f applied to two words of width w, drawn in this order.
  std::string words(const std::string& f, unsigned w, int depth) {
    const std::string a = word(w, depth);
    return app(f, a, word(w, depth));
  }
  void declare(const std::string& d) { decls_.push_back(d); }
  void observe(const std::string& t) {
    if (observed_.insert(t).second) {
      observables_.push_back(t);
    }
  }
  void finish(BvProblem& p) {
    for (const std::string& d : decls_) {
      p.decls += d + "\n";
    }
    p.observables = observables_;
  }

  std::string function(unsigned from, unsigned to) {
    const std::string name = "f" + std::to_string(from) + "_" + std::to_string(to);
    if (functions_.insert(name).second) {
      declare("(declare-fun " + name + " (" + sort(from) + ") " + sort(to) + ")");
    }
    return name;
  }

  std::string array(unsigned index, unsigned element, int depth) {
    const std::string name =
        "a" + std::to_string(index) + "_" + std::to_string(element) + "_" + std::to_string(pick(2));
    if (arrays_.insert(name).second) {
      declare("(declare-const " + name + " (Array " + sort(index) + " " + sort(element) + "))");
    }
    if (depth <= 0 || pick(2) == 0) {
      return name;
    }
    const std::string a = array(index, element, depth - 1);
    const std::string i = word(index, depth - 1);
    return "(store " + a + " " + i + " " + word(element, depth - 1) + ")";
  }

  // The two sides of an identity over a, b, c of width w; a near miss
  // changes one side so that it no longer holds in general.
  void identity(unsigned w, const std::string& a, const std::string& b, const std::string& c, bool miss, std::string& l,
                std::string& r) {
    const std::string one = numeral_of(1, w);
    const std::string k = std::to_string(pick(w));
    switch (pick(12)) {
      case 0:
        l = app("bvadd", a, b);
        r = app("bvadd", b, miss ? c : a);
        break;
      case 1:
        l = app("bvmul", a, app("bvadd", b, c));
        r = app("bvadd", app("bvmul", a, b), app("bvmul", miss ? b : a, c));
        break;
      case 2:
        l = app("bvsub", a, b);
        r = app("bvadd", a, "(bvneg " + (miss ? a : b) + ")");
        break;
      case 3:
        l = "(bvnot " + app("bvand", a, b) + ")";
        r = app(miss ? "bvand" : "bvor", "(bvnot " + a + ")", "(bvnot " + b + ")");
        break;
      case 4:
        l = "(bvneg " + a + ")";
        r = app("bvadd", "(bvnot " + a + ")", miss ? numeral_of(0, w) : one);
        break;
      case 5:
        l = app("bvurem", a, b);
        r = app("bvsub", a, app("bvmul", app("bvudiv", a, b), miss ? a : b));
        break;
      case 6:
        l = app("bvsrem", a, b);
        r = app("bvsub", a, app("bvmul", app(miss ? "bvudiv" : "bvsdiv", a, b), b));
        break;
      case 7:
        l = app("bvshl", a, numeral_of(std::stoul(k), w));
        r = app("bvmul", a, numeral_of(miss ? (uint64_t(1) << std::stoul(k)) + 1 : uint64_t(1) << std::stoul(k), w));
        break;
      case 8: {
        // The bits of a rotation to the left are two slices of the word;
        // the near miss rotates the other way.
        const unsigned s = static_cast<unsigned>(std::stoul(k));
        l = "((_ " + std::string(miss ? "rotate_right " : "rotate_left ") + k + ") " + a + ")";
        r = s == 0 ? a
                   : app("concat", "((_ extract " + std::to_string(w - 1 - s) + " 0) " + a + ")",
                         "((_ extract " + std::to_string(w - 1) + " " + std::to_string(w - s) + ") " + a + ")");
        break;
      }
      case 9:
        // Signed order is unsigned order with the sign bits flipped.
        l = "(ite " + app("bvslt", a, b) + " " + one + " " + numeral_of(0, w) + ")";
        r = "(ite " +
            app("bvult", app("bvxor", a, numeral_of(uint64_t(1) << (w - 1), w)),
                app("bvxor", miss ? c : b, numeral_of(uint64_t(1) << (w - 1), w))) +
            " " + one + " " + numeral_of(0, w) + ")";
        break;
      case 10:
        l = app("bvlshr", app("bvshl", a, b), b);
        r = miss ? a : app("bvand", a, app("bvlshr", "(bvnot " + numeral_of(0, w) + ")", b));
        break;
      default:
        l = app("bvsmod", a, b);
        // The remainder takes the sign of the divisor: smod differs from
        // srem exactly when the signs differ and srem is not 0.
        r = "(ite (or (= " + app("bvsrem", a, b) + " " + numeral_of(0, w) +
            ") (= " + app("bvslt", a, numeral_of(0, w)) + " " + app("bvslt", b, numeral_of(0, w)) + ")) " +
            app("bvsrem", a, b) + " " + app(miss ? "bvsub" : "bvadd", app("bvsrem", a, b), b) + ")";
        break;
    }
  }

  static std::string numeral_of(uint64_t v, unsigned w) {
    std::string bits = "#b";
    for (unsigned i = w; i > 0; --i) {
      bits += ((v >> (i - 1)) & 1) ? '1' : '0';
    }
    return bits;
  }

  std::mt19937 rng_;
  Options o_;
  std::vector<unsigned> widths_;
  std::map<unsigned, std::vector<std::string>> vars_;
  std::vector<std::string> decls_;
  std::vector<std::string> observables_;
  std::set<std::string> observed_;
  std::set<std::string> functions_;
  std::set<std::string> arrays_;
  unsigned bools_ = 0;
};

struct BvFamily {
  const char* name;
  std::function<BvProblem(uint32_t seed, unsigned scale)> gen;
};

// Widths up to 16; products and quotients up to max_mul_width, terms of
// the depth given: the tests keep both small, the benchmark raises them.
inline std::vector<BvFamily> bv_families(unsigned max_mul_width = 8, int depth = 2) {
  BvGen::Options plain;
  plain.max_mul_width = max_mul_width;
  plain.depth = depth;
  BvGen::Options ufs = plain;
  ufs.functions = true;
  BvGen::Options arrays = plain;
  arrays.arrays = true;
  return {
      {"qf_bv", [=](uint32_t s, unsigned k) { return BvGen(s, plain).random_problem("QF_BV", k); }},
      {"qf_bv-equiv", [=](uint32_t s, unsigned k) { return BvGen(s, plain).equivalence_problem(k); }},
      {"qf_ufbv", [=](uint32_t s, unsigned k) { return BvGen(s, ufs).random_problem("QF_UFBV", k); }},
      {"qf_abv", [=](uint32_t s, unsigned k) { return BvGen(s, arrays).random_problem("QF_ABV", k); }},
  };
}

}  // namespace smt_diff

#endif
