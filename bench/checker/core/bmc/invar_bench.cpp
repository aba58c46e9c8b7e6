// Invariant checking on an n-bit counter family (n = 4 .. 16): the value
// of n boolean bits counts from 0 up to n and back to 0, out of 2^n
// values. The refutation "value != n" fails at depth n; the proof "value !=
// n + 2" holds but is not inductive (the unreachable n + 1 leads to n + 2),
// so a SAT proof needs two steps. Each engine runs one whole check in a fresh environment
// (reading the model and the set-up are not timed): BDD forward
// reachability, ZigZag and temporal induction, both up to bound 2n + 2.
#include <benchmark/benchmark.h>

#include <string>

#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/compile/compile.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/prob/prop/Prop.h"

#include "../model_env_bench.h"

namespace {

// The bits of value v as a conjunction over b0 (lowest) .. b{n-1}.
std::string value_is(int n, int v) {
  std::string out = "(";
  for (int j = 0; j < n; ++j) {
    if (j > 0) out += " & ";
    out += std::string((v >> j) & 1 ? "" : "!").append("b").append(std::to_string(j));
  }
  return out + ")";
}

// A binary counter over n boolean bits: bit j flips when the bits below it
// are all 1, and every bit is cleared at the value n.
std::string ring_text(int n) {
  std::string m = "MODULE main\nVAR\n";
  for (int j = 0; j < n; ++j) m += "  b" + std::to_string(j) + " : boolean;\n";
  m += "ASSIGN\n";
  std::string carry = "TRUE";
  for (int j = 0; j < n; ++j) {
    const std::string b = "b" + std::to_string(j);
    m += "  init(" + b + ") := FALSE;\n  next(" + b + ") := " + value_is(n, n) + " ? FALSE : (" + b + " xor " + carry +
         ");\n";
    carry += " & " + b;
  }
  m += "INVARSPEC !" + value_is(n, n) + "\nINVARSPEC !" + value_is(n, n + 2) + "\n";
  return m;
}

struct InvarCounter : BenchModelEnv {
  explicit InvarCounter(int n) : BenchModelEnv(ring_text(n), TRANS_TYPE_MONOLITHIC) {
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    Bmc_Pkg_bmc_setup(env, true);
  }
  ~InvarCounter() {
    Bmc_Quit(env);
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
  // The first (refutation) or second (proof) invariant, unchecked.
  Prop_ptr property(bool proof) {
    node_ptr list = FlatHierarchy_get_invarspec(fh);
    if (proof) list = cdr(list);
    Prop_ptr p = Prop_create_partial(env, Compile_FlattenSexp(symb_table(), car(car(list)), Nil), Prop_Invar);
    Prop_set_status(p, Prop_Unchecked);
    Prop_set_environment_fsms(env, p);
    return p;
  }
};

enum Engine { kBddForward, kZigzag, kTemporal };

void run(benchmark::State& state, Engine engine, bool proof) {
  const int n = static_cast<int>(state.range(0));
  const int max_k = 2 * n + 2;
  for (auto _ : state) {
    state.PauseTiming();
    {
      InvarCounter m(n);
      Prop_ptr p = m.property(proof);
      state.ResumeTiming();
      switch (engine) {
        case kBddForward:
          Mc_CheckInvar_With_Strategy(m.env, p, MC_INVAR_FORWARD, nullptr, false);
          break;
        case kZigzag:
          Bmc_GenSolveInvarZigzag(m.env, p, max_k);
          break;
        case kTemporal:
          Bmc_GenSolveInvar_EenSorensson(m.env, p, max_k, 0, nullptr, false);
          break;
      }
      state.PauseTiming();
      if (Prop_get_status(p) != (proof ? Prop_True : Prop_False)) state.SkipWithError("wrong verdict");
      Prop_destroy(p);
    }
    state.ResumeTiming();
  }
}

void BM_BddForwardRefute(benchmark::State& s) { run(s, kBddForward, false); }
void BM_BddForwardProve(benchmark::State& s) { run(s, kBddForward, true); }
void BM_ZigzagRefute(benchmark::State& s) { run(s, kZigzag, false); }
void BM_ZigzagProve(benchmark::State& s) { run(s, kZigzag, true); }
void BM_TemporalRefute(benchmark::State& s) { run(s, kTemporal, false); }
void BM_TemporalProve(benchmark::State& s) { run(s, kTemporal, true); }

void bits(benchmark::internal::Benchmark* b) {
  for (int n = 4; n <= 16; n += 4) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BddForwardRefute)->Apply(bits);
BENCHMARK(BM_BddForwardProve)->Apply(bits);
BENCHMARK(BM_ZigzagRefute)->Apply(bits);
BENCHMARK(BM_ZigzagProve)->Apply(bits);
BENCHMARK(BM_TemporalRefute)->Apply(bits);
BENCHMARK(BM_TemporalProve)->Apply(bits);

}  // namespace

BENCHMARK_MAIN();
