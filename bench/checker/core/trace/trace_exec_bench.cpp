// Re-executing a 1,000-step trace with the "bdd" and the "sat" complete
// executors. The model: a counter x : 0..255 that counts when the input i
// holds, eight booleans passing a token round a ring, and a frozen flag;
// the trace follows the inputs of a fixed pseudo-random sequence. Reading,
// building and the BMC set-up happen once (not timed); each iteration
// replays the whole trace.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr int kSteps = 1000;
constexpr int kRing = 8;

std::string ring_model() {
  std::string m = "MODULE main\nVAR x : 0..255;\n";
  for (int j = 0; j < kRing; ++j) m += "  r" + std::to_string(j) + " : boolean;\n";
  m += "IVAR i : boolean;\nFROZENVAR f : boolean;\nASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 256 : x;\n";
  for (int j = 0; j < kRing; ++j) {
    m += "  init(r" + std::to_string(j) + ") := " + (j == 0 ? "TRUE" : "FALSE") + ";\n";
    m += "  next(r" + std::to_string(j) + ") := r" + std::to_string((j + kRing - 1) % kRing) + ";\n";
  }
  return m;
}

struct Ring {
  MarvoEnv_ptr env = nullptr;
  std::FILE* sink = nullptr;
  std::FILE* held_out = nullptr;
  std::FILE* held_err = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;
  Trace_ptr trace = nullptr;
  std::string path;

  Ring() {
    env = MarvoEnv_create();
    CInit_init(env);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    sink = std::fopen("/dev/null", "w");
    held_out = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, sink);
    held_err = StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, sink);
    unset_batch(OptsHandler_get_instance(env));
    char name[] = "/tmp/teld_ring_XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    const std::string text = ring_model();
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    if (Parser_ReadDUZFromFile(env, path.c_str()) != 0 || CompileFlatten_flatten_duz(env, true) != 0) std::abort();
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    auto enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    auto fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
    auto st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
    fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    auto mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
    TracePkg_register_bdd_trace_executors(mgr, fsm, enc);
    Bmc_Pkg_bmc_setup(env, true);
    trace = make_trace(st, SexpFsm_get_symbols_list(sexp));
    TraceMgr_register_trace(mgr, trace);
  }

  Trace_ptr make_trace(SymbTable_ptr st, NodeList_ptr symbols) {
    auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    auto exprs = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    auto var = [&](const std::string& n) {
      return NodeMgr_find_node(nodes, DOT, Nil,
                               NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, n.c_str()), Nil));
    };
    auto boolean = [&](bool b) { return b ? ExprMgr_true(exprs) : ExprMgr_false(exprs); };
    Trace_ptr t = Trace_create(st, "ring", TRACE_TYPE_SIMULATION, symbols, false);
    int x = 0;
    unsigned seed = 12345;
    for (int s = 0; s <= kSteps; ++s) {
      TraceIter step = s == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      if (s > 0) {
        seed = seed * 1103515245U + 12345U;
        const bool i = (seed >> 16) & 1U;
        Trace_step_put_value(t, step, var("i"), boolean(i));
        if (i) x = (x + 1) % 256;
      }
      Trace_step_put_value(t, step, var("x"), NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(x), Nil));
      for (int j = 0; j < kRing; ++j) Trace_step_put_value(t, step, var("r" + std::to_string(j)), boolean(s % kRing == j));
      Trace_step_put_value(t, step, var("f"), boolean(false));
    }
    return t;
  }

  ~Ring() {
    Bmc_Quit(env);
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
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
};

void replay(benchmark::State& state, const char* executor) {
  Ring ring;
  auto mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(ring.env, ENV_TRACE_MGR));
  CompleteTraceExecutor_ptr e = TraceMgr_get_complete_trace_executor(mgr, executor);
  int steps = 0;
  for (auto _ : state) {
    if (!CompleteTraceExecutor_execute(e, ring.trace, &steps) || steps != kSteps) {
      state.SkipWithError("the trace was not accepted");
      break;
    }
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_ReplayBdd(benchmark::State& state) { replay(state, "bdd"); }
void BM_ReplaySat(benchmark::State& state) { replay(state, "sat"); }

}  // namespace

BENCHMARK(BM_ReplayBdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaySat)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
