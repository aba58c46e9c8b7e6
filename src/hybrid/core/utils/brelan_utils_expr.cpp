// Formulas of the hybrid layer: frame conditions, equalities over sets of
// variables, rewriting of atoms and times, implication chains, and the
// copying of hierarchies and properties into flat hierarchies.
#include <functional>
#include <stack>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/wff/SexpInliner.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "hybrid/core/utils/brelan_expr.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// ARRAY nodes are built through the node manager with a number node as index. The code here that
// walks the elements of an array variable gets its element names from this helper, so names of the
// same element are built in the same way.
node_ptr array_element(MarvoEnv_ptr env, node_ptr array, int index) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ARRAY, array, ExprMgr_number(MarvoEnv_get_expr_mgr(env), index));
}

// The leaf kinds that replacing looks up and never descends into.
bool is_replace_leaf(int kind) {
  // DOT and ARRAY stand for whole names here, so a lookup sees the full name and not its pieces.
  // ATTIME is in the list so that the retiming callback receives the time together with the
  // expression it applies to. Adding or removing a kind also changes
  // brelan_utils_expr_attime_context and brelan_utils_simplify_formula, which test it too.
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
  // Leaves bypass the memo, so leaf() runs once per occurrence and must give the same answer for
  // the same node.
  if (is_replace_leaf(node_get_type(e))) return leaf(e);
  // Expressions share subtrees, so without the memo a subtree reached by many paths would be
  // rebuilt once per path, which can grow exponentially.
  if (node_ptr done = static_cast<node_ptr>(find_assoc(memo, e)); done != Nil) return done;
  node_ptr result = NodeMgr_find_node(nodes, node_get_type(e), rebuild(nodes, car(e), leaf, memo),
                                      rebuild(nodes, cdr(e), leaf, memo));
  insert_assoc(memo, e, result);
  return result;
}

}  // namespace

// An array is judged by its element at the lower bound, recursively: for an array over 2..5 the
// answer for a[2] stands for the whole. A name that is neither an array nor a state variable, such
// as an input, gives false.
bool brelan_utils_var_needs_fc(SymbTable_ptr table, node_ptr var) {
  if (SymbTable_is_symbol_variable_array(table, var)) {
    SymbType_ptr type = SymbTable_get_variable_array_type(table, var);
    MarvoEnv_ptr env = SymbTable_get_environment(table);
    return brelan_utils_var_needs_fc(table, array_element(env, var, SymbType_get_array_lower_bound(type)));
  }
  return SymbTable_is_symbol_state_var(table, var);
}

// Descends through the lower-bound element until the name is no longer an array. For a
// two-dimensional m starting at 0 the result is the type of m[0][0].
SymbType_ptr brelan_utils_get_innermost_type(SymbTable_ptr table, node_ptr var) {
  if (SymbTable_is_symbol_variable_array(table, var)) {
    SymbType_ptr type = SymbTable_get_variable_array_type(table, var);
    MarvoEnv_ptr env = SymbTable_get_environment(table);
    return brelan_utils_get_innermost_type(table, array_element(env, var, SymbType_get_array_lower_bound(type)));
  }
  return SymbTable_get_var_type(table, var);
}

// Members that are not variables are skipped before their type is asked for. An empty set gives
// false, and the search stops at the first match.
bool brelan_utils_set_has_vars_of_type(SymbTable_ptr table, Set_t set, bool (*pred)(const SymbType_ptr type)) {
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(set, it));
    if (SymbTable_is_symbol_var(table, v) && pred(SymbTable_get_var_type(table, v))) return true;
  }
  return false;
}

