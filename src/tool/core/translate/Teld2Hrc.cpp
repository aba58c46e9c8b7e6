// The translator of a component into module hierarchies: interface
// modules, the interface problem, the refinement problem with its
// connections, behaviours and tableau constraints.
#include "kit/Owned.h"
#include "tool/core/translate/Teld2Hrc.h"

#include <cstdarg>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "extension/core/time/hrc/dumpers/TimedHrcDumper.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/object_private.h"
#include "checker/core/utils/ustring.h"
#include "hybrid/core/compile/BrelanCompile.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "hybrid/core/hrc/HrcDumperPexa.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "tool/core/translate/TeldAsyncDUZ.h"
#include "tool/core/translate/TeldImplCompatibility.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/ltl2duz/TeldLtl2Duz.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/walkers/TeldWalkers.h"

namespace {

// Both halves are compared and ordered by node address, so two pairs match only when the names
// were built as the same shared nodes. Names are therefore passed through t2h_clean before they
// are used as a key or looked up.
typedef std::pair<node_ptr, node_ptr> NamePair;

// The expressions connected to the elements of one array port, by index;
// a null slot is an unconnected element.
struct ArrayConnections {
  // Two sorts of owner share this key. For an array port of a child it is (instance name, formal).
  // For an array port of the composite itself it is (module name, array), and the array pass at
  // the end of t2h_process_connections picks out just those entries by the first half.
  NamePair key;
  std::vector<node_ptr> slots;
};

}  // namespace

// State of one translator. A build fills visited, formal2actual and array2arraydefine and empties
// them again before it returns, while result, tableau_tables and component2impl_file outlive the
// build and are freed in teld2hrc_finalize.
struct Teld2Hrc_TAG {
  Object_TAG parent;
  TeldSpec_ptr spec;
  // Interface modules built for a component type during one build.
  std::map<TeldComponent_ptr, HrcNode_ptr> visited;
  // Name of the component the problem is about. It stays Nil when no name was given and the
  // specification has no system component. t2h_chosen turns it into a component and reports an
  // error when that fails.
  node_ptr component_name;
  // The last hierarchy built, owned by the translator. Building again destroys the old one,
  // callers of the build functions get copies, and Teld2Hrc_dump writes from here.
  HrcNode_ptr result;
  // (instance, formal) -> actual expression.
  std::map<NamePair, node_ptr> formal2actual;
  // Kept in the order the entries were made: the array defines built
  // from them come out in that order on every run.
  std::vector<ArrayConnections> array2arraydefine;
  // The tables that tableau constraints' modules name.
  std::vector<SymbTable_ptr> tableau_tables;
  // Adds the assumption, the guarantee and the normalised guarantee of each contract to the
  // modules as properties. The flag below asks for the normalised guarantee alone. With both set
  // the normalised guarantee is offered twice, and t2h_add_named keeps it single.
  bool process_contracts;
  bool process_norm_guarantee;
  // Whether the modules made are templates: a define over time is then no
  // module's (the properties read its body), while a problem's module
  // keeps it for the formulas that name it.
  bool templates = false;
  // Component name -> implementation file name (a unique string); entries
  // are taken out as their files are read.
  hash_ptr component2impl_file = nullptr;
  // The URGENT conditions made of a module's event ports (a disjunction of
  // their names), each extended as a further event of the module is
  // declared.
  std::set<node_ptr> event_urgency;
};

namespace {

MarvoEnv_ptr t2h_env(Teld2Hrc_ptr self) { return TeldSpec_get_environment(self->spec); }

// Finds or makes the one shared node of this kind with these children. The pointer comparisons in
// this translator, such as the test for "main" and the duplicate test on properties, hold because
// both sides come from here. NodeMgr_cons is used instead for the declaration pairs that are put
// in module lists or freed singly.
node_ptr t2h_find(MarvoEnv_ptr env, int kind, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
}

// The text is interned first, so two calls with equal text give the same ATOM node. That is what
// lets t2h_component_of_module recognise "main" by comparing pointers.
node_ptr t2h_atom(MarvoEnv_ptr env, const std::string& text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return t2h_find(env, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())), Nil);
}

node_ptr t2h_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// A name as the modules declare it: no empty contexts, hash-consed.
node_ptr t2h_clean(MarvoEnv_ptr env, node_ptr n) {
  return t2h_normal(env, TeldNode_remove_nil_context_from_expr(env, n));
}

// Copies the printer's allocated text into a string and frees the buffer, so callers have nothing
// to release. A null text becomes an empty string.
std::string t2h_print(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string s = text != nullptr ? text : "";
  MMfree(text);
  return s;
}

// Debug lines on the error stream, above verbosity 2.
void t2h_debug(MarvoEnv_ptr env, const char* fmt, ...) {
  // Leaves before the argument list is opened, so nothing is formatted at verbosity 2 or lower.
  // The arguments themselves are still evaluated by the caller, including a t2h_print passed in.
  if (get_verbose_level(MarvoEnv_get_opts_handler(env)) <= 2) return;
  auto* streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr err = StreamMgr_get_error_ostream(streams);
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(err, MarvoEnv_get_wff_printer(env), fmt, args);
  va_end(args);
  OStream_printf(err, "\n");
  OStream_flush(err);
}

// The component of a module: "main" stands for the system component.
TeldComponent_ptr t2h_component_of_module(Teld2Hrc_ptr self, node_ptr module_name) {
  MarvoEnv_ptr env = t2h_env(self);
  // The name "main" belongs to no component of the specification, so it has to be mapped before
  // the lookup by name. Other names may give null, which t2h_process_connections tests for before
  // it uses the type.
  if (module_name == t2h_atom(env, "main")) return TeldSpec_get_system(self->spec);
  return TeldSpec_get_component(self->spec, module_name);
}

TeldComponent_ptr t2h_chosen(Teld2Hrc_ptr self) {
  // The callers use the result without testing it for null. They count on the error report leaving
  // through the error manager instead of coming back here.
  TeldComponent_ptr c = TeldSpec_get_component(self->spec, self->component_name);
  if (c == nullptr) {
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(t2h_env(self)), self->component_name, "Error: component not defined: ");
  }
  return c;
}

// ---- Prerequisites --------------------------------------------------------------

void teld2hrc_check_prerequisites(Teld2Hrc_ptr self) {
  MarvoEnv_ptr env = t2h_env(self);
  TeldComponent_ptr chosen = t2h_chosen(self);
  const bool hybrid = TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID;
  if (!(TeldComponent_is_leaf(chosen) && hybrid) && !TeldSpec_are_directions_checked(self->spec)) {
    ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
    bool passed = false;
    {
      // Warnings count as errors only inside this block. The block ends before passed is looked
      // at, so the option scope is already closed when the message is printed and the exit taken.
      BoolOptionScope held(MarvoEnv_get_opts_handler(env), TELD_OPT_MAKE_WARNINGS_ERRORS);
      OptsHandler_set_bool_option_value(MarvoEnv_get_opts_handler(env), TELD_OPT_MAKE_WARNINGS_ERRORS, true);
      passed = ErrorMgr_protect(errors, [&] { TeldSyntacticCheck_connection_direction(self->spec); });
    }
    if (!passed) {
      auto* streams = MarvoEnv_get_stream_mgr(env);
      StreamMgr_print_error(streams, "the verification cannot be performed until the warnings are resolved\n");
      ErrorMgr_marvo_exit(errors, 1);
    }
    TeldSpec_set_directions_checked(self->spec);
  }
}

// ---- Interface module ---------------------------------------------------------------

bool t2h_hybrid(MarvoEnv_ptr env) { return TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID; }

// Declares an event port as an input variable of module. In the timed
// domain an event happens at an instant, with a discrete step: as in hybrid
// time, no time passes from a state where it holds. The URGENT conditions
// of one module are conjoined, so the module's events share one condition,
// their disjunction: time passes only where none of them holds.
void t2h_declare_event(Teld2Hrc_ptr self, HrcNode_ptr module, node_ptr name) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The event is an input variable in every time domain. Only the timed domain goes on to the
  // URGENT conditions below.
  HrcNode_add_input_variable(module, NodeMgr_cons(nodes, name, NodeMgr_find_node(nodes, BOOLEAN, Nil, Nil)));
  if (TeldTimeDomain_get_time_domain(env) != TELD_TIME_TIMED) return;
  Olist_ptr urgent = Olist_create();
  node_ptr joined = Nil;
  // The list is rebuilt with one entry changed. For events a, b and c declared in turn, the first
  // call finds nothing to extend and appends a, the second turns a into a | b, and the third turns
  // a | b into (a | b) | c. Conditions not recorded in event_urgency are carried over as they
  // stand, and testing joined keeps the name from being added to a second condition.
  for (node_ptr u : Olist_range<node_ptr>(HrcNode_get_urgent_exprs_iter(module))) {
    if (joined == Nil && self->event_urgency.count(u) != 0) {
      joined = t2h_find(env, OR, u, name);
      u = joined;
    }
    Olist_append(urgent, u);
  }
  if (joined == Nil) {
    joined = name;
    Olist_append(urgent, joined);
  }
  // The new disjunction must be recorded, or the next event of the module would not recognise it
  // and would start a condition of its own. Two separate conditions would be conjoined, and the
  // events would no longer share one.
  self->event_urgency.insert(joined);
  HrcNode_replace_urgent_exprs(module, urgent);
}

// A module node of the time domain: hybrid hierarchies are made of hybrid
// nodes only, which the Pexa writer and the hybrid compiler rely on.
HrcNode_ptr t2h_new_node(MarvoEnv_ptr env) {
  return t2h_hybrid(env) ? HRC_NODE(BrelanHrcNode_create(env)) : HrcNode_create(env);
}

// A property (formula, name): LTL, or hybrid LTL under hybrid time.
node_ptr t2h_property(MarvoEnv_ptr env, node_ptr formula, node_ptr name) {
  return t2h_find(env, t2h_hybrid(env) ? BRELAN_HRELTLSPEC : LTLSPEC,
                  TeldNode_remove_nil_context_from_expr(env, formula), name);
}

Oiter t2h_properties_iter(MarvoEnv_ptr env, HrcNode_ptr node) {
  return t2h_hybrid(env) ? BrelanHrcNode_get_hreltl_properties_iter(BRELAN_HRC_NODE(node))
                         : HrcNode_get_ltl_properties_iter(node);
}

