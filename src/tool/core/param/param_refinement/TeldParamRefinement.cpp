// Parametric proof obligations of contract refinements.
#include "tool/core/param/param_refinement/TeldParamRefinement.h"

#include <set>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/param_refinement/TeldParamBounds.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/utils/TeldEnvNodes.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// fmt must hold exactly one %N, for n. Messages with more arguments call Logger_vnlog directly,
// behind the same test for a logger.
void ppo_log(MarvoEnv_ptr env, int level, const char* fmt, node_ptr n) {
  if (!MarvoEnv_has_value(env, TELD_LOGGER_KEY)) return;
  Logger_vnlog(TeldEnv_get_logger(env), MarvoEnv_get_wff_printer(env), OptsHandler_get_instance(env), level, fmt, n);
}

// The declared type of a parametric subcomponent declaration.
node_ptr ppo_param_sub_type(node_ptr decl) {
  // An array declaration keeps its type one level deeper than a plain one, because its cdr is
  // taken up by the part the size is read from.
  return node_get_type(decl) == TELD_SUB_ARRAY ? cdr(car(decl)) : cdr(decl);
}

}  // namespace

// Moves f from the subcomponent's names to those of the component that holds it, leaving two kinds
// of name alone: index variables of iterated formulas, and constants. In context s, big_and(0 <= i
// < n, x[i]) becomes big_and(0 <= i < s.n, s.x[i]); an s.i there would no longer be the variable
// its loop binds.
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

// Joins the component's own parameter assumptions with those of its subcomponents' types, each put
// in the context of the instance it is about. Both obligation builders start from this, so that
// parameter values the assumptions exclude cannot yield a counterexample.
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
    // A type the specification does not have contributes nothing; the same holds for parametric
    // declarations below.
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
    // Left out early, so that no loop over the elements is built around a body that says nothing.
    if (ExprMgr_is_true(exprs, p)) continue;
    if (ExprMgr_is_false(exprs, p)) {
      // No instance can exist: the declaration's guard must not hold.
      a = ExprMgr_and(exprs, a, guard != Nil ? ExprMgr_not(exprs, guard) : ExprMgr_false(exprs));
      continue;
    }
    node_ptr name = teld_param_normal(env, TeldComponent_get_param_sub_name(comp, entry));
    node_ptr m = Nil;
    // Stays Nil for a plain subcomponent, which has neither a loop nor elements to go through and
    // ends in the last branch below.
    node_ptr size = node_get_type(decl) == TELD_SUB_ARRAY ? cdr(car(cdr(decl))) : Nil;
    if (size != Nil && node_get_type(size) == NUMBER) {
      // A fixed size: the elements one by one, those the SUB list above
      // already gave left out.
      m = ExprMgr_true(exprs);
      // Elements are numbered from 0: a size of 3 gives name[0], name[1] and name[2].
      for (int k = 0; k < node_get_int(size); ++k) {
        node_ptr element = teld_param_normal(env, NodeMgr_find_node(nodes, ARRAY, name, ExprMgr_number(exprs, k)));
        if (find_assoc(TeldComponent_get_sub_type(comp), element) != Nil) continue;
        m = ExprMgr_and(exprs, m, TeldParamRefinement_contextualize(type, p, element));
      }
    } else if (node_get_type(decl) == TELD_SUB_ARRAY) {
      // Every element: over a fresh index below the array's size.
      node_ptr index = SymbTable_get_fresh_symbol_name(TeldComponent_get_symb_table(comp), "__index_");
      // The bare name is needed, since the index serves as the variable of the loop built below
      // and must be the same node in the element and in the bound.
      if (index != Nil && node_get_type(index) == DOT) index = cdr(index);
      node_ptr element = NodeMgr_find_node(nodes, ARRAY, name, index);
      node_ptr bound = NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, LE, ExprMgr_number(exprs, 0), index),
                                         NodeMgr_find_node(nodes, LT, index, size));
      // The context is applied to the assumption before the loop is put around it. The index comes
      // in through element, already in the names of comp, so it is not given a context itself.
      m = NodeMgr_find_node(nodes, TELD_BIG_AND, TeldParamRefinement_contextualize(type, p, element), bound);
    } else {
      m = TeldParamRefinement_contextualize(type, p, name);
    }
    // The assumption binds only where the declaration exists; under assignments in which the guard
    // fails it must not rule anything out.
    if (guard != Nil) m = ExprMgr_implies(exprs, guard, m);
    a = ExprMgr_and(exprs, a, m);
  }
  ppo_log(env, 3, "Return value: '%N'\n", a);
  return a;
}

