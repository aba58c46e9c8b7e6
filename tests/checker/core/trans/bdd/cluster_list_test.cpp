// Cluster lists: list handling, the quantification schedule, images and
// k-images (the counts saturate instead of wrapping), the monolithic
// relation and the product of lists; partition kinds' names.
#include <climits>

#include "checker/core/trans/bdd/trans_fixture.h"

namespace {

class ClusterListTest : public MachineTest {};

TEST_F(ClusterListTest, TransTypeNamesAreExactAndCaseSensitive) {
  EXPECT_EQ(TransType_from_string("Monolithic"), 0);
  EXPECT_EQ(TransType_from_string("Threshold"), 1);
  EXPECT_EQ(TransType_from_string("Iwls95CP"), 2);
  EXPECT_EQ(TransType_from_string("threshold"), -1);
  EXPECT_EQ(TransType_from_string("Monolithic "), -1);
  EXPECT_EQ(TransType_from_string(""), -1);
  EXPECT_STREQ(TransType_to_string(2), "Iwls95CP");
  EXPECT_STREQ(TransType_to_string(7), "Unknown");
  EXPECT_STREQ(TransType_to_string(-1), "Unknown");
}

TEST_F(ClusterListTest, ImageOfFalseAndThroughEmptyList) {
  declare(2, 1);
  ClusterList_ptr empty = ClusterList_create(dd);
  ClusterList_build_schedule(empty, S, I);
  bdd_handle set = AND(cur[0], in[0]);
  EXPECT_EQ(keep(ClusterList_get_image_state(empty, set)), set);
  EXPECT_EQ(keep(ClusterList_get_k_image_state(empty, set, 1)), set);
  EXPECT_TRUE(bdd_is_true(dd, keep(ClusterList_get_monolithic_bdd(empty))));

  ClusterList_ptr l = list_of({IFF(nxt[0], cur[1]), IFF(nxt[1], in[0])});
  ClusterList_build_schedule(l, S, I);
  EXPECT_EQ(keep(ClusterList_get_image_state(l, ff())), ff());
  EXPECT_EQ(keep(ClusterList_get_image_state_input(l, ff())), ff());
  ClusterList_destroy(empty);
  ClusterList_destroy(l);
}

TEST_F(ClusterListTest, ScheduleQuantifiesEachVariableAfterItsLastCluster) {
  declare(3, 1);
  // s2 occurs in no relation: it goes with the first cluster.
  ClusterList_ptr l = list_of({IFF(nxt[0], cur[0]), IFF(nxt[1], AND(cur[1], in[0]))});
  ClusterList_build_schedule(l, S, I);
  ClusterListIterator_ptr first = ClusterList_begin(l);
  ClusterListIterator_ptr second = ClusterListIterator_next(first);
  Cluster_ptr c1 = ClusterList_get_cluster(l, first);
  Cluster_ptr c2 = ClusterList_get_cluster(l, second);
  EXPECT_EQ(keep(Cluster_get_quantification_state_input(c1)), AND(cur[0], cur[2]));
  EXPECT_EQ(keep(Cluster_get_quantification_state(c1)), AND(cur[0], cur[2]));
  // The last cluster quantifies everything (re-quantifying is harmless).
  EXPECT_EQ(keep(Cluster_get_quantification_state_input(c2)), AND(S, I));
  EXPECT_EQ(keep(Cluster_get_quantification_state(c2)), S);
  EXPECT_TRUE(ClusterList_check_schedule(l));
  EXPECT_EQ(keep(ClusterList_get_clusters_cube(l)),
            keep(bdd_support(dd, AND(AND(nxt[0], nxt[1]), AND(AND(cur[0], cur[1]), in[0])))));

  // A schedule that quantifies s1 before the cluster that reads it.
  Cluster_set_quantification_state_input(c1, dd, AND(cur[0], cur[1]));
  EXPECT_FALSE(ClusterList_check_schedule(l));

  // One cluster gets the whole cubes.
  ClusterList_ptr mono = ClusterList_apply_monolithic(l);
  EXPECT_EQ(ClusterList_length(mono), 1);
  EXPECT_TRUE(ClusterList_check_equality(mono, l));
  ClusterList_build_schedule(mono, S, I);
  Cluster_ptr only = ClusterList_get_cluster(mono, ClusterList_begin(mono));
  EXPECT_EQ(keep(Cluster_get_quantification_state_input(only)), AND(S, I));
  EXPECT_EQ(keep(Cluster_get_quantification_state(only)), S);
  EXPECT_EQ(ClusterList_length(l), 2);  // the source is untouched
  ClusterList_destroy(mono);
  ClusterList_destroy(l);
}

TEST_F(ClusterListTest, ListHandling) {
  declare(3, 0);
  bdd_handle a = IFF(nxt[0], cur[1]), b = IFF(nxt[1], cur[2]), c = IFF(nxt[2], cur[0]);
  ClusterList_ptr l = list_of({a, b, a, c, a});
  EXPECT_EQ(ClusterList_length(l), 5);

  // Every cluster with the same relation node goes, none is destroyed.
  Cluster_ptr probe = Cluster_create(dd);
  Cluster_set_trans(probe, dd, a);
  std::vector<Cluster_ptr> removed;
  ClusterListIterator_ptr it;
  CLUSTER_LIST_FOREACH(l, it) {
    if (Cluster_is_equal(ClusterList_get_cluster(l, it), probe)) removed.push_back(ClusterList_get_cluster(l, it));
  }
  EXPECT_EQ(ClusterList_remove_cluster(l, probe), 3);
  EXPECT_EQ(relations(l), (std::vector<bdd_handle>{b, c}));
  EXPECT_EQ(ClusterList_remove_cluster(l, probe), 0);
  for (Cluster_ptr r : removed) Cluster_destroy(r);
  Cluster_set_trans(probe, dd, c);
  Cluster_ptr tail = ClusterList_get_cluster(l, ClusterListIterator_next(ClusterList_begin(l)));
  EXPECT_EQ(ClusterList_remove_cluster(l, probe), 1);  // the tail
  Cluster_destroy(tail);
  ClusterList_append_cluster(l, probe);  // appends after the new tail
  ClusterList_prepend_cluster(l, Cluster_create(dd));
  EXPECT_EQ(relations(l), (std::vector<bdd_handle>{tt(), b, c}));

  ClusterList_reverse(l);
  ClusterList_append_cluster(l, CLUSTER(Object_copy(OBJECT(probe))));
  EXPECT_EQ(relations(l), (std::vector<bdd_handle>{c, b, tt(), c}));

  // A copy is independent of its source.
  ClusterList_ptr copy = ClusterList_copy(l);
  ClusterList_destroy(l);
  EXPECT_EQ(relations(copy), (std::vector<bdd_handle>{c, b, tt(), c}));

  // set_cluster swaps without destroying.
  Cluster_ptr old = ClusterList_get_cluster(copy, ClusterList_begin(copy));
  Cluster_ptr fresh = Cluster_create(dd);
  Cluster_set_trans(fresh, dd, nullptr);
  EXPECT_EQ(Cluster_get_trans(fresh), nullptr);
  Cluster_set_trans(fresh, dd, a);
  ClusterList_set_cluster(copy, ClusterList_begin(copy), fresh);
  Cluster_destroy(old);
  EXPECT_EQ(relations(copy)[0], a);
  ClusterList_destroy(copy);
}

TEST_F(ClusterListTest, ImagesKImagesAndProduct) {
  declare(3, 1);
  // n0 = s0 xor i0, n1 = s1 | s2, n2 free: two clusters and a free variable.
  bdd_handle r1 = IFF(nxt[0], keep(bdd_xor(dd, cur[0], in[0])));
  bdd_handle r2 = IFF(nxt[1], OR(cur[1], cur[2]));
  ClusterList_ptr l = list_of({r1, r2});
  ClusterList_build_schedule(l, S, I);
  bdd_handle set = AND(NOT(cur[0]), NOT(cur[1]));  // s0 = s1 = 0; s2, i0 free
  bdd_handle expected = tt();                      // every n0, n1 reachable
  EXPECT_EQ(keep(ClusterList_get_image_state(l, set)), expected);
  EXPECT_EQ(keep(ClusterList_get_image_state_input(l, set)), IFF(nxt[0], in[0]));
  bdd_handle pairs = AND(set, NOT(in[0]));  // i0 = 0 forces n0 = 0
  EXPECT_EQ(keep(ClusterList_get_image_state_input(l, pairs)), AND(NOT(in[0]), NOT(nxt[0])));
  EXPECT_EQ(keep(ClusterList_get_image_state(l, pairs)), NOT(nxt[0]));

  // k = 1 is the image. From set each (n0, n1) comes from one (s2, i0);
  // s0 is quantified after both clusters and must be counted once.
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, set, 1)), keep(ClusterList_get_image_state(l, set)));
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, set, 2)), ff());
  // From s1 = 0 alone, n1 = 1 comes from s2 = 1 with s0 and i0 free (4
  // combinations), n1 = 0 from s2 = 0 (4 as well); n0 adds a split by s0.
  bdd_handle wide = NOT(cur[1]);
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, wide, 2)), tt());
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, wide, 3)), ff());
  EXPECT_EQ(keep(ClusterList_get_k_image_state_input(l, wide, 2)), ff());
  // From every state: n1 = 1 has three (s1, s2), n1 = 0 one.
  EXPECT_EQ(keep(ClusterList_get_k_image_state_input(l, tt(), 2)), nxt[1]);
  EXPECT_EQ(keep(ClusterList_get_k_image_state_input(l, set, 1)), keep(ClusterList_get_image_state_input(l, set)));

  // The product conjoins the relations and reschedules.
  bdd_handle r3 = IFF(nxt[2], AND(cur[0], in[0]));
  ClusterList_ptr other = list_of({r3});
  ClusterList_build_schedule(other, S, I);
  ClusterList_apply_synchronous_product(l, other);
  EXPECT_EQ(ClusterList_length(l), 3);
  EXPECT_TRUE(ClusterList_check_schedule(l));
  ClusterList_ptr mono = list_of({AND(AND(r1, r2), r3)});
  ClusterList_build_schedule(mono, S, I);
  for (bdd_handle s : {set, pairs, cur[0], tt()}) {
    EXPECT_EQ(keep(ClusterList_get_image_state(l, s)), keep(ClusterList_get_image_state(mono, s)));
    EXPECT_EQ(keep(ClusterList_get_image_state_input(l, s)), keep(ClusterList_get_image_state_input(mono, s)));
  }
  EXPECT_EQ(ClusterList_length(other), 1);
  ClusterList_destroy(other);
  ClusterList_destroy(mono);
  ClusterList_destroy(l);
}

