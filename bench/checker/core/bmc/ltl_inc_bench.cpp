// Incremental against non-incremental LTL BMC on a counter family: x
// counts modulo 2^n from 0 and the property G x != 2^n - 1 first fails at
// depth 2^n - 1, so a check with all loopbacks tries the bounds 0 .. 2^n - 1
// one after the other and stops at the last with a counterexample. One
// whole check is timed (reading the model and the BMC set-up are not);
// "bounds/s" is the bounds tried per second.
#include <benchmark/benchmark.h>

#include <string>

#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/compile/compile.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"

#include "../model_env_bench.h"

namespace {

std::string counter_text(int n) {
  const int size = 1 << n;
  return std::string("MODULE main\nVAR x : 0..")
      .append(std::to_string(size - 1))
      .append(";\nASSIGN init(x) := 0; next(x) := (x + 1) mod ")
      .append(std::to_string(size))
      .append(";\nLTLSPEC G x != ")
      .append(std::to_string(size - 1))
      .append("\n");
}

struct LtlCounter : BenchModelEnv {
  explicit LtlCounter(int n) : BenchModelEnv(counter_text(n), TRANS_TYPE_MONOLITHIC) {
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    Bmc_Pkg_bmc_setup(env, true);
  }
  ~LtlCounter() {
    Bmc_Quit(env);
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
  Prop_ptr property() {
    node_ptr core = Compile_FlattenSexp(symb_table(), car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
    Prop_ptr p = Prop_create_partial(env, core, Prop_Ltl);
    Prop_set_environment_fsms(env, p);
    return p;
  }
  TraceMgr_ptr traces() const { return static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR)); }
};

void run_engine(benchmark::State& state, bool incremental) {
  const int n = static_cast<int>(state.range(0));
  const int depth = (1 << n) - 1;
  for (auto _ : state) {
    state.PauseTiming();
    {
      LtlCounter m(n);
      Prop_ptr p = m.property();
      state.ResumeTiming();
      if (incremental) {
        Bmc_GenSolveLtlInc(m.env, p, depth, Bmc_Utils_GetAllLoopbacks(), true);
      } else {
        Bmc_GenSolveLtl(m.env, p, depth, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      }
      state.PauseTiming();
      // The counterexample is the path to the last value, found at its bound.
      const int traces = TraceMgr_get_size(m.traces());
      if (Prop_get_status(p) != Prop_False || traces == 0 ||
          Trace_get_length(TraceMgr_get_trace_at_index(m.traces(), traces - 1)) != depth) {
        state.SkipWithError("no counterexample at depth 2^n - 1");
      }
      Prop_destroy(p);
    }
    state.ResumeTiming();
  }
  state.counters["bounds"] = depth + 1;
  state.counters["bounds/s"] = benchmark::Counter(
      static_cast<double>(depth + 1) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LtlBmc(benchmark::State& state) { run_engine(state, false); }
void BM_LtlBmcInc(benchmark::State& state) { run_engine(state, true); }

void bits(benchmark::internal::Benchmark* b) {
  for (int n = 3; n <= 8; ++n) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_LtlBmc)->Apply(bits);
BENCHMARK(BM_LtlBmcInc)->Apply(bits);

}  // namespace

BENCHMARK_MAIN();
