// BddFsmCache: what a BDD machine derives and keeps (reachable layers,
// fair sets, states without successors, deadlocks, the monolithic
// relation), shared by the copies of a machine through a counter. The
// layers and given reachable states survive changes of the machine; the
// other sets are dropped by BddFsmCache_reset_not_reusable_fields_after_product.
#ifndef TELD_CHECKER_CORE_FSM_BDD_BDDFSMCACHE_H
#define TELD_CHECKER_CORE_FSM_BDD_BDDFSMCACHE_H

#include "checker/core/dd/dd.h"
#include "checker/core/node/node.h"

typedef struct BddFsmCache_TAG* BddFsmCache_ptr;

struct BddFsmCache_TAG {
  int* rc;  // machines sharing this cache
  DDMgr_ptr dd;
  bdd_handle fair_states;
  bdd_handle fair_states_inputs;
  bdd_handle revfair_states;
  bdd_handle revfair_states_inputs;
  bool layers_complete;
  bdd_handle* layers;           // oldest first: layer i holds the states reachable in at most i steps
  int num_layers;               // -1 until layers are stored
  bdd_handle reachable_states;  // given from outside; overrides the layers
  bdd_handle not_successor_states;
  bdd_handle deadlock_states;
  bdd_handle legal_state_input;  // pairs with a successor
  bdd_handle monolithic_trans;
};

BddFsmCache_ptr BddFsmCache_create(DDMgr_ptr dd);
// The last sharer frees everything.
void BddFsmCache_destroy(BddFsmCache_ptr self);
BddFsmCache_ptr BddFsmCache_soft_copy(BddFsmCache_ptr self);
BddFsmCache_ptr BddFsmCache_hard_copy(BddFsmCache_ptr self);
void BddFsmCache_reset_not_reusable_fields_after_product(BddFsmCache_ptr self);
// Takes its own reference; replaces any earlier given states.
void BddFsmCache_set_reachable_states(BddFsmCache_ptr self, bdd_handle states);
// layers: a cons list with the newest layer first; its cells are freed and
// their references move into the cache, oldest first.
void BddFsmCache_set_reachables(BddFsmCache_ptr self, node_ptr layers, int size, bool completed);
void BddFsmCache_copy_reachables(BddFsmCache_ptr self, BddFsmCache_ptr other);

#endif
