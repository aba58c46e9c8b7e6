// Job-shop QF_IDL benchmark: j jobs of m operations, each on its own machine
// in a random order with a random duration; integer start times, the job
// order as difference bounds, every two operations of one machine ordered
// one way or the other (a clause of two differences), every job done by a
// makespan bound. Solved by the CDCL engine with the theory manager and the
// LA theory solver, with or without a difference-logic solver installed, and
// by z3 on the same text under logic ALL, since the printer writes the
// differences as sums with a factor -1 (processor time, best of three,
// start-up taken off). Reported: solves per second and the ratio of our time to z3's.
//
//   bench/smt/theory/dl/run.sh build/bench-dl/bench/bench_smt_dl_jobshop [--benchmark_min_time=1]

#include "../clause_problem_bench.h"
#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/theory/la/lasolverinterface.h"
#include "smt/terms/termmanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using zolt::Term_;
using zolt::TermManager;

struct JobShop {
  TermManager m;
  std::vector<theory_bench::Clause> clauses;

  // a - b >= k as not (a - b <= k - 1).
  std::pair<const Term_*, bool> diff_ge(const Term_* a, const Term_* b, int k) {
    const Term_* d = m.make_plus(a, m.make_times(m.make_number(-1), b));
    return {m.make_leq(d, m.make_number(k - 1)), false};
  }
};

// The makespan bound is the sum of the longest job and half the rest of
// the machine load: tight enough that the search has to order operations.
void job_shop(JobShop& p, int jobs, int machines, unsigned seed, int slack_percent) {
  std::mt19937 rng(seed);
  std::vector<std::vector<const Term_*>> start(static_cast<std::size_t>(jobs));
  std::vector<std::vector<int>> dur(static_cast<std::size_t>(jobs));
  std::vector<std::vector<int>> machine(static_cast<std::size_t>(jobs));
  std::vector<int> load(static_cast<std::size_t>(machines), 0);
  int longest = 0;
  for (int j = 0; j < jobs; ++j) {
    std::vector<int> order(static_cast<std::size_t>(machines));
    for (int k = 0; k < machines; ++k) {
      order[k] = k;
    }
    std::shuffle(order.begin(), order.end(), rng);
    int total = 0;
    for (int k = 0; k < machines; ++k) {
      start[j].push_back(p.m.make_constant(p.m.make_symbol(
          std::string("s_").append(std::to_string(j)).append("_").append(std::to_string(k)), p.m.get_int_type())));
      dur[j].push_back(1 + static_cast<int>(rng() % 9));
      machine[j].push_back(order[k]);
      load[order[k]] += dur[j][k];
      total += dur[j][k];
    }
    longest = std::max(longest, total);
  }
  int busiest = 0;
  for (int l : load) {
    busiest = std::max(busiest, l);
  }
  const int makespan = std::max(longest, busiest) * slack_percent / 100;
  const Term_* zero = p.m.make_number(0);
  for (int j = 0; j < jobs; ++j) {
    p.clauses.push_back({{p.m.make_leq(zero, start[j][0]), true}});
    for (int k = 0; k + 1 < machines; ++k) {
      p.clauses.push_back({p.diff_ge(start[j][k + 1], start[j][k], dur[j][k])});
    }
    p.clauses.push_back(
        {{p.m.make_leq(start[j][machines - 1], p.m.make_number(makespan - dur[j][machines - 1])), true}});
  }
  for (int a = 0; a < jobs; ++a) {
    for (int b = a + 1; b < jobs; ++b) {
      for (int ka = 0; ka < machines; ++ka) {
        for (int kb = 0; kb < machines; ++kb) {
          if (machine[a][ka] == machine[b][kb]) {
            p.clauses.push_back(
                {p.diff_ge(start[b][kb], start[a][ka], dur[a][ka]), p.diff_ge(start[a][ka], start[b][kb], dur[b][kb])});
          }
        }
      }
    }
  }
}

bool solve_job_shop(JobShop& p, bool with_dl, uint64_t* dl_conflicts) {
  zolt::Configuration cfg;
  zolt::DpllSolver engine(&cfg.dpll, &p.m);
  zolt::TheoryManager tm(&cfg.theory, &p.m, &engine);
  engine.set_theory_manager(&tm);
  zolt::dl::Solver* dl = nullptr;
  if (with_dl) {
    dl = dynamic_cast<zolt::LaSolverInterface*>(tm.solver(zolt::TheoryManager::LA))->install_dl_solver();
  }
  theory_bench::add_clauses(engine, p.clauses);
  const bool sat = engine.solve();
  if (dl) {
    *dl_conflicts = dl->graph().conflicts_;
  }
  return sat;
}

void BM_JobShop(benchmark::State& st) {
  const int jobs = static_cast<int>(st.range(0));
  const int machines = static_cast<int>(st.range(1));
  const int slack = static_cast<int>(st.range(2));
  const bool with_dl = st.range(3) != 0;
  const unsigned seed = 31u * static_cast<unsigned>(jobs) + static_cast<unsigned>(machines);
  bool sat = false;
  uint64_t dl_conflicts = 0;
  const double t0 = theory_bench::thread_cpu_seconds();
  for (auto _ : st) {
    JobShop p;
    job_shop(p, jobs, machines, seed, slack);
    sat = solve_job_shop(p, with_dl, &dl_conflicts);
    benchmark::DoNotOptimize(sat);
  }
  const double ours = (theory_bench::thread_cpu_seconds() - t0) / static_cast<double>(st.iterations());
  st.counters["checks_per_s"] = ours > 0 ? 1.0 / ours : 0;
  st.counters["dl_conflicts"] = static_cast<double>(dl_conflicts);
  JobShop p;
  job_shop(p, jobs, machines, seed, slack);
  if (theory_bench::report_z3(st, theory_bench::clauses_smtlib(p.m, p.clauses, "ALL"), sat, ours)) {
    st.counters["clauses"] = static_cast<double>(p.clauses.size());
  }
}

}  // namespace

// (jobs, machines, makespan in percent of the lower bound, graph on).
BENCHMARK(BM_JobShop)
    ->Args({4, 3, 150, 0})
    ->Args({4, 3, 150, 1})
    ->Args({5, 4, 150, 0})
    ->Args({5, 4, 150, 1})
    ->Args({6, 5, 150, 0})
    ->Args({6, 5, 150, 1})
    ->Args({5, 4, 120, 0})
    ->Args({5, 4, 120, 1})
    ->Args({6, 5, 120, 0})
    ->Args({6, 5, 120, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
