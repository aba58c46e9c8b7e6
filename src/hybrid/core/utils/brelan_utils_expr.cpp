// Formulas of the hybrid layer: frame conditions, equalities over sets of
// variables, rewriting of atoms and times, implication chains, and the
// copying of hierarchies and properties into flat hierarchies.
#include <functional>
#include <stack>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

node_ptr array_element(MarvoEnv_ptr env, node_ptr array, int index) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ARRAY, array,
                           ExprMgr_number(MarvoEnv_get_expr_mgr(env), index));
}

// The leaf kinds that replacing looks up and never descends into.
bool is_replace_leaf(int kind) {
  switch (kind) {
    case ATTIME:
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case WORDARRAY:
    case UWCONST:
    case SWCONST:
      return true;
    default:
      return false;
  }
}

// Rebuilds e bottom-up through leaf(), with one memo table for the call.
node_ptr rebuild(NodeMgr_ptr nodes, node_ptr e, const std::function<node_ptr(node_ptr)>& leaf, hash_ptr memo) {
  if (e == Nil) return Nil;
  if (is_replace_leaf(node_get_type(e))) return leaf(e);
  if (node_ptr done = static_cast<node_ptr>(find_assoc(memo, e)); done != Nil) return done;
  node_ptr result = NodeMgr_find_node(nodes, node_get_type(e), rebuild(nodes, car(e), leaf, memo),
                                      rebuild(nodes, cdr(e), leaf, memo));
  insert_assoc(memo, e, result);
  return result;
}

}  // namespace

bool brelan_utils_var_needs_fc(SymbTable_ptr table, node_ptr var) {
  if (SymbTable_is_symbol_variable_array(table, var)) {
    SymbType_ptr type = SymbTable_get_variable_array_type(table, var);
    MarvoEnv_ptr env = SymbTable_get_environment(table);
    return brelan_utils_var_needs_fc(table, array_element(env, var, SymbType_get_array_lower_bound(type)));
  }
  return SymbTable_is_symbol_state_var(table, var);
}

SymbType_ptr brelan_utils_get_innermost_type(SymbTable_ptr table, node_ptr var) {
  if (SymbTable_is_symbol_variable_array(table, var)) {
    SymbType_ptr type = SymbTable_get_variable_array_type(table, var);
    MarvoEnv_ptr env = SymbTable_get_environment(table);
    return brelan_utils_get_innermost_type(table, array_element(env, var, SymbType_get_array_lower_bound(type)));
  }
  return SymbTable_get_var_type(table, var);
}

bool brelan_utils_set_has_vars_of_type(SymbTable_ptr table, Set_t set, bool (*pred)(const SymbType_ptr type)) {
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(set, it));
    if (SymbTable_is_symbol_var(table, v) && pred(SymbTable_get_var_type(table, v))) return true;
  }
  return false;
}

void brelan_utils_expand_array(SymbTable_ptr table, node_ptr array, NodeList_ptr out) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  SymbType_ptr type = SymbTable_get_variable_array_type(table, array);
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    node_ptr element = array_element(env, array, i);
    if (SymbTable_is_symbol_variable_array(table, element)) {
      brelan_utils_expand_array(table, element, out);
    } else {
      NodeList_append(out, element);
    }
  }
}

node_ptr brelan_utils_create_fc(node_ptr var, node_ptr context, bool contextualise, SymbTable_ptr table) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr name = contextualise ? CompileFlatten_concat_contexts(env, context, var) : var;
  if (SymbTable_is_symbol_variable_array(table, name)) {
    SymbType_ptr type = SymbTable_get_variable_array_type(table, name);
    node_ptr result = ExprMgr_true(exprs);
    for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
      result = ExprMgr_and(exprs, brelan_utils_create_fc(array_element(env, var, i), context, contextualise, table),
                           result);
    }
    return result;
  }
  SymbType_ptr type = SymbTable_get_var_type(table, name);
  node_ptr next = ExprMgr_next(exprs, var, table);
  if (SymbType_is_boolean(type)) return ExprMgr_iff(exprs, next, var);
  if (SymbType_is_word_1(type)) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env),
                            "brelan_process_network_create_fc: found word_1 as state variable type!");
  }
  if (SymbType_is_enum(type) || SymbType_is_word(type) || SymbType_is_integer(type) || SymbType_is_continuous(type) ||
      SymbType_is_intarray(type) || SymbType_is_wordarray(type) || SymbType_is_real(type)) {
    return ExprMgr_equal(exprs, next, var, table);
  }
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "brelan_utils_create_fc: unmanged var type");
}

