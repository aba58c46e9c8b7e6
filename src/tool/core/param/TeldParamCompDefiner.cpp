// The component definer: a copy of a parametric component type with
// everything decided that one assignment of its architecture parameters
// decides (sizes, guards, iterations), cached per (type, assignment).
#include "tool/core/param/TeldParamCompDefiner.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "kit/Owned.h"
#include "tool/core/model/TeldContract_private.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldArchParamHandler.h"
#include "tool/core/param/TeldParamExprResolver.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/param/TeldParamUtilAssign.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldNode.h"

namespace {

struct DefinerCtx {
  TeldInstantiator_ptr inst;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  node_ptr assignment;  // the values the component is defined for (EQDEF list)
};

DefinerCtx definer_ctx(TeldInstantiator_ptr inst, TeldComponent_ptr comp, node_ptr assignment = Nil) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  return DefinerCtx{inst, comp, env, MarvoEnv_get_node_mgr(env), assignment};
}

node_ptr definer_normal(const DefinerCtx& c, node_ptr n) { return teld_param_normal(c.env, n); }

node_ptr definer_number(const DefinerCtx& c, int value) {
  return NodeMgr_find_node(c.nodes, NUMBER, NODE_FROM_INT(value), Nil);
}

bool definer_is_kind(node_ptr n, int kind) { return n != Nil && node_get_type(n) == kind; }

template <typename T>
std::vector<T> definer_olist(Olist_ptr list) {
  std::vector<T> out;
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it))
    out.push_back(static_cast<T>(Oiter_element(it)));
  return out;
}

std::vector<node_ptr> definer_set(Set_t set) {
  std::vector<node_ptr> out;
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    out.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
  }
  return out;
}

// A new node of n's kind and children on the given line: shared nodes keep
// the lines they were read with.
node_ptr definer_on_line(const DefinerCtx& c, node_ptr n, int line) {
  if (n == Nil || node_is_leaf(n)) return n;
  node_ptr fresh = NodeMgr_new_node(c.nodes, node_get_type(n), car(n), cdr(n));
  node_set_lineno(fresh, line);
  return fresh;
}

node_ptr definer_expand(const DefinerCtx& c, node_ptr f) { return resolve_iter_fml(c.comp, f, c.inst); }

// ---- Ports and sub-components -------------------------------------------------------

void definer_ports(const DefinerCtx& c) {
  hash_ptr table = TeldComponent_get_param_port_assoc(c.comp);
  for (Oiter it = Olist_first(TeldComponent_get_param_ports(c.comp)); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr resolved =
        TeldParamExprResolver_resolve_param_port(c.inst, c.comp, static_cast<node_ptr>(Oiter_element(it)));
    Oiter_set_element(it, resolved);
    node_ptr decl = car(resolved);
    node_ptr guard = cdr(resolved);
    node_ptr name = TeldComponent_get_port_name(c.comp, decl);
    node_ptr size = TeldComponent_get_array_port_size_node(c.comp, decl);
    if (definer_is_kind(size, NUMBER)) {
      const int n = node_get_int(size);
      if (n == 0) {
        Teld_warning_or_error_message(c.env, true,
                                      "Warning at line %d:\nparam port array '%N' has size 0, it will be removed\n",
                                      node_get_lineno(decl), name);
      } else if (n < 0) {
        Teld_warning_or_error_message(
            c.env, false, "Error at line %d: cannot instantiate port array '%N' with size=%d, that is < 0\n",
            node_get_lineno(decl), name, n);
      }
    }
    const bool guard_settled = guard == Nil || teld_param_is_constant(guard);
    const bool size_settled = size == Nil || definer_is_kind(size, NUMBER);
    if (guard_settled && size_settled) {
      if (guard == Nil || definer_is_kind(guard, TRUE)) {
        node_ptr concrete = TeldParamUtil_parse_param_port(c.comp, resolved);
        if (concrete != Nil) TeldComponent_declare_interface_var(c.comp, concrete);
      }
      TeldComponent_add_instantiated_param_port(c.comp, resolved);
    }
    if (name != Nil) insert_assoc(table, definer_normal(c, name), resolved);
  }
}

// The most elements of a SUB array.
constexpr int kMaxSubArrayElements = 1 << 20;

