// The symbolic hybrid automaton of one hybrid process, and the Mv package.
#include "hybrid/core/network/BrelanSymbolicHA.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// The property lists, one per property kind code, in field order.
constexpr int kPropKinds[] = {2, 1, 4, 8, 16};
// Must equal the number of entries in kPropKinds. It sizes the props array and bounds the lookup
// loop, so a larger count would read past the codes and a smaller one would make the last kinds
// unreachable.
constexpr int kPropKindCount = 5;

}  // namespace

// The memory comes raw from MMalloc and no constructor runs, so a new field needs a value in
// brelan_symbolic_ha_init and, if it is owned, a release in brelan_symbolic_ha_deinit.
struct BrelanSymbolicHA_TAG {
  // Has to stay the first member: BRELAN_SYMBOLIC_HA turns an Object_ptr back into this struct by
  // a plain cast, which works only while the base sits at offset zero.
  EnvObject_TAG parent;
  // Conjunction of the initial-state constraints.
  node_ptr init;
  // Conjunction of the invariant constraints.
  node_ptr invar;
  // Conjunction of the transition constraints.
  node_ptr trans;
  // Owned frozen pairs (left-hand side, right-hand side) of the init,
  // invar and next assignments; for next ones the left side is the plain
  // variable.
  Olist_ptr init_assigns;
  Olist_ptr invar_assigns;
  Olist_ptr next_assigns;
  // Conjunction of the flow constraints (predicates over derivatives).
  node_ptr flow;
  // Conjunction of the explicit-flow constraints (closed-form solutions).
  node_ptr explicit_flow;
  // Disjunction of the urgency conditions: time may not elapse while one
  // holds.
  node_ptr urgent;
  // Conjunctions of the justice and of the compassion constraints.
  node_ptr justice;
  node_ptr compassion;
  // Property lists of the kinds kPropKinds, in that order; owned lists of
  // shared elements.
  Olist_ptr props[kPropKindCount];
  // Predicates and mirror expressions; owned lists of shared elements.
  Olist_ptr preds;
  Olist_ptr mirrors;
  // The dynamics kinds found in the flows; owned.
  Set_t dynamics;
  // The model line of the first flow or explicit flow, 0 when unknown:
  // where a refusal of the dynamics points.
  int flow_line;
};

namespace {

// For the assignment lists only, whose pairs add_assign allocated. Destroying just the list would
// leak them; the nodes inside the pairs are shared and are left alone.
void destroy_pairs(Olist_ptr list) {
  for (Pair_ptr p : Olist_range<Pair_ptr>(list)) Pair_destroy(p);
  Olist_destroy(list);
}

// Undoes brelan_symbolic_ha_init. The expressions are only forgotten, since their nodes are not
// owned, while lists, pairs and the set are really released.
void brelan_symbolic_ha_deinit(BrelanSymbolicHA_ptr self) {
  self->init = self->invar = self->trans = Nil;
  self->flow = self->explicit_flow = self->urgent = Nil;
  self->justice = self->compassion = Nil;
  destroy_pairs(self->init_assigns);
  destroy_pairs(self->invar_assigns);
  destroy_pairs(self->next_assigns);
  for (Olist_ptr& list : self->props) Olist_destroy(list);
  Olist_destroy(self->preds);
  Olist_destroy(self->mirrors);
  Set_ReleaseSet(self->dynamics);
  // Leaves a valid empty set in the field instead of the one just released.
  self->dynamics = Set_MakeEmpty();
  // The base goes last, in reverse of the set-up, where it comes first.
  env_object_deinit(ENV_OBJECT(self));
}

// Reached through the finalize pointer when Object_destroy runs. The second argument is unused,
// and the struct itself is freed only after its contents.
void brelan_symbolic_ha_finalize(Object_ptr object, void*) {
  BrelanSymbolicHA_ptr self = BRELAN_SYMBOLIC_HA(object);
  brelan_symbolic_ha_deinit(self);
  MMfree(self);
}

void brelan_symbolic_ha_init(BrelanSymbolicHA_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  // TRUE is the neutral start of a conjunction: after adding a and then b the field goes TRUE, a,
  // a AND b. An automaton without constraints therefore reads as TRUE, never as Nil.
  self->init = self->invar = self->trans = ExprMgr_true(em);
  self->init_assigns = Olist_create();
  self->invar_assigns = Olist_create();
  self->next_assigns = Olist_create();
  self->flow = self->explicit_flow = ExprMgr_true(em);
  // Zero marks that no line was noted yet; BrelanSymbolicHA_note_flow_line tests for it.
  self->flow_line = 0;
  // The urgency condition is a disjunction, so it starts from FALSE. Starting from TRUE would
  // absorb every condition added later and forbid time to elapse at all.
  self->urgent = ExprMgr_false(em);
  self->justice = self->compassion = ExprMgr_true(em);
  for (Olist_ptr& list : self->props) list = Olist_create();
  self->preds = Olist_create();
  self->mirrors = Olist_create();
  self->dynamics = Set_MakeEmpty();
  // Ties the generic destruction to this type; without it the lists, pairs and set above would not
  // be released.
  OBJECT(self)->finalize = brelan_symbolic_ha_finalize;
}

// Appends without looking for an earlier assignment to the same left side, so two calls for one
// variable give two pairs, in call order.
void add_assign(Olist_ptr list, node_ptr lhs, node_ptr rhs) {
  Pair_ptr pair = Pair_create(lhs, rhs);
  Pair_freeze(pair);
  Olist_append(list, pair);
}

}  // namespace