namespace {

// Tests for Nil first, so callers can ask for the kind of a context or an index that may be
// absent.
bool ppo_is(node_ptr n, int kind) { return n != Nil && node_get_type(n) == kind; }

// Whether bound, over index, runs exactly over an array of size: its upper
// comparison then says nothing the array does not.
bool ppo_bound_is_size(IterationBound_ptr bound, node_ptr index, node_ptr size, MarvoEnv_ptr env) {
  // For s[i].p := e over 0 <= i < n with s of size n, the comparison i < n adds nothing. Names are
  // compared as normalised nodes, and the form must be a strict i < size: i <= n - 1 is not
  // recognised and simply stays in the condition.
  if (size == Nil || index == Nil) return false;
  if (teld_param_normal(env, IterationBound_get_index_var(bound)) != teld_param_normal(env, index)) return false;
  return node_get_type(IterationBound_get_right_side(bound)) == LT &&
         teld_param_normal(env, IterationBound_get_upper_bound_node(bound)) == teld_param_normal(env, size);
}

}  // namespace

// Replaces the ports that parametric connections drive by what drives them. With p[i] := q[i] for
// 0 <= i < n, the port p[2] becomes: if 0 <= 2 and 2 < n then q[2] else p[2], where 2 < n is left
// out if n is the declared size of p.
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
    // The chain starts from the port itself, which remains its last else: where no connection's
    // condition holds, the port is left free.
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
      // The pair is recorded when both sides have an index at this place, here for the
      // subcomponent array and on the next line for the port itself.
      if (ppo_is(w_context, ARRAY) && ppo_is(l_context, ARRAY)) equal.emplace_back(cdr(w_context), cdr(l_context));
      if (ppo_is(w_rest, ARRAY) && ppo_is(l_rest, ARRAY)) equal.emplace_back(cdr(w_rest), cdr(l_rest));
      // The condition: the guard and every bound, less the upper comparison
      // of a bound that runs over its whole array.
      node_ptr sub_size = Nil;
      node_ptr sub_index = Nil;
      // A bound can be dropped only if it runs over the variable that indexes the target, so the
      // index must be a plain name. Otherwise both stay Nil and ppo_bound_is_size answers false.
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
        // Only a parametric port's size can be a parameter expression.
        node_ptr guarded = owner == nullptr ? Nil : TeldComponent_get_param_port(owner, car(l_rest));
        node_ptr decl = guarded == Nil ? Nil : ParamNodes_check_param_port_instance(guarded);
        if (decl != Nil) port_size = TeldComponent_get_array_port_size_node(owner, decl);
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
        // The lower comparison is kept even when the upper one is dropped, as the array's size
        // says nothing about a loop that starts above 0.
        m = ExprMgr_and(exprs, m, IterationBound_get_left_side(b));
      }
      // Normalised, so that the index variables are the same nodes as the
      // target's.
      node_ptr v = teld_param_normal(env, ParamTeldConnection_get_right_side(d));
      m = teld_param_normal(env, m);
      // Condition and value are both read at the port's own index: asked for p[2], a target p[i]
      // turns i < n into 2 < n and q[i] into q[2].
      for (const auto& [port_value, target_index] : equal) {
        m = TeldNode_substitute(nodes, m, teld_param_normal(env, target_index), port_value);
        v = TeldNode_substitute(nodes, v, teld_param_normal(env, target_index), port_value);
      }
      // Nil here means that the connection has neither guard nor bounds, so it applies without a
      // condition.
      if (m == Nil) m = ExprMgr_true(exprs);
      // Each matching connection wraps the chain of the earlier ones, so the last one in the list
      // is tested first.
      u = ExprMgr_ite(exprs, teld_param_normal(env, m), teld_param_normal(env, v), u, st);
    }
    // Done once, after all connections have been folded in. As u still holds w in its last else,
    // replacing w after each connection would nest the earlier chains inside themselves.
    if (u != w) result = TeldNode_substitute(nodes, result, w, u);
  }
  ppo_log(env, 2, "Parametrized connections applied to proof obligation. Result: '%N'\n", result);
  ppo_log(env, 3, "Return value: '%N'\n", result);
  return result;
}

