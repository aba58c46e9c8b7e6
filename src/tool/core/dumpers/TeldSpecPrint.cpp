// Writing a specification back as QCT text, its summary, and the rewrite of
// the system that splits every guarantee into its conjuncts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent_private.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// The text is looked up in the string manager before the node is, so that asking for a symbol by
// its plain name, as TeldComponent_print does with "stutter", goes through the shared managers
// instead of building a private node.
node_ptr sp_atom(MarvoEnv_ptr env, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

// A variable's type: events by their own printer, variable arrays by their
// size (the upper bound plus one) and element type.
void sp_print_type(MasterPrinter_ptr wff, SymbType_ptr type, bool event, std::FILE* file) {
  // The caller's flag decides here, not the type itself, so the test has to come before the array
  // and plain cases. The recursive call for array elements passes false, which means an element
  // type is not printed by the event printer.
  if (event) {
    TeldEvent_print_type(type, nullptr, file);
  } else if (SymbType_is_array(type)) {
    // An upper bound of 3 gives "array(4) of " followed by the element type. Nested arrays repeat
    // the prefix: bounds 1 and 2 print "array(2) of array(3) of " and then the innermost type.
    std::fprintf(file, "array(%d) of ", SymbType_get_array_upper_bound(type) + 1);
    sp_print_type(wff, SymbType_get_array_subtype(type), false, file);
  } else {
    SymbType_print(type, wff, file);
  }
}

// Writes the part of a declaration that ports, parameters and state variables share, "<name>:
// <type>;", after the caller has put its own keyword on the line.
void sp_print_var(TeldComponent_ptr self, MasterPrinter_ptr wff, node_ptr sym, std::FILE* file) {
  bool noncontinuous = false;
  SymbType_ptr type = TeldComponent_get_symbol_type(self, sym, &noncontinuous);
  print_node(wff, file, sym);
  std::fprintf(file, ": ");
  if (type != nullptr) sp_print_type(wff, type, TeldEvent_is_symbol_event(self, sym), file);
  // Either source is enough: the flag set by the type lookup above or the component's own answer
  // for the symbol. The word is written once even when both agree.
  if (noncontinuous || TeldComponent_is_symbol_noncontinuous(self, sym)) std::fprintf(file, " noncontinuous");
  std::fprintf(file, ";\n");
}

// Runs fn on the symbols picked by two bit masks, layers and kinds, so kinds can be combined with
// "|". A return inside fn only moves on to the next symbol, and the iterator is still destroyed
// afterwards.
template <typename Fn>
void sp_each_symbol(TeldComponent_ptr self, unsigned layers, unsigned kinds, Fn fn) {
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(self, layers, kinds);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) fn(TeldCompSymbIter_element(it));
  TeldCompSymbIter_destroy(it);
}

// A null list counts as an empty one, so callers need no check of their own. Elements arrive as
// untyped pointers, and fn must cast them to what that particular list holds.
template <typename Fn>
void sp_each(Olist_ptr list, Fn fn) {
  if (list == nullptr) return;
  Oiter it;
  OLIST_FOREACH(list, it) fn(Oiter_element(it));
}

// The separator goes before each member but the first, so three members print as "a, b, c" with no
// trailing comma, and an empty set prints nothing.
void sp_print_set(MasterPrinter_ptr wff, Set_t set, std::FILE* file) {
  Set_Iterator_t it;
  bool first = true;
  SET_FOREACH(set, it) {
    if (!first) std::fprintf(file, ", ");
    first = false;
    print_node(wff, file, static_cast<node_ptr>(Set_GetMember(set, it)));
  }
}

// Each expression is written under its own keyword line, so two INIT expressions give two INIT
// sections. Nil and a plain TRUE are dropped because they constrain nothing.
void sp_print_exprs(MasterPrinter_ptr wff, Oiter it, const char* keyword, std::FILE* file) {
  for (; !Oiter_is_end(it); it = Oiter_next(it)) {
    auto e = static_cast<node_ptr>(Oiter_element(it));
    if (e == Nil || node_get_type(e) == TRUE) continue;
    std::fprintf(file, "%s\n", keyword);
    print_node(wff, file, e);
    std::fprintf(file, "\n");
  }
}

