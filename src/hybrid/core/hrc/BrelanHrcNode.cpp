// The hybrid hierarchy node: the core's HrcNode with the hybrid
// declarations of a Pexa module.
#include "hybrid/core/hrc/BrelanHrcNode.h"

#include "bdd/util.h"
#include "checker/core/hrc/HrcNode_private.h"

namespace {

// The hybrid lists, in field order.
enum BrelanHrcList {
  BRELAN_HRC_SYNCS,
  BRELAN_HRC_FLOWS,
  BRELAN_HRC_EXPLICIT_FLOWS,
  BRELAN_HRC_URGENTS,
  BRELAN_HRC_HRELTL_PROPS,
  // Must stay last: its value, 5 with the entries above, sizes the array of lists and bounds the
  // copy loop. A list added before it is created, copied and destroyed with no further code.
  BRELAN_HRC_LIST_COUNT
};

}  // namespace

struct BrelanHrcNode_TAG {
  // Must stay the first member, because one pointer serves as the hybrid node, the HrcNode and the
  // Object through the cast macros.
  HrcNode_TAG parent;
  // The module's EVENT declaration (kind BRELAN_EVENT) or null; shared.
  node_ptr event_var;
  // SYNC and WEAK declarations, the formulas of FLOW, EXPLICIT_FLOW and
  // URGENT sections, and the HRELTLSPEC nodes, in declaration order. The
  // lists are owned, their elements are not.
  Olist_ptr lists[BRELAN_HRC_LIST_COUNT];
};

namespace {

void brelan_hrc_node_finalize(Object_ptr object, void* arg);
Object_ptr brelan_hrc_node_copy(const Object_ptr object);

void brelan_hrc_node_init(BrelanHrcNode_ptr self, MarvoEnv_ptr env) {
  hrc_node_init(HRC_NODE(self), env);
  self->event_var = Nil;
  for (auto& list : self->lists) list = Olist_create();
  // Set after the base initialisation so that the hybrid hooks are the ones left in place. With
  // the base hooks, destroying the node would leak its five lists.
  OBJECT(self)->finalize = brelan_hrc_node_finalize;
  OBJECT(self)->copy = brelan_hrc_node_copy;
}

void brelan_hrc_node_deinit(BrelanHrcNode_ptr self) {
  // Own lists go first and the base part last, the reverse of the initialisation. The memory of
  // the node itself stays allocated until the finalizer frees it.
  for (auto& list : self->lists) {
    Olist_destroy(list);
    list = nullptr;
  }
  self->event_var = Nil;
  hrc_node_deinit(HRC_NODE(self));
}

void brelan_hrc_node_finalize(Object_ptr object, void*) {
  BrelanHrcNode_ptr self = BRELAN_HRC_NODE(object);
  brelan_hrc_node_deinit(self);
  MMfree(self);
}

// The copy owns new list cells holding the same elements, so growing or
// destroying it leaves the source's lists whole.
void brelan_hrc_node_copy_aux(const BrelanHrcNode_ptr self, BrelanHrcNode_ptr copy) {
  // The copy arrives as raw memory on which no init has run, so this function has to assign every
  // hybrid field. A field added to the struct but not here would hold garbage in each copy.
  hrc_node_copy_aux(HRC_NODE(self), HRC_NODE(copy));
  copy->event_var = self->event_var;
  for (int i = 0; i < BRELAN_HRC_LIST_COUNT; ++i) copy->lists[i] = Olist_copy(self->lists[i]);
  OBJECT(copy)->finalize = brelan_hrc_node_finalize;
  OBJECT(copy)->copy = brelan_hrc_node_copy;
}

Object_ptr brelan_hrc_node_copy(const Object_ptr object) {
  auto* copy = static_cast<BrelanHrcNode_ptr>(MMalloc(sizeof(BrelanHrcNode_TAG)));
  brelan_hrc_node_copy_aux(BRELAN_HRC_NODE(object), copy);
  return OBJECT(copy);
}

// Takes ownership of the new list and destroys the old one, which ends any iterator still walking
// it.
void replace_list(BrelanHrcNode_ptr self, int which, Olist_ptr list) {
  // Passing the list already held changes nothing. Without this test it would be destroyed and
  // then stored again as a dangling pointer.
  if (self->lists[which] == list) return;
  Olist_destroy(self->lists[which]);
  self->lists[which] = list;
}

}  // namespace

void BrelanHrc_init(MarvoEnv_ptr) {}

void BrelanHrc_quit() {}

BrelanHrcNode_ptr BrelanHrcNode_create(MarvoEnv_ptr env) {
  auto* self = static_cast<BrelanHrcNode_ptr>(MMalloc(sizeof(BrelanHrcNode_TAG)));
  brelan_hrc_node_init(self, env);
  return self;
}

