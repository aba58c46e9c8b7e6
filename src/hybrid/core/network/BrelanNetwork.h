// Networks of processes: BrelanNetwork and its kinds (synchronous,
// asynchronous with a synchronisation matrix, hybrid and discrete), the
// processes (hybrid ones with a symbolic automaton, discrete ones with a
// scalar machine) and the iterators over processes and constraints.
//
// Every type is an EnvObject whose derived records embed their parent
// first; a network owns its processes, an asynchronous network its matrix
// and its constraint list (not the constraint nodes).
#ifndef TELD_HYBRID_CORE_NETWORK_BRELANNETWORK_H
#define TELD_HYBRID_CORE_NETWORK_BRELANNETWORK_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "hybrid/core/network/BrelanSymbolicHA.h"
#include "hybrid/core/network/BrelanNetworkMatrix.h"

typedef struct BrelanNetwork_TAG* BrelanNetwork_ptr;
typedef struct BrelanNetworkAsync_TAG* BrelanNetworkAsync_ptr;
typedef struct BrelanNetworkAsync_TAG* BrelanNetworkHybridAsync_ptr;
typedef struct BrelanNetworkAsync_TAG* BrelanNetworkDiscAsync_ptr;
typedef struct BrelanNetwork_TAG* BrelanNetworkSync_ptr;
typedef struct BrelanNetwork_TAG* BrelanNetworkDiscSync_ptr;
typedef struct BrelanNetworkProcess_TAG* BrelanNetworkProcess_ptr;
typedef struct BrelanNetworkProcHybrid_TAG* BrelanNetworkProcHybrid_ptr;
typedef struct BrelanNetworkProcDisc_TAG* BrelanNetworkProcDisc_ptr;
typedef struct FlatHierarchy_TAG* FlatHierarchy_ptr;
typedef struct SexpFsm_TAG* SexpFsm_ptr;

#define BRELAN_NETWORK(x) (reinterpret_cast<BrelanNetwork_ptr>(x))
#define BRELAN_NETWORK_ASYNC(x) (reinterpret_cast<BrelanNetworkAsync_ptr>(x))
#define BRELAN_NETWORK_PROCESS(x) (reinterpret_cast<BrelanNetworkProcess_ptr>(x))
#define BRELAN_NETWORK_PROC_HYBRID(x) (reinterpret_cast<BrelanNetworkProcHybrid_ptr>(x))
#define BRELAN_NETWORK_PROC_DISC(x) (reinterpret_cast<BrelanNetworkProcDisc_ptr>(x))

// ---- Networks -----------------------------------------------------------------------
BrelanNetwork_ptr BrelanNetwork_create(MarvoEnv_ptr env);
// Any kind; destroys the processes too.
void BrelanNetwork_destroy(BrelanNetwork_ptr self);
// Takes the process; a second one with the same name shadows the first in
// lookups (both stay in the list).
void BrelanNetwork_add_process(BrelanNetwork_ptr self, BrelanNetworkProcess_ptr process);
// The process of that (normalised) name, the main process for none.
// Takes the process out of the network and destroys it (nothing for one
// the network does not hold).
void BrelanNetwork_remove_process(BrelanNetwork_ptr self, BrelanNetworkProcess_ptr process);
BrelanNetworkProcess_ptr BrelanNetwork_find_process_by_name(BrelanNetwork_ptr self, node_ptr name);
// Whether some process's behaviour reads variables of others (hybrid and
// discrete asynchronous networks only; an internal error otherwise).
bool BrelanNetwork_has_shared_behaviors(BrelanNetwork_ptr self);
int BrelanNetwork_get_proc_count(BrelanNetwork_ptr self);
bool BrelanNetwork_has_main(BrelanNetwork_ptr self);
int BrelanNetwork_get_children_count(BrelanNetwork_ptr self);

BrelanNetworkSync_ptr BrelanNetworkSync_create(MarvoEnv_ptr env);
void BrelanNetworkSync_destroy(BrelanNetworkSync_ptr self);
BrelanNetworkDiscSync_ptr BrelanNetworkDiscSync_create(MarvoEnv_ptr env);
void BrelanNetworkDiscSync_destroy(BrelanNetworkDiscSync_ptr self);

