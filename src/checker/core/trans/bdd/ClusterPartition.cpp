// Cluster partitioning: the options read from the registry, the threshold
// and affinity partitions and the IWLS95 partition with its ordering by
// benefit.
#include <cstdlib>
#include <limits>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/dd/dd_private.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/ClusterList_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/heap.h"
#include "kit/Owned.h"

namespace {

// A cluster with a new reference to the given relation and TRUE cubes.
Cluster_ptr cluster_of(DDMgr_ptr dd, bdd_handle relation) {
  // The cubes stay TRUE, so quantification cubes held by the source clusters are not carried over;
  // they have to be computed again after partitioning, as the closing iwls95_order call of the
  // IWLS95 partition does for the state-input cube.
  Cluster_ptr c = Cluster_create(dd);
  Cluster_set_trans(c, dd, relation);
  return c;
}

// The list takes the cluster either way. Prepending leaves the groups in reverse order of
// creation: groups made as A, B, C are listed C, B, A.
void add_to_result(ClusterList_ptr result, Cluster_ptr cluster, bool append) {
  if (append) {
    ClusterList_append_cluster(result, cluster);
  } else {
    ClusterList_prepend_cluster(result, cluster);
  }
}

// The list being built: an interrupt between two conjunctions destroys it.
using ResultList = teld::Owned<ClusterList_destroy>;

// One greedy pass over neighbouring clusters, so the order of the input decides which ones are
// grouped. With t = 100 and sizes 60, 80, 30, the first two join because neither is past 100; if
// their product has 150 nodes, it is closed before the third, which starts a new group.
ClusterList_ptr threshold_partition(ClusterList_ptr self, int t, bool append) {
  DDMgr_ptr dd = self->dd;
  ResultList result(ClusterList_create(dd));
  // Without this return the closing step after the loop would add a TRUE cluster for an empty
  // list.
  if (self->head == nullptr) return result.release();
  DdHeld product(dd, bdd_true(dd));
  bool first = true;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    ErrorMgr_poll_interrupt();
    bdd_handle relation = c->cluster->trans;
    // A group is closed before a conjunct once it, or the conjunct, is past
    // the bound; its first member always joins, so a group may end past t.
    if (!first && (bdd_size(dd, product.get()) > t || bdd_size(dd, relation) > t)) {
      // The new cluster holds its own reference, so resetting the product afterwards does not take
      // the relation away from it.
      add_to_result(result.get(), cluster_of(dd, product.get()), append);
      product.reset(bdd_true(dd));
    }
    product.reset(bdd_and(dd, product.get(), relation));
    first = false;
  }
  // A group is still pending here, because each conjunct joins the product after any closing in
  // its own iteration.
  add_to_result(result.get(), cluster_of(dd, product.get()), append);
  return result.release();
}

// Node of the affinity graph. It outlives its validity, since pairs still in the heap may point to
// it; all elements are deleted together at the end.
struct AffinityElement {
  Cluster_ptr cluster;
  bdd_handle support;
  // Cleared once the element is merged into another cluster; pairs naming it are then skipped when
  // popped.
  bool valid;
  bool owned;  // made by the partition, destroyed by it
};

// Candidate merge, allocated for the heap and deleted when popped.
struct AffinityPair {
  AffinityElement* a;
  AffinityElement* b;
};

