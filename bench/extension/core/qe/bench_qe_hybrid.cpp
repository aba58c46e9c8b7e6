// The hybrid engine's array walk with backjumping against the SMT engine's
// all-SMT projection and z3's qe tactic, on growing conjunctions: n parts,
// each a boolean of b0..b7 (or its negation) or a linear constraint over
// the reals x, y, z, with the reals quantified and the booleans kept. z3
// eliminates the same formulas, written as SMT-LIB 2, in one child process
// (start-up taken off). Counters: CPU milliseconds of each and the ratios
// of the walk to the other two.
//
//   bench/extension/core/qe/run.sh [bench-binary] --benchmark_filter=BM_QeHybrid

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../../../smt/theory/clause_problem_bench.h"
#include "checker/core/dd/dd.h"
#include "extension/core/qe/qe.h"
#include "qe_bench.h"

namespace {

using qe_bench::QeEnv;
using qe_bench::smt;

constexpr int kBools = 8;

// Appended, not joined: GCC 12 warns falsely on joins of short literals.
std::string bool_name(int i) {
  std::string name("b");
  name.append(std::to_string(i));
  return name;
}

// The model of the conjunctions: the reals and the booleans.
std::string conjunction_model() {
  std::string model = "MODULE main\nVAR x : real; y : real; z : real;";
  for (int i = 0; i < kBools; ++i) model.append(" ").append(bool_name(i)).append(" : boolean;");
  return model.append("\n");
}

std::vector<node_ptr> conjunctions(QeEnv& q, int parts, int count) {
  std::mt19937 rng(2680 + parts);
  const char* reals[] = {"x", "y", "z"};
  auto linear = [&]() {
    node_ptr s = q.num(static_cast<int>(rng() % 7) - 3);
    for (const char* v : reals) {
      const int c = static_cast<int>(rng() % 5) - 2;
      if (c != 0) s = q.op(PLUS, s, q.op(TIMES, q.num(c), q.var(v)));
    }
    const int kinds[] = {LT, LE, GT, GE};
    return q.op(kinds[rng() % 4], s, q.num(0));
  };
  auto boolean = [&]() {
    const std::string name = bool_name(static_cast<int>(rng() % kBools));
    node_ptr v = q.var(name.c_str());
    return rng() % 2 ? v : q.op(NOT, v);
  };
  std::vector<node_ptr> out;
  for (int i = 0; i < count; ++i) {
    node_ptr f = Nil;
    for (int p = 0; p < parts; ++p) {
      node_ptr part = q.op(OR, boolean(), linear());
      f = f == Nil ? part : q.op(AND, f, part);
    }
    out.push_back(f);
  }
  return out;
}

void BM_QeHybrid(benchmark::State& st) {
  const std::string model = conjunction_model();
  QeEnv q(model.c_str());
  if (!q.ok) {
    st.SkipWithError("the model did not build");
    return;
  }
  const std::vector<node_ptr> formulas = conjunctions(q, static_cast<int>(st.range(0)), 10);
  Set_t kept = Set_MakeEmpty();
  for (int i = 0; i < kBools; ++i) kept = Set_AddMember(kept, q.var(bool_name(i).c_str()));
  QeOpts hybrid{};
  Qe_get_default(&hybrid, MarvoEnv_get_opts_handler(q.env));
  hybrid.engine = QE_ENGINE_HYBRID;
  hybrid.hybrid.partitioning = true;
  hybrid.hybrid.backjumping = true;
  QeOpts allsmt = hybrid;
  allsmt.engine = QE_ENGINE_ZOLT;
  DDMgr_ptr dd = BddEnc_get_dd_manager(MarvoEnv_get_bdd_enc(q.env));
  int failed = 0;
  int disagreed = 0;
  double walk = 0;
  double smt_time = 0;
  auto run = [&](const QeOpts& o, std::vector<bdd_handle>* out) {
    const double t0 = theory_bench::thread_cpu_seconds();
    for (node_ptr f : formulas) {
      bdd_handle r = nullptr;
      if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(q.env), [&] { r = Qe_allsmt(q.env, kept, f, o); })) ++failed;
      out->push_back(r);
    }
    return theory_bench::thread_cpu_seconds() - t0;
  };
  for (auto _ : st) {
    std::vector<bdd_handle> by_walk;
    std::vector<bdd_handle> by_smt;
    walk = run(hybrid, &by_walk);
    smt_time = run(allsmt, &by_smt);
    for (std::size_t i = 0; i < by_walk.size(); ++i) {
      disagreed += by_walk[i] != by_smt[i];
      if (by_walk[i] != nullptr) bdd_free(dd, by_walk[i]);
      if (by_smt[i] != nullptr) bdd_free(dd, by_smt[i]);
    }
  }
  Set_ReleaseSet(kept);
  std::string script;
  for (int i = 0; i < kBools; ++i) script.append("(declare-const ").append(bool_name(i)).append(" Bool)\n");
  for (node_ptr f : formulas) {
    script += "(push)\n(assert (exists ((x Real) (y Real) (z Real)) " + smt(f) + "))\n(apply qe)\n(pop)\n";
  }
  const double z3 = theory_bench::peer_seconds("/usr/bin/z3 -smt2", script, nullptr) - theory_bench::z3_startup();
  st.counters["walk_ms"] = walk * 1e3;
  st.counters["allsmt_ms"] = smt_time * 1e3;
  st.counters["z3_ms"] = z3 * 1e3;
  st.counters["failed"] = failed;
  st.counters["disagreed"] = disagreed;
  if (smt_time > 0) st.counters["walk/allsmt"] = walk / smt_time;
  if (z3 > 0) st.counters["walk/z3"] = walk / z3;
}

