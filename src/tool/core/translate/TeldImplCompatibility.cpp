// Whether a leaf's implementation fits the component: its interface
// symbols against the model's symbols, the layout of the model file and
// the numbers of symbols on both sides.
#include "tool/core/translate/TeldImplCompatibility.h"

#include <string>
#include <string_view>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "kit/Owned.h"

namespace {

node_ptr ic_atom(MarvoEnv_ptr env, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  auto* nodes = MarvoEnv_get_node_mgr(env);
  return NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

bool ic_old_format(MarvoEnv_ptr env) {
  return OptsHandler_get_bool_option_value(OptsHandler_get_instance(env), TELD_OPT_OLD_DUZ_FORMAT);
}

std::string ic_type_text(MarvoEnv_ptr env, SymbType_ptr type) {
  if (type == nullptr) return "";
  char* text = SymbType_sprint(type, MarvoEnv_get_wff_printer(env));
  std::string result(text);
  MMfree(text);
  return result;
}

bool ic_in_data_group(int category) {
  return category == SYMBOL_CATEGORY_CONSTANT || category == SYMBOL_CATEGORY_STATE_DEFINE ||
         category == SYMBOL_CATEGORY_VARIABLE_ARRAY;
}

bool ic_in_event_group(int category) {
  return (category >= SYMBOL_CATEGORY_INPUT_DEFINE && category <= SYMBOL_CATEGORY_STATE_INPUT_NEXT_DEFINE) ||
         category == SYMBOL_CATEGORY_VARIABLE_ARRAY;
}

// A non-input implemented by a define: events need defines that may read
// inputs or next values, data ports defines over the state.
bool ic_define_rule(TeldComponent_ptr comp, node_ptr sym, int impl_category) {
  if (TeldEvent_is_symbol_event(comp, sym)) return ic_in_event_group(impl_category);
  return ic_in_data_group(impl_category);
}

// The name of the component's resolved symbol inside the instance context
// (a flattened instance name) of the implementation.
node_ptr ic_resolved_in(SymbTable_ptr table, node_ptr sym, node_ptr context) {
  if (context == Nil) return sym;
  node_ptr local = node_get_type(sym) == DOT && car(sym) == Nil ? cdr(sym) : sym;
  return TeldSymbTable_resolve_symbol(table, local, context);
}

const char* ic_input_file(MarvoEnv_ptr env) {
  const char* file = get_input_file(OptsHandler_get_instance(env));
  return file != nullptr ? file : "";
}

// Whether two names are the same text: the implementation's names may
// come from another node manager than the component's.
bool ic_same_name(node_ptr a, node_ptr b) {
  if (a == b) return true;
  if (a == Nil || b == Nil || node_get_type(a) != ATOM || node_get_type(b) != ATOM) return false;
  const char* ta = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(a)));
  const char* tb = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(b)));
  return ta != nullptr && tb != nullptr && std::string_view(ta) == tb;
}

// The line of the declaration of name among the variables and defines the
// module node declares (0 when none declares it): each declaration is a
// pair of the name and its type or body that keeps the line it was read at.
int ic_declaration_line(HrcNode_ptr node, node_ptr name) {
  if (node == nullptr) return 0;
  if (node_get_type(name) == DOT && car(name) == Nil) name = cdr(name);
  const Oiter lists[] = {HrcNode_get_state_variables_iter(node), HrcNode_get_input_variables_iter(node),
                         HrcNode_get_frozen_variables_iter(node), HrcNode_get_defines_iter(node)};
  for (Oiter it : lists) {
    for (; !Oiter_is_end(it); it = Oiter_next(it)) {
      node_ptr pair = static_cast<node_ptr>(Oiter_element(it));
      node_ptr declared = car(pair);
      if (declared != Nil && node_get_type(declared) == DOT && car(declared) == Nil) declared = cdr(declared);
      if (ic_same_name(declared, name)) return node_get_lineno(pair);
    }
  }
  return 0;
}