// Compares by node identity, which is enough because t2h_property builds the node with t2h_find:
// the same formula node and the same name node give the same property node.
bool t2h_has_property(MarvoEnv_ptr env, HrcNode_ptr node, node_ptr property) {
  for (node_ptr e : Olist_range<node_ptr>(t2h_properties_iter(env, node))) {
    if (e == property) return true;
  }
  return false;
}

void t2h_add_property(MarvoEnv_ptr env, HrcNode_ptr node, node_ptr property) {
  if (t2h_hybrid(env)) {
    BrelanHrcNode_add_hreltl_property_expr(BRELAN_HRC_NODE(node), property);
  } else {
    HrcNode_add_ltl_property_expr(node, property);
  }
}

// A named contract property (formula, name) as a property of the module.
void t2h_add_named(MarvoEnv_ptr env, HrcNode_ptr node, node_ptr named) {
  // The pair holds the formula first and the name second. Assertions in teld2hrc_component2hrc
  // come the other way round, name first, so they do not go through this function.
  node_ptr property = t2h_property(env, car(named), cdr(named));
  if (!t2h_has_property(env, node, property)) t2h_add_property(env, node, property);
}

// Builds the module that stands for the interface of comp: a first pass sorts the interface
// symbols into defines, formal parameters, event inputs and state variables, then the assertions
// and the chosen contract properties are added. Formal parameters carry no type. Whoever embeds or
// instantiates the module finds the type again from the component. The caller owns the result.
HrcNode_ptr teld2hrc_component2hrc(Teld2Hrc_ptr self, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  teld::Owned<HrcNode_destroy_recur> m(t2h_new_node(env));
  HrcNode_set_name(m.get(), t2h_clean(env, TeldComponent_get_name(comp)));

  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(
      comp, TELD_ITER_INTERFACE,
      TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS | TELD_ITER_DEFINES | TELD_ITER_STATE_VARS);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    node_ptr name = t2h_clean(env, sym);
    // The bookkeeping defines (state := !stutter) go with the stutter
    // input, which only the asynchronous rewriting declares.
    if (TeldComponent_is_async_symbol(comp, sym)) continue;
    // A define over time is no template's: the properties read its body.
    if (self->templates && TeldComponent_is_formula_define(comp, sym)) continue;
    // The order of these tests matters. An input port that is an event is caught by the input test
    // and becomes a formal parameter, so the event branch sees only events that are not inputs.
    // Input events are declared later, by the code that embeds the module or fills an unconnected
    // port.
    if (TeldComponent_is_symbol_define(comp, sym)) {
      node_ptr body = TeldNode_remove_nil_context_from_expr(env, TeldComponent_get_define_body(comp, sym));
      HrcNode_add_define(m.get(), NodeMgr_cons(nodes, name, body));
    } else if (TeldComponent_is_symbol_array_var_element(comp, sym)) {
      // The array symbol itself is visited too and carries the declaration. Declaring its elements
      // as well would name the same storage twice.
      continue;
    } else if (TeldComponent_is_input_symbol(comp, sym) || TeldComponent_is_symbol_parameter(comp, sym)) {
      HrcNode_add_formal_parameter(m.get(), NodeMgr_cons(nodes, name, Nil));
    } else if (TeldEvent_is_symbol_event(comp, sym)) {
      t2h_declare_event(self, m.get(), name);
    } else {
      // Outputs start out as free state variables. When a connection of the composite later
      // defines one, t2h_process_connections removes this declaration and puts a define in its
      // place.
      HrcNode_add_state_variable(m.get(), NodeMgr_cons(nodes, name, TeldComponent_get_symbol_node_type(comp, sym)));
    }
  }

  // A property as the model reads it: the defines over time in their
  // places.
  auto in_model = [&](node_ptr named) {
    // When nothing was expanded the formula node comes back unchanged, and the given pair is
    // reused instead of making a new one.
    node_ptr f = TeldComponent_expand_formula_defines(comp, car(named));
    return f == car(named) ? named : NodeMgr_cons(nodes, f, cdr(named));
  };
  for (Olist_ptr list :
       {TeldComponent_get_interface_assertion_list(comp), TeldComponent_get_refinement_assertion_list(comp)}) {
    for (node_ptr element : Olist_range<node_ptr>(list)) {
      // An assertion element holds (name, formula) in its first half, so the formula is the second
      // part and the name the first. Unlike contract properties, assertions are added without
      // looking for a duplicate.
      node_ptr f = TeldComponent_expand_formula_defines(comp, cdr(car(element)));
      t2h_add_property(env, m.get(), t2h_property(env, f, car(car(element))));
    }
  }
  Olist_ptr contracts = TeldComponent_get_contract_list(comp);
  if (self->process_contracts) {
    for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(contracts)) {
      t2h_add_named(env, m.get(), in_model(TeldContract_get_named_assumption(contract)));
      t2h_add_named(env, m.get(), in_model(TeldContract_get_named_guarantee(contract)));
      t2h_add_named(env, m.get(), in_model(TeldContract_get_named_norm_guarantee(contract)));
    }
  }
  if (self->process_norm_guarantee) {
    for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(contracts)) {
      t2h_add_named(env, m.get(), in_model(TeldContract_get_named_norm_guarantee(element)));
    }
  }
  return m.release();
}

// Gives the interface module of a type, building it at the first request. The module stays owned
// by visited and is destroyed by t2h_forget_visited, so a caller has to copy it before linking it
// under a parent or naming an instance.
HrcNode_ptr t2h_visited_module(Teld2Hrc_ptr self, TeldComponent_ptr type) {
  auto found = self->visited.find(type);
  if (found != self->visited.end()) return found->second;
  HrcNode_ptr module = teld2hrc_component2hrc(self, type);
  self->visited.emplace(type, module);
  return module;
}

// ---- Empty environment ------------------------------------------------------------

// The variable kind a formal parameter of comp becomes; 0 for none.
int t2h_local_kind(TeldComponent_ptr comp, node_ptr sym) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  node_ptr probe = sym;
  // The table classes the elements, not the array, as state, input or frozen. The element at the
  // lower bound is therefore asked in place of the array: for an array over 2..5 the probe is
  // element 2. Functions are still looked up by the symbol itself.
  if (SymbTable_is_symbol_variable_array(st, sym)) {
    // An array is of the class of its elements.
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldComponent_get_environment(comp));
    const int low = TeldComponent_get_array_var_lower_bound(comp, sym);
    probe = NodeMgr_find_node(nodes, ARRAY, sym, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(low), Nil));
  }
  if (SymbTable_is_symbol_state_var(st, probe)) return VAR;
  if (SymbTable_is_symbol_input_var(st, probe)) return IVAR;
  if (SymbTable_is_symbol_frozen_var(st, probe)) return FROZENVAR;
  if (SymbTable_is_symbol_function(st, sym)) return FUN;
  // Zero means that the symbol fits none of the variable kinds. The callers test for it and report
  // an error before they reach t2h_declare.
  return 0;
}

node_ptr t2h_resolve(TeldComponent_ptr comp, node_ptr name) {
  return TeldSymbTable_resolve_symbol(TeldComponent_get_symb_table(comp), name, Nil);
}

void t2h_declare(HrcNode_ptr node, int kind, node_ptr decl) {
  switch (kind) {
    case VAR:
      HrcNode_add_state_variable(node, decl);
      break;
    case IVAR:
      HrcNode_add_input_variable(node, decl);
      break;
    case FROZENVAR:
      HrcNode_add_frozen_variable(node, decl);
      break;
    // Takes FUN, and would take any unknown kind with it, so callers must have ruled out 0
    // beforehand.
    default:
      HrcNode_add_frozen_function(node, decl);
      break;
  }
}

// The state variables that the inputs become go among the module's own
// state variables, each at its port's place in the interface: the variable
// order of the decision diagrams follows the declarations, and an input
// declared beside the outputs it drives keeps the diagrams of a wide
// interface small (all inputs after all outputs make a conjunction of
// i_k -> o_k exponential in that order). Variables that are not ports keep
// their places after the port declared before them.
void t2h_declare_in_port_order(Teld2Hrc_ptr self, HrcNode_ptr module, TeldComponent_ptr comp,
                               const std::vector<node_ptr>& inputs) {
  // With no inputs to place, the existing state variables already stand in the right order and the
  // module is left untouched.
  if (inputs.empty()) return;
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  std::map<node_ptr, int> position;
  {
    TeldCompSymbIter_ptr it = TeldCompSymbIter_create(
        comp, TELD_ITER_INTERFACE,
        TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS | TELD_ITER_DEFINES | TELD_ITER_STATE_VARS);
    teld::Owned<TeldCompSymbIter_destroy> held(it);
    // The counter advances over all symbols of the interface, also those that became defines or
    // array elements. Gaps do no harm, since only the relative order of two positions is compared.
    // The keys are cleaned names because that is how the module's declarations spell them.
    for (int k = 0; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it), k++) {
      position.emplace(t2h_clean(env, TeldCompSymbIter_element(it)), k);
    }
  }
  // A position of -1 marks a variable that is no port. Such a variable is copied to the merged
  // list without drawing any waiting input before it.
  auto place = [&](node_ptr decl) {
    auto found = position.find(car(decl));
    return found == position.end() ? -1 : found->second;
  };
  Olist_ptr merged = Olist_create();
  std::size_t next = 0;
  // A merge of two lists. For ports i0, o0, i1, o1 the module holds o0, o1 and inputs holds i0,
  // i1. At o0 (position 1) i0 is taken first, at o1 (position 3) i1 is taken, which gives i0, o0,
  // i1, o1. Only the head of inputs is looked at, so inputs are expected in port order, the order
  // in which teld2hrc_component2hrc adds formal parameters. Inputs left over go at the end.
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_state_variables_iter(module))) {
    const int p = place(e);
    while (p >= 0 && next < inputs.size() && place(inputs[next]) < p) Olist_append(merged, inputs[next++]);
    Olist_append(merged, NodeMgr_cons(nodes, car(e), cdr(e)));
  }
  while (next < inputs.size()) Olist_append(merged, inputs[next++]);
  HrcNode_replace_state_variables(module, merged);
}

