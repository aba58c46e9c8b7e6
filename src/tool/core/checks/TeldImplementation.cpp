// Implementation checks of leaf components: the model of a leaf read and
// built for an engine, its compatibility with the component's interface,
// the check of one contract on it, and the implementation mapping file.
#include "kit/Owned.h"
#include "tool/core/checks/TeldImplementation.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/zoltrix/TavoxTheory.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

ErrorMgr_ptr ti_errors(MarvoEnv_ptr env) { return ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)); }
OptsHandler_ptr ti_opts(MarvoEnv_ptr env) { return OptsHandler_get_instance(env); }

node_ptr ti_atom(MarvoEnv_ptr env, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

bool ti_old_format(MarvoEnv_ptr env) {
  return OptsHandler_get_bool_option_value(ti_opts(env), TELD_OPT_OLD_DUZ_FORMAT);
}

std::string ti_type_text(MarvoEnv_ptr env, SymbType_ptr type) {
  if (type == nullptr) return "";
  char* text = SymbType_sprint(type, MarvoEnv_get_wff_printer(env));
  std::string result(text);
  MMfree(text);
  return result;
}

// Puts a boolean option back on every way out.
class BoolOptionHeld {
 public:
  BoolOptionHeld(OptsHandler_ptr opts, const char* name, bool value) : opts_(opts), name_(name) {
    held_ = OptsHandler_get_bool_option_value(opts, name);
    OptsHandler_set_bool_option_value(opts, name, value);
  }
  ~BoolOptionHeld() { OptsHandler_set_bool_option_value(opts_, name_, held_); }
  BoolOptionHeld(const BoolOptionHeld&) = delete;
  BoolOptionHeld& operator=(const BoolOptionHeld&) = delete;

 private:
  OptsHandler_ptr opts_;
  const char* name_;
  bool held_ = false;
};

// Detaches the output stream while an engine runs, whatever way it ends.
class OutputDetached {
 public:
  explicit OutputDetached(StreamMgr_ptr streams) : streams_(streams), held_(StreamMgr_reset_output_stream(streams)) {
    StreamMgr_set_output_stream(streams, nullptr);
  }
  ~OutputDetached() {
    StreamMgr_reset_output_stream(streams_);
    StreamMgr_set_output_stream(streams_, held_);
  }
  OutputDetached(const OutputDetached&) = delete;
  OutputDetached& operator=(const OutputDetached&) = delete;

 private:
  StreamMgr_ptr streams_;
  std::FILE* held_;
};

}  // namespace

// ---- Reading and building the model -----------------------------------------------

int TeldImplementation_compile_flatten_input_model(MarvoEnv_ptr env, const char* file, int algorithm) {
  (void)algorithm;
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
    ErrorMgr_time_model_not_available(ti_errors(env), "the implementation check in hybrid time");
  }
  // A timed model is read and untimed by the timed layer.
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_TIMED) {
    ErrorMgr_time_model_not_available(ti_errors(env), "the implementation check in timed time");
  }
  return TeldImplementation_compile_flatten_duz_model(env, file);
}

int TeldImplementation_compile_flatten_duz_model(MarvoEnv_ptr env, const char* file) {
  if (Parser_read_model(env, file) != 0) return 1;
  return CompileFlatten_flatten_duz(env, true);
}

int TeldImplementation_build_input_model(MarvoEnv_ptr env, const char* file, int algorithm) {
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
    ErrorMgr_time_model_not_available(ti_errors(env), "the implementation check in hybrid time");
  }
  return TeldImplementation_build_duz_model(env, file, algorithm);
}

int TeldImplementation_build_duz_model(MarvoEnv_ptr env, const char* file, int algorithm) {
  (void)file;
  if (TeldTimeDomain_get_time_domain(env) == TELD_TIME_TIMED) {
    ErrorMgr_time_model_not_available(ti_errors(env), "the implementation check in timed time");
  }
  if (Compile_encode_variables(env, nullptr, false) != 0) return 1;
  int status = Compile_create_flat_model(env);
  if (status != 0) return status;
  const int theory = Tavox_compile_check_theory_fsm_language(env, TeldImplementation_get_sexp_fsm(env), 17);
  if (theory == 0 && algorithm != TELD_IMPL_ALGO_IC3) {
    switch (algorithm) {
      case TELD_IMPL_ALGO_BDD:
      case TELD_IMPL_ALGO_AUTO:
        return Compile_build_model(env, -1);
      case TELD_IMPL_ALGO_BMC:
        status = Compile_create_boolean_model(env);
        if (status != 0) return status;
        return Bmc_Pkg_bmc_setup(env, false);
      case TELD_IMPL_ALGO_KZENO:
        // K-Zeno on a finite model is the user's choice, not an
        // inconsistency of the tool.
        ErrorMgr_not_available(ti_errors(env), "the kzeno algorithm");
      default:
        ErrorMgr_internal_error(ti_errors(env), "Unexpected algorithm\n");
    }
  }
  // Models with theories and the ic3 engine need the SMT encodings.
  ErrorMgr_not_available(ti_errors(env), "the SMT-based implementation check");
}