// Repeatedly merges the two clusters whose supports overlap most. Clusters already past t go
// straight to the result, and so does a merged one that grows past t, so t limits what may still
// be merged, not the size of the result's clusters.
ClusterList_ptr affinity_partition(ClusterList_ptr self, int t, bool append) {
  DDMgr_ptr dd = self->dd;
  ClusterList_ptr result = ClusterList_create(dd);
  std::vector<AffinityElement*> elements;  // the support list, its front at the back
  heap_ptr heap = heap_create();

  // Pairs every new element with the valid ones already there, weighted by
  // how much of their joint support they share.
  auto enter = [&](Cluster_ptr cluster, bool owned) {
    // The support is kept even after invalidation and released in the final loop.
    auto e = new AffinityElement{cluster, bdd_support(dd, cluster->trans), true, owned};
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      AffinityElement* f = *it;
      if (!f->valid) continue;
      DdHeld common(dd, bdd_cube_intersection(dd, e->support, f->support));
      DdHeld joint(dd, bdd_cube_union(dd, e->support, f->support));
      // Sizes of cubes include the constant node: two shared variables out of four joint ones give
      // 3/5 = 0.6. Disjoint supports still get a small positive weight, so they are merged too,
      // only later.
      const float priority =
          static_cast<float>(bdd_size(dd, common.get())) / static_cast<float>(bdd_size(dd, joint.get()));
      heap_add(heap, new AffinityPair{e, f}, priority);
    }
    elements.push_back(e);
  };
  auto invalidate = [&](AffinityElement* e) {
    e->valid = false;
    if (e->owned) {
      Cluster_destroy(e->cluster);
      e->cluster = nullptr;
    }
  };

  // Number of valid elements, kept in step by the merging loop.
  int count = 0;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    if (bdd_size(dd, c->cluster->trans) > t) {
      add_to_result(result, cluster_of(dd, c->cluster->trans), append);
    } else {
      enter(c->cluster, false);
      ++count;
    }
  }

  // Any two valid elements have a pair in the heap, because the later one was paired with the
  // earlier on entry. Merging therefore goes on until at most one valid element is left.
  while (count > 1 && !heap_isempty(heap)) {
    auto pair = static_cast<AffinityPair*>(heap_getmax(heap));
    AffinityElement* a = pair->a;
    AffinityElement* b = pair->b;
    delete pair;
    if (!a->valid || !b->valid) continue;
    // The product has to be built before the two are invalidated, which destroys those clusters
    // the partition made itself.
    DdHeld product(dd, bdd_and(dd, a->cluster->trans, b->cluster->trans));
    invalidate(a);
    invalidate(b);
    Cluster_ptr merged = cluster_of(dd, product.get());
    if (bdd_size(dd, product.get()) > t) {
      add_to_result(result, merged, append);
      // Both operands leave and the merged cluster does not come back, so three valid elements
      // become one; in the other branch it re-enters, and three become two.
      count -= 2;
    } else {
      enter(merged, true);
      count -= 1;
    }
  }

  if (count == 1) {
    AffinityElement* last = nullptr;
    for (AffinityElement* e : elements) {
      if (e->valid) last = e;
    }
    if (last == nullptr) {
      std::fprintf(stderr, "Affinity Optimized Inconsistency!!!\n");
      error_unreachable_code();
    }
    // The result gets a cluster of its own, since the last element's cluster belongs either to the
    // input list or to the cleanup below.
    add_to_result(result, cluster_of(dd, last->cluster->trans), append);
  }

  for (AffinityElement* e : elements) {
    if (e->valid && e->owned) Cluster_destroy(e->cluster);
    bdd_free(dd, e->support);
    delete e;
  }
  while (!heap_isempty(heap)) delete static_cast<AffinityPair*>(heap_getmax(heap));
  heap_destroy(heap);
  return result;
}

ClusterList_ptr partition(ClusterList_ptr self, int t, ClusterOptions_ptr options) {
  const bool append = options->append;
  // Affinity enters a pair for every two clusters, 4950 for 100 of them, so longer lists take the
  // linear pass even when affinity is enabled.
  if (ClusterList_length(self) <= 100 && options->affinity) return affinity_partition(self, t, append);
  return threshold_partition(self, t, append);
}

