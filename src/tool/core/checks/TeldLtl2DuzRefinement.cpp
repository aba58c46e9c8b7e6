// Tableau hooks of the refinement checker: each subcontract's guarantee is
// turned into tableau constraints recorded in the refining component, and
// the obligations keep only the refined contract's side.
#include "tool/core/checks/TeldLtl2DuzRefinement.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "kit/Owned.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/translate/TeldAsyncDUZ.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/ltl2duz/TeldLtl2Duz.h"
#include "tool/core/utils/TeldNode.h"

namespace {

MarvoEnv_ptr lr_env(TeldComponent_ptr comp) { return TeldComponent_get_environment(comp); }
NodeMgr_ptr lr_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }
node_ptr lr_clean(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), TeldNode_remove_nil_context_from_expr(env, n));
}

node_ptr lr_section(MarvoEnv_ptr env, node_ptr e) {
  return TeldNode_remove_and_nil(env, TeldNode_remove_nil_context_from_expr(env, e));
}

// The instance a (contextualised) subcontract belongs to: the first name
// of its path, the sub-instance whose module carries its tableau.
node_ptr lr_context(MarvoEnv_ptr env, TeldContract_ptr sub) {
  node_ptr id = lr_clean(env, TeldContract_get_id(sub));
  node_ptr path = node_get_type(id) == DOT ? car(id) : Nil;
  while (path != Nil && node_get_type(path) == DOT && car(path) != Nil) path = car(path);
  if (path != Nil && node_get_type(path) == DOT) path = cdr(path);
  return path;
}

// Tableau symbols declared so far in one preparation, with their context.
typedef std::vector<std::pair<node_ptr, node_ptr>> LrSeen;

void lr_remove_layer(TeldComponent_ptr comp) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  SymbLayer_ptr layer = SymbTable_get_layer(st, TELD_LTL2DUZ_REFINEMENT_LAYER);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

void lr_declare(TeldComponent_ptr comp, HrcNode_ptr b, node_ptr sym) {
  MarvoEnv_ptr env = lr_env(comp);
  NodeMgr_ptr nodes = lr_nodes(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  node_ptr name = lr_clean(env, sym);
  if (SymbTable_is_symbol_state_var(st, sym)) {
    HrcNode_add_state_variable(b, NodeMgr_cons(nodes, name, SymbType_to_node(SymbTable_get_var_type(st, sym), nodes)));
  } else if (SymbTable_is_symbol_input_var(st, sym)) {
    HrcNode_add_input_variable(b, NodeMgr_cons(nodes, name, SymbType_to_node(SymbTable_get_var_type(st, sym), nodes)));
  } else if (SymbTable_is_symbol_frozen_var(st, sym)) {
    HrcNode_add_frozen_variable(b, NodeMgr_cons(nodes, name, SymbType_to_node(SymbTable_get_var_type(st, sym), nodes)));
  } else if (SymbTable_is_symbol_define(st, sym)) {
    HrcNode_add_define(
        b, NodeMgr_cons(nodes, name, TeldNode_remove_nil_context_from_expr(env, SymbTable_get_define_body(st, sym))));
  } else if (SymbTable_is_symbol_constant(st, sym)) {
    HrcNode_add_constants(b, NodeMgr_cons(nodes, name, Nil));
  } else {
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), sym,
                         "Error: the tableau of a subcontract declares a symbol of unknown kind: ");
  }
}

// The tableau of one subcontract's guarantee, recorded in comp under the
// subcontract's instance; the new tableau symbols are declared there too.
void lr_contract(TeldSpec_ptr, TeldComponent_ptr comp, TeldContract_ptr sub, LrSeen* seen) {
  MarvoEnv_ptr env = lr_env(comp);
  node_ptr context = lr_context(env, sub);
  node_ptr formula = TeldComponent_apply_connection(comp, TeldContract_get_norm_guarantee(sub));
  teld::Owned<FlatHierarchy_destroy> held(
      TeldLtl2Duz_ltl2duz(env, TeldComponent_get_symb_table(comp), TELD_LTL2DUZ_REFINEMENT_LAYER, formula, Nil));
  node_ptr init = lr_section(env, FlatHierarchy_get_init(held.get()));
  node_ptr trans = lr_section(env, FlatHierarchy_get_trans(held.get()));
  node_ptr invar = lr_section(env, FlatHierarchy_get_invar(held.get()));
  if (init != Nil) TeldComponent_add_ltl2duz_ref_init(comp, context, init);
  if (trans != Nil) TeldComponent_add_ltl2duz_ref_trans(comp, context, trans);
  if (invar != Nil) TeldComponent_add_ltl2duz_ref_invar(comp, context, invar);
  for (node_ptr l = FlatHierarchy_get_justice(held.get()); l != Nil; l = cdr(l)) {
    TeldComponent_add_ltl2duz_ref_fairness(comp, context, lr_section(env, car(l)));
  }
  for (node_ptr l = FlatHierarchy_get_compassion(held.get()); l != Nil; l = cdr(l)) {
    TeldComponent_add_ltl2duz_ref_compassion(
        comp, context, NodeMgr_cons(lr_nodes(env), lr_section(env, car(car(l))), lr_section(env, cdr(car(l)))));
  }
  HrcNode_ptr b = TeldComponent_get_ltl2duz_ref_behaviors(comp, context);
  if (b == nullptr) return;
  SymbLayer_ptr layer = SymbTable_get_layer(TeldComponent_get_symb_table(comp), TELD_LTL2DUZ_REFINEMENT_LAYER);
  if (layer == nullptr) return;
  std::vector<node_ptr> symbols;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    symbols.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  for (node_ptr sym : symbols) {
    node_ptr atom = Teld_get_atom_from_symbol(sym);
    bool known = false;
    for (const auto& [a, c] : *seen) known = known || a == atom;
    if (known) continue;
    seen->emplace_back(atom, context);
    lr_declare(comp, b, sym);
  }
}