// ---- Process iterator: filter 1 named processes, 2 the main one, 3 all ---------------
enum { BRELAN_NETWORK_ITER_NAMED = 1, BRELAN_NETWORK_ITER_MAIN = 2, BRELAN_NETWORK_ITER_ALL = 3 };
struct BrelanNetworkIter {
  BrelanNetwork_ptr network;
  int filter;
  Oiter position;
};
typedef BrelanNetworkIter BrelanNetworkHybridAsyncIter;
typedef BrelanNetworkIter BrelanNetworkDiscAsyncIter;
BrelanNetworkIter BrelanNetworkIter_get_first(BrelanNetwork_ptr self, int filter);
BrelanNetworkIter BrelanNetworkIter_get_next(BrelanNetworkIter iter);
bool BrelanNetworkIter_is_end(BrelanNetworkIter iter);
BrelanNetworkProcess_ptr BrelanNetworkIter_get_proc(BrelanNetworkIter iter);
BrelanNetworkProcHybrid_ptr BrelanNetworkHybridAsyncIter_get_proc(BrelanNetworkIter iter);
BrelanNetworkProcDisc_ptr BrelanNetworkDiscAsyncIter_get_proc(BrelanNetworkIter iter);

// ---- Processes --------------------------------------------------------------------------
// name: the instance name, none for the main process; variables: copied.
BrelanNetworkProcess_ptr BrelanNetworkProcess_create(MarvoEnv_ptr env, node_ptr name, Set_t variables);
// Any kind.
void BrelanNetworkProcess_destroy(BrelanNetworkProcess_ptr self);
node_ptr BrelanNetworkProcess_get_name(BrelanNetworkProcess_ptr self);
// The frozen set of the process's variables, owned by the process.
Set_t BrelanNetworkProcess_get_proc_vars(BrelanNetworkProcess_ptr self);
// Never filled: nothing reads it.
Set_t BrelanNetworkProcess_get_used_vars(BrelanNetworkProcess_ptr self);

BrelanNetworkProcHybrid_ptr BrelanNetworkProcHybrid_create(MarvoEnv_ptr env, node_ptr name, Set_t variables);
void BrelanNetworkProcHybrid_destroy(BrelanNetworkProcHybrid_ptr self);
BrelanSymbolicHA_ptr BrelanNetworkProcHybrid_get_symbolic_ha(BrelanNetworkProcHybrid_ptr self);
// A new set of the process variables of a continuous type.
Set_t BrelanNetworkProcHybrid_get_cont_vars(BrelanNetworkProcHybrid_ptr self);

BrelanNetworkProcDisc_ptr BrelanNetworkProcDisc_create(MarvoEnv_ptr env, node_ptr name, Set_t variables);
void BrelanNetworkProcDisc_destroy(BrelanNetworkProcDisc_ptr self);
SexpFsm_ptr BrelanNetworkProcDisc_get_fsm(BrelanNetworkProcDisc_ptr self);
// The scalar machine of the hierarchy over variables (an earlier one is
// destroyed).
void BrelanNetworkProcDisc_create_fsm(BrelanNetworkProcDisc_ptr self, FlatHierarchy_ptr hierarchy, Set_t variables);
// condition AND trans AND invar AND next(invar), inlined; cached by
// condition.
node_ptr BrelanNetworkProcDisc_get_simpl_trans(BrelanNetworkProcDisc_ptr self, node_ptr condition);

// ---- Asynchronous networks --------------------------------------------------------------
BrelanNetworkAsync_ptr BrelanNetworkAsync_create(MarvoEnv_ptr env, node_ptr event_symbol);
void BrelanNetworkAsync_destroy(BrelanNetworkAsync_ptr self);
BrelanNetworkHybridAsync_ptr BrelanNetworkHybridAsync_create(MarvoEnv_ptr env, node_ptr event_symbol);
void BrelanNetworkHybridAsync_destroy(BrelanNetworkHybridAsync_ptr self);
BrelanNetworkDiscAsync_ptr BrelanNetworkDiscAsync_create(MarvoEnv_ptr env, node_ptr event_symbol);
void BrelanNetworkDiscAsync_destroy(BrelanNetworkDiscAsync_ptr self);