namespace {

// Callers use this to leave out a loop around a body that does not depend on the index. Nil is not
// counted as constant.
bool ppo_is_constant(ExprMgr_ptr exprs, node_ptr n) {
  return n != Nil && (ExprMgr_is_true(exprs, n) || ExprMgr_is_false(exprs, n) || teld_param_is_constant(n));
}

// An absent guard, constraint or guarantee adds nothing to a conjunction. A missing assumption
// part in the environment obligation is the exception: there Nil is turned into false.
node_ptr ppo_true_if_none(ExprMgr_ptr exprs, node_ptr n) { return n == Nil ? ExprMgr_true(exprs) : n; }

node_ptr ppo_fresh_index(TeldComponent_ptr comp) {
  node_ptr index = SymbTable_get_fresh_symbol_name(TeldComponent_get_symb_table(comp), "__index_");
  return index != Nil && node_get_type(index) == DOT ? cdr(index) : index;
}

// The part of one refining element name q (sub.c or sub[k].c[j]): the
// guarantee of the contract it names, or with negated set the negation of
// its assumption, in the instance's context; none when q names no
// contract of the instance's type.
node_ptr ppo_single_part(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr q, bool negated) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  ppo_log(env, 3, "get_single_subcomp_po: input value: '%N'\n", q);
  // Normalised before it is split, because the contract names it is compared with below are
  // compared as nodes.
  q = teld_param_normal(env, TeldNode_remove_nil_context_from_expr(env, q));
  // Splits the name into instance and contract: sub[k].c[j] gives x = sub[k] and c = c[j]. Without
  // a context there is no instance, sub stays null and the result is Nil.
  node_ptr x = ppo_is(q, DOT) || ppo_is(q, ARRAY) ? TeldNode_pop_context(env, q) : Nil;
  node_ptr c = teld_param_normal(env, TeldNode_get_uncontextualized_expr(nodes, q));
  TeldComponent_ptr sub = x == Nil ? nullptr : TeldParamUtil_get_param_subcomp(spec, comp, teld_param_normal(env, x));
  node_ptr part = Nil;
  if (sub != nullptr) {
    TeldContract_ptr k = TeldComponent_get_contract(sub, c);
    if (k != nullptr) {
      node_ptr f = negated ? ExprMgr_not(exprs, TeldContract_get_assumption(k)) : TeldContract_get_norm_guarantee(k);
      // The rewriting is done for sub, so it has to come before contextualize, while f is still
      // written in that component's own names. The same order is kept for parametric contracts
      // below.
      if (TeldComponent_is_async(comp)) f = TeldAsync_rewrite_with_stuttering(sub, f);
      part = TeldParamRefinement_contextualize(sub, f, x);
    }
    for (ParamTeldContract_ptr pc : Olist_range<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(sub))) {
      // A plain contract of that name wins; the parametric ones are looked at only if there is
      // none.
      if (k != nullptr) break;
      node_ptr id = teld_param_normal(env, ParamTeldContract_get_id(pc));
      node_ptr guard = ppo_true_if_none(exprs, ParamTeldContract_get_guard(pc));
      // The negated assumption of an instance that exists: its guard holds.
      node_ptr negated_assumption =
          ExprMgr_not(exprs, ExprMgr_implies(exprs, guard, ParamTeldContract_get_assumption(pc)));
      if (ppo_is(c, ARRAY) && teld_param_normal(env, car(c)) == id) {
        node_ptr f = negated ? negated_assumption : ParamTeldContract_get_guarded_norm_guarantee(pc);
        if (TeldComponent_is_async(comp)) f = TeldAsync_rewrite_with_stuttering(sub, f);
        f = teld_param_normal(env, TeldParamRefinement_contextualize(sub, f, x));
        node_ptr index = ParamTeldContract_get_index_var(pc);
        // The index variable is put in context the same way as the formula, so that it matches the
        // form it took there. Its value is substituted only afterwards: j in sub[k].c[j] is
        // written in comp's names and must not be given the context of sub.
        if (index != Nil) {
          node_ptr in_context = teld_param_normal(env, TeldParamRefinement_contextualize(sub, index, x));
          f = TeldNode_substitute(nodes, f, in_context, teld_param_normal(env, cdr(c)));
        }
        part = f;
        break;
      }
      if (c == id) {
        // Read as the element's assumption when asked for it, not its
        // guarantee.
        node_ptr f = negated ? negated_assumption : ParamTeldContract_get_guarded_norm_guarantee(pc);
        if (TeldComponent_is_async(comp)) f = TeldAsync_rewrite_with_stuttering(sub, f);
        part = TeldParamRefinement_contextualize(sub, f, x);
        break;
      }
    }
  }
  if (part != Nil) part = teld_param_normal(env, part);
  ppo_log(env, 3, "Return value: '%N'\n", part);
  return part;
}