SexpFsm_ptr TeldImplementation_get_sexp_fsm(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_SEXP_FSM) ? MarvoEnv_get_sexp_fsm(env) : nullptr;
}

// ---- Compatibility -------------------------------------------------------------------

namespace {

bool ti_in_data_group(int category) {
  return category == SYMBOL_CATEGORY_CONSTANT || category == SYMBOL_CATEGORY_STATE_DEFINE ||
         category == SYMBOL_CATEGORY_VARIABLE_ARRAY;
}

bool ti_in_event_group(int category) {
  return (category >= SYMBOL_CATEGORY_INPUT_DEFINE && category <= SYMBOL_CATEGORY_STATE_INPUT_NEXT_DEFINE) ||
         category == SYMBOL_CATEGORY_VARIABLE_ARRAY;
}

// A non-input implemented by a define: events need defines that may read
// inputs or next values, data ports defines over the state.
bool ti_define_rule(TeldComponent_ptr comp, node_ptr sym, int impl_category) {
  if (TeldEvent_is_symbol_event(comp, sym)) return ti_in_event_group(impl_category);
  return ti_in_data_group(impl_category);
}

// The name of the component's resolved symbol inside the instance context
// (a flattened instance name) of the implementation.
node_ptr ti_resolved_in(SymbTable_ptr table, node_ptr sym, node_ptr context) {
  if (context == Nil) return sym;
  node_ptr local = node_get_type(sym) == DOT && car(sym) == Nil ? cdr(sym) : sym;
  return TeldSymbTable_resolve_symbol(table, local, context);
}

}  // namespace

int TeldImplementation_is_teld_var_compatible_with_impl_var(TeldComponent_ptr comp, node_ptr symbol, SymbTable_ptr impl,
                                                            node_ptr context) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  node_ptr xr = TeldSymbTable_resolve_symbol(st, symbol, Nil);
  node_ptr n = ti_resolved_in(impl, xr, context);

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
  if (differ) {
    compatible = false;
  } else if (ti_old_format(env) || TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID) {
    if (is_input || !impl_define) {
      compatible = cat_c == cat_i;
    } else {
      compatible = ti_define_rule(comp, xr, cat_i);
    }
  } else if (comp_define) {
    compatible = impl_define && SymbTable_get_define_flatten_body(st, xr) == SymbTable_get_define_flatten_body(impl, n);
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
      compatible = ti_define_rule(comp, xr, cat_i);
    } else {
      compatible = false;
    }
  } else {
    if (is_input) {
      compatible = SymbTable_is_symbol_parameter(impl, n);
    } else if (impl_define || impl_array_define) {
      compatible = ti_define_rule(comp, xr, cat_i);
    } else {
      compatible = cat_c == cat_i;
    }
  }
  if (compatible) return 0;

  if (comp_define) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "Error: mismatch between define %N of component %N and the symbol with the same "
                           "name in the implementation\n",
                           xr, TeldComponent_get_name(comp));
    return 1;
  }
  const char* direction = TeldComponent_is_symbol_port(comp, xr) || TeldComponent_is_symbol_port_array(comp, xr)
                              ? TeldComponent_get_var_direction_as_string(comp, xr)
                              : "";
  const char* kind = TeldComponent_is_symbol_parameter(comp, xr) ? "parameter" : "port";
  const std::string comp_type = TeldEvent_is_symbol_event(comp, xr) ? "event" : ti_type_text(env, tc);
  const std::string impl_type = ti_type_text(env, ti);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                         "Error: the %s %s %N of component %N has type %s while the\nimplementation has a %s with "
                         "the same name with type %s\n",
                         direction, kind, xr, TeldComponent_get_name(comp), comp_type.c_str(),
                         SymbTable_sprint_category(impl, n), impl_type.c_str());
  return 1;
}

