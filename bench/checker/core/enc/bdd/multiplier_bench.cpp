// The BDD encoding on a word multiplier: the identity a * b = b * a over
// two n-bit unsigned words evaluated to a BDD (TRUE), each time in a fresh
// environment so that no cache of an earlier run helps; reports the ADD
// nodes of the product a * b (all its bits) and the nodes the manager holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/core_packages.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// Builds a word-multiplication model from scratch for each iteration, times only the conversion of
// the identity to a BDD, and takes the size figures off the clock. Model sets things up in
// dependency order, from environment and symbol table to the boolean and then the BDD encoding,
// and its destructor undoes them in reverse. The handle and the array obtained in the loop belong
// to that model's DD manager, so they are released before the model is deleted. The two counters
// keep the figures of the last iteration.
struct Model {
  MarvoEnv_ptr env;
  CorePackages* packages;
  SymbTable_ptr st;
  BoolEnc_ptr bool_enc;
  BddEnc_ptr enc;
  node_ptr a, b, product, identity;

  explicit Model(int width) {
    env = MarvoEnv_create();
    packages = new CorePackages(env, {true, true, true});
    auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    auto name = [&](const char* text) {
      return NodeMgr_find_node(nodes, DOT, Nil,
                               NodeMgr_find_node(nodes, ATOM, (node_ptr)UStringMgr_find_string(strings, text), Nil));
    };
    st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    a = name("a");
    b = name("b");
    SymbLayer_declare_state_var(layer, a, SymbTablePkg_unsigned_word_type(env, static_cast<unsigned>(width)));
    SymbLayer_declare_state_var(layer, b, SymbTablePkg_unsigned_word_type(env, static_cast<unsigned>(width)));
    product = NodeMgr_find_node(nodes, TIMES, a, b);
    // The swapped operands make b * a a node of its own, while product is shared with the left
    // side, so the later size measurement converts the very node the identity contains.
    identity = NodeMgr_find_node(nodes, EQUAL, product, NodeMgr_find_node(nodes, TIMES, b, a));
    bool_enc = BoolEnc_create(st);
    // The boolean encoding gets the layer first, since the BDD encoding is created on top of it.
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    enc = BddEnc_create(st, bool_enc, VARS_HANDLER(MarvoEnv_get_value(env, ENV_DD_VARS_HANDLER)), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
  }
  ~Model() {
    BddEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    SymbTable_destroy(st);
    delete packages;
    MarvoEnv_destroy(env);
  }
};

void BM_MultiplierCommutes(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  double product_nodes = 0;
  double manager_nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Model* m = new Model(width);
    state.ResumeTiming();
    bdd_handle result = BddEnc_expr_to_bdd(m->enc, m->identity, Nil);
    state.PauseTiming();
    DDMgr_ptr dd = BddEnc_get_dd_manager(m->enc);
    // BDDs are canonical, so a valid identity must come out as the constant TRUE whatever the
    // variable order; at width 8 this covers all 2^16 operand pairs.
    if (!bdd_is_true(dd, result)) {
      std::fprintf(stderr, "a * b = b * a is not TRUE\n");
      std::abort();
    }
    bdd_free(dd, result);
    // Converted with the clock stopped; manager_nodes is read afterwards, so it also counts nodes
    // this conversion leaves in the manager.
    AddArray_ptr p = BddEnc_expr_to_addarray(m->enc, m->product, Nil);
    product_nodes = AddArray_get_add_size(p, dd);
    AddArray_destroy(dd, p);
    manager_nodes = get_dd_nodes_allocated(dd);
    delete m;
    state.ResumeTiming();
  }
  state.counters["product_add_nodes"] = product_nodes;
  state.counters["manager_nodes"] = manager_nodes;
}

BENCHMARK(BM_MultiplierCommutes)->Arg(8)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
