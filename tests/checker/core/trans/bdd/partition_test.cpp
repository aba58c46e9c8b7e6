// Partitions of cluster lists (threshold, affinity, IWLS95), the options
// they read, and the transition relation built over them.
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/trans_fixture.h"
#include "teld_test_capture.h"

namespace {

// Partitions small hand-made cluster lists and checks the result against the relations that went
// in. A typical test declares its variables, builds a list, creates a ClusterOptions from the
// shared opts, partitions, and compares relations, lengths or conjunctions. Settings on opts have
// to be made before the options object is created from them. Diagrams are compared by handle,
// which works because a BDD manager holds one node per function. Kept diagrams stay in the
// fixture's pool until TearDown, whereas lists, options and transition relations are destroyed by
// the test itself.
class PartitionTest : public MachineTest {
 protected:
  // Options with the given threshold (and cluster size), affinity and
  // append flags.
  ClusterOptions_ptr options(int threshold, bool affinity, bool append = true) {
    // Threshold and cluster size get the same number, so one helper serves both the threshold and
    // the IWLS95 partition.
    set_conj_part_threshold(opts, threshold);
    set_image_cluster_size(opts, threshold);
    // Both flags are written in either direction because opts outlives the call: an affinity or
    // append setting from an earlier call in the same test would otherwise carry over. The
    // preorder flag is not touched here. The caller destroys the returned object.
    if (affinity) {
      set_affinity(opts);
    } else {
      unset_affinity(opts);
    }
    if (append) {
      set_append_clusters(opts);
    } else {
      unset_append_clusters(opts);
    }
    return ClusterOptions_create(opts);
  }
  // The support is a cube, the conjunction of the variables the relation depends on, and a cube
  // implies v exactly when v is one of its factors. So v has to be a single positive variable. A
  // constant relation has the true cube as support and mentions nothing.
  bool mentions(bdd_handle relation, bdd_handle v) { return bdd_leq(dd, keep(bdd_support(dd, relation)), v); }

