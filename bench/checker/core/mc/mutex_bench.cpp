// AG and G F on an n-process mutual-exclusion family (n = 4 .. 12): each
// process goes idle -> trying -> critical -> idle when the scheduler input
// selects it, enters only on its turn, and passes the turn on when selected
// outside the critical section; one justice constraint per process. The AG
// property (no two processes critical) goes through the AG-only and the
// CTL verifiers, G F s0 = critical (true under the justice constraints)
// through the BDD LTL checker. Each run reads and builds the model in a
// fresh environment (not timed); the peak of live BDD nodes is the BDD
// manager's over the run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bdd/bdx.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"

#include "../model_env_bench.h"

namespace {

std::string mutex_model(int n) {
  std::string m = "MODULE main\nVAR\n  turn : 0.." + std::to_string(n - 1) + ";\n";
  for (int i = 0; i < n; ++i) m += "  s" + std::to_string(i) + " : {idle, trying, critical};\n";
  m += "IVAR\n  sel : 0.." + std::to_string(n - 1) + ";\nASSIGN\n  init(turn) := 0;\n";
  std::string turn = "  next(turn) := case\n";
  for (int i = 0; i < n; ++i) {
    const std::string s = "s" + std::to_string(i);
    const std::string me = "sel = " + std::to_string(i);
    m += "  init(" + s + ") := idle;\n";
    m += "  next(" + s + ") := case\n    " + me + " & " + s + " = idle : trying;\n    " + me + " & " + s +
         " = trying & turn = " + std::to_string(i) + " : critical;\n    " + me + " & " + s +
         " = critical : idle;\n    TRUE : " + s + ";\n  esac;\n";
    turn += "    turn = " + std::to_string(i) + " & " + me + " & " + s + " != trying : " + std::to_string((i + 1) % n) +
            ";\n";
  }
  m += turn + "    TRUE : turn;\n  esac;\n";
  for (int i = 0; i < n; ++i) m += "JUSTICE sel = " + std::to_string(i) + "\n";
  std::string exclusion;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!exclusion.empty()) exclusion += " & ";
      exclusion += "!(s" + std::to_string(i) + " = critical & s" + std::to_string(j) + " = critical)";
    }
  }
  m += "CTLSPEC AG (" + exclusion + ")\nLTLSPEC G F s0 = critical\n";
  return m;
}

// The family's model of n processes with its two properties, flattened.
struct Mutex : BenchModelEnv {
  node_ptr ctl = Nil;
  node_ptr ltl = Nil;

  explicit Mutex(int n) : BenchModelEnv(mutex_model(n), TRANS_TYPE_THRESHOLD) {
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
// 2: G F through the LTL checker.
void run(benchmark::State& state, int kind) {
  const int n = static_cast<int>(state.range(0));
  int peak = 0;
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<Mutex>(n);
    McSpec s = spec_of(kind == 2 ? m->ltl : m->ctl, kind == 2 ? "LTL" : "CTL");
    state.ResumeTiming();
    if (kind == 0) Mc_check_ag_only_spec_on(m->env, m->fsm, SexpFsm_get_symbols_list(m->sexp), &s);
    if (kind == 1) Mc_check_ctl_spec_on(m->env, m->fsm, SexpFsm_get_symbols_list(m->sexp), &s);
    if (kind == 2) Ltl_check_ltl_spec_on(m->env, m->fsm, m->sexp, &s);
    state.PauseTiming();
    peak = m->peak();
    status = s.status;
    m.reset();
    state.ResumeTiming();
  }
  state.counters["peak_live_nodes"] = peak;
  state.counters["holds"] = status == 2 ? 1 : 0;
}

void BM_AgOnly(benchmark::State& state) { run(state, 0); }
void BM_AgCtl(benchmark::State& state) { run(state, 1); }
void BM_GFLtl(benchmark::State& state) { run(state, 2); }

BENCHMARK(BM_AgOnly)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgCtl)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GFLtl)->DenseRange(4, 12, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