// The guarantee part of a refinement member: of a parametric body over
// every instance its bounds give, holding where its guard holds.
// A parametric refinement body: its element, guard (none: null) and bounds.
struct PpoBody {
  node_ptr element = Nil;
  node_ptr guard = Nil;
  // Each bound pairs the relation with the lower bound and the relation with the upper one, as the
  // cdr of an iterated formula does. The first becomes the outermost loop.
  std::vector<node_ptr> bounds;
};

PpoBody ppo_body(node_ptr member) {
  PpoBody body;
  ParamNodes_split_refinedby_body(member, &body.element, &body.guard);
  body.bounds = ParamNodes_get_refinedby_body_bounds(cdr(member));
  return body;
}

node_ptr ppo_guarantee_part(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr member) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // A member that is no parametric body names one instance directly and needs neither guard nor
  // loop.
  if (!ppo_is(member, TELD_REFINEDBY_BODY)) return ppo_single_part(spec, comp, member, false);
  const PpoBody body = ppo_body(member);
  node_ptr r = ppo_single_part(spec, comp, body.element, false);
  // Nil tells the caller that the member gives no guarantee; both builders then read it as true.
  if (r == Nil) return Nil;
  if (body.guard != Nil) r = ExprMgr_implies(exprs, body.guard, r);
  const std::vector<node_ptr>& bounds = body.bounds;
  // Wrapped from the last bound to the first, which leaves the first outermost, so that a later
  // bound may use an earlier index, as in 0 <= i < n, 0 <= j < i.
  for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
    if (!ppo_is_constant(exprs, r)) r = NodeMgr_find_node(nodes, TELD_BIG_AND, r, *it);
  }
  return r;
}

// The environment part of r0: some existing instance of it whose
// assumption fails while the other instances of the same body keep their
// guarantees.
node_ptr ppo_env_part(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr r0) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // For a body s[i].c over 0 <= i < n the result below reads: for some i, the guard holds, the
  // assumption of s[i] fails, and every other s[u] in the range gives its guarantee. A member
  // without a body is a single instance, so its negated assumption is all there is.
  if (!ppo_is(r0, TELD_REFINEDBY_BODY)) return ppo_single_part(spec, comp, r0, true);
  const PpoBody body = ppo_body(r0);
  node_ptr element = body.element;
  node_ptr guard = ppo_true_if_none(exprs, body.guard);
  const std::vector<node_ptr>& bounds = body.bounds;
  node_ptr w = ppo_single_part(spec, comp, element, true);
  if (w == Nil) return Nil;
  if (bounds.size() != 1) {
    // Several bounds of one body: each instance of their product is checked
    // alone, so the others' guarantees are not assumed (weaker, still a
    // failure of the instance when satisfiable).
    node_ptr part = ExprMgr_and(exprs, guard, w);
    for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
      if (!ppo_is_constant(exprs, part)) part = NodeMgr_find_node(nodes, TELD_BIG_OR, part, *it);
    }
    return part;
  }
  node_ptr bound = bounds.front();
  // Takes the index variable from the lower relation, whose right side it is.
  node_ptr t = teld_param_normal(env, cdr(car(bound)));
  // A second variable is needed for the other instances, as the loop over them sits inside the one
  // over t. A fresh name keeps it apart from names already in use.
  node_ptr u = teld_param_normal(env, ppo_fresh_index(comp));
  // The other instances u != t, where they exist, give their guarantees.
  node_ptr v = ppo_single_part(spec, comp, element, false);
  if (v != Nil) {
    // The guard is renamed along with the guarantee, so that an instance u is asked for its
    // guarantee only where u itself exists.
    v = TeldNode_substitute(nodes, ExprMgr_implies(exprs, guard, v), t, u);
    if (!ppo_is_constant(exprs, v)) {
      node_ptr u_bound = teld_param_normal(env, TeldNode_substitute(nodes, bound, t, u));
      // Without t != u the guarantee of the very instance under test would be among the premises.
      // The bound is renamed too, so u runs over the same range as t.
      v = NodeMgr_find_node(nodes, TELD_BIG_AND, ExprMgr_implies(exprs, NodeMgr_find_node(nodes, NOTEQUAL, t, u), v),
                            u_bound);
    }
  }
  // The obligation fails when the assumption of some one instance fails:
  // an existential over the instances, not the conjunction of all of them,
  // which would call a refinement correct as soon as one instance's
  // assumption holds.
  node_ptr part = ExprMgr_and(exprs, guard, ExprMgr_and(exprs, w, ppo_true_if_none(exprs, v)));
  if (!ppo_is_constant(exprs, part)) part = NodeMgr_find_node(nodes, TELD_BIG_OR, part, bound);
  return part;
}