  std::string print(ClusterOptions_ptr o) {
    return teld_written_text([&](std::FILE* f) { ClusterOptions_print(o, f); });
  }
};

TEST_F(PartitionTest, OptionsAndTheirDefaults) {
  // Built straight from opts, since options() would overwrite the defaults checked here.
  ClusterOptions_ptr o = ClusterOptions_create(opts);
  EXPECT_EQ(ClusterOptions_get_threshold(o), 1000);
  EXPECT_TRUE(ClusterOptions_is_affinity(o));
  EXPECT_FALSE(ClusterOptions_is_iwls95_preorder(o));
  EXPECT_TRUE(ClusterOptions_clusters_appended(o));
  EXPECT_EQ(ClusterOptions_get_cluster_size(o), 1000);
  EXPECT_EQ(std::vector<int>({ClusterOptions_get_w1(o), ClusterOptions_get_w2(o), ClusterOptions_get_w3(o),
                              ClusterOptions_get_w4(o)}),
            std::vector<int>({6, 1, 1, 2}));
  EXPECT_EQ(print(o),
            "Printing cluster options:\n"
            "   Threshold Value of Bdd Size For Creating Clusters = 1000\n"
            "   Affinity = enabled\n"
            "   Preorder = disabled\n"
            "   W1 =  6\n"
            "   W2 = 1\n"
            "   W3 = 1\n"
            "   W4 = 2\n"
            "Use \"set image_cluster_size value\" to set this to desired value.\n"
            "Use \"set image_verbosity value\" to set this to desired value.\n"
            "Use \"set image_W? value\" to set these to the desired values.\n");
  // With the default weights a cluster whose variables all go at once
  // scores W1 = 6 on the first term; the other terms need x, z and M.
  ClusterIwls95_ptr c = ClusterIwls95_create(dd, o, 3, 3, 0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(ClusterIwls95_get_benefit(c), 6.0);
  ClusterIwls95_ptr d = ClusterIwls95_create(dd, o, 0, 0, 4, 1, 2, 3, 6);
  // With W3 = 1 and W4 = 2, the ratio 1/2 is subtracted once and 3/6 counts twice: 0 - 0.5 + 1.0 =
  // 0.5. The leading zeros make the first term vanish instead of dividing by zero.
  EXPECT_DOUBLE_EQ(ClusterIwls95_get_benefit(d), 0.0 - 0.5 + 1.0);
  // Copying through the generic object interface has to keep the derived type and its benefit, or
  // the cast back on the next line would not hold.
  Cluster_ptr copy = CLUSTER(Object_copy(OBJECT(d)));
  EXPECT_DOUBLE_EQ(ClusterIwls95_get_benefit(CLUSTER_IWLS95(copy)), 0.5);
  Cluster_destroy(copy);
  Cluster_destroy(CLUSTER(c));
  Cluster_destroy(CLUSTER(d));
  ClusterOptions_destroy(o);
}

TEST_F(PartitionTest, ThresholdBounds) {
  declare(4, 1);
  std::vector<bdd_handle> rs = {IFF(nxt[0], cur[1]), IFF(nxt[1], AND(cur[2], in[0])), IFF(nxt[2], cur[3]),
                                IFF(nxt[3], OR(cur[0], in[0]))};
  ClusterList_ptr l = list_of(rs);
  bdd_handle mono = keep(ClusterList_get_monolithic_bdd(l));
  struct Case {
    int t;
    bool affinity, append;
    std::vector<bdd_handle> expected;
  };
  // At bound 0 the four relations stay apart, so the append flag shows in their order: with it off
  // they come out back to front. At 100000 everything merges into one cluster equal to the
  // monolithic relation.
  const std::vector<Case> cases = {
      {0, false, true, rs},  // every group closes before its second member
      {0, true, true, rs},   // every cluster is past 0 and kept as it is
      {0, false, false, {rs[3], rs[2], rs[1], rs[0]}},
      {100000, false, true, {mono}},
      {100000, true, true, {mono}},
  };
  for (const Case& c : cases) {
    ClusterOptions_ptr o = options(c.t, c.affinity, c.append);
    ClusterList_ptr p = ClusterList_apply_threshold(l, o);
    EXPECT_EQ(relations(p), c.expected) << c.t << c.affinity << c.append;
    // Compares what the lists mean as a whole, not cluster by cluster: one merged cluster equals
    // the four it came from.
    EXPECT_TRUE(ClusterList_check_equality(p, l));
    ClusterList_destroy(p);
    ClusterOptions_destroy(o);
  }
  // The source list was partitioned five times and still holds its own relations in order.
  EXPECT_EQ(relations(l), rs);
  ClusterList_destroy(l);
}

// Clusters x_(k mod 2) | y_k: affinity pairs clusters of the same parity
// (they share x), the threshold partition neighbours; lists of more than
// 100 clusters take the threshold partition even with affinity on.
TEST_F(PartitionTest, AffinityUpToHundredClustersThenThreshold) {
  // Two shared variables plus one for each of up to 101 clusters; the highest index used is 2 +
  // 100 = 102.
  declare(103, 0);
  for (int n : {100, 101}) {
    std::vector<bdd_handle> rs;
    for (int k = 0; k < n; ++k) rs.push_back(OR(cur[k % 2], cur[2 + k]));
    ClusterList_ptr l = list_of(rs);
    ClusterOptions_ptr o = options(3, true);
    ClusterList_ptr p = ClusterList_apply_threshold(l, o);
    EXPECT_TRUE(ClusterList_check_equality(p, l));
    // Clusters end up in pairs: 100 give 50, and 101 give 50 pairs plus one left over, 51.
    EXPECT_EQ(ClusterList_length(p), (n + 1) / 2);
    // Counts the result clusters that contain both shared variables, which happens only when an
    // even and an odd cluster were merged. Pairing by parity gives 0; pairing neighbours gives 50,
    // with the 101st cluster alone and holding just cur[0].
    int both = 0;
    for (bdd_handle r : relations(p)) both += mentions(r, cur[0]) && mentions(r, cur[1]);
    if (n == 100) {
      EXPECT_EQ(both, 0);
    } else {
      EXPECT_EQ(both, 50);
    }
    ClusterList_destroy(p);
    ClusterOptions_destroy(o);
    ClusterList_destroy(l);
  }
}

TEST_F(PartitionTest, Iwls95OrdersByBenefitAndKeepsTies) {
  declare(3, 1);
  // Same support everywhere: equal benefits keep the list order.
  std::vector<bdd_handle> same = {AND(cur[0], cur[1]), OR(cur[0], cur[1]), keep(bdd_xor(dd, cur[0], cur[1]))};
  ClusterList_ptr l = list_of(same);
  // Bound 0 prevents merging, so the order in which clusters were picked can be read off the
  // result.
  ClusterOptions_ptr o = options(0, false);
  ClusterList_ptr p = ClusterList_apply_iwls95_partition(l, S, I, N, o);
  EXPECT_EQ(relations(p), same);
  ClusterList_destroy(p);
  ClusterList_destroy(l);

  // A cluster whose variables no other cluster reads goes first.
  std::vector<bdd_handle> rs = {IFF(nxt[0], AND(cur[0], cur[1])), IFF(nxt[1], AND(cur[0], cur[1])),
                                IFF(nxt[2], AND(cur[2], in[0]))};
  l = list_of(rs);
  p = ClusterList_apply_iwls95_partition(l, S, I, N, o);
  // The third relation alone reads s2 and i0, so both can be quantified as soon as it is taken.
  // The other two share s0 and s1, and neither can release them while the other is waiting.
  EXPECT_EQ(relations(p)[0], rs[2]);
  EXPECT_TRUE(ClusterList_check_equality(p, l));
  ClusterList_destroy(p);
  ClusterOptions_destroy(o);
  // Has to precede options(), which creates the new object from opts and leaves this flag alone.
  set_iwls95_preorder(opts);
  o = options(100000, true);
  p = ClusterList_apply_iwls95_partition(l, S, I, N, o);
  // The preorder may change the sequence, but under so large a bound one cluster remains and the
  // conjunction must be unchanged.
  EXPECT_EQ(ClusterList_length(p), 1);
  EXPECT_TRUE(ClusterList_check_equality(p, l));
  ClusterList_destroy(p);
  ClusterOptions_destroy(o);
  ClusterList_destroy(l);
}

TEST_F(PartitionTest, TransitionRelationOverEachPartition) {
  declare(3, 1);
  std::vector<bdd_handle> rs = {IFF(nxt[0], keep(bdd_xor(dd, cur[0], in[0]))), IFF(nxt[1], cur[0]),
                                IFF(nxt[2], AND(cur[1], cur[2]))};
  ClusterList_ptr l = list_of(rs);
  bdd_handle mono = keep(ClusterList_get_monolithic_bdd(l));
  ClusterOptions_ptr o = options(0, false);
  // With s0 = 0 and s1 = 1, n1 is 0, while n0 follows the free i0 and n2 the free s2. The
  // successors are therefore all states with n1 = 0.
  bdd_handle from = AND(NOT(cur[0]), cur[1]);
  // Successors and predecessors straight from the monolithic relation.
  bdd_handle succ = keep(bdd_forsome(dd, AND(mono, from), AND(S, I)));
  // n1 = 1 forces s0 = 1, and n2 = 0 forces s1 and s2 not both 1. Since n0 is left open, i0 does
  // not matter, and pred and pred_si are the same set here.
  bdd_handle to = AND(nxt[1], NOT(nxt[2]));
  bdd_handle pred_si = keep(bdd_forsome(dd, AND(mono, to), N));
  bdd_handle pred = keep(bdd_forsome(dd, pred_si, I));
  for (TransType kind : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95}) {
    // The list and the options are reused for every kind and destroyed after the loop, so they
    // stay with the test.
    BddTrans_ptr t = BddTrans_create(dd, l, S, I, N, kind, o);
    EXPECT_EQ(GenericTrans_get_type(GENERIC_TRANS(t)), kind);
    EXPECT_EQ(keep(BddTrans_get_monolithic_bdd(t)), mono);
    EXPECT_EQ(keep(BddTrans_get_forward_image_state(t, from)), succ);
    EXPECT_EQ(keep(BddTrans_get_backward_image_state(t, to)), pred);
    EXPECT_EQ(keep(BddTrans_get_backward_image_state_input(t, to)), pred_si);
    // Asking for at least one combination is the plain image, so k = 1 must agree with it in both
    // directions.
    EXPECT_EQ(keep(BddTrans_get_k_backward_image_state_input(t, to, 1)), pred_si);
    EXPECT_EQ(keep(BddTrans_get_k_forward_image_state(t, from, 1)), succ);
    // A copy lives on after its source.
    BddTrans_ptr copy = BddTrans_copy(t);
    BddTrans_destroy(t);
    EXPECT_EQ(keep(BddTrans_get_forward_image_state(copy, from)), succ);
    // The caller owns the list handed out and destroys it separately from the relation.
    ClusterList_ptr forward = BddTrans_get_clusterlist(copy);
    EXPECT_TRUE(ClusterList_check_equality(forward, l));
    EXPECT_TRUE(ClusterList_check_schedule(forward));
    // Bound 0 keeps the three clusters apart for the threshold and IWLS95 kinds; the monolithic
    // kind conjoins them whatever the bound.
    EXPECT_EQ(ClusterList_length(forward), kind == TRANS_TYPE_MONOLITHIC ? 1 : 3);
    ClusterList_destroy(forward);
    BddTrans_destroy(copy);
  }
  ClusterOptions_destroy(o);
  ClusterList_destroy(l);
}

TEST_F(PartitionTest, UnknownPartitionKindStopsTheProcess) {
  declare(1, 0);
  ClusterList_ptr l = list_of({IFF(nxt[0], cur[0])});
  ClusterOptions_ptr o = ClusterOptions_create(opts);
  // The statement runs in a child process that must exit with code 4 and print the message. The
  // parent goes on, so it still has its list and options to destroy.
  EXPECT_EXIT(BddTrans_create(dd, l, S, I, N, 7, o), ::testing::ExitedWithCode(4), "reached invalid code");
  ClusterOptions_destroy(o);
  ClusterList_destroy(l);
}

TEST_F(PartitionTest, MonolithicRelationPrintsOneClusterPerHeading) {
  declare(2, 0);
  ClusterList_ptr l = list_of({IFF(nxt[0], cur[1]), IFF(nxt[1], cur[0])});
  ClusterOptions_ptr o = ClusterOptions_create(opts);
  BddTrans_ptr t = BddTrans_create(dd, l, S, I, N, TRANS_TYPE_MONOLITHIC, o);
  // The expected size is measured on the conjoined relation instead of being written down, so the
  // test does not depend on variable order.
  const int size = bdd_size(dd, keep(ClusterList_get_monolithic_bdd(l)));
  const std::string printed = teld_written_text([&](std::FILE* f) { BddTrans_print_short_info(t, f); });
  const std::string line = "cluster 1\t:\tsize " + std::to_string(size) + "\n";
  // Forward and backward lists each hold that same single relation, hence the identical line under
  // both headings.
  EXPECT_EQ(printed, "Forward Partitioning Schedule BDD cluster size (#nodes):\n" + line +
                         "Backward Partitioning Schedule BDD cluster size (#nodes):\n" + line);
  BddTrans_destroy(t);
  ClusterOptions_destroy(o);
  ClusterList_destroy(l);
}

}  // namespace