void definer_subs(const DefinerCtx& c) {
  hash_ptr table = TeldComponent_get_param_sub_assoc(c.comp);
  for (Oiter it = Olist_first(TeldComponent_get_param_sub_list(c.comp)); !Oiter_is_end(it); it = Oiter_next(it)) {
    node_ptr resolved =
        TeldParamExprResolver_resolve_param_sub(c.inst, c.comp, static_cast<node_ptr>(Oiter_element(it)));
    Oiter_set_element(it, resolved);
    node_ptr decl = car(resolved);
    node_ptr guard = cdr(resolved);
    node_ptr name = TeldComponent_get_param_sub_name(c.comp, resolved);
    insert_assoc(table, definer_normal(c, name), resolved);
    const bool guard_settled = guard == Nil || teld_param_is_constant(guard);
    if (!guard_settled || !(guard == Nil || definer_is_kind(guard, TRUE))) continue;
    if (node_get_type(decl) == TELD_SUB_ARRAY) {
      node_ptr range = cdr(decl) != Nil ? car(cdr(decl)) : Nil;
      node_ptr size = definer_is_kind(range, TWODOTS) ? cdr(range) : Nil;
      if (!definer_is_kind(size, NUMBER)) continue;
      // Every element is a subcomponent: a size from the text beyond the
      // limit is refused before any is made.
      if (node_get_int(size) > kMaxSubArrayElements) {
        Teld_warning_or_error_message(TeldComponent_get_environment(c.comp), false,
                                      "Error at line %d: the SUB array '%N' has %d elements, more than the %d "
                                      "allowed.\n",
                                      node_get_lineno(decl), car(car(decl)), node_get_int(size), kMaxSubArrayElements);
      }
      TeldComponent_define_array_var(c.comp, car(car(decl)), cdr(car(decl)), node_get_int(size));
    } else if (node_get_type(decl) == TELD_SUB) {
      TeldComponent_declare_sub(c.comp, decl);
    }
  }
}

// ---- Iterated formulas --------------------------------------------------------------

void definer_iteratives(const DefinerCtx& c) {
  auto expand = [&](node_ptr f) { return definer_expand(c, f); };
  teld_param_map_contract_formulas(TeldComponent_get_contract_list(c.comp), expand);
  teld_param_map_assertions(c.comp, expand);
  for (node_ptr conn : definer_olist<node_ptr>(TeldComponent_get_connection_list(c.comp))) {
    node_ptr expanded = definer_expand(c, cdr(conn));
    if (expanded != cdr(conn)) TeldComponent_update_connection(c.comp, car(conn), expanded);
  }
  for (ParamTeldConnection_ptr pc :
       definer_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(c.comp))) {
    ParamTeldConnection_set_right_side(pc, definer_expand(c, ParamTeldConnection_get_right_side(pc)));
  }
  TeldComponent_apply_to_behaviours(c.comp, resolve_iter_fml, c.inst);
}

// ---- Parametric connections -----------------------------------------------------------

// An ordinary connection of target to source on the line of the written
// connection it comes from (an instance's sides are shared nodes, whose
// lines belong to whoever made them first); a target that is connected
// already gets a second entry in the list only.
void definer_add_connection(const DefinerCtx& c, node_ptr target, node_ptr source, int line) {
  node_ptr conn =
      NodeMgr_new_node(c.nodes, TELD_CONNECTION, definer_on_line(c, target, line), definer_on_line(c, source, line));
  node_set_lineno(conn, line);
  // The table keeps the shared target as its key, the list the lined copy.
  hash_ptr table = TeldComponent_get_connection_assoc(c.comp);
  if (find_assoc(table, target) == nullptr) insert_assoc(table, target, source);
  Olist_append(TeldComponent_get_connection_list(c.comp), conn);
}

node_ptr definer_put_indexes(const DefinerCtx& c, node_ptr e, const std::vector<node_ptr>& vars,
                             const std::vector<int>& values) {
  if (e == Nil) return Nil;
  for (size_t j = 0; j < vars.size(); ++j) e = TeldNode_substitute(c.nodes, e, vars[j], definer_number(c, values[j]));
  return e;
}

