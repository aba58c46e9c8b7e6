// A component's own state machine (its behaviour: VAR, INIT, INVAR, TRANS,
// FAIRNESS, COMPASSION and URGENT sections in a module-instance node), the
// tableau behaviours that the checks build per LTL property, and the
// constraint.
#include "bdd/util.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/TeldComponent_private.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Keeps a component's expressions in HrcNode objects: one behaviour for the component itself, and
// a map of tableau nodes keyed by the atom of a property name. The tableau add functions create
// map and node on first use, while the apply functions rewrite the stored expressions of the own
// behaviour in place, section by section. Both hang off the component record, so what one call
// adds is what later reads, rewrites and resets work on. This callback lets the map be emptied
// together with its nodes.
assoc_retval behaviour_destroy_hrc(void*, void* value, void*) {
  HrcNode_destroy(static_cast<HrcNode_ptr>(value));
  return ASSOC_DELETE;
}

// The tableau of name's atom, made (with the map) when missing.
HrcNode_ptr behaviour_tableau(TeldComponent_ptr self, node_ptr name) {
  // The map is made on first use, so a component without tableaux keeps a null pointer here, and
  // the lookup and reset functions below test for it.
  if (self->tableau_behaviours == nullptr) self->tableau_behaviours = new_assoc();
  // Each function that looks a tableau up has to turn the name into its atom the same way, or it
  // would miss the entry.
  node_ptr atom = Teld_get_atom_from_symbol(name);
  auto* tableau = static_cast<HrcNode_ptr>(find_assoc(self->tableau_behaviours, atom));
  if (tableau == nullptr) {
    tableau = HrcNode_create(ENV_OBJ_GET_ENV(self));
    insert_assoc(self->tableau_behaviours, atom, tableau);
  }
  return tableau;
}

// Stores what fn returns in place of each element. The list keeps its length, so an fn that wants
// to leave an expression alone has to return it.
void behaviour_apply(TeldComponent_ptr self, Oiter first, TeldComponent_expr_fn fn, void* arg) {
  for (Oiter it = first; !Oiter_is_end(it); it = Oiter_next(it)) {
    Oiter_set_element(it, fn(self, static_cast<node_ptr>(Oiter_element(it)), arg));
  }
}

}  // namespace

void TeldComponent_add_init(TeldComponent_ptr self, node_ptr e) {
  // Nil is dropped before the behaviour is asked for; the other sections keep the same rule.
  if (e != Nil) HrcNode_add_init_expr(teld_component_behaviour(self), e);
}
void TeldComponent_add_invar(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_invar_expr(teld_component_behaviour(self), e);
}
void TeldComponent_add_trans(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_trans_expr(teld_component_behaviour(self), e);
}
void TeldComponent_add_fairness(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_justice_expr(teld_component_behaviour(self), e);
}
void TeldComponent_add_compassion(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_compassion_expr(teld_component_behaviour(self), e);
}
void TeldComponent_add_urgent(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_urgent_expr(teld_component_behaviour(self), e);
}

bool TeldComponent_has_behaviour(TeldComponent_ptr self) { return self->behaviour != nullptr; }
// Overwrites the pointer without destroying the old behaviour, which
// TeldComponent_replace_behaviour does.
void TeldComponent_set_behaviour(TeldComponent_ptr self, HrcNode_ptr h) { self->behaviour = h; }

void TeldComponent_replace_behaviour(TeldComponent_ptr self, HrcNode_ptr h) {
  // Passing the node already held must not destroy it, since the same pointer is stored again
  // right after.
  if (self->behaviour != nullptr && self->behaviour != h) HrcNode_destroy(self->behaviour);
  self->behaviour = h;
}

