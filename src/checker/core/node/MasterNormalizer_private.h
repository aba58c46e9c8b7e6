// Records and helpers of normalisers for derived normalisers.
#ifndef TELD_CHECKER_CORE_NODE_MASTERNORMALIZER_PRIVATE_H
#define TELD_CHECKER_CORE_NODE_MASTERNORMALIZER_PRIVATE_H

#include <vector>

#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/NodeWalker_private.h"

// The memo of one top-level call: node -> its normal form, in a node slot
// map that calls share. The keys a call wrote are kept in order, so that
// forgetting the call erases just those and a call allocates nothing once
// the two have grown (names are normalised at every look-up, a few nodes
// each).
struct NormalizerMemo {
  NodeSlotMap<node_ptr> table;    // the entries of the current call
  std::vector<node_ptr> written;  // the keys of table, each once

  // Nil when node has no entry in the current call.
  node_ptr find(node_ptr node) const;
  // The null node has no entry: its normal form is itself.
  void insert(node_ptr node, node_ptr value);
  // Ends the current call: the table becomes empty. The storage grown by
  // one large expression is given up, or it would stay for good.
  void forget();
};

struct MasterNormalizer_TAG {
  MasterNodeWalker_TAG parent;
  NormalizerMemo* cache;  // one top-level call
};

typedef node_ptr (*NormalizerBase_normalize_fun)(NormalizerBase_ptr self, node_ptr node);

struct NormalizerBase_TAG {
  NodeWalker_TAG parent;
  NormalizerBase_normalize_fun normalize_node;
};

void master_normalizer_init(MasterNormalizer_ptr self, MarvoEnv_ptr env);
void master_normalizer_deinit(MasterNormalizer_ptr self);
// The dispatch: the first registered normaliser that handles node; the memo
// table is left as it is.
node_ptr master_normalizer_normalize_node(MasterNormalizer_ptr self, node_ptr node);

void normalizer_base_init(NormalizerBase_ptr self, MarvoEnv_ptr env, const char* name, int low, size_t num,
                          bool can_handle_null);
void normalizer_base_deinit(NormalizerBase_ptr self);
// Normalises a child: through self when it handles the child, else through
// the master.
node_ptr normalizer_base_throw_normalize_node(NormalizerBase_ptr self, node_ptr node);
node_ptr normalizer_base_normalize_node(NormalizerBase_ptr self, node_ptr node);

node_ptr normalizer_core_normalize_node(NormalizerBase_ptr self, node_ptr node);
node_ptr normalizer_psl_normalize_node(NormalizerBase_ptr self, node_ptr node);

#endif