void definer_iterated_connection(const DefinerCtx& c, ParamTeldConnection_ptr pc, int line) {
  std::vector<node_ptr> open;  // the bounds still symbolic, as nodes
  Olist_ptr non_inst = ParamTeldConnection_get_non_instantiable_iter_bounds(pc);
  for (IterationBound_ptr b : definer_olist<IterationBound_ptr>(non_inst))
    open.push_back(IterationBound_get_self_as_node(b));
  Olist_destroy(non_inst);
  ParamTeldConnection_normalize(pc);
  node_ptr guard = ParamTeldConnection_get_guard(pc);
  Olist_ptr inst_bounds = ParamTeldConnection_get_instantiable_iter_bounds(pc);
  std::vector<node_ptr> vars;
  std::vector<int> lowers, sizes;
  long instances = Olist_is_empty(inst_bounds) ? 0 : 1;
  for (IterationBound_ptr b : definer_olist<IterationBound_ptr>(inst_bounds)) {
    vars.push_back(definer_normal(c, IterationBound_get_index_var(b)));
    lowers.push_back(IterationBound_get_lower_bound(b));
    const int size = IterationBound_get_upper_bound(b) - IterationBound_get_lower_bound(b);
    sizes.push_back(size > 0 ? size : 0);
    // Each bound is within the limit; their product is checked as it grows
    // so that it neither wraps nor builds millions of connections.
    instances *= sizes.back();
    if (instances > IterationBound_kMaxValues) {
      Olist_destroy(inst_bounds);
      Teld_warning_or_error_message(c.env, false,
                                    "Error at line %d:\nthe connection to '%N' has more than the %lld instances "
                                    "allowed.\n",
                                    line, ParamTeldConnection_get_left_side(pc), IterationBound_kMaxValues);
    }
  }
  Olist_destroy(inst_bounds);
  const bool guard_false = definer_is_kind(guard, FALSE);
  const bool fully = open.empty() || guard_false;
  bool parametric = false;
  bool any_instance = false;
  if (!guard_false) {
    for (long s = 0; s < instances; ++s) {
      std::vector<int> values(vars.size());
      long after = instances;
      for (size_t j = 0; j < vars.size(); ++j) {
        // Mixed radix: the last bound varies fastest.
        after /= sizes[j];
        values[j] = lowers[j] + static_cast<int>((s / after) % sizes[j]);
      }
      node_ptr left = definer_put_indexes(c, ParamTeldConnection_get_left_side(pc), vars, values);
      node_ptr right = definer_put_indexes(c, ParamTeldConnection_get_right_side(pc), vars, values);
      node_ptr g = guard == Nil ? Nil
                                : TeldParamExprResolver_simplify_expression(
                                      c.inst, c.comp, definer_put_indexes(c, guard, vars, values));
      any_instance = true;
      if (!parametric && fully && (g == Nil || definer_is_kind(g, TRUE))) {
        definer_add_connection(c, left, right, line);
      } else if (!parametric && fully && definer_is_kind(g, FALSE)) {
        // never holds
      } else {
        Olist_ptr bounds = Olist_create();
        for (node_ptr b : open) Olist_append(bounds, b);
        TeldComponent_add_param_connection(c.comp, ParamTeldConnection_create(c.env, left, right, g, bounds));
        parametric = true;
      }
    }
  }
  if (fully || any_instance) TeldComponent_add_instantiated_param_connection(c.comp, pc);
}

void definer_connections(const DefinerCtx& c) {
  for (ParamTeldConnection_ptr pc :
       definer_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(c.comp))) {
    // The written target's line, before resolving and normalising share it.
    const int line = node_get_lineno(ParamTeldConnection_get_left_side(pc));
    TeldParamExprResolver_resolve_param_connection(c.inst, c.comp, pc);
    if (ParamTeldConnection_has_iterators(pc)) {
      definer_iterated_connection(c, pc, line);
    } else if (ParamTeldConnection_is_guard_true(pc)) {
      node_ptr left = ParamTeldConnection_get_left_side(pc);
      definer_add_connection(c, left, ParamTeldConnection_get_right_side(pc), line);
      TeldComponent_add_instantiated_param_connection(c.comp, pc);
    } else if (ParamTeldConnection_is_guard_false(pc)) {
      TeldComponent_add_instantiated_param_connection(c.comp, pc);
    }
  }
}

// ---- Parametric contracts ---------------------------------------------------------------

TeldContract_ptr definer_plain_contract(const DefinerCtx& c, ParamTeldContract_ptr pc, node_ptr id, node_ptr index,
                                        node_ptr value) {
  auto* base = reinterpret_cast<TeldContract_ptr>(pc);
  TeldContract_ptr k = TeldContract_create(c.env);
  TeldContract_set_id(k, id);
  auto instance = [&](node_ptr f) {
    if (f == Nil || index == Nil) return f;
    node_ptr put = TeldNode_substitute(c.nodes, definer_normal(c, f), definer_normal(c, index), value);
    return definer_on_line(c, put, node_get_lineno(f));
  };
  if (base->assumption_is_assertion) {
    TeldContract_set_assumption_with_assertion(k, base->assumption_assertion, base->assumption);
  } else {
    TeldContract_set_assumption(k, instance(base->assumption));
  }
  if (base->guarantee_is_assertion) {
    TeldContract_set_guarantee_with_assertion(k, base->guarantee_assertion, base->guarantee);
  } else {
    TeldContract_set_guarantee(k, instance(base->guarantee));
  }
  return k;
}