namespace {

SymbTable_ptr ti_impl_table(MarvoEnv_ptr env, HrcNode_ptr main) {
  SymbTable_ptr st = HrcNode_get_symbol_table(main);
  return st != nullptr ? st : MarvoEnv_get_symb_table(env);
}

const char* ti_input_file(MarvoEnv_ptr env) {
  const char* file = get_input_file(ti_opts(env));
  return file != nullptr ? file : "";
}

// Checks every interface port and parameter against the implementation
// under context (null: main itself); the number of incompatible or
// undeclared symbols.
int ti_check_interface(TeldComponent_ptr comp, SymbTable_ptr impl, node_ptr context) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  int errors = 0;
  TeldCompSymbIter_ptr it =
      TeldCompSymbIter_create(comp, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS | TELD_ITER_PARAMETERS);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    node_ptr sym = TeldCompSymbIter_element(it);
    if (TeldComponent_is_symbol_array_var_element(comp, sym)) continue;
    node_ptr xr = TeldSymbTable_resolve_symbol(st, sym, Nil);
    node_ptr n = ti_resolved_in(impl, xr, context);
    if (SymbTable_is_symbol_declared(impl, n)) {
      errors += TeldImplementation_is_teld_var_compatible_with_impl_var(comp, sym, impl, context);
    } else if (!TeldComponent_is_stutter_var(comp, xr)) {
      StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                             "Error: the %s %N of component %N is not declared in the\nimplementation in file %s\n",
                             TeldComponent_is_symbol_parameter(comp, xr) ? "parameter" : "port", xr,
                             TeldComponent_get_name(comp), ti_input_file(env));
      ++errors;
    }
  }
  return errors;
}

bool ti_declared_in_component(TeldComponent_ptr comp, node_ptr name) {
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  return SymbTable_is_symbol_declared(st, TeldSymbTable_resolve_symbol(st, name, Nil));
}

bool ti_stutter_left_out(TeldComponent_ptr comp, SymbLayer_ptr iface, HrcNode_ptr main) {
  node_ptr stutter = TeldComponent_get_stutter_var_resolved(comp);
  if (stutter == Nil || !SymbLayer_is_symbol_in_layer(iface, stutter)) return false;
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  node_ptr atom = ti_atom(env, "stutter");
  return HrcNode_find_var_all(main, atom) == Nil;
}

// The two counts of the new layout; the number of differences.
int ti_compare_counts(TeldComponent_ptr comp, HrcNode_ptr main, HrcNode_ptr module) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  SymbLayer_ptr iface = SymbTable_get_layer(TeldComponent_get_symb_table(comp), TELD_INTERFACE_LAYER);
  if (iface == nullptr || SymbLayer_get_variable_arrays_num(iface) != 0) return 0;
  const int adjust = ti_stutter_left_out(comp, iface, main) ? 1 : 0;
  int errors = 0;
  const int comp_symbols = SymbLayer_get_symbols_num(iface) - SymbLayer_get_constants_num(iface) - adjust;
  const int main_symbols = HrcNode_get_symbols_num(main) - HrcNode_get_constants_num(main);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (comp_symbols != main_symbols) {
    ++errors;
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                           "Error: the following symbols of the main module of the implementation in file %s are "
                           "not declared in\ncomponent %N:\n",
                           ti_input_file(env), TeldComponent_get_name(comp));
    for (Oiter (*iter)(const HrcNode_ptr) : {HrcNode_get_state_variables_iter, HrcNode_get_input_variables_iter,
                                             HrcNode_get_frozen_variables_iter, HrcNode_get_defines_iter}) {
      for (Oiter i = iter(main); !Oiter_is_end(i); i = Oiter_next(i)) {
        node_ptr name = car(static_cast<node_ptr>(Oiter_element(i)));
        if (!ti_declared_in_component(comp, name))
          StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N\n", name);
      }
    }
  }
  const int comp_inputs = TeldComponent_get_input_symbols_num(comp) - adjust;
  if (module != nullptr && comp_inputs != HrcNode_get_formal_parameters_length(module)) {
    ++errors;
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                           "Error: the following formal parameters of the %N module of the implementation in file %s "
                           "are not declared in\ncomponent %N:\n",
                           TeldComponent_get_name(comp), ti_input_file(env), TeldComponent_get_name(comp));
    for (Oiter i = HrcNode_get_formal_parameters_iter(module); !Oiter_is_end(i); i = Oiter_next(i)) {
      node_ptr name = car(static_cast<node_ptr>(Oiter_element(i)));
      if (!ti_declared_in_component(comp, name))
        StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "%N\n", name);
    }
  }
  return errors;
}

}  // namespace

