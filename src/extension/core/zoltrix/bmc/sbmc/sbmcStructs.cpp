// The state-variable and node-info records of incremental SMT SBMC and
// their accessors.
#include "extension/core/zoltrix/bmc/sbmc/sbmcStructs.h"

#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"

struct zolt_sbmc_state_vars_TAG {
  MarvoEnv_ptr env;
  NodeList_ptr trans_state_vars;
  NodeList_ptr translation_vars_pd0;
  NodeList_ptr translation_vars_pdx;
  NodeList_ptr translation_vars_aux;
  node_ptr l_var;
  node_ptr LoopExists_var;
  node_ptr LastState_var;
  NodeList_ptr formula_state_vars;
  NodeList_ptr formula_input_vars;
  NodeList_ptr simple_path_system_vars;
};

struct zolt_sbmc_node_info_TAG {
  unsigned past_depth;
  array_t* trans_vars;
  array_t* trans_bes;
  node_ptr aux_F_node;
  array_t* aux_F_trans;
  node_ptr aux_G_node;
  array_t* aux_G_trans;
};

// ---- The state-variable record ----------------------------------------------------------

zolt_sbmc_state_vars zolt_sbmc_state_vars_create(MarvoEnv_ptr env) {
  auto self = new zolt_sbmc_state_vars_TAG{
      env, NodeList_create(), NodeList_create(), NodeList_create(), NodeList_create(), Nil, Nil,
      Nil, NodeList_create(), NodeList_create(), NodeList_create()};
  zolt_sbmc_increment_unique_id(env);
  return self;
}

void zolt_sbmc_state_vars_destroy(zolt_sbmc_state_vars self) {
  if (self == nullptr) return;
  for (NodeList_ptr list :
       {self->trans_state_vars, self->translation_vars_pd0, self->translation_vars_pdx, self->translation_vars_aux,
        self->formula_state_vars, self->formula_input_vars, self->simple_path_system_vars}) {
    if (list != nullptr) NodeList_destroy(list);
  }
  delete self;
}

MarvoEnv_ptr zolt_sbmc_state_vars_get_env(zolt_sbmc_state_vars self) { return self->env; }

#define ZOLT_SBMC_STATE_VARS_FIELD(type, field)                                            \
  type zolt_sbmc_state_vars_get_##field(zolt_sbmc_state_vars self) { return self->field; } \
  void zolt_sbmc_state_vars_set_##field(zolt_sbmc_state_vars self, type value) { self->field = value; }

ZOLT_SBMC_STATE_VARS_FIELD(NodeList_ptr, trans_state_vars)
ZOLT_SBMC_STATE_VARS_FIELD(NodeList_ptr, translation_vars_pd0)
ZOLT_SBMC_STATE_VARS_FIELD(NodeList_ptr, translation_vars_pdx)
ZOLT_SBMC_STATE_VARS_FIELD(NodeList_ptr, translation_vars_aux)
ZOLT_SBMC_STATE_VARS_FIELD(node_ptr, l_var)
ZOLT_SBMC_STATE_VARS_FIELD(node_ptr, LoopExists_var)
ZOLT_SBMC_STATE_VARS_FIELD(node_ptr, LastState_var)
ZOLT_SBMC_STATE_VARS_FIELD(NodeList_ptr, formula_state_vars)
ZOLT_SBMC_STATE_VARS_FIELD(NodeList_ptr, formula_input_vars)
ZOLT_SBMC_STATE_VARS_FIELD(NodeList_ptr, simple_path_system_vars)

#undef ZOLT_SBMC_STATE_VARS_FIELD

// ---- The node-info record -----------------------------------------------------------------

zolt_sbmc_node_info zolt_sbmc_alloc_node_info() {
  auto info = new zolt_sbmc_node_info_TAG{0, nullptr, array_alloc(array_t*, 1), Nil, nullptr, Nil, nullptr};
  array_insert(array_t*, info->trans_bes, 0, static_cast<array_t*>(nullptr));
  return info;
}

void zolt_sbmc_node_info_free(zolt_sbmc_node_info info) {
  if (info->trans_vars != nullptr) array_free(info->trans_vars);
  if (info->trans_bes != nullptr) {
    for (int t = 0; t < array_n(info->trans_bes); ++t) {
      array_t* entry = array_fetch(array_t*, info->trans_bes, t);
      if (entry == nullptr) continue;
      array_free(entry);
      array_insert(array_t*, info->trans_bes, t, static_cast<array_t*>(nullptr));
    }
    array_free(info->trans_bes);
  }
  if (info->aux_F_trans != nullptr) array_free(info->aux_F_trans);
  if (info->aux_G_trans != nullptr) array_free(info->aux_G_trans);
  delete info;
}

assoc_retval zolt_sbmc_node_info_free_func(void* /*key*/, void* record, void* /*extra*/) {
  if (record != nullptr) zolt_sbmc_node_info_free(static_cast<zolt_sbmc_node_info>(record));
  return ASSOC_DELETE;
}

unsigned zolt_sbmc_node_info_get_past_depth(zolt_sbmc_node_info info) { return info->past_depth; }
array_t* zolt_sbmc_node_info_get_trans_vars(zolt_sbmc_node_info info) { return info->trans_vars; }
array_t* zolt_sbmc_node_info_get_trans_bes(zolt_sbmc_node_info info) { return info->trans_bes; }
node_ptr zolt_sbmc_node_info_get_aux_F_node(zolt_sbmc_node_info info) { return info->aux_F_node; }
array_t* zolt_sbmc_node_info_get_aux_F_trans(zolt_sbmc_node_info info) { return info->aux_F_trans; }
node_ptr zolt_sbmc_node_info_get_aux_G_node(zolt_sbmc_node_info info) { return info->aux_G_node; }
array_t* zolt_sbmc_node_info_get_aux_G_trans(zolt_sbmc_node_info info) { return info->aux_G_trans; }

void zolt_sbmc_node_info_set_past_depth(zolt_sbmc_node_info info, unsigned depth) { info->past_depth = depth; }
void zolt_sbmc_node_info_set_past_trans_vars(zolt_sbmc_node_info info, array_t* vars) { info->trans_vars = vars; }
void zolt_sbmc_node_info_set_trans_bes(zolt_sbmc_node_info info, array_t* bes) { info->trans_bes = bes; }
void zolt_sbmc_node_info_set_aux_F_node(zolt_sbmc_node_info info, node_ptr var) { info->aux_F_node = var; }
void zolt_sbmc_node_info_set_aux_F_trans(zolt_sbmc_node_info info, array_t* trans) { info->aux_F_trans = trans; }
void zolt_sbmc_node_info_set_aux_G_node(zolt_sbmc_node_info info, node_ptr var) { info->aux_G_node = var; }
void zolt_sbmc_node_info_set_aux_G_trans(zolt_sbmc_node_info info, array_t* trans) { info->aux_G_trans = trans; }