BrelanSymbolicHA_ptr BrelanSymbolicHA_create(MarvoEnv_ptr env) {
  auto* self = static_cast<BrelanSymbolicHA_ptr>(MMalloc(sizeof(BrelanSymbolicHA_TAG)));
  brelan_symbolic_ha_init(self, env);
  return self;
}

void BrelanSymbolicHA_destroy(BrelanSymbolicHA_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Replaces the field with a new conjunction and leaves the old node as it was, so an expression
// read earlier does not pick up later additions. The other expression adders work the same way.
void BrelanSymbolicHA_add_init_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->init = ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->init, expr);
}
node_ptr BrelanSymbolicHA_get_init_expr(const BrelanSymbolicHA_ptr self) { return self->init; }

void BrelanSymbolicHA_add_invar_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->invar = ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->invar, expr);
}
node_ptr BrelanSymbolicHA_get_invar_expr(const BrelanSymbolicHA_ptr self) { return self->invar; }

void BrelanSymbolicHA_add_trans_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->trans = ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->trans, expr);
}
node_ptr BrelanSymbolicHA_get_trans_expr(const BrelanSymbolicHA_ptr self) { return self->trans; }

void BrelanSymbolicHA_add_flow_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->flow = ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->flow, expr);
}
node_ptr BrelanSymbolicHA_get_flow_expr(const BrelanSymbolicHA_ptr self) { return self->flow; }

// Keeps the first line noted, not the smallest: calls with 12 and then 7 leave 12. Adding a flow
// does not record a line by itself, so the caller has to make this call too.
void BrelanSymbolicHA_note_flow_line(BrelanSymbolicHA_ptr self, int line) {
  if (self->flow_line == 0) self->flow_line = line;
}
int BrelanSymbolicHA_get_flow_line(const BrelanSymbolicHA_ptr self) { return self->flow_line; }

void BrelanSymbolicHA_add_explicit_flow_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->explicit_flow =
      ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->explicit_flow, expr);
}
node_ptr BrelanSymbolicHA_get_explicit_flow_expr(const BrelanSymbolicHA_ptr self) { return self->explicit_flow; }

// Joins with OR, unlike its neighbours: adding u1 and then u2 gives u1 OR u2, so either condition
// alone is enough to stop time.
void BrelanSymbolicHA_add_urgent_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->urgent = ExprMgr_or(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->urgent, expr);
}
node_ptr BrelanSymbolicHA_get_urgent_expr(const BrelanSymbolicHA_ptr self) { return self->urgent; }

// Justice constraints are merged into one node rather than kept as a list, so a reader sees them
// only as conjuncts of a single expression.
void BrelanSymbolicHA_add_justice_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->justice = ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->justice, expr);
}
node_ptr BrelanSymbolicHA_get_justice_expr(const BrelanSymbolicHA_ptr self) { return self->justice; }

void BrelanSymbolicHA_add_compassion_expr(BrelanSymbolicHA_ptr self, node_ptr expr) {
  self->compassion =
      ExprMgr_and(MarvoEnv_get_expr_mgr(EnvObject_get_environment(ENV_OBJECT(self))), self->compassion, expr);
}
node_ptr BrelanSymbolicHA_get_compassion_expr(const BrelanSymbolicHA_ptr self) { return self->compassion; }

void BrelanSymbolicHA_add_init_assign(BrelanSymbolicHA_ptr self, node_ptr lhs, node_ptr rhs) {
  add_assign(self->init_assigns, lhs, rhs);
}
void BrelanSymbolicHA_add_invar_assign(BrelanSymbolicHA_ptr self, node_ptr lhs, node_ptr rhs) {
  add_assign(self->invar_assigns, lhs, rhs);
}
// Expects the plain variable as lhs, not its next-state form; nothing here checks or converts it.
void BrelanSymbolicHA_add_next_assign(BrelanSymbolicHA_ptr self, node_ptr lhs, node_ptr rhs) {
  add_assign(self->next_assigns, lhs, rhs);
}

