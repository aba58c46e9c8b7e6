// QF_LIA benchmark: the CDCL engine with the theory manager, the LA theory
// solver and its integer solver on three families, and z3 on the same
// problems written as SMT-LIB 2 (logic QF_LIA; timed once per benchmark as
// a child process, best of three, less z3's time on an empty script). The
// families (fixed seeds): knapsack(n), n items within 0..3 whose weights
// must sum to a target; lattice(n), n pairs x + 2y = a, x - 2y = b with a
// + b odd hidden among random equalities over 2n boxed variables (no
// integer solution, rationally consistent); random(n), clauses of three
// linear literals over n variables boxed within -10..10. The last argument
// is theory.la.laz_cuts_from_proofs_mode.
//
//   bench/smt/theory/laz/run.sh [bench_smt_laz_qflia-binary] [--benchmark_min_time=1]

#include "../clause_problem_bench.h"
#include "smt/terms/utils/configuration.h"
#include "smt/terms/termmanager.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using zolt::Term_;
using zolt::TermManager;

struct LiaProblem {
  TermManager m;
  std::vector<theory_bench::Clause> clauses;
  std::vector<const Term_*> x;

  void vars(int n, long lo, long hi) {
    for (int i = 0; i < n; ++i) {
      x.push_back(m.make_constant(m.make_symbol(std::string("x").append(std::to_string(i)), m.get_int_type())));
      if (lo <= hi) {
        unit(m.make_leq(m.make_number(static_cast<int>(lo)), x.back()));
        unit(m.make_leq(x.back(), m.make_number(static_cast<int>(hi))));
      }
    }
  }
  const Term_* sum(const std::vector<long>& c) {
    const Term_* s = nullptr;
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (c[i] != 0) {
        const Term_* p = m.make_times(m.make_number(static_cast<int>(c[i])), x[i]);
        s = s ? m.make_plus(s, p) : p;
      }
    }
    return s;
  }
  void unit(const Term_* a) { clauses.push_back({{a, true}}); }
  void equal(const std::vector<long>& c, long k) { unit(m.make_equal(sum(c), m.make_number(static_cast<int>(k)))); }
};

void knapsack(LiaProblem& p, int n, unsigned seed) {
  std::mt19937 rng(seed);
  p.vars(n, 0, 3);
  std::vector<long> w(static_cast<std::size_t>(n));
  long total = 0;
  for (long& c : w) {
    c = 5 + static_cast<long>(rng() % 40);
    total += 3 * c;
  }
  p.equal(w, total / 2 + static_cast<long>(rng() % 7));
}

void lattice(LiaProblem& p, int n, unsigned seed) {
  std::mt19937 rng(seed);
  const std::size_t nv = static_cast<std::size_t>(2 * n);
  p.vars(2 * n, -50, 50);
  for (std::size_t i = 0; i + 1 < nv; i += 2) {
    std::vector<long> a(nv, 0), b(nv, 0);
    a[i] = 1;
    a[i + 1] = 2;
    b[i] = 1;
    b[i + 1] = -2;
    const long s = static_cast<long>(rng() % 9);
    p.equal(a, s);
    p.equal(b, s + 1 + 2 * static_cast<long>(rng() % 3));
    // A random equality through each pair, satisfied by a rational
    // point of the pair.
    std::vector<long> r(nv, 0);
    for (long& c : r) {
      c = rng() % 3 == 0 ? static_cast<long>(rng() % 7) - 3 : 0;
    }
    r[i] = 0;
    r[i + 1] = 0;
    r[(i + 2) % nv] = 1;
    p.unit(p.m.make_leq(p.sum(r), p.m.make_number(static_cast<int>(rng() % 21) - 10)));
  }
}

void random_lia(LiaProblem& p, int n, unsigned seed) {
  std::mt19937 rng(seed);
  p.vars(n, -10, 10);
  auto atom = [&]() -> const Term_* {
    for (;;) {
      std::vector<long> c(static_cast<std::size_t>(n), 0);
      for (int k = 0; k < 3; ++k) {
        c[rng() % c.size()] += static_cast<long>(rng() % 9) - 4;
      }
      const Term_* s = p.sum(c);
      if (!s) {
        continue;
      }
      const Term_* k = p.m.make_number(static_cast<int>(rng() % 15) - 7);
      const Term_* a = rng() % 5 ? p.m.make_leq(s, k) : p.m.make_equal(s, k);
      if (a != p.m.get_true_term() && a != p.m.get_false_term()) {
        return a;
      }
    }
  };
  for (int i = 0; i < 4 * n; ++i) {
    theory_bench::Clause c;
    for (int j = 0; j < 3; ++j) {
      c.push_back({atom(), rng() % 2 == 0});
    }
    p.clauses.push_back(c);
  }
}