// Closes a module so that it needs no actual parameters: its formal parameters become variables of
// the module itself. In the old layout the module is renamed to main and returned. In the new one
// a main without content of its own is put above it, with the instance named after the module, and
// that main is returned. Callers must go on with the returned node.
HrcNode_ptr teld2hrc_embed_into_empty_env(Teld2Hrc_ptr self, HrcNode_ptr module, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  HrcNode_ptr top = module;
  if (OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(env), TELD_OPT_OLD_DUZ_FORMAT)) {
    HrcNode_set_name(module, t2h_atom(env, "main"));
  } else {
    top = t2h_new_node(env);
    HrcNode_set_name(top, t2h_atom(env, "main"));
    HrcNode_set_instance_name(module, HrcNode_get_name(module));
    HrcNode_link_nodes(top, module);
  }
  std::vector<node_ptr> inputs;
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(module))) {
    node_ptr name = car(e);
    node_ptr sym = t2h_resolve(comp, name);
    const int kind = t2h_local_kind(comp, sym);
    // The formal parameters come from the user's ports and parameters: a
    // kind the model language cannot declare is the specification's
    // fault, reported as such.
    if (kind == 0) {
      HrcNode_destroy_recur(top);
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), name, "Error: port or parameter of unsupported kind: ");
    }
    node_ptr decl = NodeMgr_cons(nodes, name, TeldComponent_get_symbol_node_type(comp, sym));
    // State variables are only collected here, because t2h_declare_in_port_order has to mix them
    // with the declarations already in the module. The other kinds are added directly.
    if (kind == VAR) {
      inputs.push_back(decl);
    } else if (TeldEvent_is_symbol_event(comp, sym)) {
      // t2h_declare_event builds a pair of its own with a boolean type, so the one made above is
      // released unused.
      NodeMgr_free_node(nodes, decl);
      t2h_declare_event(self, module, name);
    } else {
      t2h_declare(module, kind, decl);
    }
  }
  t2h_declare_in_port_order(self, module, comp, inputs);
  // Done after the loop, which reads the old list of formal parameters. The module now declares
  // these names as variables, and keeping them as formals as well would declare them twice.
  HrcNode_replace_formal_parameters(module, Olist_create());
  return top;
}

// ---- Connections ---------------------------------------------------------------------

// Whether the pair names a recorded actual parameter.
node_ptr t2h_recorded(Teld2Hrc_ptr self, node_ptr instance, node_ptr formal) {
  // Gives the recorded actual itself, or Nil when the pair was never connected.
  auto found = self->formal2actual.find({instance, formal});
  return found == self->formal2actual.end() ? Nil : found->second;
}

// Rewrites an expression over ports of sub-components into one over the signals connected to them.
// With (a, x) recorded as y, the expression a.x & b.z becomes y & b.z, since b.z has no entry. A
// dotted name is looked up as a whole and its parts are never rewritten separately.
node_ptr t2h_apply_connections(Teld2Hrc_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  MarvoEnv_ptr env = t2h_env(self);
  if (node_get_type(e) == DOT) {
    node_ptr actual = t2h_recorded(self, t2h_clean(env, car(e)), t2h_clean(env, cdr(e)));
    return actual != Nil ? actual : e;
  }
  // The children of an ATOM are not expressions (the left one is an interned string), so the
  // recursion must stop here and not descend into them.
  if (node_is_leaf(e) || node_get_type(e) == ATOM || node_get_type(e) == BIT) return e;
  return t2h_find(env, node_get_type(e), t2h_apply_connections(self, car(e)), t2h_apply_connections(self, cdr(e)));
}

// A linear search, since the entries are kept in a vector for their order. The pointer it returns
// is good only until the next entry is added, because the vector may move. Callers use it at once
// and do not store it.
ArrayConnections* t2h_array_entry(Teld2Hrc_ptr self, const NamePair& key) {
  for (ArrayConnections& a : self->array2arraydefine) {
    if (a.key == key) return &a;
  }
  return nullptr;
}

// The entry of (owner, array), made with a null slot for every index from
// 0 to the array's upper bound: each element keeps its own index, whatever
// the lower bound.
ArrayConnections* t2h_array_entry_made(Teld2Hrc_ptr self, const NamePair& key, TeldComponent_ptr owner,
                                       node_ptr array) {
  ArrayConnections* entry = t2h_array_entry(self, key);
  if (entry != nullptr) return entry;
  // The bound is read from the owner of the array: the sub-component's type for a child's port,
  // the composite for a port of its own. For an upper bound of 3 there are four slots, 0 to 3.
  // With a lower bound of 2 the slots 0 and 1 still exist, stay null and are filled with free
  // variables later.
  const int upper = TeldComponent_get_array_var_upper_bound(owner, t2h_resolve(owner, array));
  self->array2arraydefine.push_back({key, std::vector<node_ptr>(static_cast<size_t>(upper < 0 ? 0 : upper + 1), Nil)});
  return &self->array2arraydefine.back();
}

void t2h_store_element(ArrayConnections* entry, int index, node_ptr source) {
  // A negative index has no slot and is dropped. An index past the end grows the vector with null
  // slots: storing index 4 in two slots gives five, with 2 and 3 unconnected. Storing the same
  // index twice keeps the later source.
  if (index < 0) return;
  if (static_cast<size_t>(index) >= entry->slots.size()) entry->slots.resize(static_cast<size_t>(index) + 1, Nil);
  entry->slots[static_cast<size_t>(index)] = source;
}

HrcNode_ptr t2h_child(HrcNode_ptr module, node_ptr instance) {
  return HrcNode_find_hrc_node_by_instance_name(module, instance);
}

void t2h_process_connection_as_formal_parameter(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr module,
                                                node_ptr target, node_ptr source) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Two shapes of target are understood: inst.port, and inst.port[i], which is an ARRAY node over
  // the dotted name. The second is split into the dotted name and its index. A target of another
  // shape names no port of an instance and is left alone.
  node_ptr element = Nil;
  node_ptr dotted = target;
  if (node_get_type(target) == ARRAY && node_get_type(car(target)) == DOT) {
    element = cdr(target);
    dotted = car(target);
  }
  if (node_get_type(dotted) != DOT) return;
  node_ptr instance = t2h_clean(env, car(dotted));
  node_ptr formal = t2h_clean(env, cdr(dotted));
  if (node_get_type(source) == ATOM && TeldComponent_is_symbol_constant(comp, source)) {
    // The child module must know the literal it receives.
    HrcNode_ptr child = t2h_child(module, instance);
    if (child != nullptr) {
      // The one-element list serves this call only and is freed straight after it.
      node_ptr list = NodeMgr_cons(nodes, source, Nil);
      HrcNode_add_constants(child, list);
      free_list(nodes, list);
    }
  }
  t2h_debug(env, "Stored parameter:");
  if (element != Nil) {
    // The component type of the instance is needed for the bounds of its array. If the type cannot
    // be found, or the index is not a literal number, nothing is recorded and the element counts
    // as unconnected.
    node_ptr type_name = TeldComponent_get_sub_type_name(comp, instance);
    TeldComponent_ptr type = type_name != Nil ? TeldSpec_get_component(self->spec, type_name) : nullptr;
    if (type == nullptr || node_get_type(element) != NUMBER) return;
    ArrayConnections* entry = t2h_array_entry_made(self, {instance, formal}, type, formal);
    t2h_store_element(entry, node_get_int(element), source);
  } else {
    // A scalar port holds one actual, so a second connection to the same port replaces the first.
    self->formal2actual[{instance, formal}] = source;
  }
  t2h_debug(env, "formal %N", target);
  t2h_debug(env, "actual %N", source);
}

void t2h_remove_declaration(MarvoEnv_ptr env, HrcNode_ptr module, node_ptr name) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // A name is declared under at most one of the kinds here, so the search ends at the first hit.
  // The declaration is taken out of its list before its pair is freed. Nothing happens when the
  // name is not a variable of the module.
  for (int kind : {VAR, IVAR, FROZENVAR}) {
    node_ptr decl = HrcNode_find_var(module, name, kind);
    if (decl == Nil) continue;
    if (kind == VAR) HrcNode_remove_state_variable(module, decl);
    if (kind == IVAR) HrcNode_remove_input_variable(module, decl);
    if (kind == FROZENVAR) HrcNode_remove_frozen_variable(module, decl);
    NodeMgr_free_node(nodes, decl);
    return;
  }
}

// A free variable for formal (or one element of it) of the instance's
// component type, declared in module.
void t2h_declare_dangling_variable(Teld2Hrc_ptr self, HrcNode_ptr module, TeldComponent_ptr type, node_ptr formal,
                                   node_ptr name, node_ptr element_type) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr sym = t2h_resolve(type, formal);
  // An element of an array port passes its own type in. For other ports Nil is passed, and the
  // type comes from the symbol in the instance's component type, not from the composite.
  node_ptr decl_type = element_type != Nil ? element_type : TeldComponent_get_symbol_node_type(type, sym);
  if (TeldEvent_is_symbol_event(type, sym)) {
    // An event port stays an input and joins the shared URGENT condition under timed time. A
    // parameter becomes frozen, so that its value, though unconstrained, cannot change along a
    // trace. Other ports become state variables that may take a new value at each step.
    t2h_declare_event(self, module, name);
  } else if (TeldComponent_is_symbol_parameter(type, sym)) {
    if (SymbTable_is_symbol_function(TeldComponent_get_symb_table(type), sym)) {
      HrcNode_add_frozen_function(module, NodeMgr_cons(nodes, name, decl_type));
    } else {
      HrcNode_add_frozen_variable(module, NodeMgr_cons(nodes, name, decl_type));
    }
  } else {
    HrcNode_add_state_variable(module, NodeMgr_cons(nodes, name, decl_type));
  }
}

// The type of one element of an array port: the array type's element type.
node_ptr t2h_element_type(TeldComponent_ptr type, node_ptr array) {
  node_ptr t = TeldComponent_get_symbol_node_type(type, t2h_resolve(type, array));
  while (t != Nil && node_get_type(t) == ARRAY_TYPE) t = cdr(t);
  return t;
}

// Makes a name for something the parent declares on behalf of a child's port. For instance a and
// formal x the prefix "_" gives _a.x, a free variable, and "__" gives __a.x, an array define. The
// prefix sets the name apart from a.x, which names the port of the child itself.
node_ptr t2h_dotted_name(MarvoEnv_ptr env, const char* prefix, node_ptr instance, node_ptr formal) {
  return t2h_find(env, DOT, t2h_atom(env, std::string(prefix).append(t2h_print(env, instance))), formal);
}

node_ptr t2h_number(MarvoEnv_ptr env, int value) { return t2h_find(env, NUMBER, NODE_FROM_INT(value), Nil); }

