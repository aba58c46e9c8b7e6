// BrelanHrcNode: a node of the hierarchy of module instances of a hybrid
// model. It is an HrcNode (every HrcNode_ operation applies to it) that
// also keeps the module's hybrid declarations: its EVENT declaration, its
// synchronisations (SYNC and WEAK), flows, explicit flows, urgency
// conditions and hybrid LTL properties.
//
// Ownership: the node owns its five hybrid lists, not their elements,
// which are nodes of the node manager; the EVENT declaration is shared. A
// copy has lists of its own holding the same elements.
#ifndef TELD_HYBRID_CORE_HRC_BRELANHRCNODE_H
#define TELD_HYBRID_CORE_HRC_BRELANHRCNODE_H

#include "checker/core/hrc/HrcNode.h"

typedef struct BrelanHrcNode_TAG* BrelanHrcNode_ptr;

#define BRELAN_HRC_NODE(x) (reinterpret_cast<BrelanHrcNode_ptr>(x))

// ---- Package hooks: nothing to set up ------------------------------------------
void BrelanHrc_init(MarvoEnv_ptr env);
void BrelanHrc_quit();

// ---- Construction and destruction ------------------------------------------------
// An empty node: no event declaration, five empty lists.
BrelanHrcNode_ptr BrelanHrcNode_create(MarvoEnv_ptr env);
// This node only; its children stay alive.
void BrelanHrcNode_destroy(BrelanHrcNode_ptr self);
// The node and all its descendants.
void BrelanHrcNode_destroy_recur(BrelanHrcNode_ptr self);
// A copy without parent and children (HrcNode_recursive_copy copies a
// subtree through this operation).
BrelanHrcNode_ptr BrelanHrcNode_copy(const BrelanHrcNode_ptr self);

// ---- Queries -------------------------------------------------------------------------
// The root: no parent.
bool BrelanHrcNode_is_main(const BrelanHrcNode_ptr self);
// A direct child of the root: a process of the network.
bool BrelanHrcNode_is_proc(const BrelanHrcNode_ptr self);

// ---- Hybrid declarations -------------------------------------------------------------
// add appends (duplicates are kept); the iterator stands on the first
// element; replace destroys the old list (not its elements) and takes the
// new one.
void BrelanHrcNode_add_sync_expr(BrelanHrcNode_ptr self, node_ptr expr);
Oiter BrelanHrcNode_get_sync_exprs_iter(const BrelanHrcNode_ptr self);
void BrelanHrcNode_replace_sync_exprs(BrelanHrcNode_ptr self, Olist_ptr list);

void BrelanHrcNode_add_flow_expr(BrelanHrcNode_ptr self, node_ptr expr);
Oiter BrelanHrcNode_get_flow_exprs_iter(const BrelanHrcNode_ptr self);
void BrelanHrcNode_replace_flow_exprs(BrelanHrcNode_ptr self, Olist_ptr list);

void BrelanHrcNode_add_explicit_flow_expr(BrelanHrcNode_ptr self, node_ptr expr);
Oiter BrelanHrcNode_get_explicit_flow_exprs_iter(const BrelanHrcNode_ptr self);
void BrelanHrcNode_replace_explicit_flow_exprs(BrelanHrcNode_ptr self, Olist_ptr list);

void BrelanHrcNode_add_urgent_expr(BrelanHrcNode_ptr self, node_ptr expr);
Oiter BrelanHrcNode_get_urgent_exprs_iter(const BrelanHrcNode_ptr self);
void BrelanHrcNode_replace_urgent_exprs(BrelanHrcNode_ptr self, Olist_ptr list);

void BrelanHrcNode_add_hreltl_property_expr(BrelanHrcNode_ptr self, node_ptr expr);
Oiter BrelanHrcNode_get_hreltl_properties_iter(const BrelanHrcNode_ptr self);
void BrelanHrcNode_replace_hreltl_properties(BrelanHrcNode_ptr self, Olist_ptr list);

// The EVENT declaration (kind BRELAN_EVENT), or null; never freed here.
void BrelanHrcNode_set_event_var(BrelanHrcNode_ptr self, node_ptr events);
node_ptr BrelanHrcNode_get_event_var(const BrelanHrcNode_ptr self);
void BrelanHrcNode_replace_event_var(BrelanHrcNode_ptr self, node_ptr events);

#endif
