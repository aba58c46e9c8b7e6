// Records and helpers of normalisers for derived normalisers.
#ifndef TELD_CHECKER_CORE_NODE_MASTERNORMALIZER_PRIVATE_H
#define TELD_CHECKER_CORE_NODE_MASTERNORMALIZER_PRIVATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/NodeWalker_private.h"

// The memo of one top-level call: node -> its normal form, by open
// addressing in a table that calls share. A slot belongs to the call whose
// stamp it carries, so that forgetting a call's entries clears nothing and
// a call allocates nothing (names are normalised at every look-up, a few
// nodes each).
struct NormalizerMemo {
  struct Slot {
    node_ptr key;
    node_ptr value;
    std::uint32_t stamp;  // the call that wrote the slot; 0 for none
  };
  std::vector<Slot> slots;  // a power of two of them
  std::size_t used = 0;     // slots of the current call
  std::uint32_t stamp = 1;  // the current call's

  NormalizerMemo();
  // Nil when node has no entry in the current call.
  node_ptr find(node_ptr node) const;
  void insert(node_ptr node, node_ptr value);
  // Ends the current call: every slot becomes free. A table grown by one
  // large expression is given up, or every later lookup would spread over
  // it.
  void forget();

 private:
  std::size_t home(node_ptr node) const;
  void grow();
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