// The list is built from the back so that it reads in index order: elements a, b give the list (a,
// (b, Nil)) under ARRAY_DEF.
node_ptr t2h_array_def(MarvoEnv_ptr env, const std::vector<node_ptr>& elements) {
  node_ptr list = Nil;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) list = t2h_find(env, CONS, *it, list);
  return t2h_find(env, ARRAY_DEF, list, Nil);
}

// The actual parameter of formal for child, made when nothing was recorded.
node_ptr t2h_actual_of(Teld2Hrc_ptr self, TeldComponent_ptr type, HrcNode_ptr module, node_ptr instance,
                       node_ptr formal) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // There are three sources, tried in order: a recorded actual, the collected elements of an array
  // port, or a new free variable for a port that nobody connected. In each case the result is a
  // name or expression valid in the parent module, where any new declaration is put as well.
  node_ptr actual = t2h_recorded(self, instance, formal);
  if (actual != Nil) return actual;
  if (ArrayConnections* entry = t2h_array_entry(self, {instance, formal}); entry != nullptr) {
    std::vector<node_ptr> elements;
    for (size_t i = 0; i < entry->slots.size(); ++i) {
      node_ptr e = entry->slots[i];
      if (e == Nil) {
        // An unconnected element gets a variable of its own. With slots (y, null) for port p of
        // instance a, the define is __a.p := [y, _a.p[1]].
        node_ptr access = t2h_find(env, ARRAY, formal, t2h_number(env, static_cast<int>(i)));
        e = t2h_dotted_name(env, "_", instance, access);
        t2h_declare_dangling_variable(self, module, type, formal, e, t2h_element_type(type, formal));
      }
      elements.push_back(e);
    }
    node_ptr name = t2h_dotted_name(env, "__", instance, formal);
    HrcNode_add_array_define(module, NodeMgr_cons(nodes, name, t2h_array_def(env, elements)));
    return name;
  }
  node_ptr name = t2h_dotted_name(env, "_", instance, formal);
  t2h_declare_dangling_variable(self, module, type, formal, name, Nil);
  // Recording the new name makes later lookups agree with it: t2h_apply_connections will replace
  // the dotted port by the same variable that the child receives.
  self->formal2actual[{instance, formal}] = name;
  return name;
}

// The children of module in their order.
std::vector<HrcNode_ptr> t2h_children(HrcNode_ptr module) {
  std::vector<HrcNode_ptr> out;
  Slist_ptr children = HrcNode_get_child_hrc_nodes(module);
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
    out.push_back(static_cast<HrcNode_ptr>(Siter_element(it)));
  }
  return out;
}

void teld2hrc_formula2duz(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr module, node_ptr formula);

// Wires up one composite in four steps: sort the connections, give each child its actual
// parameters, write the array defines, and turn the temporal connections into a tableau. The steps
// depend on this order, because actuals and array defines can only be written once all connections
// have been recorded. The children must already be linked under module.
void t2h_process_connections(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr module) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  TeldSpec_ptr spec = self->spec;
  t2h_debug(env, "\nEntering %s", "t2h_process_connections");
  t2h_debug(env, "over module %N", HrcNode_get_name(module));
  // The temporal connections, in declaration order.
  std::vector<std::pair<node_ptr, node_ptr>> temporal;
  node_ptr module_name = HrcNode_get_name(module);
  Olist_ptr connections = TeldComponent_get_connection_list(comp);
  for (node_ptr connection : Olist_range<node_ptr>(connections)) {
    node_ptr target = t2h_clean(env, car(connection));
    node_ptr source = TeldNode_remove_nil_context_from_expr(env, cdr(connection));
    t2h_debug(env, "Considering define %N", target);
    // The port queries take the names as the connection holds them, while target is the cleaned
    // spelling used inside the module.
    const bool target_in = TeldSpec_is_input_port(spec, comp, car(connection));
    const bool target_out = TeldSpec_is_output_port(spec, comp, car(connection));
    const bool source_in = TeldSpec_is_input_port(spec, comp, cdr(connection));
    const bool source_out = TeldSpec_is_output_port(spec, comp, cdr(connection));
    // Decides whether the source can stand directly as an actual parameter or as the body of a
    // define. A source that fails this test and is no port itself has to be expressed through a
    // tableau.
    const bool non_temporal = Hreltl_isCorrectExp(source, 223);
    // This branch and the next treat their connections alike and together cover an input port fed
    // by a port or by a plain expression. What remains for an input port is a source that is
    // neither.
    if (target_in && (source_in || (non_temporal && !source_out))) {
      t2h_debug(env, "case (input,input) or (input, expression)");
      t2h_process_connection_as_formal_parameter(self, comp, module, target, source);
    } else if (target_in && source_out) {
      t2h_debug(env, "case ((subcomp) input, (subcomp) output | expression)");
      t2h_process_connection_as_formal_parameter(self, comp, module, target, source);
    } else if (!target_out) {
      t2h_debug(env, "case LTL2DUZ");
      temporal.emplace_back(target, source);
    } else if (source_out || non_temporal) {
      // Elements of the composite's own output array arrive one connection at a time, while the
      // module needs a single define for the whole array. They are collected here and written
      // after the loop. An index that is not a literal number is not stored.
      if (node_get_type(target) == ARRAY && TeldComponent_is_symbol_array_var_element(comp, car(connection))) {
        node_ptr array = t2h_clean(env, car(target));
        ArrayConnections* entry = t2h_array_entry_made(self, {module_name, array}, comp, array);
        if (node_get_type(cdr(target)) == NUMBER) t2h_store_element(entry, node_get_int(cdr(target)), source);
      } else {
        t2h_debug(env, "case (ATOM,expr)");
        // teld2hrc_component2hrc declared this output as a variable. The declaration must go
        // first, since the same name cannot be both a variable and a define.
        t2h_remove_declaration(env, module, target);
        node_ptr define = NodeMgr_cons(nodes, target, source);
        HrcNode_add_define(module, define);
        t2h_debug(env, "Added define %N", target);
      }
    } else {
      t2h_debug(env, "case LTL2DUZ");
      temporal.emplace_back(target, source);
    }
  }

  for (HrcNode_ptr child : t2h_children(module)) {
    node_ptr instance = t2h_clean(env, HrcNode_get_instance_name(child));
    TeldComponent_ptr type = t2h_component_of_module(self, HrcNode_get_name(child));
    if (type == nullptr) continue;
    // Each formal yields exactly one actual, in the order of the formals. An unconnected port
    // cannot be skipped here, as the later actuals would then line up with the wrong formals.
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(child))) {
      node_ptr formal = car(e);
      node_ptr actual = t2h_actual_of(self, type, module, instance, formal);
      HrcNode_add_actual_parameter(child, NodeMgr_cons(nodes, actual, Nil));
    }
  }

  for (ArrayConnections& entry : self->array2arraydefine) {
    // Entries keyed by an instance name belong to array ports of children and were used up by
    // t2h_actual_of.
    if (entry.key.first != module_name) continue;
    node_ptr array = entry.key.second;
    std::vector<node_ptr> elements;
    for (size_t i = 0; i < entry.slots.size(); ++i) {
      node_ptr e = entry.slots[i];
      if (e == Nil) {
        node_ptr access = t2h_find(env, ARRAY, array, t2h_number(env, static_cast<int>(i)));
        // The new variable is a single atom whose text is the printed access: for element 1 of
        // array p it is _p[1]. Being an atom, it can be declared as a scalar and does not refer to
        // p, which becomes a define just below.
        e = t2h_atom(env, std::string("_").append(t2h_print(env, access)));
        HrcNode_add_state_variable(module, NodeMgr_cons(nodes, e, t2h_element_type(comp, array)));
      }
      elements.push_back(e);
    }
    t2h_remove_declaration(env, module, array);
    HrcNode_add_array_define(module, NodeMgr_cons(nodes, array, t2h_array_def(env, elements)));
  }

  // The temporal connections are joined into one formula so that a single tableau is built. For
  // (a, f) and (b, g) it is G(b <-> g) & (G(a <-> f) & TRUE). With no temporal connection the
  // value is still TRUE and no tableau is made. The further G put around it leaves the meaning as
  // it is.
  node_ptr c = t2h_find(env, TRUE, Nil, Nil);
  for (const auto& [target, source] : temporal) {
    c = t2h_find(env, AND, t2h_find(env, OP_GLOBAL, t2h_find(env, IFF, target, source), Nil), c);
  }
  if (node_get_type(c) != TRUE) teld2hrc_formula2duz(self, comp, module, t2h_find(env, OP_GLOBAL, c, Nil));
  t2h_debug(env, "Exiting %s\n", "t2h_process_connections");
}

// ---- Behaviours ----------------------------------------------------------------------

void t2h_process_behaviour_int(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr module, HrcNode_ptr b) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  for (node_ptr def : Olist_range<node_ptr>(HrcNode_get_defines_iter(b))) {
    // A define whose name the component declares itself is not taken from the behaviour, because
    // the module gets its definition from the component and would otherwise have two.
    if (SymbTable_is_symbol_declared(st, t2h_resolve(comp, car(def)))) continue;
    HrcNode_add_define(module, NodeMgr_cons(nodes, car(def), t2h_apply_connections(self, cdr(def))));
  }
  for (node_ptr var : Olist_range<node_ptr>(HrcNode_get_state_variables_iter(b))) {
    HrcNode_add_state_variable(module, NodeMgr_cons(nodes, car(var), cdr(var)));
  }
  // Works for the five constraint lists, which differ only in the iterator and in the function
  // that adds to the module.
  auto each = [&](Oiter first, void (*add)(HrcNode_ptr, node_ptr)) {
    for (node_ptr e : Olist_range<node_ptr>(first)) {
      add(module, t2h_apply_connections(self, e));
    }
  };
  each(HrcNode_get_init_exprs_iter(b), HrcNode_add_init_expr);
  each(HrcNode_get_trans_exprs_iter(b), HrcNode_add_trans_expr);
  each(HrcNode_get_invar_exprs_iter(b), HrcNode_add_invar_expr);
  each(HrcNode_get_justice_exprs_iter(b), HrcNode_add_justice_expr);
  each(HrcNode_get_urgent_exprs_iter(b), HrcNode_add_urgent_expr);
}

