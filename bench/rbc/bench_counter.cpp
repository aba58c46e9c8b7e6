// CNF conversion of a 100-step unrolled n-bit counter (initial state zero,
// each step adds one, the last state all ones), by both algorithms:
// vertices of the circuit, clauses per vertex and conversions per second.
#include <benchmark/benchmark.h>

#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/rbc/rbc.h"

namespace {

constexpr int kSteps = 100;

struct Env {
  MarvoEnv_ptr env;
  Env() {
    env = MarvoEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
  }
  ~Env() {
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    MarvoEnv_destroy(env);
  }
};

// The transition over current bits 0..n-1 and next bits n..2n-1, shifted
// to every step as bounded model checking unrolls a model.
RbcEdge counter(RbcManager_ptr m, int n) {
  RbcEdge trans = Rbc_GetOne(m);
  RbcEdge carry = Rbc_GetOne(m);
  for (int i = 0; i < n; i++) {
    RbcEdge s = Rbc_GetIthVar(m, i);
    RbcEdge next = Rbc_MakeXor(m, s, carry, 0);
    trans = Rbc_MakeAnd(m, trans, Rbc_MakeIff(m, Rbc_GetIthVar(m, n + i), next, 0), 0);
    carry = Rbc_MakeAnd(m, s, carry, 0);
  }
  RbcEdge f = Rbc_GetOne(m);
  for (int i = 0; i < n; i++) f = Rbc_MakeAnd(m, f, Rbc_MakeNot(m, Rbc_GetIthVar(m, i)), 0);
  for (int t = 0; t < kSteps; t++) f = Rbc_MakeAnd(m, f, t == 0 ? trans : Rbc_Shift(m, trans, t * n), 0);
  for (int i = 0; i < n; i++) f = Rbc_MakeAnd(m, f, Rbc_GetIthVar(m, kSteps * n + i), 0);
  return f;
}

int vertices(RbcManager_ptr m, RbcEdge f) {
  int count = 0;
  RbcDfsFunctions fns = {[](Rbc_t, void*, int) { return 0; }, [](Rbc_t, void*, int) {}, [](Rbc_t, void*, int) {},
                         [](Rbc_t, void* d, int) { ++*static_cast<int*>(d); }};
  Rbc_Dfs_do_only_last(f, &fns, &count, m);
  return count;
}

void BM_CounterToCnf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int algorithm = static_cast<int>(state.range(1));
  Env e;
  Be_Manager_ptr be = Be_RbcManager_Create(e.env, (kSteps + 1) * n);
  auto m = static_cast<RbcManager_ptr>(Be_Manager_GetSpecManager(be));
  RbcEdge f = counter(m, n);
  const int nv = vertices(m, f);
  int clauses = 0;
  for (auto _ : state) {
    Be_RbcManager_Reset(be);  // every conversion numbers the gates afresh
    Be_Cnf_ptr cnf = Be_ConvertToCnf(be, reinterpret_cast<be_ptr>(f), 1, algorithm);
    clauses = Be_Cnf_GetClausesNumber(cnf);
    Be_Cnf_Delete(cnf);
  }
  state.SetLabel(algorithm == 1 ? "tseitin" : "sheridan");
  state.counters["vertices"] = nv;
  state.counters["clauses"] = clauses;
  state.counters["clauses/vertex"] = static_cast<double>(clauses) / nv;
  state.counters["conversions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Be_RbcManager_Delete(be);
}

BENCHMARK(BM_CounterToCnf)->ArgsProduct({{8, 16, 32}, {1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
