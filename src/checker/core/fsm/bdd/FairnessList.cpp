// Fairness lists: cons lists of fresh BDD leaf nodes (pairs of them for
// compassion), copied cell by cell and freed with every reference they own.
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/bdd/FairnessList.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/object_private.h"

// Keeps BDDs, or pairs of them, in a cons list whose leaves each own one reference. Additions go
// to the front, so iteration meets the newest element first; an iterator is just the current cons
// cell and is valid only while the list lives. Copying and finalizing walk the same tree of CONS,
// BDD and Nil nodes. Justice and compassion lists share this one type, so callers must use the
// accessors that fit the stored shape: a single leaf per element, or a CONS of two.
struct FairnessList_TAG {
  Object_TAG parent;
  node_ptr list;
  DDMgr_ptr dd;
};

namespace {

// The BDD sits in the car slot, cast to a node pointer, so a walker must check for the BDD type
// before following car as a node. The caller keeps its own reference to b.
node_ptr bdd_leaf(FairnessList_ptr self, bdd_handle b) {
  return NodeMgr_new_node(MarvoEnv_get_node_mgr(DDMgr_get_environment(self->dd)), BDD,
                          reinterpret_cast<node_ptr>(bdd_dup(b)), Nil);
}
bdd_handle leaf_bdd(node_ptr leaf) { return reinterpret_cast<bdd_handle>(car(leaf)); }

// Builds new nodes of the same shape and takes a new reference for each leaf, so the copy and the
// source can be destroyed in either order.
node_ptr copy_aux(FairnessList_ptr self, node_ptr n) {
  if (n == Nil) return Nil;
  switch (node_get_type(n)) {
    case CONS:
      return NodeMgr_new_node(MarvoEnv_get_node_mgr(DDMgr_get_environment(self->dd)), CONS, copy_aux(self, car(n)),
                              copy_aux(self, cdr(n)));
    case BDD:
      return bdd_leaf(self, leaf_bdd(n));
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(DDMgr_get_environment(self->dd)),
                              "fairness_list_copy_aux: unexpected  %d-type node.", node_get_type(n));
  }
}

// Children go first, because car and cdr cannot be read once the node is freed. A node must belong
// to one list only, or it would be freed twice.
void deinit_aux(FairnessList_ptr self, node_ptr n) {
  if (n == Nil) return;
  switch (node_get_type(n)) {
    case CONS:
      deinit_aux(self, car(n));
      deinit_aux(self, cdr(n));
      break;
    case BDD:
      bdd_free(self->dd, leaf_bdd(n));
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(DDMgr_get_environment(self->dd)),
                              "fairness_list_deinit_aux: unexpected  %d-type node.", node_get_type(n));
  }
  NodeMgr_free_node(MarvoEnv_get_node_mgr(DDMgr_get_environment(self->dd)), n);
}

void fairness_list_finalize(Object_ptr object, void*) {
  FairnessList_ptr self = FAIRNESS_LIST(object);
  // Must precede the release of the record, as deinit_aux reads dd from it.
  deinit_aux(self, self->list);
  object_deinit(object);
  MMfree(self);
}

Object_ptr fairness_list_copy(const Object_ptr object) {
  FairnessList_ptr self = FAIRNESS_LIST(object);
  node_ptr list = copy_aux(self, self->list);
  FairnessList_ptr copy = static_cast<FairnessList_ptr>(MMalloc(sizeof(FairnessList_TAG)));
  object_copy_aux(object, OBJECT(copy));
  copy->dd = self->dd;
  copy->list = list;
  return OBJECT(copy);
}

// Takes over element, which must be a fresh node. Appending A and then B gives the order B, A.
void push_front(FairnessList_ptr self, node_ptr element) {
  self->list = NodeMgr_new_node(MarvoEnv_get_node_mgr(DDMgr_get_environment(self->dd)), CONS, element, self->list);
}

}  // namespace

FairnessList_ptr FairnessList_create(DDMgr_ptr dd) {
  FairnessList_ptr self = static_cast<FairnessList_ptr>(MMalloc(sizeof(FairnessList_TAG)));
  object_init(OBJECT(self));
  self->list = Nil;
  self->dd = dd;
  OBJECT(self)->finalize = fairness_list_finalize;
  OBJECT(self)->copy = fairness_list_copy;
  return self;
}
JusticeList_ptr JusticeList_create(DDMgr_ptr dd) { return FairnessList_create(dd); }
CompassionList_ptr CompassionList_create(DDMgr_ptr dd) { return FairnessList_create(dd); }
void FairnessList_destroy(FairnessList_ptr self) { Object_destroy(OBJECT(self), nullptr); }
FairnessList_ptr FairnessList_copy(FairnessList_ptr self) { return FAIRNESS_LIST(Object_copy(OBJECT(self))); }

FairnessListIterator_ptr FairnessList_begin(const FairnessList_ptr self) { return self->list; }
// Stepping on from the end stays at the end.
FairnessListIterator_ptr FairnessListIterator_next(const FairnessListIterator_ptr iter) {
  return iter == Nil ? Nil : cdr(iter);
}
bool FairnessListIterator_is_end(const FairnessListIterator_ptr iter) { return iter == Nil; }
bool FairnessList_is_empty(const FairnessList_ptr self) { return self->list == Nil; }

// The iterator must not be at the end. The caller gets a reference of its own and has to release
// it.
bdd_handle JusticeList_get_p(const JusticeList_ptr, const FairnessListIterator_ptr iter) {
  return bdd_dup(leaf_bdd(car(iter)));
}
// A compassion element is a CONS with p in its car and q in its cdr, hence the second step into
// the element.
bdd_handle CompassionList_get_p(const CompassionList_ptr, const FairnessListIterator_ptr iter) {
  return bdd_dup(leaf_bdd(car(car(iter))));
}
bdd_handle CompassionList_get_q(const CompassionList_ptr, const FairnessListIterator_ptr iter) {
  return bdd_dup(leaf_bdd(cdr(car(iter))));
}

void JusticeList_append_p(JusticeList_ptr self, bdd_handle p) { push_front(self, bdd_leaf(self, p)); }
void CompassionList_append_p_q(CompassionList_ptr self, bdd_handle p, bdd_handle q) {
  push_front(self, NodeMgr_new_node(MarvoEnv_get_node_mgr(DDMgr_get_environment(self->dd)), CONS, bdd_leaf(self, p),
                                    bdd_leaf(self, q)));
}

// Pushing one by one reverses the added part: (b, a) applied to (c) gives (a, b, c). The other
// list is unchanged, but both must use the same manager, since self later releases these BDDs
// through its own dd.
void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList_ptr other) {
  for (node_ptr it = other->list; it != Nil; it = cdr(it)) push_front(self, bdd_leaf(self, leaf_bdd(car(it))));
}
void CompassionList_apply_synchronous_product(CompassionList_ptr self, const CompassionList_ptr other) {
  for (node_ptr it = other->list; it != Nil; it = cdr(it)) {
    CompassionList_append_p_q(self, leaf_bdd(car(car(it))), leaf_bdd(cdr(car(it))));
  }
}
