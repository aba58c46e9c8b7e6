// Parametric proof obligations of contract refinements.
#include "tool/core/param/param_refinement/TeldParamRefinement.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/param/TeldParamUtil.h"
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

namespace {

bool ppo_is(node_ptr n, int kind) { return n != Nil && node_get_type(n) == kind; }

// Whether bound, over index, runs exactly over an array of size: its upper
// comparison then says nothing the array does not.
bool ppo_bound_is_size(IterationBound_ptr bound, node_ptr index, node_ptr size, MarvoEnv_ptr env) {
  if (size == Nil || index == Nil) return false;
  if (teld_param_normal(env, IterationBound_get_index_var(bound)) != teld_param_normal(env, index)) return false;
  return node_get_type(IterationBound_get_right_side(bound)) == LT &&
         teld_param_normal(env, IterationBound_get_upper_bound_node(bound)) == teld_param_normal(env, size);
}

}  // namespace

node_ptr TeldParamRefinement_apply_param_connections(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  ppo_log(env, 3, "apply_param_connections: input value: '%N'\n", f);
  ppo_log(env, 2, "Applying parametrized connections to proof obligation '%N'\n", f);
  TeldParamHeldSet symbols(TeldNode_get_symbols_in_expr(f, Set_MakeEmpty()));
  node_ptr result = f;
  for (Set_Iterator_t it = Set_GetFirstIter(symbols.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* w = static_cast<node_ptr>(Set_GetMember(symbols.set, it));
    node_ptr u = w;
    for (ParamTeldConnection_ptr d : Olist_range<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
      node_ptr left = teld_param_normal(env, ParamTeldConnection_get_left_side(d));
      if (left == Nil || !TeldNode_same_array_name(env, w, left)) continue;
      // The indexes of the port against those of the connection's target:
      // the context's (an element of a subcomponent array) and the port's.
      node_ptr w_context = ppo_is(w, DOT) || ppo_is(w, ARRAY) ? TeldNode_pop_context(env, w) : Nil;
      node_ptr l_context = ppo_is(left, DOT) || ppo_is(left, ARRAY) ? TeldNode_pop_context(env, left) : Nil;
      node_ptr w_rest = TeldNode_get_uncontextualized_expr(nodes, w);
      node_ptr l_rest = TeldNode_get_uncontextualized_expr(nodes, left);
      std::vector<std::pair<node_ptr, node_ptr>> equal;  // (port's index, target's index)
      if (ppo_is(w_context, ARRAY) && ppo_is(l_context, ARRAY)) equal.emplace_back(cdr(w_context), cdr(l_context));
      if (ppo_is(w_rest, ARRAY) && ppo_is(l_rest, ARRAY)) equal.emplace_back(cdr(w_rest), cdr(l_rest));
      // The condition: the guard and every bound, less the upper comparison
      // of a bound that runs over its whole array.
      node_ptr sub_size = Nil;
      node_ptr sub_index = Nil;
      if (ppo_is(l_context, ARRAY) && ppo_is(cdr(l_context), ATOM)) {
        sub_index = cdr(l_context);
        sub_size = TeldComponent_get_sub_array_size_node(comp, teld_param_normal(env, car(l_context)));
      }
      node_ptr port_size = Nil;
      node_ptr port_index = Nil;
      if (ppo_is(l_rest, ARRAY) && ppo_is(cdr(l_rest), ATOM)) {
        port_index = cdr(l_rest);
        TeldComponent_ptr owner =
            l_context == Nil ? comp : TeldParamUtil_get_param_subcomp(spec, comp, teld_param_normal(env, l_context));
        if (owner != nullptr) port_size = TeldComponent_get_array_port_size_node(owner, car(l_rest));
      }
      node_ptr m = ParamTeldConnection_get_guard(d);
      for (IterationBound_ptr b : Olist_range<IterationBound_ptr>(ParamTeldConnection_get_iteration_bounds(d))) {
        const bool ignored =
            ppo_bound_is_size(b, sub_index, sub_size, env) || ppo_bound_is_size(b, port_index, port_size, env);
        if (ignored) {
          ppo_log(env, 3, "Iteration bound '%N' added to ignored iteration bound assoc\n",
                  IterationBound_get_self_as_node(b));
        } else {
          m = ExprMgr_and(exprs, m, IterationBound_get_right_side(b));
        }
        m = ExprMgr_and(exprs, m, IterationBound_get_left_side(b));
      }
      // Normalised, so that the index variables are the same nodes as the
      // target's.
      node_ptr v = teld_param_normal(env, ParamTeldConnection_get_right_side(d));
      m = teld_param_normal(env, m);
      for (const auto& [port_value, target_index] : equal) {
        m = TeldNode_substitute(nodes, m, teld_param_normal(env, target_index), port_value);
        v = TeldNode_substitute(nodes, v, teld_param_normal(env, target_index), port_value);
      }
      if (m == Nil) m = ExprMgr_true(exprs);
      u = ExprMgr_ite(exprs, teld_param_normal(env, m), teld_param_normal(env, v), u, st);
    }
    if (u != w) result = TeldNode_substitute(nodes, result, w, u);
  }
  ppo_log(env, 2, "Parametrized connections applied to proof obligation. Result: '%N'\n", result);
  ppo_log(env, 3, "Return value: '%N'\n", result);
  return result;
}