node_ptr BrelanNetworkAsync_get_event_symbol(BrelanNetworkAsync_ptr self);
BrelanNetworkMatrix_ptr BrelanNetworkAsync_get_matrix(BrelanNetworkAsync_ptr self);
// Appends a SYNC or WEAK node; the matrix follows at once with update_now,
// otherwise at the next BrelanNetworkAsync_update_matrix.
void BrelanNetworkAsync_add_sync(BrelanNetworkAsync_ptr self, node_ptr constraint, bool update_now);
// The first occurrence of the constraint is taken out; the matrix is then
// out of date.
void BrelanNetworkAsync_remove_sync(BrelanNetworkAsync_ptr self, node_ptr constraint);
void BrelanNetworkAsync_update_matrix(BrelanNetworkAsync_ptr self);
node_ptr BrelanNetworkAsync_get_proc_event_var(BrelanNetworkAsync_ptr self, BrelanNetworkProcess_ptr process);
node_ptr BrelanNetworkAsync_get_proc_event_var_by_name(BrelanNetworkAsync_ptr self, node_ptr name);
Set_t BrelanNetworkAsync_get_event_vars(BrelanNetworkAsync_ptr self);
// The values of the process's event variable; without the shared ones.
Set_t BrelanNetworkAsync_get_proc_alphabet(BrelanNetworkAsync_ptr self, BrelanNetworkProcess_ptr process);
Set_t BrelanNetworkAsync_get_local_alphabet(BrelanNetworkAsync_ptr self, BrelanNetworkProcess_ptr process);
node_ptr BrelanNetworkAsync_lookup_shared_event(BrelanNetworkAsync_ptr self, node_ptr p1, node_ptr event, node_ptr p2);
node_ptr BrelanNetworkAsync_get_shared_vars_eq(BrelanNetworkAsync_ptr self, node_ptr p1, node_ptr event, int time1,
                                               node_ptr p2, node_ptr ignored, int time2);
Set_t BrelanNetworkAsync_get_neighbor_processes_name(BrelanNetworkAsync_ptr self, node_ptr name);
// A new set of the processes themselves.
Set_t BrelanNetworkAsync_get_neighbor_processes(BrelanNetworkAsync_ptr self, node_ptr name);

// Constraint iterator: filter 1 SYNC, 2 WEAK, 3 all.
struct BrelanSyncIter {
  Oiter position;
  int filter;
};
BrelanSyncIter BrelanSyncIter_get_first(BrelanNetworkAsync_ptr self, int filter);
BrelanSyncIter BrelanSyncIter_get_next(BrelanSyncIter iter);
bool BrelanSyncIter_is_end(BrelanSyncIter iter);
node_ptr BrelanSyncIter_get_sync(BrelanSyncIter iter);

// ---- Discrete asynchronous network --------------------------------------------------------
node_ptr BrelanNetworkDiscAsync_get_simpl_trans(BrelanNetworkDiscAsync_ptr self, BrelanNetworkProcDisc_ptr process,
                                                node_ptr event);
node_ptr BrelanNetworkDiscAsync_get_simpl_trans_set(BrelanNetworkDiscAsync_ptr self, BrelanNetworkProcDisc_ptr process,
                                                    Set_t events);
node_ptr BrelanNetworkDiscAsync_get_local_trans(BrelanNetworkDiscAsync_ptr self, BrelanNetworkProcDisc_ptr process);
// One synchronisation vector per synchronised move of the network (an
// Olist of Olists of Pairs (name, event variable = event, maybe with a
// guard)); the caller destroys it with brelan_utils_destroy_sync_vector.
Olist_ptr BrelanNetworkDiscAsync_get_disj_events(BrelanNetworkDiscAsync_ptr self);

#endif
