// The translations that give every process of an asynchronous network of
// discrete processes an explicit stutter event: into a synchronous network
// whose main process carries the synchronisations, the interleaving
// discipline and the no-global-stutter rule as one constraint, or into an
// asynchronous network again whose processes stutter explicitly.
#ifndef TELD_HYBRID_CORE_TRANSLATE_BRELANASYNC2SYNC_H
#define TELD_HYBRID_CORE_TRANSLATE_BRELANASYNC2SYNC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "hybrid/core/network/BrelanNetwork.h"
#include "hybrid/core/translate/BrelanTranslate.h"

// ---- Options ---------------------------------------------------------------------------
typedef struct BrelanAsync2SyncOpt_TAG* BrelanAsync2SyncOpt_ptr;
#define BRELAN_ASYNC2SYNC_OPT(x) (reinterpret_cast<BrelanAsync2SyncOpt_ptr>(x))

// step_semantics false: a process that does not share the event another
// one performs stutters (interleaving); avoid_stuttering: some process
// moves in every step.
BrelanAsync2SyncOpt_ptr BrelanAsync2SyncOpt_create(bool step_semantics, bool avoid_stuttering);
void BrelanAsync2SyncOpt_destroy(BrelanAsync2SyncOpt_ptr self);
bool BrelanAsync2SyncOpt_is_step_semantics(BrelanAsync2SyncOpt_ptr self);
void BrelanAsync2SyncOpt_set_step_semantics(BrelanAsync2SyncOpt_ptr self, bool value);
bool BrelanAsync2SyncOpt_is_avoid_stuttering(BrelanAsync2SyncOpt_ptr self);
void BrelanAsync2SyncOpt_set_avoid_stuttering(BrelanAsync2SyncOpt_ptr self, bool value);

// ---- Translations ------------------------------------------------------------------------
typedef struct BrelanAsync2Sync_TAG* BrelanAsync2Sync_ptr;
typedef struct BrelanAsync2Sync_TAG* BrelanAsync2Stutter_ptr;
#define BRELAN_ASYNC2SYNC(x) (reinterpret_cast<BrelanAsync2Sync_ptr>(x))
#define BRELAN_ASYNC2STUTTER(x) (reinterpret_cast<BrelanAsync2Stutter_ptr>(x))

// The network is borrowed, the options copied; the destination is a
// BrelanNetworkDiscSync.
BrelanAsync2Sync_ptr BrelanAsync2Sync_create(MarvoEnv_ptr src_env, BrelanNetworkDiscAsync_ptr network,
                                             BrelanAsync2SyncOpt_ptr options);
void BrelanAsync2Sync_destroy(BrelanAsync2Sync_ptr self);
// The destination is a BrelanNetworkDiscAsync with the synchronisations
// of the source.
BrelanAsync2Stutter_ptr BrelanAsync2Stutter_create(MarvoEnv_ptr src_env, BrelanNetworkDiscAsync_ptr network,
                                                   BrelanAsync2SyncOpt_ptr options);
void BrelanAsync2Stutter_destroy(BrelanAsync2Stutter_ptr self);

// The constraint of the synchronisations, the interleaving and the
// stutter rule over the destination's event variables (event_symbol is in
// the destination).
node_ptr BrelanAsync2Sync_encode_sync(BrelanAsync2Sync_ptr self, node_ptr event_symbol);
// The disjunctive vectors of the source carried into the destination,
// each completed with a stutter of every named process it leaves out, in
// network order. The caller destroys the result with
// brelan_utils_destroy_sync_vector.
Olist_ptr BrelanAsync2Sync_translate_sync_vec(BrelanAsync2Sync_ptr self, Olist_ptr vectors);

#endif
