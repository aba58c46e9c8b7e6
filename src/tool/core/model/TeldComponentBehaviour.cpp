// A component's own state machine (its behaviour: VAR, INIT, INVAR, TRANS,
// FAIRNESS, COMPASSION and URGENT sections in a module-instance node), the
// tableau behaviours that the checks build per LTL property, and the
// constraint.
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "tool/core/model/TeldComponent_private.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/walkers/TeldWalkers.h"
#include "kit/Owned.h"

namespace {

// Callback for clear_assoc_and_free_entries. It frees the tableau node itself, and ASSOC_DELETE
// then has the entry dropped, so the map keeps no pointer to a destroyed node.
assoc_retval behaviour_destroy_hrc(void*, void* value, void*) {
  HrcNode_destroy(static_cast<HrcNode_ptr>(value));
  return ASSOC_DELETE;
}

// The tableau of name's atom, made (with the map) when missing.
HrcNode_ptr behaviour_tableau(TeldComponent_ptr self, node_ptr name) {
  // The map is made on first use only. A null map therefore means that no tableau has been added
  // yet, which is why the lookup and reset functions below test for it first.
  if (self->tableau_behaviours == nullptr) self->tableau_behaviours = new_assoc();
  // The key is the atom of the name and not the name itself, so two symbols that reduce to the
  // same atom share one tableau. Lookup and removal reduce the name in the same way and have to
  // keep doing so.
  node_ptr atom = Teld_get_atom_from_symbol(name);
  auto* tableau = static_cast<HrcNode_ptr>(find_assoc(self->tableau_behaviours, atom));
  if (tableau == nullptr) {
    tableau = HrcNode_create(ENV_OBJ_GET_ENV(self));
    insert_assoc(self->tableau_behaviours, atom, tableau);
  }
  return tableau;
}

// Walks one expression list and overwrites each element with what fn returns for it. The list
// keeps its length and order. A callback that only wants to read must return the expression it was
// given, or the behaviour changes.
void behaviour_apply(TeldComponent_ptr self, Oiter first, TeldComponent_expr_fn fn, void* arg) {
  for (Oiter it = first; !Oiter_is_end(it); it = Oiter_next(it)) {
    Oiter_set_element(it, fn(self, static_cast<node_ptr>(Oiter_element(it)), arg));
  }
}

}  // namespace

// Nil is filtered out before the behaviour is even fetched. TeldComponent_constraint2behaviour
// relies on this here and in the trans and invar variants, as it hands over the parts of a
// hierarchy without testing them.
void TeldComponent_add_init(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_init_expr(teld_component_behaviour(self), e);
}
void TeldComponent_add_invar(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_invar_expr(teld_component_behaviour(self), e);
}
void TeldComponent_add_trans(TeldComponent_ptr self, node_ptr e) {
  if (e != Nil) HrcNode_add_trans_expr(teld_component_behaviour(self), e);
}
// FAIRNESS expressions are kept in the node's justice list; TeldComponent_apply_to_fairness walks
// that same list.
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
// Only stores the pointer: the node held before is not destroyed, unlike in
// TeldComponent_replace_behaviour.
void TeldComponent_set_behaviour(TeldComponent_ptr self, HrcNode_ptr h) { self->behaviour = h; }

// Destroys the held node before taking h. The comparison with h matters when a caller passes back
// the node already held: without it the component would keep a pointer to freed memory. A null h
// leaves the component without a behaviour.
void TeldComponent_replace_behaviour(TeldComponent_ptr self, HrcNode_ptr h) {
  if (self->behaviour != nullptr && self->behaviour != h) HrcNode_destroy(self->behaviour);
  self->behaviour = h;
}

// Without a behaviour there is nothing to visit, and none is made just for the walk. The five
// variants below follow the same rule for their own lists.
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

// Runs the sections one after another with the same fn and arg, so a callback that gathers state
// through arg sees INIT first and URGENT last.
void TeldComponent_apply_to_behaviours(TeldComponent_ptr self, TeldComponent_expr_fn fn, void* arg) {
  TeldComponent_apply_to_init(self, fn, arg);
  TeldComponent_apply_to_invar(self, fn, arg);
  TeldComponent_apply_to_trans(self, fn, arg);
  TeldComponent_apply_to_fairness(self, fn, arg);
  TeldComponent_apply_to_compassion(self, fn, arg);
  TeldComponent_apply_to_urgent(self, fn, arg);
}

// The first expression added for a name creates its tableau through behaviour_tableau. These
// expressions go to that separate node, so the component's own behaviour is not changed by a
// check.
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