void t2h_process_behaviour(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr module) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The defines of the refinement go in first. The interface defines are already in the module
  // from teld2hrc_component2hrc and are not visited here.
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(comp, TELD_ITER_REFINEMENT, TELD_ITER_DEFINES);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    if (!TeldComponent_is_symbol_define(comp, sym)) continue;
    HrcNode_add_define(
        module, NodeMgr_cons(nodes, t2h_clean(env, sym),
                             TeldNode_remove_nil_context_from_expr(env, TeldComponent_get_define_body(comp, sym))));
  }
  HrcNode_ptr behaviour = TeldComponent_get_behaviour(comp);
  if (behaviour != nullptr) t2h_process_behaviour_int(self, comp, module, behaviour);
}

// ---- Formula to constraints ----------------------------------------------------------

void t2h_append_section(MarvoEnv_ptr env, node_ptr section, void (*add)(HrcNode_ptr, node_ptr), HrcNode_ptr m) {
  if (section == Nil) return;
  // A section is either a CONS list, whose members are added one by one, or a single expression,
  // added whole once the empty conjuncts are taken out. Nil is an absent section and adds nothing.
  if (node_get_type(section) == CONS) {
    for (node_ptr l = section; l != Nil; l = cdr(l)) add(m, TeldNode_remove_nil_context_from_expr(env, car(l)));
  } else {
    add(m, TeldNode_remove_and_nil(env, TeldNode_remove_nil_context_from_expr(env, section)));
  }
}

// Turns a temporal formula into constraints of module: the translation yields a flat hierarchy
// whose sections are appended, and the variables it made are declared in the module. The justice
// and compassion sections have to come along, since they exclude runs that put off an eventuality
// for ever.
void teld2hrc_formula2duz(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr module, node_ptr formula) {
  MarvoEnv_ptr env = t2h_env(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The translation declares its own variables in a layer of this table. Working on a copy keeps
  // them out of the component's table, so the formula of another build starts from the same
  // symbols again.
  SymbTable_ptr copy = SymbTable_copy(TeldComponent_get_symb_table(comp), nullptr);
  // The translator owns the copy, and the module merely refers to it. It has to live as long as
  // the kept result does, so it is destroyed in teld2hrc_finalize and not here.
  self->tableau_tables.push_back(copy);
  teld::Owned<FlatHierarchy_destroy> held(TeldLtl2Duz_ltl2duz(env, copy, TELD2HRC_FORMULA2DUZ_LAYER, formula, Nil));
  t2h_append_section(env, FlatHierarchy_get_trans(held.get()), HrcNode_add_trans_expr, module);
  t2h_append_section(env, FlatHierarchy_get_init(held.get()), HrcNode_add_init_expr, module);
  t2h_append_section(env, FlatHierarchy_get_invar(held.get()), HrcNode_add_invar_expr, module);
  // A compassion constraint is a pair of expressions, and both sides are cleaned on their own
  // before a new pair is made.
  for (node_ptr l = FlatHierarchy_get_compassion(held.get()); l != Nil; l = cdr(l)) {
    HrcNode_add_compassion_expr(module, NodeMgr_cons(nodes, TeldNode_remove_nil_context_from_expr(env, car(car(l))),
                                                     TeldNode_remove_nil_context_from_expr(env, cdr(car(l)))));
  }
  t2h_append_section(env, FlatHierarchy_get_justice(held.get()), HrcNode_add_justice_expr, module);
  TeldSymbTable_add_symbols_to_hrc(copy, TELD2HRC_FORMULA2DUZ_LAYER, module);
  // A module that gets a second formula, its constraint after its temporal connections, refers to
  // the later table from then on. The earlier one is still released, through tableau_tables.
  HrcNode_set_symbol_table(module, copy);
}

// ---- Refinement problem --------------------------------------------------------------

HrcNode_ptr teld2hrc_build_refinement_problem_hrc(Teld2Hrc_ptr self, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = t2h_env(self);
  teld::Owned<HrcNode_destroy_recur> p(teld2hrc_component2hrc(self, comp));
  // The tables of one composite are cleared on every exit.
  struct TablesCleared {
    Teld2Hrc_ptr self;
    ~TablesCleared() {
      self->formal2actual.clear();
      self->array2arraydefine.clear();
    }
  } cleared{self};
  if (!TeldComponent_is_leaf(comp)) {
    Olist_ptr subs = TeldComponent_get_sub_list(comp);
    for (node_ptr sub : Olist_range<node_ptr>(subs)) {
      TeldComponent_ptr type = TeldSpec_get_component(self->spec, cdr(sub));
      if (type == nullptr)
        ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), cdr(sub), "Error: component not defined: ");
      // A type may be used by several instances, and each needs its own node with its own parent
      // and instance name. A plain copy is enough because these modules have no children.
      // t2h_teld2hrcnode_rec stores whole subtrees and copies recursively.
      HrcNode_ptr child = HrcNode_copy(t2h_visited_module(self, type));
      HrcNode_set_instance_name(child, t2h_clean(env, car(sub)));
      HrcNode_link_nodes(p.get(), child);
    }
    t2h_process_behaviour(self, comp, p.get());
    t2h_process_connections(self, comp, p.get());
    for (node_ptr sub : Olist_range<node_ptr>(subs)) {
      HrcNode_ptr tableau = TeldComponent_get_ltl2duz_ref_behaviors(comp, car(sub));
      // Comes after the connections, because the tableaux speak of ports of sub-components, and
      // t2h_process_behaviour_int replaces those by the actuals recorded during that step.
      if (tableau != nullptr) t2h_process_behaviour_int(self, comp, p.get(), tableau);
    }
  }
  if (TeldComponent_is_async(comp)) TeldAsyncDUZ_refinement_problem(self->spec, comp, p.get(), self->process_contracts);
  HrcNode_ptr top = teld2hrc_embed_into_empty_env(self, p.get(), comp);
  // The module is either top itself or linked below it, so ownership passes on to the caller
  // together with top.
  p.release();
  return top;
}

void t2h_forget_visited(Teld2Hrc_ptr self);
void t2h_drop_tables(HrcNode_ptr node);

// ---- Implementation hierarchy ------------------------------------------------------------

OptsHandler_ptr t2h_global_opts(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }

bool t2h_old_format(MarvoEnv_ptr env) {
  return OptsHandler_get_bool_option_value(t2h_global_opts(env), TELD_OPT_OLD_DUZ_FORMAT);
}

// name without its outermost instance: a.b.x becomes b.x, a.x becomes x.
node_ptr t2h_strip_outermost(MarvoEnv_ptr env, node_ptr name) {
  if (name == Nil || node_get_type(name) != DOT) return name;
  node_ptr l = car(name);
  if (l == Nil) return name;
  // The innermost left part is reached when it is an atom or an atom below an empty context. With
  // DOT(DOT(a, b), x) the recursion replaces a by the empty context and gives DOT(DOT(Nil, b), x).
  // The result thus keeps an empty context at its head and is not a bare atom. A name that has no
  // instance left comes back unchanged.
  if (node_get_type(l) == ATOM || (node_get_type(l) == DOT && car(l) == Nil)) {
    return t2h_find(env, DOT, Nil, cdr(name));
  }
  return t2h_find(env, DOT, t2h_strip_outermost(env, l), cdr(name));
}

node_ptr t2h_strip_empty_context(node_ptr context) {
  // Turns CONTEXT(Nil, c) into c and leaves any other context alone.
  return context != Nil && node_get_type(context) == CONTEXT && car(context) == Nil ? cdr(context) : context;
}

// In the new layout the implementation's symbols are declared once more
// without the instance, so that the module's symbol table names them as
// the module itself does.
void t2h_declare_without_instance(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer) {
  // The symbols are gathered before anything is declared, because the second loop adds to the very
  // layer that the first one walks.
  std::vector<node_ptr> symbols;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    symbols.push_back(SymbLayer_iter_get_symbol(layer, &iter));
  }
  for (node_ptr sym : symbols) {
    // Constants have no instance to strip, and the elements of an array come with the declaration
    // of the array.
    if (SymbTable_is_symbol_constant(st, sym) || SymbTable_is_symbol_parameter(st, sym) ||
        SymbTable_is_symbol_array_var_element(st, sym)) {
      continue;
    }
    if (node_get_type(sym) != DOT || car(sym) == Nil) continue;
    node_ptr local = t2h_strip_outermost(env, sym);
    // The first symbol to claim a local name keeps it. A name that is already declared, or that
    // the layer refuses, is passed over without a report.
    if (SymbTable_is_symbol_declared(st, local) || !SymbLayer_can_declare_var(layer, local)) continue;
    if (SymbTable_is_symbol_state_var(st, sym)) {
      SymbLayer_declare_state_var(layer, local, SymbType_copy(SymbTable_get_var_type(st, sym)));
    } else if (SymbTable_is_symbol_frozen_var(st, sym)) {
      SymbLayer_declare_frozen_var(layer, local, SymbType_copy(SymbTable_get_var_type(st, sym)));
    } else if (SymbTable_is_symbol_input_var(st, sym)) {
      SymbLayer_declare_input_var(layer, local, SymbType_copy(SymbTable_get_var_type(st, sym)));
    } else if (SymbTable_is_symbol_define(st, sym)) {
      // The body is taken over unchanged together with the context of the original define, so the
      // names in it are still resolved as they were under the instance.
      SymbLayer_declare_define(layer, local, t2h_strip_empty_context(SymbTable_get_define_context(st, sym)),
                               SymbTable_get_define_body(st, sym));
    } else if (SymbTable_is_symbol_array_define(st, sym)) {
      SymbLayer_declare_array_define(layer, local, t2h_strip_empty_context(SymbTable_get_array_define_context(st, sym)),
                                     SymbTable_get_array_define_body(st, sym));
    } else if (SymbTable_is_symbol_function(st, sym)) {
      SymbLayer_declare_function(layer, local, SymbTable_get_function_context(st, sym),
                                 SymbType_copy(SymbTable_get_function_type(st, sym)));
    } else if (SymbTable_is_symbol_variable_array(st, sym)) {
      SymbLayer_declare_variable_array(layer, local, SymbType_copy(SymbTable_get_variable_array_type(st, sym)));
    } else {
      error_unreachable_code();
    }
  }
}