void definer_contracts(const DefinerCtx& c) {
  for (ParamTeldContract_ptr pc : definer_olist<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(c.comp))) {
    TeldParamExprResolver_resolve_param_contract(c.inst, c.comp, pc);
    node_ptr id = ParamTeldContract_get_id(pc);
    IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc);
    if (!ParamTeldContract_is_guard_false(pc)) {
      if ((bound != nullptr && !IterationBound_is_instantiated(bound)) || !ParamTeldContract_is_guard_true(pc))
        continue;
      if (bound != nullptr) {
        node_ptr index = IterationBound_get_index_var(bound);
        for (int j = IterationBound_get_lower_bound(bound); j < IterationBound_get_upper_bound(bound); ++j) {
          node_ptr element = definer_normal(c, NodeMgr_find_node(c.nodes, ARRAY, id, definer_number(c, j)));
          TeldSyntacticCheck_check_for_double_definition_inst_contract(c.env, TeldComponent_get_contract_assoc(c.comp),
                                                                       element);
          TeldComponent_add_contract(c.comp, definer_plain_contract(c, pc, element, index, definer_number(c, j)));
        }
      } else {
        TeldComponent_add_contract(c.comp, definer_plain_contract(c, pc, id, Nil, Nil));
      }
    }
    TeldComponent_add_instantiated_param_contract(c.comp, id);
  }
}

// ---- Refinements ----------------------------------------------------------------------------

// A connection or a refinement naming a sub-instance that the values leave
// out (s[n].y of an array of n elements, spare.y of a SUB whose condition
// does not hold) is refused at its line: no instance has it to connect or
// to refine by.
void definer_check_sub_elements(const DefinerCtx& c, node_ptr e, int line) {
  const char* given = get_input_file(OptsHandler_get_instance(c.env));
  const char* file = given != nullptr ? given : "stdin";
  auto values = [&] {
    std::vector<node_ptr> pairs;
    for (node_ptr l = c.assignment; l != Nil; l = cdr(l)) pairs.push_back(car(l));
    const std::string text = teld_param_values_text(c.env, pairs);
    return text.empty() ? std::string("given") : text;
  };
  // A SUB that its condition leaves out for these values.
  auto refuse_absent = [&](node_ptr sub) {
    if (!definer_is_kind(TeldComponent_get_param_subcomp_guard(c.comp, sub), FALSE)) return;
    Teld_warning_or_error_message(c.env, false,
                                  "file %s: line %d: '%N' is no SUB of '%N' for the parameter values %s: the "
                                  "condition of its SUB declaration does not hold\n",
                                  file, line, sub, TeldComponent_get_name(c.comp), values().c_str());
  };
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM) continue;
    if (node_get_type(n) == ARRAY && definer_is_kind(car(n), ATOM) && definer_is_kind(cdr(n), NUMBER)) {
      const int size = TeldComponent_get_sub_array_size(c.comp, car(n));
      const int k = node_get_int(cdr(n));
      if (size >= 0) refuse_absent(car(n));
      if (size >= 0 && (k < 0 || k >= size)) {
        Teld_warning_or_error_message(c.env, false,
                                      "file %s: line %d: '%N' is no element of the SUB array '%N', which has %d "
                                      "elements for the parameter values %s\n",
                                      file, line, n, car(n), size, values().c_str());
      }
      continue;
    }
    if (node_get_type(n) == DOT && definer_is_kind(car(n), ATOM)) {
      refuse_absent(car(n));
      continue;
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
}

node_ptr definer_bounds_node(const DefinerCtx& c, const std::vector<node_ptr>& bounds) {
  if (bounds.empty()) return Nil;
  if (bounds.size() == 1) return bounds[0];
  node_ptr list = Nil;
  for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) list = NodeMgr_find_node(c.nodes, CONS, *it, list);
  return NodeMgr_find_node(c.nodes, CONS, list, Nil);
}