// A pure lookup: it gives null when no tableau exists and never creates one. The map still owns
// the result, so the pointer is dead after either of the reset functions below.
HrcNode_ptr TeldComponent_get_ltl2duz_ref_behaviors(TeldComponent_ptr self, node_ptr name) {
  if (self->tableau_behaviours == nullptr) return nullptr;
  return static_cast<HrcNode_ptr>(find_assoc(self->tableau_behaviours, Teld_get_atom_from_symbol(name)));
}

// Destroys every tableau but keeps the emptied map, which later additions fill again.
void TeldComponent_reset_ltl2duz_ref_behaviors(TeldComponent_ptr self) {
  if (self->tableau_behaviours != nullptr) {
    clear_assoc_and_free_entries(self->tableau_behaviours, behaviour_destroy_hrc);
  }
}

// Drops the tableau of a single name and leaves the others in place. A name without a tableau is
// ignored.
void TeldComponent_reset_ltl2duz_ref_subcomp_behaviors(TeldComponent_ptr self, node_ptr name) {
  if (self->tableau_behaviours == nullptr) return;
  auto* tableau = static_cast<HrcNode_ptr>(remove_assoc(self->tableau_behaviours, Teld_get_atom_from_symbol(name)));
  if (tableau != nullptr) HrcNode_destroy(tableau);
}

// Constraints pile up as one conjunction until TeldComponent_constraint2behaviour turns them into
// behaviour and sets the field back to TRUE.
void TeldComponent_add_constraint(TeldComponent_ptr self, node_ptr f) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(self));
  self->constraint = ExprMgr_and(exprs, self->constraint, f);
}

namespace {

// The environment's symbol table is the component's, and the flattener is
// up, for as long as the guard lives: an error inside the tableau step
// unwinds through it and both are put back.
class ComponentTableInstalled {
 public:
  ComponentTableInstalled(MarvoEnv_ptr env, SymbTable_ptr st) : env_(env) {
    // Whether a table was there is remembered apart from its value, since the destructor has to
    // choose between putting a value back and removing the entry altogether.
    had_table_ = MarvoEnv_has_value(env, ENV_SYMB_TABLE);
    held_ = had_table_ ? MarvoEnv_get_symb_table(env) : nullptr;
    // The table goes in before the flattener starts, and the destructor undoes the two in reverse,
    // so the flattener starts and stops with the component's table installed.
    MarvoEnv_set_value(env, ENV_SYMB_TABLE, st);
    CompileFlatten_init_flattener(env);
  }
  ~ComponentTableInstalled() {
    CompileFlatten_quit_flattener(env_);
    if (had_table_) {
      MarvoEnv_set_value(env_, ENV_SYMB_TABLE, held_);
    } else {
      MarvoEnv_remove_value(env_, ENV_SYMB_TABLE);
    }
  }
  // A copy would quit the flattener and restore the table a second time.
  ComponentTableInstalled(const ComponentTableInstalled&) = delete;
  ComponentTableInstalled& operator=(const ComponentTableInstalled&) = delete;

 private:
  MarvoEnv_ptr env_;
  bool had_table_ = false;
  void* held_ = nullptr;
};

// Writes the hierarchy as a flat main module to the error stream, as a trace for high verbosity.
void behaviour_write_model(MarvoEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr fh) {
  std::vector<const char*> layers;
  for (const char* name : {TELD_INTERFACE_LAYER, TELD_REFINEMENT_LAYER, TELD_SUB_COMPONENTS_LAYER,
                           TELD_SUB_SUB_COMPONENTS_LAYER, TELD_INTERNAL_LAYER}) {
    // Only layers that the table really has are listed, as a component need not have all five.
    if (SymbTable_get_layer(st, name) != nullptr) layers.push_back(name);
  }
  // The writer receives a bare pointer without a length, so a null entry marks the end of the
  // array.
  layers.push_back(nullptr);
  auto* streams = MarvoEnv_get_stream_mgr(env);
  const TeldModelTextScope model_text(env);
  Compile_WriteFlattenModel(env, StreamMgr_get_error_stream(streams), st, layers.data(), "MODULE main", fh, false);
}

}  // namespace

