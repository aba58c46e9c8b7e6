// Normalisers rebuild a tree out of found nodes, so that equal trees become
// one pointer. The environment's master is kept under "++_normalizer".
#ifndef TELD_CHECKER_CORE_NODE_MASTERNORMALIZER_H
#define TELD_CHECKER_CORE_NODE_MASTERNORMALIZER_H

#include "checker/core/node/NodeWalker.h"

typedef struct MasterNormalizer_TAG* MasterNormalizer_ptr;
typedef struct NormalizerBase_TAG* NormalizerBase_ptr;

#define MASTER_NORMALIZER(x) (reinterpret_cast<MasterNormalizer_ptr>(x))
#define NORMALIZER_BASE(x) (reinterpret_cast<NormalizerBase_ptr>(x))

MasterNormalizer_ptr MasterNormalizer_create(MarvoEnv_ptr env);
void MasterNormalizer_destroy(MasterNormalizer_ptr self);
// The normal form of node; the memo table is empty again afterwards.
node_ptr MasterNormalizer_normalize_node(MasterNormalizer_ptr self, node_ptr node);
node_ptr MasterNormalizer_lookup_cache(MasterNormalizer_ptr self, node_ptr node);
void MasterNormalizer_insert_cache(MasterNormalizer_ptr self, node_ptr node, node_ptr result);

// A normaliser walker for kinds low .. low + num - 1 that handles null.
NormalizerBase_ptr NormalizerBase_create(MarvoEnv_ptr env, const char* name, int low, size_t num);
// The memo entry for node, or the walker's normal form of it (memoised).
node_ptr NormalizerBase_normalize_node(NormalizerBase_ptr self, node_ptr node);

// "Core Normalizer": kinds 100 to 267. "Psl Normalizer": kinds 1000 to 1061.
NormalizerBase_ptr NormalizerCore_create(MarvoEnv_ptr env, const char* name);
NormalizerBase_ptr NormalizerPsl_create(MarvoEnv_ptr env, const char* name);

#endif
