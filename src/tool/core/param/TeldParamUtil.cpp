// Parametric port types and index variables in symbol tables.
#include "tool/core/param/TeldParamUtil.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "bdd/util.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/param/TeldParam_private.h"

namespace {

Set_t param_util_add_bounds(Set_t set, Olist_ptr bounds) {
  for (IterationBound_ptr element : Olist_range<IterationBound_ptr>(bounds)) {
    set = Set_AddMember(set, IterationBound_get_index_var(element));
  }
  return set;
}

// The index variables of a connection: its bounds and the iterative
// formulas of its right side.
Set_t param_util_connection_indexes(NodeMgr_ptr nodes, ParamTeldConnection_ptr pc) {
  Set_t set = param_util_add_bounds(Set_MakeEmpty(), ParamTeldConnection_get_iteration_bounds(pc));
  node_ptr right = ParamTeldConnection_get_right_side(pc);
  if (right == Nil) return set;
  Set_t iteratives = TeldNode_get_iterative_nodes(right);
  for (Set_Iterator_t s = Set_GetFirstIter(iteratives); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
    set = Set_AddMember(
        set, TeldNode_get_iterative_formula_index_var(nodes, static_cast<node_ptr>(Set_GetMember(iteratives, s))));
  }
  Set_ReleaseSet(iteratives);
  return set;
}

bool param_util_is_relation(node_ptr n) { return n != Nil && (node_get_type(n) == LT || node_get_type(n) == LE); }

// The index variables of a bound, or of every bound of a list of them (a
// for clause holds a list of bounds).
Set_t param_util_add_bound_indexes(NodeMgr_ptr nodes, Set_t set, node_ptr bounds) {
  if (bounds == Nil || node_get_type(bounds) != CONS) return set;
  if (param_util_is_relation(car(bounds))) {
    return cdr(car(bounds)) != Nil ? Set_AddMember(set, NodeMgr_find_atom(nodes, cdr(car(bounds)))) : set;
  }
  set = param_util_add_bound_indexes(nodes, set, car(bounds));
  return param_util_add_bound_indexes(nodes, set, cdr(bounds));
}

// The indexes of the bounds of a refinement body, if it has any.
Set_t param_util_add_body_index(NodeMgr_ptr nodes, Set_t set, node_ptr body) {
  if (body == Nil || node_get_type(body) != TELD_REFINEDBY_BODY) return set;
  return param_util_add_bound_indexes(nodes, set, cdr(body));
}

struct IndexWalk {
  NodeMgr_ptr nodes;
  Set_t set;
  bool parametric;
};

assoc_retval param_util_refinement_entry(void* key, void* value, void* arg) {
  auto* w = static_cast<IndexWalk*>(arg);
  auto* header = static_cast<node_ptr>(key);
  if (w->parametric && header != Nil && node_get_type(header) == CONS && cdr(header) != Nil &&
      cdr(cdr(header)) != Nil) {
    w->set = param_util_add_bound_indexes(w->nodes, w->set, cdr(cdr(header)));
  }
  auto* refining = static_cast<Set_t>(value);
  for (Set_Iterator_t s = Set_GetFirstIter(refining); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
    w->set = param_util_add_body_index(w->nodes, w->set, static_cast<node_ptr>(Set_GetMember(refining, s)));
  }
  return ASSOC_CONTINUE;
}

void param_util_for_each(TeldComponent_ptr comp, bool add) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  Set_t indexes = TeldParamUtil_get_all_indexes_from_component(comp);
  for (Set_Iterator_t s = Set_GetFirstIter(indexes); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
    auto* index = static_cast<node_ptr>(Set_GetMember(indexes, s));
    if (add) {
      TeldParamUtil_add_index_var_to_symbtable(st, TELD_INTERNAL_LAYER, index);
    } else {
      TeldParamUtil_remove_index_var_from_symbtable(st, TELD_INTERNAL_LAYER, index);
    }
  }
  Set_ReleaseSet(indexes);
}

}  // namespace