// An assertion is kept as LTLSPEC over (name := formula).
void sp_print_assertion(MasterPrinter_ptr wff, node_ptr assertion, std::FILE* file) {
  node_ptr def = car(assertion);
  std::fprintf(file, "ASSERTION NAME ");
  print_node(wff, file, car(def));
  std::fprintf(file, " := ");
  print_node(wff, file, cdr(def));
  std::fprintf(file, ";\n");
}

// The table walk hands its callback a single pointer, so the things needed for printing travel
// together in this struct.
struct ValidationProps {
  MarvoEnv_ptr env;
  MasterPrinter_ptr wff;
  std::FILE* file;
};

// Skips the properties that belong to the architecture context. Returning ST_CONTINUE in either
// case keeps the walk going to the next entry.
assoc_retval sp_print_validation_prop(void*, void* value, void* arg) {
  auto* out = static_cast<ValidationProps*>(arg);
  auto prop = static_cast<TeldValidationProp_ptr>(value);
  if (!TeldValidationProp_is_arch_context_property(out->env, prop)) TeldValidationProp_print(out->env, prop, out->file);
  return ST_CONTINUE;
}

// Tells whether f still mentions a variable that has no architecture parameter value. With p set
// and q unset, "p < q" is open; once both are set it is not. A formula without variables is not
// open either.
bool sp_parameter_assumption_open(TeldComponent_ptr self, node_ptr f) {
  Set_t vars = Teld_get_vars_in_formula(self, f);
  bool open = false;
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    if (TeldComponent_get_arch_parameter_value(self, static_cast<node_ptr>(Set_GetMember(vars, it))) == Nil)
      open = true;
  }
  // The set of variables belongs to this function and is released once the answer is known.
  Set_ReleaseSet(vars);
  return open;
}

}  // namespace