// Where a port's type is a range over parameters, its value lies in it.
node_ptr ppo_port_constraints(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  ppo_log(env, 3, "apply_param_ports_constraints: input value: '%N'\n", f);
  ppo_log(env, 2, "Applying parametrized ranges to proof obligation '%N'\n", f);
  auto constraint = [&](TeldComponent_ptr owner, node_ptr p) -> node_ptr {
    // The declaration is looked up by the bare port name, while the constraint is put on the
    // element: p[3] is looked up as p but bounded as p[3].
    node_ptr name = p;
    while (ppo_is(name, ARRAY)) name = car(name);
    name = teld_param_normal(env, name);
    node_ptr guarded = TeldComponent_get_param_port(owner, name);
    node_ptr port = guarded == Nil ? Nil : ParamNodes_check_param_port_instance(guarded);
    // A range without parameters needs nothing here, and neither does a name that is no parametric
    // port; Nil makes the loop below pass over it.
    if (port == Nil || !TeldParamUtil_is_port_type_parametric(owner, port)) return Nil;
    ppo_log(env, 3, "get_param_port_constraints: input value: '%N'\n", p);
    Logger_ptr logger = MarvoEnv_has_value(env, TELD_LOGGER_KEY) ? TeldEnv_get_logger(env) : nullptr;
    if (logger != nullptr) {
      Logger_vnlog(logger, MarvoEnv_get_wff_printer(env), OptsHandler_get_instance(env), 3,
                   "collecting constraints from param_port '%N' owned by component '%N'\n", p,
                   TeldComponent_get_name(owner));
    }
    node_ptr range = TeldParamUtil_get_param_port_type(owner, port);
    SymbTable_ptr st = TeldComponent_get_symb_table(owner);
    // Both ends belong to the range. A port of type 0..n gives p >= 0 and p <= n, in the names of
    // the owner.
    node_ptr k = ExprMgr_and(exprs, ExprMgr_ge(exprs, p, car(range), st), ExprMgr_le(exprs, p, cdr(range), st));
    ppo_log(env, 3, "Return value: '%N'\n", k);
    return k;
  };
  node_ptr all = ExprMgr_true(exprs);
  TeldParamHeldSet symbols(TeldNode_get_symbols_in_expr(f, Set_MakeEmpty()));
  for (Set_Iterator_t it = Set_GetFirstIter(symbols.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* p = static_cast<node_ptr>(Set_GetMember(symbols.set, it));
    node_ptr k = Nil;
    node_ptr base = p;
    while (ppo_is(base, ARRAY)) base = car(base);
    if (ppo_is(base, ATOM)) {
      k = constraint(comp, p);
    } else if (ppo_is(base, DOT)) {
      // A port of the subcomponent at the context: its own range there.
      node_ptr context = TeldNode_pop_context(env, p);
      TeldComponent_ptr sub =
          context == Nil ? nullptr : TeldParamUtil_get_param_subcomp(spec, comp, teld_param_normal(env, context));
      if (sub != nullptr) {
        // Built in the subcomponent's own names first and then moved into its context as a whole,
        // so that the ends of the range refer to its parameters: s.p <= s.n, not s.p <= n.
        k = constraint(sub, TeldNode_get_uncontextualized_expr(nodes, p));
        if (k != Nil) k = TeldParamRefinement_contextualize(sub, k, context);
      }
    }
    if (k == Nil) continue;
    if (MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
      Logger_vnlog(TeldEnv_get_logger(env), MarvoEnv_get_wff_printer(env), OptsHandler_get_instance(env), 2,
                   "Found new constraint from param port `%N`.\nConstraint = '%N'", p, k);
    }
    // Gathered apart and joined to f after the loop, so the names in the constraints are not
    // themselves searched for ranges.
    all = ExprMgr_and(exprs, all, k);
  }
  node_ptr result = ExprMgr_and(exprs, f, all);
  ppo_log(env, 2, "Parametrized port ranges applied to proof obligation. Result = '%N'\n", result);
  ppo_log(env, 3, "Return value: '%N'\n", result);
  return result;
}

node_ptr ppo_remove_quantifiers(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges, node_ptr f,
                                bool to_elements) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  ppo_log(env, 3, "remove_quantifiers: input value: '%N'\n", f);
  node_ptr in = teld_param_normal(env, f);
  ppo_log(env, 2, "removing quantifiers from ppo: '%N'\n", in);
  // Loops go before indexes. In x[i + n] the index i has no entry in ranges, so its bounds could
  // not be found; once the loop is expanded i is a number, and what is left reads parameters
  // alone. The simplification that follows folds the guards that have become constant.
  node_ptr out = remove_quantifiers_using_bounds(inst, comp, ranges, in);
  out = remove_parameters_from_index_variables(inst, comp, ranges, out, to_elements);
  out = ExprMgr_simplify(exprs, TeldComponent_get_symb_table(comp), out);
  if (MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
    Logger_vnlog(TeldEnv_get_logger(env), MarvoEnv_get_wff_printer(env), OptsHandler_get_instance(env), 2,
                 "removed quantifiers from '%N', result = '%N'\n", in, out);
  }
  ppo_log(env, 3, "Return value: '%N'\n", out);
  return out;
}