// Orders the clusters greedily by the IWLS95 benefit: at each step the
// cluster that lets the most variables be quantified early goes next.
ClusterList_ptr iwls95_order(ClusterList_ptr self, bdd_handle S, bdd_handle I, bdd_handle N,
                             ClusterOptions_ptr options) {
  DDMgr_ptr dd = self->dd;
  ClusterList_ptr result = ClusterList_create(dd);
  // Borrowed pointers: the clusters stay with the input list, and dropping one from here does not
  // destroy it.
  std::vector<Cluster_ptr> working;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) working.push_back(c->cluster);
  // Conjoining cubes unites their variables, so Q holds both the state and the input variables.
  DdHeld Q(dd, bdd_and(dd, S, I));
  while (!working.empty()) {
    std::vector<bdd_handle> supports;
    DdHeld all(dd, bdd_true(dd));
    for (Cluster_ptr c : working) {
      // Runs parallel to working by index and is rebuilt each round, because the remaining
      // clusters determine which variables are still shared.
      supports.push_back(bdd_support(dd, c->trans));
      all.reset(bdd_and(dd, all.get(), supports.back()));
    }
    DdHeld allQ(dd, bdd_cube_intersection(dd, all.get(), Q.get()));
    DdHeld allN(dd, bdd_cube_intersection(dd, all.get(), N));
    const double x = bdd_size(dd, allQ.get());
    const double z = bdd_size(dd, allN.get());
    const double M = bdd_get_lowest_index(dd, allQ.get());

    std::vector<ClusterIwls95_ptr> candidates;
    ClusterIwls95_ptr best = nullptr;
    double best_benefit = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < working.size(); ++i) {
      Cluster_ptr c = working[i];
      DdHeld sQ(dd, bdd_cube_intersection(dd, supports[i], Q.get()));
      DdHeld sN(dd, bdd_cube_intersection(dd, supports[i], N));
      DdHeld others(dd, bdd_true(dd));
      for (size_t j = 0; j < working.size(); ++j) {
        // Clusters with the same relation are left out, so a duplicate does not block its twin
        // from quantifying a variable.
        if (!Cluster_is_equal(working[j], c)) others.reset(bdd_and(dd, others.get(), supports[j]));
      }
      // Variables of Q that no other remaining cluster mentions, so they can be quantified here.
      // For supports {a, b} and {b, c}, all in Q, the first may quantify a and the second c; once
      // the first is placed, the second may quantify both b and c.
      DdHeld v_cube(dd, bdd_cube_diff(dd, sQ.get(), others.get()));
      ClusterIwls95_ptr candidate =
          ClusterIwls95_create(dd, options, bdd_size(dd, v_cube.get()) - 1, bdd_size(dd, sQ.get()) - 1, x,
                               bdd_size(dd, sN.get()) - 1, z, bdd_get_lowest_index(dd, sQ.get()), M);
      Cluster_set_trans(CLUSTER(candidate), dd, c->trans);
      Cluster_set_quantification_state(CLUSTER(candidate), dd, c->quant_state);
      // The cube that made up the benefit becomes the cluster's state-input schedule; the state
      // cube is carried over unchanged.
      Cluster_set_quantification_state_input(CLUSTER(candidate), dd, v_cube.get());
      candidates.push_back(candidate);
      // The strict comparison leaves ties to the cluster that comes first in the working list.
      if (candidate->benefit > best_benefit) {
        best_benefit = candidate->benefit;
        best = candidate;
      }
    }
    for (bdd_handle s : supports) bdd_free(dd, s);

    std::vector<Cluster_ptr> rest;
    for (Cluster_ptr c : working) {
      // Drops every cluster with the chosen relation, duplicates included. Conjoining a relation
      // twice changes nothing, so the product stays the same while the list may get shorter.
      if (!Cluster_is_equal(c, CLUSTER(best))) rest.push_back(c);
    }
    working.swap(rest);
    // A copy goes into the result because all candidates, the best one too, are destroyed next.
    ClusterList_append_cluster(result, CLUSTER(Object_copy(OBJECT(best))));
    for (ClusterIwls95_ptr c : candidates) Cluster_destroy(CLUSTER(c));
  }
  return result;
}

}  // namespace

// Bounded by the threshold field, whereas the IWLS95 partition uses cluster_size. The affinity
// option can make this run the affinity partition instead of the threshold pass.
ClusterList_ptr ClusterList_apply_threshold(ClusterList_ptr self, ClusterOptions_ptr options) {
  return partition(self, options->threshold, options);
}

