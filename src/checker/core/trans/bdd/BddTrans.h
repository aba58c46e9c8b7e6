// BddTrans: the transition relation of a BDD machine. It keeps opaque data
// behind eight operations, so that the machine computes images without
// knowing how the relation is partitioned; the relation made by
// BddTrans_create holds a forward and a backward cluster list, each with
// its own order and quantification schedule.
//
// Forward images take sets over current-state (and input) variables and
// give sets over next-state variables; backward images go the other way.
// The state-input variants keep the input variables. Every image returned
// carries a new reference.
#ifndef TELD_CHECKER_CORE_TRANS_BDD_BDDTRANS_H
#define TELD_CHECKER_CORE_TRANS_BDD_BDDTRANS_H

#include <cstdio>

#include "checker/core/trans/GenericTrans.h"
#include "checker/core/trans/bdd/ClusterList.h"

typedef struct BddTrans_TAG* BddTrans_ptr;
#define BDD_TRANS(x) (reinterpret_cast<BddTrans_ptr>(x))

// Image kinds handed to the image operations.
enum {
  TRANS_IMAGE_FORWARD_STATE = 0,
  TRANS_IMAGE_FORWARD_STATE_INPUT = 1,
  TRANS_IMAGE_BACKWARD_STATE = 2,
  TRANS_IMAGE_BACKWARD_STATE_INPUT = 3,
};

typedef void* (*BddTransCopyFn)(void* data);
typedef void (*BddTransDestroyFn)(void* data);
typedef bdd_handle (*BddTransImageFn)(void* data, bdd_handle set, int kind);
typedef bdd_handle (*BddTransKImageFn)(void* data, bdd_handle set, int k, int kind);
typedef bdd_handle (*BddTransMonolithicFn)(void* data);
typedef void (*BddTransProductFn)(void* data, void* other_data);
typedef void (*BddTransPrintFn)(void* data, std::FILE* file);
typedef ClusterList_ptr (*BddTransClusterListFn)(void* data);

BddTrans_ptr BddTrans_generic_create(MarvoEnv_ptr env, TransType type, void* data, BddTransCopyFn copy,
                                     BddTransDestroyFn destroy, BddTransImageFn image, BddTransKImageFn k_image,
                                     BddTransMonolithicFn monolithic, BddTransProductFn product, BddTransPrintFn print,
                                     BddTransClusterListFn cluster_list);

// The relation over a partition of the given list (not taken: the caller
// destroys it).
BddTrans_ptr BddTrans_create(DDMgr_ptr dd, ClusterList_ptr clusters, bdd_handle state_vars_cube,
                             bdd_handle input_vars_cube, bdd_handle next_state_vars_cube, TransType type,
                             ClusterOptions_ptr options);
BddTrans_ptr BddTrans_copy(const BddTrans_ptr self);
void BddTrans_destroy(BddTrans_ptr self);

bdd_handle BddTrans_get_forward_image_state(const BddTrans_ptr self, bdd_handle s);
bdd_handle BddTrans_get_forward_image_state_input(const BddTrans_ptr self, bdd_handle s);
bdd_handle BddTrans_get_backward_image_state(const BddTrans_ptr self, bdd_handle s);
bdd_handle BddTrans_get_backward_image_state_input(const BddTrans_ptr self, bdd_handle s);
bdd_handle BddTrans_get_k_forward_image_state(const BddTrans_ptr self, bdd_handle s, int k);
bdd_handle BddTrans_get_k_forward_image_state_input(const BddTrans_ptr self, bdd_handle s, int k);
bdd_handle BddTrans_get_k_backward_image_state(const BddTrans_ptr self, bdd_handle s, int k);
bdd_handle BddTrans_get_k_backward_image_state_input(const BddTrans_ptr self, bdd_handle s, int k);

bdd_handle BddTrans_get_monolithic_bdd(const BddTrans_ptr self);
// A copy of the forward cluster list, owned by the caller.
ClusterList_ptr BddTrans_get_clusterlist(const BddTrans_ptr self);
void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans_ptr other);
void BddTrans_print_short_info(const BddTrans_ptr self, std::FILE* file);

#endif
