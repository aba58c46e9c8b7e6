// Random machines of up to 8 state bits and 2 input bits, with random
// initial states, state and input constraints and a relation given as
// clusters, checked against explicit enumeration: every image and k-image
// of the relation under each partition kind, and the machine's images,
// reachable layers, diameter and deadlocks; fair and reverse fair pairs
// under random justice constraints (by strongly connected components of the
// explicit pair graph), distances (by breadth-first search) and the count
// of transitions (by summing the successors of each pair).
#include <bitset>
#include <random>

#include "checker/core/fsm/bdd/fsm_fixture.h"
#include "checker/core/opt/opt.h"

namespace {

typedef std::bitset<1024> Bits;  // a set of states, or of (state, input) pairs s | i << n_state

// A cluster over global variables: 0 .. ns-1 current, ns .. ns+ni-1
// inputs, ns+ni .. next; row r of its table is the assignment whose k-th
// variable is bit k of r.
struct RandomCluster {
  std::vector<int> vars;
  unsigned table;
};

class BddFsmDifferentialTest : public FsmTest, public ::testing::WithParamInterface<int> {
 protected:
  void build() {
    rng.seed(7919U * static_cast<unsigned>(GetParam()) + 17U);
    ns = 1 + pick(8);
    ni = pick(3);
    declare(ns, ni);
    n_states = 1U << ns;
    n_pairs = n_states << ni;
    // One cluster per next bit: mostly a function of up to two current or
    // input bits, sometimes a random nondeterministic one; now and then a
    // constraint over a few bits of any kind.
    for (int j = 0; j < ns; ++j) {
      RandomCluster c;
      const int others = pick(3);
      for (int k = 0; k < others; ++k) c.vars.push_back(pick(ns + ni));
      c.vars.push_back(ns + ni + j);
      const unsigned half = 1U << others;
      c.table = 0;
      if (chance(0.6)) {
        for (unsigned r = 0; r < half; ++r) c.table |= 1U << (r + (chance(0.5) ? half : 0));
      } else {
        for (unsigned r = 0; r < 2 * half; ++r) c.table |= chance(0.75) ? 1U << r : 0;
      }
      clusters.push_back(c);
    }
    if (chance(0.5)) {
      RandomCluster c;
      for (int k = 0, n = 1 + pick(3); k < n; ++k) c.vars.push_back(pick(2 * ns + ni));
      c.table = 0;
      for (unsigned r = 0; r < (1U << c.vars.size()); ++r) c.table |= chance(0.85) ? 1U << r : 0;
      clusters.push_back(c);
    }
    succ.assign(n_pairs, Bits());
    for (unsigned p = 0; p < n_pairs; ++p) {
      for (unsigned t = 0; t < n_states; ++t) {
        const unsigned long long all = p | (static_cast<unsigned long long>(t) << (ns + ni));
        bool holds = true;
        for (const RandomCluster& c : clusters) {
          unsigned row = 0;
          for (size_t k = 0; k < c.vars.size(); ++k) row |= ((all >> c.vars[k]) & 1U) << k;
          holds = holds && ((c.table >> row) & 1U);
        }
        succ[p][t] = holds;
      }
    }
    init = chance(0.1) ? Bits() : random_set(n_states, 0.2);
    constraints = chance(0.3) ? all_of(n_states) : random_set(n_states, 0.85);
    input_constraints = chance(0.3) ? all_of(n_pairs) : random_set(n_pairs, 0.85);
    relation.clear();
    for (const RandomCluster& c : clusters) relation.push_back(cluster_bdd(c));
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
  Bits random_set(unsigned n, double p) {
    Bits b;
    for (unsigned k = 0; k < n; ++k) b[k] = chance(p);
    return b;
  }
  static Bits all_of(unsigned n) {
    Bits b;
    for (unsigned k = 0; k < n; ++k) b[k] = true;
    return b;
  }
  unsigned state_of(unsigned p) const { return p & (n_states - 1); }
  unsigned input_of(unsigned p) const { return p >> ns; }

  bdd_handle cluster_bdd(const RandomCluster& c) {
    std::vector<bdd_handle> all = concat(concat(cur, in), nxt);
    std::vector<bdd_handle> vars;
    for (int v : c.vars) vars.push_back(all[v]);
    bdd_handle r = bdd_false(dd);
    for (unsigned row = 0; row < (1U << vars.size()); ++row) {
      if ((c.table >> row) & 1U) bdd_or_accumulate(dd, &r, minterm(vars, row));
    }
    return keep(r);
  }
  bdd_handle bits_bdd(const std::vector<bdd_handle>& vars, const Bits& b, unsigned n) {
    bdd_handle s = bdd_false(dd);
    for (unsigned v = 0; v < n; ++v) {
      if (b[v]) bdd_or_accumulate(dd, &s, minterm(vars, v));
    }
    return keep(s);
  }
  bdd_handle states(const Bits& b) { return bits_bdd(cur, b, n_states); }
  bdd_handle next_states(const Bits& b) { return bits_bdd(nxt, b, n_states); }
  bdd_handle pairs(const Bits& b) { return bits_bdd(concat(cur, in), b, n_pairs); }
  bdd_handle next_pairs(const Bits& b) { return bits_bdd(concat(nxt, in), b, n_pairs); }

  // ---- The explicit answers -----------------------------------------------------------
  // Counts over the relation: by target (state), by target and input, by
  // source state, by source pair.
  Bits forward(const Bits& from, int k, bool keep_inputs) {
    std::vector<int> count(n_pairs, 0);
    for (unsigned p = 0; p < n_pairs; ++p) {
      if (!from[p]) continue;
      for (unsigned t = 0; t < n_states; ++t) {
        if (succ[p][t]) ++count[keep_inputs ? t | (input_of(p) << ns) : t];
      }
    }
    Bits out;
    for (unsigned q = 0; q < n_pairs; ++q) out[q] = count[q] >= k;
    return out;
  }
  Bits backward(const Bits& to, int k, bool keep_inputs) {
    std::vector<int> count(n_pairs, 0);
    for (unsigned p = 0; p < n_pairs; ++p) {
      count[keep_inputs ? p : state_of(p)] += static_cast<int>((succ[p] & to).count());
    }
    Bits out;
    for (unsigned q = 0; q < n_pairs; ++q) out[q] = count[q] >= k;
    return out;
  }
  // The machine's moves: from a state within the constraints, by an
  // allowed input, to a state within the constraints.
  bool move(unsigned p) const { return constraints[state_of(p)] && input_constraints[p]; }
  // extra: further constraints over (state, input) pairs, null for none.
  Bits machine_forward(const Bits& from, const Bits* extra = nullptr) {
    Bits out;
    for (unsigned p = 0; p < n_pairs; ++p) {
      if (from[state_of(p)] && move(p) && (extra == nullptr || (*extra)[p])) out |= succ[p];
    }
    return out & constraints;
  }
  Bits machine_backward(const Bits& to, const Bits* extra = nullptr) {
    Bits out;
    for (unsigned p = 0; p < n_pairs; ++p) {
      if (move(p) && (extra == nullptr || (*extra)[p]) && (succ[p] & to & constraints).any()) {
        out[state_of(p)] = true;
      }
    }
    return out;
  }
  Bits machine_k_backward(const Bits& to, int k) {
    Bits out;
    for (unsigned p = 0; p < n_pairs; ++p) {
      out[p] = move(p) && static_cast<int>((succ[p] & to & constraints).count()) >= k;
    }
    return out;
  }
  Bits machine_strong(const Bits& to) {
    Bits out;
    for (unsigned p = 0; p < n_pairs; ++p) {
      const Bits targets = succ[p] & constraints;
      out[p] = move(p) && targets.any() && (targets & ~to).none();
    }
    return out;
  }
  Bits pairs_of_states(const Bits& s) {
    Bits out;
    for (unsigned p = 0; p < n_pairs; ++p) out[p] = s[state_of(p)] && input_constraints[p];
    return out;
  }
  std::vector<Bits> machine_layers() {
    std::vector<Bits> out;
    Bits reached = init & constraints;
    if (reached.none()) return out;
    out.push_back(reached);
    while (true) {
      Bits more = reached | machine_forward(reached);
      if (more == reached) return out;
      out.push_back(reached = more);
    }
  }

  ClusterOptions_ptr random_options() {
    const int t = std::vector<int>{0, 3, 10, 1000}[pick(4)];
    set_conj_part_threshold(opts, t);
    set_image_cluster_size(opts, t);
    if (chance(0.5)) unset_affinity(opts);
    if (chance(0.5)) unset_append_clusters(opts);
    if (chance(0.5)) set_iwls95_preorder(opts);
    return ClusterOptions_create(opts);
  }

  std::mt19937 rng;
  int ns = 0, ni = 0;
  unsigned n_states = 0, n_pairs = 0;
  std::vector<RandomCluster> clusters;
  std::vector<Bits> succ;
  Bits init, constraints, input_constraints;
  std::vector<bdd_handle> relation;
};

TEST_P(BddFsmDifferentialTest, RelationImagesUnderEveryPartition) {
  build();
  ClusterOptions_ptr o = random_options();
  bdd_handle mono = tt();
  for (bdd_handle r : relation) mono = AND(mono, r);
  const Bits from = random_set(n_pairs, 0.3), to = random_set(n_states, 0.3);
  for (TransType kind : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95}) {
    SCOPED_TRACE(TransType_to_string(kind));
    BddTrans_ptr t = trans_of(relation, kind, o);
    EXPECT_EQ(keep(BddTrans_get_monolithic_bdd(t)), mono);
    bdd_handle f = pairs(from), g = next_states(to);
    EXPECT_EQ(keep(BddTrans_get_forward_image_state(t, f)), next_states(forward(from, 1, false)));
    EXPECT_EQ(keep(BddTrans_get_forward_image_state_input(t, f)), next_pairs(forward(from, 1, true)));
    EXPECT_EQ(keep(BddTrans_get_backward_image_state(t, g)), states(backward(to, 1, false)));
    EXPECT_EQ(keep(BddTrans_get_backward_image_state_input(t, g)), pairs(backward(to, 1, true)));
    for (int k : {1, 2, 1 + pick(6)}) {
      SCOPED_TRACE(k);
      EXPECT_EQ(keep(BddTrans_get_k_forward_image_state(t, f, k)), next_states(forward(from, k, false)));
      EXPECT_EQ(keep(BddTrans_get_k_forward_image_state_input(t, f, k)), next_pairs(forward(from, k, true)));
      EXPECT_EQ(keep(BddTrans_get_k_backward_image_state(t, g, k)), states(backward(to, k, false)));
      EXPECT_EQ(keep(BddTrans_get_k_backward_image_state_input(t, g, k)), pairs(backward(to, k, true)));
    }
    BddTrans_destroy(t);
  }
  ClusterOptions_destroy(o);
}

TEST_P(BddFsmDifferentialTest, MachineImagesLayersAndDeadlocks) {
  build();
  ClusterOptions_ptr o = random_options();
  const std::vector<Bits> expected = machine_layers();
  Bits reachable = expected.empty() ? Bits() : expected.back();
  Bits stuck;
  for (unsigned s = 0; s < n_states; ++s) {
    Bits one;
    one[s] = true;
    stuck[s] = constraints[s] && machine_forward(one).none();
  }
  const Bits some = random_set(n_states, 0.4);
  const Bits extra = random_set(n_pairs, 0.6);
  const int k = 1 + pick(3);
  for (TransType kind : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95}) {
    SCOPED_TRACE(TransType_to_string(kind));
    BddFsm_ptr m = machine(states(init), states(constraints), pairs(input_constraints), relation, kind, o);
    bdd_handle x = states(some);
    EXPECT_EQ(keep(BddFsm_get_forward_image(m, x)), states(machine_forward(some)));
    EXPECT_EQ(keep(BddFsm_get_backward_image(m, x)), states(machine_backward(some)));
    EXPECT_EQ(keep(BddFsm_get_constrained_forward_image(m, x, pairs(extra))), states(machine_forward(some, &extra)));
    EXPECT_EQ(keep(BddFsm_get_constrained_backward_image(m, x, pairs(extra))), states(machine_backward(some, &extra)));
    EXPECT_EQ(keep(BddFsm_get_weak_backward_image(m, x)), pairs(machine_k_backward(some, 1)));
    EXPECT_EQ(keep(BddFsm_get_k_backward_image(m, x, k)), pairs(machine_k_backward(some, k)));
    EXPECT_EQ(keep(BddFsm_get_strong_backward_image(m, x)), pairs(machine_strong(some)));
    EXPECT_EQ(keep(BddFsm_get_forward_image_states_inputs(m, pairs(all_of(n_pairs)))),
              pairs(pairs_of_states(machine_forward(all_of(n_states)))));
    EXPECT_EQ(keep(BddFsm_get_not_successor_states(m)), states(stuck));

    // Layers in two stretches, then to the end.
    const int first = pick(3);
    BddFsm_expand_cached_reachable_states(m, first, -1);
    EXPECT_EQ(BddFsm_get_diameter(m), static_cast<int>(expected.size()));
    std::vector<bdd_handle> got = layers(m);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t l = 0; l < got.size(); ++l) EXPECT_EQ(got[l], states(expected[l])) << "layer " << l;
    EXPECT_EQ(keep(BddFsm_get_reachable_states(m)), states(reachable));
    EXPECT_EQ(keep(BddFsm_get_deadlock_states(m)), states(reachable & stuck));
    EXPECT_EQ(BddFsm_is_deadlock_free(m), (reachable & stuck).none());
    BddFsm_destroy(m);
  }
  ClusterOptions_destroy(o);
}

