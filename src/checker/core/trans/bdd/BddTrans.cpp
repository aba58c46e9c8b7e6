// BddTrans: the relation record over its eight operations, and the
// cluster-list relation made by BddTrans_create.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trans/GenericTrans_private.h"
#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"

// Keeps a relation as opaque data plus a table of operations, and implements the cluster-list
// version of that table. The public functions only forward to the stored operations, passing the
// data and, for images, a kind. BddTrans_create partitions the clusters, schedules a forward and a
// backward list and hands the pair to BddTrans_generic_create. The record owns its data: the copy
// handler duplicates it and the finalizer destroys it.
struct BddTrans_TAG {
  GenericTrans_TAG parent;
  void* data;
  BddTransCopyFn copy;
  BddTransDestroyFn destroy;
  BddTransImageFn image;
  BddTransKImageFn k_image;
  BddTransMonolithicFn monolithic;
  BddTransProductFn product;
  BddTransPrintFn print;
  BddTransClusterListFn cluster_list;
};

namespace {

void bdd_trans_finalize(Object_ptr object, void*) {
  BddTrans_ptr self = BDD_TRANS(object);
  // The data goes first, through the operation stored in the record, before the record itself is
  // freed.
  self->destroy(self->data);
  generic_trans_deinit(GENERIC_TRANS(self));
  MMfree(self);
}

Object_ptr bdd_trans_copy(const Object_ptr object) {
  BddTrans_ptr self = BDD_TRANS(object);
  BddTrans_ptr copy = static_cast<BddTrans_ptr>(MMalloc(sizeof(BddTrans_TAG)));
  generic_trans_copy_aux(GENERIC_TRANS(self), GENERIC_TRANS(copy));
  // Each record destroys its own data when finalized, so the copy needs data of its own; the
  // operation pointers can be shared.
  copy->data = self->copy(self->data);
  copy->copy = self->copy;
  copy->destroy = self->destroy;
  copy->image = self->image;
  copy->k_image = self->k_image;
  copy->monolithic = self->monolithic;
  copy->product = self->product;
  copy->print = self->print;
  copy->cluster_list = self->cluster_list;
  return OBJECT(copy);
}

// ---- The cluster-list relation -----------------------------------------------------

struct ClusterListPair {
  // Scheduled to quantify the current-state variables, so images through it are over the next
  // state.
  ClusterList_ptr forward;
  // Scheduled the other way round, to quantify the next-state variables.
  ClusterList_ptr backward;
};

void* pair_copy(void* data) {
  auto pair = static_cast<ClusterListPair*>(data);
  // The quantification cubes are copied with the clusters, so the new pair needs no new schedule.
  return new ClusterListPair{ClusterList_copy(pair->forward), ClusterList_copy(pair->backward)};
}

void pair_destroy(void* data) {
  auto pair = static_cast<ClusterListPair*>(data);
  // The pair owns both lists, and destroying a list destroys its clusters too.
  ClusterList_destroy(pair->forward);
  ClusterList_destroy(pair->backward);
  delete pair;
}

// The kind decides two things: the direction picks the list, and the state or state-input form
// picks whether input variables are kept.
bdd_handle pair_image(void* data, bdd_handle s, int kind) {
  auto pair = static_cast<ClusterListPair*>(data);
  switch (kind) {
    case TRANS_IMAGE_FORWARD_STATE:
      return ClusterList_get_image_state(pair->forward, s);
    case TRANS_IMAGE_FORWARD_STATE_INPUT:
      return ClusterList_get_image_state_input(pair->forward, s);
    case TRANS_IMAGE_BACKWARD_STATE:
      return ClusterList_get_image_state(pair->backward, s);
    case TRANS_IMAGE_BACKWARD_STATE_INPUT:
      return ClusterList_get_image_state_input(pair->backward, s);
    default:
      // Nothing is returned after this call, so it relies on the error manager not coming back.
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(DDMgr_get_environment(ClusterList_get_dd_manager(pair->forward))),
                              "impossible code in bdd_trans_clusterlist_compute_image");
  }
}

