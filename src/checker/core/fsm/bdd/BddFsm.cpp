// BddFsm: the record and its cache, images, totality and deadlocks,
// reachable layers and the synchronous product.
#include "checker/core/fsm/bdd/BddFsm_private.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"

namespace {

using bdd_fsm::Held;

MarvoEnv_ptr fsm_env_of(BddFsm_ptr self) { return DDMgr_get_environment(self->dd); }
OptsHandler_ptr fsm_opts_of(BddFsm_ptr self) { return OptsHandler_get_instance(fsm_env_of(self)); }

// The new handle is duplicated before the old one is freed, so storing the value a field already
// holds cannot drop its last reference in between. The caller keeps its own reference to value.
void replace(DDMgr_ptr dd, bdd_handle* field, bdd_handle value) {
  bdd_handle old = *field;
  *field = bdd_dup(value);
  bdd_free(dd, old);
}

// A change of the machine: a private cache that keeps only what survives it.
void renew_cache(BddFsm_ptr self) {
  // The cache may be shared with machines made by BddFsm_copy, so the reset is done on a private
  // copy and the others keep their results. The copy has to be taken before the old cache is
  // released, since that release may be the last one.
  BddFsmCache_ptr fresh = BddFsmCache_hard_copy(self->cache);
  BddFsmCache_reset_not_reusable_fields_after_product(fresh);
  BddFsmCache_destroy(self->cache);
  self->cache = fresh;
}

// Quantifies away the variables of the cube that cube_of builds for this encoding: a pair is kept
// as soon as one value of the dropped variables satisfies b.
bdd_handle exists(BddFsm_ptr self, bdd_handle b, bdd_handle (*cube_of)(BddEnc_ptr)) {
  Held cube(self->dd, cube_of(self->enc));
  return bdd_forsome(self->dd, b, cube.get());
}

}  // namespace

// The three BDDs are duplicated, so the caller still has to free its own. trans, justice and
// compassion are stored as passed and belong to the machine from here on, since BddFsm_destroy
// destroys them.
BddFsm_ptr BddFsm_create(BddEnc_ptr enc, bdd_handle init, bdd_handle state_constraints, bdd_handle input_constraints,
                         BddTrans_ptr trans, JusticeList_ptr justice, CompassionList_ptr compassion) {
  auto self = new BddFsm_TAG{};
  self->dd = BddEnc_get_dd_manager(enc);
  self->symb_table = BaseEnc_get_symb_table(BASE_ENC(enc));
  self->enc = enc;
  self->init = bdd_dup(init);
  self->state_constraints = bdd_dup(state_constraints);
  self->input_constraints = bdd_dup(input_constraints);
  self->trans = trans;
  self->justice = justice;
  self->compassion = compassion;
  self->cache = BddFsmCache_create(self->dd);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(fsm_env_of(self));
  // An empty initial set or an empty invariant gives a warning and not a failure: the machine is
  // still built, and its reachable set is then empty.
  if (bdd_is_false(self->dd, init)) ErrorMgr_warning_fsm_init_empty(errors);
  if (bdd_is_false(self->dd, state_constraints)) ErrorMgr_warning_fsm_invar_empty(errors);
  return self;
}

// Frees what the machine owns. The encoding, the symbol table and the DD manager are borrowed and
// stay alive; the cache is given up through its own destroy because other machines may still share
// it.
void BddFsm_destroy(BddFsm_ptr self) {
  bdd_free(self->dd, self->init);
  bdd_free(self->dd, self->state_constraints);
  bdd_free(self->dd, self->input_constraints);
  BddTrans_destroy(self->trans);
  FairnessList_destroy(self->justice);
  FairnessList_destroy(self->compassion);
  BddFsmCache_destroy(self->cache);
  delete self;
}

// The transition relation and the fairness lists are duplicated, but the cache is shared: layers
// computed through one machine are seen by the other. The sharing ends when a setter or a product
// changes one of them, through renew_cache.
BddFsm_ptr BddFsm_copy(const BddFsm_ptr self) {
  auto copy = new BddFsm_TAG{};
  copy->dd = self->dd;
  copy->symb_table = self->symb_table;
  copy->enc = self->enc;
  copy->init = bdd_dup(self->init);
  copy->state_constraints = bdd_dup(self->state_constraints);
  copy->input_constraints = bdd_dup(self->input_constraints);
  copy->trans = BddTrans_copy(self->trans);
  copy->justice = FairnessList_copy(self->justice);
  copy->compassion = FairnessList_copy(self->compassion);
  copy->cache = BddFsmCache_soft_copy(self->cache);
  return copy;
}

