// QF_AX benchmark: the CDCL engine with the theory manager, the EUF solver
// and the array solver on two unsatisfiable families, and z3 on the same
// problems written as SMT-LIB 2 (timed once per benchmark, as a child
// process; the time of z3 on an empty script is taken off). The families:
// storecomm(n), a read at j through n writes at indices all different from
// j that differs from the read of the base array; and swap(n), n swaps of
// a[i_k] and a[j_k] undone in reverse order, with the result different
// from a (extensionality). The second argument is theory.arr.mode.
//
//   build/bench-theory-arrays/bench/bench_smt_theory_arrays [--benchmark_min_time=1]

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
  const zolt::Type* A = m.get_array_type(U, U);
  std::vector<std::vector<std::pair<const Term_*, bool>>> clauses;

  const Term_* cnst(const std::string& n, const zolt::Type* t) { return m.make_constant(m.make_symbol(n, t)); }
  void unit(const Term_* a, bool v) { clauses.push_back({{a, v}}); }
};

void storecomm(Problem& p, int n) {
  const Term_* a = p.cnst("a", p.A);
  const Term_* j = p.cnst("j", p.U);
  const Term_* w = a;
  for (int k = 0; k < n; ++k) {
    const Term_* i = p.cnst(std::string("i").append(std::to_string(k)), p.U);
    w = p.m.make_array_write(w, i, p.cnst(std::string("e").append(std::to_string(k)), p.U));
    p.unit(p.m.make_equal(i, j), false);
  }
  p.unit(p.m.make_equal(p.m.make_array_read(w, j), p.m.make_array_read(a, j)), false);
}

void swaps(Problem& p, int n) {
  const Term_* a = p.cnst("a", p.A);
  std::vector<std::pair<const Term_*, const Term_*>> idx;
  for (int k = 0; k < n; ++k) {
    idx.push_back({p.cnst(std::string("i").append(std::to_string(k)), p.U),
                   p.cnst(std::string("j").append(std::to_string(k)), p.U)});
  }
  auto swap = [&](const Term_* x, const Term_* i, const Term_* j) {
    return p.m.make_array_write(p.m.make_array_write(x, i, p.m.make_array_read(x, j)), j, p.m.make_array_read(x, i));
  };
  const Term_* b = a;
  for (int k = 0; k < n; ++k) {
    b = swap(b, idx[k].first, idx[k].second);
  }
  for (int k = n; k-- > 0;) {
    b = swap(b, idx[k].first, idx[k].second);
  }
  p.unit(p.m.make_equal(a, b), false);
}

void build(Problem& p, int family, int n) {
  if (family == 0) {
    storecomm(p, n);
  } else {
    swaps(p, n);
  }
}

void BM_QfAx(benchmark::State& st) {
  const int family = static_cast<int>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  const int mode = static_cast<int>(st.range(2));
  theory_bench::run_family<Problem>(
      st, [&](Problem& p) { build(p, family, n); }, [&](zolt::Configuration& cfg) { cfg.theory.arr.mode = mode; },
      "QF_AX");
}

}  // namespace

// (family, size, theory.arr.mode): family 0 storecomm, 1 swaps.
BENCHMARK(BM_QfAx)
    ->Args({0, 10, 0})
    ->Args({0, 40, 0})
    ->Args({0, 40, 2})
    ->Args({1, 3, 0})
    ->Args({1, 6, 0})
    ->Args({1, 6, 2})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