// Turns the constraint, an LTL formula, into state machine sections. The formula is rewritten if
// it needs it, its tableau is built into the refinement layer and a temporary hierarchy, and the
// hierarchy's parts are then added to the component's behaviour. Last, the state variables that
// the tableau brought in are declared on the component. The refinement layer is looked up and not
// created, so it must already be in the symbol table.
void TeldComponent_constraint2behaviour(TeldComponent_ptr self) {
  // TRUE constrains nothing. It is also what this function leaves behind, so a second call without
  // new constraints returns here.
  if (node_get_type(self->constraint) == TRUE) return;
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  SymbTable_ptr st = self->symb_table;
  SymbLayer_ptr layer = SymbTable_get_layer(st, TELD_REFINEMENT_LAYER);
  auto* opts = MarvoEnv_get_opts_handler(env);
  teld::Owned<FlatHierarchy_destroy> hierarchy(FlatHierarchy_create(st));
  node_ptr formula = self->constraint;
  {
    teld::Owned<MasterWffRewriter_destroy> rewriter(MasterWffRewriter_create(env));
    if (MasterWffRewriter_is_rewriting_needed(rewriter.get(), st, WFF_REWRITER_REWRITE_INPUT_NEXT, formula, Nil)) {
      Pair_ptr rewritten =
          MasterWffRewriter_rewrite_formula(rewriter.get(), WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                            layer, hierarchy.get(), formula, LTLSPEC, true, false);
      formula = static_cast<node_ptr>(Pair_get_first(rewritten));
      // Only the pair is released; the formula taken from it stays in use below.
      Pair_destroy(rewritten);
    }
  }
  if (get_verbose_level(opts) >= 5) behaviour_write_model(env, st, hierarchy.get());

  // The symbols the layer held before: the tableau adds the others. Those
  // already there are the component's own (its VARs, declared already) and
  // must not be declared twice.
  Set_t before = Set_MakeEmpty();
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    before = Set_AddMember(before, SymbLayer_iter_get_symbol(layer, &iter));
  }
  // Releases the set on every way out, including when the tableau step unwinds with an exception.
  struct SetGuard {
    Set_t* set;
    ~SetGuard() { Set_ReleaseSet(*set); }
  } before_guard{&before};

  {
    // The inner block keeps the exchange of tables as short as the tableau step; the environment
    // has its former table back before the results are read.
    ComponentTableInstalled installed(env, st);
    Ltl_spec_to_hierarchy(env, formula, Nil, ltl2duz, layer, hierarchy.get());
  }
  if (get_verbose_level(opts) >= 5) behaviour_write_model(env, st, hierarchy.get());

  // The expressions are stripped of nil contexts before they join the component's sections, and
  // the names declared below go through the same step, so that both agree.
  auto clean = [&](node_ptr e) { return TeldNode_remove_nil_context_from_expr(env, e); };
  TeldComponent_add_init(self, clean(FlatHierarchy_get_init(hierarchy.get())));
  TeldComponent_add_trans(self, clean(FlatHierarchy_get_trans(hierarchy.get())));
  TeldComponent_add_invar(self, clean(FlatHierarchy_get_invar(hierarchy.get())));
  // Justice conditions come as a list, and each one becomes a fairness expression of its own.
  for (node_ptr l = FlatHierarchy_get_justice(hierarchy.get()); l != Nil; l = cdr(l)) {
    TeldComponent_add_fairness(self, clean(car(l)));
  }

  NodeMgr_ptr nodes = teld_component_nodes(self);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  // The new symbols are collected first and declared afterwards, so the layer is not being
  // iterated while declarations are made.
  std::vector<node_ptr> added;
  for (SymbLayer_gen_iter(layer, &iter, STT_VAR | STT_DEFINE | STT_FUNCTION); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    node_ptr sym = SymbLayer_iter_get_symbol(layer, &iter);
    if (!Set_IsMember(before, sym)) added.push_back(sym);
  }
  for (node_ptr sym : added) {
    if (SymbTable_is_symbol_state_var(st, sym)) {
      node_ptr type = SymbType_to_node(SymbTable_get_var_type(st, sym), nodes);
      // New defines and functions pass without a declaration. What is left for the branch below is
      // a variable that is not a state variable, and that is reported.
      TeldComponent_declare_symbol(self, NodeMgr_find_node(nodes, VAR, clean(sym), type));
    } else if (!SymbTable_is_symbol_define(st, sym) && !SymbTable_is_symbol_function(st, sym)) {
      char* name = sprint_node(wff, sym);
      // The text is copied so that the printed buffer can be freed before the message call.
      std::string text(name);
      MMfree(name);
      Teld_warning_or_error_message(env, true, "Unmanaged symbol %s in %s\n", text.c_str(),
                                    "TeldComponent_constraint2behaviour");
    }
  }
  // The constraint now lives in the behaviour. Resetting it keeps a later call from adding the
  // same tableau again.
  self->constraint = NodeMgr_find_node(nodes, TRUE, Nil, Nil);
}

// Works on a copy of the specification and returns it, so self keeps its constraints as they were.
// Only refined components are converted; the others are passed over.
TeldSpec_ptr TeldSpec_constraint2behaviour(TeldSpec_ptr self) {
  TeldSpec_ptr copy = TeldSpec_copy(self);
  for (Oiter it = Olist_first(TeldSpec_get_component_list(copy)); !Oiter_is_end(it); it = Oiter_next(it)) {
    TeldComponent_ptr comp = TELD_COMPONENT_PTR(Oiter_element(it));
    if (TeldComponent_is_refined(comp)) TeldComponent_constraint2behaviour(comp);
  }
  return copy;
}