void BddFsm_copy_cache(BddFsm_ptr self, const BddFsm_ptr other, bool share) {
  // The new cache is taken before the old one is destroyed. When self and other are the same
  // machine, the reverse order could free the cache about to be copied.
  BddFsmCache_ptr cache = share ? BddFsmCache_soft_copy(other->cache) : BddFsmCache_hard_copy(other->cache);
  BddFsmCache_destroy(self->cache);
  self->cache = cache;
}

// The BDD getters return a new reference that the caller must free, whereas the getters for trans,
// justice, compassion and the encoding lend the machine's own pointer.
bdd_handle BddFsm_get_init(const BddFsm_ptr self) { return bdd_dup(self->init); }
bdd_handle BddFsm_get_state_constraints(const BddFsm_ptr self) { return bdd_dup(self->state_constraints); }
bdd_handle BddFsm_get_input_constraints(const BddFsm_ptr self) { return bdd_dup(self->input_constraints); }
BddTrans_ptr BddFsm_get_trans(const BddFsm_ptr self) { return self->trans; }
JusticeList_ptr BddFsm_get_justice(const BddFsm_ptr self) { return self->justice; }
CompassionList_ptr BddFsm_get_compassion(const BddFsm_ptr self) { return self->compassion; }
BddEnc_ptr BddFsm_get_bdd_encoding(const BddFsm_ptr self) { return self->enc; }

// The BDD setters duplicate their argument, and each setter ends in renew_cache because cached
// layers, deadlocks and the like were computed from the old machine.
void BddFsm_set_init(BddFsm_ptr self, bdd_handle init) {
  replace(self->dd, &self->init, init);
  renew_cache(self);
}
void BddFsm_set_state_constraints(BddFsm_ptr self, bdd_handle constraints) {
  replace(self->dd, &self->state_constraints, constraints);
  renew_cache(self);
}
void BddFsm_set_input_constraints(BddFsm_ptr self, bdd_handle constraints) {
  replace(self->dd, &self->input_constraints, constraints);
  renew_cache(self);
}
void BddFsm_set_trans(BddFsm_ptr self, BddTrans_ptr trans) {
  // The machine takes over the new relation and destroys the old one, unless both are the same
  // pointer. Passing back what BddFsm_get_trans returned is thus allowed, and still renews the
  // cache. The fairness setters follow the same rule.
  if (trans != self->trans) BddTrans_destroy(self->trans);
  self->trans = trans;
  renew_cache(self);
}
void BddFsm_set_justice(BddFsm_ptr self, JusticeList_ptr justice) {
  if (justice != self->justice) FairnessList_destroy(self->justice);
  self->justice = justice;
  renew_cache(self);
}
void BddFsm_set_compassion(BddFsm_ptr self, CompassionList_ptr compassion) {
  if (compassion != self->compassion) FairnessList_destroy(self->compassion);
  self->compassion = compassion;
  renew_cache(self);
}

// ---- Images ------------------------------------------------------------------------

bdd_handle BddFsm_get_constrained_forward_image(const BddFsm_ptr self, bdd_handle states, bdd_handle constraints) {
  DDMgr_ptr dd = self->dd;
  // The source set is cut down to legal states, legal inputs and the caller's constraints before
  // the step, so a state that breaks the invariant contributes no successors.
  Held set(dd, bdd_and(dd, states, self->state_constraints));
  set.reset(bdd_and(dd, set.get(), self->input_constraints));
  set.reset(bdd_and(dd, set.get(), constraints));
  Held image(dd, BddTrans_get_forward_image_state(self->trans, set.get()));
  // The image comes back over next-state variables and is renamed to current ones, because the
  // state constraints are written over those. They are applied again here since the relation by
  // itself may lead to a state that breaks them.
  Held current(dd, BddEnc_next_state_var_to_state_var(self->enc, image.get()));
  current.reset(bdd_and(dd, current.get(), self->state_constraints));
  return exists(self, current.get(), BddEnc_get_input_vars_cube);
}

bdd_handle BddFsm_get_sins_constrained_forward_image(const BddFsm_ptr self, bdd_handle states, bdd_handle constraints) {
  return BddFsm_get_constrained_forward_image(self, states, constraints);
}

