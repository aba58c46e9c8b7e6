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