void build(LiaProblem& p, int family, int n) {
  const unsigned seed = 102u + static_cast<unsigned>(n);
  if (family == 0) {
    knapsack(p, n, seed);
  } else if (family == 1) {
    lattice(p, n, seed);
  } else {
    random_lia(p, n, seed);
  }
}

void BM_QfLia(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  bool sat = false;
  zolt::DpllSolver::Stats stats;
  const double t0 = theory_bench::thread_cpu_seconds();
  for (auto _ : st) {
    LiaProblem p;
    build(p, family, n);
    zolt::Configuration cfg;
    cfg.theory.la.laz_cuts_from_proofs_mode = static_cast<int>(st.range(2));
    cfg.theory.la.laz_internal_branch_and_bound = st.range(3) != 0;
    sat = theory_bench::solve_clauses(p.m, p.clauses, cfg, &stats);
    benchmark::DoNotOptimize(sat);
  }
  const double ours = (theory_bench::thread_cpu_seconds() - t0) / static_cast<double>(st.iterations());
  LiaProblem p;
  build(p, family, n);
  if (!theory_bench::report_z3(st, theory_bench::clauses_smtlib(p.m, p.clauses, "QF_LIA"), sat, ours)) {
    return;
  }
  st.counters["clauses"] = static_cast<double>(p.clauses.size());
  st.counters["conflicts"] = static_cast<double>(stats.conflicts);
  st.counters["decisions"] = static_cast<double>(stats.decisions);
  st.counters["tprops"] = static_cast<double>(stats.theory_propagations);
}

// random(n) over `count` seeds (102 + n + 1000 k for k below count, the
// first the instance of BM_QfLia), summed: one instance of the family is
// heavy-tailed in its search path, a sweep says more. z3 solves each too,
// and must agree on every answer.
void BM_QfLiaSeeds(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const int count = static_cast<int>(st.range(1));
  double ours = 0;
  double z3 = 0;
  double conflicts = 0;
  for (auto _ : st) {
    ours = 0;
    z3 = 0;
    conflicts = 0;
    for (int k = 0; k < count; ++k) {
      LiaProblem p;
      random_lia(p, n, 102u + static_cast<unsigned>(n + 1000 * k));
      zolt::Configuration cfg;
      cfg.theory.la.laz_internal_branch_and_bound = st.range(2) != 0;
      zolt::DpllSolver::Stats stats;
      const double t0 = theory_bench::thread_cpu_seconds();
      const bool sat = theory_bench::solve_clauses(p.m, p.clauses, cfg, &stats);
      ours += theory_bench::thread_cpu_seconds() - t0;
      conflicts += static_cast<double>(stats.conflicts);
      std::string answer;
      z3 += theory_bench::z3_seconds(theory_bench::clauses_smtlib(p.m, p.clauses, "QF_LIA"), &answer) -
            theory_bench::z3_startup();
      if (answer.empty() || (answer.rfind("sat", 0) == 0) != sat) {
        st.SkipWithError(std::string("z3 answered ").append(answer).c_str());
        return;
      }
    }
  }
  st.counters["ours_ms"] = ours * 1e3;
  st.counters["z3_ms"] = z3 * 1e3;
  st.counters["conflicts"] = conflicts;
  if (z3 > 0) {
    st.counters["ratio"] = ours / z3;
  }
}

}  // namespace

// (family, size, cuts-from-proofs mode, internal branch and bound): 0
// knapsack, 1 lattice, 2 random.
BENCHMARK(BM_QfLia)
    ->Args({0, 10, 3, 1})
    ->Args({0, 20, 3, 1})
    ->Args({0, 20, 0, 1})
    ->Args({0, 20, 3, 0})
    ->Args({1, 8, 3, 1})
    ->Args({1, 16, 3, 1})
    ->Args({1, 16, 0, 1})
    ->Args({2, 8, 3, 1})
    ->Args({2, 12, 3, 1})
    ->Args({2, 16, 3, 1})
    ->Args({2, 16, 0, 1})
    ->Args({2, 8, 3, 0})
    ->Args({2, 12, 3, 0})
    ->Args({2, 16, 3, 0})
    ->Unit(benchmark::kMillisecond);

// (size, seeds, internal branch and bound).
BENCHMARK(BM_QfLiaSeeds)
    ->Args({10, 12, 1})
    ->Args({10, 12, 0})
    ->Args({12, 12, 1})
    ->Args({12, 12, 0})
    ->Args({14, 8, 1})
    ->Args({14, 8, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
