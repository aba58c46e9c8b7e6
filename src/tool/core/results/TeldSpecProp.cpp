// Properties of a specification in the tool's property view, the verdicts
// and traces the checks give them, and the record of each trace's origin.
#include "tool/core/results/TeldSpecProp.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"

#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/opt/OptsHandler.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Turns the contracts, assertions and validation properties of a specification into entries of the
// property view, and later writes verdicts and traces into them. TeldSpec_add_properties walks the
// components and passes each formula with a constructed name to sp_add; TeldSpec_update_property
// finds the entry again by that name, so adding has to come before updating. A map in the
// specification records which component and kind of check a trace came from. The remaining
// functions search validation properties across components and build Hreltl problems from a
// component's symbols and a formula.
MarvoEnv_ptr sp_env(TeldSpec_ptr spec) { return ENV_OBJ_GET_ENV(spec); }
NodeMgr_ptr sp_nodes(TeldSpec_ptr spec) { return node_env_node_mgr(sp_env(spec)); }

// The text is interned first and the atom is then found by the interned pointer, so the same text
// gives the same node. The names built here depend on that, since they are compared by address.
node_ptr sp_atom(TeldSpec_ptr spec, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(sp_env(spec));
  return NodeMgr_find_node(sp_nodes(spec), ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)),
                           Nil);
}

node_ptr sp_dot(TeldSpec_ptr spec, node_ptr context, node_ptr name) {
  return NodeMgr_find_node(sp_nodes(spec), DOT, context, name);
}

// Brings a name into the flattened form under which properties are stored; adding and updating
// both pass through here, so they arrive at the same key.
node_ptr sp_top(TeldSpec_ptr spec, node_ptr name) { return CompileFlatten_concat_contexts(sp_env(spec), Nil, name); }

// Wraps formula as an LTL property of category cat, adds it to the view and
// records it in spec; -1 when the package is not started.
int sp_add(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr formula, node_ptr name, TeldPropCategory cat,
           TeldContract_ptr contract) {
  MarvoEnv_ptr env = sp_env(spec);
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  if (dba == nullptr) return -1;
  Prop_ptr prop = Prop_create_partial(env, formula, Prop_Ltl);
  // The name must be set before TeldPropDbAccessor_add, which files the property under the name it
  // has at that moment; named later, it could not be found. Names are not checked for duplicates:
  // a second property of the same name gets its own index.
  if (name != Nil) Prop_set_name(prop, name);
  // The index 0 is provisional and is replaced with the database index when the property is added.
  TeldProp_ptr tprop = TeldProp_create(env, 0, comp, cat, prop);
  if (contract != nullptr) TeldProp_set_contract(tprop, contract);
  const int index = TeldPropDbAccessor_add(dba, tprop);
  TeldSpec_record_property_index(spec, index);
  return index;
}

// The node is shared, so the same trace number gives the same key each time; a freshly made node
// would not match the one used for the insertion.
node_ptr sp_trace_key(TeldSpec_ptr spec, int trace) {
  return NodeMgr_find_node(sp_nodes(spec), NUMBER, NODE_FROM_INT(trace), Nil);
}

// Returns the pair (component, category) stored by TeldSpec_add_rel_trace_comp, or Nil for a trace
// that was never recorded.
node_ptr sp_trace_record(TeldSpec_ptr spec, int trace) {
  return static_cast<node_ptr>(find_assoc(TeldSpec_get_trace_map(spec), sp_trace_key(spec, trace)));
}

// Callback for assoc_foreach: arg is the vector to fill, and ASSOC_CONTINUE lets the walk go on to
// the next entry.
assoc_retval sp_collect(void*, void* value, void* arg) {
  static_cast<std::vector<TeldValidationProp_ptr>*>(arg)->push_back(static_cast<TeldValidationProp_ptr>(value));
  return ASSOC_CONTINUE;
}

// The component keeps its validation properties in a map only: they are
// taken in the order of their printed names, so that indexes do not depend
// on hashing.
std::vector<TeldValidationProp_ptr> sp_validation_props(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  std::vector<TeldValidationProp_ptr> props;
  assoc_foreach(TeldComponent_get_validation_props_assoc(comp), sp_collect, static_cast<void*>(&props));
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(sp_env(spec));
  std::vector<std::pair<std::string, TeldValidationProp_ptr>> named;
  for (TeldValidationProp_ptr vp : props) {
    char* text = sprint_node(printer, TeldValidationProp_get_prop_id(vp));
    // The text is copied into a string before it is released on the next line, so the sort does
    // not depend on the printer's memory.
    named.emplace_back(text != nullptr ? text : "", vp);
    MMfree(text);
  }
  // The comparison is by characters, not by number: p10 comes before p2.
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  props.clear();
  for (auto& n : named) props.push_back(n.second);
  return props;
}

}  // namespace