// The pairs of nodes from which a path through nodes stays in an
// SCC that has an edge and meets every justice set; edges(a) lists the
// successors of a among nodes.
Bits explicit_fair(unsigned n, const Bits& nodes, const std::vector<Bits>& edges, const std::vector<Bits>& justice) {
  // reach[a]: the nodes reached from a in one or more steps inside nodes.
  std::vector<Bits> reach(n);
  for (unsigned a = 0; a < n; ++a) {
    if (!nodes[a]) continue;
    Bits seen = edges[a] & nodes, frontier = seen;
    while (frontier.any()) {
      Bits next;
      for (unsigned b = 0; b < n; ++b) {
        if (frontier[b]) next |= edges[b] & nodes;
      }
      frontier = next & ~seen;
      seen |= next;
    }
    reach[a] = seen;
  }
  Bits good;  // nodes on a cycle whose SCC meets every justice set
  for (unsigned b = 0; b < n; ++b) {
    if (!nodes[b] || !reach[b][b]) continue;
    bool all = true;
    for (const Bits& j : justice) {
      bool met = false;
      for (unsigned c = 0; c < n && !met; ++c) met = j[c] && reach[b][c] && reach[c][b];
      all = all && met;
    }
    good[b] = all;
  }
  Bits fair;
  for (unsigned a = 0; a < n; ++a) fair[a] = nodes[a] && (good[a] || (reach[a] & good).any());
  return fair;
}