// Whether every name e reads has a value here: an architecture parameter
// given one, or a DEFINE (evaluated through its body).
bool definer_is_valued(const DefinerCtx& c, node_ptr e) {
  TeldParamHeldSet vars(teld_utils_get_vars_on_expr(c.env, e, Set_MakeEmpty()));
  for (node_ptr var : definer_set(vars.set)) {
    const bool define = TeldComponent_is_symbol_declared(c.comp, var) && TeldComponent_is_symbol_define(c.comp, var);
    if (!define && TeldComponent_get_arch_parameter_value(c.comp, var) == Nil) return false;
  }
  return true;
}

// A reference with the array indexes that the values decide computed: the
// instance s[i + 1].d for i = 0 is s[1].d, and s[n - 1].d for n = 2 is
// s[1].d, the elements that exist; an index still open (a loop's) stays.
node_ptr definer_fold_indexes(const DefinerCtx& c, node_ptr e) {
  if (e == Nil || node_get_type(e) == ATOM || node_is_leaf(e)) return e;
  if (node_get_type(e) != DOT && node_get_type(e) != ARRAY) return e;
  node_ptr left = definer_fold_indexes(c, car(e));
  node_ptr right = cdr(e);
  if (node_get_type(e) == ARRAY && right != Nil && !node_is_leaf(right) && definer_is_valued(c, right)) {
    node_ptr value = TeldParamExprResolver_eval_param_expr(c.inst, c.comp, right, nullptr);
    if (definer_is_kind(value, NUMBER)) right = value;
  }
  if (left == car(e) && right == cdr(e)) return e;
  return definer_normal(c, NodeMgr_find_node(c.nodes, node_get_type(e), left, right));
}

// A reference of a refinement with the indexes the values decide computed,
// refused at the line of the member it comes from when it names a
// sub-instance they leave out.
node_ptr definer_placed_reference(const DefinerCtx& c, node_ptr reference, int line) {
  node_ptr folded = definer_fold_indexes(c, reference);
  definer_check_sub_elements(c, folded, line);
  return folded;
}

// Expands element e under guard g over bounds[k..]; the expansion of the
// bounds already fixed is in e and g. line is the member's.
void definer_body_over(const DefinerCtx& c, node_ptr e, node_ptr g, const std::vector<node_ptr>& bounds, size_t k,
                       int line, Set_t* out) {
  if (k == bounds.size()) {
    if (g != Nil && !definer_is_kind(g, TRUE)) {
      g = TeldParamExprResolver_eval_param_expr(c.inst, c.comp, g, nullptr);
      if (definer_is_kind(g, FALSE)) return;
      if (!definer_is_kind(g, TRUE)) {
        *out = Set_AddMember(*out, ParamNodes_create_refinedby_body(c.nodes, definer_fold_indexes(c, e), Nil, g));
        return;
      }
    }
    *out = Set_AddMember(*out, definer_placed_reference(c, definer_normal(c, e), line));
    return;
  }
  TeldParamHeldBound bound = teld_param_held_bound(c.env, bounds[k]);
  TeldParamExprResolver_resolve_iteration_bound(c.inst, c.comp, bound.get());
  node_ptr index = definer_normal(c, IterationBound_get_index_var(bound.get()));
  if (!IterationBound_is_instantiated(bound.get())) {
    // Still symbolic: the body is rebuilt with the bounds left and the
    // guard as it evaluates with the index free.
    std::vector<node_ptr> rest(bounds.begin() + static_cast<long>(k), bounds.end());
    rest[0] = IterationBound_get_self_as_node(bound.get());
    TeldParamHeldSet allowed;
    for (node_ptr b : rest) {
      TeldParamHeldBound ib = teld_param_held_bound(c.env, b);
      allowed.set = Set_AddMember(allowed.set, definer_normal(c, IterationBound_get_index_var(ib.get())));
    }
    node_ptr eg = g == Nil ? Nil : TeldParamExprResolver_eval_param_expr(c.inst, c.comp, g, allowed.set);
    if (definer_is_kind(eg, FALSE)) return;
    *out = Set_AddMember(*out, ParamNodes_create_refinedby_body(c.nodes, e, definer_bounds_node(c, rest), eg));
    return;
  }
  const int lower = IterationBound_get_lower_bound(bound.get());
  const int upper = IterationBound_get_upper_bound(bound.get());
  for (int v = lower; v < upper; ++v) {
    node_ptr value = definer_number(c, v);
    node_ptr ev = definer_normal(c, TeldNode_substitute(c.nodes, definer_normal(c, e), index, value));
    node_ptr gv = g == Nil ? Nil : TeldNode_substitute(c.nodes, definer_normal(c, g), index, value);
    definer_body_over(c, ev, gv, bounds, k + 1, line, out);
  }
}

