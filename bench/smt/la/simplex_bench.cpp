// Simplex benchmark: pivots per second on random dense problems. Each run
// tells m rows over n problem variables (every coefficient a small nonzero
// integer), bounds every variable and every row in a box around a random
// point, so that the problem is feasible, and checks; only the check is
// timed.
//
//   build/bench-la/bench/bench_smt_la [--benchmark_min_time=0.5]

#include "smt/la/simplex.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using zolt::QNumber;
using zolt::la::DNumber;
using zolt::la::Equation;
using zolt::la::Solver;

void BM_DenseFeasible(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    std::mt19937 rng(12345);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int64_t pivots = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Solver s(false, 0);
        std::vector<long> point(static_cast<std::size_t>(n + m + 1));
        for (int v = 1; v <= n; ++v) {
            point[static_cast<std::size_t>(v)] = pick(-20, 20);
        }
        int id = 1;
        for (int r = 0; r < m; ++r) {
            const int slack = n + 1 + r;
            Equation e;
            long value = 0;
            for (int v = 1; v <= n; ++v) {
                int c = pick(1, 5) * (pick(0, 1) ? 1 : -1);
                e.add_var(QNumber(static_cast<long>(c)), v);
                value += c * point[static_cast<std::size_t>(v)];
            }
            e.add_var(QNumber(-1L), slack);
            e.change_basic_var(slack);
            point[static_cast<std::size_t>(slack)] = value;
            s.tell_equation(id++, e);
        }
        std::vector<int> cons;
        for (int v = 1; v <= n + m; ++v) {
            const long p = point[static_cast<std::size_t>(v)];
            s.tell_lower_bound(id, v, DNumber(QNumber(p - pick(0, 3)), 0));
            cons.push_back(id++);
            s.tell_upper_bound(id, v, DNumber(QNumber(p + pick(0, 3)), 0));
            cons.push_back(id++);
        }
        for (int c : cons) {
            s.push_constraint(c);
        }
        state.ResumeTiming();
        if (!s.check(true)) {
            state.SkipWithError("a feasible problem was found infeasible");
            break;
        }
        pivots += s.pivot_count_;
    }
    state.counters["pivots/s"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kIsRate);
    state.counters["pivots/check"] =
        benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_DenseFeasible)->Args({10, 10})->Args({20, 20})->Args({40, 40})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
