// BddFsm: the symbolic machine the BDD engines work on: initial states,
// state and input constraints, a transition relation and fairness lists
// over the variables of a BDD encoding, with a cache (shared by copies) of
// what is derived from them: reachable layers, fair sets, states without
// successors, deadlocks and the monolithic relation.
//
// "states" are BDDs over current-state and frozen variables, "state-input
// pairs" also over inputs. Every BDD returned carries a new reference.
#ifndef TELD_CHECKER_CORE_FSM_BDD_BDDFSM_H
#define TELD_CHECKER_CORE_FSM_BDD_BDDFSM_H

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsmCache.h"
#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/core/trans/bdd/BddTrans.h"

typedef struct BddFsm_TAG* BddFsm_ptr;
#define BDD_FSM(x) (reinterpret_cast<BddFsm_ptr>(x))

// Takes new references to the three sets and ownership of the relation and
// of both lists. Warns when init or the state constraints are empty.
BddFsm_ptr BddFsm_create(BddEnc_ptr enc, bdd_handle init, bdd_handle state_constraints, bdd_handle input_constraints,
                         BddTrans_ptr trans, JusticeList_ptr justice, CompassionList_ptr compassion);
void BddFsm_destroy(BddFsm_ptr self);
// Copies of everything, the cache shared.
BddFsm_ptr BddFsm_copy(const BddFsm_ptr self);
// Drops self's cache for other's: shared, or a private hard copy.
void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm_ptr other, bool share);

bdd_handle BddFsm_get_init(const BddFsm_ptr self);
bdd_handle BddFsm_get_state_constraints(const BddFsm_ptr self);
bdd_handle BddFsm_get_input_constraints(const BddFsm_ptr self);
// Not owned by the caller.
BddTrans_ptr BddFsm_get_trans(const BddFsm_ptr self);
JusticeList_ptr BddFsm_get_justice(const BddFsm_ptr self);
CompassionList_ptr BddFsm_get_compassion(const BddFsm_ptr self);
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm_ptr self);

// Each setter gives the machine a private cache without the sets the
// change invalidates; machines that shared the old cache keep it.
void BddFsm_set_init(BddFsm_ptr self, bdd_handle init);
void BddFsm_set_state_constraints(BddFsm_ptr self, bdd_handle constraints);
void BddFsm_set_input_constraints(BddFsm_ptr self, bdd_handle constraints);
void BddFsm_set_trans(BddFsm_ptr self, BddTrans_ptr trans);
void BddFsm_set_justice(BddFsm_ptr self, JusticeList_ptr justice);
void BddFsm_set_compassion(BddFsm_ptr self, CompassionList_ptr compassion);

// ---- Images ------------------------------------------------------------------------
bdd_handle BddFsm_get_forward_image(const BddFsm_ptr self, bdd_handle states);
bdd_handle BddFsm_get_constrained_forward_image(const BddFsm_ptr self, bdd_handle states, bdd_handle constraints);
bdd_handle BddFsm_get_sins_constrained_forward_image(const BddFsm_ptr self, bdd_handle states, bdd_handle constraints);
bdd_handle BddFsm_get_forward_image_states_inputs(const BddFsm_ptr self, bdd_handle pairs);
bdd_handle BddFsm_get_constrained_forward_image_states_inputs(const BddFsm_ptr self, bdd_handle pairs,
                                                              bdd_handle constraints);
bdd_handle BddFsm_get_backward_image(const BddFsm_ptr self, bdd_handle states);
bdd_handle BddFsm_get_constrained_backward_image(const BddFsm_ptr self, bdd_handle states, bdd_handle constraints);
// The state-input pairs with a successor in states.
bdd_handle BddFsm_get_weak_backward_image(const BddFsm_ptr self, bdd_handle states);
// The state-input pairs with a successor, all of them in states.
bdd_handle BddFsm_get_strong_backward_image(const BddFsm_ptr self, bdd_handle states);
// The state-input pairs with at least k successors in states.
bdd_handle BddFsm_get_k_backward_image(const BddFsm_ptr self, bdd_handle states, int k);

