// The parameter expression resolver: structural expressions of one
// component evaluated under the values of its architecture parameters
// (bounds, guards, sizes, port ranges), and iterative formulas expanded
// into plain formulas over their instances.
#include "tool/core/param/TeldParamExprResolver.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

node_ptr resolver_normalize(MarvoEnv_ptr env, node_ptr n) { return teld_param_normal(env, n); }

node_ptr resolver_number(MarvoEnv_ptr env, int value) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER, NODE_FROM_INT(value), Nil);
}

bool resolver_is_number(node_ptr n) { return n != Nil && node_get_type(n) == NUMBER; }

bool resolver_is_symbol(node_ptr n) {
  switch (node_get_type(n)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return true;
    default:
      return false;
  }
}

// Whether the set holds a name spelled as n (sets hold shared atoms).
bool resolver_names_member(NodeMgr_ptr nodes, Set_t names, node_ptr n) {
  return names != nullptr && Set_IsMember(names, NodeMgr_find_atom(nodes, n));
}

// The variables of an expression as shared atoms: the allowed names of an
// expression that may keep all of them symbolic.
Set_t resolver_var_names(MarvoEnv_ptr env, node_ptr expr) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldParamHeldSet vars(teld_utils_get_vars_on_expr(env, expr, Set_MakeEmpty()));
  Set_t names = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    names = Set_AddMember(names, NodeMgr_find_atom(nodes, static_cast<node_ptr>(Set_GetMember(vars.set, it))));
  }
  return names;
}

// decl (a PORT or PARAMETER (name, type), or an IO port around one) with
// another type, on decl's lines.
node_ptr resolver_with_port_type(NodeMgr_ptr nodes, node_ptr decl, node_ptr type) {
  if (node_get_type(decl) == TELD_IO_PORT) {
    node_ptr port = cdr(decl);
    node_ptr new_port = NodeMgr_new_lined_node(nodes, node_get_type(port), car(port), type, node_get_lineno(port));
    return NodeMgr_new_lined_node(nodes, TELD_IO_PORT, car(decl), new_port, node_get_lineno(decl));
  }
  return NodeMgr_new_lined_node(nodes, node_get_type(decl), car(decl), type, node_get_lineno(decl));
}

// The range lo..size of an array type with an evaluated size. The size
// is a cell of its own, so that it can carry the line of the size it
// replaces without touching the shared number.
node_ptr resolver_with_array_size(NodeMgr_ptr nodes, node_ptr array_type, node_ptr size) {
  node_ptr range = car(array_type);
  node_ptr lined_size = size;
  if (size != Nil && node_is_leaf(size)) {
    lined_size = NodeMgr_new_lined_node(nodes, node_get_type(size), car(size), cdr(size), node_get_lineno(cdr(range)));
  }
  node_ptr new_range = NodeMgr_new_lined_node(nodes, TWODOTS, car(range), lined_size, node_get_lineno(range));
  return NodeMgr_new_lined_node(nodes, ARRAY_TYPE, new_range, cdr(array_type), node_get_lineno(array_type));
}

bool resolver_is_relation(node_ptr n) { return n != Nil && (node_get_type(n) == LT || node_get_type(n) == LE); }

// An iteration-bound node, or a list of them (a for clause), with every
// bound evaluated; all_instantiated is cleared by any that stays symbolic.
node_ptr resolver_resolve_bound_node(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr bound,
                                     bool* all_instantiated) {
  if (bound == Nil || node_get_type(bound) != CONS) return bound;
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  if (resolver_is_relation(car(bound))) {
    TeldParamHeldBound it = teld_param_held_bound(env, bound);
    TeldParamExprResolver_resolve_iteration_bound(inst, comp, it.get());
    if (!IterationBound_is_instantiated(it.get())) *all_instantiated = false;
    return IterationBound_get_self_as_node(it.get());
  }
  node_ptr first = resolver_resolve_bound_node(inst, comp, car(bound), all_instantiated);
  node_ptr rest = resolver_resolve_bound_node(inst, comp, cdr(bound), all_instantiated);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), CONS, first, rest);
}