bdd_handle BddFsm_get_forward_image(const BddFsm_ptr self, bdd_handle states) {
  Held one(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_forward_image(self, states, one.get());
}

// Takes the same step as BddFsm_get_constrained_forward_image, but the inputs are not quantified
// away at the end. A successor t is returned paired with the inputs that the input constraints
// allow, ready to be the source of another step.
bdd_handle BddFsm_get_constrained_forward_image_states_inputs(const BddFsm_ptr self, bdd_handle pairs,
                                                              bdd_handle constraints) {
  DDMgr_ptr dd = self->dd;
  Held set(dd, bdd_and(dd, pairs, self->state_constraints));
  set.reset(bdd_and(dd, set.get(), self->input_constraints));
  set.reset(bdd_and(dd, set.get(), constraints));
  Held image(dd, BddTrans_get_forward_image_state(self->trans, set.get()));
  Held current(dd, BddEnc_next_state_var_to_state_var(self->enc, image.get()));
  current.reset(bdd_and(dd, current.get(), self->state_constraints));
  return bdd_and(dd, current.get(), self->input_constraints);
}

bdd_handle BddFsm_get_forward_image_states_inputs(const BddFsm_ptr self, bdd_handle pairs) {
  Held one(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_forward_image_states_inputs(self, pairs, one.get());
}

bdd_handle BddFsm_get_constrained_backward_image(const BddFsm_ptr self, bdd_handle states, bdd_handle constraints) {
  DDMgr_ptr dd = self->dd;
  // The target states are constrained before the renaming, while the constraints still speak of
  // the same variables. The input constraints and the caller's constraints concern the step and
  // its source, so they are added after it and are not shifted to the next state.
  Held set(dd, bdd_and(dd, states, self->state_constraints));
  Held next(dd, BddEnc_state_var_to_next_state_var(self->enc, set.get()));
  next.reset(bdd_and(dd, next.get(), self->input_constraints));
  next.reset(bdd_and(dd, next.get(), constraints));
  Held image(dd, BddTrans_get_backward_image_state(self->trans, next.get()));
  image.reset(bdd_and(dd, image.get(), self->state_constraints));
  return exists(self, image.get(), BddEnc_get_input_vars_cube);
}

bdd_handle BddFsm_get_backward_image(const BddFsm_ptr self, bdd_handle states) {
  Held one(self->dd, bdd_true(self->dd));
  return BddFsm_get_constrained_backward_image(self, states, one.get());
}

// Gives the state-input pairs with at least one legal successor in states. The inputs stay in the
// result, which the strong image and BddFsm_states_to_states_get_inputs depend on.
bdd_handle BddFsm_get_weak_backward_image(const BddFsm_ptr self, bdd_handle states) {
  DDMgr_ptr dd = self->dd;
  Held set(dd, bdd_and(dd, states, self->state_constraints));
  Held next(dd, BddEnc_state_var_to_next_state_var(self->enc, set.get()));
  next.reset(bdd_and(dd, next.get(), self->input_constraints));
  Held image(dd, BddTrans_get_backward_image_state_input(self->trans, next.get()));
  return bdd_and(dd, image.get(), self->state_constraints);
}

bdd_handle BddFsm_get_strong_backward_image(const BddFsm_ptr self, bdd_handle states) {
  DDMgr_ptr dd = self->dd;
  // Pairs with at least one legal successor, computed once and kept in the cache, which owns the
  // handle. The set depends on the constraints and the relation, hence the cache renewal when
  // those change.
  if (self->cache->legal_state_input == nullptr) {
    Held one(dd, bdd_true(dd));
    self->cache->legal_state_input = BddFsm_get_weak_backward_image(self, one.get());
  }
  // A pair is kept when none of its moves leaves states. If (s, i) can go to a or b, it is dropped
  // for the target {a} because b lies outside, and kept for {a, b}. Illegal states in the
  // complement do no harm, as the weak image removes them.
  Held outside(dd, bdd_not(dd, states));
  Held weak(dd, BddFsm_get_weak_backward_image(self, outside.get()));
  Held result(dd, bdd_not(dd, weak.get()));
  // Without this conjunction a pair with no successor at all would pass, since it has no move that
  // leaves the target.
  return bdd_and(dd, result.get(), self->cache->legal_state_input);
}

bdd_handle BddFsm_get_k_backward_image(const BddFsm_ptr self, bdd_handle states, int k) {
  DDMgr_ptr dd = self->dd;
  Held set(dd, bdd_and(dd, states, self->state_constraints));
  // Only legal encodings of the target states are counted, so that unused
  // bit patterns of a variable do not pass for extra successors.
  set.reset(BddEnc_apply_state_frozen_vars_mask_bdd(self->enc, set.get()));
  Held next(dd, BddEnc_state_var_to_next_state_var(self->enc, set.get()));
  Held image(dd, BddTrans_get_k_backward_image_state_input(self->trans, next.get(), k));
  image.reset(bdd_and(dd, image.get(), self->input_constraints));
  return bdd_and(dd, image.get(), self->state_constraints);
}

bdd_handle BddFsm_states_inputs_to_states(const BddFsm_ptr self, bdd_handle pairs) {
  return exists(self, pairs, BddEnc_get_input_vars_cube);
}

bdd_handle BddFsm_states_inputs_to_inputs(const BddFsm_ptr self, bdd_handle pairs) {
  return exists(self, pairs, BddEnc_get_state_frozen_vars_cube);
}

bdd_handle BddFsm_states_to_states_get_inputs(const BddFsm_ptr self, bdd_handle from, bdd_handle to) {
  DDMgr_ptr dd = self->dd;
  // The weak image holds the pairs that can reach to; restricting them to from and quantifying
  // away the frozen, next and current state variables leaves the inputs that label some move
  // between the two sets.
  Held weak(dd, BddFsm_get_weak_backward_image(self, to));
  weak.reset(bdd_and(dd, weak.get(), from));
  weak.reset(exists(self, weak.get(), BddEnc_get_state_frozen_vars_cube));
  weak.reset(exists(self, weak.get(), BddEnc_get_next_state_vars_cube));
  return exists(self, weak.get(), BddEnc_get_state_vars_cube);
}

bdd_handle BddFsm_get_monolithic_trans_bdd(BddFsm_ptr self) {
  if (self->cache->monolithic_trans == nullptr) {
    // The monolithic relation is built on first use and stays with the cache; callers get their
    // own reference and must free it.
    self->cache->monolithic_trans = BddTrans_get_monolithic_bdd(self->trans);
  }
  return bdd_dup(self->cache->monolithic_trans);
}

// ---- Totality and deadlocks --------------------------------------------------------

bdd_handle BddFsm_get_not_successor_states(BddFsm_ptr self) {
  DDMgr_ptr dd = self->dd;
  if (self->cache->not_successor_states == nullptr) {
    // The machine's own backward image, so that a state whose only moves
    // break the constraints counts as having no successor.
    Held one(dd, bdd_true(dd));
    Held with_successor(dd, BddFsm_get_backward_image(self, one.get()));
    Held without(dd, bdd_not(dd, with_successor.get()));
    // The complement is cut down to legal states, as it would otherwise include states outside the
    // invariant. With legal states a, b and c and the moves a to b and b to a, the result is {c}.
    self->cache->not_successor_states = bdd_and(dd, self->state_constraints, without.get());
  }
  return bdd_dup(self->cache->not_successor_states);
}

// Judges all legal states, reachable or not. A dead end that no run reaches makes the machine not
// total, while BddFsm_is_deadlock_free still holds.
bool BddFsm_is_total(BddFsm_ptr self) {
  Held none(self->dd, BddFsm_get_not_successor_states(self));
  return bdd_is_false(self->dd, none.get());
}

bdd_handle BddFsm_get_deadlock_states(BddFsm_ptr self) {
  DDMgr_ptr dd = self->dd;
  if (self->cache->deadlock_states == nullptr) {
    Held none(dd, BddFsm_get_not_successor_states(self));
    // The first call may run the whole reachability computation, so it can be far more costly than
    // the totality check.
    Held reachable(dd, BddFsm_get_reachable_states(self));
    self->cache->deadlock_states = bdd_and(dd, reachable.get(), none.get());
  }
  return bdd_dup(self->cache->deadlock_states);
}

bool BddFsm_is_deadlock_free(BddFsm_ptr self) {
  Held deadlocks(self->dd, BddFsm_get_deadlock_states(self));
  return bdd_is_false(self->dd, deadlocks.get());
}

// ---- Reachable states --------------------------------------------------------------

bdd_handle BddFsm_get_reachable_states(BddFsm_ptr self) {
  BddFsmCache_ptr cache = self->cache;
  // A set stored through BddFsm_set_reachable_states takes precedence over the layers and spares
  // their computation.
  if (cache->reachable_states != nullptr) return bdd_dup(cache->reachable_states);
  if (!cache->layers_complete) BddFsm_expand_cached_reachable_states(self, -1, -1);
  // No layer is stored when no initial state satisfies the invariant, so the answer is the empty
  // set.
  if (self->cache->num_layers <= 0) return bdd_false(self->dd);
  // Layers are cumulative: each contains the one before it, so the last one is the whole reachable
  // set.
  return bdd_dup(self->cache->layers[self->cache->num_layers - 1]);
}

// Runs up to k more forward steps from the layers already cached, or until the fixpoint when k is
// negative; a max_seconds of -1 means no time limit. Returns true when the fixpoint is reached,
// and stores partial results too.
bool BddFsm_expand_cached_reachable_states(BddFsm_ptr self, int k, int max_seconds) {
  DDMgr_ptr dd = self->dd;
  BddFsmCache_ptr cache = self->cache;
  Logger_ptr logger = MarvoEnv_get_logger(fsm_env_of(self));
  OptsHandler_ptr opts = fsm_opts_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(fsm_env_of(self));
  const std::int64_t start = util_cpu_time();

  // The working list holds the layers newest first, each cell owning one
  // reference.
  node_ptr layers = Nil;
  int count = 0;
  Held reached(dd, nullptr);
  Held frontier(dd, nullptr);
  if (cache->num_layers <= 0) {
    // The first layer is the initial states that satisfy the invariant. If it is empty, the list
    // stays Nil, the loop is skipped and the result is a complete search with zero layers.
    reached.reset(bdd_and(dd, self->init, self->state_constraints));
    frontier.reset(bdd_dup(reached.get()));
    if (bdd_isnot_false(dd, reached.get())) {
      layers = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(reached.get())), Nil);
      count = 1;
    }
  } else {
    if (cache->layers_complete) return true;
    // Going from oldest to newest leaves the newest layer at the head, as the loop below expects.
    // Each handle is duplicated because the cache still owns its own.
    for (int i = 0; i < cache->num_layers; ++i) {
      layers = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(cache->layers[i])), layers);
    }
    count = cache->num_layers;
    reached.reset(bdd_dup(cache->layers[count - 1]));
    if (count > 1) {
      // The frontier is not cached but follows from the last two layers: {a} and {a, b} give {b},
      // the states whose successors have not been explored yet.
      Held previous(dd, bdd_not(dd, cache->layers[count - 2]));
      frontier.reset(bdd_and(dd, reached.get(), previous.get()));
    } else {
      frontier.reset(bdd_dup(reached.get()));
    }
  }

  Logger_vlog(logger, opts, 2, "\ncomputing reachable state space\n");
  // A positive k counts down to zero, while a negative one is left unchanged and so sets no bound
  // on the number of steps.
  while (k != 0 && bdd_isnot_false(dd, frontier.get())) {
    // The budget is checked once per step, before it.
    if (max_seconds != -1 && util_cpu_time() - start >= static_cast<std::int64_t>(max_seconds) * 1000) break;
    Held old(dd, bdd_dup(reached.get()));
    if (get_verbose_level(opts) > 2) {
      Logger_log(logger, "  iteration %d: BDD size = %d, frontier size = %d, states = %g\n", count,
                 bdd_size(dd, reached.get()), bdd_size(dd, frontier.get()),
                 BddEnc_count_states_of_bdd(self->enc, reached.get()));
    }
    // Stepping from the frontier is enough, because the successors of older states are already in
    // reached.
    Held image(dd, BddFsm_get_forward_image(self, frontier.get()));
    reached.reset(bdd_or(dd, reached.get(), image.get()));
    Logger_vlog(logger, opts, 3, "  forward step done, size = %d\n", bdd_size(dd, reached.get()));
    Held not_old(dd, bdd_not(dd, old.get()));
    // For the moves a to b, b to c and c to c from a, the layers are {a}, {a, b}, {a, b, c} and
    // {a, b, c} again; the fourth leaves the frontier empty and ends the loop.
    frontier.reset(bdd_and(dd, reached.get(), not_old.get()));
    Logger_vlog(logger, opts, 3, "  new frontier computed, size = %d\n", bdd_size(dd, frontier.get()));
    ++count;
    layers = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(reached.get())), layers);
    if (k > 0) --k;
  }

  const bool fixpoint = bdd_is_false(dd, frontier.get());
  if (fixpoint && layers != Nil) {
    // The newest layer repeats the one before it.
    node_ptr newest = layers;
    // The tail is read before the cell is freed, and the handle the cell owns is released with it.
    // In the example above count goes from 4 back to 3.
    layers = cdr(newest);
    bdd_free(dd, reinterpret_cast<bdd_handle>(car(newest)));
    NodeMgr_free_node(nodes, newest);
    --count;
  }
  // An interrupted search is stored with fixpoint false, which lets a later call resume from these
  // layers instead of starting again.
  BddFsmCache_set_reachables(self->cache, layers, count, fixpoint);
  Logger_vlog(logger, opts, 2, "done\n");
  return fixpoint;
}