// Writes only a component's body; the "COMPONENT" line comes from TeldSpec_print. The interface
// section goes out before the refinement section, and parametric declarations are written only
// while they have not been instantiated.
void TeldComponent_print(TeldComponent_ptr self, std::FILE* file) {
  MarvoEnv_ptr env = TeldComponent_get_environment(self);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);

  std::fprintf(file, "INTERFACE\n");
  sp_each_symbol(self, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS, [&](node_ptr sym) {
    // Elements of a variable array are symbols of their own, but the array's declaration, with its
    // size and element type, already covers them. Writing them too would declare them twice. The
    // same filter is applied to parameters and state variables below.
    if (TeldComponent_is_stutter_var(self, sym) || TeldComponent_is_symbol_array_var_element(self, sym)) return;
    TeldComponent_print_direction(self, sym, file);
    std::fprintf(file, " PORT ");
    sp_print_var(self, wff, sym, file);
  });
  sp_each(self->param_ports, [&](void* p) {
    auto decl = static_cast<node_ptr>(p);
    if (TeldComponent_is_param_port_instantiated(self, decl)) return;
    print_node(wff, file, decl);
    std::fprintf(file, ";\n");
  });
  sp_each_symbol(self, TELD_ITER_INTERFACE, TELD_ITER_PARAMETERS, [&](node_ptr sym) {
    if (TeldComponent_is_symbol_array_var_element(self, sym)) return;
    // A parameter that has received a value is no longer declared. This goes together with the
    // parameter assumptions below, which are left out once their variables have values: keeping
    // one without the other would leave an assumption over undeclared names.
    if (TeldComponent_get_arch_parameter_value(self, sym) != Nil) return;
    std::fprintf(file, "PARAMETER ");
    sp_print_var(self, wff, sym, file);
  });
  // The bookkeeping defines of asynchronous composition ("state", "end")
  // come with the stutter port, which is not written either: the reader
  // declares them again.
  const bool bookkeeping = TeldComponent_is_symbol_declared(self, sp_atom(env, "stutter"));
  // The filter depends on the stutter port: in a component that does not declare it, a define that
  // happens to carry one of the bookkeeping names is written like any other.
  sp_each_symbol(self, TELD_ITER_INTERFACE, TELD_ITER_DEFINES, [&](node_ptr sym) {
    if (bookkeeping && TeldComponent_is_async_symbol(self, sym)) return;
    std::fprintf(file, "DEFINE ");
    print_node(wff, file, sym);
    std::fprintf(file, ":= ");
    print_node(wff, file, TeldComponent_get_define_body(self, sym));
    std::fprintf(file, ";\n");
  });
  // A timer is a pair, its name on the left and the expression to go inside the parentheses on the
  // right. Delays, subcomponents and connections are kept as the same kind of pair.
  sp_each(self->timers, [&](void* p) {
    auto decl = static_cast<node_ptr>(p);
    std::fprintf(file, "TIMER ");
    print_node(wff, file, car(decl));
    std::fprintf(file, ": time elapsed since (");
    print_node(wff, file, cdr(decl));
    std::fprintf(file, ");\n");
  });
  sp_each(self->delays, [&](void* p) {
    auto decl = static_cast<node_ptr>(p);
    std::fprintf(file, "DELAY ");
    print_node(wff, file, car(decl));
    std::fprintf(file, ": delay between (");
    print_node(wff, file, cdr(decl));
    std::fprintf(file, ");\n");
  });
  std::fprintf(file, "\n");
  sp_each(self->parameter_assumptions, [&](void* p) {
    auto f = static_cast<node_ptr>(p);
    if (!sp_parameter_assumption_open(self, f)) return;
    std::fprintf(file, "PARAMETER ASSUMPTIONS ");
    print_node(wff, file, f);
    std::fprintf(file, ";\n");
  });
  std::fprintf(file, "\n");
  // Only the contracts themselves are written here. What refines them follows from a second pass
  // over the same list in the refinement section, after the subcomponents have been declared.
  sp_each(self->contracts, [&](void* p) {
    TeldContract_print(static_cast<TeldContract_ptr>(p), file);
    std::fprintf(file, "\n");
  });
  sp_each(self->param_contracts, [&](void* p) {
    auto pc = static_cast<ParamTeldContract_ptr>(p);
    if (!TeldComponent_is_param_contract_instantiated(self, ParamTeldContract_get_id(pc)))
      ParamTeldContract_print(pc, file);
  });
  std::fprintf(file, "\n");
  sp_each(self->interface_assertions, [&](void* p) { sp_print_assertion(wff, static_cast<node_ptr>(p), file); });

  // The keyword shares the line with the section heading, giving "ASYNC REFINEMENT".
  if (self->async) std::fprintf(file, "ASYNC ");
  std::fprintf(file, "REFINEMENT\n");
  // State variables are listed only for a component with a behaviour. The same test guards the
  // INIT, TRANS and similar sections at the end, where the behaviour is read directly.
  if (TeldComponent_has_behaviour(self)) {
    sp_each_symbol(self, TELD_ITER_REFINEMENT, TELD_ITER_STATE_VARS, [&](node_ptr sym) {
      if (TeldComponent_is_symbol_array_var_element(self, sym)) return;
      std::fprintf(file, "VAR ");
      sp_print_var(self, wff, sym, file);
    });
  }
  sp_each_symbol(self, TELD_ITER_REFINEMENT, TELD_ITER_DEFINES, [&](node_ptr sym) {
    std::fprintf(file, "DEFINE ");
    print_node(wff, file, sym);
    std::fprintf(file, ":= ");
    print_node(wff, file, TeldComponent_get_define_body(self, sym));
    std::fprintf(file, ";\n");
  });
  sp_each(self->subs, [&](void* p) {
    auto sub = static_cast<node_ptr>(p);
    std::fprintf(file, "SUB ");
    print_node(wff, file, car(sub));
    std::fprintf(file, ": ");
    print_node(wff, file, cdr(sub));
    std::fprintf(file, ";\n");
  });
  sp_each(self->param_subs, [&](void* p) {
    auto entry = static_cast<node_ptr>(p);
    node_ptr name = TeldComponent_get_param_sub_name(self, entry);
    node_ptr guard = TeldComponent_get_param_subcomp_guard(self, name);
    // Nil means that the entry has no guard and is kept; a guard that is literally FALSE rules the
    // subcomponent out, so its entry is dropped.
    if (guard != Nil && node_get_type(guard) == FALSE) return;
    // An array of subcomponents still counts as parametric until its size is a literal number: an
    // entry of size n is written, one of size 3 is not. For a single subcomponent the component
    // itself is asked.
    bool still_param = TeldComponent_is_subcomponent_array(self, name)
                           ? node_get_type(TeldComponent_get_sub_array_size_node(self, name)) != NUMBER
                           : TeldComponent_is_param_subcomponent(self, name);
    if (!still_param) return;
    print_node(wff, file, entry);
    std::fprintf(file, ";\n");
  });
  sp_each(self->connections, [&](void* p) {
    auto c = static_cast<node_ptr>(p);
    std::fprintf(file, "CONNECTION ");
    print_node(wff, file, car(c));
    std::fprintf(file, " := ");
    print_node(wff, file, cdr(c));
    std::fprintf(file, ";\n");
  });
  sp_each(self->param_connections, [&](void* p) {
    auto pc = static_cast<ParamTeldConnection_ptr>(p);
    if (!TeldComponent_is_param_connection_instantiated(self, pc)) ParamTeldConnection_print(pc, file);
  });
  std::fprintf(file, "\n");
  // A missing or trivially true constraint leaves out the whole section, keyword included.
  if (self->constraint != Nil && node_get_type(self->constraint) != TRUE) {
    std::fprintf(file, "CONSTRAINT\n");
    print_node(wff, file, self->constraint);
    std::fprintf(file, ";\n");
  }
  sp_each(self->refinement_assertions, [&](void* p) { sp_print_assertion(wff, static_cast<node_ptr>(p), file); });
  sp_each(self->contracts, [&](void* p) {
    auto contract = static_cast<TeldContract_ptr>(p);
    // Contracts with no refinement get no line here; they have already appeared in the interface
    // section.
    if (!TeldComponent_is_contract_refined(self, contract)) return;
    std::fprintf(file, "CONTRACT ");
    print_node(wff, file, TeldContract_get_id(contract));
    std::fprintf(file, " REFINEDBY ");
    sp_print_set(wff, TeldComponent_get_contract_refinement(self, contract), file);
    std::fprintf(file, ";\n");
  });
  sp_each(self->param_contracts, [&](void* p) {
    auto pc = static_cast<ParamTeldContract_ptr>(p);
    node_ptr id = ParamTeldContract_get_id(pc);
    // Both conditions count: a parametric contract without a refinement has nothing to state, and
    // an instantiated one is not written in its parametric form, just as in the interface section.
    if (!TeldComponent_is_param_contract_refined(self, id) || TeldComponent_is_param_contract_instantiated(self, id)) {
      return;
    }
    ParamNodes_print_param_contract_head(env, ParamTeldContract_get_header_node(pc), wff, file);
    std::fprintf(file, "\n REFINEDBY ");
    sp_print_set(wff, TeldComponent_get_param_contract_refinement(self, id), file);
    std::fprintf(file, ";\n");
  });
  std::fprintf(file, "\n");
  ValidationProps out{env, wff, file};
  assoc_foreach(self->validation_props, sp_print_validation_prop, &out);
  if (TeldComponent_has_behaviour(self)) {
    HrcNode_ptr h = self->behaviour;
    sp_print_exprs(wff, HrcNode_get_init_exprs_iter(h), "INIT", file);
    sp_print_exprs(wff, HrcNode_get_trans_exprs_iter(h), "TRANS", file);
    sp_print_exprs(wff, HrcNode_get_invar_exprs_iter(h), "INVAR", file);
    sp_print_exprs(wff, HrcNode_get_justice_exprs_iter(h), "FAIRNESS", file);
    // URGENT expressions have a loop of their own because only Nil is skipped here. Passing them
    // to sp_print_exprs would also drop a TRUE condition, which is kept in this section.
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_urgent_exprs_iter(h))) {
      if (e == Nil) continue;
      std::fprintf(file, "URGENT\n");
      print_node(wff, file, e);
      std::fprintf(file, "\n");
    }
  }
}

