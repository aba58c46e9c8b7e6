// The SMT SBMC encoding over a flattened model with its SMT encoder: the
// check's layer "LTL translation vars" with l, LoopExists, the simple-path
// variable and LastState, the LTL information of a formula, state vectors
// up to a step and the InLoop chain, all released on every way out.
#ifndef TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_SBMC_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_ZOLTRIX_ZOLT_SBMC_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/enc/BoolEncClient.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcStructs.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauInc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "zolt_bmc_fixture.h"

class ZoltSbmcTest : public ZoltBmcTest {
 protected:
  void TearDown() override {
    drop();
    ZoltBmcTest::TearDown();
  }

  template <typename Body>
  bool guarded(Body&& body) {
    const bool ok = ErrorMgr_protect(errmgr, body);
    if (!ok) ADD_FAILURE() << err_text();
    return ok;
  }
  // The text of the report that stops body ("" when it runs through).
  template <typename Body>
  std::string report(Body&& body) {
    const bool ok = ErrorMgr_protect(errmgr, body);
    const std::string text = err_text();
    return ok ? std::string() : text;
  }

  // The check's layer and records for formula f, as the driver makes them.
  void encode(node_ptr f, bool past_depth, bool all_trans_vars = false) {
    drop();
    formula = f;
    vars = zolt_sbmc_state_vars_create(env);
    inloop = array_alloc(node_ptr, 1);
    ASSERT_TRUE(guarded([&] {
      layer = SymbTable_create_layer(st, ZOLT_SBMC_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
      zolt_sbmc_state_vars_set_l_var(vars, zolt_sbmc_add_new_state_variable(env, layer, "#LTL_l"));
      zolt_sbmc_state_vars_set_LoopExists_var(vars, zolt_sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
      simple_path = zolt_sbmc_add_new_state_variable(env, layer, "#LTL_ass_SimplePath");
      zolt_sbmc_state_vars_set_LastState_var(vars, zolt_sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
      map = zolt_sbmc_init_LTL_info(env, layer, f, zolt_sbmc_state_vars_get_translation_vars_pd0(vars),
                                    zolt_sbmc_state_vars_get_translation_vars_pdx(vars),
                                    zolt_sbmc_state_vars_get_translation_vars_aux(vars), all_trans_vars, past_depth);
      SymbTable_layer_add_to_class(st, ZOLT_SBMC_LAYER_NAME, ZOLT_SBMC_ARTIFACTS_CLASS);
      BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(zenc))), ZOLT_SBMC_LAYER_NAME);
      BaseEnc_commit_layer(BASE_ENC(zenc), ZOLT_SBMC_LAYER_NAME);
    }));
    loop_exists = at(zolt_sbmc_state_vars_get_LoopExists_var(vars), zolt_sbmc_L_state());
  }
  // State vectors at L, E and steps 0 .. k + 1, InLoop of steps 0 .. k.
  void vectors(int k) {
    ASSERT_TRUE(guarded([&] {
      for (int t = 0; t <= zolt_sbmc_real_k(k + 1); ++t) {
        zolt_sbmc_init_state_vector(zenc, formula, map, t, zolt_sbmc_state_vars_get_LastState_var(vars), loop_exists);
      }
      for (int i = 0; i <= k; ++i) zolt_sbmc_build_InLoop_i(zenc, vars, inloop, i);
    }));
  }
  void drop() {
    if (map != nullptr) {
      clear_assoc_and_free_entries(map, sbmc_node_info_free_func);
      free_assoc(map);
    }
    map = nullptr;
    if (inloop != nullptr) array_free(inloop);
    inloop = nullptr;
    if (layer != nullptr) {
      // The booleaniser may have committed the layer to the BDD encoding.
      for (BaseEnc_ptr e :
           {BASE_ENC(zenc), BASE_ENC(enc), BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(zenc)))}) {
        if (BaseEnc_layer_occurs(e, ZOLT_SBMC_LAYER_NAME)) BaseEnc_remove_layer(e, ZOLT_SBMC_LAYER_NAME);
      }
      SymbTable_remove_layer(st, layer);
    }
    layer = nullptr;
    zolt_sbmc_state_vars_destroy(vars);
    vars = nullptr;
  }

  SbmcNodeInfo info(node_ptr f) { return static_cast<SbmcNodeInfo>(find_assoc(map, f)); }
  // The translation variable of f at depth d, untimed.
  node_ptr tv(node_ptr f, int d) { return array_fetch(node_ptr, sbmc_node_info_get_trans_vars(info(f)), d); }
  // [[f]](t, d) as the state vector holds it.
  node_ptr tb(node_ptr f, int t, int d) {
    return array_fetch(node_ptr, array_fetch(array_t*, sbmc_node_info_get_trans_bes(info(f)), t), d);
  }
  node_ptr step(node_ptr f, int i, int d) { return tb(f, zolt_sbmc_real_k(i), d); }
  node_ptr aux_F(node_ptr f, int t) { return at(sbmc_node_info_get_aux_F_node(info(f)), t); }
  node_ptr aux_G(node_ptr f, int t) { return at(sbmc_node_info_get_aux_G_node(info(f)), t); }
  node_ptr l(int i) { return at(zolt_sbmc_state_vars_get_l_var(vars), zolt_sbmc_real_k(i)); }
  node_ptr last(int i) { return at(zolt_sbmc_state_vars_get_LastState_var(vars), zolt_sbmc_real_k(i)); }
  node_ptr in_loop(int i) { return array_fetch(node_ptr, inloop, i); }

  static std::vector<node_ptr> items(NodeList_ptr list) {
    std::vector<node_ptr> out;
    ListIter it;
    NODE_LIST_FOREACH(list, it) out.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
    return out;
  }
  // The items of a list the test owns, which goes.
  static std::vector<node_ptr> taken(NodeList_ptr list) {
    std::vector<node_ptr> out = items(list);
    NodeList_destroy(list);
    return out;
  }
  std::string names(const std::vector<node_ptr>& nodes_list) {
    std::string out;
    for (node_ptr n : nodes_list) {
      if (!out.empty()) out += ",";
      out += text_of(n);
    }
    return out;
  }

  node_ptr formula = Nil;
  zolt_sbmc_state_vars vars = nullptr;
  SymbLayer_ptr layer = nullptr;
  hash_ptr map = nullptr;
  array_t* inloop = nullptr;
  node_ptr loop_exists = Nil;
  node_ptr simple_path = Nil;
};

#endif