// Appends to out without clearing it, so calls can be chained over one list. Nested arrays are
// expanded in place, leaving just scalar elements in index order: with bounds 0..1 on both levels
// the list gains a[0][0], a[0][1], a[1][0], a[1][1].
void brelan_utils_expand_array(SymbTable_ptr table, node_ptr array, NodeList_ptr out) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  SymbType_ptr type = SymbTable_get_variable_array_type(table, array);
  // Both bounds are inclusive; an array over 2..4 yields three elements.
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    node_ptr element = array_element(env, array, i);
    if (SymbTable_is_symbol_variable_array(table, element)) {
      brelan_utils_expand_array(table, element, out);
    } else {
      NodeList_append(out, element);
    }
  }
}

// Builds the condition that var keeps its value over a step, next(v) = v, with one conjunct per
// scalar element for arrays.
node_ptr brelan_utils_create_fc(node_ptr var, node_ptr context, bool contextualise, SymbTable_ptr table) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // The contextualised name serves the symbol table lookups alone. The formula is built from var
  // as it was given, so the caller still has to flatten it in the right context.
  node_ptr name = contextualise ? CompileFlatten_concat_contexts(env, context, var) : var;
  if (SymbTable_is_symbol_variable_array(table, name)) {
    SymbType_ptr type = SymbTable_get_variable_array_type(table, name);
    node_ptr result = ExprMgr_true(exprs);
    for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
      // The index goes on var and not on name, because the recursive call adds the context itself;
      // passing name would prepend the context twice.
      result =
          ExprMgr_and(exprs, brelan_utils_create_fc(array_element(env, var, i), context, contextualise, table), result);
    }
    return result;
  }
  SymbType_ptr type = SymbTable_get_var_type(table, name);
  node_ptr next = ExprMgr_next(exprs, var, table);
  // Booleans are related by IFF and the other accepted types by EQUAL.
  // brelan_utils_encode_var_eq_set recognises these two kinds by their node type, so a new kind
  // here must be added there as well.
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

// Conjoins the conditions of the members and, when a guard is given, makes the whole conjunction
// depend on it.
node_ptr brelan_utils_create_fc_from_set(node_ptr context, bool contextualise, SymbTable_ptr table, Set_t set,
                                         node_ptr guard) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(SymbTable_get_environment(table));
  node_ptr result = ExprMgr_true(exprs);
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(set, it));
    result = ExprMgr_and(exprs, brelan_utils_create_fc(v, context, contextualise, table), result);
  }
  // With nothing to keep, as for an empty set, the result stays TRUE instead of becoming an
  // implication with a trivial conclusion. A Nil guard means the condition is unconditional.
  if (guard != Nil && !ExprMgr_is_true(exprs, result)) return ExprMgr_implies(exprs, guard, result);
  return result;
}

// States that the variables have equal values at two times. It takes the frame conditions as a
// template, which brings the array expansion and the choice of IFF or EQUAL along. For an integer
// v with times 0 and 3, next(v) = v turns into v@0 = v@3.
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
      // Conjuncts that are not equalities, such as a TRUE left from the start of a conjunction,
      // carry no variable and are passed over.
      if (node_get_type(c) != EQUAL && node_get_type(c) != IFF) continue;
      // The side that is not next(v) is the variable itself.
      node_ptr q = node_get_type(car(c)) == NEXT ? cdr(c) : car(c);
      node_ptr a = ExprMgr_attime(exprs, q, time_a, table);
      node_ptr b = ExprMgr_attime(exprs, q, time_b, table);
      // The node type of the frame condition is reused, so booleans stay under IFF.
      result = ExprMgr_and(exprs, result, NodeMgr_find_node(nodes, node_get_type(c), a, b));
    }
    BrelanExprIter_destroy(conj);
  }
  return result;
}

// For members v1 and v2 this builds (FALSE | expr = v1) | expr = v2, in the iteration order of the
// set. The nodes are made directly, without the expression manager's simplification, so the
// leading FALSE remains; an empty set gives plain FALSE.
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