BENCHMARK(BM_QeHybrid)
    ->ArgName("parts")
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The structural engine's low-level recursion (letters "ACEGLP": clusters,
// inlining, the SMT core's Loos-Weispfenning elimination) against that
// elimination called on the whole formula and z3's qe, on the same
// conjunctions with the reals quantified. Counters as above.
void BM_QeStructural(benchmark::State& st) {
  const std::string model = conjunction_model();
  QeEnv q(model.c_str());
  if (!q.ok) {
    st.SkipWithError("the model did not build");
    return;
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(q.env);
  std::vector<node_ptr> formulas;
  for (node_ptr f : conjunctions(q, static_cast<int>(st.range(0)), 10)) {
    node_ptr vars =
        NodeMgr_cons(nodes, q.var("x"), NodeMgr_cons(nodes, q.var("y"), NodeMgr_cons(nodes, q.var("z"), Nil)));
    formulas.push_back(q.op(EXIST, vars, f));
  }
  QeOpts structural{};
  Qe_get_default(&structural, MarvoEnv_get_opts_handler(q.env));
  structural.engine = QE_ENGINE_STRUCTURAL;
  Qe_Structural_read_opts(&structural.structural, "ACEGLP");
  QeOpts lw = structural;
  lw.engine = QE_ENGINE_ZOLT;
  lw.zolt = structural.structural.zolt;
  int failed = 0;
  auto run = [&](const QeOpts& o) {
    const double t0 = theory_bench::thread_cpu_seconds();
    for (node_ptr f : formulas) {
      node_ptr r = Nil;
      if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(q.env), [&] { r = Qe_quantifier_elimination(q.env, f, o); }) ||
          r == Nil) {
        ++failed;
      }
    }
    return theory_bench::thread_cpu_seconds() - t0;
  };
  double ours = 0;
  double smt_time = 0;
  for (auto _ : st) {
    ours = run(structural);
    smt_time = run(lw);
  }
  std::string script;
  for (int i = 0; i < kBools; ++i) script.append("(declare-const ").append(bool_name(i)).append(" Bool)\n");
  for (node_ptr f : formulas) {
    script += "(push)\n(assert (exists ((x Real) (y Real) (z Real)) " + smt(cdr(f)) + "))\n(apply qe)\n(pop)\n";
  }
  const double z3 = theory_bench::peer_seconds("/usr/bin/z3 -smt2", script, nullptr) - theory_bench::z3_startup();
  st.counters["structural_ms"] = ours * 1e3;
  st.counters["lw_ms"] = smt_time * 1e3;
  st.counters["z3_ms"] = z3 * 1e3;
  st.counters["failed"] = failed;
  if (smt_time > 0) st.counters["structural/lw"] = ours / smt_time;
  if (z3 > 0) st.counters["structural/z3"] = ours / z3;
}

BENCHMARK(BM_QeStructural)
    ->ArgName("parts")
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
