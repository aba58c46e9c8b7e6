// Minimal cut sets of two families of fault models, by the combined road
// (cut sets up to the bound as a region of fault-disabling parameters,
// then BDD LTL checks for what is left) and by the BDD road alone, timed in
// one run. "voting": n failures of which any 2 make the event (C(n, 2)
// cut sets of two). "chain": n components in stages of three, a stage lost
// when its three fail, the event when a stage is lost (n / 3 cut sets of
// three). Failures stay once they happen. No packaged tool computes cut
// sets, so the figure is the ratio of the two roads; both answers are
// checked against the number of cut sets each family has.
#include <benchmark/benchmark.h>

#include "fault_model.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "safety/core/sa/saCutSets.h"

namespace {

bool failure_name(MarvoEnv_ptr, const char* name) { return name[0] == 'f'; }

// The two roads over a model.
struct CutSetRoads : FaultModel {
  using FaultModel::FaultModel;
  // The combined road on a proxy over copies of the hierarchy and table.
  node_ptr combined() {
    SymbTable_ptr copy = SymbTable_copy(st, nullptr);
    FlatHierarchy_ptr fh = FlatHierarchy_copy(MarvoEnv_get_flat_hierarchy(env));
    FlatHierarchy_set_symb_table(fh, copy);
    ReqanProxy_ptr proxy = ReqanProxy_create(env, fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_LTL, false, false);
    node_ptr r = ComputeFaultsDeps_DBMC_BDD(env, event, 0, st, failure_name, proxy);
    ReqanProxy_destroy(proxy);
    SymbTable_destroy(copy);
    return r;
  }
  node_ptr bdd() { return ComputeFaultsDeps_DBDD(env, event, st, failure_name, false); }
};

int disjuncts(node_ptr f) {
  if (f == Nil || node_get_type(f) == FALSE) return 0;
  if (node_get_type(f) == OR) return disjuncts(car(f)) + disjuncts(cdr(f));
  return 1;
}

void run(benchmark::State& state, bool voting, bool combined) {
  const int n = static_cast<int>(state.range(0));
  CutSetRoads model(voting, n);
  const int expected = voting ? n * (n - 1) / 2 : n / 3;
  int found = 0;
  for (auto _ : state) {
    node_ptr r = combined ? model.combined() : model.bdd();
    found = disjuncts(r);
  }
  if (found != expected) state.SkipWithError("wrong number of minimal cut sets");
  state.counters["cut_sets"] = found;
}

void BM_VotingCombined(benchmark::State& state) { run(state, true, true); }
void BM_VotingBdd(benchmark::State& state) { run(state, true, false); }
void BM_ChainCombined(benchmark::State& state) { run(state, false, true); }
void BM_ChainBdd(benchmark::State& state) { run(state, false, false); }

}  // namespace

// Past these sizes one road takes minutes (see RESULTS.md).
BENCHMARK(BM_VotingCombined)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VotingBdd)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainCombined)->DenseRange(6, 12, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainBdd)->DenseRange(6, 12, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