// diameter receives the number of layers found so far, which is the real diameter only when the
// function returns true.
bool BddFsm_compute_reachable(BddFsm_ptr self, int k, int max_seconds, int* diameter) {
  BddFsm_expand_cached_reachable_states(self, k, max_seconds);
  *diameter = self->cache->num_layers;
  return self->cache->layers_complete;
}

// The layer array is lent from the cache and must not be freed by the caller; it should not be
// held across calls that may change the cache. The return value tells whether the layers reach the
// fixpoint.
bool BddFsm_get_cached_reachable_states(const BddFsm_ptr self, bdd_handle** layers, int* size) {
  *layers = self->cache->layers;
  *size = self->cache->num_layers;
  return self->cache->layers_complete;
}

void BddFsm_update_cached_reachable_states(const BddFsm_ptr self, node_ptr layers, int size, bool complete) {
  BddFsmCache_set_reachables(self->cache, layers, size, complete);
}

// True only for a finished layer search. A reachable set supplied from outside is reported by
// BddFsm_has_cached_reachable_states instead, so the two can differ.
bool BddFsm_reachable_states_computed(BddFsm_ptr self) { return self->cache->layers_complete; }
bool BddFsm_has_cached_reachable_states(const BddFsm_ptr self) { return self->cache->reachable_states != nullptr; }
void BddFsm_set_reachable_states(const BddFsm_ptr self, bdd_handle states) {
  BddFsmCache_set_reachable_states(self->cache, states);
}