// Goes through the finalize hook, so the hybrid lists are released along with the base part and
// the node.
void BrelanHrcNode_destroy(BrelanHrcNode_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void BrelanHrcNode_destroy_recur(BrelanHrcNode_ptr self) { HrcNode_destroy_recur(HRC_NODE(self)); }

BrelanHrcNode_ptr BrelanHrcNode_copy(const BrelanHrcNode_ptr self) {
  return BRELAN_HRC_NODE(Object_copy(OBJECT(self)));
}

bool BrelanHrcNode_is_main(const BrelanHrcNode_ptr self) { return HrcNode_is_root(HRC_NODE(self)); }

// True just for direct children of the root. In a chain main, p, q, the node p is a process, while
// q belongs to the process of p; main itself has no parent and gives false.
bool BrelanHrcNode_is_proc(const BrelanHrcNode_ptr self) {
  HrcNode_ptr parent = HrcNode_get_parent(HRC_NODE(self));
  return parent != nullptr && HrcNode_is_root(parent);
}

void BrelanHrcNode_add_sync_expr(BrelanHrcNode_ptr self, node_ptr expr) {
  Olist_append(self->lists[BRELAN_HRC_SYNCS], expr);
}
// Walks the node's own list, not a snapshot, so the iterator must not be used after the list is
// replaced or the node destroyed.
Oiter BrelanHrcNode_get_sync_exprs_iter(const BrelanHrcNode_ptr self) {
  return Olist_first(self->lists[BRELAN_HRC_SYNCS]);
}
// The node owns the list after this call, so the caller must not destroy it.
void BrelanHrcNode_replace_sync_exprs(BrelanHrcNode_ptr self, Olist_ptr list) {
  replace_list(self, BRELAN_HRC_SYNCS, list);
}

void BrelanHrcNode_add_flow_expr(BrelanHrcNode_ptr self, node_ptr expr) {
  Olist_append(self->lists[BRELAN_HRC_FLOWS], expr);
}
Oiter BrelanHrcNode_get_flow_exprs_iter(const BrelanHrcNode_ptr self) {
  return Olist_first(self->lists[BRELAN_HRC_FLOWS]);
}
void BrelanHrcNode_replace_flow_exprs(BrelanHrcNode_ptr self, Olist_ptr list) {
  replace_list(self, BRELAN_HRC_FLOWS, list);
}

void BrelanHrcNode_add_explicit_flow_expr(BrelanHrcNode_ptr self, node_ptr expr) {
  Olist_append(self->lists[BRELAN_HRC_EXPLICIT_FLOWS], expr);
}
Oiter BrelanHrcNode_get_explicit_flow_exprs_iter(const BrelanHrcNode_ptr self) {
  return Olist_first(self->lists[BRELAN_HRC_EXPLICIT_FLOWS]);
}
void BrelanHrcNode_replace_explicit_flow_exprs(BrelanHrcNode_ptr self, Olist_ptr list) {
  replace_list(self, BRELAN_HRC_EXPLICIT_FLOWS, list);
}

void BrelanHrcNode_add_urgent_expr(BrelanHrcNode_ptr self, node_ptr expr) {
  Olist_append(self->lists[BRELAN_HRC_URGENTS], expr);
}
Oiter BrelanHrcNode_get_urgent_exprs_iter(const BrelanHrcNode_ptr self) {
  return Olist_first(self->lists[BRELAN_HRC_URGENTS]);
}
void BrelanHrcNode_replace_urgent_exprs(BrelanHrcNode_ptr self, Olist_ptr list) {
  replace_list(self, BRELAN_HRC_URGENTS, list);
}

// The node is stored as given, without a copy or a duplicate check, so adding the same property
// twice lists it twice.
void BrelanHrcNode_add_hreltl_property_expr(BrelanHrcNode_ptr self, node_ptr expr) {
  Olist_append(self->lists[BRELAN_HRC_HRELTL_PROPS], expr);
}
Oiter BrelanHrcNode_get_hreltl_properties_iter(const BrelanHrcNode_ptr self) {
  return Olist_first(self->lists[BRELAN_HRC_HRELTL_PROPS]);
}
void BrelanHrcNode_replace_hreltl_properties(BrelanHrcNode_ptr self, Olist_ptr list) {
  replace_list(self, BRELAN_HRC_HRELTL_PROPS, list);
}

// Overwrites the pointer without freeing the previous declaration, which the node does not own;
// null leaves the module without events.
void BrelanHrcNode_set_event_var(BrelanHrcNode_ptr self, node_ptr events) { self->event_var = events; }
node_ptr BrelanHrcNode_get_event_var(const BrelanHrcNode_ptr self) { return self->event_var; }
// Same effect as the setter: unlike the list replacements, nothing is destroyed here.
void BrelanHrcNode_replace_event_var(BrelanHrcNode_ptr self, node_ptr events) { self->event_var = events; }
