// Generated problems over exp, sin and pi for the transcendental tests and
// the non-linear benchmark: exp against lines, sine against envelopes,
// sine near its zero at pi, exp times a variable.
#ifndef TELD_TESTS_SMT_THEORY_NA_NTA_GENERATORS_H
#define TELD_TESTS_SMT_THEORY_NA_NTA_GENERATORS_H

#include <random>
#include <string>
#include <vector>

namespace nta_gen {

struct Gen {
  std::mt19937 rng;
  long pick(long lo, long hi) { return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1)); }
  // A decimal in [lo, hi] with one digit after the point.
  std::string dec(long lo, long hi) {
    const long v = pick(lo * 10, hi * 10);
    const long a = v < 0 ? -v : v;
    const std::string s = std::to_string(a / 10) + "." + std::to_string(a % 10);
    return v < 0 ? "(- " + s + ")" : s;
  }
  std::string rel() {
    static const char* const r[] = {"<", "<=", ">", ">="};
    return r[pick(0, 3)];
  }
};

// Declarations and assertions of one problem, "PI" standing for pi.
struct TransProblem {
  int nvars = 1;
  std::vector<std::string> asserts;
  std::string script(const char* pi) const {
    std::string s;
    for (int i = 0; i < nvars; ++i) {
      s += "(declare-fun t" + std::to_string(i) + " () Real)\n";
    }
    for (std::string a : asserts) {
      for (std::size_t at = a.find("PI"); at != std::string::npos; at = a.find("PI")) {
        a.replace(at, 2, pi);
      }
      s += "(assert " + a + ")\n";
    }
    return s;
  }
};

// The problems draw one value per statement: the operands of a string sum
// are evaluated in an order the compiler chooses, and the same seed must
// give the same problem under every compiler.
inline TransProblem exp_growth(Gen& g) {
  TransProblem p;
  std::string rel = g.rel();
  std::string slope = g.dec(0, 4);
  p.asserts.push_back("(" + rel + " (exp t0) (+ (* " + slope + " t0) " + g.dec(-2, 3) + "))");
  rel = g.rel();
  p.asserts.push_back("(" + rel + " t0 " + g.dec(-3, 3) + ")");
  if (g.pick(0, 1)) {
    rel = g.rel();
    p.asserts.push_back("(" + rel + " (exp t0) " + g.dec(0, 9) + ")");
  }
  return p;
}

inline TransProblem sine_envelope(Gen& g) {
  TransProblem p;
  std::string rel = g.rel();
  p.asserts.push_back("(" + rel + " (sin t0) (* " + g.dec(-2, 2) + " t0))");
  rel = g.rel();
  p.asserts.push_back("(" + rel + " (sin t0) " + g.dec(-1, 1) + ")");
  const std::string lo = g.dec(-4, 0);
  p.asserts.push_back("(and (< " + lo + " t0) (< t0 " + g.dec(0, 4) + "))");
  return p;
}

inline TransProblem sine_near_pi(Gen& g) {
  TransProblem p;
  const std::string lo = "3." + std::to_string(g.pick(0, 2));
  p.asserts.push_back("(and (< " + lo + " t0) (< t0 3.2))");
  const std::string rel = g.rel();
  p.asserts.push_back("(" + rel + " (sin t0) " + (g.pick(0, 1) ? "0.0" : g.dec(-1, 1)) + ")");
  if (g.pick(0, 1)) {
    p.asserts.push_back("(" + g.rel() + " t0 PI)");
  }
  return p;
}

inline TransProblem exp_products(Gen& g) {
  TransProblem p;
  p.nvars = 2;
  std::string rel = g.rel();
  p.asserts.push_back("(" + rel + " (* (exp t0) t1) " + g.dec(-3, 3) + ")");
  rel = g.rel();
  p.asserts.push_back("(" + rel + " t1 " + g.dec(-2, 2) + ")");
  rel = g.rel();
  p.asserts.push_back("(" + rel + " t0 " + g.dec(-2, 2) + ")");
  return p;
}

struct TransFamily {
  const char* name;
  TransProblem (*gen)(Gen&);
};

inline const TransFamily kFamilies[] = {{"exp-growth", exp_growth},
                                        {"sine-envelope", sine_envelope},
                                        {"sine-near-pi", sine_near_pi},
                                        {"exp-products", exp_products}};

}  // namespace nta_gen

#endif