// Where the implementation declares name, in the form of the readers'
// messages ("file F: line L: "), so that a mismatch names the user's file;
// empty when the file is not known.
std::string ic_location(MarvoEnv_ptr env, HrcNode_ptr node, node_ptr name) {
  const std::string file = ic_input_file(env);
  if (file.empty()) return "";
  const int line = ic_declaration_line(node, name);
  return line > 0 ? "file " + file + ": line " + std::to_string(line) + ": " : "file " + file + ": ";
}

// Whether the implementation's define n is the interface's define xr: the
// same expression once both are read in the implementation, each name
// standing for what it is there (an output port for the define of main
// that gives it). Two bodies made apart are compared in their normal
// forms.
bool ic_same_define(TeldComponent_ptr comp, node_ptr xr, SymbTable_ptr impl, node_ptr n) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  node_ptr own = TeldComponent_get_define_body(comp, xr);
  node_ptr theirs = SymbTable_get_define_flatten_body(impl, n);
  if (MasterNormalizer_normalize_node(normalizer,
                                      SymbTable_get_define_flatten_body(TeldComponent_get_symb_table(comp), xr)) ==
      MasterNormalizer_normalize_node(normalizer, theirs)) {
    return true;
  }
  node_ptr a = Nil, b = Nil;
  // A body the implementation cannot read (a name it does not declare)
  // is not its define.
  const StreamRedirect quiet(MarvoEnv_get_stream_mgr(env), StreamSide::Error, nullptr);
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
        a = Compile_FlattenSexpExpandDefine(impl, TeldNode_remove_nil_context_from_expr(env, own), Nil);
        b = Compile_FlattenSexpExpandDefine(impl, theirs, Nil);
      })) {
    return false;
  }
  return MasterNormalizer_normalize_node(normalizer, a) == MasterNormalizer_normalize_node(normalizer, b);
}

// The compatibility check of one symbol; where prefixes its messages.
int ic_var_compatible(TeldComponent_ptr comp, node_ptr symbol, SymbTable_ptr impl, node_ptr context,
                      const std::string& where);

}  // namespace

int TeldImplementation_is_teld_var_compatible_with_impl_var(TeldComponent_ptr comp, node_ptr symbol, SymbTable_ptr impl,
                                                            node_ptr context) {
  return ic_var_compatible(comp, symbol, impl, context, "");
}

namespace {

int ic_var_compatible(TeldComponent_ptr comp, node_ptr symbol, SymbTable_ptr impl, node_ptr context,
                      const std::string& where) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  node_ptr xr = TeldSymbTable_resolve_symbol(st, symbol, Nil);
  node_ptr n = ic_resolved_in(impl, xr, context);

  const bool impl_define = SymbTable_is_symbol_define(impl, n);
  const bool impl_array_define =
      !impl_define && !SymbTable_is_symbol_parameter(impl, n) && SymbTable_is_symbol_array_define(impl, n);
  SymbType_ptr tc = SymbTable_get_symbol_type(st, xr);
  SymbType_ptr ti = SymbTable_is_symbol_parameter(impl, n) ? nullptr : SymbTable_get_symbol_type(impl, n);
  const int cat_c = SymbTable_get_symbol_category(st, xr);
  const int cat_i = SymbTable_get_symbol_category(impl, n);
  const bool comp_define = TeldComponent_is_symbol_define(comp, xr);
  const bool is_input = !comp_define && TeldComponent_is_input_symbol(comp, xr);

  bool differ = false;
  if (ti != nullptr && tc != nullptr) {
    // A memory-shared implementation type matches the memory-shared form
    // of the component's.
    if (SymbType_is_memory_shared(ti) && !SymbType_is_memory_shared(tc)) {
      differ = !SymbType_equals(ti, SymbType_make_memory_shared(tc));
    } else {
      differ = !SymbType_equals(tc, ti);
    }
  }