// A member of a refinement set with the index of its header put in; a
// plain reference gets its constant indexes computed here, a parametric
// body when its own expansion reaches it.
node_ptr definer_set_substitute(const DefinerCtx& c, node_ptr member, node_ptr index, node_ptr value) {
  node_ptr put = definer_normal(c, TeldNode_substitute(c.nodes, definer_normal(c, member), index, value));
  return definer_is_kind(put, TELD_REFINEDBY_BODY) ? put : definer_placed_reference(c, put, node_get_lineno(member));
}

// A new refinement set with the parametric bodies of set evaluated and
// expanded, and its references checked against the values of c.
Set_t definer_refinedby_defined(const DefinerCtx& c, Set_t set) {
  TeldParamHeldSet out;
  for (node_ptr member : definer_set(set)) {
    if (!definer_is_kind(member, TELD_REFINEDBY_BODY)) {
      out.set = Set_AddMember(out.set, definer_placed_reference(c, member, node_get_lineno(member)));
      continue;
    }
    // What is made of the member carries its line.
    MarvoLineScope line(node_get_lineno(member));
    node_ptr element;
    node_ptr guard;
    ParamNodes_split_refinedby_body(member, &element, &guard);
    std::vector<node_ptr> bounds = ParamNodes_get_refinedby_body_bounds(cdr(member));
    // Without bounds too: a guard that holds leaves the plain reference, as
    // for an instance of an iterated body (the checks and the refinement
    // check that follow the instantiation read plain references only).
    definer_body_over(c, element, guard, bounds, 0, node_get_lineno(member), &out.set);
  }
  return out.release();
}

void definer_refinements(const DefinerCtx& c) {
  hash_ptr table = TeldComponent_get_param_refine_assoc(c.comp);
  const auto entries = assoc_entries<node_ptr, Set_t>(table);
  for (auto [header, set] : entries) {
    node_ptr id = car(header);
    node_ptr rest = cdr(header);
    node_ptr index = rest != Nil && car(rest) != Nil ? car(car(rest)) : Nil;
    node_ptr guard = rest != Nil && car(rest) != Nil ? cdr(car(rest)) : Nil;
    node_ptr bound_node = rest != Nil ? cdr(rest) : Nil;
    node_ptr g = guard == Nil ? Nil : TeldParamExprResolver_eval_param_expr(c.inst, c.comp, guard, nullptr);
    if (definer_is_kind(g, FALSE)) {
      TeldComponent_add_instantiated_param_refinedby(c.comp, header);
      TeldComponent_remove_param_refinedby(c.comp, header);
      continue;
    }
    TeldParamHeldBound owned = teld_param_held_bound(c.env, bound_node);
    IterationBound_ptr bound = owned.get();
    if (bound != nullptr) TeldParamExprResolver_resolve_iteration_bound(c.inst, c.comp, bound);
    const bool guard_true = g == Nil || definer_is_kind(g, TRUE);
    if (bound != nullptr && IterationBound_is_instantiated(bound) && guard_true) {
      node_ptr var = definer_normal(c, IterationBound_get_index_var(bound));
      for (int v = IterationBound_get_lower_bound(bound); v < IterationBound_get_upper_bound(bound); ++v) {
        node_ptr value = definer_number(c, v);
        TeldParamHeldSet instance;
        for (node_ptr m : definer_set(set)) {
          instance.set = Set_AddMember(instance.set, definer_set_substitute(c, m, var, value));
        }
        TeldComponent_add_refinedby(c.comp, definer_normal(c, NodeMgr_find_node(c.nodes, ARRAY, id, value)),
                                    instance.release());
      }
      TeldComponent_add_instantiated_param_refinedby(c.comp, header);
    } else if (bound == nullptr && guard_true) {
      TeldComponent_add_refinedby(c.comp, definer_normal(c, id), Set_Copy(set));
      TeldComponent_add_instantiated_param_refinedby(c.comp, header);
    } else {
      node_ptr new_header =
          NodeMgr_find_node(c.nodes, CONS, id,
                            NodeMgr_find_node(c.nodes, CONS, NodeMgr_find_node(c.nodes, CONS, index, g),
                                              bound != nullptr ? IterationBound_get_self_as_node(bound) : Nil));
      Set_t defined = definer_refinedby_defined(c, set);
      TeldComponent_remove_param_refinedby(c.comp, header);
      if (Set_IsEmpty(defined)) {
        Set_ReleaseSet(defined);
      } else {
        TeldComponent_add_param_refinedby(c.comp, new_header, defined);
      }
    }
  }
  const auto plain = assoc_entries<node_ptr, Set_t>(TeldComponent_get_refine_assoc(c.comp));
  for (auto [name, set] : plain) TeldComponent_update_refinedby(c.comp, name, definer_refinedby_defined(c, set));
}

