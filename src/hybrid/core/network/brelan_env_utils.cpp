// Environments of the hybrid translations and the porting of properties
// and synchronisation vectors between environments.
#include "hybrid/core/network/brelan_env_utils.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/zoltrix/tavox.h"

namespace {

// Shared by register, unregister and create, which find the layer's pair only through this one
// key.
constexpr const char* kLayerPairKey = "brelan_env_utils_layer_pair";

}  // namespace

// Stores the pointer, not a copy, so the pair must outlive its registration. The const is cast
// away only for storage; brelan_env_utils_create reads the pair back as const.
void brelan_env_utils_register_layer(MarvoEnv_ptr env, const MarvoPkgPair* pair) {
  MarvoEnv_set_value(env, kLayerPairKey, const_cast<MarvoPkgPair*>(pair));
}

void brelan_env_utils_unregister_layer(MarvoEnv_ptr env) { MarvoEnv_remove_value(env, kLayerPairKey); }

// Gives back two things that belong together: the new environment and, through record, the
// start-up record. Both are needed later by brelan_env_utils_destroy.
MarvoEnv_ptr brelan_env_utils_create(MarvoEnv_ptr source, cmp_struct_ptr* record) {
  // The hybrid layer's start-up sits above this folder: it comes from the
  // pair the layer registered in source.
  const auto* hybrid = static_cast<const MarvoPkgPair*>(MarvoEnv_get_value(source, kLayerPairKey));
  if (hybrid == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(source), "The hybrid layer is not started in this environment.\n");
  }
  MarvoEnv_ptr env = MarvoEnv_create();
  // The registered pair is copied between the two fixed ones. The count passed below has to follow
  // the length of this array.
  const MarvoPkgPair pairs[] = {
      {AddonsCore_Init, AddonsCore_Quit},
      *hybrid,
      {Tavox_Init, Tavox_Quit},
  };
  *record = MarvoCore_init_beside(env, pairs, 3);
  // Runs once the packages have started in the new environment, which then takes over the option
  // values of source.
  OptsHandler_copy(OptsHandler_get_instance(source), OptsHandler_get_instance(env));
  kervil_kzeno_inherit_observer(source, env);
  Ic3_smt_inherit_undecided(source, env);
  return env;
}

void brelan_env_utils_destroy(MarvoEnv_ptr env, cmp_struct_ptr record) { MarvoCore_quit_beside(env, record); }

// Replaces the environment kept inside env under env_key, along with its record under record_key.
// The replacement is built from env itself, so it takes env's current options, not those of the
// old one.
void brelan_env_utils_reset(MarvoEnv_ptr env, const char* env_key, const char* record_key) {
  if (MarvoEnv_has_value(env, env_key)) {
    auto old_env = MarvoEnv_get_as<MarvoEnv_ptr>(env, env_key);
    cmp_struct_ptr old_record =
        MarvoEnv_has_value(env, record_key) ? MarvoEnv_get_as<cmp_struct_ptr>(env, record_key) : nullptr;
    // Both keys are removed before the destruction, so env does not refer to an environment that
    // is already gone. The pointers were read out first for that reason.
    MarvoEnv_remove_value(env, env_key);
    if (MarvoEnv_has_value(env, record_key)) MarvoEnv_remove_value(env, record_key);
    brelan_env_utils_destroy(old_env, old_record);
  } else if (MarvoEnv_has_value(env, record_key)) {
    MarvoEnv_remove_value(env, record_key);
  }
  cmp_struct_ptr record = nullptr;
  MarvoEnv_ptr fresh = brelan_env_utils_create(env, &record);
  MarvoEnv_set_value(env, env_key, fresh);
  MarvoEnv_set_value(env, record_key, record);
}

// Carries over the expression, type and name only. The expression and name are nodes of source and
// have to be ported; the type is passed as it is.
Prop_ptr brelan_env_utils_copy_prop(MarvoEnv_ptr source, MarvoEnv_ptr target, Prop_ptr prop) {
  Prop_ptr copy = Prop_create_partial(target, E2E_port_node(source, target, Prop_get_expr(prop)), Prop_get_type(prop));
  Prop_set_name(copy, E2E_port_node(source, target, Prop_get_name(prop)));
  return copy;
}

// Takes a list of vectors, each a list of pairs, and rebuilds both levels in the same order. Two
// vectors of three pairs give six new pairs and twelve ported nodes; an empty list gives a new
// empty list. The input is left unchanged.
Olist_ptr brelan_env_utils_sync_vec_change_env(MarvoEnv_ptr source, MarvoEnv_ptr target, Olist_ptr vector) {
  Olist_ptr copy = Olist_create();
  for (Olist_ptr inner : Olist_range<Olist_ptr>(vector)) {
    Olist_ptr row = Olist_create();
    for (Pair_ptr pair : Olist_range<Pair_ptr>(inner)) {
      node_ptr first = E2E_port_node(source, target, static_cast<node_ptr>(Pair_get_first(pair)));
      node_ptr second = E2E_port_node(source, target, static_cast<node_ptr>(Pair_get_second(pair)));
      Olist_append(row, Pair_create(first, second));
    }
    Olist_append(copy, row);
  }
  return copy;
}

// Prints before leaving through ErrorMgr_marvo_exit with status 1. The printer of the error
// manager's own environment renders the %N nodes, so these should belong to that environment.
void brelan_error_duplicate_insertion(ErrorMgr_ptr errors, node_ptr p1, node_ptr p2, node_ptr e1, node_ptr e2) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(errors);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                         "Duplicate insertion in matrix indexes.\n (p1,p2): (%N, %N) EVENT {%N, %N}\n", p1, p2, e1, e2);
  ErrorMgr_marvo_exit(errors, 1);
}

// Reports the numeric type code of the node, not its text.
void brelan_error_unknown_sync_type(ErrorMgr_ptr errors, node_ptr node) {
  ErrorMgr_internal_error(errors, "Unknown type of syncronization: %d!\n", node_get_type(node));
}