  bool compatible = false;
  // Set where the types agree and only the kind of define the port is
  // implemented by is refused.
  bool define_refused = false;
  auto define_rule = [&] {
    const bool ok = ic_define_rule(comp, xr, cat_i);
    define_refused = !ok;
    return ok;
  };
  if (differ) {
    compatible = false;
  } else if (ic_old_format(env) || TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
    if (is_input || !impl_define) {
      compatible = cat_c == cat_i;
    } else {
      compatible = define_rule();
    }
  } else if (comp_define) {
    compatible = impl_define && ic_same_define(comp, xr, impl, n);
  } else if (context == Nil) {
    if (is_input) {
      bool single_value_constant = false;
      if (impl_define && tc != nullptr && SymbType_is_enum(tc)) {
        node_ptr values = SymbType_get_enum_type_values(tc);
        node_ptr body = SymbTable_get_define_flatten_body(impl, n);
        single_value_constant =
            values != Nil && cdr(values) == Nil && body != Nil && SymbTable_is_symbol_constant(impl, body);
      }
      compatible = single_value_constant || cat_c == cat_i;
    } else if (impl_define || impl_array_define) {
      compatible = define_rule();
    } else {
      compatible = false;
    }
  } else {
    if (is_input) {
      compatible = SymbTable_is_symbol_parameter(impl, n);
    } else if (impl_define || impl_array_define) {
      compatible = define_rule();
    } else {
      compatible = cat_c == cat_i;
    }
  }
  if (compatible) return 0;

  if (comp_define) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "%sError: mismatch between define %N of component %N and the symbol with the same "
                           "name in the implementation\n",
                           where.c_str(), xr, TeldComponent_get_name(comp));
    // Which two the checks would read: the implementation's, where the
    // contracts mean the interface's.
    node_ptr shown = TeldNode_remove_nil_context_from_expr(env, xr);
    node_ptr own = TeldNode_remove_nil_context_from_expr(env, TeldComponent_get_define_body(comp, xr));
    if (impl_define) {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "the interface defines %N := %N, the implementation %N := %N: the checks read the "
                             "implementation's, which must be the same expression\n",
                             shown, own, shown, SymbTable_get_define_body(impl, n));
    } else {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "the interface defines %N := %N, the implementation declares %N as a %s\n", shown, own,
                             shown, SymbTable_sprint_category(impl, n));
    }
    return 1;
  }
  const char* direction = TeldComponent_is_symbol_port(comp, xr) || TeldComponent_is_symbol_port_array(comp, xr)
                              ? TeldComponent_get_var_direction_as_string(comp, xr)
                              : "";
  const char* kind = TeldComponent_is_symbol_parameter(comp, xr) ? "parameter" : "port";
  const bool event = TeldEvent_is_symbol_event(comp, xr);
  const std::string comp_type = event ? "event" : ic_type_text(env, tc);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (define_refused) {
    // The types agree: what is refused is what the define reads.
    const std::string category = SymbTable_sprint_category(impl, n);
    const char* article = std::string_view("aeiou").find(category.front()) != std::string_view::npos ? "an" : "a";
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                           "%sError: the %s %s %N of component %N is implemented by %s %s: %s\n", where.c_str(),
                           direction, kind, xr, TeldComponent_get_name(comp), article, category.c_str(),
                           event ? "an event port is implemented by a define that reads an input or a next value "
                                   "(an event happens with a step), never by one over the state alone"
                                 : "a port that is no event is implemented by a variable, or by a define over the "
                                   "state and constants alone, never by one that reads an input or a next value");
    return 1;
  }
  if (!SymbTable_is_symbol_parameter(impl, n)) {
    const std::string impl_type = ic_type_text(env, ti);
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                           "%sError: the %s %s %N of component %N has type %s while the\nimplementation has a %s "
                           "with the same name with type %s\n",
                           where.c_str(), direction, kind, xr, TeldComponent_get_name(comp), comp_type.c_str(),
                           SymbTable_sprint_category(impl, n), impl_type.c_str());
    return 1;
  }
  // A formal parameter of a module has no type of its own to show.
  StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                         "%sError: the %s %s %N of component %N has type %s while the\nimplementation has a formal "
                         "parameter of its module with the same name\n",
                         where.c_str(), direction, kind, xr, TeldComponent_get_name(comp), comp_type.c_str());
  // The discrete-time layout passes the inputs as formal parameters; the
  // hybrid one declares them in the module.
  if (is_input && TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                           "In hybrid time the input ports are variables of the module (VAR %N : %s;), not its "
                           "formal parameters, as in examples/Stage.pexa\n",
                           xr, ic_type_text(env, tc).c_str());
  }
  return 1;
}

