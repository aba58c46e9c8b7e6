// QF_LRA benchmark: the CDCL engine with the theory manager and the LA
// theory solver on two families, and z3 on the same problems written as
// SMT-LIB 2 under logic ALL, since the printer writes integral numerals
// without a decimal point (timed once per benchmark as a child process,
// best of three, less z3's time on an empty script). The families: lra_diamond(n),
// unsatisfiable, n diamonds (x_i < y_i & y_i < x_i+1) | (x_i < z_i & z_i <
// x_i+1) with x_n <= x_0; and random clauses of three linear literals over
// n real variables with small coefficients (fixed seeds). The last argument
// is theory.la.deduction_enabled.
//
//   bench/smt/theory/la/run.sh build/bench-la/bench/bench_smt_la_qflra [--benchmark_min_time=1]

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

struct LraProblem {
  TermManager m;
  std::vector<std::vector<std::pair<const Term_*, bool>>> clauses;

  const Term_* var(const std::string& n) { return m.make_constant(m.make_symbol(n, m.get_real_type())); }
  // a < b as not (b <= a).
  std::pair<const Term_*, bool> lt(const Term_* a, const Term_* b) { return {m.make_leq(b, a), false}; }
};

void lra_diamond(LraProblem& p, int n) {
  std::vector<const Term_*> x;
  for (int i = 0; i <= n; ++i) {
    x.push_back(p.var(std::string("x").append(std::to_string(i))));
  }
  for (int i = 0; i < n; ++i) {
    const Term_* y = p.var(std::string("y").append(std::to_string(i)));
    const Term_* z = p.var(std::string("z").append(std::to_string(i)));
    const auto a = p.lt(x[i], y);
    const auto b = p.lt(y, x[i + 1]);
    const auto c = p.lt(x[i], z);
    const auto d = p.lt(z, x[i + 1]);
    p.clauses.push_back({a, c});
    p.clauses.push_back({a, d});
    p.clauses.push_back({b, c});
    p.clauses.push_back({b, d});
  }
  p.clauses.push_back({{p.m.make_leq(x[n], x[0]), true}});
}

void random_lra(LraProblem& p, int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<const Term_*> x;
  for (int i = 0; i < n; ++i) {
    x.push_back(p.var(std::string("x").append(std::to_string(i))));
  }
  auto atom = [&]() -> const Term_* {
    for (;;) {
      const Term_* sum = nullptr;
      for (int k = 0; k < 3; ++k) {
        const long c = static_cast<long>(rng() % 7) - 3;
        if (c != 0) {
          const Term_* prod = p.m.make_times(p.m.make_number(static_cast<int>(c)), x[rng() % x.size()]);
          sum = sum ? p.m.make_plus(sum, prod) : prod;
        }
      }
      if (!sum) {
        continue;
      }
      const Term_* k = p.m.make_number(static_cast<int>(rng() % 11) - 5);
      const Term_* a = rng() % 6 ? p.m.make_leq(sum, k) : p.m.make_equal(sum, k);
      if (a != p.m.get_true_term() && a != p.m.get_false_term()) {
        return a;
      }
    }
  };
  const int nclauses = 4 * n;
  for (int i = 0; i < nclauses; ++i) {
    std::vector<std::pair<const Term_*, bool>> c;
    for (int j = 0; j < 3; ++j) {
      c.push_back({atom(), rng() % 2 == 0});
    }
    p.clauses.push_back(c);
  }
}

void build(LraProblem& p, int family, int n) {
  if (family == 0) {
    lra_diamond(p, n);
  } else {
    random_lra(p, n, 98u + static_cast<unsigned>(n));
  }
}

void BM_QfLra(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  const bool deduction = st.range(2) != 0;
  theory_bench::run_family<LraProblem>(
      st, [&](LraProblem& p) { build(p, family, n); },
      [&](zolt::Configuration& cfg) { cfg.theory.la.deduction_enabled = deduction; }, "ALL");
}

}  // namespace

// (family, size, deduction): family 0 the diamonds, 1 random clauses.
BENCHMARK(BM_QfLra)
    ->Args({0, 6, 1})
    ->Args({0, 10, 1})
    ->Args({0, 10, 0})
    ->Args({1, 10, 1})
    ->Args({1, 20, 1})
    ->Args({1, 40, 1})
    ->Args({1, 40, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