// ---- For-to-if, array indexes, assumptions, parameter values -------------------------------

void definer_for_to_if(const DefinerCtx& c) {
  for (ParamTeldConnection_ptr pc :
       definer_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(c.comp))) {
    if (TeldComponent_is_param_connection_instantiated(c.comp, pc) || !ParamTeldConnection_has_iterators(pc)) continue;
    node_ptr left = definer_normal(c, ParamTeldConnection_get_left_side(pc));
    if (!definer_is_kind(left, DOT) || !definer_is_kind(car(left), ARRAY)) continue;
    node_ptr array = car(left);
    bool indexed = false;
    for (IterationBound_ptr b : definer_olist<IterationBound_ptr>(ParamTeldConnection_get_iteration_bounds(pc))) {
      if (definer_normal(c, IterationBound_get_index_var(b)) == cdr(array)) indexed = true;
    }
    if (!indexed) continue;
    const int size = TeldComponent_get_sub_array_size(c.comp, car(array));
    if (size <= 0) continue;
    Olist_ptr singles = ParamTeldConnection_expand_for_to_if(pc, size);
    for (ParamTeldConnection_ptr single : definer_olist<ParamTeldConnection_ptr>(singles)) {
      TeldComponent_add_param_connection(c.comp, single);
    }
    Olist_destroy(singles);
    TeldComponent_add_instantiated_param_connection(c.comp, pc);
  }
}

void definer_connection_indexes(const DefinerCtx& c) {
  TeldSpec_ptr spec = TeldInstantiator_get_teld_spec(c.inst);
  // The connections, each rebuilt in its place, are put back in the list
  // at once (a search of the list for each one would make a chain of n
  // connections cost n^2).
  Olist_ptr list = TeldComponent_get_connection_list(c.comp);
  std::vector<node_ptr> conns = definer_olist<node_ptr>(list);
  bool rebuilt_any = false;
  // A valued parameter read by a connection is its value there too: the
  // instance declares no valued parameter.
  const bool valued = TeldComponent_contains_used_parameters(c.comp);
  for (node_ptr& conn : conns) {
    node_ptr left = TeldParamExprResolver_eval_array_indexes_in_expr(c.inst, c.comp, car(conn), node_get_lineno(conn));
    node_ptr right = TeldParamExprResolver_eval_array_indexes_in_expr(c.inst, c.comp, cdr(conn), node_get_lineno(conn));
    TeldComponent_ptr sub = TeldParamUtil_is_subcomp_parameter(spec, c.comp, left)
                                ? TeldParamUtil_get_param_subcomp(spec, c.comp, car(left))
                                : nullptr;
    if (sub != nullptr && TeldArchParamHandler_is_an_arch_parameter(c.inst, sub, cdr(left))) {
      right = TeldParamExprResolver_eval_sub_param_value(c.inst, c.comp, sub, right);
    } else if (valued || sub != nullptr) {
      right = TeldParamExprResolver_resolve_only_arch_params(c.inst, c.comp, right);
    }
    definer_check_sub_elements(c, left, node_get_lineno(conn));
    definer_check_sub_elements(c, right, node_get_lineno(conn));
    if (left == car(conn) && right == cdr(conn)) continue;
    node_ptr rebuilt =
        NodeMgr_new_node(c.nodes, node_get_type(conn), definer_on_line(c, left, node_get_lineno(car(conn))),
                         definer_on_line(c, right, node_get_lineno(cdr(conn))));
    node_set_lineno(rebuilt, node_get_lineno(conn));
    hash_ptr table = TeldComponent_get_connection_assoc(c.comp);
    if (find_assoc(table, car(conn)) == cdr(conn)) remove_assoc(table, car(conn));
    insert_assoc(table, left, right);
    conn = rebuilt;
    rebuilt_any = true;
  }
  if (!rebuilt_any) return;
  Olist_clean(list);
  for (node_ptr conn : conns) Olist_append(list, conn);
}

