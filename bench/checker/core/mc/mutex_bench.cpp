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

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "bdd/bdx.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"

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

struct Mutex {
  MarvoEnv_ptr env = nullptr;
  std::FILE* sink = nullptr;
  std::FILE* held_out = nullptr;
  std::FILE* held_err = nullptr;
  BddEnc_ptr enc = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;
  node_ptr ctl = Nil;
  node_ptr ltl = Nil;
  std::string path;

  explicit Mutex(int n) {
    env = MarvoEnv_create();
    CInit_init(env);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    sink = std::fopen("/dev/null", "w");
    held_out = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, sink);
    held_err = StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, sink);
    unset_batch(OptsHandler_get_instance(env));
    char name[] = "/tmp/teld_mutex_XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    const std::string text = mutex_model(n);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    if (Parser_ReadDUZFromFile(env, path.c_str()) != 0 || CompileFlatten_flatten_duz(env, true) != 0) std::abort();
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    auto fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
    auto st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
    fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_THRESHOLD);
    ctl = Compile_FlattenSexp(st, car(car(FlatHierarchy_get_spec(fh))), Nil);
    ltl = Compile_FlattenSexp(st, car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
  }
  ~Mutex() {
    BddFsm_destroy(fsm);
    SexpFsm_destroy(sexp);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, held_out);
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, held_err);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink);
    unlink(path.c_str());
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
