// Simplex benchmark: pivots per second on random dense problems. Each run
// tells m rows over n problem variables (every coefficient a small nonzero
// integer), bounds every variable and every row in a box around a random
// point, so that the problem is feasible, and checks; only the check is
// timed. A second benchmark repeats the same pivots on a sparse problem
// whose numbers stay in the word form and counts the heap allocations per
// pivot once warm (operator new and GMP's allocator are counted).
//
//   build/bench-la/bench/bench_smt_la [--benchmark_min_time=0.5]

#include "smt/theory/la/simplex.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {
long alloc_count = 0;
}

// The replacements pair malloc with free; GCC cannot see that through the
// replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++alloc_count;
  if (void* p = std::malloc(n ? n : 1)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void* gmp_alloc(std::size_t n) {
  ++alloc_count;
  return std::malloc(n);
}
void* gmp_realloc(void* p, std::size_t, std::size_t n) {
  ++alloc_count;
  return std::realloc(p, n);
}
void gmp_free(void* p, std::size_t) { std::free(p); }

using zolt::QNumber;
using zolt::la::DNumber;
using zolt::la::Equation;
using zolt::la::Solver;

void BM_DenseFeasible(benchmark::State& state) {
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
        int c = pick(1, 5);  // the magnitude, then the sign
        c = c * (pick(0, 1) ? 1 : -1);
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
  state.counters["pivots/check"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kAvgIterations);
}

// A chain of rows r_i = x_i + x_{i+1} over 0 <= x <= 1. Rounds alternate:
// one pushes lower bounds on the rows (the rows' variables leave the basis
// for the x's), the next upper bounds of 0 on the x's (they leave it
// again), each checked and popped. The same pivots repeat, with small
// integral numbers.
void BM_SmallFormAllocations(benchmark::State& state) {
  mp_set_memory_functions(gmp_alloc, gmp_realloc, gmp_free);
  const int n = static_cast<int>(state.range(0));
  Solver s(false, 0);
  int id = 1;
  for (int i = 1; i < n; ++i) {
    Equation e;
    e.add_var(QNumber(1L), i);
    e.add_var(QNumber(1L), i + 1);
    e.add_var(QNumber(-1L), n + i);
    e.change_basic_var(n + i);
    s.tell_equation(1000 + i, e);
  }
  std::vector<int> boxes, row_bounds, zeros;
  for (int v = 1; v <= n; ++v) {
    s.tell_lower_bound(id, v, DNumber(0, 0));
    boxes.push_back(id++);
    s.tell_upper_bound(id, v, DNumber(1, 0));
    boxes.push_back(id++);
  }
  for (int i = 1; i < n; ++i) {
    s.tell_lower_bound(id, n + i, DNumber(1, 0));
    row_bounds.push_back(id++);
  }
  for (int v = 1; v <= n; ++v) {
    s.tell_upper_bound(id, v, DNumber(0, 0));
    zeros.push_back(id++);
  }
  // Lower bounds of 1 on every row and x's fixed to 0 cannot hold together,
  // so the rounds take one set at a time; the x boxes stay.
  for (int c : boxes) {
    s.push_constraint(c);
  }
  bool rows_turn = true;
  auto round = [&]() {
    const std::vector<int>& set = rows_turn ? row_bounds : zeros;
    rows_turn = !rows_turn;
    for (int c : set) {
      s.push_constraint(c);
    }
    bool ok = s.check(true);
    for (std::size_t i = 0; i < set.size(); ++i) {
      s.pop_constraint();
    }
    return ok;
  };
  for (int warm = 0; warm < 20; ++warm) {
    round();
  }
  long allocs = 0;
  int64_t pivots = 0;
  for (auto _ : state) {
    const int before_pivots = s.pivot_count_;
    const long before = alloc_count;
    if (!round()) {
      state.SkipWithError("a feasible problem was found infeasible");
      break;
    }
    allocs += alloc_count - before;
    pivots += s.pivot_count_ - before_pivots;
  }
  mp_set_memory_functions(nullptr, nullptr, nullptr);
  state.counters["pivots/s"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kIsRate);
  state.counters["pivots/round"] = benchmark::Counter(static_cast<double>(pivots), benchmark::Counter::kAvgIterations);
  state.counters["allocs/pivot"] = benchmark::Counter(pivots ? static_cast<double>(allocs) / pivots : 0.0);
}

BENCHMARK(BM_SmallFormAllocations)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DenseFeasible)->Args({10, 10})->Args({20, 20})->Args({40, 40})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
