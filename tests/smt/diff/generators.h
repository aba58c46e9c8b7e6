// Generator families of propositional problems for the differential
// harness and the benchmark: each builds one problem in a flat-interface
// env from a seed and writes the same problem as SMT-LIB 2 text.
#ifndef TELD_TESTS_SMT_DIFF_GENERATORS_H
#define TELD_TESTS_SMT_DIFF_GENERATORS_H

#include "smt/api/zoltrix.h"
#include "smt/api/zoltrixrecords.h"
#include "smt/terms/smtlibtermprinter.h"

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace smt_diff {

struct Problem {
  std::vector<std::string> names;
  std::vector<zolt_term> vars;
  std::vector<zolt_term> assertions;
  // A few literals to check the problem under.
  std::vector<zolt_term> assumptions;
};

class Builder {
 public:
  Builder(zolt_env e, uint32_t seed, const std::string& prefix) : env(e), rng(seed), prefix_(prefix) {}
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }
  zolt_term var(unsigned i) {
    while (p.vars.size() <= i) {
      std::string name = prefix_ + "v" + std::to_string(p.vars.size());
      p.names.push_back(name);
      p.vars.push_back(zolt_make_constant(env, zolt_declare_function(env, name.c_str(), zolt_get_bool_type(env))));
    }
    return p.vars[i];
  }
  zolt_term lit(unsigned nvars) {
    zolt_term v = var(pick(nvars));
    return pick(2) ? zolt_make_not(env, v) : v;
  }
  void pick_assumptions(unsigned nvars, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      p.assumptions.push_back(lit(nvars));
    }
  }

  zolt_env env;
  std::mt19937 rng;
  Problem p;

 private:
  std::string prefix_;
};

// Random 3-CNF near the satisfiability threshold: about half sat.
inline Problem gen_cnf3(zolt_env e, uint32_t seed, const std::string& prefix, unsigned scale = 1) {
  Builder b(e, seed, prefix);
  unsigned n = (8 + b.pick(12)) * scale;
  unsigned m = n * 426 / 100;
  for (unsigned c = 0; c < m; ++c) {
    zolt_term cl = b.lit(n);
    for (int k = 0; k < 2; ++k) {
      cl = zolt_make_or(e, cl, b.lit(n));
    }
    b.p.assertions.push_back(cl);
  }
  b.pick_assumptions(n, 3);
  return b.p;
}

// Random Boolean circuits over and, or, not, iff and if-then-else, shared
// subformulas included.
inline Problem gen_circuit(zolt_env e, uint32_t seed, const std::string& prefix, unsigned scale = 1) {
  Builder b(e, seed, prefix);
  unsigned n = 4 + b.pick(6);
  std::vector<zolt_term> pool;
  for (unsigned i = 0; i < n; ++i) {
    pool.push_back(b.var(i));
  }
  unsigned gates = (10 + b.pick(20)) * scale;
  for (unsigned g = 0; g < gates; ++g) {
    zolt_term x = pool[b.pick(static_cast<unsigned>(pool.size()))];
    zolt_term y = pool[b.pick(static_cast<unsigned>(pool.size()))];
    zolt_term z = pool[b.pick(static_cast<unsigned>(pool.size()))];
    switch (b.pick(5)) {
      case 0:
        pool.push_back(zolt_make_and(e, x, y));
        break;
      case 1:
        pool.push_back(zolt_make_or(e, x, y));
        break;
      case 2:
        pool.push_back(zolt_make_not(e, x));
        break;
      case 3:
        pool.push_back(zolt_make_iff(e, x, y));
        break;
      default:
        // if-then-else over formulas, spelt out.
        pool.push_back(zolt_make_or(e, zolt_make_and(e, x, y), zolt_make_and(e, zolt_make_not(e, x), z)));
        break;
    }
  }
  unsigned k = 1 + b.pick(4);
  for (unsigned i = 0; i < k; ++i) {
    b.p.assertions.push_back(pool[pool.size() - 1 - b.pick(std::min<unsigned>(8, gates))]);
  }
  b.pick_assumptions(n, 2);
  return b.p;
}

// Pigeons into holes, one pigeon too many or just enough: unsat or sat
// with a structure random problems rarely have.
inline Problem gen_pigeon(zolt_env e, uint32_t seed, const std::string& prefix, unsigned scale = 1) {
  Builder b(e, seed, prefix);
  unsigned holes = 2 + b.pick(3) + (scale > 1 ? scale + 1 : 0);
  unsigned pigeons = holes + b.pick(2);
  auto x = [&](unsigned p, unsigned h) { return b.var(p * holes + h); };
  for (unsigned p = 0; p < pigeons; ++p) {
    zolt_term cl = x(p, 0);
    for (unsigned h = 1; h < holes; ++h) {
      cl = zolt_make_or(e, cl, x(p, h));
    }
    b.p.assertions.push_back(cl);
  }
  for (unsigned h = 0; h < holes; ++h) {
    for (unsigned p = 0; p < pigeons; ++p) {
      for (unsigned q = p + 1; q < pigeons; ++q) {
        b.p.assertions.push_back(zolt_make_not(e, zolt_make_and(e, x(p, h), x(q, h))));
      }
    }
  }
  b.pick_assumptions(pigeons * holes, 2);
  return b.p;
}

struct Family {
  const char* name;
  std::function<Problem(zolt_env, uint32_t, const std::string&, unsigned)> gen;
};

inline std::vector<Family> families() { return {{"cnf3", gen_cnf3}, {"circuit", gen_circuit}, {"pigeon", gen_pigeon}}; }

// The SMT-LIB 2 text of a term, through the solver's own printer.
inline std::string smtlib(zolt_env e, zolt_term t) {
  std::ostringstream out;
  zolt::SmtLib2TermPrinter printer(zolt::flat::tmgr(e), nullptr);
  printer.print_atom(out, zolt::flat::T(t), true);
  return out.str();
}

inline std::string declarations(const Problem& p) {
  std::string s;
  for (const std::string& n : p.names) {
    s.append("(declare-const ").append(n).append(" Bool)\n");
  }
  return s;
}

inline std::string assertions(zolt_env e, const std::vector<zolt_term>& ts) {
  std::string s;
  for (zolt_term t : ts) {
    s.append("(assert ").append(smtlib(e, t)).append(")\n");
  }
  return s;
}

}  // namespace smt_diff

#endif