// The expansion of one iterative formula over a numeric range lo..hi-1.
node_ptr resolver_expand_range(MarvoEnv_ptr env, int kind, node_ptr body, node_ptr index, int lo, int hi) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  auto instance = [&](int k) { return TeldNode_substitute(nodes, body, index, resolver_number(env, k)); };
  switch (kind) {
    case TELD_BIG_OR:
    case TELD_BIG_AND: {
      if (lo >= hi) return kind == TELD_BIG_OR ? ExprMgr_false(exprs) : ExprMgr_true(exprs);
      const int op = kind == TELD_BIG_OR ? OR : AND;
      node_ptr result = instance(lo);
      for (int k = lo + 1; k < hi; ++k) result = NodeMgr_find_node(nodes, op, result, instance(k));
      return result;
    }
    case TELD_COUNT: {
      if (lo >= hi) return resolver_number(env, 0);
      // The body is the list of count's arguments: the arguments of the
      // last instance come first.
      node_ptr list = Nil;
      for (int k = lo; k < hi; ++k) {
        node_ptr args = instance(k);
        list = args != Nil && node_get_type(args) == CONS ? TeldNode_merge_cons(nodes, args, list)
                                                          : NodeMgr_find_node(nodes, CONS, args, list);
      }
      return NodeMgr_find_node(nodes, COUNT, list, Nil);
    }
    default:
      error_unreachable_code();
  }
}

// The DEFINEs whose bodies are being followed. One met again on the path
// is defined through itself: it is left as it is (the static checks
// report it), so that the walk ends. It also holds the line of the
// declaration being evaluated, when its caller knows it: the expression may
// be made of shared nodes, whose lines are those of whoever made them
// first.
class ResolverDefinePath {
 public:
  explicit ResolverDefinePath(int line = 0) : line_(line) {}
  // False when the DEFINE is already open.
  bool enter(TeldComponent_ptr comp, node_ptr name) {
    node_ptr resolved = TeldSymbTable_resolve_symbol(TeldComponent_get_symb_table(comp), name, Nil);
    for (const auto& [define, line] : open_) {
      if (define == resolved) return false;
    }
    // A DEFINE's body is written on lines of its own.
    open_.emplace_back(resolved, line_);
    line_ = 0;
    return true;
  }
  void leave() {
    line_ = open_.back().second;
    open_.pop_back();
  }
  // The line a message about n, met in expr, names.
  int line_of(node_ptr n, node_ptr expr) const {
    if (line_ > 0) return line_;
    return node_get_lineno(n) > 0 ? node_get_lineno(n) : node_get_lineno(expr);
  }

 private:
  std::vector<std::pair<node_ptr, int>> open_;  // (DEFINE, the line outside it)
  int line_;
};

