// BrelanNetworkMatrix: which event of which process of an asynchronous
// network synchronises with which event of which other process, strongly
// (SYNC) or weakly (WEAK), under which shared-variable equalities and
// guards. Built from the network's constraints and closed transitively, so
// that processes joined by a chain of links on one event are linked
// directly; it also enumerates the synchronisation vectors of a move.
#ifndef TELD_HYBRID_CORE_NETWORK_BRELANNETWORKMATRIX_H
#define TELD_HYBRID_CORE_NETWORK_BRELANNETWORKMATRIX_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"

typedef struct BrelanNetworkMatrix_TAG* BrelanNetworkMatrix_ptr;

// One link of BrelanNetworkMatrix_convert_to_list (owned by the caller,
// freed with BrelanNetworkMatrixEdge_destroy; the nodes are the matrix's).
struct BrelanNetworkMatrixEdge {
  node_ptr p1;
  node_ptr p2;
  node_ptr event;
  node_ptr partner;
  node_ptr shared_vars;  // cons list of the link's items (shared nodes)
};
void BrelanNetworkMatrixEdge_destroy(BrelanNetworkMatrixEdge* edge);

// names: an Olist of process names, numbered from 1 in list order;
// constraints: an Olist of SYNC and WEAK nodes. Two constraints linking one
// event of a process to one process are a duplicate insertion: inside a
// protected region a fatal report (nothing is left allocated), otherwise
// reported and the second link ignored.
BrelanNetworkMatrix_ptr BrelanNetworkMatrix_create(MarvoEnv_ptr env, Olist_ptr constraints, Olist_ptr names);
// Builds the matrix again from scratch.
void BrelanNetworkMatrix_update(BrelanNetworkMatrix_ptr self, Olist_ptr constraints, Olist_ptr names);
void BrelanNetworkMatrix_destroy(BrelanNetworkMatrix_ptr self);

// Names and events are normalised before use; unknown ones give none,
// false or empty sets. Sets are new (the caller releases them).
node_ptr BrelanNetworkMatrix_lookup_shared_event(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr event,
                                                 node_ptr p2);
bool BrelanNetworkMatrix_sync_involves_weak(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr event, node_ptr p2);
bool BrelanNetworkMatrix_is_event_shared(BrelanNetworkMatrix_ptr self, node_ptr p, node_ptr event);
// The processes linked to p on some event other than the time event value.
Set_t BrelanNetworkMatrix_lookup_connected_process(BrelanNetworkMatrix_ptr self, node_ptr p);
Set_t BrelanNetworkMatrix_get_shared_events(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr p2);
Set_t BrelanNetworkMatrix_get_shared_alphabet(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr p2);
Set_t BrelanNetworkMatrix_get_shared_vars(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr p2);
// TRUE and, for every item of the link p1 --event--> p2, the item (a pair
// a, b as a = b) with p1's names at time1 and p2's at time2.
node_ptr BrelanNetworkMatrix_get_shared_vars_eq(BrelanNetworkMatrix_ptr self, node_ptr p1, node_ptr event, int time1,
                                                node_ptr p2, node_ptr ignored, int time2);
// An Olist of BrelanNetworkMatrixEdge*, rows then columns in index order.
Olist_ptr BrelanNetworkMatrix_convert_to_list(BrelanNetworkMatrix_ptr self);
// The synchronisation vectors of one shared move: participants is an Olist
// of Pairs (process name, event); the result, an Olist of vectors (Olists
// of Pairs (name, guard AND event variable = event)), holds one vector for
// every choice of movers but the empty one, strongly linked participants
// moving together. Destroyed with brelan_utils_destroy_sync_vector.
Olist_ptr BrelanNetworkMatrix_get_sync_vectors(BrelanNetworkMatrix_ptr self, Olist_ptr participants);
// The matrix as an undirected graph in the DOT language.
void BrelanNetworkMatrix_dump(BrelanNetworkMatrix_ptr self, std::FILE* file);

#endif