node_ptr TeldSpec_construct_contract_name_prop(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr c,
                                               bool is_assumption) {
  // For component C and contract k the name is C.k.ASSUMPTION or C.k.GUARANTEE, which gives the
  // two halves of one contract separate entries.
  node_ptr part = sp_atom(spec, is_assumption ? "ASSUMPTION" : "GUARANTEE");
  return sp_top(spec, sp_dot(spec, sp_dot(spec, TeldComponent_get_name(comp), TeldContract_get_id(c)), part));
}

node_ptr TeldSpec_construct_ltlspec_name_prop(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr assertion) {
  // The car of an assertion is a pair of name and formula: the name is taken here, and
  // TeldSpec_add_ltlspec_property takes the formula from its cdr.
  return sp_top(spec, sp_dot(spec, TeldComponent_get_name(comp), car(car(assertion))));
}

// Adds two properties, the assumption first, but returns the index of the guarantee only. Both
// refer to the same contract without owning it.
int TeldSpec_add_contract_property(TeldSpec_ptr spec, TeldContract_ptr c, TeldComponent_ptr comp) {
  sp_add(spec, comp, TeldContract_get_assumption(c), TeldSpec_construct_contract_name_prop(spec, comp, c, true),
         TELD_PROP_ASSUMPTION, c);
  return sp_add(spec, comp, TeldContract_get_guarantee(c), TeldSpec_construct_contract_name_prop(spec, comp, c, false),
                TELD_PROP_GUARANTEE, c);
}

int TeldSpec_add_ltlspec_property(TeldSpec_ptr spec, node_ptr assertion, TeldComponent_ptr comp) {
  return sp_add(spec, comp, cdr(car(assertion)), TeldSpec_construct_ltlspec_name_prop(spec, comp, assertion),
                TELD_PROP_ASSERTION, nullptr);
}

int TeldSpec_add_validation_property(TeldSpec_ptr spec, TeldValidationProp_ptr vp, node_ptr f, TeldComponent_ptr comp,
                                     TeldPropCategory category) {
  return sp_add(spec, comp, f, sp_top(spec, TeldValidationProp_get_global_id(vp, sp_env(spec))), category, nullptr);
}

int TeldSpec_add_trace_property(TeldSpec_ptr spec, const char* text, TeldComponent_ptr comp) {
  // The formula needs a symbol table to be compiled against, and the system component supplies it
  // when no component is given. The property itself is stored with comp as passed, so with null it
  // belongs to no component and a listing restricted to one component leaves it out.
  TeldComponent_ptr owner = comp != nullptr ? comp : TeldSpec_get_system_component(spec);
  if (owner == nullptr || text == nullptr) return -1;
  node_ptr f =
      Compile_compile_spec_from_string(sp_env(spec), TeldComponent_get_symb_table(owner), text, COMPILE_PROP_LTL);
  if (f == Nil) return -1;
  // The compiled formula may come wrapped in a CONTEXT node; the cdr is the formula itself, which
  // is what the property stores.
  if (node_get_type(f) == CONTEXT) f = cdr(f);
  // Stored without a name, so TeldSpec_update_property cannot reach it by one; the caller has to
  // keep the returned index.
  return sp_add(spec, comp, f, Nil, TELD_PROP_TRACE, nullptr);
}

void TeldSpec_update_property(TeldSpec_ptr spec, node_ptr name, TeldPropStatus status, int trace, bool arch_context) {
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(sp_env(spec));
  // Takes the property with the lowest index if several share the name. When the package is not
  // started or the name is unknown, the verdict is silently dropped.
  TeldProp_ptr p = dba != nullptr ? TeldPropDbAccessor_get_by_name(dba, sp_top(spec, name)) : nullptr;
  if (p == nullptr) return;
  TeldProp_set_status(p, status);
  // The value -1 means that the check produced no trace; the status and context are still written.
  if (trace != -1) {
    // The core property holds a single trace and each call overwrites it, whereas the sets
    // collect. An entailment that fails with trace 3 and later with trace 5 ends with core trace 5
    // and the failed set {3, 5}.
    Prop_set_trace(TeldProp_get_prop(p), trace);
    const TeldPropCategory cat = TeldProp_get_category_prop(p);
    // Entailments and proof obligations fail with a counterexample; the
    // other kinds succeed with a witness.
    if (cat != TELD_PROP_ENTAILMENT && cat != TELD_PROP_PROOF_OBLIG) {
      TeldProp_add_trace_ok(p, trace);
    } else if (status == TELD_PROP_STATUS_NOT_OK) {
      TeldProp_add_trace_not_ok(p, trace);
    }
  }
  if (arch_context) {
    TeldProp_set_arch_context(p);
  } else {
    TeldProp_set_comp_context(p);
  }
}