// Turns an obligation into one without iterated formulas or parametric indexes. The order of the
// steps matters: each may bring in constructs that a later one removes, and the second removal at
// the end deals with what the constraint and the ordinary connections add.
node_ptr ppo_transform(TeldInstantiator_ptr inst, TeldComponent_ptr comp, hash_ptr ranges, node_ptr f) {
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(inst);
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  ppo_log(env, 3, "transform_proof_obligation: input value: '%N'\n", f);
  if (TeldComponent_is_async(comp)) f = TeldAsync_apply_stuttering(spec, comp, f);
  // Comes before the removal, because the values and conditions it puts in may hold indexes and
  // parameters that have to be spelt out as well.
  f = TeldParamRefinement_apply_param_connections(spec, comp, f);
  // The contracts of the refining members and the parametric connections
  // name elements the definer has checked for every assignment: an index
  // beyond them is one a connection's bound leaves out.
  f = ppo_remove_quantifiers(inst, comp, ranges, f, true);
  // Comes after the removal, so that ranges are attached to the elements actually read, such as
  // p[2], and not to a p[i] whose index belongs to a loop.
  f = ppo_port_constraints(spec, comp, f);
  // The constraint is joined first, so that the connections are applied to the ports it mentions
  // as well.
  f = TeldComponent_apply_connection(
      comp, ExprMgr_and(exprs, ppo_true_if_none(exprs, TeldComponent_get_constraint(comp)), f));
  // The constraint and the ordinary connections may hold iterated formulas
  // over parameters of their own (b := big_and(for 0 <= i < n, ...)): the
  // engines get none. The constraint's elements are not checked before:
  // one that does not exist is an error here.
  if (TeldNode_contains_node_types(f, 3, TELD_BIG_AND, TELD_BIG_OR, TELD_COUNT) ||
      TeldNode_contains_node_types(f, 1, ARRAY)) {
    f = ppo_remove_quantifiers(inst, comp, ranges, f, false);
  }
  ppo_log(env, 3, "Return value: '%N'\n", f);
  return f;
}

// The assumption and the guarantee of either kind of contract.
struct PpoContract {
  node_ptr id;
  node_ptr assumption;
  node_ptr norm_guarantee;
  // Both stay Nil for a plain contract, and ppo_over_instances then returns the obligation as it
  // is.
  node_ptr guard = Nil;
  node_ptr bound = Nil;
};

// The flag decides how the untyped pointer is cast, so it must match the real kind of the
// contract; nothing here can check that.
PpoContract ppo_contract(MarvoEnv_ptr env, void* contract, bool parametric) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (!parametric) {
    auto* k = static_cast<TeldContract_ptr>(contract);
    return {TeldContract_get_id(k), TeldContract_get_assumption(k), TeldContract_get_norm_guarantee(k)};
  }
  auto* pc = static_cast<ParamTeldContract_ptr>(contract);
  // Null when the contract has no index; it exists then as a single contract, perhaps under a
  // guard. The guard is not folded into the guarantee here but handed on for ppo_over_instances to
  // add.
  IterationBound_ptr b = ParamTeldContract_get_iteration_bound(pc);
  return {ParamTeldContract_get_id(pc), ParamTeldContract_get_assumption(pc),
          ExprMgr_implies(exprs, ParamTeldContract_get_assumption(pc), ParamTeldContract_get_guarantee(pc)),
          ParamTeldContract_get_guard(pc), b != nullptr ? IterationBound_get_self_as_node(b) : Nil};
}