void TeldComponent_check_implementation_compatibility(TeldComponent_ptr comp, HrcNode_ptr main) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  const bool hybrid = TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID;
  const bool old_format = ti_old_format(env);
  SymbTable_ptr impl = ti_impl_table(env, main);
  int errors = hybrid ? 0 : ti_check_interface(comp, impl, Nil);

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
                                  ti_input_file(env), TELD_OPT_OLD_DUZ_FORMAT);
  }
  if (finding != nullptr && !old_format) {
    Teld_warning_or_error_message(env, false,
                                  "%s\nIf the model in file %s\nis written according to the deprecated format of "
                                  "teld version <= 1.2.0,\nyou need to issue 'set %s' or update the model.\n",
                                  finding, ti_input_file(env), TELD_OPT_OLD_DUZ_FORMAT);
  }
  if (old_format) {
    if (errors != 0) Teld_warning_or_error_message(env, false, "");
    return;
  }
  int instance_errors = ti_check_interface(comp, impl, HrcNode_get_flattened_instance_name(module));
  if (!hybrid) instance_errors += ti_compare_counts(comp, main, module);
  if (instance_errors != 0 || errors != 0) Teld_warning_or_error_message(env, false, "");
}

// ---- One contract --------------------------------------------------------------------

namespace {

PropDbAccessor_ptr ti_props(MarvoEnv_ptr env) { return PROP_DB_ACCESSOR(MarvoEnv_get_value(env, ENV_PROP_DB)); }

// The local-declaration check of the guarantee with warnings made errors;
// false (after its message) when the contract cannot be checked.
bool ti_check_unsupported_warnings(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  bool passed = false;
  {
    BoolOptionHeld held(ti_opts(env), TELD_OPT_MAKE_WARNINGS_ERRORS, true);
    passed = ErrorMgr_protect(ti_errors(env), [&] {
      TeldSyntacticCheck_check_local_var_decls(spec, comp, TeldContract_get_norm_guarantee(contract));
    });
  }
  if (!passed) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "the check of the implementation of the contract %N\ncannot be performed until the "
                           "warnings are resolved\n\n",
                           TeldContract_get_id(contract));
  }
  return passed;
}

}  // namespace

void TeldImplementation_check_contract(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract,
                                       CheckImplementationDumper_ptr report, int algorithm, int bound, int loop_bound) {
  (void)loop_bound;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  if (!ti_check_unsupported_warnings(spec, comp, contract)) return;

  node_ptr named = TeldContract_get_named_norm_guarantee(contract);
  node_ptr formula = TeldNode_remove_nil_context_from_expr(env, car(named));
  PropDbAccessor_ptr db = ti_props(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  const int index = PropDbAccessor_prop_create_and_add(db, st, formula, Prop_Ltl);
  if (index == -1) {
    Teld_warning_or_error_message(env, false,
                                  "Error: the guarantee of contract %N cannot be checked on the implementation\n",
                                  TeldContract_get_id(contract));
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(db, index);
  if (cdr(named) != Nil) Prop_set_name(prop, cdr(named));
  if (report != nullptr) CheckImplementationDumper_print_checking(report, contract, comp);

  if (algorithm == TELD_IMPL_ALGO_AUTO) {
    // Only finite models reach here: the others stopped while the model
    // was built.
    algorithm = TELD_IMPL_ALGO_BDD;
  }
  {
    OutputDetached detached(MarvoEnv_get_stream_mgr(env));
    switch (algorithm) {
      case TELD_IMPL_ALGO_BDD:
        PropDbAccessor_verify_prop_at_index(db, index);
        break;
      case TELD_IMPL_ALGO_BMC: {
        const int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(ti_opts(env)), nullptr);
        if (Bmc_SBMCGenSolveLtl(env, prop, bound, loop, true, true, BMC_DUMP_NONE, nullptr) != 0) {
          Teld_warning_or_error_message(env, false,
                                        "Error: something went wrong during teld_check_implementation with bmc "
                                        "algorithm\n");
        }
        break;
      }
      default:
        error_unreachable_code();
    }
  }
  if (report != nullptr) CheckImplementationDumper_print_counterexample(report, prop);
  if (opt_counter_examples(ti_opts(env)) && Prop_get_status(prop) == Prop_False && Prop_get_trace(prop) > 0) {
    TeldSpec_add_rel_trace_comp(spec, Prop_get_trace(prop) - 1, comp, TELD_TRACE_CHECK_IMPLEMENTATION);
  }
  if (report != nullptr) CheckImplementationDumper_print_prop_status(report, prop);
}

void TeldImplementation_check(TeldSpec_ptr spec, TeldComponent_ptr comp, CheckImplementationDumper_ptr report,
                              int algorithm, int bound, int loop_bound) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  HrcNode_ptr main = MarvoEnv_get_hrc_hierarchy(env);
  CheckImplementationDumper_begin(report, TeldComponent_get_name(comp));
  const bool done = ErrorMgr_protect(ti_errors(env), [&] {
    TeldComponent_check_implementation_compatibility(comp, main);
    Olist_ptr contracts = TeldComponent_get_contract_list(comp);
    for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(contracts)) {
      TeldImplementation_check_contract(spec, comp, element, report, algorithm, bound, loop_bound);
    }
  });
  CheckImplementationDumper_end(report);
  if (!done) ErrorMgr_marvo_exit(ti_errors(env), 1);
}