node_ptr resolver_eval(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr expr, Set_t allowed,
                       ResolverDefinePath& path) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldParamHeldSet own;
  Set_t names = allowed;
  if (names == nullptr) names = own.set = TeldNode_get_it_index_vars_from_formula(nodes, expr);

  node_ptr e = TeldNode_remove_nil_context_from_expr(env, expr);
  if (e != Nil && TeldNode_contains_node_type(e, DOT)) {
    Teld_warning_or_error_message(env, false,
                                  "Error at line %d: \nexpression '%N' contains symbols that are not architectural "
                                  "parameters of component '%N'.\n",
                                  path.line_of(expr, expr), e, TeldComponent_get_name(comp));
  }

  // A divisor that the values make 0 is refused at its line: the
  // evaluator would leave the division as it is, and the instance with it.
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n) || resolver_is_symbol(n)) continue;
    if (node_get_type(n) == DIVIDE || node_get_type(n) == MOD) {
      node_ptr divisor = resolver_eval(inst, comp, cdr(n), names, path);
      if (resolver_is_number(divisor) && node_get_int(divisor) == 0) {
        const char* file = get_input_file(OptsHandler_get_instance(env));
        const int line = path.line_of(n, expr);
        // The values that make it 0, as the user gives them.
        std::vector<node_ptr> pairs;
        TeldParamHeldSet read(teld_utils_get_vars_on_expr(env, cdr(n), Set_MakeEmpty()));
        for (Set_Iterator_t it = Set_GetFirstIter(read.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
          auto* var = static_cast<node_ptr>(Set_GetMember(read.set, it));
          node_ptr value = TeldComponent_get_arch_parameter_value(comp, var);
          if (value != Nil) pairs.push_back(NodeMgr_find_node(nodes, EQDEF, var, value));
        }
        const std::string values = teld_param_values_text(env, pairs);
        Teld_warning_or_error_message(
            env, false, "file %s: line %d: Division by zero: %N, for the parameter values %s\n",
            file != nullptr ? file : "stdin", line, n, values.empty() ? "given" : values.c_str());
      }
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }

  std::unique_ptr<StHashTable, void (*)(hash_ptr)> values(new_assoc(), free_assoc);
  std::vector<std::pair<node_ptr, node_ptr>> constants;  // (resolved, written)
  TeldParamHeldSet vars(teld_utils_get_vars_on_expr(env, e, Set_MakeEmpty()));
  for (Set_Iterator_t it = Set_GetFirstIter(vars.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* var = static_cast<node_ptr>(Set_GetMember(vars.set, it));
    // A value of an enumeration (fast in mode = fast) is a constant: the
    // evaluator knows it by its resolved name, which the result gives back
    // as written.
    if (TeldComponent_is_symbol_declared(comp, var) && TeldComponent_is_symbol_constant(comp, var)) {
      node_ptr resolved = TeldSymbTable_resolve_symbol(TeldComponent_get_symb_table(comp), var, Nil);
      if (resolved != var) {
        e = TeldNode_substitute(nodes, e, var, resolved);
        constants.emplace_back(resolved, var);
      }
      continue;
    }
    node_ptr value = TeldComponent_get_arch_parameter_value(comp, var);
    const bool is_define = TeldComponent_is_symbol_declared(comp, var) && TeldComponent_is_symbol_define(comp, var);
    if (is_define && path.enter(comp, var)) {
      // The body is evaluated once here and kept evaluated.
      node_ptr body = TeldComponent_get_define_body(comp, var);
      node_ptr evaluated = resolver_eval(inst, comp, body, nullptr, path);
      path.leave();
      if (teld_param_is_constant(evaluated)) value = evaluated;
      if (evaluated != body) TeldComponent_set_define_body(comp, var, evaluated);
    }
    if (value != Nil) {
      e = TeldNode_substitute(nodes, e, var, value);
    } else {
      // Kept symbolic: the evaluator reads the name as its own value.
      insert_assoc(values.get(), var, var);
    }
    if (!is_define && !resolver_names_member(nodes, names, var) &&
        !TeldArchParamHandler_is_an_arch_parameter(inst, comp, var)) {
      Teld_warning_or_error_message(env, false, "Error: line %d, '%N' is not an arch parameter.\n",
                                    path.line_of(expr, expr), var);
    }
  }
  node_ptr result = TeldNode_evaluate_expression(env, TeldComponent_get_symb_table(comp), e, values.get());
  for (auto [resolved, written] : constants) result = TeldNode_substitute(nodes, result, resolved, written);
  return result;
}

bool resolver_is_enum_name(TeldComponent_ptr comp, node_ptr n) {
  return n != Nil && node_get_type(n) == ATOM && TeldComponent_is_symbol_declared(comp, n) &&
         TeldComponent_is_symbol_constant(comp, n);
}

// e with every comparison of two values of an enumeration decided: an
// instance declares no valued parameter, and so none of the values that
// only its comparisons with the parameter named (mode = fast, with fast
// put in for mode, is TRUE).
node_ptr resolver_fold_enum_comparisons(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr e) {
  if (e == Nil || node_is_leaf(e) || resolver_is_symbol(e)) return e;
  const int kind = node_get_type(e);
  if ((kind == EQUAL || kind == NOTEQUAL) && resolver_is_enum_name(comp, car(e)) &&
      resolver_is_enum_name(comp, cdr(e))) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    const bool same = NodeMgr_find_atom(nodes, car(e)) == NodeMgr_find_atom(nodes, cdr(e));
    ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
    return same == (kind == EQUAL) ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
  }
  node_ptr left = resolver_fold_enum_comparisons(env, comp, car(e));
  node_ptr right = resolver_fold_enum_comparisons(env, comp, cdr(e));
  if (left == car(e) && right == cdr(e)) return e;
  return NodeMgr_new_lined_node(MarvoEnv_get_node_mgr(env), kind, left, right, node_get_lineno(e));
}

node_ptr resolver_only_arch_params(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr expr,
                                   ResolverDefinePath& path) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldParamHeldSet vars(teld_utils_get_vars_on_expr(env, expr, Set_MakeEmpty()));
  node_ptr e = expr;
  bool enum_value = false;
  for (Set_Iterator_t it = Set_GetFirstIter(vars.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* var = static_cast<node_ptr>(Set_GetMember(vars.set, it));
    if (TeldComponent_is_symbol_declared(comp, var) && TeldComponent_is_symbol_define(comp, var)) {
      if (!path.enter(comp, var)) continue;
      node_ptr body = TeldComponent_get_define_body(comp, var);
      node_ptr rewritten = resolver_only_arch_params(inst, comp, body, path);
      path.leave();
      if (rewritten != body) TeldComponent_set_define_body(comp, var, rewritten);
      continue;
    }
    node_ptr value = TeldComponent_get_arch_parameter_value(comp, TeldNode_remove_nil_context_from_expr(env, var));
    if (value == Nil) continue;
    e = TeldNode_substitute(nodes, e, var, value);
    enum_value = enum_value || node_get_type(value) == ATOM;
  }
  return enum_value ? resolver_fold_enum_comparisons(env, comp, e) : e;
}

