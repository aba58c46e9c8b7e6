// The state-variable and node-info records of incremental SMT SBMC and
// their accessors.
#include "extension/core/zoltrix/bmc/sbmc/sbmcStructs.h"

#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"

// ---- The state-variable record ----------------------------------------------------------

zolt_sbmc_state_vars zolt_sbmc_state_vars_create(MarvoEnv_ptr env) {
  auto self = new zolt_sbmc_state_vars_TAG(env);
  // The identifier advances with each record created, so a run needs one record of its own;
  // reusing a record for a second check would leave the identifier where it was.
  zolt_sbmc_increment_unique_id(env);
  return self;
}

// Deleting a null pointer does nothing in C++, which is why no test is needed here.
void zolt_sbmc_state_vars_destroy(zolt_sbmc_state_vars self) { delete self; }

MarvoEnv_ptr zolt_sbmc_state_vars_get_env(zolt_sbmc_state_vars self) { return self->env; }

// Token pasting builds a getter and a setter from the field name: l_var gives
// zolt_sbmc_state_vars_get_l_var and zolt_sbmc_state_vars_set_l_var. The name must therefore match
// both the member and the header's declarations. To replace a list, fetch and release the old one
// first.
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
