// Records of clusters, IWLS95 clusters, cluster lists and cluster options,
// shared by the list operations and the partitions.
#ifndef TELD_CHECKER_CORE_TRANS_BDD_CLUSTERLIST_PRIVATE_H
#define TELD_CHECKER_CORE_TRANS_BDD_CLUSTERLIST_PRIVATE_H

#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/utils/object_private.h"

struct Cluster_TAG {
  Object_TAG parent;
  DDMgr_ptr dd;  // not owned: the manager of the three diagrams
  bdd_handle trans;
  bdd_handle quant_state_input;
  bdd_handle quant_state;
};

struct ClusterIwls95_TAG {
  Cluster_TAG parent;
  double benefit;
};

struct ClusterListCell {
  Cluster_ptr cluster;
  ClusterListCell* next;
};

struct ClusterList_TAG {
  ClusterListCell* head;
  ClusterListCell* tail;
  DDMgr_ptr dd;
};

struct ClusterOptions_TAG {
  int threshold;
  bool affinity;
  bool preorder;
  bool append;
  int cluster_size;
  int w1, w2, w3, w4;
};

void cluster_init(Cluster_ptr self, DDMgr_ptr dd);
void cluster_deinit(Cluster_ptr self);
void cluster_copy_aux(const Cluster_ptr self, Cluster_ptr copy);

#endif