// Keys of the table must be of a leaf kind, since compound nodes are not looked up. The
// substitution is simultaneous: a replacement is not searched again, so a table with a to b and b
// to a swaps the two.
node_ptr brelan_utils_replace_expr(MarvoEnv_ptr env, node_ptr expr, hash_ptr table) {
  if (expr == Nil || table == nullptr || st_count(table) == 0) return expr;
  // The memo is kept apart from the caller's table, which is left unchanged. It is valid for this
  // one table and is freed on return.
  hash_ptr memo = new_assoc();
  node_ptr result = rebuild(
      MarvoEnv_get_node_mgr(env), expr,
      [&](node_ptr leaf) {
        node_ptr to = static_cast<node_ptr>(find_assoc(table, leaf));
        // Nil from the lookup means there is no entry, so a leaf cannot be mapped to Nil.
        return to != Nil ? to : leaf;
      },
      memo);
  free_assoc(memo);
  return result;
}

// Changes the time of timed leaves according to time_map. To send time 0 to time 2 the caller
// stores key 1 with value 3; x@0 then becomes x@2.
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
        // A time without an entry is found as null, so m is 0 and m - 1 is -1: the leaf keeps its
        // time.
        if (m - 1 < 0) return leaf;
        return NodeMgr_find_node(nodes, ATTIME, car(leaf), ExprMgr_number(exprs, static_cast<int>(m - 1)));
      },
      memo);
  free_assoc(memo);
  return result;
}

// Puts times on the variables that belong directly to context, and depth counts the next operators
// passed so far. With context main and depth 0, main.x becomes main.x@0 and next(main.x) becomes
// main.x@1, while other.y is left as it is.
node_ptr brelan_utils_expr_attime_context(MarvoEnv_ptr env, node_ptr expr, node_ptr context, int depth) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  auto at = [&](node_ptr e, int t) { return NodeMgr_find_node(nodes, ATTIME, e, ExprMgr_number(exprs, t)); };
  switch (node_get_type(expr)) {
    case DOT:
      // Contexts are compared as pointers, which works once both have been normalized to the same
      // representative node.
      if (MasterNormalizer_normalize_node(normalizer, car(expr)) ==
          MasterNormalizer_normalize_node(normalizer, context)) {
        return at(expr, depth);
      }
      return expr;
    case ARRAY: {
      node_ptr name = brelan_utils_expr_attime_context(env, car(expr), context, depth);
      // The array name decides whether the access is timed and at which time. That time is then
      // put around the whole access, index included, so a[i] becomes (a[i])@t and not a@t[i].
      if (name != Nil && node_get_type(name) == ATTIME) return at(expr, node_get_int(cdr(name)));
      return expr;
    }
    case NEXT: {
      node_ptr inner = brelan_utils_expr_attime_context(env, car(expr), context, depth + 1);
      // The time already accounts for this next, so the operator is dropped; keeping it would
      // count the same step twice.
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

// Flattens a chain of implications and splits its conclusion into conjuncts: a -> (b -> (c & d))
// becomes ((a & b) -> c) & ((a & b) -> d). An expression that is not an implication is returned
// unchanged.
node_ptr brelan_utils_push_implications(MarvoEnv_ptr env, node_ptr expr) {
  if (expr == Nil || node_get_type(expr) != IMPLIES) return expr;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr premises = Nil;
  node_ptr rest = expr;
  // Follows the right-hand sides alone; an implication inside a premise stays whole as part of
  // that premise.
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
  // No conjunct in the conclusion means there is nothing to imply, hence TRUE.
  return result != Nil ? result : ExprMgr_true(exprs);
}

// Uses the table as a set: the value 1 merely marks presence, because a null value could not be
// told from a missing key. Keys are normalized, so lookups must use normalized names too.
void brelan_utils_add_cont_var_hash(MarvoEnv_ptr env, hash_ptr table, node_ptr list) {
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    insert_assoc(table, MasterNormalizer_normalize_node(normalizer, car(l)), reinterpret_cast<void*>(1));
  }
}

// Carries over the symbol table and these five sections. Properties and variables are not
// transferred here; brelan_utils_copy_prop_to_hierarchy and brelan_utils_declare_hierarchy_vars
// can add them. The caller must destroy the result.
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
  // The iterator runs forward while the lists grow at the front, so the properties are collected
  // first and then visited backwards.
  std::vector<Prop_ptr> props;
  ProblemDbIter iter;
  // The accessor's tag mask selects which problems are visited, so properties outside it do not
  // reach the hierarchy.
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
        // Each entry pairs the formula with the property's name under the node type of its
        // section.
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
      // Other property types have no list here and end in a fatal error, so the accessor must
      // select LTL, invariant and CTL properties alone.
      default:
        error_unreachable_code();
    }
  }
}

