// Quantifier elimination by the SMT engine on a generated family: n
// formulas over three real variables and a boolean, each a random
// combination of linear constraints with every real variable quantified
// (so that all three methods apply), eliminated by fm, lw and allsmt; z3's
// qe tactic eliminates the same formulas, written as SMT-LIB 2, in one
// child process (start-up taken off). Counters: our CPU milliseconds for
// the family, z3's, and their ratio.
//
//   bench/extension/core/qe/run.sh [bench_qe_zolt-binary]

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../../smt/theory/clause_problem_bench.h"
#include "extension/core/qe/qe.h"
#include "qe_bench.h"

namespace {

using qe_bench::QeEnv;
using qe_bench::smt;

std::vector<node_ptr> family(QeEnv& q, int n) {
  std::mt19937 rng(2667);
  const char* names[] = {"x", "y", "z"};
  auto linear = [&]() {
    node_ptr s = q.num(static_cast<int>(rng() % 7) - 3);
    for (const char* v : names) {
      const int c = static_cast<int>(rng() % 5) - 2;
      if (c != 0) s = q.op(PLUS, s, q.op(TIMES, q.num(c), q.var(v)));
    }
    const int kinds[] = {LT, LE, GT, GE, EQUAL};
    return q.op(kinds[rng() % 5], s, q.num(0));
  };
  std::function<node_ptr(int)> formula = [&](int depth) -> node_ptr {
    if (depth == 0) return rng() % 5 == 0 ? q.var("b") : linear();
    switch (rng() % 3) {
      case 0:
        return q.op(AND, formula(depth - 1), formula(depth - 1));
      case 1:
        return q.op(OR, formula(depth - 1), formula(depth - 1));
      default:
        return q.op(NOT, formula(depth - 1));
    }
  };
  std::vector<node_ptr> out;
  for (int i = 0; i < n; ++i) {
    node_ptr vars = NodeMgr_cons(MarvoEnv_get_node_mgr(q.env), q.var("x"),
                                 NodeMgr_cons(MarvoEnv_get_node_mgr(q.env), q.var("y"),
                                              NodeMgr_cons(MarvoEnv_get_node_mgr(q.env), q.var("z"), Nil)));
    out.push_back(q.op(EXIST, vars, formula(3)));
  }
  return out;
}

void BM_QeZolt(benchmark::State& st) {
  QeEnv q("MODULE main\nVAR x : real; y : real; z : real; b : boolean;\n");
  if (!q.ok) {
    st.SkipWithError("the model did not build");
    return;
  }
  const int method = static_cast<int>(st.range(0));
  const std::vector<node_ptr> formulas = family(q, static_cast<int>(st.range(1)));
  QeOpts opts{};
  Qe_get_default(&opts, MarvoEnv_get_opts_handler(q.env));
  opts.engine = QE_ENGINE_ZOLT;
  opts.zolt.engine = method;
  double ours = 0;
  int failed = 0;
  for (auto _ : st) {
    const double t0 = theory_bench::thread_cpu_seconds();
    for (node_ptr f : formulas) {
      node_ptr r = Nil;
      if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(q.env), [&] { r = Qe_quantifier_elimination(q.env, f, opts); }) ||
          r == Nil) {
        ++failed;
      }
    }
    ours = theory_bench::thread_cpu_seconds() - t0;
  }
  std::string script = "(declare-const b Bool)\n";
  for (node_ptr f : formulas) {
    script += "(push)\n(assert (exists ((x Real) (y Real) (z Real)) " + smt(cdr(f)) + "))\n(apply qe)\n(pop)\n";
  }
  const double z3 = theory_bench::peer_seconds("/usr/bin/z3 -smt2", script, nullptr) - theory_bench::z3_startup();
  st.counters["ours_ms"] = ours * 1e3;
  st.counters["z3_ms"] = z3 * 1e3;
  st.counters["failed"] = failed;
  if (z3 > 0) st.counters["ratio"] = ours / z3;
}

BENCHMARK(BM_QeZolt)
    ->ArgNames({"method", "n"})
    ->Args({QE_ZOLT_FM, 40})
    ->Args({QE_ZOLT_LW, 40})
    ->Args({QE_ZOLT_ALLSMT, 40})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
