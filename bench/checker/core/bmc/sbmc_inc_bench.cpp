// Incremental SBMC against the non-incremental SBMC engine. First, bounds
// per second: x counts modulo 64, so no counterexample exists within the
// bounds tried; each engine checks the bounds 0..K in one call (reading
// the model and the BMC set-up are not timed). Second, the time to a proof
// by simple paths on a counter modulo n (n = 3..8), with past depths
// computed (1) and with past depth 0 (as the PSL layer asks), the bound
// the proof ends at reported beside it. Properties: G (x = 5 -> O x = 0)
// and G (x = 1 -> Y x = 0), both with a past operator and both true.
// BM_SbmcIncAgainstNonInc runs both engines on the same bound in turn, in
// one process, and prints their bounds per second and the ratio of their
// times.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"
#include "checker/core/compile/compile.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/prob/prop/Prop.h"

#include "../model_env_bench.h"

namespace {

std::string inc_counter_text(int modulus, const char* property) {
  const std::string m = std::to_string(modulus);
  return std::string("MODULE main\nVAR x : 0..")
      .append(std::to_string(modulus - 1))
      .append(";\nASSIGN init(x) := 0; next(x) := (x + 1) mod ")
      .append(m)
      .append(";\nLTLSPEC ")
      .append(property)
      .append("\n");
}

struct IncCounter : BenchModelEnv {
  IncCounter(int modulus, const char* property)
      : BenchModelEnv(inc_counter_text(modulus, property), TRANS_TYPE_MONOLITHIC) {
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    Bmc_Pkg_bmc_setup(env, true);
  }
  ~IncCounter() {
    Bmc_Quit(env);
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
  IncCounter(const IncCounter&) = delete;
  IncCounter& operator=(const IncCounter&) = delete;
  Prop_ptr property() {
    node_ptr core = Compile_FlattenSexp(symb_table(), car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
    Prop_ptr p = Prop_create_partial(env, core, Prop_Ltl);
    Prop_set_environment_fsms(env, p);
    return p;
  }
};

void bounds_per_second(benchmark::State& state, bool incremental) {
  const int k = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      IncCounter m(64, "G (x = 5 -> O x = 0)");
      Prop_ptr p = m.property();
      state.ResumeTiming();
      if (incremental) {
        Sbmc_zigzag_incr(m.env, p, k, 1, 0);
      } else {
        Bmc_SBMCGenSolveLtl(m.env, p, k, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      }
      state.PauseTiming();
      if (Prop_get_status(p) != Prop_Unchecked) state.SkipWithError("a verdict where none is due");
      Prop_destroy(p);
    }
    state.ResumeTiming();
  }
  state.counters["bounds/s"] =
      benchmark::Counter(static_cast<double>(k + 1), benchmark::Counter::kIsIterationInvariantRate);
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds of one check of bounds 0..k by one engine, the set-up untimed.
double one_check(int k, bool incremental, bool& verdict) {
  IncCounter m(64, "G (x = 5 -> O x = 0)");
  Prop_ptr p = m.property();
  const double t0 = thread_cpu_seconds();
  if (incremental) {
    Sbmc_zigzag_incr(m.env, p, k, 1, 0);
  } else {
    Bmc_SBMCGenSolveLtl(m.env, p, k, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
  }
  const double t = thread_cpu_seconds() - t0;
  verdict = verdict || Prop_get_status(p) != Prop_Unchecked;
  Prop_destroy(p);
  return t;
}

// Both engines alternately, each run's time kept: the medians are compared,
// so that a burst of load on the machine touches both alike.
void BM_SbmcIncAgainstNonInc(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  std::vector<double> inc;
  std::vector<double> non_inc;
  bool verdict = false;
  for (auto _ : state) {
    inc.push_back(one_check(k, true, verdict));
    non_inc.push_back(one_check(k, false, verdict));
  }
  if (verdict) state.SkipWithError("a verdict where none is due");
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double i = median(inc);
  const double n = median(non_inc);
  state.counters["inc_ms"] = 1e3 * i;
  state.counters["noninc_ms"] = 1e3 * n;
  state.counters["inc_bounds/s"] = (k + 1) / i;
  state.counters["noninc_bounds/s"] = (k + 1) / n;
  state.counters["inc/noninc"] = i / n;
}

void BM_SbmcIncBounds(benchmark::State& state) { bounds_per_second(state, true); }
void BM_SbmcNonIncBounds(benchmark::State& state) { bounds_per_second(state, false); }

void BM_SbmcIncCompleteness(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int past = static_cast<int>(state.range(1));
  int proved_at = -1;
  for (auto _ : state) {
    state.PauseTiming();
    {
      IncCounter m(n, "G (x = 1 -> Y x = 0)");
      Prop_ptr p = m.property();
      char* text = nullptr;
      size_t size = 0;
      std::FILE* out = open_memstream(&text, &size);
      auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(m.env, ENV_STREAM_MANAGER));
      std::FILE* held = StreamMgr_reset_output_stream(streams);
      StreamMgr_set_output_stream(streams, out);
      state.ResumeTiming();
      Sbmc_zigzag_incr(m.env, p, 8 * n, past, 1);
      state.PauseTiming();
      StreamMgr_reset_output_stream(streams);
      StreamMgr_set_output_stream(streams, held);
      std::fclose(out);
      const std::string printed(text, size);
      std::free(text);
      const size_t at = printed.find("-- terminating with bound ");
      proved_at = at == std::string::npos ? -1 : std::atoi(printed.c_str() + at + 26);
      if (Prop_get_status(p) != Prop_True) state.SkipWithError("no proof");
      Prop_destroy(p);
    }
    state.ResumeTiming();
  }
  state.counters["proof bound"] = proved_at;
}

void inc_bounds(benchmark::internal::Benchmark* b) {
  for (int k : {10, 20, 40, 60, 100, 150}) b->Arg(k);
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SbmcIncAgainstNonInc)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Arg(60)
    ->Arg(100)
    ->Arg(150)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SbmcIncBounds)->Apply(inc_bounds);
BENCHMARK(BM_SbmcNonIncBounds)->Apply(inc_bounds);
BENCHMARK(BM_SbmcIncCompleteness)
    ->ArgsProduct({benchmark::CreateDenseRange(3, 8, 1), {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