node_ptr TeldParamUtil_get_param_port_type(TeldComponent_ptr comp, node_ptr port) {
  node_ptr type = TeldComponent_get_port_type(comp, port);
  while (type != Nil && node_get_type(type) == ARRAY_TYPE) {
    node_ptr range = car(type);
    if (range != Nil && node_get_type(range) == TWODOTS && TeldNode_contains_node_types(range, 2, ATOM, DOT)) {
      return range;
    }
    type = cdr(type);
  }
  if (type != Nil && node_get_type(type) == TWODOTS && TeldNode_contains_node_types(type, 2, ATOM, DOT)) return type;
  return Nil;
}

bool TeldParamUtil_is_port_type_parametric(TeldComponent_ptr comp, node_ptr port) {
  return TeldParamUtil_get_param_port_type(comp, port) != Nil;
}

node_ptr TeldParamUtil_parse_param_port(TeldComponent_ptr comp, node_ptr param_port) {
  node_ptr decl = ParamNodes_check_param_port_instance(param_port);
  if (decl == Nil) return Nil;
  node_ptr size = TeldComponent_get_array_port_size_node(comp, decl);
  if (size != Nil && node_get_type(size) == NUMBER) {
    const int s = node_get_int(size);
    if (s == 0) return Nil;
    MarvoEnv_ptr env = SymbTable_get_environment(TeldComponent_get_symb_table(comp));
    if (s < 0) {
      Teld_warning_or_error_message(env, false, "Error at line %d: cannot instantiate port array '%N' with size = %d\n",
                                    node_get_lineno(decl), TeldComponent_get_port_name(comp, decl), s);
    }
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(TeldComponent_get_symb_table(comp)));
    node_ptr type = TeldComponent_get_port_type(comp, decl);
    node_ptr range = car(type);
    node_ptr last = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(s - 1), Nil);
    node_ptr new_type =
        NodeMgr_find_node(nodes, ARRAY_TYPE, NodeMgr_find_node(nodes, TWODOTS, car(range), last), cdr(type));
    const int line = node_get_lineno(decl);
    // The type sits in the declaration's right child, or, for an
    // input/output port, in the right child of its (name, type) pair.
    if (node_get_type(decl) == TELD_IO_PORT) {
      node_ptr pair = cdr(decl);
      decl = NodeMgr_new_lined_node(nodes, TELD_IO_PORT, car(decl),
                                    NodeMgr_find_node(nodes, node_get_type(pair), car(pair), new_type), line);
    } else {
      decl = NodeMgr_new_lined_node(nodes, node_get_type(decl), car(decl), new_type, line);
    }
  }
  return TeldParamUtil_is_port_type_parametric(comp, decl) ? Nil : decl;
}

node_ptr TeldParamUtil_parse_iter_bound(node_ptr bound) {
  return IterationBound_get_index_var(reinterpret_cast<IterationBound_ptr>(bound));
}

void TeldParamUtil_add_index_var_to_symbtable(SymbTable_ptr st, const char* layer_name, node_ptr index) {
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  node_ptr name = TeldSymbTable_resolve_symbol(st, index, Nil);
  if (layer == nullptr || !SymbLayer_can_declare_define(layer, name)) return;
  SymbLayer_declare_define(
      layer, name, Nil,
      NodeMgr_find_node(MarvoEnv_get_node_mgr(SymbTable_get_environment(st)), NUMBER, NODE_FROM_INT(1), Nil));
}

void TeldParamUtil_remove_index_var_from_symbtable(SymbTable_ptr st, const char* layer_name, node_ptr index) {
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  node_ptr name = TeldSymbTable_resolve_symbol(st, index, Nil);
  if (layer == nullptr || !SymbLayer_is_symbol_in_layer(layer, name) || !SymbTable_is_symbol_define(st, name)) return;
  SymbLayer_remove_define(layer, name);
}

