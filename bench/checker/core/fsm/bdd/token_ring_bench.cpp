// Reachable states of an n-cell token ring built as clusters, under each
// partition kind. Cell k holds token t_k and a flag d_k; on input p every
// token moves one cell on, otherwise it stays; a cell raises its flag once
// it has held the token. From the token at cell 0 and no flags, the token
// at cell j carries the flags of cells 0 .. j-1 (and of j once it stayed
// there) until its first round ends with every flag up: 3n - 1 states over
// 2n bits. Each run builds the machine in a fresh environment and times
// the reachable layers alone; reports the layers, the states, the clusters
// of the forward list and the manager's peak node count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bdd/bdx.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/core_packages.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

struct Ring {
  MarvoEnv_ptr env;
  CorePackages* packages;
  SymbTable_ptr st;
  BoolEnc_ptr bool_enc;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  BddFsm_ptr fsm = nullptr;
  int clusters = 0;

  Ring(int n, TransType kind) {
    env = MarvoEnv_create();
    packages = new CorePackages(env, {true, true, true});
    auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    auto name = [&](const char* prefix, int k) {
      char text[32];
      std::snprintf(text, sizeof text, k < 0 ? "%s" : "%s%d", prefix, k);
      return NodeMgr_find_node(nodes, DOT, Nil,
                               NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, text), Nil));
    };
    st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
    std::vector<node_ptr> t, d;
    for (int k = 0; k < n; ++k) {
      t.push_back(name("t", k));
      d.push_back(name("d", k));
      SymbLayer_declare_state_var(layer, t.back(), boolean);
      SymbLayer_declare_state_var(layer, d.back(), boolean);
    }
    node_ptr p = name("p", -1);
    SymbLayer_declare_input_var(layer, p, boolean);
    bool_enc = BoolEnc_create(st);
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    enc = BddEnc_create(st, bool_enc, VARS_HANDLER(MarvoEnv_get_value(env, ENV_DD_VARS_HANDLER)), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    dd = BddEnc_get_dd_manager(enc);

    auto bdd = [&](node_ptr e) { return BddEnc_expr_to_bdd(enc, e, Nil); };
    auto next = [&](node_ptr v) { return NodeMgr_find_node(nodes, NEXT, v, Nil); };
    auto mk = [&](int kind, node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, kind, a, b); };
    ClusterList_ptr list = ClusterList_create(dd);
    node_ptr init = NodeMgr_find_node(nodes, TRUE, Nil, Nil);
    for (int k = 0; k < n; ++k) {
      node_ptr prev = t[(k + n - 1) % n];
      node_ptr token = mk(IFF, next(t[k]), mk(OR, mk(AND, t[k], mk(NOT, p, Nil)), mk(AND, prev, p)));
      node_ptr flag = mk(IFF, next(d[k]), mk(OR, d[k], t[k]));
      for (node_ptr conjunct : {token, flag}) {
        Cluster_ptr c = Cluster_create(dd);
        bdd_handle r = bdd(conjunct);
        Cluster_set_trans(c, dd, r);
        bdd_free(dd, r);
        ClusterList_append_cluster(list, c);
      }
      init = mk(AND, init, mk(AND, k == 0 ? t[k] : mk(NOT, t[k], Nil), mk(NOT, d[k], Nil)));
    }
    bdd_handle S = BddEnc_get_state_vars_cube(enc);
    bdd_handle I = BddEnc_get_input_vars_cube(enc);
    bdd_handle N = BddEnc_get_next_state_vars_cube(enc);
    ClusterOptions_ptr options = ClusterOptions_create(OptsHandler_get_instance(env));
    BddTrans_ptr trans = BddTrans_create(dd, list, S, I, N, kind, options);
    ClusterList_ptr forward = BddTrans_get_clusterlist(trans);
    clusters = ClusterList_length(forward);
    ClusterList_destroy(forward);
    ClusterOptions_destroy(options);
    ClusterList_destroy(list);
    bdd_handle init_bdd = bdd(init);
    bdd_handle one = bdd_true(dd);
    fsm = BddFsm_create(enc, init_bdd, one, one, trans, JusticeList_create(dd), CompassionList_create(dd));
    for (bdd_handle b : {S, I, N, init_bdd, one}) bdd_free(dd, b);
  }
  ~Ring() {
    BddFsm_destroy(fsm);
    BddEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    SymbTable_destroy(st);
    delete packages;
    MarvoEnv_destroy(env);
  }
};

void BM_TokenRingReachable(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const TransType kind = static_cast<TransType>(state.range(1));
  state.SetLabel(TransType_to_string(kind));
  double layers = 0, states = 0, peak = 0, clusters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ring* ring = new Ring(n, kind);
    state.ResumeTiming();
    layers = BddFsm_get_diameter(ring->fsm);
    state.PauseTiming();
    bdd_handle reached = BddFsm_get_reachable_states(ring->fsm);
    states = BddEnc_count_states_of_bdd(ring->enc, reached);
    bdd_free(ring->dd, reached);
    peak = static_cast<double>(Bdx_ReadPeakNodeCount(DDMgr_get_dd_manager(ring->dd)));
    clusters = ring->clusters;
    if (states != 3.0 * n - 1) {
      std::fprintf(stderr, "token ring of %d cells: %g states reached\n", n, states);
      std::abort();
    }
    delete ring;
    state.ResumeTiming();
  }
  state.counters["layers"] = layers;
  state.counters["states"] = states;
  state.counters["clusters"] = clusters;
  state.counters["peak_nodes"] = peak;
}

BENCHMARK(BM_TokenRingReachable)
    ->ArgsProduct({{8, 16, 32, 64}, {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