void TeldSpec_print(TeldSpec_ptr self, std::FILE* file) {
  MarvoEnv_ptr env = TeldSpec_get_environment(self);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  // At most one requirement line is written, the first that holds in the order discrete, hybrid,
  // timed. Reordering the tests could change which one a specification is printed with.
  if (TeldSpec_is_required_discrete_time(self)) {
    std::fprintf(file, "@requires discrete-time\n\n");
  } else if (TeldSpec_is_required_hybrid_time(self)) {
    std::fprintf(file, "@requires hybrid-time\n\n");
  } else if (TeldSpec_is_required_timed(self)) {
    // Without it the text read back would lose the timed domain.
    std::fprintf(file, "@requires timed-domain\n\n");
  }
  TeldComponent_ptr system = TeldSpec_get_system(self);
  // The system component goes first and is marked by the word "system" after its name: a component
  // Top gives "COMPONENT Top system". One already named "system" prints just "COMPONENT system",
  // without the word repeated.
  if (system != nullptr) {
    node_ptr name = TeldComponent_get_name(system);
    std::fprintf(file, "COMPONENT ");
    print_node(wff, file, name);
    char* text = sprint_node(wff, name);
    if (std::strcmp(text, "system") != 0) std::fprintf(file, " system");
    // The printed name is an allocated string used only for the comparison, so it is freed here.
    MMfree(text);
    std::fprintf(file, "\n");
    TeldComponent_print(system, file);
    std::fprintf(file, "\n");
  }
  sp_each(TeldSpec_get_component_list(self), [&](void* p) {
    auto comp = static_cast<TeldComponent_ptr>(p);
    // The system was written above, so it is passed over by pointer comparison. Without a system
    // this skips nothing.
    if (comp == system) return;
    std::fprintf(file, "COMPONENT ");
    print_node(wff, file, TeldComponent_get_name(comp));
    std::fprintf(file, "\n");
    TeldComponent_print(comp, file);
    std::fprintf(file, "\n");
  });
}

