// QF_UF benchmark: the CDCL engine with the theory manager and the EUF
// solver on two families, and z3 on the same problems written as SMT-LIB 2
// (timed once per benchmark, as a child process; the time of z3 on an empty
// script is taken off). The families: eq_diamond(n), unsatisfiable, n
// diamonds (x_i = y_i & y_i = x_i+1) | (x_i = z_i & z_i = x_i+1) with
// x_0 != x_n; and random clauses of equalities over constants and one- and
// two-place functions, with a predicate (fixed seeds, sizes near the
// satisfiability threshold). The second argument is theory.euf.dyn_ack.
//
//   build/bench-theory-euf/bench/bench_smt_theory_euf [--benchmark_min_time=1]

#include "../clause_problem_bench.h"
#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zolt::Term_;
using zolt::TermManager;

struct Problem {
  TermManager m;
  const zolt::Type* U = m.get_type_universe()->make_type("U");
  std::vector<std::vector<std::pair<const Term_*, bool>>> clauses;

  const Term_* cnst(const std::string& n) { return m.make_constant(m.make_symbol(n, U)); }
  const zolt::Symbol* fn(const char* n, std::size_t arity, const zolt::Type* result) {
    std::vector<const zolt::Type*> args(arity, U);
    return m.make_symbol(n, m.get_function_type(args, result));
  }
};

void diamond(Problem& p, int n) {
  std::vector<const Term_*> x;
  for (int i = 0; i <= n; ++i) {
    x.push_back(p.cnst(std::string("x").append(std::to_string(i))));
  }
  for (int i = 0; i < n; ++i) {
    const Term_* y = p.cnst(std::string("y").append(std::to_string(i)));
    const Term_* z = p.cnst(std::string("z").append(std::to_string(i)));
    // (a & b) | (c & d) as four clauses.
    const Term_* a = p.m.make_equal(x[i], y);
    const Term_* b = p.m.make_equal(y, x[i + 1]);
    const Term_* c = p.m.make_equal(x[i], z);
    const Term_* d = p.m.make_equal(z, x[i + 1]);
    p.clauses.push_back({{a, true}, {c, true}});
    p.clauses.push_back({{a, true}, {d, true}});
    p.clauses.push_back({{b, true}, {c, true}});
    p.clauses.push_back({{b, true}, {d, true}});
  }
  p.clauses.push_back({{p.m.make_equal(x[0], x[n]), false}});
}

void random_uf(Problem& p, int n, unsigned seed) {
  std::mt19937 rng(seed);
  const zolt::Symbol* f = p.fn("f", 1, p.U);
  const zolt::Symbol* g = p.fn("g", 2, p.U);
  const zolt::Symbol* pr = p.fn("p", 1, p.m.get_bool_type());
  std::vector<const Term_*> terms;
  for (int i = 0; i < n; ++i) {
    terms.push_back(p.cnst(std::string("c").append(std::to_string(i))));
  }
  for (int i = 0; i < n; ++i) {
    terms.push_back(rng() % 2 ? p.m.make_term(f, {terms[rng() % terms.size()]})
                              : p.m.make_term(g, {terms[rng() % terms.size()], terms[rng() % terms.size()]}));
  }
  auto atom = [&]() -> const Term_* {
    for (;;) {
      const Term_* a = nullptr;
      if (rng() % 5) {
        const Term_* lhs = terms[rng() % terms.size()];  // drawn before the right side
        a = p.m.make_equal(lhs, terms[rng() % terms.size()]);
      } else {
        a = p.m.make_term(pr, {terms[rng() % terms.size()]});
      }
      if (a != p.m.get_true_term() && a != p.m.get_false_term()) {
        return a;
      }
    }
  };
  const int nclauses = 5 * n;
  for (int i = 0; i < nclauses; ++i) {
    std::vector<std::pair<const Term_*, bool>> c;
    for (int j = 0; j < 3; ++j) {
      c.push_back({atom(), rng() % 2 == 0});
    }
    p.clauses.push_back(c);
  }
}

void build(Problem& p, int family, int n) {
  if (family == 0) {
    diamond(p, n);
  } else {
    random_uf(p, n, 96u + static_cast<unsigned>(n));
  }
}

void BM_QfUf(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  const int dyn_ack = static_cast<int>(st.range(2));
  theory_bench::run_family<Problem>(
      st, [&](Problem& p) { build(p, family, n); }, [&](zolt::Configuration& cfg) { cfg.theory.euf.dyn_ack = dyn_ack; },
      "QF_UF");
}

}  // namespace

// (family, size, dyn_ack): family 0 the diamonds, 1 random clauses.
BENCHMARK(BM_QfUf)
    ->Args({0, 8, 0})
    ->Args({0, 12, 0})
    ->Args({0, 14, 0})
    ->Args({0, 14, 2})
    ->Args({1, 50, 0})
    ->Args({1, 100, 0})
    ->Args({1, 100, 1})
    ->Args({1, 100, 2})
    ->Args({1, 200, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