// 2^33 combinations lead to next(s0): counted with 32-bit wrapping they
// would sum to 0 and the state would drop out of the k-image.
TEST_F(ClusterListTest, KImageCountsSaturateInsteadOfWrapping) {
  declare(1, 32);
  ClusterList_ptr l = list_of({nxt[0]});
  ClusterList_build_schedule(l, S, I);
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, tt(), 1)), nxt[0]);
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, tt(), INT_MAX)), nxt[0]);
  // One input fixed: 2^32 combinations, still past every bound.
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, in[0], 1000)), nxt[0]);
  ClusterList_destroy(l);
}

TEST_F(ClusterListTest, ImageLogsItsSizesAboveVerbosityFive) {
  declare(1, 0);
  ClusterList_ptr l = list_of({IFF(nxt[0], cur[0])});
  ClusterList_build_schedule(l, S, I);
  log();
  keep(ClusterList_get_image_state(l, tt()));
  EXPECT_EQ(log(), "");
  set_verbose_level(opts, 6);
  keep(ClusterList_get_image_state(l, tt()));
  const std::string text = log();
  EXPECT_NE(text.find("          Size of intermediate EX vars = "), std::string::npos) << text;
  EXPECT_NE(text.find("Max. BDD size for intermediate product = "), std::string::npos) << text;
  keep(ClusterList_get_k_image_state(l, tt(), 1));
  EXPECT_NE(log().find("Max. ADD size for intermediate product = "), std::string::npos);
  set_verbose_level(opts, 0);
  ClusterList_destroy(l);
}

}  // namespace
