// Throughput of NodeMgr_find_node: building a few million distinct found
// nodes (misses, with table growth) and looking them up again (hits).
#include <benchmark/benchmark.h>

#include <vector>

#include "checker/core/node/node.h"

namespace {

// Binary trees over numbered leaves, as an expression builder makes them.
void build(NodeMgr_ptr mgr, int n, std::vector<node_ptr>& out) {
  out.clear();
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    // Entries 0 to 1023 are leaves; from 1024 on both children come from entries already built, so
    // their indexes must stay below i.
    if (i < 1024) {
      out.push_back(NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), Nil));
    } else {
      node_ptr l = out[(unsigned)i * 2654435761u % (unsigned)i];
      // Steps back to the last entry of the preceding block of 1024: i = 1500 gives 1500 - 1 - 476
      // = 1023.
      node_ptr r = out[i - 1 - (i % 1024)];
      out.push_back(NodeMgr_find_node(mgr, AND + (i % 3), l, r));
    }
  }
}

void BM_FindNodeInsert(benchmark::State& state) {
  const int n = (int)state.range(0);
  std::vector<node_ptr> nodes;
  for (auto _ : state) {
    // A new manager per iteration makes every run start from an empty table.
    NodeMgr_ptr mgr = NodeMgr_create(nullptr);
    build(mgr, n, nodes);
    benchmark::DoNotOptimize(nodes.data());
    state.PauseTiming();
    NodeMgr_destroy(mgr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FindNodeInsert)->Arg(1 << 16)->Arg(1 << 18)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_FindNodeHit(benchmark::State& state) {
  const int n = (int)state.range(0);
  NodeMgr_ptr mgr = NodeMgr_create(nullptr);
  std::vector<node_ptr> nodes;
  build(mgr, n, nodes);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      // The multiplier is odd and the registered sizes are powers of two, so each pass visits
      // every node exactly once, out of building order.
      node_ptr x = nodes[(unsigned)i * 40503u % (unsigned)n];
      benchmark::DoNotOptimize(NodeMgr_find_node(mgr, node_get_type(x), car(x), cdr(x)));
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  NodeMgr_destroy(mgr);
}
BENCHMARK(BM_FindNodeHit)->Arg(1 << 16)->Arg(1 << 18)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
