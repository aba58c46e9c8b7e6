// AG and G F on an n-process mutual-exclusion family (n = 4 .. 12): each
// process goes idle -> trying -> critical -> idle when the scheduler input
// selects it, enters only on its turn, and passes the turn on when selected
// outside the critical section; one justice constraint per process. The AG
// property (no two processes critical) goes through the AG-only and the
// CTL verifiers (the AG-only one also with the static order heuristics off
// and under dynamic reordering), G F s0 = critical (true under the justice constraints)
// through the BDD LTL checker, with the default options and with dynamic
// reordering switched on as the contract checks do (the manager's method,
// enabled once the model is built). Beside it the same G F through teld's
// SAT-based LTL engines, bounded model checking with all loopbacks (plain
// and incremental) up to bound K: they can only refute it, so each checks
// every bound 0..K and finds no counterexample. Each run reads and builds
// the model in a fresh environment (not timed); the peak of live BDD nodes
// is the BDD manager's over the run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bdd/bdx.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"

#include "../model_env_bench.h"
#include "mutex_model.h"

namespace {

// The family's model of n processes with its two properties, flattened.
struct Mutex : BenchModelEnv {
  node_ptr ctl = Nil;
  node_ptr ltl = Nil;

  explicit Mutex(int n, bool order_heuristics = true)
      : BenchModelEnv(mutex_model(n), TRANS_TYPE_THRESHOLD, true, order_heuristics) {
    ctl = Compile_FlattenSexp(symb_table(), car(car(FlatHierarchy_get_spec(fh))), Nil);
    ltl = Compile_FlattenSexp(symb_table(), car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
  }
  int peak() { return Bdx_ReadPeakLiveNodeCount(DDMgr_get_dd_manager(BddEnc_get_dd_manager(enc))); }
};

void print_nothing(OStream_ptr, void*) {}

McSpec spec_of(node_ptr formula, const char* kind) {
  McSpec s{};
  s.formula = formula;
  s.kind = kind;
  s.print = &print_nothing;
  return s;
}

// kind 0: AG through the AG-only verifier, 1: AG through the CTL verifier,
// 2: G F through the LTL checker, 3: the same under dynamic reordering,
// 4: AG through the AG-only verifier under dynamic reordering, 5: AG
// through the AG-only verifier with the static order heuristics off.
void run(benchmark::State& state, int kind) {
  const int n = static_cast<int>(state.range(0));
  int peak = 0;
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<Mutex>(n, kind != 5);
    const bool ltl = kind == 2 || kind == 3;
    McSpec s = spec_of(ltl ? m->ltl : m->ctl, ltl ? "LTL" : "CTL");
    if (kind == 3 || kind == 4) {
      dd_autodyn_enable(BddEnc_get_dd_manager(m->enc), get_reorder_method(OptsHandler_get_instance(m->env)));
    }
    state.ResumeTiming();
    if (kind == 0 || kind == 4 || kind == 5)
      Mc_check_ag_only_spec_on(m->env, m->fsm, SexpFsm_get_symbols_list(m->sexp), &s);
    if (kind == 1) Mc_check_ctl_spec_on(m->env, m->fsm, SexpFsm_get_symbols_list(m->sexp), &s);
    if (ltl) Ltl_check_ltl_spec_on(m->env, m->fsm, m->sexp, &s);
    state.PauseTiming();
    peak = m->peak();
    status = s.status;
    m.reset();
    state.ResumeTiming();
  }
  state.counters["peak_live_nodes"] = peak;
  state.counters["holds"] = status == 2 ? 1 : 0;
}

// The same model set up for bounded model checking.
struct MutexBmc : Mutex {
  explicit MutexBmc(int n) : Mutex(n) {
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    Bmc_Pkg_bmc_setup(env, true);
  }
  ~MutexBmc() {
    Bmc_Quit(env);
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
};

// G F s0 = critical by LTL BMC up to bound range(1), all loopbacks.
void run_bmc(benchmark::State& state, bool incremental) {
  const int n = static_cast<int>(state.range(0));
  const int bound = static_cast<int>(state.range(1));
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      MutexBmc m(n);
      Prop_ptr p = Prop_create_partial(m.env, m.ltl, Prop_Ltl);
      Prop_set_environment_fsms(m.env, p);
      state.ResumeTiming();
      if (incremental) {
        Bmc_GenSolveLtlInc(m.env, p, bound, Bmc_Utils_GetAllLoopbacks(), true);
      } else {
        Bmc_GenSolveLtl(m.env, p, bound, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      }
      state.PauseTiming();
      status = Prop_get_status(p);
      Prop_destroy(p);
    }
    state.ResumeTiming();
  }
  if (status == Prop_False) state.SkipWithError("a counterexample to a property that holds");
  state.counters["bound"] = bound;
}

void BM_AgOnly(benchmark::State& state) { run(state, 0); }
void BM_AgCtl(benchmark::State& state) { run(state, 1); }
void BM_GFLtl(benchmark::State& state) { run(state, 2); }
void BM_GFLtlReorder(benchmark::State& state) { run(state, 3); }
void BM_AgOnlyReorder(benchmark::State& state) { run(state, 4); }
void BM_AgOnlyNoHeuristics(benchmark::State& state) { run(state, 5); }
BENCHMARK(BM_AgOnlyReorder)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GFLtlReorder)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AgOnly)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgOnlyNoHeuristics)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgCtl)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GFLtl)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);

void BM_GFLtlBmc(benchmark::State& state) { run_bmc(state, false); }
void BM_GFLtlBmcInc(benchmark::State& state) { run_bmc(state, true); }
BENCHMARK(BM_GFLtlBmc)->ArgsProduct({{4, 6, 8, 10, 12}, {10, 20}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GFLtlBmcInc)->ArgsProduct({{4, 6, 8, 10, 12}, {10, 20}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