// The values are the list in car(enumeration). Those unknown to the symbol table are declared in
// the "model" layer before the type is made: for {a, b} with a already declared, just b is added.
SymbType_ptr brelan_utils_create_scalar_type(SymbTable_ptr table, node_ptr enumeration) {
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  node_ptr values = car(enumeration);
  SymbLayer_ptr model = SymbTable_get_layer(table, "model");
  // Without a "model" layer the loop does not run, and the type is created with no constants
  // declared.
  for (node_ptr l = values; l != Nil && model != nullptr; l = cdr(l)) {
    if (!SymbTable_is_symbol_constant(table, car(l))) SymbLayer_declare_constant(model, car(l));
  }
  return SymbType_create(env, TAG_ENUM, values);
}

// The expression is flattened in its context first, so the checker sees full names. The node of
// the given kind around it makes the checker treat it as that sort of specification.
bool brelan_utils_type_check(SymbTable_ptr table, node_ptr expr, node_ptr context, int kind) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(table));
  node_ptr flat = Compile_FlattenSexp(table, expr, context);
  return TypeChecker_is_specification_wellformed(SymbTable_get_type_checker(table),
                                                 NodeMgr_find_node(nodes, kind, flat, Nil));
}

void brelan_utils_copy_functions(SymbTable_ptr table, SymbLayer_ptr layer) {
  std::vector<node_ptr> functions;
  SymbTableIter iter;
  for (SymbTable_gen_iter(table, &iter, STT_FUNCTION); !SymbTable_iter_is_end(table, &iter);
       SymbTable_iter_next(table, &iter)) {
    functions.push_back(SymbTable_iter_get_symbol(table, &iter));
  }
  // Declared after the walk: the layer may belong to the table walked.
  for (node_ptr f : functions) {
    // Functions already in the layer are skipped, which lets the call be repeated on the same
    // layer.
    if (SymbLayer_is_symbol_in_layer(layer, f)) continue;
    // The layer is given its own copy of the type, apart from the one held for the existing
    // symbol.
    SymbLayer_declare_function(layer, f, SymbTable_get_function_context(table, f),
                               SymbType_copy(SymbTable_get_function_type(table, f)));
  }
}

// A fresh inliner is made for each call, so nothing is cached between calls. The result is read
// out before the object that holds it is destroyed.
node_ptr brelan_utils_inline_expr(SymbTable_ptr table, node_ptr expr) {
  SexpInliner_ptr inliner = SexpInliner_create(table, 0);
  InlineRes_ptr res = SexpInliner_inline(inliner, expr, nullptr);
  node_ptr result = InlineRes_get_result(res);
  InlineRes_destroy(res);
  SexpInliner_destroy(inliner);
  return result;
}

// The order matters: times are removed first, then the mask is applied to the untimed expression,
// and the inliner sees the masked form.
node_ptr brelan_utils_inline_untimed_expr_with_bits(ZoltEnc_ptr enc, node_ptr expr) {
  node_ptr masked = ZoltEnc_get_expr_with_mask(enc, ZoltEnc_expr_to_untimed_expr(enc, expr));
  return brelan_utils_inline_expr(BaseEnc_get_symb_table(BASE_ENC(enc)), masked);
}