// The nodes the expansions within one formula have made so far: each
// expansion adds its copies times the operators of its body, so that
// iterative formulas nested in each other are limited by the product of
// their counts, not by each count alone.
struct ExpansionBudget {
  long long nodes = 0;
  // The line of the first formula expanded: copies made by substitution
  // carry no line of their own.
  int line = 0;
};

node_ptr resolver_iterative(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr formula, bool* expanded,
                            ExpansionBudget& budget);
node_ptr resolver_iterative_nodes(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr formula,
                                  ExpansionBudget& budget);

}  // namespace

node_ptr TeldParamExprResolver_eval_param_expr(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr expr,
                                               Set_t allowed) {
  ResolverDefinePath path;
  return resolver_eval(inst, comp, expr, allowed, path);
}

node_ptr TeldParamExprResolver_resolve_only_arch_params(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                        node_ptr expr) {
  ResolverDefinePath path;
  return resolver_only_arch_params(inst, comp, expr, path);
}

node_ptr TeldParamExprResolver_simplify_expression(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr expr) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  node_ptr e = resolver_normalize(env, expr);
  TeldParamHeldSet own(resolver_var_names(env, TeldNode_remove_nil_context_from_expr(env, e)));
  // An empty set of names stands for "none given".
  return TeldParamExprResolver_eval_param_expr(inst, comp, e, own.set);
}

node_ptr TeldParamExprResolver_eval_array_indexes_in_expr(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                          node_ptr expr, int line) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr e = resolver_normalize(env, expr);
  TeldParamHeldSet arrays(TeldNode_get_arrays_in_expr(e, Set_MakeEmpty()));
  const node_ptr whole = e;
  for (Set_Iterator_t it = Set_GetFirstIter(arrays.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* access = static_cast<node_ptr>(Set_GetMember(arrays.set, it));
    // The indexes of the iterative formulas around the access stay free.
    TeldParamHeldSet enclosing(TeldNode_get_it_index_vars_of_sub_expr(nodes, whole, access));
    ResolverDefinePath path(line);
    node_ptr index = resolver_eval(inst, comp, cdr(access), enclosing.set, path);
    if (index == cdr(access)) continue;
    e = TeldNode_substitute(nodes, e, access, NodeMgr_find_node(nodes, ARRAY, car(access), index));
  }
  return e;
}

node_ptr TeldParamExprResolver_resolve_param_type(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr type) {
  if (type == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(inst));
  switch (node_get_type(type)) {
    case ARRAY_TYPE: {
      node_ptr inner = TeldParamExprResolver_resolve_param_type(inst, comp, cdr(type));
      if (inner == cdr(type)) return type;
      return NodeMgr_new_lined_node(nodes, ARRAY_TYPE, car(type), inner, node_get_lineno(type));
    }
    case TWODOTS: {
      node_ptr lo = TeldParamExprResolver_eval_param_expr(inst, comp, car(type), nullptr);
      node_ptr hi = TeldParamExprResolver_eval_param_expr(inst, comp, cdr(type), nullptr);
      return NodeMgr_new_lined_node(nodes, TWODOTS, lo, hi, node_get_lineno(type));
    }
    default:
      return type;
  }
}

node_ptr TeldParamExprResolver_resolve_param_port(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr port) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(inst));
  node_ptr decl = ParamNodes_check_param_port_instance(port);
  node_ptr guard = cdr(port);
  if (TeldParamUtil_is_port_type_parametric(comp, decl)) {
    node_ptr type = TeldParamExprResolver_resolve_param_type(inst, comp, TeldComponent_get_port_type(comp, decl));
    decl = resolver_with_port_type(nodes, decl, type);
  }
  if (guard != Nil) guard = TeldParamExprResolver_eval_param_expr(inst, comp, guard, nullptr);
  node_ptr size = TeldComponent_get_array_port_size_node(comp, decl);
  if (size != Nil) {
    node_ptr value = TeldParamExprResolver_eval_param_expr(inst, comp, size, nullptr);
    decl = resolver_with_port_type(nodes, decl,
                                   resolver_with_array_size(nodes, TeldComponent_get_port_type(comp, decl), value));
  }
  node_ptr result = NodeMgr_find_node(nodes, TELD_GUARDED_DECL, decl, guard);
  node_set_lineno(result, node_get_lineno(port));
  return result;
}

