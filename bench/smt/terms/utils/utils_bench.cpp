/*
 * Times the hash map, the sort and the rational numbers on their own. Inputs come from formulas, a
 * fixed seed or literal texts, so every round repeats the same work. Results go through
 * DoNotOptimize, which keeps the compiler from discarding the measured work.
 */
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"
#include "smt/terms/utils/sort.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void BM_HashMapInsertFind(benchmark::State& state) {
  const long n = state.range(0);
  for (auto _ : state) {
    zolt::hsh::HashMap<long, long> m;
    for (long k = 0; k < n; ++k) m[k * 7919] = k;
    long sum = 0;
    for (long k = 0; k < n; ++k) sum += m.find(k * 7919)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashMapInsertFind)->Arg(1000)->Arg(100000);

void BM_Sort(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<int> data(static_cast<size_t>(state.range(0)));
  for (int& x : data) x = int(rng());
  for (auto _ : state) {
    // The sort works in place, so each round needs its own unsorted copy; the copying is timed
    // too.
    std::vector<int> v = data;
    zolt::sortimpl::sort(v.data(), v.size(), [](int a, int b) { return a < b; });
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Sort)->Arg(15)->Arg(1000)->Arg(100000);

void BM_QNumberSmallArithmetic(benchmark::State& state) {
  for (auto _ : state) {
    zolt::QNumber acc;
    for (long i = 1; i < 1000; ++i) {
      acc += zolt::QNumber(1, i % 97 + 1);
      // Factors lie between 1/2 and 5/6, which keeps the sum below 5. For i = 1, (0 + 1/2) * 2/3 =
      // 1/3.
      acc *= zolt::QNumber(i % 5 + 1, i % 5 + 2);
    }
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_QNumberSmallArithmetic);

void BM_QNumberFromStr(benchmark::State& state) {
  const char* texts[] = {"12345", "-7/21", "1.5e3", "123456789012345678901234567890"};
  for (auto _ : state) {
    for (const char* t : texts) benchmark::DoNotOptimize(zolt::QNumber::from_str(t));
  }
}
BENCHMARK(BM_QNumberFromStr);

}  // namespace

BENCHMARK_MAIN();
