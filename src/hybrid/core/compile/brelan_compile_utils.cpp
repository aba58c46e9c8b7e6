// Flow variables, linearity, the derivative search and variable-type tests
// of hybrid expressions.
#include "hybrid/core/compile/brelan_compile_utils.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/assoc.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

// ---- Flow variables ----------------------------------------------------------------

void flow_var_rec(SymbTable_ptr st, node_ptr e, Set_t* ders, Set_t* vars) {
  // The default branch descends into both children, so an absent operand arrives here as Nil and
  // adds nothing.
  if (e == Nil) return;
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case FAILURE:
    case TRUE:
    case FALSE:
      return;
    case ATTIME:
    case UMINUS:
    case NEXT:
    case FLOOR:
      flow_var_rec(st, car(e), ders, vars);
      return;
    // The whole der node is recorded and its operand is not walked: der(x) = y puts der(x) in ders
    // and y in vars, but not x.
    case BRELAN_DERIVATIVE:
      *ders = Set_AddMember(*ders, e);
      return;
    case ARRAY:
    case ATOM:
    case DOT:
      // Names that are no variables are dropped without a message. Defines are not expanded here,
      // so variables behind one are not found.
      if (SymbTable_is_symbol_var(st, e)) *vars = Set_AddMember(*vars, e);
      return;
    default:
      // Any other operator (the arithmetic ones among them) relates what
      // its operands relate; what is no arithmetic is refused by the
      // linearity test, not here.
      if (node_is_leaf(e)) return;
      flow_var_rec(st, car(e), ders, vars);
      flow_var_rec(st, cdr(e), ders, vars);
  }
}

// ---- Linearity ---------------------------------------------------------------------

bool depends_on_symbols(SymbTable_ptr st, node_ptr e) {
  // The context is Nil, so names must already be absolute. The set has to be released here, which
  // is why its emptiness is read first.
  Set_t deps = Formula_GetDependenciesByType(st, e, Nil, DEPENDENCY_FILTER_ALL_VARS, false);
  const bool some = !Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return some;
}

bool is_linear_rec(SymbTable_ptr st, node_ptr e) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
    case ATTIME:
    case UMINUS:
    case NEXT:
    case FLOOR:
    case BRELAN_DERIVATIVE:
      return is_linear_rec(st, car(e));
    case ARRAY:
    case ATOM:
    case NUMBER:
    case DOT:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    case PLUS:
    case MINUS:
      return is_linear_rec(st, car(e)) && is_linear_rec(st, cdr(e));
    case TIMES:
      // One factor must be free of variables, and then the other decides. 3 * x is settled by x, x
      // * 3 by the second test, and x * y fails both. The factor without variables is not itself
      // checked for linearity, so it may be any constant term.
      if (!depends_on_symbols(st, car(e))) return is_linear_rec(st, cdr(e));
      if (!depends_on_symbols(st, cdr(e))) return is_linear_rec(st, car(e));
      return false;
    case DIVIDE:
      // Only a constant divisor keeps the dividend linear: 1 / x is not.
      if (!depends_on_symbols(st, cdr(e))) return is_linear_rec(st, car(e));
      return false;
    default:
      // Transcendental functions and any term that is no arithmetic (case
      // expressions, word operators): the compiler reports the flow.
      return false;
  }
}

// ---- Derivatives --------------------------------------------------------------------

constexpr intptr_t kHasDer = 1;
// Both answers are nonzero because a lookup that finds nothing gives null: 0 means not yet
// computed, which a plain false could not be told from.
constexpr intptr_t kNoDer = 2;

hash_ptr der_memo(SymbTable_ptr st) {
  // Cached answers rest on define bodies and actual parameters, so the memo lives with the symbol
  // table and is given a trigger that empties it.
  return SymbTable_get_handled_hash_ptr(st, BRELAN_COMPILE_UTILS_CHECK_DER_HASH, nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash,
                                        brelan_compile_utils_clear_st_handled_hash);
}

// The memo is keyed by the node in its context: a relative name may mean
// different symbols in two processes.
node_ptr memo_key(MarvoEnv_ptr env, node_ptr e, node_ptr ctx) {
  // NodeMgr_find_node gives the same node for the same context and expression, so the pointer can
  // serve as a key.
  if (ctx == Nil) return e;
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), CONTEXT, ctx, e);
}

// Declared ahead because the two functions call each other: an expression leads to its symbols,
// and a symbol to the body it stands for.
bool has_der_rec(MarvoEnv_ptr env, SymbTable_ptr st, hash_ptr memo, node_ptr e, node_ptr ctx);