// Moves the variable (or frozen function) declaration of name from its
// list to the module's formal parameters; false when there is none.
bool t2h_take_variable(MarvoEnv_ptr env, HrcNode_ptr module, node_ptr name) {
  struct Kind {
    int kind;
    bool (*remove)(HrcNode_ptr, node_ptr);
  };
  const Kind kinds[] = {{VAR, HrcNode_remove_state_variable},
                        {IVAR, HrcNode_remove_input_variable},
                        {FROZENVAR, HrcNode_remove_frozen_variable},
                        {FUN, HrcNode_remove_frozen_function}};
  // The first list that holds the name decides. The new formal parameter carries the name alone,
  // without a type, like those made by teld2hrc_component2hrc, so both sorts of module can be
  // connected in the same way.
  for (const Kind& k : kinds) {
    node_ptr decl = HrcNode_find_var(module, name, k.kind);
    if (decl == Nil) continue;
    k.remove(module, decl);
    // Connections name formal parameters by their normalised names.
    HrcNode_add_formal_parameter(module, NodeMgr_cons(MarvoEnv_get_node_mgr(env), name, Nil));
    return true;
  }
  return false;
}

// In the old layout the inputs of the component are variables of main:
// they become the module's formal parameters.
void t2h_convert_inputs_into_formal_params(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr module) {
  MarvoEnv_ptr env = t2h_env(self);
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(comp, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_PARAMETERS);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    // The array is moved as a whole under its own name, so its elements need no step of their own.
    if (TeldComponent_is_symbol_array_var_element(comp, sym)) continue;
    if (!TeldComponent_is_input_symbol(comp, sym) && !TeldComponent_is_symbol_parameter(comp, sym)) continue;
    node_ptr name = t2h_clean(env, sym);
    // An implementation that does not declare an input as a variable is
    // the user's model at fault, not the tool.
    if (!t2h_take_variable(env, module, name)) {
      Teld_warning_or_error_message(env, false,
                                    "Error: the input %N of component %N is not a variable of its "
                                    "implementation\n",
                                    name, TeldComponent_get_name(comp));
    }
  }
}

// An implementation of a sub-component of an asynchronous composite may
// declare the stuttering bookkeeping (stutter as a parameter or an input,
// state and end as defines or parameters) or leave it out, as under a
// synchronous parent; the rewriting of the composition declares it in the
// module, and what the file declared of it is taken out first.
void t2h_drop_bookkeeping(MarvoEnv_ptr env, TeldComponent_ptr comp, HrcNode_ptr module) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  // A component that does not declare the stutter symbol takes no part in an asynchronous
  // composition. Its implementation may use names such as state or end for its own purposes, and
  // they are left in place.
  if (!SymbTable_is_symbol_declared(st, TeldComponent_get_stutter_var_resolved(comp))) return;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto bookkeeping = [&](node_ptr name) { return name != Nil && TeldComponent_is_async_symbol(comp, name); };
  Olist_ptr formals = Olist_create();
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(module))) {
    if (!bookkeeping(car(e))) Olist_append(formals, NodeMgr_cons(nodes, car(e), cdr(e)));
  }
  HrcNode_replace_formal_parameters(module, formals);
  Olist_ptr defines = Olist_create();
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_defines_iter(module))) {
    if (!bookkeeping(car(e))) Olist_append(defines, NodeMgr_cons(nodes, car(e), cdr(e)));
  }
  HrcNode_replace_defines(module, defines);
  // The two lists above covered formals and defines. This takes out the same names where the file
  // declared them as variables.
  for (const char* name : {"stutter", "state", "end"}) t2h_remove_declaration(env, module, t2h_atom(env, name));
}

// The implementation module of comp out of the file's hierarchy, whose
// main is taken apart.
HrcNode_ptr teld2hrc_extract_from_environment(Teld2Hrc_ptr self, TeldComponent_ptr comp, HrcNode_ptr main) {
  MarvoEnv_ptr env = t2h_env(self);
  // In the old layout main is the implementation, so it is renamed to the component and returned.
  // In the new one it is the first child of main.
  if (t2h_old_format(env)) {
    HrcNode_set_name(main, t2h_clean(env, TeldComponent_get_name(comp)));
    if (!t2h_hybrid(env)) t2h_drop_bookkeeping(env, comp, main);
    return main;
  }
  std::vector<HrcNode_ptr> children = t2h_children(main);
  // Needs main to have at least one child. The module must be unlinked before main is destroyed,
  // since the recursive destruction would otherwise free it as well.
  HrcNode_ptr module = children.front();
  HrcNode_unlink_nodes(main, module);
  HrcNode_destroy_recur(main);
  // The leaf becomes a module inside the architecture, not a process of
  // the network: its events are not declared there.
  if (t2h_hybrid(env)) {
    BrelanHrcNode_set_event_var(BRELAN_HRC_NODE(module), Nil);
  } else {
    t2h_drop_bookkeeping(env, comp, module);
  }
  return module;
}

// Puts "input_file" back and quits the flattener it started, on every way
// out of reading an implementation.
class ImplementationReadScope {
 public:
  ImplementationReadScope(MarvoEnv_ptr env, const char* file) : env_(env), input_(t2h_global_opts(env), file) {
    // Remembers whether the flattener was running before this file was read. The destructor stops
    // it only if it was not, so that a caller who had it running finds it running afterwards.
    flattener_was_up_ =
        MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) && MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED);
  }
  // The name goes back last, after the member guard's turn.
  ~ImplementationReadScope() {
    // The flat hierarchy goes before the flattener that produced it is stopped.
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    if (!flattener_was_up_) CompileFlatten_quit_flattener(env_);
  }
  ImplementationReadScope(const ImplementationReadScope&) = delete;
  ImplementationReadScope& operator=(const ImplementationReadScope&) = delete;
  FlatHierarchy_ptr fh = nullptr;

 private:
  MarvoEnv_ptr env_;
  ParserInputFileGuard input_;  // "input_file" names the implementation
  bool flattener_was_up_ = false;
};

// Reads an implementation file into a module that can stand in for the interface module of comp.
// The steps are parse, flatten, check against the component, cut the module out of main and adapt
// its inputs. The module refers to a symbol table made here, which the translator keeps.
HrcNode_ptr teld2hrc_duz2hrc(Teld2Hrc_ptr self, TeldComponent_ptr comp, const char* file) {
  MarvoEnv_ptr env = t2h_env(self);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  HrcNode_ptr module = nullptr;
  bool done = false;
  {
    ImplementationReadScope scope(env, file);
    marvo_yylineno = 0;
    teld::Owned<HrcNode_destroy_recur> main;
    // A failure inside is caught so that the scope can first restore the environment. The error is
    // raised again below, after the scope has ended.
    done = ErrorMgr_protect(errors, [&] {
      if (Parser_ReadDUZFromFile(env, file) != 0) ErrorMgr_marvo_exit(errors, 1);
      CompileFlatten_init_flattener(env);
      main.reset(t2h_new_node(env));
      SymbTable_ptr st = TeldSymbTable_create(env);
      // Registered as soon as it exists, so the table is released with the translator even if one
      // of the next steps fails.
      self->tableau_tables.push_back(st);
      SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
      SymbTable_layer_add_to_class(st, "model", "Model Class");
      scope.fh = Compile_FlattenHierarchy(env, st, layer, t2h_atom(env, "main"), Nil, Nil, true, false, main.get());
      // The check needs main whole, so it runs before the next line takes main apart and hands
      // over its ownership.
      TeldComponent_check_implementation_compatibility(comp, main.get());
      module = teld2hrc_extract_from_environment(self, comp, main.release());
      // The two layouts need different repairs. In the old one the inputs are variables of main
      // and become formal parameters. In the new one the module has its formals already, but its
      // symbols are known only with the instance in front.
      if (t2h_old_format(env)) {
        t2h_convert_inputs_into_formal_params(self, comp, module);
      } else {
        t2h_declare_without_instance(env, st, layer);
      }
      HrcNode_set_symbol_table(module, st);
    });
  }
  if (!done) {
    // Non-null only when the failure came after the module had been cut out of main. Before that
    // point main is still owned by its holder and is freed there.
    if (module != nullptr) HrcNode_destroy_recur(module);
    ErrorMgr_marvo_exit(errors, 1);
  }
  return module;
}

// Takes back what compiling an implementation declared in the
// environment's table, on every way out: the module keeps its own
// declarations, and the next file (or the next command) declares the same
// names again.
struct HybridDeclarationsTakenBack {
  BrelanDeclarationsHeld held;
  ~HybridDeclarationsTakenBack() { held.restore(); }
};

HrcNode_ptr teld2hrc_pexa2hrc(Teld2Hrc_ptr self, TeldComponent_ptr comp, const char* file) {
  MarvoEnv_ptr env = t2h_env(self);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // A status of its own: every implementation file is read afresh,
  // whatever the environment has read before.
  teld::Owned<BrelanCompileStruct_destroy> status(BrelanCompileStruct_create());
  HrcNode_ptr module = nullptr;
  bool done = false;
  {
    // Removes the parse tree from the environment at the end of the block. The objects of the
    // block go in reverse order of declaration: first the compiler, which was given the tree, then
    // the declarations it made, then the read scope, and the tree last. Moving one of these
    // declarations changes that order.
    struct TreeDropped {
      MarvoEnv_ptr env;
      ~TreeDropped() {
        if (MarvoEnv_has_value(env, ENV_BRELAN_PARSE_TREE)) MarvoEnv_remove_value(env, ENV_BRELAN_PARSE_TREE);
      }
    } dropped{env};
    ImplementationReadScope scope(env, file);
    if (BrelanParseFile(env, status.get(), file) != 0) ErrorMgr_marvo_exit(errors, 1);
    HybridDeclarationsTakenBack declarations{BrelanDeclarationsHeld(env)};
    // An implementation is a hybrid model: flows and continuous variables
    // are its own to declare.
    teld::Owned<BrelanCompiler_destroy> compiler(
        BrelanCompiler_create(env, false, static_cast<node_ptr>(MarvoEnv_get_value(env, ENV_BRELAN_PARSE_TREE))));
    done = ErrorMgr_protect(errors, [&] {
      BrelanCompiler_construct_hierarchy(compiler.get());
      BrelanCompiler_populate_symbol_table(compiler.get());
      if (!BrelanCompiler_type_check(compiler.get())) ErrorMgr_error_type_system_violation(errors);
      // The compiler keeps its own hierarchy and releases it when destroyed, so the module is cut
      // out of a copy.
      teld::Owned<HrcNode_destroy_recur> main(
          HrcNode_recursive_copy(HRC_NODE(BrelanCompiler_get_hrc_node(compiler.get()))));
      TeldComponent_check_implementation_compatibility(comp, main.get());
      module = teld2hrc_extract_from_environment(self, comp, main.release());
      // Under hybrid time the inputs are turned into formal parameters in both layouts, without
      // asking for the format option.
      t2h_convert_inputs_into_formal_params(self, comp, module);
    });
  }
  if (!done) {
    if (module != nullptr) HrcNode_destroy_recur(module);
    ErrorMgr_marvo_exit(errors, 1);
  }
  return module;
}