// Replaces an equality between a variable and a constant by FALSE when the constant is outside the
// variable's domain. If domains maps s to {a, b}, then s = c becomes FALSE while s = a is kept,
// since it may still hold.
node_ptr brelan_utils_simplify_formula(SymbTable_ptr table, hash_ptr domains, node_ptr expr) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = SymbTable_get_environment(table);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  const int kind = node_get_type(expr);
  // The atoms stay; a timed expression is looked into.
  if (kind != ATTIME && is_replace_leaf(kind)) return expr;
  switch (kind) {
    case EBF:
    case ABF:
    case EBG:
    case ABG:
    case EBU:
    case ABU:
      // The second operand of a bounded operator is its range and not a formula, so it is passed
      // on untouched.
      return ExprMgr_resolve(exprs, table, kind, brelan_utils_simplify_formula(table, domains, car(expr)), cdr(expr));
    case EQUAL: {
      // Just DOT names count as variables here; an equality over an array element falls through
      // and is kept. The constant may stand on either side.
      auto is_symbol = [&](node_ptr n) { return n != Nil && node_get_type(n) == DOT; };
      auto is_const = [&](node_ptr n) { return n != Nil && SymbTable_is_symbol_constant(table, n); };
      node_ptr symbol = Nil, value = Nil;
      if (is_symbol(cdr(expr)) && is_const(car(expr))) {
        symbol = cdr(expr);
        value = car(expr);
      } else if (is_symbol(car(expr)) && is_const(cdr(expr))) {
        symbol = car(expr);
        value = cdr(expr);
      }
      if (symbol == Nil || !SymbTable_is_symbol_var(table, symbol)) return expr;
      Set_t allowed = static_cast<Set_t>(find_assoc(domains, symbol));
      // A variable without an entry in domains is unrestricted, so its equality says nothing that
      // could be decided here.
      if (allowed == nullptr) return expr;
      // Boolean domains are looked up by the TRUE and FALSE nodes, so a number has to be
      // translated: 0 is looked up as FALSE and 1 as TRUE.
      if (SymbTable_is_symbol_bool_var(table, symbol)) {
        const bool is_zero = node_get_type(value) == NUMBER && node_get_int(value) == 0;
        value = is_zero ? ExprMgr_false(exprs) : ExprMgr_true(exprs);
      } else {
        value = MasterNormalizer_normalize_node(normalizer, value);
      }
      // Membership compares nodes, so the sets in domains must hold normalized constants.
      return Set_IsMember(allowed, value) ? expr : ExprMgr_false(exprs);
    }
    default:
      return ExprMgr_resolve(exprs, table, kind, brelan_utils_simplify_formula(table, domains, car(expr)),
                             brelan_utils_simplify_formula(table, domains, cdr(expr)));
  }
}

// Gathers the symbols used by the init, invar and trans sections, the variables assigned to, and
// the members of set, and adds them to the hierarchy. Collecting them in a set first means a
// symbol found in several places is added once.
void brelan_utils_declare_hierarchy_vars(MarvoEnv_ptr env, FlatHierarchy_ptr hierarchy, Set_t set) {
  SymbTable_ptr table = FlatHierarchy_get_symb_table(hierarchy);
  (void)env;
  Set_t deps = Set_MakeEmpty();
  for (node_ptr section :
       {FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy), FlatHierarchy_get_trans(hierarchy)}) {
    Set_t used = Formula_GetDependenciesByType(table, section, Nil, STT_CONSTANT | STT_VAR, false);
    deps = Set_Union(deps, used);
    Set_ReleaseSet(used);
  }
  node_ptr assign = FlatHierarchy_get_assign(hierarchy);
  if (assign != Nil && car(assign) != Nil) {
    // The assignments of the first context: an AND tree of EQDEF nodes.
    std::vector<node_ptr> todo{cdr(car(assign))};
    // An explicit stack replaces recursion, so a long chain of assignments cannot exhaust the call
    // stack.
    while (!todo.empty()) {
      node_ptr a = todo.back();
      todo.pop_back();
      if (a == Nil) continue;
      if (node_get_type(a) == AND || node_get_type(a) == CONS) {
        todo.push_back(cdr(a));
        todo.push_back(car(a));
        continue;
      }
      if (node_get_type(a) != EQDEF) continue;
      node_ptr lhs = car(a);
      // The targets next(x) and init(x) both stand for x, so the operator is stripped and one
      // entry serves both.
      if (node_get_type(lhs) == NEXT || node_get_type(lhs) == SMALLINIT) lhs = car(lhs);
      deps = Set_AddMember(deps, lhs);
    }
  }
  deps = Set_Union(deps, set);
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(hierarchy, static_cast<node_ptr>(Set_GetMember(deps, it)));
  }
  Set_ReleaseSet(deps);
}