SymbTable_ptr ic_impl_table(MarvoEnv_ptr env, HrcNode_ptr main) {
  SymbTable_ptr st = HrcNode_get_symbol_table(main);
  return st != nullptr ? st : MarvoEnv_get_symb_table(env);
}

// Checks every interface port and parameter against the implementation
// under context (null: main itself), whose declarations module holds; the
// number of incompatible or undeclared symbols. With bookkeeping_left_out
// the stuttering bookkeeping of an asynchronous parent is not looked for.
int ic_check_interface(TeldComponent_ptr comp, SymbTable_ptr impl, HrcNode_ptr module, node_ptr context,
                       bool bookkeeping_left_out) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  int errors = 0;
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(
      comp, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS | TELD_ITER_DEFINES);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    if (TeldComponent_is_symbol_array_var_element(comp, sym)) continue;
    node_ptr xr = TeldSymbTable_resolve_symbol(st, sym, Nil);
    node_ptr n = ic_resolved_in(impl, xr, context);
    // An interface define is checked where the implementation defines it
    // too, and only in main, where the checks read it; a define over time
    // is the contracts' alone.
    const bool define = TeldComponent_is_symbol_define(comp, xr);
    if (define &&
        (context != Nil || TeldComponent_is_formula_define(comp, xr) || !SymbTable_is_symbol_declared(impl, n))) {
      continue;
    }
    if (SymbTable_is_symbol_declared(impl, n)) {
      node_ptr local = node_get_type(xr) == DOT && car(xr) == Nil ? cdr(xr) : xr;
      errors += ic_var_compatible(comp, sym, impl, context, ic_location(env, module, local));
    } else if (!TeldComponent_is_stutter_var(comp, xr) &&
               !(bookkeeping_left_out && TeldComponent_is_async_symbol(comp, xr))) {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "Error: the %s %N of component %N is not declared in the\nimplementation in file %s\n",
                             TeldComponent_is_symbol_parameter(comp, xr) ? "parameter" : "port", xr,
                             TeldComponent_get_name(comp), ic_input_file(env));
      ++errors;
    }
  }
  return errors;
}

bool ic_declared_in_component(TeldComponent_ptr comp, node_ptr name) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  return SymbTable_is_symbol_declared(st, TeldSymbTable_resolve_symbol(st, name, Nil));
}

// Whether the implementation leaves out the stuttering bookkeeping
// (stutter, state, end) of an asynchronous parent, which the component's
// interface then holds: main declares no variable named stutter. The
// bookkeeping is the composition's, so an implementation written as under
// a synchronous parent declares none of it.
bool ic_bookkeeping_left_out(TeldComponent_ptr comp, HrcNode_ptr main) {
  SymbLayer_ptr iface = SymbTable_get_layer(TeldComponent_get_symb_table(comp), TELD_INTERFACE_LAYER);
  node_ptr stutter = TeldComponent_get_stutter_var_resolved(comp);
  if (iface == nullptr || stutter == Nil || !SymbLayer_is_symbol_in_layer(iface, stutter)) return false;
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  return HrcNode_find_var_all(main, ic_atom(env, "stutter")) == Nil;
}

// How many of the interface's symbols of the kinds in mask are the
// bookkeeping left out.
int ic_left_out_count(TeldComponent_ptr comp, SymbLayer_ptr iface, unsigned mask) {
  int count = 0;
  SymbLayerIter it;
  for (SymbLayer_gen_iter(iface, &it, mask); !SymbLayer_iter_is_end(iface, &it); SymbLayer_iter_next(iface, &it)) {
    if (TeldComponent_is_async_symbol(comp, SymbLayer_iter_get_symbol(iface, &it))) ++count;
  }
  return count;
}