// Makes the same choice of list as pair_image, with k passed on as the least count a result must
// reach.
bdd_handle pair_k_image(void* data, bdd_handle s, int k, int kind) {
  auto pair = static_cast<ClusterListPair*>(data);
  switch (kind) {
    case TRANS_IMAGE_FORWARD_STATE:
      return ClusterList_get_k_image_state(pair->forward, s, k);
    case TRANS_IMAGE_FORWARD_STATE_INPUT:
      return ClusterList_get_k_image_state_input(pair->forward, s, k);
    case TRANS_IMAGE_BACKWARD_STATE:
      return ClusterList_get_k_image_state(pair->backward, s, k);
    case TRANS_IMAGE_BACKWARD_STATE_INPUT:
      return ClusterList_get_k_image_state_input(pair->backward, s, k);
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(DDMgr_get_environment(ClusterList_get_dd_manager(pair->forward))),
                              "impossible code in bdd_trans_clusterlist_compute_image");
  }
}

bdd_handle pair_monolithic(void* data) {
  // Both lists are partitions of the same clusters, so the forward one is enough to give the whole
  // relation.
  return ClusterList_get_monolithic_bdd(static_cast<ClusterListPair*>(data)->forward);
}

// Joins forward with forward and backward with backward, so each direction keeps its own order.
// The clusters of the other pair are copied, which leaves that pair as it was.
void pair_product(void* data, void* other_data) {
  auto pair = static_cast<ClusterListPair*>(data);
  auto other = static_cast<ClusterListPair*>(other_data);
  ClusterList_apply_synchronous_product(pair->forward, other->forward);
  ClusterList_apply_synchronous_product(pair->backward, other->backward);
}