void definer_assumptions(const DefinerCtx& c) {
  for (Oiter it = Olist_first(TeldComponent_get_parameter_assumptions(c.comp)); !Oiter_is_end(it);
       it = Oiter_next(it)) {
    auto* f = static_cast<node_ptr>(Oiter_element(it));
    node_ptr value = TeldParamExprResolver_eval_param_expr(c.inst, c.comp, f, nullptr);
    if (definer_is_kind(value, FALSE)) {
      Teld_warning_or_error_message(
          c.env, false, "Error: component instantiation does not respect parameter assumption '%N' at line %d\n", f,
          node_get_lineno(f));
    }
    Oiter_set_element(it, definer_on_line(c, value, node_get_lineno(f)));
  }
}

node_ptr definer_values(const DefinerCtx& c, node_ptr f) {
  return f == Nil ? Nil : TeldParamExprResolver_resolve_only_arch_params(c.inst, c.comp, f);
}

void definer_parameter_values(const DefinerCtx& c) {
  node_ptr constraint = TeldComponent_get_constraint(c.comp);
  // Without values there is nothing to put in (and no DEFINE body to
  // rewrite): only the constraint's iterated formulas are left to expand.
  if (!TeldComponent_contains_used_parameters(c.comp)) {
    if (constraint != Nil) TeldComponent_set_constraint(c.comp, definer_expand(c, constraint));
    return;
  }
  auto values = [&](node_ptr f) { return definer_values(c, f); };
  teld_param_map_contract_formulas(TeldComponent_get_contract_list(c.comp), values);
  teld_param_map_contract_formulas(TeldComponent_get_param_contracts(c.comp), values);
  teld_param_map_assertions(c.comp, values);
  for (ParamTeldConnection_ptr pc :
       definer_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(c.comp))) {
    ParamTeldConnection_set_left_side(pc, definer_values(c, ParamTeldConnection_get_left_side(pc)));
    ParamTeldConnection_set_right_side(pc, definer_values(c, ParamTeldConnection_get_right_side(pc)));
  }
  if (constraint != Nil) TeldComponent_set_constraint(c.comp, definer_expand(c, definer_values(c, constraint)));
}

}  // namespace

Set_t get_refinedby_body_defined(TeldInstantiator_ptr inst, TeldComponent_ptr comp, Set_t set) {
  return definer_refinedby_defined(definer_ctx(inst, comp), set);
}

namespace {

// Decides in defined, a copy of a type, what assignment decides.
void definer_define(TeldInstantiator_ptr inst, TeldComponent_ptr defined, node_ptr assignment) {
  if (assignment != Nil) TeldComponent_add_arch_parameters_from_cons(defined, assignment);
  const DefinerCtx c = definer_ctx(inst, defined, assignment);
  // Values the assumptions exclude are refused for that reason first,
  // before what they would make of the ports, SUBs and references is read.
  definer_assumptions(c);
  definer_ports(c);
  definer_subs(c);
  definer_iteratives(c);
  definer_connections(c);
  definer_contracts(c);
  definer_refinements(c);
  definer_for_to_if(c);
  definer_connection_indexes(c);
  definer_parameter_values(c);
}

}  // namespace

TeldComponent_ptr TeldParamCompDefiner_define_component(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                        node_ptr assignment) {
  MarvoEnv_ptr env = TeldInstantiator_get_environment(inst);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr unique = TeldParamUtil_get_unique_assignment(inst, comp, teld_param_normal(env, assignment));
  node_ptr key = NodeMgr_find_node(nodes, CONS, TeldComponent_get_name(comp), unique);
  hash_ptr cache = TeldInstantiator_get_partial_comp_cache(inst);
  if (auto* hit = static_cast<TeldComponent_ptr>(find_assoc(cache, key)); hit != nullptr) return hit;

  TeldComponent_ptr defined = TeldComponent_copy(comp);
  // Owned by the cache from the start, so that an error part way leaves
  // nothing behind.
  insert_assoc(cache, key, defined);
  definer_define(inst, defined, assignment);
  return defined;
}

TeldComponent_ptr TeldParamCompDefiner_define_new_component(TeldInstantiator_ptr inst, TeldComponent_ptr comp,
                                                            node_ptr assignment) {
  teld::Owned<TeldComponent_destroy> defined(TeldComponent_copy(comp));
  definer_define(inst, defined.get(), assignment);
  return defined.release();
}