// Prints the header and one name a line, when there are names.
void ic_print_names(MarvoEnv_ptr env, const std::string& header, const std::vector<node_ptr>& names) {
  if (names.empty()) return;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "%s", header.c_str());
  for (node_ptr name : names) StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N\n", name);
}

// The two counts of the new layout; the number of differences. Each side's
// symbols that the other lacks are named (the interface's ports and
// parameters were told one by one already); told says whether any error
// was told before, so that a difference is never left without a word.
int ic_compare_counts(TeldComponent_ptr comp, HrcNode_ptr main, HrcNode_ptr module, SymbTable_ptr impl, bool told) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  SymbLayer_ptr iface = SymbTable_get_layer(st, TELD_INTERFACE_LAYER);
  if (iface == nullptr || SymbLayer_get_variable_arrays_num(iface) != 0) return 0;
  const bool left_out = ic_bookkeeping_left_out(comp, main);
  int errors = 0;
  // The defines over time are the contracts': no implementation has them.
  int formula_defines = 0;
  {
    TeldCompSymbIter_ptr it = TeldCompSymbIter_create(comp, TELD_ITER_INTERFACE, TELD_ITER_DEFINES);
    teld::Owned<TeldCompSymbIter_destroy> held(it);
    for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
      if (TeldComponent_is_formula_define(comp, TeldCompSymbIter_element(it))) ++formula_defines;
    }
  }
  const int comp_symbols = SymbLayer_get_symbols_num(iface) - SymbLayer_get_constants_num(iface) -
                           (left_out ? ic_left_out_count(comp, iface, STT_ALL & ~STT_CONSTANT) : 0) - formula_defines;
  const int main_symbols = HrcNode_get_symbols_num(main) - HrcNode_get_constants_num(main);
  const std::string file = ic_input_file(env);
  const std::string comp_name = TeldNode_sprint(env, TeldComponent_get_name(comp));
  if (comp_symbols != main_symbols) {
    ++errors;
    std::vector<node_ptr> extra;
    for (Oiter (*iter)(const HrcNode_ptr) : {HrcNode_get_state_variables_iter, HrcNode_get_input_variables_iter,
                                             HrcNode_get_frozen_variables_iter, HrcNode_get_defines_iter}) {
      for (node_ptr e : Olist_range<node_ptr>(iter(main))) {
        if (!ic_declared_in_component(comp, car(e))) extra.push_back(car(e));
      }
    }
    std::vector<node_ptr> missing;
    SymbLayerIter it;
    const unsigned told_one_by_one = STT_VAR | STT_PARAMETER | STT_FUNCTION;
    for (SymbLayer_gen_iter(iface, &it, STT_ALL & ~(STT_CONSTANT | told_one_by_one));
         !SymbLayer_iter_is_end(iface, &it); SymbLayer_iter_next(iface, &it)) {
      node_ptr sym = SymbLayer_iter_get_symbol(iface, &it);
      if (left_out && TeldComponent_is_async_symbol(comp, sym)) continue;
      if (TeldComponent_is_formula_define(comp, sym)) continue;
      if (!SymbTable_is_symbol_declared(impl, sym)) missing.push_back(sym);
    }
    ic_print_names(env,
                   "Error: the following symbols of the main module of the implementation in file " + file +
                       " are not declared in\ncomponent " + comp_name + ":\n",
                   extra);
    ic_print_names(env,
                   "Error: the following symbols of component " + comp_name +
                       " are not declared in the main module of the implementation in file " + file + ":\n",
                   missing);
    bool bookkeeping = false;
    for (node_ptr sym : missing) bookkeeping = bookkeeping || TeldComponent_is_async_symbol(comp, sym);
    if (bookkeeping) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "(under an asynchronous parent an implementation declares the stuttering bookkeeping "
                            "stutter, state and end together, or none of it)\n");
    }
    if (extra.empty() && missing.empty() && !told) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "Error: component %s has %d symbols in its interface and the main module of the "
                            "implementation in file %s has %d\n",
                            comp_name.c_str(), comp_symbols, file.c_str(), main_symbols);
    }
  }
  const int comp_inputs =
      TeldComponent_get_input_symbols_num(comp) - (left_out ? ic_left_out_count(comp, iface, STT_VAR) : 0);
  if (module != nullptr && comp_inputs != HrcNode_get_formal_parameters_length(module)) {
    ++errors;
    std::vector<node_ptr> extra;
    for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(module))) {
      if (!ic_declared_in_component(comp, car(e))) extra.push_back(car(e));
    }
    // A port the module lacks among its parameters was told already.
    ic_print_names(env,
                   "Error: the following formal parameters of the " + comp_name +
                       " module of the implementation in file " + file + " are not declared in\ncomponent " +
                       comp_name + ":\n",
                   extra);
  }
  return errors;
}

}  // namespace