node_ptr TeldParamExprResolver_resolve_param_sub(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr sub) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(inst));
  node_ptr decl = car(sub);
  node_ptr guard = cdr(sub);
  if (guard != Nil) guard = TeldParamExprResolver_eval_param_expr(inst, comp, guard, nullptr);
  // SUB_ARRAY(CONS(name, type name), ARRAY_TYPE(0..size, ...)).
  if (decl != Nil && node_get_type(decl) == TELD_SUB_ARRAY) {
    node_ptr array_type = cdr(decl);
    node_ptr size = cdr(car(array_type));
    node_ptr value = TeldParamExprResolver_eval_param_expr(inst, comp, size, nullptr);
    decl = NodeMgr_new_lined_node(nodes, TELD_SUB_ARRAY, car(decl), resolver_with_array_size(nodes, array_type, value),
                                  node_get_lineno(decl));
  }
  node_ptr result = NodeMgr_find_node(nodes, TELD_GUARDED_SUB, decl, guard);
  node_set_lineno(result, node_get_lineno(sub));
  return result;
}

void TeldParamExprResolver_resolve_iteration_bound(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                   IterationBound_ptr bound) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(inst));
  node_ptr left = IterationBound_get_left_side(bound);
  node_ptr right = IterationBound_get_right_side(bound);
  node_ptr lower = TeldParamExprResolver_eval_param_expr(inst, comp, car(left), nullptr);
  node_ptr upper = TeldParamExprResolver_eval_param_expr(inst, comp, cdr(right), nullptr);
  // Shared relations, so that headers rebuilt from equal bounds stay equal
  // keys; they carry the line of the written bound.
  const int line = node_get_lineno(left);
  node_ptr new_left = NodeMgr_find_node(nodes, node_get_type(left), lower, cdr(left));
  node_ptr new_right = NodeMgr_find_node(nodes, node_get_type(right), car(right), upper);
  node_set_lineno(new_left, line);
  node_set_lineno(new_right, line);
  IterationBound_set_left_side(bound, new_left);
  IterationBound_set_right_side(bound, new_right);
  // Stored as the inclusive lower and the exclusive upper bound, -1 while
  // a parameter still decides them.
  if (resolver_is_number(lower) && resolver_is_number(upper)) {
    IterationBound_set_bounds_from_written(bound, node_get_int(lower), node_get_int(upper));
    // An empty range is told when the text writes it so, not when a
    // parameter's value makes it.
    IterationBound_check_instantiation(bound, resolver_is_number(car(left)) && resolver_is_number(cdr(right)));
  } else {
    IterationBound_set_lower_bound(bound, -1);
    IterationBound_set_upper_bound(bound, -1);
  }
}

void TeldParamExprResolver_resolve_param_connection(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                    ParamTeldConnection_ptr pc) {
  Olist_ptr bounds = ParamTeldConnection_get_iteration_bounds(pc);
  node_ptr guard = ParamTeldConnection_get_guard(pc);
  if (guard != Nil) {
    TeldParamHeldSet indexes(TeldUtils_olist_to_set_and_modify(bounds, TeldParamUtil_parse_iter_bound));
    ParamTeldConnection_set_guard(pc, TeldParamExprResolver_eval_param_expr(inst, comp, guard, indexes.set));
  }
  if (!ParamTeldConnection_is_guard_false(pc)) {
    for (IterationBound_ptr element : Olist_range<IterationBound_ptr>(bounds)) {
      TeldParamExprResolver_resolve_iteration_bound(inst, comp, element);
    }
  }
  ParamTeldConnection_set_left_side(
      pc, TeldParamExprResolver_resolve_only_arch_params(inst, comp, ParamTeldConnection_get_left_side(pc)));
  ParamTeldConnection_set_right_side(
      pc, TeldParamExprResolver_resolve_only_arch_params(inst, comp, ParamTeldConnection_get_right_side(pc)));
}

