// Throughput of term construction through the term manager: new terms
// (bank insertion), cache hits (the common case during solving), the same
// with the standard simplifier installed, linear atoms brought to their
// normal form by it, and wide applications.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"

namespace {

using zolt::Symbol;
using zolt::Term_;
using zolt::TermManager;
using zolt::Type;

struct Fixture {
  TermManager mgr;
  std::vector<const Term_*> leaves;
  const Symbol* f3 = nullptr;
  const Symbol* f6 = nullptr;

  explicit Fixture(int n) {
    const Type* I = mgr.get_int_type();
    for (int k = 0; k < n; ++k) {
      std::string name = std::to_string(k);
      name.insert(0, 1, 'x');
      leaves.push_back(mgr.make_constant(mgr.make_symbol(name, I)));
    }
    const Type* app = mgr.get_type_universe()->get_application_type();
    f3 = mgr.make_symbol("f3", mgr.get_type_universe()->make_type({app, I, I, I, I}));
    f6 = mgr.make_symbol("f6", mgr.get_type_universe()->make_type({app, I, I, I, I, I, I, I}));
  }

  // A layer of sums over pairs of leaves: n*n binary terms.
  int64_t sums() {
    int64_t made = 0;
    for (const Term_* a : leaves) {
      for (const Term_* b : leaves) {
        benchmark::DoNotOptimize(mgr.make_bin(mgr.get_int_plus_symbol(), a, b, "make_plus"));
        ++made;
      }
    }
    return made;
  }
};

void BM_MakeNewBinary(benchmark::State& state) {
  // Each round makes a fresh manager (a few dozen symbols and terms) and
  // then n*n new terms.
  int n = static_cast<int>(state.range(0));
  int64_t made = 0;
  for (auto _ : state) {
    Fixture fx(n);
    made += fx.sums();
  }
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_MakeNewBinary)->Arg(100)->Arg(400);

void BM_MakeCachedBinary(benchmark::State& state) {
  Fixture fx(static_cast<int>(state.range(0)));
  fx.sums();
  int64_t made = 0;
  for (auto _ : state) {
    made += fx.sums();
  }
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_MakeCachedBinary)->Arg(100)->Arg(400);

void BM_MakeCachedBinarySimplifier(benchmark::State& state) {
  Fixture fx(static_cast<int>(state.range(0)));
  zolt::StdTermSimplifier simp(&fx.mgr);
  fx.mgr.set_simplifier(&simp);
  fx.mgr.set_simplify_enabled(true);
  fx.sums();
  int64_t made = 0;
  for (auto _ : state) {
    made += fx.sums();
  }
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_MakeCachedBinarySimplifier)->Arg(100);

void BM_MakeNewBinarySimplifier(benchmark::State& state) {
  // As BM_MakeNewBinary, each sum passing through the simplifier (which
  // orders the two summands) and its normaliser.
  int n = static_cast<int>(state.range(0));
  int64_t made = 0;
  for (auto _ : state) {
    Fixture fx(n);
    zolt::StdTermSimplifier simp(&fx.mgr);
    fx.mgr.set_simplifier(&simp);
    fx.mgr.set_simplify_enabled(true);
    made += fx.sums();
    fx.mgr.set_simplifier(nullptr);
  }
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_MakeNewBinarySimplifier)->Arg(100)->Arg(400);

void BM_MakeLinearAtomsSimplifier(benchmark::State& state) {
  // 3a + 6b <= 9 over pairs of leaves: each atom builds two products, a
  // sum and the inequality, which is rewritten to a + 2b <= 3. Counted per
  // atom; after the first round every construction is a cache hit in the
  // bank but still simplified.
  Fixture fx(static_cast<int>(state.range(0)));
  zolt::StdTermSimplifier simp(&fx.mgr);
  fx.mgr.set_simplifier(&simp);
  fx.mgr.set_simplify_enabled(true);
  TermManager& m = fx.mgr;
  const Term_* three = m.make_number(3);
  const Term_* six = m.make_number(6);
  const Term_* nine = m.make_number(9);
  int64_t made = 0;
  for (auto _ : state) {
    for (const Term_* a : fx.leaves) {
      for (const Term_* b : fx.leaves) {
        const Term_* sum = m.make_plus(m.make_times(three, a), m.make_times(six, b));
        benchmark::DoNotOptimize(m.make_leq(sum, nine));
        ++made;
      }
    }
  }
  state.SetItemsProcessed(made);
  fx.mgr.set_simplifier(nullptr);
}
BENCHMARK(BM_MakeLinearAtomsSimplifier)->Arg(100);

void BM_MakeCachedWide(benchmark::State& state) {
  Fixture fx(64);
  std::vector<const Term_*> args3(3), args6(6);
  int64_t made = 0;
  for (auto _ : state) {
    for (int k = 0; k + 6 <= 64; ++k) {
      for (int j = 0; j < 6; ++j) {
        args6[j] = fx.leaves[k + j];
      }
      args3.assign(args6.begin(), args6.begin() + 3);
      benchmark::DoNotOptimize(fx.mgr.make_uninterpreted_function(fx.f3, args3));
      benchmark::DoNotOptimize(fx.mgr.make_uninterpreted_function(fx.f6, args6));
      made += 2;
    }
  }
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_MakeCachedWide);

}  // namespace

BENCHMARK_MAIN();
