// Generator families of floating-point problems for the differential
// harness and the benchmark, as SMT-LIB 2 text the solver reads and the
// oracles answer as it is: random constraints over floats of formats from
// (3, 4) up to Float64 with every operator the solver encodes (QF_FP), the
// same meeting bit-vectors in conversions (QF_BVFP) and under uninterpreted
// functions (QF_UFFP). The cases SMT-LIB leaves open are kept out: fp.min
// and fp.max see no two zeros (an if-then-else picks one first), and the
// conversions to bit-vectors see only values in range.
#ifndef TELD_TESTS_SMT_DIFF_FP_GENERATORS_H
#define TELD_TESTS_SMT_DIFF_FP_GENERATORS_H

#include "bv_generators.h"

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace smt_diff {

class FpGen {
 public:
  struct Options {
    // Formats as SMT-LIB gives them: exponent bits, significand bits with
    // the hidden one.
    std::vector<std::pair<unsigned, unsigned>> formats{{3, 4}, {4, 5}, {5, 11}, {8, 24}, {11, 53}};
    // Products, quotients and roots only up to this significand, whose
    // circuits grow with its square.
    unsigned max_mul_significand = 11;
    bool bit_vectors = false;
    bool functions = false;
    int depth = 2;
  };

  FpGen(uint32_t seed, const Options& o) : rng_(seed), o_(o) {
    const unsigned n = 1 + pick(2);
    while (formats_.size() < n) {
      const auto f = o_.formats[pick(static_cast<unsigned>(o_.formats.size()))];
      if (std::find(formats_.begin(), formats_.end(), f) == formats_.end()) {
        formats_.push_back(f);
      }
    }
  }

  unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

  BvProblem random_problem(const char* logic, unsigned scale) {
    BvProblem p;
    p.logic = logic;
    const unsigned n = (2 + pick(3)) * scale;
    for (unsigned i = 0; i < n; ++i) {
      p.assertions.push_back(formula(o_.depth));
    }
    for (int i = 0; i < 2; ++i) {
      const std::string b = "g" + std::to_string(bools_++);
      declare("(declare-const " + b + " Bool)");
      p.assertions.push_back("(=> " + b + " " + atom(o_.depth) + ")");
      p.assumptions.push_back(pick(3) == 0 ? "(not " + b + ")" : b);
    }
    p.extra = formula(o_.depth);
    for (const std::string& d : decls_) {
      p.decls += d + "\n";
    }
    p.observables = observables_;
    return p;
  }

 private:
  using Format = std::pair<unsigned, unsigned>;

  static std::string sort(Format f) {
    return "(_ FloatingPoint " + std::to_string(f.first) + " " + std::to_string(f.second) + ")";
  }
  static std::string suffix(Format f) { return std::to_string(f.first) + "_" + std::to_string(f.second); }
  static std::string app(const std::string& f, const std::string& a) { return "(" + f + " " + a + ")"; }
  static std::string app(const std::string& f, const std::string& a, const std::string& b) {
    return "(" + f + " " + a + " " + b + ")";
  }
  void declare(const std::string& d) {
    if (declared_.insert(d).second) {
      decls_.push_back(d);
    }
  }
  void observe(const std::string& t) {
    if (observed_.insert(t).second) {
      observables_.push_back(t);
    }
  }
  Format some_format() { return formats_[pick(static_cast<unsigned>(formats_.size()))]; }
  bool heavy_ok(Format f) const { return f.second <= o_.max_mul_significand; }

  std::string bits(uint64_t v, unsigned w) {
    std::string s = "#b";
    for (unsigned i = w; i > 0; --i) {
      s += ((v >> (i - 1)) & 1) ? '1' : '0';
    }
    return s;
  }
  uint64_t random_bits(unsigned w) {
    const uint64_t v = (uint64_t(rng_()) << 32) | rng_();
    return w >= 64 ? v : v & ((uint64_t(1) << w) - 1);
  }

  std::string rounding() {
    static const char* const modes[] = {"RNE", "RTZ", "RTP", "RTN"};
    if (pick(4) == 0) {
      const std::string r = "r" + std::to_string(pick(2));
      declare("(declare-const " + r + " RoundingMode)");
      observe(r);
      return r;
    }
    return modes[pick(4)];
  }

  std::string literal(Format f) {
    const unsigned e = f.first, s = f.second - 1;
    switch (pick(6)) {
      case 0:
        return std::string(pick(2) ? "(_ +zero " : "(_ -zero ") + std::to_string(e) + " " + std::to_string(f.second) +
               ")";
      case 1:
        return std::string(pick(2) ? "(_ +oo " : "(_ -oo ") + std::to_string(e) + " " + std::to_string(f.second) + ")";
      case 2:
        return "(_ NaN " + std::to_string(e) + " " + std::to_string(f.second) + ")";
      case 3: {
        static const char* const values[] = {"1.0", "0.5", "2.5", "(- 3.0)", "0.1", "100.0", "(- 0.75)"};
        return "((_ to_fp " + std::to_string(e) + " " + std::to_string(f.second) + ") RNE " + values[pick(7)] + ")";
      }
      default: {
        // Any pattern but a NaN one (their payloads differ between solvers'
        // printers, not their meaning).
        uint64_t ex = random_bits(e);
        if (ex == (uint64_t(1) << e) - 1) {
          ex = 1;
        }
        return "(fp " + bits(pick(2), 1) + " " + bits(ex, e) + " " + bits(random_bits(s), s) + ")";
      }
    }
  }

  std::string variable(Format f) {
    const std::string x = "x" + std::to_string(pick(3)) + "_" + suffix(f);
    declare("(declare-const " + x + " " + sort(f) + ")");
    observe(x);
    return x;
  }

  std::string bv_variable(unsigned w) {
    const std::string b = "b" + std::to_string(pick(2)) + "_" + std::to_string(w);
    declare("(declare-const " + b + " (_ BitVec " + std::to_string(w) + "))");
    observe(b);
    return b;
  }

  // A bit-vector of width w made from floats (or plain).
  std::string bv_term(unsigned w, int d) {
    if (d <= 0 || pick(3) == 0) {
      return pick(3) == 0 ? bits(random_bits(w), w) : bv_variable(w);
    }
    switch (pick(3)) {
      case 0: {
        // A conversion of a value in range only: [-2^(w-1), 2^(w-1) - 1]
        // signed, [0, 2^w - 1] unsigned, both integral bounds.
        const Format f = some_format();
        const std::string x = fp_term(f, d - 1);
        const bool is_signed = pick(2);
        const long lo = is_signed ? -(1L << (w - 1)) : 0;
        const long hi = is_signed ? (1L << (w - 1)) - 1 : (1L << w) - 1;
        auto value = [&](long v) {
          const std::string n = std::to_string(v < 0 ? -v : v) + ".0";
          return "((_ to_fp " + std::to_string(f.first) + " " + std::to_string(f.second) + ") RTZ " +
                 (v < 0 ? "(- " + n + ")" : n) + ")";
        };
        const std::string in_range = "(and " + app("fp.leq", value(lo), x) + " " + app("fp.leq", x, value(hi)) + ")";
        const std::string conv = "((_ " + std::string(is_signed ? "fp.to_sbv " : "fp.to_ubv ") + std::to_string(w) +
                                 ") " + rounding() + " " + x + ")";
        return "(ite " + in_range + " " + conv + " " + bits(0, w) + ")";
      }
      case 1:
        return app("bvadd", bv_term(w, d - 1), bv_term(w, d - 1));
      default:
        return app("bvxor", bv_term(w, d - 1), bv_term(w, d - 1));
    }
  }

  std::string function_app(Format f, int d) {
    const std::string name = "f_" + suffix(f);
    declare("(declare-fun " + name + " (" + sort(f) + ") " + sort(f) + ")");
    const std::string t = app(name, fp_term(f, d - 1));
    observe(t);
    return t;
  }

  std::string fp_term(Format f, int d) {
    if (d <= 0 || pick(4) == 0) {
      return pick(3) == 0 ? literal(f) : variable(f);
    }
    const unsigned extra = (o_.bit_vectors ? 2 : 0) + (o_.functions ? 2 : 0);
    const unsigned c = pick(12 + extra);
    if (c >= 12) {
      if (o_.bit_vectors && c < 14) {
        if (c == 12) {
          const unsigned w = 1 + pick(12);
          return "((_ " + std::string(pick(2) ? "to_fp " : "to_fp_unsigned ") + std::to_string(f.first) + " " +
                 std::to_string(f.second) + ") " + rounding() + " " + bv_term(w, d - 1) + ")";
        }
        return "((_ to_fp " + std::to_string(f.first) + " " + std::to_string(f.second) + ") " +
               bv_term(f.first + f.second, d - 1) + ")";
      }
      return function_app(f, d);
    }
    switch (c) {
      case 0:
      case 1:
        return "(fp.add " + rounding() + " " + fp_term(f, d - 1) + " " + fp_term(f, d - 1) + ")";
      case 2:
        return "(fp.sub " + rounding() + " " + fp_term(f, d - 1) + " " + fp_term(f, d - 1) + ")";
      case 3:
        if (heavy_ok(f)) {
          return "(fp.mul " + rounding() + " " + fp_term(f, d - 1) + " " + fp_term(f, d - 1) + ")";
        }
        return app("fp.neg", fp_term(f, d - 1));
      case 4:
        if (heavy_ok(f)) {
          return "(fp.div " + rounding() + " " + fp_term(f, d - 1) + " " + fp_term(f, d - 1) + ")";
        }
        return app("fp.abs", fp_term(f, d - 1));
      case 5:
        if (heavy_ok(f)) {
          return "(fp.sqrt " + rounding() + " " + fp_term(f, d - 1) + ")";
        }
        return "(fp.roundToIntegral " + rounding() + " " + fp_term(f, d - 1) + ")";
      case 6:
        return "(fp.roundToIntegral " + rounding() + " " + fp_term(f, d - 1) + ")";
      case 7:
        return app("fp.neg", fp_term(f, d - 1));
      case 8:
        return app("fp.abs", fp_term(f, d - 1));
      case 9: {
        // No two zeros reach fp.min or fp.max: the first is taken then.
        const std::string a = fp_term(f, d - 1);
        const std::string b = fp_term(f, d - 1);
        return "(ite (and (fp.isZero " + a + ") (fp.isZero " + b + ")) " + a + " " +
               app(pick(2) ? "fp.min" : "fp.max", a, b) + ")";
      }
      case 10:
        return "(ite " + atom(d - 1) + " " + fp_term(f, d - 1) + " " + fp_term(f, d - 1) + ")";
      default: {
        const Format g = some_format();
        return "((_ to_fp " + std::to_string(f.first) + " " + std::to_string(f.second) + ") " + rounding() + " " +
               fp_term(g, d - 1) + ")";
      }
    }
  }

  std::string atom(int d) {
    const Format f = some_format();
    const unsigned c = pick(o_.bit_vectors ? 9 : 8);
    switch (c) {
      case 0:
        return app("fp.eq", fp_term(f, d), fp_term(f, d));
      case 1:
        return app("fp.lt", fp_term(f, d), fp_term(f, d));
      case 2:
        return app("fp.leq", fp_term(f, d), fp_term(f, d));
      case 3:
        return app("=", fp_term(f, d), fp_term(f, d));
      case 4: {
        static const char* const tests[] = {"fp.isNaN",    "fp.isInfinite", "fp.isZero",    "fp.isSubnormal",
                                            "fp.isNormal", "fp.isNegative", "fp.isPositive"};
        return app(tests[pick(7)], fp_term(f, d));
      }
      case 5:
        return app("fp.gt", fp_term(f, d), fp_term(f, d));
      case 6: {
        if (pick(2)) {
          return app("=", rounding(), rounding());
        }
        return app("fp.geq", fp_term(f, d), fp_term(f, d));
      }
      case 7:
        return app("fp.isNormal", fp_term(f, d));
      default: {
        const unsigned w = 2 + pick(10);
        return app(pick(2) ? "bvult" : "=", bv_term(w, d), bv_term(w, d));
      }
    }
  }

  std::string formula(int d) {
    if (d <= 0 || pick(3) == 0) {
      return atom(d);
    }
    switch (pick(4)) {
      case 0:
        return "(not " + formula(d - 1) + ")";
      case 1:
        return app("and", formula(d - 1), formula(d - 1));
      case 2:
        return app("or", formula(d - 1), formula(d - 1));
      default:
        return app("=>", formula(d - 1), formula(d - 1));
    }
  }

  std::mt19937 rng_;
  Options o_;
  std::vector<Format> formats_;
  std::vector<std::string> decls_;
  std::set<std::string> declared_;
  std::vector<std::string> observables_;
  std::set<std::string> observed_;
  unsigned bools_ = 0;
};

struct FpFamily {
  const char* name;
  std::function<BvProblem(uint32_t seed, unsigned scale)> gen;
};

// Terms of the depth given, products and roots up to a significand of
// max_mul: the tests keep both small, the benchmark raises them. Float16,
// Float32 and Float64 come in a family of their own, with shallower terms:
// random sums over them with symbolic rounding modes are hard for every
// solver.
inline std::vector<FpFamily> fp_families(unsigned max_mul = 5, int depth = 2) {
  FpGen::Options plain;
  plain.formats = {{3, 4}, {4, 5}, {4, 6}};
  plain.max_mul_significand = max_mul;
  plain.depth = depth;
  FpGen::Options wide = plain;
  wide.formats = {{5, 11}, {8, 24}, {11, 53}};
  wide.depth = depth - 1;
  FpGen::Options bvs = plain;
  bvs.bit_vectors = true;
  FpGen::Options ufs = plain;
  ufs.functions = true;
  return {
      {"qf_fp", [=](uint32_t s, unsigned k) { return FpGen(s, plain).random_problem("QF_FP", k); }},
      {"qf_fp-wide", [=](uint32_t s, unsigned k) { return FpGen(s, wide).random_problem("QF_FP", k); }},
      {"qf_bvfp", [=](uint32_t s, unsigned k) { return FpGen(s, bvs).random_problem("QF_BVFP", k); }},
      {"qf_uffp", [=](uint32_t s, unsigned k) { return FpGen(s, ufs).random_problem("QF_UFFP", k); }},
  };
}

// SMT-LIB has a fifth rounding mode, RNA, which zolt does not have: these
// assertions keep every rounding-mode constant of the declarations off it,
// so that an oracle reads the four modes zolt reads.
inline std::string four_rounding_modes(const std::string& decls) {
  std::string out;
  const std::string head = "(declare-const ";
  for (std::size_t at = decls.find(head); at != std::string::npos; at = decls.find(head, at + 1)) {
    const std::size_t b = at + head.size();
    const std::size_t sp = decls.find(' ', b);
    if (decls.compare(sp + 1, 13, "RoundingMode)") == 0) {
      out += "(assert (not (= " + decls.substr(b, sp - b) + " RNA)))\n";
    }
  }
  return out;
}

}  // namespace smt_diff

#endif
