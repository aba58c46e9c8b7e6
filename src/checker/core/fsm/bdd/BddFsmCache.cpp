// BddFsmCache: creation, sharing, hard copies and the reachable layers.
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/bdd/BddFsmCache.h"

namespace {

// A null set means it has not been derived yet, and a copy keeps it that way.
bdd_handle dup_or_null(bdd_handle b) { return b != nullptr ? bdd_dup(b) : nullptr; }

// Clearing the handle makes a second release harmless and marks the set as not computed.
void release(DDMgr_ptr dd, bdd_handle* b) {
  if (*b != nullptr) bdd_free(dd, *b);
  *b = nullptr;
}

// Leaves num_layers at its old value, so a caller that keeps the cache must set it again. With -1
// the loop frees nothing.
void release_layers(BddFsmCache_ptr self) {
  for (int i = 0; i < self->num_layers; ++i) bdd_free(self->dd, self->layers[i]);
  delete[] self->layers;
  self->layers = nullptr;
}

// Overwrites without freeing: self must be new or have just released its layers and reachable
// states. A count of 0 or -1 is copied with a null array.
void copy_layers(BddFsmCache_ptr self, BddFsmCache_ptr from) {
  self->layers_complete = from->layers_complete;
  self->num_layers = from->num_layers;
  self->layers = nullptr;
  if (from->num_layers > 0) {
    self->layers = new bdd_handle[from->num_layers];
    for (int i = 0; i < from->num_layers; ++i) self->layers[i] = bdd_dup(from->layers[i]);
  }
  self->reachable_states = dup_or_null(from->reachable_states);
}

}  // namespace

BddFsmCache_ptr BddFsmCache_create(DDMgr_ptr dd) {
  auto self = new BddFsmCache_TAG{};
  self->rc = new int(1);
  self->dd = dd;
  self->num_layers = -1;
  return self;
}

void BddFsmCache_destroy(BddFsmCache_ptr self) {
  if (--*self->rc > 0) return;
  BddFsmCache_reset_not_reusable_fields_after_product(self);
  release_layers(self);
  release(self->dd, &self->reachable_states);
  delete self->rc;
  delete self;
}

BddFsmCache_ptr BddFsmCache_soft_copy(BddFsmCache_ptr self) {
  ++*self->rc;
  return self;
}

// The copy starts with its own counter at 1 and holds its own reference to each set, so resetting
// or destroying either cache leaves the other intact.
BddFsmCache_ptr BddFsmCache_hard_copy(BddFsmCache_ptr self) {
  BddFsmCache_ptr copy = BddFsmCache_create(self->dd);
  copy->fair_states = dup_or_null(self->fair_states);
  copy->fair_states_inputs = dup_or_null(self->fair_states_inputs);
  copy->revfair_states = dup_or_null(self->revfair_states);
  copy->revfair_states_inputs = dup_or_null(self->revfair_states_inputs);
  copy_layers(copy, self);
  copy->not_successor_states = dup_or_null(self->not_successor_states);
  copy->deadlock_states = dup_or_null(self->deadlock_states);
  copy->legal_state_input = dup_or_null(self->legal_state_input);
  copy->monolithic_trans = dup_or_null(self->monolithic_trans);
  return copy;
}

void BddFsmCache_reset_not_reusable_fields_after_product(BddFsmCache_ptr self) {
  DDMgr_ptr dd = self->dd;
  release(dd, &self->fair_states);
  release(dd, &self->fair_states_inputs);
  release(dd, &self->revfair_states);
  release(dd, &self->revfair_states_inputs);
  release(dd, &self->not_successor_states);
  release(dd, &self->deadlock_states);
  release(dd, &self->legal_state_input);
  release(dd, &self->monolithic_trans);
}

void BddFsmCache_set_reachable_states(BddFsmCache_ptr self, bdd_handle states) {
  bdd_handle old = self->reachable_states;
  // The new reference is taken before the old one is dropped, since states may be the very handle
  // stored here.
  self->reachable_states = bdd_dup(states);
  if (old != nullptr) bdd_free(self->dd, old);
}

void BddFsmCache_set_reachables(BddFsmCache_ptr self, node_ptr layers, int size, bool completed) {
  // Must run while num_layers still counts the old array.
  release_layers(self);
  self->layers = size > 0 ? new bdd_handle[size] : nullptr;
  // The list holds the newest layer first.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(DDMgr_get_environment(self->dd));
  // Filled from the end: with size 3 the list L2, L1, L0 lands in slots 2, 1, 0.
  int i = size - 1;
  for (node_ptr cell = layers; cell != Nil;) {
    node_ptr next = cdr(cell);
    // The list's reference moves into the array, so there is no dup here.
    if (i >= 0) self->layers[i--] = reinterpret_cast<bdd_handle>(car(cell));
    NodeMgr_free_node(nodes, cell);
    cell = next;
  }
  self->num_layers = size;
  self->layers_complete = completed;
}

void BddFsmCache_copy_reachables(BddFsmCache_ptr self, BddFsmCache_ptr other) {
  // Machines sharing one cache pass the same pointer twice; releasing first would destroy the
  // layers about to be copied.
  if (self == other) return;
  release_layers(self);
  release(self->dd, &self->reachable_states);
  copy_layers(self, other);
}
