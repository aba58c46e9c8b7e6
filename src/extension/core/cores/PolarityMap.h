// Occurrences of every literal in a formula tree, by polarity.
#ifndef TELD_EXTENSION_CORE_CORES_POLARITYMAP_H
#define TELD_EXTENSION_CORE_CORES_POLARITYMAP_H

#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Pair.h"
#include "extension/core/cores/Cnode.h"

typedef struct PolarityMap_TAG* PolarityMap_ptr;
typedef struct PolarityMapIter_TAG* PolarityMapIter_ptr;

PolarityMap_ptr PolarityMap_create();
// Frees every list and pair, not the nodes.
void PolarityMap_destroy(PolarityMap_ptr self);
// A positive node goes to the positive list, a negative one to the
// negative list, a node of both polarities to both.
void PolarityMap_add(PolarityMap_ptr self, Cnode_ptr node);
// The first occurrence of node in each list; emptied lists and entries go.
void PolarityMap_remove(PolarityMap_ptr self, Cnode_ptr node);
void PolarityMap_key_remove_all(PolarityMap_ptr self, string_ptr name);
void PolarityMap_remove_all(PolarityMap_ptr self, Cnode_ptr node);
// The pair (positive list, negative list) of node's name, or null; a list
// is null while it has no members.
Pair_ptr PolarityMap_get_polarity_sets(PolarityMap_ptr self, Cnode_ptr node);
Olist_ptr PolarityMap_get_positive_set(PolarityMap_ptr self, Cnode_ptr node);
Olist_ptr PolarityMap_get_negative_set(PolarityMap_ptr self, Cnode_ptr node);

// Iterates over a snapshot of the names (a list of cons cells of nodes).
PolarityMapIter_ptr PolarityMap_iter_create(PolarityMap_ptr self, NodeMgr_ptr nodes);
void PolarityMap_iter_next(PolarityMapIter_ptr iter);
bool PolarityMap_iter_is_valid(const PolarityMapIter_ptr iter);
string_ptr PolarityMap_iter_get_key(const PolarityMapIter_ptr iter);
Pair_ptr PolarityMap_iter_get_sets(const PolarityMapIter_ptr iter);
void PolarityMap_iter_destroy(PolarityMapIter_ptr iter);

#endif