TEST_P(BddFsmDifferentialTest, FairStatesDistancesAndTransitions) {
  build();
  const std::vector<Bits> expected = machine_layers();
  const Bits reachable = expected.empty() ? Bits() : expected.back();
  std::vector<Bits> justice;
  for (int k = 0, n = pick(3); k < n; ++k) justice.push_back(random_set(n_pairs, chance(0.5) ? 0.2 : 0.6));
  // Forward edges between pairs: a move of p into the state of q.
  std::vector<Bits> fwd(n_pairs), rev(n_pairs);
  for (unsigned p = 0; p < n_pairs; ++p) {
    for (unsigned q = 0; q < n_pairs; ++q) {
      if (move(p) && constraints[state_of(q)] && succ[p][state_of(q)]) {
        fwd[p][q] = true;
        if (input_constraints[q]) rev[q][p] = true;
      }
    }
  }
  for (const bool use_reachable : {true, false}) {
    SCOPED_TRACE(use_reachable ? "use_reachable_states" : "all states");
    if (use_reachable) {
      set_use_reachable_states(opts);
    } else {
      unset_use_reachable_states(opts);
    }
    // The working spaces, then the nodes of the fixpoints: the same within
    // the reachable states when those are used.
    const Bits space_states = use_reachable ? reachable : all_of(n_states);
    const Bits image = machine_forward(space_states);
    Bits backward_space, forward_space, backward_nodes, forward_nodes;
    for (unsigned p = 0; p < n_pairs; ++p) {
      backward_space[p] = space_states[state_of(p)] && succ[p].any();
      forward_space[p] = input_constraints[p] && image[state_of(p)];
      backward_nodes[p] = backward_space[p] && (!use_reachable || reachable[state_of(p)]);
      forward_nodes[p] = forward_space[p] && (!use_reachable || reachable[state_of(p)]);
    }
    const Bits fair = explicit_fair(n_pairs, backward_nodes, fwd, justice);
    const Bits revfair = explicit_fair(n_pairs, forward_nodes, rev, justice);
    Bits fair_states;
    for (unsigned p = 0; p < n_pairs; ++p) fair_states[state_of(p)] = fair_states[state_of(p)] || fair[p];

    BddFsm_ptr m = machine(states(init), states(constraints), pairs(input_constraints), relation);
    for (const Bits& j : justice) JusticeList_append_p(BddFsm_get_justice(m), pairs(j));
    EXPECT_EQ(keep(BddFsm_get_states_inputs_constraints(m, false)), pairs(backward_space));
    EXPECT_EQ(keep(BddFsm_get_states_inputs_constraints(m, true)), pairs(forward_space));
    EXPECT_EQ(keep(BddFsm_get_fair_states_inputs(m)), pairs(fair));
    EXPECT_EQ(keep(BddFsm_get_fair_states(m)), states(fair_states));
    EXPECT_EQ(keep(BddFsm_get_revfair_states_inputs(m)), pairs(revfair));
    EXPECT_TRUE(BddFsm_is_fair_states(m, states(fair_states)));
    BddFsm_destroy(m);
  }
  set_use_reachable_states(opts);

  // Distances: layer d minus layer d-1.
  BddFsm_ptr m = machine(states(init), states(constraints), pairs(input_constraints), relation);
  const int layers_n = static_cast<int>(expected.size());
  std::vector<Bits> at(layers_n);
  for (int d = 0; d < layers_n; ++d) at[d] = d == 0 ? expected[0] : expected[d] & ~expected[d - 1];
  for (int d = -1; d <= layers_n; ++d) {
    EXPECT_EQ(keep(BddFsm_get_reachable_states_at_distance(m, d)), states(d < 0 || d >= layers_n ? Bits() : at[d]))
        << d;
  }
  const Bits some = random_set(n_states, 0.3);
  const Bits x = some & constraints;
  int exact = -1, least = -1;
  for (int d = layers_n - 1; d >= 0; --d) {
    if ((x & ~at[d]).none()) exact = d;
    if ((x & at[d]).any()) least = d;
  }
  EXPECT_EQ(BddFsm_get_distance_of_states(m, states(some)), exact);
  EXPECT_EQ(BddFsm_get_minimum_distance_of_states(m, states(some)), least);
  if (layers_n > 0) {
    // One state at each distance: the smallest is the minimum, no exact one.
    const unsigned s0 = static_cast<unsigned>(at[0]._Find_first());
    EXPECT_EQ(BddFsm_get_distance_of_states(m, states(at[0])), 0);
    if (layers_n > 1) {
      Bits spread;
      spread[s0] = true;
      spread[at[layers_n - 1]._Find_first()] = true;
      EXPECT_EQ(BddFsm_get_distance_of_states(m, states(spread)), -1);
      EXPECT_EQ(BddFsm_get_minimum_distance_of_states(m, states(spread)), 0);
    }
  }

  // Transitions: the symbolic count against the successors of each pair,
  // summed one pair at a time.
  double by_pairs = 0;
  for (unsigned p = 0; p < n_pairs; ++p) {
    if (some[state_of(p)] && move(p)) by_pairs += static_cast<double>((succ[p] & constraints).count());
  }
  EXPECT_EQ(BddFsm_count_transitions(m, states(some)), by_pairs);
  BddFsm_destroy(m);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BddFsmDifferentialTest, ::testing::Range(0, 40));

}  // namespace
