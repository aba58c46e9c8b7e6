// Generated QF_NRA and QF_NIA problems for the differential harness and the
// non-linear benchmark: polynomial constraints of small degree over a few
// variables, sums of squares, chains of products and bounded factoring.
// Each problem keeps its polynomials as data, so that a model is checked by
// evaluating every assertion exactly with GMP rationals.
#ifndef TELD_TESTS_SMT_DIFF_NA_GENERATORS_H
#define TELD_TESTS_SMT_DIFF_NA_GENERATORS_H

#include <gmpxx.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace na_diff {

// c · v[0] · v[1] · ... (an empty list is the constant c).
struct Monomial {
  long c = 1;
  std::vector<int> vars;
};

// sum rel k, rel one of "<=", "<", "=", ">=", ">", "distinct".
struct Atom {
  std::vector<Monomial> sum;
  std::string rel;
  long k = 0;
};

// A disjunction of atoms; a problem is the conjunction of its clauses.
using Clause = std::vector<Atom>;

struct NaProblem {
  bool integer = false;
  int nvars = 0;
  std::vector<Clause> clauses;

  std::string name(int i) const { return (integer ? "n" : "r") + std::to_string(i); }

  std::string num(long v) const {
    std::string s = std::to_string(v < 0 ? -v : v) + (integer ? "" : ".0");
    return v < 0 ? "(- " + s + ")" : s;
  }

  std::string monomial(const Monomial& m) const {
    if (m.vars.empty()) {
      return num(m.c);
    }
    std::string s = m.c == 1 ? "" : "(* " + num(m.c) + " ";
    std::string p;
    for (std::size_t i = 0; i < m.vars.size(); ++i) {
      p = i == 0 ? name(m.vars[0]) : "(* " + p + " " + name(m.vars[i]) + ")";
    }
    return m.c == 1 ? p : s + p + ")";
  }

  std::string atom(const Atom& a) const {
    std::string lhs;
    if (a.sum.size() == 1) {
      lhs = monomial(a.sum[0]);
    } else {
      lhs = "(+";
      for (const Monomial& m : a.sum) {
        lhs += " " + monomial(m);
      }
      lhs += ")";
    }
    return "(" + a.rel + " " + lhs + " " + num(a.k) + ")";
  }

  std::string clause(const Clause& c) const {
    if (c.size() == 1) {
      return atom(c[0]);
    }
    std::string s = "(or";
    for (const Atom& a : c) {
      s += ' ';
      s += atom(a);
    }
    return s + ")";
  }

  std::string declarations() const {
    std::string s;
    for (int i = 0; i < nvars; ++i) {
      s += "(declare-fun " + name(i) + " () " + (integer ? "Int" : "Real") + ")\n";
    }
    return s;
  }

  std::string assertions() const {
    std::string s;
    for (const Clause& c : clauses) {
      s += "(assert ";
      s += clause(c);
      s += ")\n";
    }
    return s;
  }

  std::string script() const { return declarations() + assertions(); }

  // The exact truth of every clause under the values.
  bool holds(const std::vector<mpq_class>& v) const {
    for (const Clause& c : clauses) {
      bool any = false;
      for (const Atom& a : c) {
        mpq_class s = 0;
        for (const Monomial& m : a.sum) {
          mpq_class p = m.c;
          for (int x : m.vars) {
            p *= v[static_cast<std::size_t>(x)];
          }
          s += p;
        }
        const mpq_class k = a.k;
        const bool t = a.rel == "<="   ? s <= k
                       : a.rel == "<"  ? s < k
                       : a.rel == "="  ? s == k
                       : a.rel == ">=" ? s >= k
                       : a.rel == ">"  ? s > k
                                       : s != k;
        any = any || t;
      }
      if (!any) {
        return false;
      }
    }
    return true;
  }
};

class NaGen {
 public:
  explicit NaGen(uint32_t seed) : rng_(seed) {}
  long pick(long lo, long hi) { return lo + static_cast<long>(rng_() % static_cast<uint32_t>(hi - lo + 1)); }
  std::string rel(bool with_eq) {
    static const char* const rels[] = {"<=", "<", ">=", ">", "=", "distinct"};
    return rels[pick(0, with_eq ? 5 : 3)];
  }
  Monomial monomial(int nvars, int degree) {
    Monomial m;
    m.c = pick(-3, 3);
    if (m.c == 0) {
      m.c = 1;
    }
    for (int i = 0; i < degree; ++i) {
      m.vars.push_back(static_cast<int>(pick(0, nvars - 1)));
    }
    return m;
  }
  // A polynomial with at least one monomial of the full degree.
  std::vector<Monomial> poly(int nvars, int degree) {
    std::vector<Monomial> p{monomial(nvars, degree)};
    for (long n = pick(0, 2); n > 0; --n) {
      p.push_back(monomial(nvars, static_cast<int>(pick(1, degree))));
    }
    return p;
  }
  void bound_all(NaProblem& p, long lo, long hi) {
    for (int i = 0; i < p.nvars; ++i) {
      p.clauses.push_back({Atom{{Monomial{1, {i}}}, ">=", lo}});
      p.clauses.push_back({Atom{{Monomial{1, {i}}}, "<=", hi}});
    }
  }

 private:
  std::mt19937 rng_;
};