// The order of the steps fixes the order of the indexes and so of the listing: for each component
// its contracts, then the interface assertions, the refinement assertions and the validation
// properties. Calling it again adds the same properties once more, because nothing here looks for
// existing ones.
void TeldSpec_add_properties(TeldSpec_ptr spec) {
  NodeMgr_ptr nodes = sp_nodes(spec);
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
    TeldComponent_ptr comp = TeldSpecIter_get_element(it);
    for (auto i = Olist_first(TeldComponent_get_contract_list(comp)); !Oiter_is_end(i); i = Oiter_next(i)) {
      TeldSpec_add_contract_property(spec, static_cast<TeldContract_ptr>(Oiter_element(i)), comp);
    }
    for (Olist_ptr list :
         {TeldComponent_get_interface_assertion_list(comp), TeldComponent_get_refinement_assertion_list(comp)}) {
      for (auto i = Olist_first(list); !Oiter_is_end(i); i = Oiter_next(i)) {
        TeldSpec_add_ltlspec_property(spec, static_cast<node_ptr>(Oiter_element(i)), comp);
      }
    }
    for (TeldValidationProp_ptr vp : sp_validation_props(spec, comp)) {
      node_ptr refs = Nil;
      Olist_ptr ids = TeldValidationProp_get_props(vp);
      for (auto j = Olist_first(ids); !Oiter_is_end(j); j = Oiter_next(j)) {
        // Each id is put in front, so a, b, c builds the list (c b a); reverse_ns below restores
        // the declared order. Without ids the list stays Nil.
        refs = NodeMgr_find_node(nodes, CONS, static_cast<node_ptr>(Oiter_element(j)), refs);
      }
      refs = TeldNode_find_atom_rec(nodes, reverse_ns(nodes, refs));
      const ValidationType kind = TeldValidationProp_get_validation_type(vp);
      // A consistency property is just the list of the referenced formulas. The other kinds put
      // their assertion in front: q with a and b gives (q a b), and the listing reaches q through
      // the car.
      node_ptr f = kind == VALIDATION_CONSISTENCY
                       ? refs
                       : NodeMgr_find_node(nodes, CONS, TeldValidationProp_get_assertion(vp), refs);
      // The cast relies on the validation types having the same numbers as the property
      // categories: 1 for consistency, 2 for possibility and 3 for entailment.
      TeldSpec_add_validation_property(spec, vp, f, comp, static_cast<TeldPropCategory>(kind));
    }
  }
  TeldSpecIter_destroy(it);
}

void TeldSpec_add_rel_trace_comp(TeldSpec_ptr spec, int trace, TeldComponent_ptr comp, TeldTraceCheck category) {
  // The car is the bare component pointer dressed as a node and the cdr is a packed integer.
  // Neither is a real node, so code that walks nodes must not enter this record, and the component
  // has to outlive its use.
  node_ptr record = NodeMgr_find_node(sp_nodes(spec), CONS, reinterpret_cast<node_ptr>(comp),
                                      NODE_FROM_INT(static_cast<int>(category)));
  insert_assoc(TeldSpec_get_trace_map(spec), sp_trace_key(spec, trace), record);
}

TeldComponent_ptr TeldSpec_get_comp_info_from_trace(TeldSpec_ptr spec, int trace) {
  node_ptr record = sp_trace_record(spec, trace);
  return record != Nil ? reinterpret_cast<TeldComponent_ptr>(car(record)) : nullptr;
}

int TeldSpec_get_categ_check_from_trace(TeldSpec_ptr spec, int trace) {
  node_ptr record = sp_trace_record(spec, trace);
  // The value 0 tells the caller that no origin was recorded for the trace.
  return record != Nil ? NODE_TO_INT(cdr(record)) : 0;
}

const char* TeldSpec_get_categ_from_trace_as_string(TeldSpec_ptr spec, int trace) {
  switch (TeldSpec_get_categ_check_from_trace(spec, trace)) {
    case TELD_TRACE_CHECK_VALIDATION:
      return "Validation check";
    case TELD_TRACE_CHECK_REFINEMENT:
      return "Refinement check";
    case TELD_TRACE_CHECK_IMPLEMENTATION:
      return "Implementation check";
    case TELD_TRACE_CHECK_CONSISTENCY:
      return "Consistency check";
    default:
      return "Unknown check";  // traces of other commands, ported traces
  }
}