void TeldComponent_apply_to_init(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  if (self->behaviour != nullptr) behaviour_apply(self, HrcNode_get_init_exprs_iter(self->behaviour), fn, arg);
}
void TeldComponent_apply_to_invar(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  if (self->behaviour != nullptr) behaviour_apply(self, HrcNode_get_invar_exprs_iter(self->behaviour), fn, arg);
}
void TeldComponent_apply_to_trans(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  if (self->behaviour != nullptr) behaviour_apply(self, HrcNode_get_trans_exprs_iter(self->behaviour), fn, arg);
}
void TeldComponent_apply_to_fairness(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  if (self->behaviour != nullptr) behaviour_apply(self, HrcNode_get_justice_exprs_iter(self->behaviour), fn, arg);
}
void TeldComponent_apply_to_compassion(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  if (self->behaviour != nullptr) behaviour_apply(self, HrcNode_get_compassion_exprs_iter(self->behaviour), fn, arg);
}
void TeldComponent_apply_to_urgent(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  if (self->behaviour != nullptr) behaviour_apply(self, HrcNode_get_urgent_exprs_iter(self->behaviour), fn, arg);
}

void TeldComponent_apply_to_behaviours(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  TeldComponent_apply_to_init(self, fn, arg);
  TeldComponent_apply_to_invar(self, fn, arg);
  TeldComponent_apply_to_trans(self, fn, arg);
  TeldComponent_apply_to_fairness(self, fn, arg);
  TeldComponent_apply_to_compassion(self, fn, arg);
  TeldComponent_apply_to_urgent(self, fn, arg);
}

void TeldComponent_add_ltl2duz_ref_init(TeldComponent_ptr self, node_ptr name, node_ptr e) {
  HrcNode_add_init_expr(behaviour_tableau(self, name), e);
}
void TeldComponent_add_ltl2duz_ref_trans(TeldComponent_ptr self, node_ptr name, node_ptr e) {
  HrcNode_add_trans_expr(behaviour_tableau(self, name), e);
}
void TeldComponent_add_ltl2duz_ref_invar(TeldComponent_ptr self, node_ptr name, node_ptr e) {
  HrcNode_add_invar_expr(behaviour_tableau(self, name), e);
}
void TeldComponent_add_ltl2duz_ref_fairness(TeldComponent_ptr self, node_ptr name, node_ptr e) {
  HrcNode_add_justice_expr(behaviour_tableau(self, name), e);
}
void TeldComponent_add_ltl2duz_ref_compassion(TeldComponent_ptr self, node_ptr name, node_ptr e) {
  HrcNode_add_compassion_expr(behaviour_tableau(self, name), e);
}

HrcNode_ptr TeldComponent_get_ltl2duz_ref_behaviors(TeldComponent_ptr self, node_ptr name) {
  // A query creates nothing: null comes back both without a map and without an entry for the name.
  if (self->tableau_behaviours == nullptr) return nullptr;
  return static_cast<HrcNode_ptr>(find_assoc(self->tableau_behaviours, Teld_get_atom_from_symbol(name)));
}

void TeldComponent_reset_ltl2duz_ref_behaviors(TeldComponent_ptr self) {
  if (self->tableau_behaviours != nullptr) {
    // The map itself stays allocated and empty, ready for further tableaux.
    clear_assoc_and_free_entries(self->tableau_behaviours, behaviour_destroy_hrc);
  }
}

void TeldComponent_reset_ltl2duz_ref_subcomp_behaviors(TeldComponent_ptr self, node_ptr name) {
  if (self->tableau_behaviours == nullptr) return;
  // The entry leaves the map before the node is destroyed, so the map keeps no pointer to freed
  // memory. An unknown name gives null and is ignored.
  auto* tableau =
      static_cast<HrcNode_ptr>(remove_assoc(self->tableau_behaviours, Teld_get_atom_from_symbol(name)));
  if (tableau != nullptr) HrcNode_destroy(tableau);
}

void TeldComponent_add_constraint(TeldComponent_ptr self, node_ptr f) {
  ExprMgr_ptr exprs = EXPR_MGR(MarvoEnv_get_value(ENV_OBJ_GET_ENV(self), ENV_EXPR_MANAGER));
  // Constraints add up: with a stored and b added, the component holds the conjunction of a and b.
  self->constraint = ExprMgr_and(exprs, self->constraint, f);
}