ClusterList_ptr ClusterList_apply_iwls95_partition(ClusterList_ptr self, bdd_handle state_vars_cube,
                                                   bdd_handle input_vars_cube, bdd_handle next_state_vars_cube,
                                                   ClusterOptions_ptr options) {
  MarvoEnv_ptr env = DDMgr_get_environment(self->dd);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  ClusterList_ptr preordered = nullptr;
  // Preordering matters for the threshold pass, which groups only neighbours.
  if (options->preorder) {
    Logger_vlog(logger, opts, 2, "...Performing clusters preordering...");
    preordered = iwls95_order(self, state_vars_cube, input_vars_cube, next_state_vars_cube, options);
    Logger_vlog(logger, opts, 2, "...done\n");
  }
  Logger_vlog(logger, opts, 3, "Applying threshold to clusters...");
  ClusterList_ptr partitioned = partition(preordered != nullptr ? preordered : self, options->cluster_size, options);
  // Partitioning made clusters of its own, so the intermediate list can go; the caller's list is
  // left alone.
  if (preordered != nullptr) ClusterList_destroy(preordered);
  Logger_vlog(logger, opts, 2, "done\nOrdering clusters...");
  // Ordering is needed again after the merge, since the groups have new supports and TRUE cubes.
  ClusterList_ptr ordered = iwls95_order(partitioned, state_vars_cube, input_vars_cube, next_state_vars_cube, options);
  Logger_vlog(logger, opts, 2, "...done\n");
  ClusterList_destroy(partitioned);
  return ordered;
}

// ---- Options -----------------------------------------------------------------------

ClusterOptions_ptr ClusterOptions_create(OptsHandler_ptr opts) {
  auto self = new ClusterOptions_TAG{};
  self->threshold = get_conj_part_threshold(opts);
  self->affinity = opt_affinity(opts);
  self->preorder = opt_iwls95_preorder(opts);
  self->append = opt_append_clusters(opts);
  self->cluster_size = get_image_cluster_size(opts);
  const char* names[4] = {"image_W1", "image_W2", "image_W3", "image_W4"};
  int* weights[4] = {&self->w1, &self->w2, &self->w3, &self->w4};
  // Weights W1 to W4 used when the option is not registered.
  const int defaults[4] = {6, 1, 1, 2};
  for (int i = 0; i < 4; ++i) {
    *weights[i] = defaults[i];
    if (OptsHandler_is_option_registered(opts, names[i])) {
      // The text is owned here and freed after parsing. strtol stops at the first character that
      // is no digit, so "12x" gives 12 and text without a leading number gives 0.
      char* text = OptsHandler_get_string_representation_option_value(opts, names[i]);
      *weights[i] = static_cast<int>(std::strtol(text, nullptr, 10));
      std::free(text);
    }
  }
  return self;
}

void ClusterOptions_destroy(ClusterOptions_ptr self) { delete self; }
int ClusterOptions_get_threshold(ClusterOptions_ptr self) { return self->threshold; }
bool ClusterOptions_is_affinity(ClusterOptions_ptr self) { return self->affinity; }
bool ClusterOptions_is_iwls95_preorder(ClusterOptions_ptr self) { return self->preorder; }
bool ClusterOptions_clusters_appended(ClusterOptions_ptr self) { return self->append; }
int ClusterOptions_get_cluster_size(ClusterOptions_ptr self) { return self->cluster_size; }
int ClusterOptions_get_w1(ClusterOptions_ptr self) { return self->w1; }
int ClusterOptions_get_w2(ClusterOptions_ptr self) { return self->w2; }
int ClusterOptions_get_w3(ClusterOptions_ptr self) { return self->w3; }
int ClusterOptions_get_w4(ClusterOptions_ptr self) { return self->w4; }

void ClusterOptions_print(ClusterOptions_ptr self, std::FILE* file) {
  std::fprintf(file, "Printing cluster options:\n");
  // Shows cluster_size, the bound of the IWLS95 partition; the threshold field is not printed.
  std::fprintf(file, "   Threshold Value of Bdd Size For Creating Clusters = %d\n", self->cluster_size);
  std::fprintf(file, "   Affinity = %s\n", self->affinity ? "enabled" : "disabled");
  std::fprintf(file, "   Preorder = %s\n", self->preorder ? "enabled" : "disabled");
  std::fprintf(file, "   W1 =%3d\n", self->w1);
  std::fprintf(file, "   W2 =%2d\n", self->w2);
  std::fprintf(file, "   W3 =%2d\n", self->w3);
  std::fprintf(file, "   W4 =%2d\n", self->w4);
  std::fprintf(file, "Use \"set image_cluster_size value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_verbosity value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_W? value\" to set these to the desired values.\n");
}
