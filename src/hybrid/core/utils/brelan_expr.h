// Synchronisation constraints of hybrid networks as hash-consed nodes
// (strong SYNC and weak WEAK constraints, their events, can-do elements
// and conditions), the derivative node, and BrelanExprIter, the iterator
// over the conjuncts of an expression.
//
// Every part of a constraint is normalised with the environment's master
// normaliser and every node is found with NodeMgr_find_node, so equal
// constraints are the same node.
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_EXPR_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_EXPR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// ---- Building ------------------------------------------------------------------
// SYNC(CONS(p1, p2), EVENTS(CONS(e1, e2), CONDITION(condition) or null)).
node_ptr brelan_expr_sync(MarvoEnv_ptr env, node_ptr p1, node_ptr p2, node_ptr e1, node_ptr e2, node_ptr condition);
// WEAK(CONS(p1, p2), CAN_DO(can_do, CONDITION(condition))): the CONDITION
// node is there even without a condition.
node_ptr brelan_expr_weak_sync(MarvoEnv_ptr env, node_ptr p1, node_ptr p2, node_ptr can_do, node_ptr condition);
// The can-do element CONS(CONS(e1, e2), CONS(guard1, guard2)).
node_ptr brelan_expr_can_do_elem(MarvoEnv_ptr env, node_ptr e1, node_ptr e2, node_ptr guard1, node_ptr guard2);
// der(expression), hash-consed, not normalised.
node_ptr brelan_expr_der(MarvoEnv_ptr env, node_ptr expression);

// ---- Reading --------------------------------------------------------------------
// The process names of a SYNC or WEAK constraint.
node_ptr brelan_expr_sync_get_p1_name(node_ptr constraint);
node_ptr brelan_expr_sync_get_p2_name(node_ptr constraint);
node_ptr brelan_expr_sync_get_events_node(node_ptr sync);
node_ptr brelan_expr_events_get_first(node_ptr events);
node_ptr brelan_expr_events_get_second(node_ptr events);
node_ptr brelan_expr_events_get_condition_node(node_ptr events);
node_ptr brelan_expr_strong_sync_get_p1_event(node_ptr sync);
node_ptr brelan_expr_strong_sync_get_p2_event(node_ptr sync);
node_ptr brelan_expr_weak_get_can_do_node(node_ptr weak);
node_ptr brelan_expr_weak_sync_get_can_do(node_ptr weak);
node_ptr brelan_expr_can_do_get_e1(node_ptr element);
node_ptr brelan_expr_can_do_get_e2(node_ptr element);
node_ptr brelan_expr_can_do_get_guard1(node_ptr element);
node_ptr brelan_expr_can_do_get_guard2(node_ptr element);
// The condition of a SYNC or WEAK constraint (an expression, or the pair
// of a shared-variable equality), null when there is none. Any other kind
// is a fault of the program ("reached invalid code", status 4).
node_ptr brelan_expr_sync_get_condition(node_ptr constraint);

// ---- Conjuncts ----------------------------------------------------------------------
// Yields the leaves of the tree of AND nodes of an expression from left to
// right (TRUE and FALSE included); an expression that is no AND yields
// itself, a null one nothing.
typedef struct BrelanExprIter_TAG* BrelanExprIter_ptr;

BrelanExprIter_ptr BrelanExprIter_create(node_ptr expression);
void BrelanExprIter_next(BrelanExprIter_ptr self);
bool BrelanExprIter_is_empty(const BrelanExprIter_ptr self);
node_ptr BrelanExprIter_get_expr(const BrelanExprIter_ptr self);
// Frees the iterator, not the expressions.
void BrelanExprIter_destroy(BrelanExprIter_ptr self);

#endif