void BddFsm_copy_reachable_states(BddFsm_ptr self, BddFsm_ptr other, bool keep_family, bool force_calculation) {
  if (force_calculation && !other->cache->layers_complete) BddFsm_expand_cached_reachable_states(other, -1, -1);
  // With keep_family the layers are written into the shared cache and the machines sharing it see
  // them too. Without it, a cache with more than one holder is first replaced by a private copy.
  if (!keep_family && *self->cache->rc > 1) {
    BddFsmCache_ptr own = BddFsmCache_hard_copy(self->cache);
    BddFsmCache_destroy(self->cache);
    self->cache = own;
  }
  BddFsmCache_copy_reachables(self->cache, other->cache);
}

int BddFsm_get_diameter(BddFsm_ptr self) {
  if (!self->cache->layers_complete) BddFsm_expand_cached_reachable_states(self, -1, -1);
  // Counts layers, not steps: a chain a to b to c gives 3. A negative count is reported as 0.
  return self->cache->num_layers < 0 ? 0 : self->cache->num_layers;
}

// ---- Products ----------------------------------------------------------------------

void BddFsm_apply_synchronous_product_extended(BddFsm_ptr self, const BddFsm_ptr other, bool with_init) {
  DDMgr_ptr dd = self->dd;
  // With with_init false, self keeps its own initial states, and the constraints, relation and
  // fairness are still combined.
  if (with_init) bdd_and_accumulate(dd, &self->init, other->init);
  bdd_and_accumulate(dd, &self->state_constraints, other->state_constraints);
  bdd_and_accumulate(dd, &self->input_constraints, other->input_constraints);
  BddTrans_apply_synchronous_product(self->trans, other->trans);
  JusticeList_apply_synchronous_product(self->justice, other->justice);
  CompassionList_apply_synchronous_product(self->compassion, other->compassion);
  // Results cached for self alone do not hold for the product, and a copy sharing the cache still
  // needs them, so self moves to a renewed cache.
  renew_cache(self);
}

void BddFsm_apply_synchronous_product(BddFsm_ptr self, const BddFsm_ptr other) {
  BddFsm_apply_synchronous_product_extended(self, other, true);
}

void BddFsm_apply_synchronous_product_custom_varsets(BddFsm_ptr self, const BddFsm_ptr other) {
  BddFsm_apply_synchronous_product_extended(self, other, true);
}
