// SBMC against all-loops LTL BMC on a counter family: x counts modulo 64,
// so no lasso closes within the bounds tried and every bound is
// unsatisfiable. For each bound k (10 to 60) and each engine, one check of
// that bound alone is timed (reading the model and the BMC set-up are not),
// and the BE vertices of its problem (path AND tableau of the negated
// property) are counted. Properties: G (x = 5 -> O x = 0), with a past
// operator, and G F x = 0.
#include <benchmark/benchmark.h>

#include <string>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/compile/compile.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/rbc/rbc.h"

#include "../model_env_bench.h"

namespace {

const char* const kCounter =
    "MODULE main\nVAR x : 0..63;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 64;\n"
    "LTLSPEC G (x = 5 -> O x = 0)\nLTLSPEC G F x = 0\n";

struct CounterModel : BenchModelEnv {
  CounterModel() : BenchModelEnv(kCounter, TRANS_TYPE_MONOLITHIC) {
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    Bmc_Pkg_bmc_setup(env, true);
  }
  ~CounterModel() {
    Bmc_Quit(env);
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
  // The n-th property, flattened, as an unchecked LTL property.
  Prop_ptr property(int n) {
    node_ptr l = FlatHierarchy_get_ltlspec(fh);
    for (int i = 0; i < n; ++i) l = cdr(l);
    node_ptr core = Compile_FlattenSexp(symb_table(), car(car(l)), Nil);
    Prop_ptr p = Prop_create_partial(env, core, Prop_Ltl);
    Prop_set_environment_fsms(env, p);
    return p;
  }
};

int count_vertices(Be_Manager_ptr be, be_ptr f) {
  auto rbc = static_cast<RbcManager_ptr>(Be_Manager_GetSpecManager(be));
  int n = 0;
  RbcDfsFunctions fns{[](Rbc_t, void*, int) { return 0; }, [](Rbc_t, void* data, int) { ++*static_cast<int*>(data); },
                      [](Rbc_t, void*, int) {}, [](Rbc_t, void*, int) {}};
  Rbc_Dfs(static_cast<RbcEdge>(Be_Manager_Be2Spec(be, f)), &fns, &n, rbc);
  Rbc_Dfs_clean(static_cast<RbcEdge>(Be_Manager_Be2Spec(be, f)), rbc);
  return n;
}

// The problem of bound k for the property, as the engine builds it.
int problem_vertices(CounterModel& m, Prop_ptr p, int k, bool sbmc) {
  auto be_fsm = static_cast<BeFsm_ptr>(MarvoEnv_get_value(m.env, ENV_BE_FSM));
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(be_fsm));
  auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(m.env, ENV_NODE_MGR));
  if (sbmc) {
    const SbmcLoopVarGuard loop_var(m.enc, be_fsm);
    node_ptr f = sbmc_make_boolean_formula(m.enc, p);
    return count_vertices(be, Bmc_Gen_SBMCProblem(be_fsm, f, k, Bmc_Utils_GetAllLoopbacks()));
  }
  node_ptr f = Wff2Nnf(m.env, Wff_make_not(nodes, Compile_detexpr2bexpr(m.enc, Prop_get_expr_core(p))));
  return count_vertices(be, Bmc_Gen_LtlProblem(be_fsm, f, k, Bmc_Utils_GetAllLoopbacks()));
}

void run_engine(benchmark::State& state, bool sbmc) {
  const int k = static_cast<int>(state.range(0));
  const int which = static_cast<int>(state.range(1));
  int vertices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      CounterModel m;
      Prop_ptr p = m.property(which);
      state.ResumeTiming();
      if (sbmc) {
        Bmc_SBMCGenSolveLtl(m.env, p, k, Bmc_Utils_GetAllLoopbacks(), false, true, 0, nullptr);
      } else {
        Bmc_GenSolveLtl(m.env, p, k, Bmc_Utils_GetAllLoopbacks(), false, true, 0, nullptr);
      }
      state.PauseTiming();
      if (Prop_get_status(p) != Prop_Unchecked) state.SkipWithError("a counterexample where none exists");
      Prop_ptr q = m.property(which);
      vertices = problem_vertices(m, q, k, sbmc);
      Prop_destroy(q);
      Prop_destroy(p);
    }
    state.ResumeTiming();
  }
  state.counters["BE vertices"] = vertices;
}

void BM_Sbmc(benchmark::State& state) { run_engine(state, true); }
void BM_LtlBmcAllLoops(benchmark::State& state) { run_engine(state, false); }

void bounds(benchmark::internal::Benchmark* b) {
  for (int which : {0, 1}) {
    for (int k = 10; k <= 60; k += 10) b->Args({k, which});
  }
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Sbmc)->Apply(bounds);
BENCHMARK(BM_LtlBmcAllLoops)->Apply(bounds);

}  // namespace

BENCHMARK_MAIN();