// A parametric contract's obligation q over every instance it has:
// satisfiable when some instance fails.
node_ptr ppo_over_instances(MarvoEnv_ptr env, const PpoContract& k, node_ptr q) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (k.bound != Nil && !ppo_is_constant(exprs, q)) q = NodeMgr_find_node(nodes, TELD_BIG_OR, q, k.bound);
  // Joined with AND and not as a premise: the obligation is satisfiable when the refinement fails,
  // and under an implication a contract whose guard is false would be reported as failing.
  if (k.guard != Nil && !ExprMgr_is_true(exprs, k.guard)) q = ExprMgr_and(exprs, k.guard, q);
  return q;
}

}  // namespace

// Parametric refinements are searched under the contract's header node first and then under its
// bare name. The result may be null, which the builders read as a refinement without members.
Set_t TeldParamRefinement_get_refinement(TeldComponent_ptr comp, void* contract, bool parametric) {
  if (!parametric) return TeldComponent_get_contract_refinement(comp, static_cast<TeldContract_ptr>(contract));
  auto* pc = static_cast<ParamTeldContract_ptr>(contract);
  Set_t set = TeldComponent_get_param_contract_refinement(comp, ParamTeldContract_get_header_node(pc));
  return set != nullptr ? set : TeldComponent_get_param_contract_refinement(comp, ParamTeldContract_get_id(pc));
}

namespace {

// The line of a refinement: that of a member that has one. The nodes an
// obligation is built of carry it, so that a message about what its loops
// expand to tells where they are written.
int ppo_refinement_line(Set_t set) {
  for (Set_Iterator_t it = Set_GetFirstIter(set); set != nullptr && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    const int line = node_get_lineno(static_cast<node_ptr>(Set_GetMember(set, it)));
    // The first member with a positive line decides. If there is none, the result is 0.
    if (line > 0) return line;
  }
  return 0;
}

}  // namespace

// The obligation is satisfiable exactly when the refinement fails here. For a contract refined by
// a.c and b.d it reads: parameter assumptions, the guarantees of a.c and b.d, and the negation of
// the contract's own normalised guarantee.
node_ptr TeldParamRefinement_build_imp_ppo(TeldInstantiator_ptr inst, TeldComponent_ptr comp, void* contract,
                                           hash_ptr ranges, bool parametric) {
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(inst);
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  const PpoContract k = ppo_contract(env, contract, parametric);
  ppo_log(env, 3, "TeldParamRefinement_build_imp_ppo: input value: '%N'\n", k.id);
  ppo_log(env, 2, "Start building implementation proof obligation for contract '%N'\n", k.id);
  Set_t set = TeldParamRefinement_get_refinement(comp, contract, parametric);
  // The scope has to stay open until the function returns, because the expansion in ppo_transform
  // creates nodes as well.
  MarvoLineScope line(ppo_refinement_line(set));
  node_ptr a = TeldParamRefinement_get_refinement_param_assumption(spec, comp);
  for (Set_Iterator_t it = Set_GetFirstIter(set); set != nullptr && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    a = ExprMgr_and(
        exprs, a,
        ppo_true_if_none(exprs, ppo_guarantee_part(spec, comp, static_cast<node_ptr>(Set_GetMember(set, it)))));
  }
  node_ptr f = ExprMgr_and(exprs, a, ExprMgr_not(exprs, k.norm_guarantee));
  if (parametric) {
    ppo_log(env, 3, "opr_add_int_pcontract: input value: '%N'\n", f);
    // Must come before ppo_transform, which expands the loop over the instances that this adds;
    // added later, the loop would reach the engines.
    f = ppo_over_instances(env, k, f);
    ppo_log(env, 3, "Return value: '%N'\n", f);
  }
  f = ppo_transform(inst, comp, ranges, f);
  ppo_log(env, 2, "Implementation proof obligation is '%N'\n", f);
  ppo_log(env, 3, "Return value: '%N'\n", f);
  return f;
}