// ---- Summary ----------------------------------------------------------------------

namespace {

// Instances, leaves and contract instances of the tree below a component
// type (the type itself included).
struct TreeCounts {
  int instances = 0;
  int leaves = 0;
  int contracts = 0;
};

// Walks instances, not types, so a type used twice is counted twice. Take a type with two
// contracts and two subcomponents, both of a childless type with one contract: the result is 3
// instances, 2 leaves and 2 + 1 + 1 = 4 contracts.
TreeCounts sp_tree_counts(TeldSpec_ptr spec, TeldComponent_ptr comp, int depth) {
  TreeCounts counts;
  counts.instances = 1;
  counts.contracts = Olist_get_size(comp->contracts);
  // A type that (wrongly) contains itself would never end; the depth bound
  // stops a cycle the static checks have not rejected yet.
  if (depth > 1000) return counts;
  bool any_sub = false;
  sp_each(comp->subs, [&](void* p) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(static_cast<node_ptr>(p)));
    // A subcomponent whose type the specification does not know adds nothing. If no subcomponent
    // has a known type, any_sub stays false and the component itself counts as a leaf.
    if (type == nullptr) return;
    any_sub = true;
    TreeCounts below = sp_tree_counts(spec, type, depth + 1);
    counts.instances += below.instances;
    counts.leaves += below.leaves;
    counts.contracts += below.contracts;
  });
  if (!any_sub) counts.leaves = 1;
  return counts;
}

