// Parametric proof obligations of contract refinements.
#include "tool/core/param/param_refinement/TeldParamRefinement.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldEnvNodes.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"

namespace {

void ppo_log(MarvoEnv_ptr env, int level, const char* fmt, node_ptr n) {
  if (!MarvoEnv_has_value(env, TELD_LOGGER_KEY)) return;
  Logger_vnlog(TeldEnv_get_logger(env), MarvoEnv_get_wff_printer(env), OptsHandler_get_instance(env), level, fmt, n);
}

// The declared type of a parametric subcomponent declaration.
node_ptr ppo_param_sub_type(node_ptr decl) {
  return node_get_type(decl) == TELD_SUB_ARRAY ? cdr(car(decl)) : cdr(decl);
}

}  // namespace

node_ptr TeldParamRefinement_contextualize(TeldComponent_ptr sub, node_ptr f, node_ptr context) {
  MarvoEnv_ptr env = TeldComponent_get_environment(sub);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldParamHeldSet kept(TeldNode_get_it_index_vars_from_formula(nodes, f));
  TeldParamHeldSet symbols(TeldNode_get_symbols_in_expr(f, Set_MakeEmpty()));
  for (Set_Iterator_t it = Set_GetFirstIter(symbols.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* s = static_cast<node_ptr>(Set_GetMember(symbols.set, it));
    if (TeldComponent_is_symbol_constant(sub, s)) kept.set = Set_AddMember(kept.set, s);
  }
  return TeldNode_contextualize_expr(env, f, context, kept.set);
}

node_ptr TeldParamRefinement_get_refinement_param_assumption(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  ppo_log(env, 3, "TeldParamRefinement_get_refinement_param_assumption: input value: '%N'\n",
          TeldComponent_get_name(comp));
  ppo_log(env, 2, "Getting refinement assumption of component '%N'\n", TeldComponent_get_name(comp));
  node_ptr a = TeldComponent_get_joined_parameter_assumptions(comp);
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, teld_param_normal(env, cdr(sub)));
    if (type == nullptr) continue;
    a = ExprMgr_and(exprs, a,
                    TeldParamRefinement_contextualize(type, TeldComponent_get_joined_parameter_assumptions(type),
                                                      teld_param_normal(env, car(sub))));
  }
  for (node_ptr entry : Olist_range<node_ptr>(TeldComponent_get_param_sub_list(comp))) {
    node_ptr decl = car(entry);
    node_ptr guard = cdr(entry);
    TeldComponent_ptr type = TeldSpec_get_component(spec, teld_param_normal(env, ppo_param_sub_type(decl)));
    if (type == nullptr) continue;
    node_ptr p = TeldComponent_get_joined_parameter_assumptions(type);
    if (ExprMgr_is_true(exprs, p)) continue;
    if (ExprMgr_is_false(exprs, p)) {
      // No instance can exist: the declaration's guard must not hold.
      a = ExprMgr_and(exprs, a, guard != Nil ? ExprMgr_not(exprs, guard) : ExprMgr_false(exprs));
      continue;
    }
    node_ptr name = teld_param_normal(env, TeldComponent_get_param_sub_name(comp, entry));
    node_ptr m = Nil;
    if (node_get_type(decl) == TELD_SUB_ARRAY) {
      // Every element: over a fresh index below the array's size.
      node_ptr size = cdr(car(cdr(decl)));
      node_ptr index = SymbTable_get_fresh_symbol_name(TeldComponent_get_symb_table(comp), "__index_");
      if (index != Nil && node_get_type(index) == DOT) index = cdr(index);
      node_ptr element = NodeMgr_find_node(nodes, ARRAY, name, index);
      node_ptr bound = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, LE, ExprMgr_number(exprs, 0), index),
                                         NodeMgr_find_node(nodes, LT, index, size));
      m = NodeMgr_find_node(nodes, TELD_BIG_AND, TeldParamRefinement_contextualize(type, p, element), bound);
    } else {
      m = TeldParamRefinement_contextualize(type, p, name);
    }
    if (guard != Nil) m = ExprMgr_implies(exprs, guard, m);
    a = ExprMgr_and(exprs, a, m);
  }
  ppo_log(env, 3, "Return value: '%N'\n", a);
  return a;
}
