// The separate environments the hybrid translations build their results
// in (made, reset and destroyed with their own build-state record), the
// porting of properties and synchronisation vectors between environments,
// and the two fatal reports of the synchronisation matrix.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_ENV_UTILS_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_ENV_UTILS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/node/node.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"

// The start-up pair of the hybrid layer, which the layer registers in each
// environment it starts (and removes when it quits) so that the
// translations' environments below start it too.
void brelan_env_utils_register_layer(MarvoEnv_ptr env, const MarvoPkgPair* pair);
void brelan_env_utils_unregister_layer(MarvoEnv_ptr env);

// A new environment with the core add-ons, the hybrid layer (the pair
// registered in source; none is an internal error) and the extension
// layer up and source's options copied into it; the build-state record its
// start-up made is stored in *record. The process-wide record,
// the history file and the tool's identity stay source's, on every path.
MarvoEnv_ptr brelan_env_utils_create(MarvoEnv_ptr source, cmp_struct_ptr* record);
// Takes an environment made by brelan_env_utils_create down (its record
// with it) and destroys it; the process-wide record, history file and
// tool identity stay the caller's.
void brelan_env_utils_destroy(MarvoEnv_ptr env, cmp_struct_ptr record);
// Destroys the environment and record env keeps under the two keys (when
// it keeps them) and keeps a fresh environment made from env, and its
// record, under the same keys.
void brelan_env_utils_reset(MarvoEnv_ptr env, const char* env_key, const char* record_key);

// A new partial property of target of prop's kind, its formula and name
// ported into target.
Prop_ptr brelan_env_utils_copy_prop(MarvoEnv_ptr source, MarvoEnv_ptr target, Prop_ptr prop);
// A new synchronisation vector of the same shape (Olist of Olists of
// Pairs of nodes) with both members of every pair ported into target.
Olist_ptr brelan_env_utils_sync_vec_change_env(MarvoEnv_ptr source, MarvoEnv_ptr target, Olist_ptr vector);

// "Duplicate insertion in matrix indexes." with the two processes and
// events, then the error manager's exit with status 1.
[[noreturn]] void brelan_error_duplicate_insertion(ErrorMgr_ptr errors, node_ptr p1, node_ptr p2, node_ptr e1,
                                                   node_ptr e2);
// The internal error of a synchronisation of an unknown kind.
[[noreturn]] void brelan_error_unknown_sync_type(ErrorMgr_ptr errors, node_ptr node);

#endif