void TeldParamExprResolver_resolve_param_contract(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                  ParamTeldContract_ptr pc) {
  IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc);
  if (bound != nullptr) TeldParamExprResolver_resolve_iteration_bound(inst, comp, bound);
  node_ptr guard = ParamTeldContract_get_guard(pc);
  if (guard == Nil) return;
  TeldParamHeldSet indexes;
  node_ptr index = ParamTeldContract_get_index_var(pc);
  if (index != Nil) {
    indexes.set =
        Set_MakeSingleton(NodeMgr_find_atom(MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(inst)), index));
  }
  ParamTeldContract_set_guard(pc, TeldParamExprResolver_eval_param_expr(inst, comp, guard, indexes.set));
}

node_ptr TeldParamExprResolver_resolve_it_bound_node(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr body,
                                                     bool* instantiated) {
  *instantiated = false;
  if (body == Nil || node_get_type(body) != TELD_REFINEDBY_BODY || cdr(body) == Nil) return body;
  node_ptr element;
  node_ptr guard;
  ParamNodes_split_refinedby_body(body, &element, &guard);
  bool all = true;
  node_ptr bound = resolver_resolve_bound_node(inst, comp, cdr(body), &all);
  *instantiated = all;
  return ParamNodes_create_refinedby_body(MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(inst)), element, bound,
                                          guard);
}

node_ptr TeldParamExprResolver_resolve_iterative_nodes(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                       node_ptr formula) {
  ExpansionBudget budget;
  return resolver_iterative_nodes(inst, comp, formula, budget);
}

node_ptr TeldParamExprResolver_resolve_iterative_node(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                      node_ptr formula) {
  bool expanded = false;
  ExpansionBudget budget;
  return resolver_iterative(inst, comp, formula, &expanded, budget);
}

namespace {

node_ptr resolver_iterative_nodes(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr formula,
                                  ExpansionBudget& budget) {
  if (formula == Nil || node_is_leaf(formula) || resolver_is_symbol(formula)) return formula;
  node_ptr f = formula;
  if (TeldNode_is_iterative_formula(f)) {
    bool expanded = false;
    f = resolver_iterative(inst, comp, f, &expanded, budget);
    // The instances may hold iterative formulas of their own: a single
    // instance, itself iterative, stands where f stood and is expanded in
    // its turn (it is smaller than f).
    if (expanded) return resolver_iterative_nodes(inst, comp, f, budget);
    if (f == Nil || node_is_leaf(f) || resolver_is_symbol(f)) return f;
  }
  node_ptr l = resolver_iterative_nodes(inst, comp, car(f), budget);
  node_ptr r = resolver_iterative_nodes(inst, comp, cdr(f), budget);
  if (l == car(f) && r == cdr(f)) return f;
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(TeldInstantiator_get_environment(inst)), node_get_type(f), l, r);
}

// The nodes a copy of body makes, as a tree (at least 1), counted up to
// cap: its operators and the names it reads (ack[i] is one); an iterative
// formula inside counts once, its copies are charged when it is expanded.
long long resolver_body_operators(node_ptr body, long long cap) {
  long long count = 0;
  std::vector<node_ptr> todo{body};
  while (!todo.empty() && count <= cap) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n)) continue;
    ++count;
    if (resolver_is_symbol(n) || TeldNode_is_iterative_formula(n)) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return std::max(count, 1LL);
}

// The most copies of the body an iterative formula (big_and, big_or,
// count) is expanded into.
constexpr long long kMaxRepetitions = 1LL << 20;

// The iterative formula over its bounds evaluated, as an inclusive lower
// and an exclusive upper bound (normalised); the bounds are numbers when
// nothing in them is left symbolic.
node_ptr resolver_evaluated_bounds(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr formula) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  const int kind = node_get_type(formula);
  node_ptr body = car(formula);
  node_ptr bound = cdr(formula);
  node_ptr left = car(bound);
  node_ptr right = cdr(bound);
  node_ptr index = cdr(left);
  // A bound that evaluates to a number is adjusted in a wider type (the
  // largest integer made exclusive leaves the ints); a symbolic one keeps
  // the adjustment as a sum.
  auto adjusted = [&](node_ptr written, bool add_one) {
    node_ptr value = TeldParamExprResolver_eval_param_expr(inst, comp, written, nullptr);
    if (!add_one) return value;
    if (!resolver_is_number(value)) {
      return TeldParamExprResolver_eval_param_expr(inst, comp, ExprMgr_plus(exprs, written, ExprMgr_number(exprs, 1)),
                                                   nullptr);
    }
    if (node_get_int(value) == INT_MAX) {
      Teld_warning_or_error_message(env, false,
                                    "Error: %s formula at line %d has a bound beyond the largest integer.\n",
                                    TeldNode_get_iterative_node_type_name(formula), node_get_lineno(formula));
    }
    return resolver_number(env, node_get_int(value) + 1);
  };
  node_ptr lower = adjusted(car(left), node_get_type(left) == LT);
  node_ptr upper = adjusted(cdr(right), node_get_type(right) == LE);
  return NodeMgr_find_node(nodes, kind, body,
                           NodeMgr_find_node(nodes, CONS, NodeMgr_find_node(nodes, LE, lower, index),
                                             NodeMgr_find_node(nodes, LT, index, upper)));
}