void brelan_utils_print_sexpfsm_with_properties(MarvoEnv_ptr env, SymbTable_ptr table, const char** layer_names,
                                                SexpFsm_ptr fsm, std::FILE* file, PropDbAccessor_ptr db) {
  FlatHierarchy_ptr hierarchy = SexpFsm_get_hierarchy(fsm);
  if (db == nullptr) {
    Compile_WriteFlattenModel(env, file, table, layer_names, "MODULE main", hierarchy, false);
    return;
  }
  // The properties go into a temporary copy; adding them to the hierarchy of the FSM itself would
  // leave them there after printing.
  FlatHierarchy_ptr copy = brelan_utils_copy_hierarchy(hierarchy);
  brelan_utils_copy_prop_to_hierarchy(env, db, copy);
  Compile_WriteFlattenModel(env, file, table, layer_names, "MODULE main", copy, false);
  FlatHierarchy_destroy(copy);
}

// Prints the model without properties, naming the layers of its symbol table in the order the
// table lists them.
void brelan_utils_print_sexpfsm(SexpFsm_ptr fsm, std::FILE* file) {
  SymbTable_ptr table = SexpFsm_get_symb_table(fsm);
  std::vector<std::string> names;
  NodeList_ptr layers = SymbTable_get_layers(table);
  ListIter iter;
  NODE_LIST_FOREACH(layers, iter) {
    names.emplace_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, iter))));
  }
  std::vector<const char*> layer_names;
  // The pointers refer into names, so they are taken after it is complete: growing the vector
  // moves its strings and could leave earlier pointers dangling. For the same reason names must
  // outlive the call below.
  for (const std::string& n : names) layer_names.push_back(n.c_str());
  // The array carries no length, so a null pointer marks its end.
  layer_names.push_back(nullptr);
  brelan_utils_print_sexpfsm_with_properties(SymbTable_get_environment(table), table, layer_names.data(), fsm, file,
                                             nullptr);
}

// A property with a definite type is handed to the accessor. Prop_NoType marks a plain expression,
// which is checked here as an expression instead of a specification; -1 reports that it was
// rejected.
int brelan_utils_prop_db_create_and_add(MarvoEnv_ptr env, PropDbAccessor_ptr db, SymbTable_ptr table, node_ptr expr,
                                        PropType kind) {
  if (kind != Prop_NoType) return PropDbAccessor_prop_create_and_add(db, table, expr, kind);
  // Created before the check so that the error message can print it in the configured style.
  Prop_ptr prop = Prop_create_partial(env, expr, Prop_NoType);
  if (TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(table), expr, Nil)) {
    return PropDbAccessor_add(db, prop);
  }
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "ERROR: Property \"");
  Prop_print(prop, StreamMgr_get_error_ostream(streams), get_prop_print_method(OptsHandler_get_instance(env)));
  StreamMgr_print_error(streams, "\b\" is not correct or not well typed.\n");
  // A rejected property was not handed to the database, so it is released here.
  Prop_destroy(prop);
  return -1;
}