void TeldParamUtil_add_param_connection_indexes_to_symbtable(SymbTable_ptr st, const char* layer_name,
                                                             ParamTeldConnection_ptr pc) {
  Set_t indexes = param_util_connection_indexes(MarvoEnv_get_node_mgr(SymbTable_get_environment(st)), pc);
  for (Set_Iterator_t s = Set_GetFirstIter(indexes); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
    TeldParamUtil_add_index_var_to_symbtable(st, layer_name, static_cast<node_ptr>(Set_GetMember(indexes, s)));
  }
  Set_ReleaseSet(indexes);
}

void TeldParamUtil_remove_param_connection_indexes_from_symbtable(SymbTable_ptr st, const char* layer_name,
                                                                  ParamTeldConnection_ptr pc) {
  Set_t indexes = param_util_connection_indexes(MarvoEnv_get_node_mgr(SymbTable_get_environment(st)), pc);
  for (Set_Iterator_t s = Set_GetFirstIter(indexes); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
    TeldParamUtil_remove_index_var_from_symbtable(st, layer_name, static_cast<node_ptr>(Set_GetMember(indexes, s)));
  }
  Set_ReleaseSet(indexes);
}

Set_t TeldParamUtil_get_all_indexes_from_component(TeldComponent_ptr comp) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(TeldComponent_get_symb_table(comp)));
  Set_t set = Set_MakeEmpty();
  Olist_ptr connections = TeldComponent_get_param_connections(comp);
  for (ParamTeldConnection_ptr element : Olist_range<ParamTeldConnection_ptr>(connections)) {
    set = param_util_add_bounds(set, ParamTeldConnection_get_iteration_bounds(element));
  }
  Olist_ptr contracts = TeldComponent_get_param_contracts(comp);
  for (ParamTeldContract_ptr element : Olist_range<ParamTeldContract_ptr>(contracts)) {
    IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(element);
    if (bound != nullptr) set = Set_AddMember(set, IterationBound_get_index_var(bound));
  }
  IndexWalk walk{nodes, set, true};
  assoc_foreach(TeldComponent_get_param_refine_assoc(comp), param_util_refinement_entry, &walk);
  walk.parametric = false;
  assoc_foreach(TeldComponent_get_refine_assoc(comp), param_util_refinement_entry, &walk);
  return walk.set;
}

void TeldParamUtil_add_all_indexes_to_component_symbtable(TeldComponent_ptr comp) { param_util_for_each(comp, true); }

void TeldParamUtil_remove_all_indexes_to_component_symbtable(TeldComponent_ptr comp) {
  param_util_for_each(comp, false);
}

TeldComponent_ptr TeldParamUtil_get_param_subcomp(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr instance) {
  TeldComponent_ptr sub = TeldSpec_get_subcomponent(spec, comp, instance);
  if (sub != nullptr) return sub;
  return TeldSpec_get_param_subcomponent(spec, comp, instance);
}

bool TeldParamUtil_is_subcomp_parameter(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr name) {
  if (name == Nil || node_get_type(name) != DOT) return false;
  TeldComponent_ptr sub = TeldParamUtil_get_param_subcomp(spec, comp, car(name));
  if (sub == nullptr) return false;
  SymbTable_ptr st = TeldComponent_get_symb_table(sub);
  auto* norm = MarvoEnv_get_normalizer(SymbTable_get_environment(st));
  node_ptr symbol = TeldSymbTable_resolve_symbol(st, MasterNormalizer_normalize_node(norm, cdr(name)), Nil);
  return SymbTable_is_symbol_declared(st, symbol) && TeldComponent_is_symbol_parameter(sub, symbol);
}

std::string teld_param_values_text(MarvoEnv_ptr env, const std::vector<node_ptr>& pairs) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  auto text = [&](node_ptr n) {
    char* t = sprint_node(printer, n);
    std::string out = t != nullptr ? t : "";
    if (t != nullptr) MMfree(t);
    return out;
  };
  std::string out;
  for (node_ptr e : pairs) {
    if (!out.empty()) out += ", ";
    out += text(car(e)) + " = " + text(cdr(e));
  }
  return out;
}