void TeldComponent_check_implementation_compatibility(TeldComponent_ptr comp, HrcNode_ptr main) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  const bool hybrid = TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID;
  const bool old_format = ic_old_format(env);
  SymbTable_ptr impl = ic_impl_table(env, main);
  const bool left_out = ic_bookkeeping_left_out(comp, main);
  int errors = hybrid ? 0 : ic_check_interface(comp, impl, main, Nil, left_out);

  // Which layout the file is written in.
  const char* finding = nullptr;
  HrcNode_ptr module = nullptr;
  if (Slist_get_size(HrcNode_get_child_hrc_nodes(main)) == 1) {
    module = HrcNode_find_hrc_node_by_mod_type(main, TeldComponent_get_name(comp));
    if (module == nullptr) {
      finding = "Error: there is no module named as the component.";
    } else if (HrcNode_get_parent(module) != main) {
      finding = "Error: the module corresponding to the component must be instantiated in main.";
      module = nullptr;
    }
  } else {
    finding = "Error: main module must have exactly one module instance.";
  }
  if (finding == nullptr && old_format) {
    Teld_warning_or_error_message(env, false,
                                  "Error: the implementation in file %s\nis written according to format of teld "
                                  "version > 1.2.0,\nbut %s has been set.\n",
                                  ic_input_file(env), TELD_OPT_OLD_DUZ_FORMAT);
  }
  // The deprecated format is one of .duz files in discrete time, which
  // hybrid time refuses: its hint would mislead there.
  if (finding != nullptr && hybrid) {
    Teld_warning_or_error_message(env, false,
                                  "%s\nThe model in file %s declares the component as the MODULE named after it, "
                                  "instantiated once in main.\n",
                                  finding, ic_input_file(env));
  }
  if (finding != nullptr && !old_format) {
    Teld_warning_or_error_message(env, false,
                                  "%s\nIf the model in file %s\nis written according to the deprecated format of "
                                  "teld version <= 1.2.0,\nyou need to issue 'set %s' or update the model.\n",
                                  finding, ic_input_file(env), TELD_OPT_OLD_DUZ_FORMAT);
  }
  if (old_format) {
    if (errors != 0) Teld_warning_or_error_message(env, false, "");
    return;
  }
  int instance_errors = ic_check_interface(comp, impl, module, HrcNode_get_flattened_instance_name(module), left_out);
  if (!hybrid) instance_errors += ic_compare_counts(comp, main, module, impl, instance_errors + errors != 0);
  if (instance_errors != 0 || errors != 0) {
    // A model-language file read in hybrid time is the likely cause: say
    // which time model reads it.
    const std::string file = ic_input_file(env);
    if (hybrid && file.size() >= 4 && file.compare(file.size() - 4, 4, ".duz") == 0) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "In hybrid time an implementation is a .pexa file; start teld with "
                            "-teld-discrete-time to check %s\n",
                            file.c_str());
    }
    Teld_warning_or_error_message(env, false, "");
  }
}