// Checks one member of the refinement: can its assumption fail while the contract's assumption
// holds and the other members keep their guarantees? With members a.c and b.d and element a.c it
// reads: contract's assumption, parameter assumptions, negated assumption of a.c, guarantee of
// b.d.
node_ptr TeldParamRefinement_build_env_ppo(TeldInstantiator_ptr inst, TeldComponent_ptr comp, void* contract,
                                           node_ptr element, hash_ptr ranges, bool parametric) {
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(inst);
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  const PpoContract k = ppo_contract(env, contract, parametric);
  ppo_log(env, 3, "TeldParamRefinement_build_env_ppo: input value: '%N'\n", element);
  ppo_log(env, 2, "Start building environment proof obligation for refinement '%N'\n", element);
  Set_t set = TeldParamRefinement_get_refinement(comp, contract, parametric);
  MarvoLineScope line(ppo_refinement_line(set));
  node_ptr a = TeldParamRefinement_get_refinement_param_assumption(spec, comp);
  bool found = false;
  for (Set_Iterator_t it = Set_GetFirstIter(set); set != nullptr && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* r = static_cast<node_ptr>(Set_GetMember(set, it));
    // Compared by pointer, so element must be the very node held in the set, not an equal name
    // built elsewhere.
    if (r == element) {
      ppo_log(env, 3, "opr_get_subcomp_env_ppo: input value: '%N'\n", r);
      node_ptr part = ppo_env_part(spec, comp, r);
      ppo_log(env, 3, "Return value: '%N'\n", part);
      // An element that names no contract has no assumption to fail.
      a = ExprMgr_and(exprs, a, part == Nil ? ExprMgr_false(exprs) : part);
      found = true;
    } else {
      a = ExprMgr_and(exprs, a, ppo_true_if_none(exprs, ppo_guarantee_part(spec, comp, r)));
    }
  }
  // An element outside the refinement yields an obligation that nothing satisfies, and thus no
  // failure.
  if (!found) a = ExprMgr_false(exprs);
  // The contract's assumption is the premise, for either kind of contract.
  node_ptr f = ExprMgr_and(exprs, k.assumption, a);
  // Here too the loop over the contract's instances goes on before ppo_transform, which expands
  // it.
  if (parametric) f = ppo_over_instances(env, k, f);
  f = ppo_transform(inst, comp, ranges, f);
  ppo_log(env, 2, "Environment proof obligation is '%N'\n", f);
  ppo_log(env, 3, "Return value: '%N'\n", f);
  return f;
}

// Lists the concrete ports that parametric connections drive, paired with the finite expression
// that drives them. For p[i] over 0 <= i < n with n in 1..3 these are p[0], p[1] and p[2], the
// ports of the largest assignment; the conditions inside the values tell where a connection
// applies.
std::vector<std::pair<node_ptr, node_ptr>> TeldParamRefinement_connected_ports(TeldInstantiator_ptr inst,
                                                                               TeldComponent_ptr comp,
                                                                               hash_ptr ranges) {
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(inst);
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  std::vector<std::pair<node_ptr, node_ptr>> out;
  // Ports are normalised before they are looked up here, so the same port is the same pointer.
  std::set<node_ptr> seen;
  for (ParamTeldConnection_ptr d : Olist_range<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
    // The ports the connection's target names: one per value of its index
    // variables over their widest ranges.
    std::vector<node_ptr> ports{teld_param_normal(env, ParamTeldConnection_get_left_side(d))};
    for (IterationBound_ptr b : Olist_range<IterationBound_ptr>(ParamTeldConnection_get_iteration_bounds(d))) {
      node_ptr index = teld_param_normal(env, IterationBound_get_index_var(b));
      // The loop below includes its start and excludes its end. 0 < i moves the start to 1, and i
      // <= 3 moves the end to 4, so that 3 is still reached.
      const int strict = ppo_is(IterationBound_get_left_side(b), LT) ? 1 : 0;
      const int closed = ppo_is(IterationBound_get_right_side(b), LE) ? 1 : 0;
      node_ptr lo = TeldParamRefinement_resolve_bounds_with_assoc(
          comp, ranges, teld_param_normal(env, IterationBound_get_lower_bound_node(b)), false);
      node_ptr hi = TeldParamRefinement_resolve_bounds_with_assoc(
          comp, ranges, teld_param_normal(env, IterationBound_get_upper_bound_node(b)), true);
      // Each bound multiplies the ports found so far: two values of i and three of j make six
      // ports. A bound whose range is empty leaves none, and the connection then contributes
      // nothing.
      std::vector<node_ptr> each;
      for (node_ptr port : ports) {
        for (int k = node_get_int(lo) + strict; k < node_get_int(hi) + closed; ++k) {
          each.push_back(teld_param_normal(
              env, TeldNode_substitute(nodes, port, index, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), Nil))));
        }
      }
      ports.swap(each);
    }
    for (node_ptr port : ports) {
      // Two connections may drive the same port. One visit is enough, since
      // apply_param_connections folds all the connections of the component into its value.
      if (!seen.insert(port).second) continue;
      node_ptr value = TeldParamRefinement_apply_param_connections(spec, comp, port);
      // The same node back means that no connection took hold, so there is no driver to list.
      if (value == port) continue;
      // The value may still hold parametric indexes, so it is given the same finite form as an
      // obligation.
      out.emplace_back(port, ppo_remove_quantifiers(inst, comp, ranges, value, true));
    }
  }
  return out;
}