// The tallies add up over several symbol tables, while comp has to be set to the table's owner
// before each walk, because sp_count_var asks it about the symbols.
struct VarCounts {
  int boolean = 0, array = 0, enumerative = 0, twodots = 0, integer = 0, real = 0, continuous = 0, event = 0,
      not_handled = 0;
  TeldComponent_ptr comp = nullptr;
};

assoc_retval sp_count_var(void* key, void* value, void* arg) {
  auto* counts = static_cast<VarCounts*>(arg);
  // Operations sit in the same symbol table as variables and must not be counted as such.
  if (TeldComponent_get_operation(counts->comp, static_cast<node_ptr>(key)) != nullptr) return ST_CONTINUE;
  auto type = static_cast<node_ptr>(value);
  // A Nil type has no node to read a kind from, so 0 is used in its place.
  switch (type == Nil ? 0 : node_get_type(type)) {
    case BOOLEAN:
      ++counts->boolean;
      break;
    case ARRAY:
      ++counts->array;
      break;
    case SCALAR:
      ++counts->enumerative;
      break;
    case TWODOTS:
      ++counts->twodots;
      break;
    case INT:
      ++counts->integer;
      break;
    case REAL:
      ++counts->real;
      break;
    case CONTINUOUS:
      ++counts->continuous;
      break;
    case HRELTL_EVENT_TYPE:
      ++counts->event;
      break;
    // Constants are left out of the tallies altogether; this case keeps them from ending up under
    // "not handled".
    case HRELTL_CONSTANT_TYPE:
      break;
    default:
      ++counts->not_handled;
      break;
  }
  return ST_CONTINUE;
}

// Searches the formula depth first and stops at the first time-until or time-since operator.
bool sp_has_event_clock_op(node_ptr f) {
  if (f == Nil) return false;
  switch (node_get_type(f)) {
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE:
      return true;
    // The search must stop at these kinds. An ATOM, for one, holds a string where other nodes have
    // their left child, as sp_atom shows, and walking into it would treat text as a node. An
    // operator below any of them is not found.
    case ATOM:
    case ARRAY:
    case NEXT:
    case DOT:
    case BIT:
    case NUMBER:
      return false;
    default:
      return sp_has_event_clock_op(car(f)) || sp_has_event_clock_op(cdr(f));
  }
}

}  // namespace

