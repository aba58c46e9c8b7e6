// Clusters and cluster lists: a transition relation kept as a conjunction
// of BDD clusters, each with the cubes of the variables that an image may
// quantify right after conjoining it; the quantification schedule, images,
// k-images, the monolithic relation, the synchronous product of lists and
// the partitions (threshold, affinity, IWLS95) that regroup a list.
//
// Every BDD getter returns a new reference that the caller releases; every
// setter takes its own reference.
#ifndef TELD_CHECKER_CORE_TRANS_BDD_CLUSTERLIST_H
#define TELD_CHECKER_CORE_TRANS_BDD_CLUSTERLIST_H

#include <cstdio>

#include "checker/core/dd/dd.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/object.h"

typedef struct Cluster_TAG* Cluster_ptr;
typedef struct ClusterIwls95_TAG* ClusterIwls95_ptr;
typedef struct ClusterList_TAG* ClusterList_ptr;
typedef struct ClusterListCell* ClusterListIterator_ptr;
typedef struct ClusterOptions_TAG* ClusterOptions_ptr;

#define CLUSTER(x) (reinterpret_cast<Cluster_ptr>(x))
#define CLUSTER_IWLS95(x) (reinterpret_cast<ClusterIwls95_ptr>(x))

// ---- Clusters ----------------------------------------------------------------------
// Relation and both cubes TRUE.
Cluster_ptr Cluster_create(DDMgr_ptr dd);
// Null when the field is null.
bdd_handle Cluster_get_trans(Cluster_ptr self);
void Cluster_set_trans(Cluster_ptr self, DDMgr_ptr dd, bdd_handle trans);
bdd_handle Cluster_get_quantification_state_input(Cluster_ptr self);
void Cluster_set_quantification_state_input(Cluster_ptr self, DDMgr_ptr dd, bdd_handle cube);
bdd_handle Cluster_get_quantification_state(Cluster_ptr self);
void Cluster_set_quantification_state(Cluster_ptr self, DDMgr_ptr dd, bdd_handle cube);
// Same relation node.
bool Cluster_is_equal(Cluster_ptr self, Cluster_ptr other);
void Cluster_destroy(Cluster_ptr self);

// An IWLS95 cluster: relation and cubes TRUE, with the benefit of the
// IWLS95 cost function over the given figures and the options' weights.
ClusterIwls95_ptr ClusterIwls95_create(DDMgr_ptr dd, ClusterOptions_ptr options, double v, double w, double x, double y,
                                       double z, double m, double M);
double ClusterIwls95_get_benefit(ClusterIwls95_ptr self);

// ---- Lists -------------------------------------------------------------------------
ClusterList_ptr ClusterList_create(DDMgr_ptr dd);
// Destroys every cluster of the list too.
void ClusterList_destroy(ClusterList_ptr self);
ClusterList_ptr ClusterList_copy(ClusterList_ptr self);
int ClusterList_length(ClusterList_ptr self);
// The list takes the cluster.
void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster);
void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster);
ClusterListIterator_ptr ClusterList_begin(ClusterList_ptr self);
ClusterListIterator_ptr ClusterListIterator_next(ClusterListIterator_ptr iter);
bool ClusterListIterator_is_end(ClusterListIterator_ptr iter);
Cluster_ptr ClusterList_get_cluster(ClusterList_ptr self, ClusterListIterator_ptr iter);
// The cluster replaced is not destroyed.
void ClusterList_set_cluster(ClusterList_ptr self, ClusterListIterator_ptr iter, Cluster_ptr cluster);
void ClusterList_reverse(ClusterList_ptr self);
// Unlinks (without destroying) every cluster equal to the given one;
// returns how many were unlinked.
int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster);
DDMgr_ptr ClusterList_get_dd_manager(ClusterList_ptr self);

#define CLUSTER_LIST_FOREACH(list, iter) \
  for (iter = ClusterList_begin(list); !ClusterListIterator_is_end(iter); iter = ClusterListIterator_next(iter))

// ---- Relation and schedule ---------------------------------------------------------
// TRUE for an empty list.
bdd_handle ClusterList_get_monolithic_bdd(ClusterList_ptr self);
bdd_handle ClusterList_get_clusters_cube(ClusterList_ptr self);
void ClusterList_build_schedule(ClusterList_ptr self, bdd_handle state_vars_cube, bdd_handle input_vars_cube);
bool ClusterList_check_equality(ClusterList_ptr self, ClusterList_ptr other);
bool ClusterList_check_schedule(ClusterList_ptr self);

// ---- Images ------------------------------------------------------------------------
bdd_handle ClusterList_get_image_state(ClusterList_ptr self, bdd_handle s);
bdd_handle ClusterList_get_image_state_input(ClusterList_ptr self, bdd_handle s);
// The states (state-input pairs) with at least k combinations of the
// quantified variables leading to them.
bdd_handle ClusterList_get_k_image_state(ClusterList_ptr self, bdd_handle s, int k);
bdd_handle ClusterList_get_k_image_state_input(ClusterList_ptr self, bdd_handle s, int k);

// ---- Partitions and products -------------------------------------------------------
// Each returns a new list and leaves the given one untouched.
ClusterList_ptr ClusterList_apply_monolithic(ClusterList_ptr self);
ClusterList_ptr ClusterList_apply_threshold(ClusterList_ptr self, ClusterOptions_ptr options);
ClusterList_ptr ClusterList_apply_iwls95_partition(ClusterList_ptr self, bdd_handle state_vars_cube,
                                                   bdd_handle input_vars_cube, bdd_handle next_state_vars_cube,
                                                   ClusterOptions_ptr options);
void ClusterList_apply_synchronous_product(ClusterList_ptr self, ClusterList_ptr other);

void ClusterList_print_short_info(ClusterList_ptr self, std::FILE* file);

// ---- Options -----------------------------------------------------------------------
ClusterOptions_ptr ClusterOptions_create(OptsHandler_ptr options);
void ClusterOptions_destroy(ClusterOptions_ptr self);
int ClusterOptions_get_threshold(ClusterOptions_ptr self);
bool ClusterOptions_is_affinity(ClusterOptions_ptr self);
bool ClusterOptions_is_iwls95_preorder(ClusterOptions_ptr self);
bool ClusterOptions_clusters_appended(ClusterOptions_ptr self);
int ClusterOptions_get_cluster_size(ClusterOptions_ptr self);
int ClusterOptions_get_w1(ClusterOptions_ptr self);
int ClusterOptions_get_w2(ClusterOptions_ptr self);
int ClusterOptions_get_w3(ClusterOptions_ptr self);
int ClusterOptions_get_w4(ClusterOptions_ptr self);
void ClusterOptions_print(ClusterOptions_ptr self, std::FILE* file);

#endif
