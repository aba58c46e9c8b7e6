// The BDD machine: creation warnings, reachable layers with their step and
// time budgets, the cache shared by copies and renewed by changes, products
// and the images that Part of the engines rely on.
#include "checker/core/fsm/bdd/fsm_fixture.h"

namespace {

class BddFsmTest : public FsmTest {};

TEST_F(BddFsmTest, EmptyInitWarnsAndHasNoLayers) {
  declare(2, 0);
  errors();
  BddFsm_ptr m = machine(ff(), tt(), tt(), counter());
  EXPECT_NE(errors().find("The initial states set of the finite state machine is empty."), std::string::npos);
  EXPECT_TRUE(BddFsm_expand_cached_reachable_states(m, -1, -1));
  bool complete = false;
  EXPECT_TRUE(layers(m, &complete).empty());
  EXPECT_TRUE(complete);
  EXPECT_EQ(keep(BddFsm_get_reachable_states(m)), ff());
  EXPECT_EQ(BddFsm_get_diameter(m), 0);
  EXPECT_TRUE(BddFsm_is_deadlock_free(m));
  BddFsm_destroy(m);

  m = machine(tt(), ff(), tt(), counter());
  const std::string text = errors();
  EXPECT_NE(text.find("The states set of the finite state machine is empty."), std::string::npos);
  EXPECT_NE(text.find("This might make results of model checking not trustable."), std::string::npos);
  BddFsm_destroy(m);
}

TEST_F(BddFsmTest, LayersStepsAndBudgets) {
  declare(3, 0);
  // A state with no new successors: one layer.
  BddFsm_ptr still = machine(state(5), tt(), tt(), {IFF(nxt[0], cur[0]), IFF(nxt[1], cur[1]), IFF(nxt[2], cur[2])});
  EXPECT_EQ(BddFsm_get_diameter(still), 1);
  EXPECT_EQ(keep(BddFsm_get_reachable_states(still)), state(5));
  BddFsm_destroy(still);

  // The counter from 0 reaches its last new state after 7 steps: 8 layers.
  BddFsm_ptr fresh = machine(state(0), tt(), tt(), counter());
  int count = -5;
  EXPECT_TRUE(BddFsm_compute_reachable(fresh, -1, -1, &count));
  EXPECT_EQ(count, 8);
  const std::vector<bdd_handle> full = layers(fresh);
  for (unsigned k = 0; k < 8; ++k) {
    EXPECT_EQ(full[k], k == 0 ? state(0) : OR(full[k - 1], state(k)));
  }

  BddFsm_ptr m = machine(state(0), tt(), tt(), counter());
  EXPECT_FALSE(BddFsm_expand_cached_reachable_states(m, 0, -1));  // layer 0 only
  EXPECT_EQ(layers(m), std::vector<bdd_handle>{state(0)});
  EXPECT_FALSE(BddFsm_expand_cached_reachable_states(m, 1, -1));
  EXPECT_EQ(layers(m).size(), 2U);
  EXPECT_FALSE(BddFsm_reachable_states_computed(m));
  EXPECT_TRUE(BddFsm_expand_cached_reachable_states(m, -1, -1));
  EXPECT_EQ(layers(m), full);
  EXPECT_TRUE(BddFsm_reachable_states_computed(m));
  EXPECT_TRUE(BddFsm_expand_cached_reachable_states(m, 0, 0));  // complete: at once
  BddFsm_destroy(m);

  // The steps are logged above verbosity 2.
  m = machine(state(6), tt(), tt(), counter());
  log();
  set_verbose_level(opts, 3);
  EXPECT_TRUE(BddFsm_expand_cached_reachable_states(m, -1, -1));
  set_verbose_level(opts, 0);
  const std::string text = log();
  EXPECT_NE(text.find("computing reachable state space\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  iteration 1: BDD size = "), std::string::npos) << text;
  EXPECT_NE(text.find("  new frontier computed, size = "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 5), "done\n");
  BddFsm_destroy(m);

  // A budget of 0 seconds is spent before the first step.
  m = machine(state(0), tt(), tt(), counter());
  EXPECT_FALSE(BddFsm_compute_reachable(m, -1, 0, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(keep(BddFsm_get_reachable_states(m)), full.back());  // completes the layers
  EXPECT_EQ(BddFsm_get_diameter(m), 8);
  BddFsm_destroy(m);
  BddFsm_destroy(fresh);
}

TEST_F(BddFsmTest, StoredLayersAndGivenReachableStates) {
  declare(2, 0);
  BddFsm_ptr m = machine(state(0), tt(), tt(), counter());
  // Given newest first, stored oldest first; the cells are freed.
  node_ptr list = Nil;
  for (unsigned k : {0U, 1U}) list = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(state(k))), list);
  BddFsm_update_cached_reachable_states(m, list, 2, false);
  EXPECT_EQ(layers(m), (std::vector<bdd_handle>{state(0), state(1)}));
  // Continued from the stored layers (which need not be cumulative): 1, 2,
  // 3, then 0, which the last layer lacks.
  EXPECT_EQ(BddFsm_get_diameter(m), 5);
  EXPECT_EQ(keep(BddFsm_get_reachable_states(m)), tt());
  EXPECT_EQ(layers(m)[3], OR(OR(state(1), state(2)), state(3)));

  EXPECT_FALSE(BddFsm_has_cached_reachable_states(m));
  BddFsm_set_reachable_states(m, state(3));
  EXPECT_TRUE(BddFsm_has_cached_reachable_states(m));
  EXPECT_EQ(keep(BddFsm_get_reachable_states(m)), state(3));

  // Copying reachable states: forced completion of the other's, own cache.
  BddFsm_ptr other = machine(state(2), tt(), tt(), counter());
  BddFsm_ptr sharer = BddFsm_copy(m);
  BddFsm_copy_reachable_states(m, other, false, true);
  EXPECT_EQ(layers(m), layers(other));
  EXPECT_EQ(BddFsm_get_diameter(other), 4);
  EXPECT_FALSE(BddFsm_has_cached_reachable_states(m));
  EXPECT_TRUE(BddFsm_has_cached_reachable_states(sharer));  // left on the old cache
  EXPECT_EQ(layers(sharer)[0], state(0));
  BddFsm_destroy(sharer);
  BddFsm_destroy(other);
  BddFsm_destroy(m);
}

TEST_F(BddFsmTest, CopiesShareTheCacheUntilOneChanges) {
  declare(2, 1);
  // From 0 the counter moves when i0 holds; state 3 has no successor
  // within the constraints (they exclude 0).
  std::vector<bdd_handle> rs = counter();
  for (size_t k = 0; k < rs.size(); ++k) rs[k] = keep(bdd_ite(dd, in[0], rs[k], IFF(nxt[k], cur[k])));
  bdd_handle no_zero = NOT(state(0));
  BddFsm_ptr a = machine(state(1), no_zero, tt(), rs);
  bdd_handle deadlocks = keep(BddFsm_get_deadlock_states(a));
  EXPECT_EQ(deadlocks, ff());  // 3 steps to 3 if i0 = 0
  BddFsm_ptr b = BddFsm_copy(a);
  bdd_handle* array_a = nullptr;
  bdd_handle* array_b = nullptr;
  int n = 0;
  BddFsm_get_cached_reachable_states(a, &array_a, &n);
  BddFsm_get_cached_reachable_states(b, &array_b, &n);
  EXPECT_EQ(array_b, array_a);  // the same cache

  // Given reachable states go to the shared cache; a's deadlocks stay
  // cached, computed before.
  BddFsm_set_reachable_states(a, state(3));
  BddFsm_set_state_constraints(b, AND(no_zero, NOT(state(2))));
  EXPECT_EQ(keep(BddFsm_get_deadlock_states(a)), deadlocks);
  // b recomputes: 3 is reachable (given) and only i0 = 0 keeps it in place.
  EXPECT_EQ(keep(BddFsm_get_deadlock_states(b)), ff());
  BddFsm_set_input_constraints(b, in[0]);
  EXPECT_EQ(keep(BddFsm_get_deadlock_states(b)), state(3));
  EXPECT_FALSE(BddFsm_is_total(b));
  EXPECT_EQ(keep(BddFsm_get_not_successor_states(b)), OR(state(1), state(3)));
  EXPECT_TRUE(BddFsm_is_total(a));
  // Taking another's cache: shared (same layers array) or a private copy.
  BddFsm_ptr c = machine(state(2), tt(), tt(), rs);
  BddFsm_copy_cache(c, a, true);
  BddFsm_get_cached_reachable_states(c, &array_b, &n);
  EXPECT_EQ(array_b, array_a);
  BddFsm_copy_cache(c, a, false);
  BddFsm_get_cached_reachable_states(c, &array_b, &n);
  EXPECT_NE(array_b, array_a);
  EXPECT_EQ(keep(BddFsm_get_reachable_states(c)), state(3));
  BddFsm_destroy(c);
  BddFsm_destroy(a);
  EXPECT_EQ(keep(BddFsm_get_reachable_states(b)), state(3));  // the cache outlives a
  BddFsm_destroy(b);
}

TEST_F(BddFsmTest, ProductKeepsLayersAndConjoinsEverything) {
  declare(2, 1);
  BddFsm_ptr left = machine(state(0), tt(), tt(), counter());
  EXPECT_EQ(BddFsm_get_diameter(left), 4);
  const std::vector<bdd_handle> before = layers(left);
  JusticeList_append_p(BddFsm_get_justice(left), cur[0]);
  BddFsm_ptr right = machine(NOT(state(3)), NOT(state(3)), in[0], {IFF(nxt[1], cur[1])});
  JusticeList_append_p(BddFsm_get_justice(right), cur[1]);
  BddFsm_apply_synchronous_product(left, right);
  EXPECT_EQ(layers(left), before);
  EXPECT_EQ(keep(BddFsm_get_init(left)), state(0));
  EXPECT_EQ(keep(BddFsm_get_state_constraints(left)), NOT(state(3)));
  EXPECT_EQ(keep(BddFsm_get_input_constraints(left)), in[0]);
  std::vector<bdd_handle> rs = counter();
  rs.push_back(IFF(nxt[1], cur[1]));
  EXPECT_EQ(keep(BddFsm_get_monolithic_trans_bdd(left)), AND(AND(rs[0], rs[1]), rs[2]));
  JusticeList_ptr j = BddFsm_get_justice(left);
  EXPECT_EQ(keep(JusticeList_get_p(j, FairnessList_begin(j))), cur[1]);
  // Recomputed, the product's own reachable states: 0 -> 1, and 1 -> 2
  // would change bit 1, which the right relation holds.
  BddFsm_ptr fresh = BddFsm_copy(left);
  node_ptr none = Nil;
  BddFsm_update_cached_reachable_states(fresh, none, 0, false);
  EXPECT_EQ(keep(BddFsm_get_reachable_states(fresh)), OR(state(0), state(1)));
  BddFsm_destroy(fresh);
  BddFsm_destroy(right);
  BddFsm_destroy(left);
}

TEST_F(BddFsmTest, BackwardImagesAndInputsBetweenStates) {
  declare(2, 1);
  // i0 = 1: count up; i0 = 0: stay.
  std::vector<bdd_handle> rs = counter();
  for (size_t k = 0; k < rs.size(); ++k) rs[k] = keep(bdd_ite(dd, in[0], rs[k], IFF(nxt[k], cur[k])));
  BddFsm_ptr m = machine(state(0), NOT(state(3)), tt(), rs);
  bdd_handle with_successor = keep(BddFsm_get_weak_backward_image(m, tt()));
  EXPECT_EQ(keep(BddFsm_get_strong_backward_image(m, tt())), with_successor);
  // 2 with i0 = 1 would go to 3, outside the constraints.
  EXPECT_EQ(with_successor, AND(NOT(state(3)), NOT(AND(state(2), in[0]))));
  EXPECT_EQ(keep(BddFsm_get_strong_backward_image(m, state(1))), OR(AND(state(0), in[0]), AND(state(1), NOT(in[0]))));
  EXPECT_EQ(keep(BddFsm_get_backward_image(m, state(1))), OR(state(0), state(1)));
  EXPECT_EQ(keep(BddFsm_get_forward_image(m, state(2))), state(2));
  EXPECT_EQ(keep(BddFsm_get_forward_image(m, state(1))), OR(state(1), state(2)));
  EXPECT_EQ(keep(BddFsm_get_forward_image_states_inputs(m, AND(state(1), in[0]))), state(2));
  EXPECT_EQ(keep(BddFsm_states_to_states_get_inputs(m, state(0), state(1))), in[0]);
  EXPECT_EQ(keep(BddFsm_states_to_states_get_inputs(m, state(0), state(2))), ff());
  EXPECT_EQ(keep(BddFsm_states_inputs_to_states(m, AND(state(1), in[0]))), state(1));
  EXPECT_EQ(keep(BddFsm_states_inputs_to_inputs(m, AND(state(1), in[0]))), in[0]);
  // Every state but 3 has exactly one successor per input.
  EXPECT_EQ(keep(BddFsm_get_k_backward_image(m, tt(), 1)), with_successor);
  EXPECT_EQ(keep(BddFsm_get_k_backward_image(m, tt(), 2)), ff());
  BddFsm_destroy(m);
}

}  // namespace