void pair_print(void* data, std::FILE* file) {
  auto pair = static_cast<ClusterListPair*>(data);
  std::fprintf(file, "Forward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_short_info(pair->forward, file);
  std::fprintf(file, "Backward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_short_info(pair->backward, file);
}

// Hands out a copy, so the caller can change or destroy it without touching the schedule in use
// here.
ClusterList_ptr pair_cluster_list(void* data) { return ClusterList_copy(static_cast<ClusterListPair*>(data)->forward); }

}  // namespace

// Takes over data: from here on it is released by the destroy operation when the relation is
// finalized.
BddTrans_ptr BddTrans_generic_create(MarvoEnv_ptr env, TransType type, void* data, BddTransCopyFn copy,
                                     BddTransDestroyFn destroy, BddTransImageFn image, BddTransKImageFn k_image,
                                     BddTransMonolithicFn monolithic, BddTransProductFn product, BddTransPrintFn print,
                                     BddTransClusterListFn cluster_list) {
  BddTrans_ptr self = static_cast<BddTrans_ptr>(MMalloc(sizeof(BddTrans_TAG)));
  generic_trans_init(GENERIC_TRANS(self), env, type);
  self->data = data;
  self->copy = copy;
  self->destroy = destroy;
  self->image = image;
  self->k_image = k_image;
  self->monolithic = monolithic;
  self->product = product;
  self->print = print;
  self->cluster_list = cluster_list;
  // Replaces the handlers that generic_trans_init has just installed. Those know only the base
  // record: they would leave data undestroyed and copy too little.
  OBJECT(self)->finalize = bdd_trans_finalize;
  OBJECT(self)->copy = bdd_trans_copy;
  return self;
}

BddTrans_ptr BddTrans_create(DDMgr_ptr dd, ClusterList_ptr clusters, bdd_handle state_vars_cube,
                             bdd_handle input_vars_cube, bdd_handle next_state_vars_cube, TransType type,
                             ClusterOptions_ptr options) {
  ClusterList_ptr forward = nullptr;
  ClusterList_ptr backward = nullptr;
  switch (type) {
    case TRANS_TYPE_THRESHOLD:
      forward = ClusterList_apply_threshold(clusters, options);
      // This clustering takes no account of direction, so a copy will do. It must be a real copy,
      // because the schedule is stored in the clusters and differs between the two lists.
      backward = ClusterList_copy(forward);
      break;
    case TRANS_TYPE_IWLS95:
      // The IWLS95 partition depends on which variables are to be quantified, so it is run once
      // per direction with the state and next-state cubes exchanged.
      forward =
          ClusterList_apply_iwls95_partition(clusters, state_vars_cube, input_vars_cube, next_state_vars_cube, options);
      backward =
          ClusterList_apply_iwls95_partition(clusters, next_state_vars_cube, input_vars_cube, state_vars_cube, options);
      break;
    case TRANS_TYPE_MONOLITHIC:
      forward = ClusterList_apply_monolithic(clusters);
      // One cluster holds the whole relation here, but each direction still needs its own cubes.
      backward = ClusterList_copy(forward);
      break;
    default:
      error_unreachable_code();
  }
  // Scheduling comes last because it depends on the final order of the clusters. The forward list
  // quantifies current-state variables, the backward list next-state ones.
  ClusterList_build_schedule(forward, state_vars_cube, input_vars_cube);
  ClusterList_build_schedule(backward, next_state_vars_cube, input_vars_cube);
  // The new pair takes over both lists. The caller's clusters are not stored in it.
  return BddTrans_generic_create(DDMgr_get_environment(dd), type, new ClusterListPair{forward, backward}, pair_copy,
                                 pair_destroy, pair_image, pair_k_image, pair_monolithic, pair_product, pair_print,
                                 pair_cluster_list);
}

// Goes through the object's copy handler, which is bdd_trans_copy for relations made here.
BddTrans_ptr BddTrans_copy(const BddTrans_ptr self) { return BDD_TRANS(Object_copy(OBJECT(self))); }
void BddTrans_destroy(BddTrans_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// The image functions differ only in the kind they pass; the stored operation does the work and
// gives the result to the caller.
bdd_handle BddTrans_get_forward_image_state(const BddTrans_ptr self, bdd_handle s) {
  return self->image(self->data, s, TRANS_IMAGE_FORWARD_STATE);
}
bdd_handle BddTrans_get_forward_image_state_input(const BddTrans_ptr self, bdd_handle s) {
  return self->image(self->data, s, TRANS_IMAGE_FORWARD_STATE_INPUT);
}
bdd_handle BddTrans_get_backward_image_state(const BddTrans_ptr self, bdd_handle s) {
  return self->image(self->data, s, TRANS_IMAGE_BACKWARD_STATE);
}
bdd_handle BddTrans_get_backward_image_state_input(const BddTrans_ptr self, bdd_handle s) {
  return self->image(self->data, s, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}
// The k variants keep only results reached in at least k ways. Ways are counted over the
// quantified variables, so the state form counts different inputs separately.
bdd_handle BddTrans_get_k_forward_image_state(const BddTrans_ptr self, bdd_handle s, int k) {
  return self->k_image(self->data, s, k, TRANS_IMAGE_FORWARD_STATE);
}
bdd_handle BddTrans_get_k_forward_image_state_input(const BddTrans_ptr self, bdd_handle s, int k) {
  return self->k_image(self->data, s, k, TRANS_IMAGE_FORWARD_STATE_INPUT);
}
bdd_handle BddTrans_get_k_backward_image_state(const BddTrans_ptr self, bdd_handle s, int k) {
  return self->k_image(self->data, s, k, TRANS_IMAGE_BACKWARD_STATE);
}
bdd_handle BddTrans_get_k_backward_image_state_input(const BddTrans_ptr self, bdd_handle s, int k) {
  return self->k_image(self->data, s, k, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}

bdd_handle BddTrans_get_monolithic_bdd(const BddTrans_ptr self) { return self->monolithic(self->data); }
ClusterList_ptr BddTrans_get_clusterlist(const BddTrans_ptr self) { return self->cluster_list(self->data); }
// Changes self in place. The operation of self reads the raw data of other, so both relations must
// hold the same kind of data.
void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans_ptr other) {
  self->product(self->data, other->data);
}
void BddTrans_print_short_info(const BddTrans_ptr self, std::FILE* file) { self->print(self->data, file); }