// The module of a leaf: read from its implementation file when the table
// names one (each file once), else its interface module.
HrcNode_ptr t2h_leaf_module(Teld2Hrc_ptr self, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = t2h_env(self);
  // Taking the entry out of the table is what makes each file be read once. Later instances of the
  // same component are copied from visited by t2h_teld2hrcnode_rec.
  void* entry = self->component2impl_file != nullptr
                    ? remove_assoc(self->component2impl_file, TeldComponent_get_name(comp))
                    : nullptr;
  if (entry == nullptr) return teld2hrc_component2hrc(self, comp);
  const char* file = UStringMgr_get_string_text(static_cast<string_ptr>(entry));
  t2h_debug(env, "Trying to get component %s", t2h_print(env, TeldComponent_get_name(comp)).c_str());
  if (t2h_hybrid(env)) return teld2hrc_pexa2hrc(self, comp, file);
  return teld2hrc_duz2hrc(self, comp, file);
}

// Prints on the error stream, indented by the depth of the walk.
void t2h_note(MarvoEnv_ptr env, const char* fmt, node_ptr a, node_ptr b = Nil) {
  if (!opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 1)) return;
  auto* streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), fmt, a, b);
}

// Builds the full hierarchy below comp, depth first: each sub-component type is built once, kept
// in visited and copied for each instance, and the composite is wired up afterwards. Leaves come
// from t2h_leaf_module. The caller owns the returned module.
HrcNode_ptr t2h_teld2hrcnode_rec(Teld2Hrc_ptr self, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = t2h_env(self);
  auto* streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr err = StreamMgr_get_error_ostream(streams);
  OStream_inc_indent_size(err);
  teld::Owned<OStream_dec_indent_size> outdent(err);
  t2h_note(env, "Considering component %N\n", TeldComponent_get_name(comp));
  if (TeldComponent_is_leaf(comp)) {
    t2h_note(env, "It is a leaf\n", Nil);
    return t2h_leaf_module(self, comp);
  }
  teld::Owned<HrcNode_destroy_recur> m(teld2hrc_component2hrc(self, comp));
  // The connection tables are shared by all levels of the recursion. That works because a
  // composite fills them only after its children are finished, and each level leaves them empty on
  // return.
  struct TablesCleared {
    Teld2Hrc_ptr self;
    ~TablesCleared() {
      self->formal2actual.clear();
      self->array2arraydefine.clear();
    }
  } cleared{self};
  Olist_ptr subs = TeldComponent_get_sub_list(comp);
  for (Oiter it = Olist_first(subs); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto sub = static_cast<node_ptr>(Oiter_element(it));
    TeldComponent_ptr type = TeldSpec_get_component(self->spec, cdr(sub));
    if (type == nullptr) ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), cdr(sub), "Error: component not defined: ");
    t2h_note(env, "Considering subcomponent instance %N of type %N\n", car(sub), cdr(sub));
    auto found = self->visited.find(type);
    HrcNode_ptr built = nullptr;
    if (found != self->visited.end()) {
      t2h_note(env, "It is already visited, get it and copy it\n", Nil);
      built = found->second;
    } else {
      t2h_note(env, "It is new\n", Nil);
      built = t2h_teld2hrcnode_rec(self, type);
      // From here on visited owns the module, and the line below links a recursive copy of it,
      // children included.
      self->visited.emplace(type, built);
    }
    HrcNode_ptr child = HrcNode_recursive_copy(built);
    HrcNode_set_instance_name(child, t2h_clean(env, car(sub)));
    HrcNode_link_nodes(m.get(), child);
  }
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 3)) {
    Logger_ptr logger = TeldEnv_get_logger(env);
    Logger_log(logger, "%s: ", "t2h_teld2hrcnode_rec");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Instantiang %N and its children\n",
                TeldComponent_get_name(comp));
  }
  t2h_process_behaviour(self, comp, m.get());
  t2h_process_connections(self, comp, m.get());
  node_ptr constraint = TeldComponent_get_constraint(comp);
  // The component's constraint becomes a tableau of its own, next to the one for temporal
  // connections. A missing or trivially true constraint would only add variables, so it is
  // skipped.
  if (constraint != Nil && node_get_type(constraint) != TRUE) teld2hrc_formula2duz(self, comp, m.get(), constraint);
  return m.release();
}

// The chosen component's inputs declared in a main that passes them to
// the implementation and exposes its outputs.
HrcNode_ptr teld2hrc_embed_into_enviroment(Teld2Hrc_ptr self, HrcNode_ptr module) {
  MarvoEnv_ptr env = t2h_env(self);
  TeldComponent_ptr comp = t2h_chosen(self);
  // Hybrid models and the old layout use the simpler closing, where the inputs become variables of
  // the module itself and no values are passed in.
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID || t2h_old_format(env)) {
    return teld2hrc_embed_into_empty_env(self, module, comp);
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  HrcNode_ptr top = HrcNode_create(env);
  HrcNode_set_name(top, t2h_atom(env, "main"));
  node_ptr instance = HrcNode_get_name(module);
  HrcNode_set_instance_name(module, instance);
  HrcNode_link_nodes(top, module);
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(
      comp, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS | TELD_ITER_DEFINES);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    node_ptr name = t2h_clean(env, sym);
    // The stuttering bookkeeping an asynchronous parent gives its
    // sub-components is not the implementation's to declare, nor is a
    // define over time.
    if (TeldComponent_is_async_symbol(comp, sym)) continue;
    if (TeldComponent_is_formula_define(comp, sym)) continue;
    if (TeldComponent_is_symbol_define(comp, sym)) {
      HrcNode_add_define(
          top, NodeMgr_cons(nodes, name,
                            TeldNode_remove_nil_context_from_expr(env, TeldComponent_get_define_body(comp, sym))));
      continue;
    }
    if (TeldComponent_is_symbol_array_var_element(comp, sym)) continue;
    if (TeldComponent_is_input_symbol(comp, sym) || TeldComponent_is_symbol_parameter(comp, sym)) {
      node_ptr type = TeldComponent_get_symbol_node_type(comp, sym);
      // The dumper writes the values of an enumeration in reverse.
      if (type != Nil && node_get_type(type) == SCALAR) type = t2h_find(env, SCALAR, reverse_ns(nodes, car(type)), Nil);
      node_ptr decl = NodeMgr_cons(nodes, name, type);
      if (TeldEvent_is_symbol_event(comp, sym)) {
        t2h_declare_event(self, top, name);
      } else {
        const int kind = t2h_local_kind(comp, t2h_resolve(comp, sym));
        if (kind == 0) {
          // The module is already linked below top, so this releases both before the error is
          // raised.
          HrcNode_destroy_recur(top);
          ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), name, "Error: port or parameter of unsupported kind: ");
        }
        // An input of class IVAR is declared as a state variable of main. Frozen variables and
        // functions keep their kind.
        t2h_declare(top, kind == IVAR ? VAR : kind, decl);
      }
      // The variable in main has the same name as the port it feeds. Actuals are added in
      // interface order, which has to agree with the order of the module's formal parameters.
      HrcNode_add_actual_parameter(module, NodeMgr_cons(nodes, name, Nil));
    } else {
      // An output x is visible in main as x := inst.x, so formulas can name it there without the
      // instance.
      HrcNode_add_define(top, NodeMgr_cons(nodes, name, t2h_find(env, DOT, instance, name)));
    }
  }
  return top;
}

void t2h_forget_visited(Teld2Hrc_ptr self) {
  // The modules here were only ever copied, never linked into a hierarchy, so destroying them does
  // not touch a result.
  for (auto& [type, module] : self->visited) HrcNode_destroy_recur(module);
  self->visited.clear();
}

void t2h_drop_tables(HrcNode_ptr node) {
  HrcNode_set_symbol_table(node, nullptr);
  for (HrcNode_ptr child : t2h_children(node)) t2h_drop_tables(child);
}

// Keeps top as the result and returns a copy; the copy names no symbol
// table, which stays the translator's.
HrcNode_ptr t2h_keep(Teld2Hrc_ptr self, HrcNode_ptr top) {
  // The result of the previous build goes first. The kept hierarchy still refers to the
  // translator's tables, while the copy has those references cleared and may outlive the
  // translator.
  if (self->result != nullptr) HrcNode_destroy_recur(self->result);
  self->result = top;
  HrcNode_ptr copy = HrcNode_recursive_copy(top);
  t2h_drop_tables(copy);
  return copy;
}

void teld2hrc_finalize(Object_ptr object, void*) {
  Teld2Hrc_ptr self = TELD2HRC(object);
  t2h_forget_visited(self);
  // Destroyed before the tables, because its modules may still refer to them.
  if (self->result != nullptr) HrcNode_destroy_recur(self->result);
  for (SymbTable_ptr st : self->tableau_tables) SymbTable_destroy(st);
  if (self->component2impl_file != nullptr) free_assoc(self->component2impl_file);
  object_deinit(OBJECT(self));
  delete self;
}

}  // namespace

Teld2Hrc_ptr Teld2Hrc_create(TeldSpec_ptr spec, node_ptr name) {
  auto self = new Teld2Hrc_TAG();
  object_init(OBJECT(self));
  OBJECT(self)->finalize = teld2hrc_finalize;
  self->spec = spec;
  // Without a name the translator works on the system component. If there is none either, the name
  // stays Nil and the first build reports the error.
  if (name == Nil) {
    TeldComponent_ptr system = TeldSpec_get_system(spec);
    name = system != nullptr ? TeldComponent_get_name(system) : Nil;
  }
  self->component_name = name;
  self->result = nullptr;
  self->process_contracts = false;
  self->process_norm_guarantee = false;
  return self;
}

