// Synchronisation constraints and the conjunct iterator.
#include "hybrid/core/utils/brelan_expr.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/fatal.h"

// State of a left-to-right walk over an AND tree without recursion. For AND(AND(a, b), c), create
// stands on a with c and then b pushed, so the next two steps pop b and c, and a further one sets
// current to null.
struct BrelanExprIter_TAG {
  // The conjunct the iterator stands on; null at the end.
  node_ptr current;
  // Right operands of the AND nodes passed on the way down, still to
  // visit, the next one on top.
  Slist_ptr pending;
};

namespace {

node_ptr find(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
}

// Nil is passed through, so an absent guard, event or condition stays null inside the node built
// around it.
node_ptr expr_normalize(MarvoEnv_ptr env, node_ptr n) {
  if (n == Nil) return Nil;
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// The CONDITION node over a normalised condition.
node_ptr condition_node(MarvoEnv_ptr env, node_ptr condition) {
  return find(env, BRELAN_CONDITION, expr_normalize(env, condition), Nil);
}

}  // namespace

// Without a condition the right side of the EVENTS node is Nil, not a CONDITION node over Nil;
// brelan_expr_sync_get_condition relies on a null test for this case.
node_ptr brelan_expr_sync(MarvoEnv_ptr env, node_ptr p1, node_ptr p2, node_ptr e1, node_ptr e2, node_ptr condition) {
  node_ptr events = find(env, CONS, expr_normalize(env, e1), expr_normalize(env, e2));
  node_ptr cond = condition != Nil ? condition_node(env, condition) : Nil;
  return find(env, BRELAN_SYNC, find(env, CONS, expr_normalize(env, p1), expr_normalize(env, p2)),
              find(env, BRELAN_EVENTS, events, cond));
}

// The condition is wrapped even when it is Nil, so here "no condition" is CONDITION(Nil, Nil),
// unlike in brelan_expr_sync.
node_ptr brelan_expr_weak_sync(MarvoEnv_ptr env, node_ptr p1, node_ptr p2, node_ptr can_do, node_ptr condition) {
  return find(env, BRELAN_WEAK, find(env, CONS, expr_normalize(env, p1), expr_normalize(env, p2)),
              find(env, BRELAN_CAN_DO, expr_normalize(env, can_do), condition_node(env, condition)));
}

node_ptr brelan_expr_can_do_elem(MarvoEnv_ptr env, node_ptr e1, node_ptr e2, node_ptr guard1, node_ptr guard2) {
  return find(env, CONS, find(env, CONS, expr_normalize(env, e1), expr_normalize(env, e2)),
              find(env, CONS, expr_normalize(env, guard1), expr_normalize(env, guard2)));
}

// The expression goes in as given, so two spellings that normalise to the same node can still
// yield two different derivative nodes.
node_ptr brelan_expr_der(MarvoEnv_ptr env, node_ptr expression) {
  return find(env, BRELAN_DERIVATIVE, expression, Nil);
}

// The two name readers serve both kinds of constraint, because SYNC and WEAK each keep CONS(p1,
// p2) as their left child.
node_ptr brelan_expr_sync_get_p1_name(node_ptr constraint) { return car(car(constraint)); }
node_ptr brelan_expr_sync_get_p2_name(node_ptr constraint) { return cdr(car(constraint)); }
node_ptr brelan_expr_sync_get_events_node(node_ptr sync) { return cdr(sync); }
node_ptr brelan_expr_events_get_first(node_ptr events) { return car(car(events)); }
node_ptr brelan_expr_events_get_second(node_ptr events) { return cdr(car(events)); }
node_ptr brelan_expr_events_get_condition_node(node_ptr events) { return cdr(events); }
node_ptr brelan_expr_strong_sync_get_p1_event(node_ptr sync) {
  return brelan_expr_events_get_first(brelan_expr_sync_get_events_node(sync));
}
node_ptr brelan_expr_strong_sync_get_p2_event(node_ptr sync) {
  return brelan_expr_events_get_second(brelan_expr_sync_get_events_node(sync));
}
node_ptr brelan_expr_weak_get_can_do_node(node_ptr weak) { return cdr(weak); }
node_ptr brelan_expr_weak_sync_get_can_do(node_ptr weak) { return car(brelan_expr_weak_get_can_do_node(weak)); }
node_ptr brelan_expr_can_do_get_e1(node_ptr element) { return car(car(element)); }
node_ptr brelan_expr_can_do_get_e2(node_ptr element) { return cdr(car(element)); }
node_ptr brelan_expr_can_do_get_guard1(node_ptr element) { return car(cdr(element)); }
node_ptr brelan_expr_can_do_get_guard2(node_ptr element) { return cdr(cdr(element)); }

// The condition hangs under different parents, EVENTS for a SYNC and CAN_DO for a WEAK, so the
// node type must be tested before descending.
node_ptr brelan_expr_sync_get_condition(node_ptr constraint) {
  node_ptr condition = Nil;
  switch (node_get_type(constraint)) {
    case BRELAN_SYNC:
      condition = brelan_expr_events_get_condition_node(brelan_expr_sync_get_events_node(constraint));
      break;
    case BRELAN_WEAK:
      condition = cdr(brelan_expr_weak_get_can_do_node(constraint));
      break;
    default:
      error_unreachable_code();
  }
  // Covers both encodings of a missing condition: a SYNC gives Nil directly, while a WEAK gives a
  // CONDITION node whose car is Nil.
  return condition != Nil ? car(condition) : Nil;
}

// The whole expression is pushed as if it were a pending operand, so that BrelanExprIter_next also
// finds the first conjunct. A null expression leaves the stack empty and the iterator at its end.
BrelanExprIter_ptr BrelanExprIter_create(node_ptr expression) {
  auto* self = static_cast<BrelanExprIter_ptr>(MMalloc(sizeof(BrelanExprIter_TAG)));
  self->current = Nil;
  self->pending = Slist_create();
  if (expression != Nil) {
    Slist_push(self->pending, expression);
    BrelanExprIter_next(self);
  }
  return self;
}

// Once the stack is empty, further calls keep current at Nil, so stepping past the end is
// harmless.
void BrelanExprIter_next(BrelanExprIter_ptr self) {
  node_ptr e = Nil;
  // A missing operand (the empty head of an assignment chain) is no
  // conjunct: it must not end the walk before the conjuncts after it.
  while (e == Nil && !Slist_is_empty(self->pending)) {
    e = static_cast<node_ptr>(Slist_pop(self->pending));
    // Down the left spine: the right operands wait on the stack.
    while (e != Nil && node_get_type(e) == AND) {
      // The right operand must be pushed before going left; the stack then returns the deepest,
      // and so leftmost, pending operand first.
      Slist_push(self->pending, cdr(e));
      e = car(e);
    }
  }
  self->current = e;
}

bool BrelanExprIter_is_empty(const BrelanExprIter_ptr self) { return self->current == Nil; }

node_ptr BrelanExprIter_get_expr(const BrelanExprIter_ptr self) { return self->current; }

// The stack may still hold operands when a walk is dropped early; they are expression nodes the
// iterator does not own. A null iterator is not accepted.
void BrelanExprIter_destroy(BrelanExprIter_ptr self) {
  Slist_destroy(self->pending);
  MMfree(self);
}