// The copies of an iterative formula whose bounds read architecture
// parameters only (none a DEFINE): -1 for one whose bounds read anything
// else, an index of the formulas around it for one, which only their
// expansion makes a number.
long long resolver_closed_copies(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr formula) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  node_ptr bound = cdr(formula);
  for (node_ptr written : {car(car(bound)), cdr(cdr(bound))}) {
    node_ptr e = TeldNode_remove_nil_context_from_expr(env, written);
    if (e != Nil && TeldNode_contains_node_type(e, DOT)) return -1;
    TeldParamHeldSet vars(teld_utils_get_vars_on_expr(env, e, Set_MakeEmpty()));
    for (Set_Iterator_t it = Set_GetFirstIter(vars.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto* var = static_cast<node_ptr>(Set_GetMember(vars.set, it));
      const bool is_define = TeldComponent_is_symbol_declared(comp, var) && TeldComponent_is_symbol_define(comp, var);
      if (is_define || !TeldArchParamHandler_is_an_arch_parameter(inst, comp, var)) return -1;
    }
  }
  node_ptr f = resolver_normalize(env, resolver_evaluated_bounds(inst, comp, formula));
  node_ptr lo = car(car(cdr(f)));
  node_ptr hi = cdr(cdr(cdr(f)));
  if (!resolver_is_number(lo) || !resolver_is_number(hi)) return -1;
  return std::max(0LL, static_cast<long long>(node_get_int(hi)) - node_get_int(lo));
}

// No more than what the expansions of the iterative formula with this
// body and index and of those within it will charge, per copy of the
// body, counted up to cap, before any copy is made: the body's own nodes,
// and for each iterative formula in it whose bounds are numbers already,
// its copies times what its own body charges. The names in outer are the
// indexes of the formulas around: numbers by the time the body is
// charged, they count nothing. A formula whose bounds read an index adds
// nothing here.
long long resolver_expansion_floor(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr body, node_ptr index,
                                   std::vector<node_ptr>& outer, long long cap) {
  long long count = 0;
  std::vector<node_ptr> todo{body};
  while (!todo.empty() && count <= cap) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n) || std::find(outer.begin(), outer.end(), n) != outer.end()) continue;
    ++count;
    if (resolver_is_symbol(n)) continue;
    if (!TeldNode_is_iterative_formula(n)) {
      todo.push_back(car(n));
      todo.push_back(cdr(n));
      continue;
    }
    const long long copies = resolver_closed_copies(inst, comp, n);
    if (copies <= 0) continue;
    outer.push_back(index);
    const long long each = resolver_expansion_floor(inst, comp, car(n), cdr(car(cdr(n))), outer, cap);
    outer.pop_back();
    count += each > (cap - count) / copies ? cap + 1 : copies * each;
  }
  return std::max(count, 1LL);
}

