// Congruence closure benchmark: merges per second on chain and diamond
// families of equalities (each over terms f(x) so that every merge also
// finds congruences), undone by a backtrack after every round, and the cost
// of explaining the diamond's conflict.
//
//   build/bench/bench/bench_smt_euf [--benchmark_min_time=0.5]

#include "smt/theory/euf/eufsolver.h"
#include "smt/terms/termmanager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Allocations through operator new, to show that a warm closure merges
// without any (the pools and the undo stack take their memory from malloc
// in chunks, and only while they grow).
std::atomic<uint64_t> allocations{0};

}  // namespace

// GCC pairs the free below with the malloc above only by name.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using zolt::Term_;
using zolt::euf::Solver;

struct Family {
  zolt::TermManager m;
  const zolt::Type* U = m.get_type_universe()->make_type("U");
  const zolt::Symbol* f = m.make_symbol("f", m.get_function_type({U}, U));
  std::vector<const Term_*> told;
  std::vector<const Term_*> pushed;  // equalities asserted true, in order
  const Term_* diseq = nullptr;      // asserted false first, when set

  const Term_* var(const std::string& name) {
    const Term_* x = m.make_constant(m.make_symbol(name, U));
    told.push_back(m.make_term(f, {x}));
    return x;
  }
  void eq(const Term_* a, const Term_* b) {
    pushed.push_back(m.make_equal(a, b));
    told.push_back(pushed.back());
  }
};

// x0 = x1, x1 = x2, ..., x(n-1) = xn.
void chain(Family& fam, int n) {
  std::vector<const Term_*> x;
  for (int i = 0; i <= n; ++i) {
    x.push_back(fam.var(std::string("x").append(std::to_string(i))));
  }
  for (int i = 0; i < n; ++i) {
    fam.eq(x[i], x[i + 1]);
  }
}

// x_i = y_i, y_i = x_(i+1), x_i = z_i, z_i = x_(i+1) for every diamond i,
// with x_0 != x_n asserted first: the last merge is a conflict.
void diamond(Family& fam, int n) {
  std::vector<const Term_*> x, y, z;
  for (int i = 0; i <= n; ++i) {
    x.push_back(fam.var(std::string("x").append(std::to_string(i))));
    y.push_back(fam.var(std::string("y").append(std::to_string(i))));
    z.push_back(fam.var(std::string("z").append(std::to_string(i))));
  }
  fam.diseq = fam.m.make_equal(x[0], x[n]);
  fam.told.push_back(fam.diseq);
  for (int i = 0; i < n; ++i) {
    fam.eq(x[i], y[i]);
    fam.eq(y[i], x[i + 1]);
    fam.eq(x[i], z[i]);
    fam.eq(z[i], x[i + 1]);
  }
}

void run_rounds(benchmark::State& st, Family& fam) {
  Solver s(&fam.m);
  s.proofs_enabled = st.range(1) != 0;
  for (const Term_* t : fam.told) {
    s.tell_atom(t);
  }
  auto round = [&]() {
    s.push_checkpoint();
    if (fam.diseq) {
      s.push_constraint(fam.diseq, false);
    }
    for (const Term_* e : fam.pushed) {
      s.push_constraint(e, true);
    }
    s.backtrack(1);
  };
  round();  // warm-up: the pools and tables reach their size
  uint64_t merges = s.stats.merges;
  uint64_t allocs = allocations.load();
  for (auto _ : st) {
    round();
  }
  st.counters["merges"] = benchmark::Counter(static_cast<double>(s.stats.merges - merges), benchmark::Counter::kIsRate);
  st.counters["allocs/round"] = static_cast<double>(allocations.load() - allocs) / static_cast<double>(st.iterations());
}

void BM_Chain(benchmark::State& st) {
  Family fam;
  chain(fam, static_cast<int>(st.range(0)));
  run_rounds(st, fam);
}

void BM_Diamond(benchmark::State& st) {
  Family fam;
  diamond(fam, static_cast<int>(st.range(0)));
  run_rounds(st, fam);
}

// get_conflict on the diamond: one explanation through every diamond.
void BM_DiamondExplain(benchmark::State& st) {
  Family fam;
  diamond(fam, static_cast<int>(st.range(0)));
  Solver s(&fam.m);
  s.proofs_enabled = st.range(1) != 0;
  for (const Term_* t : fam.told) {
    s.tell_atom(t);
  }
  s.push_constraint(fam.diseq, false);
  for (const Term_* e : fam.pushed) {
    s.push_constraint(e, true);
  }
  if (s.check()) {
    st.SkipWithError("the diamond is not a conflict");
    return;
  }
  std::vector<const Term_*> lits;
  for (auto _ : st) {
    lits.clear();
    bool nf = false;
    zolt::proof::release(s.get_conflict(lits, nf));
    benchmark::DoNotOptimize(lits.data());
  }
  st.counters["atoms"] = static_cast<double>(lits.size());
}

BENCHMARK(BM_Chain)->Args({1000, 0})->Args({10000, 0})->Args({10000, 1});
BENCHMARK(BM_Diamond)->Args({1000, 0})->Args({10000, 0})->Args({10000, 1});
BENCHMARK(BM_DiamondExplain)->Args({1000, 0})->Args({1000, 1});

}  // namespace

BENCHMARK_MAIN();