// The tableaux of every subcontract but `skip`; for an asynchronous
// component they are then made to follow their instances' moves, also
// when they declare no symbol of their own (a guarantee without temporal
// operators is a bare initial condition, still read at the instance's
// first move).
void lr_prepare(RefinementChecker_ptr checker, TeldComponent_ptr comp, Olist_ptr subs, TeldContract_ptr skip) {
  TeldSpec_ptr spec = RefinementChecker_get_teld(checker);
  MarvoEnv_ptr env = lr_env(comp);
  // What an interrupted check may have left goes first.
  TeldComponent_reset_ltl2duz_ref_behaviors(comp);
  // The layer goes on every way out, also when an error strikes, so that
  // the component's layers are the same before and after the obligation.
  teld::Owned<lr_remove_layer> gone(comp);
  LrSeen seen;
  for (TeldContract_ptr sub : Olist_range<TeldContract_ptr>(subs)) {
    if (skip != nullptr && TeldContract_get_id(sub) == TeldContract_get_id(skip)) continue;
    lr_contract(spec, comp, sub, &seen);
  }
  if (TeldComponent_is_async(comp)) {
    NodeMgr_ptr nodes = lr_nodes(env);
    hash_ptr table = new_assoc();
    teld::Owned<free_assoc> table_gone(table);
    std::map<node_ptr, node_ptr> lists;
    for (const auto& [atom, context] : seen) {
      lists[context] = NodeMgr_cons(nodes, atom, lists[context]);
    }
    for (const auto& [context, list] : lists) insert_assoc(table, context, list);
    TeldAsyncDUZ_apply_refinement_behaviours(spec, comp, table);
  }
}

void lr_prep_comp(RefinementChecker_ptr checker, TeldComponent_ptr comp, Olist_ptr subs) {
  lr_prepare(checker, comp, subs, nullptr);
}

void lr_prep_comp_env(RefinementChecker_ptr checker, TeldComponent_ptr comp, TeldContract_ptr sub, Olist_ptr subs) {
  // With a single subcontract no tableau is made and no layer is there.
  lr_prepare(checker, comp, subs, sub);
}

void lr_reset(RefinementChecker_ptr, TeldComponent_ptr comp) { TeldComponent_reset_ltl2duz_ref_behaviors(comp); }

// The constraint, the connections and the context, as the plain
// obligations have them.
node_ptr lr_close(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f, node_ptr context) {
  MarvoEnv_ptr env = lr_env(comp);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr constraint = TeldComponent_get_constraint(comp);
  f = ExprMgr_and(em, f, constraint == Nil ? ExprMgr_true(em) : constraint);
  f = TeldComponent_apply_connection(comp, f);
  if (context != Nil) {
    TeldComponent_ptr system = TeldSpec_get_system(spec);
    SymbTable_ptr st = TeldComponent_get_symb_table(system != nullptr ? system : comp);
    f = TeldNode_remove_nil_context_from_expr(env, Compile_FlattenSexp(st, f, context));
  }
  return f;
}

node_ptr lr_build_po_impl(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract, node_ptr context,
                          Olist_ptr) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(lr_env(comp));
  node_ptr refined = ExprMgr_implies(em, TeldContract_get_assumption(contract), TeldContract_get_guarantee(contract));
  return lr_close(spec, comp, ExprMgr_not(em, refined), context);
}

node_ptr lr_build_po_env(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract, TeldContract_ptr sub,
                         node_ptr context, Olist_ptr) {
  MarvoEnv_ptr env = lr_env(comp);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr assumption = TeldContract_get_assumption(sub);
  if (TeldComponent_is_async(comp)) {
    // The member's own assumption read at its instance's moves.
    node_ptr id = lr_clean(env, TeldContract_get_id(sub));
    node_ptr path = node_get_type(id) == DOT ? car(id) : Nil;
    node_ptr name = node_get_type(id) == DOT ? cdr(id) : id;
    TeldComponent_ptr owner = path == Nil ? nullptr : TeldSpec_get_subsubcomponent_by_symbol(spec, comp, path);
    TeldContract_ptr own = owner == nullptr ? nullptr : TeldComponent_get_contract(owner, name);
    if (own == nullptr) ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), id, "Error: sub contract not defined: ");
    assumption =
        TeldComponent_prefix_comp_vars(TeldAsync_rewrite_with_stuttering(owner, TeldContract_get_assumption(own)), comp,
                                       path, TeldComponent_get_symb_table(comp));
  }
  node_ptr f = ExprMgr_and(em, TeldContract_get_assumption(contract), ExprMgr_not(em, assumption));
  return lr_close(spec, comp, f, context);
}

}  // namespace

void TeldLtl2DuzRefinement_enable_checker(RefinementChecker_ptr checker) {
  RefinementChecker_set_build_PO_impl(checker, lr_build_po_impl);
  RefinementChecker_set_build_PO_env(checker, lr_build_po_env);
  RefinementChecker_set_prep_comp(checker, lr_prep_comp);
  RefinementChecker_set_prep_comp_env(checker, lr_prep_comp_env);
  RefinementChecker_set_reset_comp(checker, lr_reset);
  RefinementChecker_set_reset_comp_env(checker, lr_reset);
}