node_ptr brelan_utils_create_fc_from_set(node_ptr context, bool contextualise, SymbTable_ptr table, Set_t set,
                                         node_ptr guard) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(SymbTable_get_environment(table));
  node_ptr result = ExprMgr_true(exprs);
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(set, it));
    result = ExprMgr_and(exprs, brelan_utils_create_fc(v, context, contextualise, table), result);
  }
  if (guard != Nil && !ExprMgr_is_true(exprs, result)) return ExprMgr_implies(exprs, guard, result);
  return result;
}

node_ptr brelan_utils_encode_var_eq_set(MarvoEnv_ptr env, Set_t set, int time_a, int time_b) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr table = MarvoEnv_get_symb_table(env);
  node_ptr result = ExprMgr_true(exprs);
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr fc = brelan_utils_create_fc(static_cast<node_ptr>(Set_GetMember(set, it)), Nil, false, table);
    BrelanExprIter_ptr conj = BrelanExprIter_create(fc);
    for (; !BrelanExprIter_is_empty(conj); BrelanExprIter_next(conj)) {
      node_ptr c = BrelanExprIter_get_expr(conj);
      if (node_get_type(c) != EQUAL && node_get_type(c) != IFF) continue;
      // The side that is not next(v) is the variable itself.
      node_ptr q = node_get_type(car(c)) == NEXT ? cdr(c) : car(c);
      node_ptr a = ExprMgr_attime(exprs, q, time_a, table);
      node_ptr b = ExprMgr_attime(exprs, q, time_b, table);
      result = ExprMgr_and(exprs, result, NodeMgr_find_node(nodes, node_get_type(c), a, b));
    }
    BrelanExprIter_destroy(conj);
  }
  return result;
}

node_ptr brelan_utils_gen_disj_eq_var(MarvoEnv_ptr env, node_ptr expr, Set_t set) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr result = ExprMgr_false(exprs);
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr eq = NodeMgr_find_node(nodes, EQUAL, expr, static_cast<node_ptr>(Set_GetMember(set, it)));
    result = NodeMgr_find_node(nodes, OR, result, eq);
  }
  return result;
}

node_ptr brelan_utils_replace_expr(MarvoEnv_ptr env, node_ptr expr, hash_ptr table) {
  if (expr == Nil || table == nullptr || st_count(table) == 0) return expr;
  hash_ptr memo = new_assoc();
  node_ptr result = rebuild(
      MarvoEnv_get_node_mgr(env), expr,
      [&](node_ptr leaf) {
        node_ptr to = static_cast<node_ptr>(find_assoc(table, leaf));
        return to != Nil ? to : leaf;
      },
      memo);
  free_assoc(memo);
  return result;
}

node_ptr brelan_utils_retime_expr(MarvoEnv_ptr env, node_ptr expr, hash_ptr time_map) {
  if (expr == Nil || time_map == nullptr) return expr;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  hash_ptr memo = new_assoc();
  node_ptr result = rebuild(
      nodes, expr,
      [&](node_ptr leaf) {
        if (node_get_type(leaf) != ATTIME) return leaf;
        // Keys and values are shifted by one so that time 0 is not a null.
        const long t = node_get_int(cdr(leaf));
        const long m = reinterpret_cast<long>(find_assoc(time_map, reinterpret_cast<void*>(t + 1)));
        if (m - 1 < 0) return leaf;
        return NodeMgr_find_node(nodes, ATTIME, car(leaf), ExprMgr_number(exprs, static_cast<int>(m - 1)));
      },
      memo);
  free_assoc(memo);
  return result;
}

node_ptr brelan_utils_expr_attime_context(MarvoEnv_ptr env, node_ptr expr, node_ptr context, int depth) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  auto at = [&](node_ptr e, int t) { return NodeMgr_find_node(nodes, ATTIME, e, ExprMgr_number(exprs, t)); };
  switch (node_get_type(expr)) {
    case DOT:
      if (MasterNormalizer_normalize_node(normalizer, car(expr)) ==
          MasterNormalizer_normalize_node(normalizer, context)) {
        return at(expr, depth);
      }
      return expr;
    case ARRAY: {
      node_ptr name = brelan_utils_expr_attime_context(env, car(expr), context, depth);
      if (name != Nil && node_get_type(name) == ATTIME) return at(expr, node_get_int(cdr(name)));
      return expr;
    }
    case NEXT: {
      node_ptr inner = brelan_utils_expr_attime_context(env, car(expr), context, depth + 1);
      if (inner != Nil && node_get_type(inner) == ATTIME) return inner;
      return NodeMgr_find_node(nodes, NEXT, inner, Nil);
    }
    default:
      if (is_replace_leaf(node_get_type(expr))) return expr;
      return NodeMgr_find_node(nodes, node_get_type(expr),
                               brelan_utils_expr_attime_context(env, car(expr), context, depth),
                               brelan_utils_expr_attime_context(env, cdr(expr), context, depth));
  }
}

