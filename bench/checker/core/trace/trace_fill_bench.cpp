// Filling a 10,000-step trace over 200 integer state variables and
// evaluating its 50 defines (d_j := v_j + v_(j+50)): time per step of each
// phase and heap bytes per step of the filled and evaluated trace.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"

namespace {

// Builds one model in an environment of its own and times two phases over it: filling a trace step
// by step, and evaluating the defines of a trace already filled. Both benchmarks construct the
// model before the timed loop and get their trace from fill(), which the second one calls with the
// timer paused. Heap use is sampled on either side of the phase under test, and the trace is
// destroyed before the next iteration starts.
constexpr int kSteps = 10000;
constexpr int kVars = 200;
constexpr int kDefines = 50;

struct Model {
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  SymbTable_ptr st;
  TraceMgr_ptr mgr;
  NodeList_ptr lang;
  std::vector<node_ptr> vars;
  std::vector<node_ptr> numbers;

  Model() {
    env = MarvoEnv_create();
    CInit_init(env);
    nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    lang = NodeList_create();
    for (int v = 0; v < kVars; ++v) {
      node_ptr name = symbol("v", v);
      SymbLayer_declare_state_var(layer, name, SymbType_create(env, TAG_INTEGER, Nil));
      vars.push_back(name);
      NodeList_append(lang, name);
    }
    for (int d = 0; d < kDefines; ++d) {
      node_ptr name = symbol("d", d);
      // The last define, d49, adds v49 and v99, so v100 to v199 are stored in the trace but read
      // by no define. The variables must exist before this loop, since it takes their nodes from
      // vars.
      SymbLayer_declare_define(layer, name, Nil, NodeMgr_find_node(nodes, PLUS, vars[d], vars[d + kDefines]));
      NodeList_append(lang, name);
    }
    // These constants are looked up once here, so that fill() times the trace and not the node
    // manager.
    for (int k = 0; k < 8; ++k) numbers.push_back(NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), Nil));
    mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  }
  ~Model() {
    NodeList_destroy(lang);
    SymbTable_destroy(st);
    CInit_end(env);
    MarvoEnv_destroy(env);
  }

  node_ptr symbol(const char* prefix, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, i);
    return SymbTable_get_symbol_from_str(st, text);
  }

  Trace_ptr fill() {
    Trace_ptr t = Trace_create(st, "bench", TRACE_TYPE_SIMULATION, lang, true);
    for (int k = 0; k < kSteps; ++k) {
      // A new trace is entered at its first step, so only the later rounds append one, which gives
      // kSteps steps and not kSteps + 1.
      TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      // The values cycle through 0 to 7: step 9 gives v7 the number (9 + 7) % 8 = 0, and each
      // variable changes at every step.
      for (int v = 0; v < kVars; ++v) Trace_step_put_value(t, step, vars[v], numbers[(k + v) % 8]);
    }
    return t;
  }
};

std::size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_FillTrace(benchmark::State& state) {
  Model m;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    Trace_ptr t = m.fill();
    // Overwritten in each iteration, so the counter shows the last trace filled.
    bytes = heap_in_use() - before;
    state.PauseTiming();
    Trace_destroy(t);
    state.ResumeTiming();
  }
  // The rate multiplies the steps by the iterations and the inversion turns it into seconds per
  // step: 2 iterations in 4 s give 4 / 20,000 = 0.0002 s.
  state.counters["time/step"] = benchmark::Counter(
      static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes/step"] = static_cast<double>(bytes) / kSteps;
}

void BM_EvaluateDefines(benchmark::State& state) {
  Model m;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Trace_ptr t = m.fill();
    // Sampled after the fill, so the difference leaves out what the filled trace already held.
    const std::size_t before = heap_in_use();
    state.ResumeTiming();
    Trace_Eval_evaluate_defines(t);
    state.PauseTiming();
    bytes = heap_in_use() - before;
    Trace_destroy(t);
    state.ResumeTiming();
  }
  state.counters["time/step"] = benchmark::Counter(
      static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes/step"] = static_cast<double>(bytes) / kSteps;
}

BENCHMARK(BM_FillTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateDefines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