// Polynomial systems of one degree over 2 to 4 variables; integer problems
// are boxed, so that every one of them is decidable.
inline NaProblem gen_poly(uint32_t seed, bool integer, int degree, int scale) {
  NaGen g(seed * 7919u + static_cast<uint32_t>(degree * 31 + (integer ? 1 : 0)));
  NaProblem p;
  p.integer = integer;
  p.nvars = static_cast<int>(g.pick(2, 3 + (scale > 1 ? 1 : 0)));
  const long atoms = g.pick(2, 3 + scale);
  for (long i = 0; i < atoms; ++i) {
    Clause c{Atom{g.poly(p.nvars, degree), g.rel(true), g.pick(-6, 6)}};
    if (g.pick(0, 3) == 0) {
      c.push_back(Atom{g.poly(p.nvars, degree), g.rel(false), g.pick(-6, 6)});
    }
    p.clauses.push_back(c);
  }
  if (integer) {
    g.bound_all(p, -4 * scale, 4 * scale);
  }
  return p;
}

// Sums of squares against products: circles, hyperbolas and their
// intersections.
inline NaProblem gen_squares(uint32_t seed, bool integer, int scale) {
  NaGen g(seed * 104729u + (integer ? 7u : 3u));
  NaProblem p;
  p.integer = integer;
  p.nvars = static_cast<int>(g.pick(2, 3));
  const long atoms = g.pick(2, 2 + scale);
  for (long i = 0; i < atoms; ++i) {
    Atom a;
    const int u = static_cast<int>(g.pick(0, p.nvars - 1));
    const int v = static_cast<int>(g.pick(0, p.nvars - 1));
    if (g.pick(0, 1) == 0) {
      a.sum = {Monomial{1, {u, u}}, Monomial{1, {v, v}}};
    } else {
      a.sum = {Monomial{g.pick(1, 2), {u, v}}};
    }
    if (g.pick(0, 2) == 0) {
      a.sum.push_back(Monomial{g.pick(-3, 3), {static_cast<int>(g.pick(0, p.nvars - 1))}});
    }
    a.rel = g.rel(true);
    a.k = g.pick(-3, 9);
    p.clauses.push_back({a});
  }
  if (integer) {
    g.bound_all(p, -5 * scale, 5 * scale);
  }
  return p;
}

// Chains of products: x0·x1 = x2, x2·x3 = x4, ... with bounds on the ends.
inline NaProblem gen_chain(uint32_t seed, bool integer, int scale) {
  NaGen g(seed * 15485863u + (integer ? 11u : 5u));
  NaProblem p;
  p.integer = integer;
  const int links = static_cast<int>(g.pick(1, 2 + scale));
  p.nvars = 2 * links + 1;
  for (int i = 0; i < links; ++i) {
    const int a = 2 * i;
    p.clauses.push_back({Atom{{Monomial{1, {a, a + 1}}, Monomial{-1, {a + 2}}}, "=", 0}});
  }
  for (int i = 0; i < p.nvars; i += 1 + static_cast<int>(g.pick(0, 1))) {
    p.clauses.push_back({Atom{{Monomial{1, {i}}}, g.pick(0, 1) ? ">=" : "<=", g.pick(-3, 3)}});
  }
  p.clauses.push_back({Atom{{Monomial{1, {p.nvars - 1}}}, g.rel(true), g.pick(-8, 8)}});
  if (integer) {
    g.bound_all(p, -6 * scale, 6 * scale);
  }
  return p;
}

// x·y = N with 2 <= x <= y <= N: composites have a model, primes have none.
inline NaProblem gen_factoring(uint32_t seed, int scale) {
  NaGen g(seed * 2654435761u + 13u);
  NaProblem p;
  p.integer = true;
  p.nvars = 2;
  const long hi = scale > 1 ? 1000 : 120;
  const long n = g.pick(hi / 2, hi);
  p.clauses.push_back({Atom{{Monomial{1, {0, 1}}}, "=", n}});
  p.clauses.push_back({Atom{{Monomial{1, {0}}}, ">=", 2}});
  p.clauses.push_back({Atom{{Monomial{1, {0}}, Monomial{-1, {1}}}, "<=", 0}});
  p.clauses.push_back({Atom{{Monomial{1, {1}}}, "<=", n}});
  return p;
}

struct NaFamily {
  const char* name;
  const char* logic;
  NaProblem (*gen)(uint32_t seed, int scale);
};

inline std::vector<NaFamily> na_families() {
  return {
      {"nra-deg2", "QF_NRA", [](uint32_t s, int k) { return gen_poly(s, false, 2, k); }},
      {"nra-deg3", "QF_NRA", [](uint32_t s, int k) { return gen_poly(s, false, 3, k); }},
      {"nra-squares", "QF_NRA", [](uint32_t s, int k) { return gen_squares(s, false, k); }},
      {"nra-chain", "QF_NRA", [](uint32_t s, int k) { return gen_chain(s, false, k); }},
      {"nia-deg2", "QF_NIA", [](uint32_t s, int k) { return gen_poly(s, true, 2, k); }},
      {"nia-deg3", "QF_NIA", [](uint32_t s, int k) { return gen_poly(s, true, 3, k); }},
      {"nia-squares", "QF_NIA", [](uint32_t s, int k) { return gen_squares(s, true, k); }},
      {"nia-chain", "QF_NIA", [](uint32_t s, int k) { return gen_chain(s, true, k); }},
      {"nia-factoring", "QF_NIA", [](uint32_t s, int k) { return gen_factoring(s, k); }},
  };
}

// Seeds per family of the differential tests: 8, or TELD_NA_DIFF_SEEDS.
inline unsigned seeds() {
  const char* s = std::getenv("TELD_NA_DIFF_SEEDS");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : 8;
}

// A termination test for the flat interface: true once the time is up.
struct Deadline {
  std::chrono::steady_clock::time_point end;
  static int test(void* d) { return std::chrono::steady_clock::now() > static_cast<Deadline*>(d)->end ? 1 : 0; }
};

}  // namespace na_diff

#endif