bool TeldSpec_is_interface_context(TeldSpec_ptr spec, int trace) {
  // Refinement, validation and consistency checks all count as interface context; the
  // implementation category alone is excluded.
  return TeldSpec_get_categ_check_from_trace(spec, trace) != TELD_TRACE_CHECK_IMPLEMENTATION;
}

// ---- Validation properties across components ---------------------------------------

bool TeldSpec_contain_validation_props(TeldSpec_ptr spec) {
  for (auto i = Olist_first(TeldSpec_get_component_list(spec)); !Oiter_is_end(i); i = Oiter_next(i)) {
    if (TeldComponent_contain_validation_props(static_cast<TeldComponent_ptr>(Oiter_element(i)))) return true;
  }
  return false;
}

// The caller receives a new list and has to destroy it; the components in it still belong to the
// specification. With no match the list is empty, not null.
Olist_ptr TeldSpec_get_comps_validation_prop(TeldSpec_ptr spec, const char* name) {
  Olist_ptr out = Olist_create();
  for (auto i = Olist_first(TeldSpec_get_component_list(spec)); !Oiter_is_end(i); i = Oiter_next(i)) {
    auto* comp = static_cast<TeldComponent_ptr>(Oiter_element(i));
    if (TeldSyntacticCheck_is_validation_prop_declared(comp, name)) Olist_append(out, comp);
  }
  return out;
}

// If several components declare the name, the one that comes first in the component list wins.
TeldValidationProp_ptr TeldSpec_get_first_validation_prop(TeldSpec_ptr spec, const char* name) {
  for (auto i = Olist_first(TeldSpec_get_component_list(spec)); !Oiter_is_end(i); i = Oiter_next(i)) {
    TeldValidationProp_ptr vp =
        TeldComponent_get_validation_prop(static_cast<TeldComponent_ptr>(Oiter_element(i)), name);
    if (vp != nullptr) return vp;
  }
  return nullptr;
}

// ---- Derived problems ------------------------------------------------------------------

node_ptr TeldComponent_add_symbols_to_hreltl(TeldComponent_ptr comp, Hreltl_ptr h, node_ptr context) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  HrcNode_ptr node = HRC_NODE(h);
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(
      comp, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS | TELD_ITER_DEFINES);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    node_ptr name = TeldNode_remove_nil_context_from_expr(env, sym);
    if (context != Nil) name = CompileFlatten_concat_contexts(env, context, name);
    // The tests run from the special cases to the general one: whatever is neither a define, an
    // array element nor a parameter ends up as a state variable.
    if (TeldComponent_is_symbol_define(comp, sym)) {
      HrcNode_add_define(node, NodeMgr_cons(nodes, name, SymbTable_get_define_body(st, sym)));
    } else if (TeldComponent_is_symbol_array_var_element(comp, sym)) {
      // Elements of an array variable get no declaration of their own; the loop still moves on,
      // since the step is in the for header.
      continue;
    } else if (TeldComponent_is_symbol_parameter(comp, sym)) {
      // Parameters keep their value over time, so they are declared as frozen variables and not as
      // state variables.
      HrcNode_add_frozen_variable(node, NodeMgr_cons(nodes, name, TeldComponent_get_symbol_node_type(comp, sym)));
    } else {
      node_ptr type = TeldEvent_is_symbol_event(comp, sym) ? Hreltl_find_event_type(nodes)
                                                           : TeldComponent_get_symbol_node_type(comp, sym);
      HrcNode_add_state_variable(node, NodeMgr_cons(nodes, name, type));
    }
  }
  TeldCompSymbIter_destroy(it);
  return NodeMgr_find_node(nodes, TRUE, Nil, Nil);
}

namespace {

// Removes from one list of h every variable named name. The variables are
// pairs made apart (name, type), so a pair built to match one would never
// be the same entry: they are matched by name.
void sp_remove_named(HrcNode_ptr node, MarvoEnv_ptr env, node_ptr name, bool frozen) {
  node_ptr wanted = CompileFlatten_concat_contexts(env, Nil, name);
  // The matches are collected first and removed afterwards, because removing an entry changes the
  // list the iterator is walking over.
  std::vector<node_ptr> doomed;
  for (Oiter i = frozen ? HrcNode_get_frozen_variables_iter(node) : HrcNode_get_state_variables_iter(node);
       !Oiter_is_end(i); i = Oiter_next(i)) {
    auto var = static_cast<node_ptr>(Oiter_element(i));
    // Both names are flattened in the same way before the comparison, so that equal names are the
    // same node and comparing addresses is enough.
    if (CompileFlatten_concat_contexts(env, Nil, car(var)) == wanted) doomed.push_back(var);
  }
  for (node_ptr var : doomed) {
    if (frozen) {
      HrcNode_remove_frozen_variable(node, var);
    } else {
      HrcNode_remove_state_variable(node, var);
    }
  }
}

}  // namespace