bool has_der_symbol(MarvoEnv_ptr env, SymbTable_ptr st, hash_ptr memo, node_ptr e, node_ptr ctx) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // Symbols are cached under their resolved name, so a define reached from several contexts has
  // its body walked once.
  const intptr_t known = reinterpret_cast<intptr_t>(find_assoc(memo, name));
  if (known != 0) return known == kHasDer;
  // These kinds have no body to search. An undefined symbol thus counts as holding no der and is
  // not reported here.
  if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs) ||
      ResolveSymbol_is_array(rs) || ResolveSymbol_is_undefined(rs)) {
    return false;
  }
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  if (ResolveSymbol_is_array_def(rs)) {
    ErrorMgr_rpterr_node(errors, name, "Array defines are not supported in hybrid models: ");
  }
  bool result;
  if (ResolveSymbol_is_define(rs)) {
    // The body is searched in the define's own context, not in ctx, since its relative names are
    // resolved there. The same goes for an actual parameter below.
    result = has_der_rec(env, st, memo, SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
  } else if (ResolveSymbol_is_parameter(rs)) {
    result = has_der_rec(env, st, memo, SymbTable_get_actual_parameter(st, name),
                         SymbTable_get_actual_parameter_context(st, name));
  } else {
    // The report does not return, so result is set on every path that reaches the insertion.
    ErrorMgr_rpterr_node(errors, name, "Unsupported symbol in a hybrid expression: ");
  }
  insert_assoc(memo, name, reinterpret_cast<void*>(result ? kHasDer : kNoDer));
  return result;
}

bool has_der_rec(MarvoEnv_ptr env, SymbTable_ptr st, hash_ptr memo, node_ptr e, node_ptr ctx) {
  // A leaf has no child nodes, and the default branch below would follow its car and cdr as if it
  // had.
  if (e == Nil || node_is_leaf(e)) return false;
  node_ptr key = memo_key(env, e, ctx);
  const intptr_t known = reinterpret_cast<intptr_t>(find_assoc(memo, key));
  if (known != 0) return known == kHasDer;
  bool result;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case BIT:
      result = has_der_symbol(env, st, memo, e, ctx);
      break;
    case BRELAN_DERIVATIVE:
      result = true;
      break;
    case CONTEXT:
      result = has_der_rec(env, st, memo, cdr(e), ctx);
      break;
    default:
      // The right operand is skipped once the left one holds der, so an unsupported symbol in it
      // then goes unreported.
      result = has_der_rec(env, st, memo, car(e), ctx) || has_der_rec(env, st, memo, cdr(e), ctx);
  }
  insert_assoc(memo, key, reinterpret_cast<void*>(result ? kHasDer : kNoDer));
  return result;
}

}  // namespace

void* BrelanGetModel(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_BRELAN_MODEL) ? MarvoEnv_get_value(env, ENV_BRELAN_MODEL) : nullptr;
}

Pair_ptr brelan_compile_utils_get_flow_var(MarvoEnv_ptr, SymbTable_ptr st, node_ptr relation) {
  Set_t ders = Set_MakeEmpty();
  Set_t vars = Set_MakeEmpty();
  Set_t right_ders = Set_MakeEmpty();
  Set_t right_vars = Set_MakeEmpty();
  if (relation != Nil) {
    // The sides are collected apart and then merged, so der(x) = y + 2 and y + 2 = der(x) both
    // give {der(x)} and {y}. A Nil relation gives a pair of empty sets, not null.
    flow_var_rec(st, car(relation), &ders, &vars);
    flow_var_rec(st, cdr(relation), &right_ders, &right_vars);
  }
  ders = Set_Union(ders, right_ders);
  vars = Set_Union(vars, right_vars);
  Set_ReleaseSet(right_ders);
  Set_ReleaseSet(right_vars);
  return Pair_create(ders, vars);
}

bool brelan_compile_utils_is_linear_comb(MarvoEnv_ptr, SymbTable_ptr st, node_ptr expr) {
  return is_linear_rec(st, expr);
}

bool brelan_compile_utils_is_pred_linear(MarvoEnv_ptr, SymbTable_ptr st, node_ptr predicate) {
  if (predicate == Nil) return false;
  const int kind = node_get_type(predicate);
  if (kind == TRUE || kind == FALSE) return true;
  // The kind of the node is not checked, only its two sides. x <= 2 * y passes and x * y <= 1 does
  // not; a conjunction of comparisons fails too, because a comparison is no linear term.
  return is_linear_rec(st, car(predicate)) && is_linear_rec(st, cdr(predicate));
}

bool brelan_compile_utils_has_der_operator(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return has_der_rec(SymbTable_get_environment(st), st, der_memo(st), expr, context);
}

void brelan_compile_utils_clear_st_handled_hash(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  // Everything is forgotten, not just the entry of the changed symbol, since answers for other
  // expressions may have been derived through it.
  clear_assoc(static_cast<hash_ptr>(arg));
}

bool brelan_compile_utils_has_var_of_type(MarvoEnv_ptr, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                          bool (*pred)(const SymbType_ptr type)) {
  Set_t deps = Formula_GetDependencies(st, expr, context);
  const bool result = brelan_utils_set_has_vars_of_type(st, deps, pred);
  Set_ReleaseSet(deps);
  return result;
}

bool brelan_compile_utils_all_vars_of_type(MarvoEnv_ptr, SymbTable_ptr st, node_ptr expr, node_ptr context,
                                           bool (*pred)(const SymbType_ptr type)) {
  Set_t deps = Formula_GetDependencies(st, expr, context);
  bool result = true;
  // Stops at the first rejected variable by way of result, so the set is still released below. An
  // expression without variables, such as 3 + 4, gives true.
  for (Set_Iterator_t it = Set_GetFirstIter(deps); result && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
    if (SymbTable_is_symbol_var(st, v) && !pred(SymbTable_get_var_type(st, v))) result = false;
  }
  Set_ReleaseSet(deps);
  return result;
}