// One iterative formula with its bounds evaluated; expanded over its range
// (and *expanded set) when both bounds are numbers.
node_ptr resolver_iterative(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr formula, bool* expanded,
                            ExpansionBudget& budget) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const int kind = node_get_type(formula);
  if (kind != TELD_COUNT && kind != TELD_BIG_OR && kind != TELD_BIG_AND) error_unreachable_code();
  node_ptr body = car(formula);
  node_ptr index = cdr(car(cdr(formula)));
  node_ptr f = resolver_evaluated_bounds(inst, comp, formula);

  if (body == Nil || (node_get_type(body) != TRUE && node_get_type(body) != FALSE)) {
    TeldParamHeldSet vars(resolver_var_names(env, body));
    if (!resolver_names_member(nodes, vars.set, index)) {
      Teld_warning_or_error_message(
          env, false, "Error: invalid %s formula at line %d where expr '%N' has not index var '%N'.\n",
          TeldNode_get_iterative_node_type_name(formula), node_get_lineno(formula), body, index);
    }
  }

  f = resolver_normalize(env, f);
  node_ptr lo = car(car(cdr(f)));
  node_ptr hi = cdr(cdr(cdr(f)));
  if (!resolver_is_number(lo) || !resolver_is_number(hi)) return f;
  // Every repetition is a copy of the body: a count from the text beyond
  // the limit is refused before any is made.
  const long long count = static_cast<long long>(node_get_int(hi)) - node_get_int(lo);
  const char* file = get_input_file(OptsHandler_get_instance(env));
  if (count > kMaxRepetitions) {
    Teld_warning_or_error_message(env, false,
                                  "file %s: line %d: the %s formula repeats its body %lld times, more than the %lld "
                                  "allowed.\n",
                                  file != nullptr ? file : "stdin", node_get_lineno(formula),
                                  TeldNode_get_iterative_node_type_name(formula), count, kMaxRepetitions);
  }
  // Nested in other expansions, the copies multiply: the nodes made so far
  // within the formula count against the same limit. The formulas nested
  // in this one with bounds of their own count before any copy is made,
  // so that their product is refused before the copies are made.
  const long long made = std::max(count, 0LL) * resolver_body_operators(car(f), kMaxRepetitions);
  std::vector<node_ptr> outer;
  const long long each = resolver_expansion_floor(inst, comp, car(f), index, outer, kMaxRepetitions);
  const bool beyond = count > 0 && each > (kMaxRepetitions - budget.nodes) / count;
  if (budget.line == 0) budget.line = node_get_lineno(formula);
  if (beyond || made > kMaxRepetitions - budget.nodes) {
    Teld_warning_or_error_message(env, false,
                                  "file %s: line %d: the %s formula and the formulas it stands in expand to more "
                                  "than the %lld nodes allowed.\n",
                                  file != nullptr ? file : "stdin", budget.line,
                                  TeldNode_get_iterative_node_type_name(formula), kMaxRepetitions);
  }
  budget.nodes += made;
  *expanded = true;
  return resolver_expand_range(env, kind, car(f), cdr(car(cdr(f))), node_get_int(lo), node_get_int(hi));
}

}  // namespace

node_ptr TeldParamExprResolver_rename_iterative_nodes(TeldComponent_ptr comp, node_ptr formula, const char* prefix,
                                                      Olist_ptr fresh_names) {
  if (formula == Nil) return Nil;
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  node_ptr f = resolver_normalize(env, formula);
  TeldParamHeldSet iteratives(TeldNode_get_nodes_by_types(f, 3, TELD_BIG_OR, TELD_BIG_AND, TELD_COUNT));
  for (Set_Iterator_t it = Set_GetFirstIter(iteratives.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* iterative = static_cast<node_ptr>(Set_GetMember(iteratives.set, it));
    node_ptr fresh = SymbTable_get_fresh_symbol_name(st, prefix);
    if (fresh != Nil && node_get_type(fresh) == DOT) fresh = cdr(fresh);
    Olist_append(fresh_names, fresh);
    node_ptr index = cdr(car(cdr(iterative)));
    f = TeldNode_substitute(nodes, f, iterative, TeldNode_substitute(nodes, iterative, index, fresh));
  }
  return f;
}

node_ptr resolve_iter_fml(TeldComponent_ptr comp, node_ptr formula, void* arg) {
  if (formula == Nil || !TeldNode_contains_iteratives_nodes(formula)) return formula;
  return TeldParamExprResolver_resolve_iterative_nodes(static_cast<TeldInstantiator_ptr>(arg), comp, formula);
}

bool TeldParamExprResolved_param_values_are_equal(node_ptr a, node_ptr b) {
  if (a == Nil || b == Nil) return a == b;
  return node_get_type(a) == node_get_type(b) && car(a) == car(b);
}

bool TeldParamExprResolver_is_sub_param_value(TeldComponent_ptr sub, node_ptr value) {
  return teld_param_is_constant(value) || resolver_is_enum_name(sub, value);
}

node_ptr TeldParamExprResolver_eval_sub_param_value(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                    TeldComponent_ptr sub, node_ptr expr) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  node_ptr plain = NodeMgr_find_atom(MarvoEnv_get_node_mgr(env), TeldNode_remove_nil_context_from_expr(env, expr));
  // The parent declares none of the sub-instance's values.
  if (sub != nullptr && resolver_is_enum_name(sub, plain) && !TeldComponent_is_symbol_declared(comp, plain)) {
    return plain;
  }
  return TeldParamExprResolver_eval_param_expr(inst, comp, expr, nullptr);
}