void TeldSpec_print_info(TeldSpec_ptr self) {
  MarvoEnv_ptr env = TeldSpec_get_environment(self);
  auto* streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* out = StreamMgr_get_output_stream(streams);
  TeldComponent_ptr system = TeldSpec_get_system(self);

  // The system is counted here, as the first instance, and its contracts are added separately
  // below; sp_tree_counts is called only for its subcomponents. A system with two childless
  // subcomponents gives 1 + 1 + 1 = 3 instances and 2 leaves.
  int instances = 1, leaves = 0, contract_instances = 0;
  if (system != nullptr) {
    contract_instances = Olist_get_size(system->contracts);
    sp_each(system->subs, [&](void* p) {
      TeldComponent_ptr type = TeldSpec_get_component(self, cdr(static_cast<node_ptr>(p)));
      if (type == nullptr) return;
      TreeCounts below = sp_tree_counts(self, type, 0);
      instances += below.instances;
      leaves += below.leaves;
      contract_instances += below.contracts;
    });
  }
  // A system without resolvable subcomponents is itself the only leaf, which the loop above does
  // not count.
  if (leaves < 1) leaves = 1;

  int components = 0, checks = 0, contracts = 0;
  VarCounts vars;
  bool event_clock = false;
  sp_each(TeldSpec_get_component_list(self), [&](void* p) {
    auto comp = static_cast<TeldComponent_ptr>(p);
    // Only the types the map names count, once each.
    if (TeldSpec_get_component(self, TeldComponent_get_name(comp)) != comp) return;
    ++components;
    sp_each(comp->contracts, [&](void* c) {
      auto contract = static_cast<TeldContract_ptr>(c);
      if (TeldComponent_is_contract_refined(comp, contract)) {
        // A refined contract stands for one check of its own plus one for each contract that
        // refines it: refined by three contracts, it adds 4.
        checks += 1 + Set_GiveCardinality(TeldComponent_get_contract_refinement(comp, contract));
      }
      // One hit settles the answer for the whole specification, so later guarantees are not
      // examined. Connections are applied first, so that an operator that enters the guarantee
      // only through a connection is found as well.
      if (!event_clock) {
        node_ptr g = TeldComponent_apply_connection(comp, TeldContract_get_norm_guarantee(contract));
        event_clock = sp_has_event_clock_op(g);
      }
    });
    // This total counts each component type once, whereas contract_instances above counts a type's
    // contracts again for each place it is used.
    contracts += Olist_get_size(comp->contracts);
    vars.comp = comp;
    assoc_foreach(comp->simple_symb_table, sp_count_var, &vars);
  });

  std::fprintf(out, "\nQCT information:\n");
  if (vars.continuous > 0) std::fprintf(out, "The model is hybrid\n");
  if (vars.real > 0 || vars.integer > 0) std::fprintf(out, "The model is infinite state\n");
  // The event clock line and the propositional line exclude each other, but the hybrid and
  // infinite state lines are independent and may appear together with the event clock line.
  if (event_clock) {
    std::fprintf(out, "The model has event clock operators\n");
  } else if (vars.continuous == 0 && vars.real == 0 && vars.integer == 0) {
    std::fprintf(out, "The model is propositional\n");
  }
  std::fprintf(out, "Number of components: %d\n", components);
  std::fprintf(out, "Number of component instances: %d\n", instances);
  std::fprintf(out, "Number of leaf instances: %d\n", leaves);
  std::fprintf(out, "Number of checks: %d\n", checks);
  std::fprintf(out, "Number of contracts: %d\n", contracts);
  std::fprintf(out, "Number of contracts instances: %d\n", contract_instances);
  std::fprintf(out, "Number of variables:\n");
  std::fprintf(out, "continuous: %d\n", vars.continuous);
  std::fprintf(out, "real: %d\n", vars.real);
  std::fprintf(out, "integer: %d\n", vars.integer);
  std::fprintf(out, "array: %d\n", vars.array);
  std::fprintf(out, "twodots: %d\n", vars.twodots);
  std::fprintf(out, "enumerative: %d\n", vars.enumerative);
  std::fprintf(out, "event: %d\n", vars.event);
  std::fprintf(out, "boolean: %d\n", vars.boolean);
  std::fprintf(out, "not handled: %d\n", vars.not_handled);
  std::fprintf(out, "\n");
}

// ---- Splitting guarantees ----------------------------------------------------------