bdd_handle BddFsm_states_inputs_to_states(const BddFsm_ptr self, bdd_handle pairs);
bdd_handle BddFsm_states_inputs_to_inputs(const BddFsm_ptr self, bdd_handle pairs);
// The inputs leading from a state of from into a state of to.
bdd_handle BddFsm_states_to_states_get_inputs(const BddFsm_ptr self, bdd_handle from, bdd_handle to);
bdd_handle BddFsm_get_monolithic_trans_bdd(BddFsm_ptr self);

// ---- Totality and deadlocks --------------------------------------------------------
bdd_handle BddFsm_get_not_successor_states(BddFsm_ptr self);
bool BddFsm_is_total(BddFsm_ptr self);
bdd_handle BddFsm_get_deadlock_states(BddFsm_ptr self);
bool BddFsm_is_deadlock_free(BddFsm_ptr self);

// ---- Reachable states --------------------------------------------------------------
bdd_handle BddFsm_get_reachable_states(BddFsm_ptr self);
// Extends the layers by at most k steps and seconds of CPU time (-1: no
// limit); true once the fixpoint is reached.
bool BddFsm_expand_cached_reachable_states(BddFsm_ptr self, int k, int max_seconds);
bool BddFsm_compute_reachable(BddFsm_ptr self, int k, int max_seconds, int* diameter);
// The cache's own array and count; returns whether the layers are complete.
bool BddFsm_get_cached_reachable_states(const BddFsm_ptr self, bdd_handle** layers, int* size);
void BddFsm_update_cached_reachable_states(const BddFsm_ptr self, node_ptr layers, int size, bool complete);
bool BddFsm_reachable_states_computed(BddFsm_ptr self);
bool BddFsm_has_cached_reachable_states(const BddFsm_ptr self);
void BddFsm_set_reachable_states(const BddFsm_ptr self, bdd_handle states);
void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool keep_family, bool force_calculation);
int BddFsm_get_diameter(BddFsm_ptr self);

// ---- Fair states and distances ------------------------------------------------------
// The pairs the fair-state fixpoint works in: those of the reachable states
// (all states when "use_reachable_states" is off) with a successor in the
// bare relation, or (forward) the pairs those states lead to.
bdd_handle BddFsm_get_states_inputs_constraints(const BddFsm_ptr self, bool forward);
// The state-input pairs from which a path visits every justice constraint
// infinitely often (reverse: a path backwards), cached.
bdd_handle BddFsm_get_fair_states_inputs(BddFsm_ptr self);
bdd_handle BddFsm_get_revfair_states_inputs(BddFsm_ptr self);
bdd_handle BddFsm_get_fair_states(BddFsm_ptr self);
bdd_handle BddFsm_get_revfair_states(BddFsm_ptr self);
bool BddFsm_is_fair_states(BddFsm_ptr self, bdd_handle states);
// The states first reached after exactly distance steps; FALSE outside the
// layers.
bdd_handle BddFsm_get_reachable_states_at_distance(BddFsm_ptr self, int distance);
// The distance every one (some one, for the minimum) of the states lies at;
// -1 for none.
int BddFsm_get_distance_of_states(BddFsm_ptr self, bdd_handle states);
int BddFsm_get_minimum_distance_of_states(BddFsm_ptr self, bdd_handle states);
// Prints on the output stream whether the relation is total and, if not,
// a state without successors and a reachable deadlock if there is one;
// warns when the fair states are empty.
void BddFsm_check_machine(BddFsm_ptr self);
// The number of (state, input, successor) transitions leaving the states.
double BddFsm_count_transitions(BddFsm_ptr self, bdd_handle states);

// ---- Products ----------------------------------------------------------------------
void BddFsm_apply_synchronous_product_extended(BddFsm_ptr self, const BddFsm_ptr other, bool with_init);
void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm_ptr other);
void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm_ptr other);

#endif
