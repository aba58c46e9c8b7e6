// Re-executing a 1,000-step trace with the "bdd" and the "sat" complete
// executors. The model: a counter x : 0..255 that counts when the input i
// holds, eight booleans passing a token round a ring, and a frozen flag;
// the trace follows the inputs of a fixed pseudo-random sequence. Reading,
// building and the BMC set-up happen once (not timed); each iteration
// replays the whole trace.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

#include "../model_env_bench.h"

namespace {

// Replays a precomputed trace against a small model through an executor chosen by name. ring_model
// writes the transitions as model text and make_trace works out the same transitions in C++, so
// the two must change together or the replay no longer matches the model. Ring joins them in one
// environment: it publishes the machines, registers the executors and then creates the trace, all
// before replay enters its timed loop.
constexpr int kSteps = 1000;
constexpr int kRing = 8;

std::string ring_model() {
  std::string m = "MODULE main\nVAR x : 0..255;\n";
  for (int j = 0; j < kRing; ++j) m += "  r" + std::to_string(j) + " : boolean;\n";
  m += "IVAR i : boolean;\nFROZENVAR f : boolean;\nASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 256 : x;\n";
  for (int j = 0; j < kRing; ++j) {
    m += "  init(r" + std::to_string(j) + ") := " + (j == 0 ? "TRUE" : "FALSE") + ";\n";
    // Each cell takes the value of the one before it, cyclically: r3 follows r2, and r0 follows r7
    // because (0 + 8 - 1) % 8 = 7.
    m += "  next(r" + std::to_string(j) + ") := r" + std::to_string((j + kRing - 1) % kRing) + ";\n";
  }
  return m;
}

// The ring model, its machines in the environment, the BMC set-up with the
// executors registered, and the trace to replay.
struct Ring : BenchModelEnv {
  Trace_ptr trace = nullptr;

  Ring() : BenchModelEnv(ring_model(), TRANS_TYPE_MONOLITHIC) {
    // The machines go into the environment before the BMC set-up, which is handed only the
    // environment.
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    auto mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
    TracePkg_register_bdd_trace_executors(mgr, fsm, enc);
    Bmc_Pkg_bmc_setup(env, true);
    trace = make_trace(symb_table(), SexpFsm_get_symbols_list(sexp));
    TraceMgr_register_trace(mgr, trace);
  }

  Trace_ptr make_trace(SymbTable_ptr st, NodeList_ptr symbols) {
    auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    auto exprs = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
    auto var = [&](const std::string& n) {
      return NodeMgr_find_node(
          nodes, DOT, Nil, NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, n.c_str()), Nil));
    };
    auto boolean = [&](bool b) { return b ? ExprMgr_true(exprs) : ExprMgr_false(exprs); };
    Trace_ptr t = Trace_create(st, "ring", TRACE_TYPE_SIMULATION, symbols, false);
    int x = 0;
    unsigned seed = 12345;
    // Runs to kSteps inclusive: 1,001 states joined by 1,000 transitions, and the transitions are
    // what replay counts.
    for (int s = 0; s <= kSteps; ++s) {
      TraceIter step = s == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      // The input stored in step s drives the move from s - 1 to s, so the initial state has none.
      if (s > 0) {
        seed = seed * 1103515245U + 12345U;
        // Takes bit 16 because the lowest bits of such a generator repeat with very short periods;
        // the unsigned arithmetic wraps, so the sequence is the same on every run.
        const bool i = (seed >> 16) & 1U;
        Trace_step_put_value(t, step, var("i"), boolean(i));
        if (i) x = (x + 1) % 256;
      }
      Trace_step_put_value(t, step, var("x"), NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(x), Nil));
      for (int j = 0; j < kRing; ++j)
        Trace_step_put_value(t, step, var(std::string("r").append(std::to_string(j))), boolean(s % kRing == j));
      // A frozen variable must keep one value throughout; the model leaves that value open.
      Trace_step_put_value(t, step, var("f"), boolean(false));
    }
    return t;
  }

  ~Ring() {
    Bmc_Quit(env);
    // The boolean machine was created by this struct, so it is destroyed here. The other two are
    // only taken out of the environment, because the base destructor, which runs next, destroys
    // them.
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
};

void replay(benchmark::State& state, const char* executor) {
  Ring ring;
  auto mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(ring.env, ENV_TRACE_MGR));
  CompleteTraceExecutor_ptr e = TraceMgr_get_complete_trace_executor(mgr, executor);
  int steps = 0;
  for (auto _ : state) {
    // The executor also reports how many steps it carried out; a replay that stops short counts as
    // a failure.
    if (!CompleteTraceExecutor_execute(e, ring.trace, &steps) || steps != kSteps) {
      state.SkipWithError("the trace was not accepted");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  // kIsRate divides the total by the measured time: 20 replays in 2 seconds show as 10,000
  // steps/s.
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_ReplayBdd(benchmark::State& state) { replay(state, "bdd"); }
void BM_ReplaySat(benchmark::State& state) { replay(state, "sat"); }

}  // namespace

BENCHMARK(BM_ReplayBdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaySat)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