// The kinds are compared as whole values although they are powers of two: a combination such as 3
// matches no case and ends in the default branch.
Oiter BrelanSymbolicHAAssignIter_get_first(const BrelanSymbolicHA_ptr self, int kind) {
  switch (kind) {
    case BRELAN_SHA_INIT_ASSIGN:
      return Olist_first(self->init_assigns);
    case BRELAN_SHA_INVAR_ASSIGN:
      return Olist_first(self->invar_assigns);
    case BRELAN_SHA_NEXT_ASSIGN:
      return Olist_first(self->next_assigns);
    default:
      // Must not return, because no return statement follows it.
      error_unreachable_code();
  }
}
Oiter BrelanSymbolicHAAssignIter_get_next(Oiter iter) { return Oiter_next(iter); }
bool BrelanSymbolicHAAssignIter_is_end(Oiter iter) { return Oiter_is_end(iter); }
// The cast holds because add_assign is what fills these lists, with pairs. The pair still belongs
// to the automaton, so the caller must not destroy it.
Pair_ptr BrelanSymbolicHAAssignIter_elem(Oiter iter) { return static_cast<Pair_ptr>(Oiter_element(iter)); }

void BrelanSymbolicHA_add_pred(BrelanSymbolicHA_ptr self, node_ptr pred) { Olist_append(self->preds, pred); }
void BrelanSymbolicHA_add_mirror(BrelanSymbolicHA_ptr self, node_ptr mirror) { Olist_append(self->mirrors, mirror); }

Oiter BrelanSymbolicHAPredIter_get_first(const BrelanSymbolicHA_ptr self) { return Olist_first(self->preds); }
Oiter BrelanSymbolicHAPredIter_get_next(Oiter iter) { return Oiter_next(iter); }
bool BrelanSymbolicHAPredIter_is_end(Oiter iter) { return Oiter_is_end(iter); }
node_ptr BrelanSymbolicHAPredIter_get_elem(Oiter iter) { return static_cast<node_ptr>(Oiter_element(iter)); }

Oiter BrelanSymbolicHAMirrorsIter_get_first(const BrelanSymbolicHA_ptr self) { return Olist_first(self->mirrors); }
Oiter BrelanSymbolicHAMirrorsIter_get_next(Oiter iter) { return Oiter_next(iter); }
bool BrelanSymbolicHAMirrorsIter_is_end(Oiter iter) { return Oiter_is_end(iter); }
node_ptr BrelanSymbolicHAMirrorsIter_get_elem(Oiter iter) { return static_cast<node_ptr>(Oiter_element(iter)); }

// Maps the kind code to an index by searching kPropKinds, whose order is not ascending: kind 2
// gives props[0], kind 1 gives props[1] and kind 4 gives props[2].
Oiter BrelanSymbolicHAPropIter_get_first(const BrelanSymbolicHA_ptr self, int kind) {
  for (int i = 0; i < kPropKindCount; ++i) {
    if (kPropKinds[i] == kind) return Olist_first(self->props[i]);
  }
  error_unreachable_code();
}
Oiter BrelanSymbolicHAPropIter_get_next(Oiter iter) { return Oiter_next(iter); }
bool BrelanSymbolicHAPropIter_is_end(Oiter iter) { return Oiter_is_end(iter); }
void* BrelanSymbolicHAPropIter_elem(Oiter iter) { return Oiter_element(iter); }

void BrelanSymbolicHA_set_dynamics(BrelanSymbolicHA_ptr self, Set_t set) {
  // The copy is taken before the old set goes: set may be the kept one.
  Set_t copy = Set_Copy(set);
  Set_ReleaseSet(self->dynamics);
  self->dynamics = copy;
}

// The result stays usable only until the next BrelanSymbolicHA_set_dynamics or the destruction of
// the automaton, both of which release it.
Set_t BrelanSymbolicHA_get_dynamics(const BrelanSymbolicHA_ptr self) { return self->dynamics; }

namespace {

void mv_log(MarvoEnv_ptr env, const char* text) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  // The null tests come before the verbosity test, which needs the options. An environment lacking
  // options or a logger is passed over silently.
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, 0)) return;
  Logger_log(logger, "%s package... \n", text);
}

}  // namespace

void Mv_init(MarvoEnv_ptr env) { mv_log(env, "Initializing the Mv"); }

void Mv_quit(MarvoEnv_ptr env) { mv_log(env, "Quitting the Mv"); }

// The package keeps no state, so a reset amounts to the quitting message followed by the
// initializing one.
void Mv_reset(MarvoEnv_ptr env) {
  Mv_quit(env);
  Mv_init(env);
}