int TeldSpec_print_model_tl_contracts_guarantee_conjucts_splitted(TeldSpec_ptr self, const char* path) {
  MarvoEnv_ptr env = TeldSpec_get_environment(self);
  auto* errors = MarvoEnv_get_stream_mgr(env);
  if (path == nullptr || *path == '\0') {
    StreamMgr_print_error(errors, "No file name given for the split specification\n");
    return 1;
  }
  TeldSpec_ptr copy = TeldSpec_copy(self);
  TeldComponent_ptr system = TeldSpec_get_system(copy);
  if (system != nullptr) {
    OptsHandler_ptr opts = OptsHandler_get_instance(env);
    struct Split {
      TeldContract_ptr contract;
      Set_t refinement;
    };
    // The new contracts are collected here first because the system's contract list is being
    // walked; adding to it or clearing it during the walk would change the list under the
    // iterator.
    std::vector<Split> made;
    sp_each(system->contracts, [&](void* p) {
      auto contract = static_cast<TeldContract_ptr>(p);
      // A contract C with assumption A and guarantee "g1 & g2" becomes two contracts, C_1 with A
      // and g1, and C_2 with A and g2. The assumption is repeated whole in each part.
      Olist_ptr conjuncts = TeldNode_split_formula_conjucts(env, TeldContract_get_guarantee(contract));
      if (opt_verbose_level_ge(opts, 3) && MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
        auto* logger = TeldEnv_get_logger(env);
        Logger_log(logger, "%s: ", "TeldSpec_print_model_tl_contracts_guarantee_conjucts_splitted");
        Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Contract %N: splitted in %d conjucts\n",
                    TeldContract_get_id(contract), Olist_get_size(conjuncts));
      }
      Set_t refined = TeldComponent_is_contract_refined(system, contract)
                          ? TeldComponent_get_contract_refinement(system, contract)
                          : nullptr;
      int i = 0;
      sp_each(conjuncts, [&](void* c) {
        ++i;
        TeldContract_ptr part =
            TeldContract_create_from_assertions(env, TeldContract_get_assumption(contract), static_cast<node_ptr>(c));
        std::string suffix = std::string("_").append(std::to_string(i));
        TeldContract_set_id(part,
                            Compile_Util_symbol_from_expr(env, TeldContract_get_id(contract), "", suffix.c_str()));
        // Each part gets a set of its own instead of sharing the original contract's, and the copy
        // is made before the old contracts are cleared below.
        made.push_back({part, refined != nullptr ? Set_Copy(refined) : Set_MakeEmpty()});
      });
      Olist_destroy(conjuncts);
    });
    // The old contracts go only now, when their ids, assumptions and refinements have been read.
    // The parts are then added in the order in which they were made, so the written contracts
    // follow the original order.
    TeldComponent_clear_contracts(system);
    for (const Split& s : made) {
      TeldComponent_add_contract(system, s.contract);
      TeldComponent_add_refinedby(system, TeldContract_get_id(s.contract), s.refinement);
    }
  }

  // Without a system component the copy is written unsplit. The result is held back so that the
  // copy can be destroyed before returning.
  const int rc = TeldSpec_write_file(copy, path);
  TeldSpec_destroy(copy);
  return rc;
}

// Returns 0 on success; on failure it prints a message naming the file and returns 1. Until the
// final rename the target is not touched, so a failed write leaves an earlier file as it was.
int TeldSpec_write_file(TeldSpec_ptr spec, const char* path) {
  auto* errors = MarvoEnv_get_stream_mgr(TeldSpec_get_environment(spec));
  // A new file beside the target, renamed over it once complete: a
  // symlink or a half-written file never takes the place of the text.
  std::string tmp = std::string(path).append(".XXXXXX");
  // mkstemp overwrites the six X characters in the string itself, so afterwards tmp holds the real
  // name that unlink and rename need. As the name extends path, the file lies in the same
  // directory, and the rename does not have to cross file systems.
  int fd = mkstemp(tmp.data());
  std::FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    // A valid descriptor here means that the file was created but no stream could be put on it, so
    // both the descriptor and the empty file have to be cleaned up by hand.
    if (fd >= 0) {
      close(fd);
      unlink(tmp.c_str());
    }
    StreamMgr_print_error(errors, "Unable to write the file \"%s\": %s\n", path, std::strerror(errno));
    return 1;
  }
  TeldSpec_print(spec, file);
  // The error flag must be read before fclose, after which the stream can no longer be used. In
  // the next line fclose stands on the left of "||" so that it runs even after an earlier error;
  // its own result also catches buffered text that could not be written out.
  bool failed = std::ferror(file) != 0;
  failed = std::fclose(file) != 0 || failed;
  // After a failed write the rename is not tried, so an incomplete text does not replace the
  // target.
  if (failed || std::rename(tmp.c_str(), path) != 0) {
    // errno is saved because unlink may overwrite it before the message is printed.
    int saved = errno;
    unlink(tmp.c_str());
    StreamMgr_print_error(errors, "Unable to write the file \"%s\": %s\n", path, std::strerror(saved));
    return 1;
  }
  return 0;
}
