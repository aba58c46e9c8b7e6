// The symbol table with a million names: declaring them as state variables
// of one layer, looking them up by name and resolving them as written at the
// top level; the time per operation is the figure to compare across changes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/utils/ustring.h"

namespace {

constexpr int NAMES = 1000000;

struct World {
  MarvoEnv_ptr env = MarvoEnv_create();
  std::vector<node_ptr> atoms, names;
  World() {
    CInit_init(env);
    NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    for (int i = 0; i < NAMES; ++i) {
      node_ptr atom = NodeMgr_find_node(
          nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, ("v" + std::to_string(i)).c_str()), Nil);
      atoms.push_back(atom);
      names.push_back(NodeMgr_find_node(nodes, DOT, Nil, atom));
    }
  }
  ~World() {
    CInit_end(env);
    MarvoEnv_destroy(env);
  }
  // A table declaring every name.
  SymbTable_ptr filled() {
    SymbTable_ptr st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    for (node_ptr n : names) SymbLayer_declare_state_var(layer, n, SymbType_create(env, TAG_BOOLEAN, Nil));
    return st;
  }
};

World& world() {
  static World w;
  return w;
}

void BM_Declare(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    SymbTable_ptr st = w.filled();
    state.PauseTiming();
    SymbTable_destroy(st);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * NAMES);
}
BENCHMARK(BM_Declare)->Unit(benchmark::kMillisecond);

// In a scattered order, so that the lookups do not follow the allocation.
void BM_Lookup(benchmark::State& state) {
  World& w = world();
  SymbTable_ptr st = w.filled();
  for (auto _ : state) {
    for (int i = 0; i < NAMES; ++i) {
      node_ptr n = w.names[(unsigned)i * 40503u % NAMES];
      benchmark::DoNotOptimize(SymbTable_get_var_type(st, n));
    }
  }
  state.SetItemsProcessed(state.iterations() * NAMES);
  SymbTable_destroy(st);
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMillisecond);

void BM_Resolve(benchmark::State& state) {
  World& w = world();
  SymbTable_ptr st = w.filled();
  for (auto _ : state) {
    for (int i = 0; i < NAMES; ++i) {
      node_ptr atom = w.atoms[(unsigned)i * 40503u % NAMES];
      benchmark::DoNotOptimize(ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, atom, Nil)));
    }
  }
  state.SetItemsProcessed(state.iterations() * NAMES);
  SymbTable_destroy(st);
}
BENCHMARK(BM_Resolve)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