node_ptr brelan_utils_push_implications(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil || node_get_type(expr) != IMPLIES) return expr;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr premises = Nil;
  node_ptr rest = expr;
  for (; rest != Nil && node_get_type(rest) == IMPLIES; rest = cdr(rest)) {
    premises = premises == Nil ? car(rest) : ExprMgr_and(exprs, premises, car(rest));
  }
  node_ptr result = Nil;
  BrelanExprIter_ptr conj = BrelanExprIter_create(rest);
  for (; !BrelanExprIter_is_empty(conj); BrelanExprIter_next(conj)) {
    node_ptr imp = ExprMgr_implies(exprs, premises, BrelanExprIter_get_expr(conj));
    result = result == Nil ? imp : ExprMgr_and(exprs, result, imp);
  }
  BrelanExprIter_destroy(conj);
  return result != Nil ? result : ExprMgr_true(exprs);
}

void brelan_utils_add_cont_var_hash(MarvoEnv_ptr env, hash_ptr table, node_ptr list) {
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    insert_assoc(table, MasterNormalizer_normalize_node(normalizer, car(l)), reinterpret_cast<void*>(1));
  }
}

FlatHierarchy_ptr brelan_utils_copy_hierarchy(FlatHierarchy_ptr hierarchy) {
  FlatHierarchy_ptr copy = FlatHierarchy_create(FlatHierarchy_get_symb_table(hierarchy));
  FlatHierarchy_set_init(copy, FlatHierarchy_get_init(hierarchy));
  FlatHierarchy_set_invar(copy, FlatHierarchy_get_invar(hierarchy));
  FlatHierarchy_set_trans(copy, FlatHierarchy_get_trans(hierarchy));
  FlatHierarchy_set_input(copy, FlatHierarchy_get_input(hierarchy));
  FlatHierarchy_set_assign(copy, FlatHierarchy_get_assign(hierarchy));
  return copy;
}

void brelan_utils_copy_prop_to_hierarchy(MarvoEnv_ptr env, PropDbAccessor_ptr db, FlatHierarchy_ptr hierarchy) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ProblemDb_ptr problems = ProblemDbAccessor_get_db(PROBLEM_DB_ACCESSOR(db));
  std::vector<Prop_ptr> props;
  ProblemDbIter iter;
  for (ProblemDb_iter_begin(problems, ProblemDbAccessor_get_tags_mask(PROBLEM_DB_ACCESSOR(db)), &iter);
       !ProblemDb_iter_is_end(problems, &iter); ProblemDb_iter_next(problems, &iter)) {
    props.push_back(reinterpret_cast<Prop_ptr>(ProblemDb_iter_get_problem(problems, &iter)));
  }
  // The last property goes in front first, so each list reads in
  // database order before the entries it already had.
  for (auto it = props.rbegin(); it != props.rend(); ++it) {
    Prop_ptr prop = *it;
    node_ptr formula = Prop_get_expr(prop);
    node_ptr name = Prop_get_name(prop);
    switch (Prop_get_type(prop)) {
      case Prop_Ltl:
        FlatHierarchy_set_ltlspec(hierarchy, NodeMgr_cons(nodes, NodeMgr_find_node(nodes, LTLSPEC, formula, name),
                                                  FlatHierarchy_get_ltlspec(hierarchy)));
        break;
      case Prop_Invar:
        FlatHierarchy_set_invarspec(hierarchy, NodeMgr_cons(nodes, NodeMgr_find_node(nodes, INVARSPEC, formula, name),
                                                    FlatHierarchy_get_invarspec(hierarchy)));
        break;
      case Prop_Ctl:
        FlatHierarchy_set_spec(hierarchy, NodeMgr_cons(nodes, NodeMgr_find_node(nodes, SPEC, formula, name),
                                               FlatHierarchy_get_spec(hierarchy)));
        break;
      default:
        error_unreachable_code();
    }
  }
}