void Teld2Hrc_destroy(Teld2Hrc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void Teld2Hrc_set_process_contracts(Teld2Hrc_ptr self) { self->process_contracts = true; }
void Teld2Hrc_unset_process_contracts(Teld2Hrc_ptr self) { self->process_contracts = false; }
bool Teld2Hrc_is_process_contracts(Teld2Hrc_ptr self) { return self->process_contracts; }
void Teld2Hrc_set_process_norm_guarantee(Teld2Hrc_ptr self) { self->process_norm_guarantee = true; }

HrcNode_ptr Teld2Hrc_build_interface_problem_hrc(Teld2Hrc_ptr self) {
  teld2hrc_check_prerequisites(self);
  TeldComponent_ptr comp = t2h_chosen(self);
  HrcNode_ptr module = teld2hrc_component2hrc(self, comp);
  return t2h_keep(self, teld2hrc_embed_into_empty_env(self, module, comp));
}

HrcNode_ptr Teld2Hrc_build_refinement_problem_hrc(Teld2Hrc_ptr self) {
  teld2hrc_check_prerequisites(self);
  // The holder does not own the translator. It runs t2h_forget_visited on it when the function is
  // left, so that the next build does not find modules from this one.
  teld::Owned<t2h_forget_visited> forgotten(self);
  return t2h_keep(self, teld2hrc_build_refinement_problem_hrc(self, t2h_chosen(self)));
}

void Teld2Hrc_set_component2impl_file(Teld2Hrc_ptr self, hash_ptr table) {
  // The translator owns the table it is given and frees the previous one. Setting the same table
  // again must not free it, hence the second test. Builds take entries out of it, so it has to be
  // set anew before files are to be read again.
  if (self->component2impl_file != nullptr && self->component2impl_file != table) {
    free_assoc(self->component2impl_file);
  }
  self->component2impl_file = table;
}

hash_ptr Teld2Hrc_get_component2impl_file(Teld2Hrc_ptr self) { return self->component2impl_file; }

// Builds the implementation hierarchy and keeps it as the result, returning a copy that the caller
// owns. For a leaf this is its interface module and no file is read. Otherwise the walk starts at
// the system component, with implementation files in place of leaves where the table names them.
HrcNode_ptr Teld2Hrc_do(Teld2Hrc_ptr self) {
  teld2hrc_check_prerequisites(self);
  struct TemplatesScope {
    Teld2Hrc_ptr t;
    ~TemplatesScope() { t->templates = false; }
  } templates{self};
  self->templates = true;
  teld::Owned<t2h_forget_visited> forgotten(self);
  TeldComponent_ptr chosen = t2h_chosen(self);
  HrcNode_ptr top = nullptr;
  if (TeldComponent_is_leaf(chosen)) {
    top = teld2hrc_component2hrc(self, chosen);
  } else {
    top = t2h_teld2hrcnode_rec(self, TeldSpec_get_system(self->spec));
  }
  // The interleaving of an asynchronous composite is the composition's: a
  // leaf's own module (its template) moves at each of its steps, as under a
  // synchronous parent.
  if (!TeldComponent_is_leaf(chosen) && TeldAsyncDUZ_is_spec_async(self->spec)) {
    // Holds the hierarchy while the rewriting runs, so that it is released if the rewriting does
    // not come back. After success ownership returns to top.
    teld::Owned<HrcNode_destroy_recur> dropped(top);
    TeldAsyncDUZ_apply(self->spec, top, self->process_contracts, true);
    dropped.release();
  }
  // Here the kept hierarchy itself loses its table references, and the copies made from it have
  // none either. t2h_keep clears them in the copy alone.
  t2h_drop_tables(top);
  if (self->result != nullptr) HrcNode_destroy_recur(self->result);
  self->result = top;
  return HrcNode_recursive_copy(top);
}

HrcNode_ptr Teld2Hrc_get_hrc_node(Teld2Hrc_ptr self) {
  MarvoEnv_ptr env = t2h_env(self);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  bool passed = false;
  {
    BoolOptionScope held(MarvoEnv_get_opts_handler(env), TELD_OPT_MAKE_WARNINGS_ERRORS);
    OptsHandler_set_bool_option_value(MarvoEnv_get_opts_handler(env), TELD_OPT_MAKE_WARNINGS_ERRORS, true);
    passed = ErrorMgr_protect(errors, [&] {
      TeldSyntacticCheck_connection_direction(self->spec);
      // The further connection check is made for the old layout only. Unlike
      // teld2hrc_check_prerequisites, this block looks at no stored outcome and records none, so
      // it runs at each call.
      if (t2h_old_format(env)) TeldSyntacticCheck_connection(self->spec);
    });
  }
  if (!passed) {
    auto* streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_error(streams,
                          "the computation of the implementation(s) cannot be performed until the warnings are "
                          "resolved\n");
    ErrorMgr_marvo_exit(errors, 1);
  }
  // Only the side effect is wanted, the hierarchy kept in result, so the returned copy is dropped
  // at once.
  HrcNode_destroy_recur(Teld2Hrc_do(self));
  // Embedding changes the module it is given and links it below a new main. A copy is passed so
  // that result stays as built and can be embedded again by Teld2Hrc_dump.
  HrcNode_ptr embedded = teld2hrc_embed_into_enviroment(self, HrcNode_recursive_copy(self->result));
  return embedded;
}

namespace {

// A model writer over the caller's file: destroyed on every way out without
// closing the file, which the caller closes to learn whether it was written.
struct DumperHeld {
  HrcDumper_ptr dumper;
  explicit DumperHeld(HrcDumper_ptr d) : dumper(d) { HrcDumper_leave_file_open(dumper); }
  ~DumperHeld() { HrcDumper_destroy(dumper); }
  DumperHeld(const DumperHeld&) = delete;
  DumperHeld& operator=(const DumperHeld&) = delete;
};

}  // namespace

int Teld2Hrc_dump(Teld2Hrc_ptr self, std::FILE* file) {
  // Returns 1 when nothing has been built yet and 0 once the model was handed to the writer. The 0
  // does not tell whether the text reached the file, which the caller learns on closing it.
  if (self->result == nullptr) return 1;
  MarvoEnv_ptr env = t2h_env(self);
  const TeldModelTextScope model_text(env);
  HrcNode_ptr top = teld2hrc_embed_into_enviroment(self, HrcNode_recursive_copy(self->result));
  teld::Owned<HrcNode_destroy_recur> dropped(top);
  switch (TeldTimeDomain_get_time_domain(env)) {
    case TELD_TIME_DISCRETE: {
      HrcDumper_ptr dumper = HRC_DUMPER(TavoxHrcDumperDuz_create(env, file));
      // Ends with the case block, before the hierarchy held by dropped is freed, so the writer
      // never outlives the model it writes.
      const DumperHeld dumper_held(dumper);
      HrcDumper_enable_indentation(dumper, true);
      Hrc_DumpModel(top, dumper);
      break;
    }
    case TELD_TIME_HYBRID: {
      HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperPexa_create(env, file));
      const DumperHeld dumper_held(dumper);
      HrcDumper_enable_indentation(dumper, true);
      BrelanHrc_DumpModel(BRELAN_HRC_NODE(top), dumper);
      break;
    }
    case TELD_TIME_TIMED: {
      // With the time-domain annotation, the clocks and the URGENT sections.
      HrcDumper_ptr dumper = HRC_DUMPER(TimedHrcDumperDuz_create(env, file));
      const DumperHeld dumper_held(dumper);
      HrcDumper_enable_indentation(dumper, true);
      Hrc_DumpModel(top, dumper);
      break;
    }
    default:
      error_unreachable_code();
  }
  return 0;
}

FlatHierarchy_ptr Teld2Hrc_flatten_problem(TeldSpec_ptr spec, TeldComponent_ptr comp, Teld2HrcProblemBuilder build) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // Holds everything made on the way and frees what is still set, on failure as on success. The
  // flattener goes first, ahead of the hierarchy and the table it was given, and the flat
  // hierarchy goes before its symbol table.
  struct Made {
    Teld2Hrc_ptr translator = nullptr;
    HrcNode_ptr root = nullptr;
    SymbTable_ptr st = nullptr;
    HrcFlattener_ptr flattener = nullptr;
    FlatHierarchy_ptr fh = nullptr;
    ~Made() {
      if (flattener != nullptr) HrcFlattener_destroy(flattener);
      if (root != nullptr) HrcNode_destroy_recur(root);
      if (translator != nullptr) Teld2Hrc_destroy(translator);
      if (fh != nullptr) FlatHierarchy_destroy(fh);
      if (st != nullptr) TeldSymbTable_destroy(st);
    }
  } made;
  made.translator = Teld2Hrc_create(spec, TeldComponent_get_name(comp));
  made.root = build(made.translator);
  made.st = TeldSymbTable_create(env);
  made.flattener = HrcFlattener_create(env, made.root, made.st, nullptr);
  HrcFlattener_flatten_hierarchy(made.flattener);
  made.fh = HrcFlattener_get_flat_hierarchy(made.flattener);
  FlatHierarchy_ptr result = made.fh;
  // Clearing these two keeps the destructor from freeing what is handed out. The caller gets the
  // flat hierarchy, reaches the table through it, and has to destroy both.
  made.fh = nullptr;
  made.st = nullptr;
  return result;
}

node_ptr Teld2Hrc_component_context(TeldSpec_ptr spec, TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto* opts = MarvoEnv_get_opts_handler(env);
  // In the old layout the component is main itself, so its symbols have no context. In the new one
  // they live below the instance in main, and the context is that instance under an empty head.
  if (OptsHandler_get_bool_option_value(opts, TELD_OPT_OLD_DUZ_FORMAT)) return Nil;
  node_ptr instance = TeldImplementation_get_module_instance_name(spec, comp);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil, TeldNode_remove_nil_context_from_expr(env, instance));
}

FlatHierarchy_ptr TeldSpec_build_flat_hierarchy(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f) {
  NodeMgr_ptr nodes = node_env_node_mgr(TeldSpec_get_environment(spec));
  FlatHierarchy_ptr fh = Teld2Hrc_flatten_problem(spec, comp, Teld2Hrc_build_refinement_problem_hrc);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  // The hierarchy and its table are the caller's once the formula is in.
  struct Held {
    FlatHierarchy_ptr fh;
    SymbTable_ptr st;
    ~Held() {
      if (fh != nullptr) FlatHierarchy_destroy(fh);
      if (st != nullptr) TeldSymbTable_destroy(st);
    }
  } held{fh, st};
  // The formula names symbols as the component does, and the context puts them below the
  // component's instance in the flattened model.
  node_ptr flat = Compile_FlattenSexp(st, f, Teld2Hrc_component_context(spec, comp));
  FlatHierarchy_set_ltlspec(fh, NodeMgr_cons(nodes, NodeMgr_find_node(nodes, LTLSPEC, flat, Nil), Nil));
  // Nothing after this point can fail, so the guard gives up both objects and the caller takes
  // them over.
  held.fh = nullptr;
  held.st = nullptr;
  return fh;
}