// ---- Mapping file ----------------------------------------------------------------------

namespace {

[[noreturn]] void ti_mapping_format_error(MarvoEnv_ptr env) {
  Teld_warning_or_error_message(env, false,
                                "Error: the format of the mapping file is wrong.\nThe correct format is:\n(<QCT "
                                "component name> +<DUZ filename>\\n)+\n");
  ErrorMgr_marvo_exit(ti_errors(env), 1);
}

bool ti_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The longest line of a mapping file: a component name and a file name.
constexpr std::size_t kMaxMappingLine = 65536;

// One whole line without its newline; false at the end of the file. A NUL
// byte or a line past kMaxMappingLine is not a mapping (an endless device
// given as the file stops here).
bool ti_read_line(MarvoEnv_ptr env, std::FILE* file, std::string& line) {
  line.clear();
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (c == '\0' || line.size() == kMaxMappingLine) ti_mapping_format_error(env);
    line.push_back(static_cast<char>(c));
  }
  return any;
}

}  // namespace

hash_ptr Teld_read_component_impl_file(TeldSpec_ptr spec, std::FILE* file, bool warn_only) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto* strings = MarvoEnv_get_string_mgr(env);
  struct Held {
    hash_ptr map = new_assoc();
    ~Held() {
      if (map != nullptr) free_assoc(map);
    }
  } held;
  std::vector<string_ptr> used;
  std::string line;
  while (ti_read_line(env, file, line)) {
    if (line.empty()) continue;
    std::size_t i = 0;
    while (i < line.size() && ti_blank(line[i])) ++i;
    const std::size_t name_start = i;
    while (i < line.size() && !ti_blank(line[i])) ++i;
    const std::string name = line.substr(name_start, i - name_start);
    while (i < line.size() && ti_blank(line[i])) ++i;
    std::string impl;
    if (i < line.size() && (line[i] == '\'' || line[i] == '"')) {
      const char quote = line[i++];
      const std::size_t close = line.find(quote, i);
      if (close == std::string::npos) ti_mapping_format_error(env);
      impl = line.substr(i, close - i);
      i = close + 1;
    } else {
      const std::size_t start = i;
      while (i < line.size() && !ti_blank(line[i])) ++i;
      impl = line.substr(start, i - start);
    }
    while (i < line.size() && ti_blank(line[i])) ++i;
    if (name.empty() || impl.empty() || i != line.size()) ti_mapping_format_error(env);

    node_ptr comp_name = ti_atom(env, name.c_str());
    TeldComponent_ptr comp = TeldSpec_get_component(spec, comp_name);
    if (comp == nullptr) {
      Teld_warning_or_error_message(env, false, "Error: component %N does not belong to the qct model\n", comp_name);
    }
    string_ptr impl_name = UStringMgr_find_string(strings, impl.c_str());
    void* previous = find_assoc(held.map, comp_name);
    if (previous != nullptr && previous != impl_name) {
      Teld_warning_or_error_message(env, false, "Error: component %N mapped twice\n", comp_name);
    }
    if (previous == nullptr) {
      for (string_ptr u : used) {
        if (u == impl_name) {
          Teld_warning_or_error_message(env, true, "Warning: multiple components are mapped to the same file %s\n",
                                        impl.c_str());
          break;
        }
      }
    }
    if (!TeldComponent_is_leaf(comp)) {
      Teld_warning_or_error_message(env, false, "Error: component %N is not a leaf as it should be\n", comp_name);
    }
    insert_assoc(held.map, comp_name, impl_name);
    used.push_back(impl_name);
  }
  Olist_ptr comps = TeldSpec_get_component_list(spec);
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(comps)) {
    if (!TeldComponent_is_leaf(comp) || find_assoc(held.map, TeldComponent_get_name(comp)) != nullptr) continue;
    if (warn_only) {
      Teld_warning_or_error_message(env, true, "Warning: the mapping file misses component %N\n",
                                    TeldComponent_get_name(comp));
    } else {
      Teld_warning_or_error_message(env, false, "Error: the mapping file misses component %N\n",
                                    TeldComponent_get_name(comp));
    }
  }
  return std::exchange(held.map, nullptr);
}