void TeldComponent_remove_connected_vars_from_hreltl(TeldComponent_ptr comp, Hreltl_ptr h) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  for (auto i = Olist_first(TeldComponent_get_connection_list(comp)); !Oiter_is_end(i); i = Oiter_next(i)) {
    // The car of a connection is the symbol it drives. Nothing is removed for the other side of
    // the connection.
    node_ptr target = car(static_cast<node_ptr>(Oiter_element(i)));
    // Both lists are searched because the connection does not say whether its target was declared
    // as a state or a frozen variable; the call for the wrong list finds no match and changes
    // nothing.
    sp_remove_named(HRC_NODE(h), env, target, false);
    sp_remove_named(HRC_NODE(h), env, target, true);
  }
}

// Unlike TeldComponent_add_symbols_to_hreltl, this takes the whole symbol table of comp and not
// just its interface, and uses the symbols under their names as they stand. Functions are declared
// as frozen and inputs as state variables; symbols of other kinds are passed over.
void TeldSpec_add_symbols_to_hreltl_rec(TeldSpec_ptr, TeldComponent_ptr comp, Hreltl_ptr h) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  NodeMgr_ptr nodes = node_env_node_mgr(TeldComponent_get_environment(comp));
  HrcNode_ptr node = HRC_NODE(h);
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_ALL); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr sym = SymbTable_iter_get_symbol(st, &iter);
    if (SymbTable_is_symbol_define(st, sym)) {
      HrcNode_add_define(node, NodeMgr_cons(nodes, sym, SymbTable_get_define_body(st, sym)));
    } else if (SymbTable_is_symbol_frozen_var(st, sym) || SymbTable_is_symbol_function(st, sym)) {
      HrcNode_add_frozen_variable(node, NodeMgr_cons(nodes, sym, TeldComponent_get_symbol_node_type(comp, sym)));
    } else if (SymbTable_is_symbol_state_var(st, sym) || SymbTable_is_symbol_input_var(st, sym)) {
      HrcNode_add_state_variable(node, NodeMgr_cons(nodes, sym, TeldComponent_get_symbol_node_type(comp, sym)));
    }
  }
}

Hreltl_ptr TeldSpec_build_hybrid_reltl(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f, bool with_subcomponents) {
  MarvoEnv_ptr env = sp_env(spec);
  NodeMgr_ptr nodes = sp_nodes(spec);
  Hreltl_ptr h = Hreltl_create(env);
  // The symbols get the same treatment when they are declared, so the names in the formula match
  // the declarations.
  f = TeldNode_remove_nil_context_from_expr(env, f);
  TeldComponent_add_symbols_to_hreltl(comp, h, Nil);
  if (with_subcomponents) {
    for (auto i = Olist_first(TeldComponent_get_sub_list(comp)); !Oiter_is_end(i); i = Oiter_next(i)) {
      auto sub = static_cast<node_ptr>(Oiter_element(i));
      // A subcomponent entry pairs the instance name (car) with the name of its component (cdr).
      // An entry whose component is not found is skipped.
      TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(sub));
      if (type != nullptr) TeldComponent_add_symbols_to_hreltl(type, h, car(sub));
    }
    // Has to come after the loop: the connected variables of the subcomponents are in h only once
    // their symbols have been added.
    TeldComponent_remove_connected_vars_from_hreltl(comp, h);
  }
  Hreltl_add_hreltl_property_expr(h, NodeMgr_find_node(nodes, BRELAN_HRELTLSPEC, f, Nil));
  return h;
}

// True only after a verdict was stored with arch_context set. A property that is not in the view,
// or has not been checked yet, gives false, just like one checked in component context.
bool TeldValidationProp_is_arch_context_property(MarvoEnv_ptr env, TeldValidationProp_ptr self) {
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  if (dba == nullptr) return false;
  TeldProp_ptr p = TeldPropDbAccessor_get_by_name(dba, TeldValidationProp_get_global_id(self, env));
  return p != nullptr && TeldProp_get_context_type(p) == TELD_PROP_CTX_ARCH;
}
