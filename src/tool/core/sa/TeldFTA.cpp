// Fault-tree analysis of contract refinements: failure ports, the weakened
// obligations of each refinement step, the engines run on them and the
// fault tree printed for the system's contracts.
#include "tool/core/sa/TeldFTA.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/ft/ftOutput.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "tool/core/checks/TeldCheckValidationProp.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/checks/TeldPartialOps.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/sa/TeldFailuresUtil.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/utils/TeldDomain.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "kit/InputFile.h"

namespace {

node_ptr fta_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// A contract identifier or event in its canonical dotted form.
node_ptr fta_name(MarvoEnv_ptr env, node_ptr n) {
  return fta_normal(env, TeldFailuresUtil_expr_normalize(env, TeldNode_remove_nil_context_from_expr(env, n)));
}

node_ptr fta_out_event(MarvoEnv_ptr env, node_ptr id) {
  return fta_name(env, TeldFailuresUtil_variable_add_fault(env, fta_name(env, id), "FAILURE_O"));
}
node_ptr fta_in_event(MarvoEnv_ptr env, node_ptr id) {
  return fta_name(env, TeldFailuresUtil_variable_add_fault(env, fta_name(env, id), "FAILURE_I"));
}

// (not G event) -> f
node_ptr fta_weaken(MarvoEnv_ptr env, node_ptr event, node_ptr f) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr always = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), OP_GLOBAL, event, Nil);
  return ExprMgr_implies(em, ExprMgr_not(em, always), f);
}

// Declares a boolean interface port of the component, once: a run after
// another adds nothing.
void fta_declare_port(TeldComponent_ptr comp, node_ptr name, int direction) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (TeldComponent_is_symbol_declared(comp, name)) return;
  node_ptr port = NodeMgr_find_node(nodes, TELD_PORT, name, Node_find_boolean_type(nodes));
  if (find_assoc(TeldComponent_get_simple_symb_table(comp), fta_normal(env, name)) == Nil) {
    TeldComponent_declare_symbol(comp, port);
  }
  TeldComponent_declare_interface_var(comp, NodeMgr_find_node(nodes, TELD_IO_PORT, NODE_FROM_INT(direction), port));
}

// Whether an interface variable of the subcomponent type is the output
// failure port of its contract named sub_contract.
bool fta_has_fault_port(MarvoEnv_ptr env, TeldComponent_ptr sub, node_ptr sub_contract) {
  const std::string wanted = sa_printed(env, sub_contract);
  bool found = false;
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(sub, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS);
  for (; !found && !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    const std::string text = sa_printed(env, TeldCompSymbIter_element(it));
    // The whole last name, so that a contract whose name holds another's
    // does not find the other's port.
    found = TeldFailuresUtil_get_failure_port_direction(env, text.c_str()) == 1 &&
            (text == wanted + "-FAILURE_O" || text.ends_with("." + wanted + "-FAILURE_O"));
  }
  TeldCompSymbIter_destroy(it);
  return found;
}

// The key "eteldcurrentcomponent" names the component while it is analysed.
struct CurrentComponent {
  MarvoEnv_ptr env;
  CurrentComponent(MarvoEnv_ptr e, node_ptr name) : env(e) {
    if (MarvoEnv_has_value(env, TELD_CURRENT_COMPONENT_KEY)) MarvoEnv_remove_value(env, TELD_CURRENT_COMPONENT_KEY);
    MarvoEnv_set_value(env, TELD_CURRENT_COMPONENT_KEY, name);
  }
  ~CurrentComponent() {
    if (MarvoEnv_has_value(env, TELD_CURRENT_COMPONENT_KEY)) MarvoEnv_remove_value(env, TELD_CURRENT_COMPONENT_KEY);
  }
  CurrentComponent(const CurrentComponent&) = delete;
  CurrentComponent& operator=(const CurrentComponent&) = delete;
};

// One refining member of a contract: its instance, the subcontract's
// formulas in the parent's context and its two failure events.
struct LocalContract {
  node_ptr id;          // inst.D
  node_ptr assumption;  // A_i, prefixed with the instance
  node_ptr guarantee;   // Γ_i, prefixed with the instance
  node_ptr out_event;   // outF(inst.D)
  node_ptr in_event;    // inF(inst.D)
};

void fta_split_member(MarvoEnv_ptr env, node_ptr member, node_ptr* instance, node_ptr* name) {
  node_ptr m = fta_normal(env, TeldNode_remove_nil_context_from_expr(env, member));
  if (node_get_type(m) == DOT) {
    *instance = car(m);
    *name = cdr(m);
  } else {
    *instance = Nil;
    *name = m;
  }
}

std::vector<LocalContract> fta_local_contracts(TeldSpec_ptr spec, TeldComponent_ptr comp, Set_t members) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  const bool log = opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 3);
  std::vector<LocalContract> out;
  Set_Iterator_t iter;
  SET_FOREACH(members, iter) {
    auto member = static_cast<node_ptr>(Set_GetMember(members, iter));
    node_ptr instance;
    node_ptr name;
    fta_split_member(env, member, &instance, &name);
    TeldComponent_ptr sub = instance == Nil ? nullptr : TeldSpec_get_subcomponent(spec, comp, instance);
    if (sub == nullptr) {
      node_ptr type = instance == Nil ? Nil : TeldComponent_get_sub_type_name(comp, instance);
      if (type == Nil) ErrorMgr_rpterr_node(errors, instance, "Error: sub component not defined: ");
      ErrorMgr_rpterr_node(errors, type, "Error: component type not defined: ");
    }
    TeldContract_ptr sc = TeldComponent_get_contract(sub, name);
    if (sc == nullptr) ErrorMgr_rpterr_node(errors, member, "Error: sub contract not defined: ");
    node_ptr a = TeldContract_get_assumption(sc);
    node_ptr g = TeldContract_get_guarantee(sc);
    if (TeldComponent_is_async(comp)) {
      a = TeldAsync_rewrite_with_stuttering(sub, a);
      g = TeldAsync_rewrite_with_stuttering(sub, g);
      if (log) {
        Logger_log(logger, "%s: ", "TeldSpec_compute_fault_tree_int");
        Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Stuttered A->G:\n%N\n", g);
        Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Stuttered A:\n%N\n", a);
      }
    }
    fta_declare_port(sub, fta_out_event(env, name), TELD_DIRECTION_OUTPUT);
    fta_declare_port(sub, fta_in_event(env, name), TELD_DIRECTION_INPUT);
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    a = TeldComponent_prefix_comp_vars(a, comp, instance, st);
    g = TeldComponent_prefix_comp_vars(g, comp, instance, st);
    if (!fta_has_fault_port(env, sub, name)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Warning: fault port not found!\n");
    }
    node_ptr id = fta_name(env, member);
    out.push_back(LocalContract{id, a, g, fta_out_event(env, id), fta_in_event(env, id)});
  }
  // The new ports of the subcomponents become the parent's names too.
  TeldSpec_declare_refinement_vars(spec, true);
  return out;
}

// Stuttering, the component's constraint and its connections.
node_ptr fta_close(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (TeldComponent_is_async(comp)) f = TeldAsync_apply_stuttering(spec, comp, f);
  node_ptr constraint = TeldComponent_get_constraint(comp);
  if (constraint != Nil) f = ExprMgr_and(em, f, constraint);
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 3)) {
    Logger_ptr logger = MarvoEnv_get_logger(env);
    Logger_log(logger, "%s: ", "TeldComponent_build_PO_imp_FTA");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "A -> G:\n%N\n", f);
  }
  return TeldComponent_apply_connection(comp, f);
}

double fta_percent(int done, int total) { return total == 0 ? 0.0 : 100.0 * done / total; }

struct Analysis {
  TeldSpec_ptr spec;
  hash_ptr results;
  TeldFtaCache& cache;
  CheckRefinementDumper_ptr dumper;
  CheckRefinementResult_ptr verdicts;
  const TeldEngineRow& algorithm;
  int bound;
  int total;
  int done;
  // The leaves extended with the library, and for each library entry for
  // a module the number of those leaves' models without it.
  int leaves_extended;
  std::map<TeldLibraryEntry, int> unmatched;
};

// A later condition of the same event replaces the earlier one.
void fta_store(hash_ptr results, node_ptr event, TeldComponent_ptr comp, node_ptr condition) {
  auto old = reinterpret_cast<Pair_ptr>(find_assoc(results, event));
  if (old != nullptr) Pair_destroy(old);
  insert_assoc(results, event, reinterpret_cast<node_ptr>(Pair_create(comp, condition)));
}

// The condition of one obligation: from the cache, else from the engines.
node_ptr fta_condition(Analysis& a, TeldComponent_ptr comp, node_ptr parent_path, node_ptr contract_id,
                       node_ptr local_event, node_ptr obligation) {
  MarvoEnv_ptr env = TeldSpec_get_environment(a.spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const auto key = std::make_tuple(parent_path, TeldComponent_get_name(comp), contract_id, local_event);
  auto hit = a.cache.conditions.find(key);
  if (hit != a.cache.conditions.end()) {
    StreamMgr_print_output(streams, "[]\n");
    return hit->second;
  }
  node_ptr condition = TeldSpec_fault_tree_analysis(a.spec, comp, obligation, a.algorithm, a.bound);
  a.cache.conditions.emplace(key, condition);
  return condition;
}

void fta_print_po(MarvoEnv_ptr env, node_ptr po) {
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 1)) {
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "\nProof obligation: %N\n",
                            po);
  }
}

void fta_print_result(MarvoEnv_ptr env, node_ptr event, node_ptr condition) {
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 1)) {
    StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "Result: %N := %N\n\n", event,
                            condition);
  }
}

void fta_contract(Analysis& a, TeldComponent_ptr comp, TeldContract_ptr contract, node_ptr path, node_ptr parent_path) {
  MarvoEnv_ptr env = TeldSpec_get_environment(a.spec);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  node_ptr cid = fta_name(env, TeldContract_get_id(contract));
  fta_declare_port(comp, fta_in_event(env, cid), TELD_DIRECTION_INPUT);
  Set_t members = TeldComponent_get_contract_refinement(comp, contract);
  if (members == nullptr || Set_IsEmpty(members)) return;
  CheckRefinementDumper_print_refinedby(a.dumper, comp, contract, members);
  StreamMgr_inc_indent_size(streams);
  const std::vector<LocalContract> locals = fta_local_contracts(a.spec, comp, members);
  node_ptr parent_assumption = fta_weaken(env, fta_in_event(env, cid), TeldContract_get_assumption(contract));
  auto prefixed = [&](node_ptr e) {
    return fta_name(env, TeldFailuresUtil_expr_normalize(env, TeldFailuresUtil_expr_add_prefix(env, e, path, false)));
  };
  // Each contract's entries are also kept apart, for the trees that reach
  // it; an undecided condition (null) is kept as such, and makes those
  // trees unknown.
  auto store = [&](node_ptr event, node_ptr condition) {
    if (condition != Nil) fta_store(a.results, event, comp, condition);
    a.cache.stored[{path, contract}].emplace_back(event, comp, condition);
  };
  // An event that happens with no fault is told at any verbosity: the
  // refinement of this contract fails as it stands, also where no tree of
  // the system's contracts reaches the event.
  auto no_fault = [&](node_ptr event) {
    StreamMgr_nprint_output(streams, printer, "Result: %N := TRUE\n", event);
    StreamMgr_nprint_output(streams, printer, "The refinement of %N fails with no fault: %N := TRUE.\n\n",
                            prefixed(cid), event);
  };
  auto decided = [&](node_ptr event, node_ptr condition) {
    if (condition == Nil) {
      store(event, Nil);
      StreamMgr_nprint_output(streams, printer, "Result: %N := UNKNOWN\n\n", event);
      return;
    }
    node_ptr stored = prefixed(condition);
    store(event, stored);
    if (ExprMgr_is_true(em, stored)) {
      no_fault(event);
    } else {
      fta_print_result(env, event, stored);
    }
  };

  // The guarantee: every member keeps its guarantee unless it fails, the
  // parent's environment its assumption unless it fails, and the parent's
  // guarantee is violated.
  node_ptr po = ExprMgr_true(em);
  for (const LocalContract& l : locals) {
    po = ExprMgr_and(em, po, ExprMgr_implies(em, l.assumption, fta_weaken(env, l.out_event, l.guarantee)));
  }
  po = ExprMgr_and(em, po, parent_assumption);
  po = ExprMgr_and(em, po, ExprMgr_not(em, TeldContract_get_guarantee(contract)));
  po = fta_close(a.spec, comp, po);
  fta_print_po(env, po);
  const node_ptr out_event = fta_out_event(env, cid);
  if (ExprMgr_is_true(em, po)) {
    // Violated whatever the faults: the event happens with no failure, which
    // the tree says by TRUE (left out, it would read as a basic fault).
    CheckRefinementResult_add_value(a.verdicts, CRR_VERDICT_NOT_OK, comp, contract, nullptr, CRR_PROOF_IMPLEMENTATION,
                                    true);
    CheckRefinementDumper_print_value(a.dumper, comp, contract, nullptr, CRR_PROOF_IMPLEMENTATION);
    store(prefixed(out_event), ExprMgr_true(em));
  } else if (ExprMgr_is_false(em, po)) {
    // Never violated: the event is recorded as impossible rather than left
    // out, where the tree would take it for a basic fault.
    store(prefixed(out_event), ExprMgr_false(em));
  } else {
    ++a.done;
    StreamMgr_nprint_output(streams, printer, "(%.2f%%) Local Faults Dependencies, component: %N ... ",
                            fta_percent(a.done, a.total), TeldComponent_get_name(comp));
    decided(prefixed(out_event), fta_condition(a, comp, parent_path, cid, out_event, po));
  }

  StreamMgr_print_output(streams, "Checking environment:\n\n");
  for (std::size_t j = 0; j < locals.size(); ++j) {
    node_ptr f = ExprMgr_true(em);
    for (std::size_t i = 0; i < locals.size(); ++i) {
      if (i == j) continue;
      const LocalContract& l = locals[i];
      f = ExprMgr_and(
          em, f,
          ExprMgr_implies(em, fta_weaken(env, l.in_event, l.assumption), fta_weaken(env, l.out_event, l.guarantee)));
    }
    f = ExprMgr_and(em, f, parent_assumption);
    f = ExprMgr_and(em, f, ExprMgr_not(em, locals[j].assumption));
    f = fta_close(a.spec, comp, f);
    fta_print_po(env, f);
    node_ptr event = prefixed(locals[j].in_event);
    if (ExprMgr_is_true(em, f) || ExprMgr_is_false(em, f)) {
      ++a.done;
      StreamMgr_nprint_output(streams, printer, "(%.2f%%) Local Faults Dependencies, contract: %N\n",
                              fta_percent(a.done, a.total), locals[j].id);
      store(event, f);
      if (ExprMgr_is_true(em, f)) {
        no_fault(event);
      } else {
        StreamMgr_nprint_output(streams, printer, "Result: %N := FALSE\n\n", event);
      }
      continue;
    }
    ++a.done;
    StreamMgr_nprint_output(streams, printer, "(%.2f%%) Local Faults Dependencies, contract: %N ... ",
                            fta_percent(a.done, a.total), locals[j].id);
    decided(event, fta_condition(a, comp, parent_path, cid, locals[j].in_event, f));
  }
  StreamMgr_reset_indent_size(streams);
  CheckRefinementDumper_print_footer(a.dumper);
}

// An error of the leaf's analysis: the message, and the command fails
// with status 1.
[[noreturn]] void fta_leaf_fails(MarvoEnv_ptr env, const char* fmt, const char* first, const char* second) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), fmt, first, second);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// The fault tree of a leaf implemented by a model: the model extended
// with the fault modes of the library, and for each contract the fault
// modes under which its guarantee can fail, as a region over their history
// variables read back as the fault-mode predicates.
void fta_leaf(Analysis& a, TeldComponent_ptr comp, node_ptr path, const char* duz, const char* fault_library) {
  MarvoEnv_ptr env = TeldSpec_get_environment(a.spec);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  StreamMgr_nprint_output(streams, printer, "Checking implementation \"%N\":\n", TeldComponent_get_name(comp));
  TeldImplementation_refuse_reserved_name(a.spec, comp);

  // What the analysis makes, gone on every way out: the installed model
  // (its hierarchy and table with it), or the hierarchy not yet installed.
  struct Made {
    OptsHandler_ptr opts;
    std::string input;
    HrcNode_ptr nominal = nullptr;
    Olist_ptr hvars = Olist_create();
    hash_ptr hvar_to_pred = new_assoc();
    FlatHierarchy_ptr fh = nullptr;
    ReqanProxy_ptr installed = nullptr;
    std::vector<Prop_ptr> props = {};
    ~Made() {
      for (Prop_ptr p : props) Prop_destroy(p);
      if (installed != nullptr) {
        TeldFailuresUtil_deinit_encoders(installed);
      } else if (fh != nullptr) {
        SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
        FlatHierarchy_destroy(fh);
        TeldSymbTable_destroy(st);
      }
      if (nominal != nullptr) HrcNode_destroy_recur(nominal);
      Olist_destroy(hvars);
      free_assoc(hvar_to_pred);
      if (input.empty()) {
        reset_input_file(opts);
      } else {
        set_input_file(opts, input.c_str());
      }
    }
  } made{opts, get_input_file(opts) != nullptr ? get_input_file(opts) : ""};
  {
    // The reader's messages name the model file.
    set_input_file(opts, duz);
    const int status = Parser_read_model(env, duz);
    if (made.input.empty()) {
      reset_input_file(opts);
    } else {
      set_input_file(opts, made.input.c_str());
    }
    if (status != 0) fta_leaf_fails(env, "Error: unable to read duz file %s\n", duz, nullptr);
  }
  made.nominal =
      Compile_hrc_from_parse_tree(env, MarvoEnv_get_node_mgr(env), sym_intern(env, "main"), Parser_get_parsed_tree());
  std::vector<TeldLibraryEntry> unmatched;
  {
    // The model's own errors name the model file.
    const ParserInputFileGuard file(opts, duz);
    made.fh =
        TeldFailuresUtil_extend_model(env, made.nominal, fault_library, made.hvars, made.hvar_to_pred, &unmatched);
  }
  if (made.fh == nullptr) {
    fta_leaf_fails(env, "Error: the model of %s could not be extended with the fault library %s\n", duz, fault_library);
  }
  ++a.leaves_extended;
  for (const TeldLibraryEntry& e : unmatched) ++a.unmatched[e];
  // No fault mode, or no contract to fail: nothing to say about the leaf.
  if (Olist_is_empty(made.hvars) || TeldComponent_get_contract_list(comp) == nullptr) return;
  SymbTable_ptr st = FlatHierarchy_get_symb_table(made.fh);
  made.installed = TeldFailuresUtil_init_encoders(env, made.fh);
  SexpFsm_ptr machine = MarvoEnv_get_sexp_fsm(env);

  std::vector<std::tuple<TeldContract_ptr, node_ptr, node_ptr>> found;
  for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    // The leaf fails its contract where its guarantee fails in an
    // environment that keeps the assumption: a run that breaks the
    // assumption is the environment's failure, which the parent's
    // obligations weigh, and no failure of the leaf.
    node_ptr assumption = Compile_FlattenSexp(st, TeldContract_get_assumption(c), Nil);
    node_ptr guarantee = Compile_FlattenSexp(st, TeldContract_get_guarantee(c), Nil);
    made.props.push_back(Prop_create_partial(env, ExprMgr_and(em, assumption, ExprMgr_not(em, guarantee)), Prop_Ltl));
    Prop_set_scalar_sexp_fsm(made.props.back(), machine);
    // No region: the search could not decide (its warning says why), and
    // the contract's condition is unknown. The search starts from the
    // command's bound.
    node_ptr region = ComputeFaultTreeAsRegion(env, made.props.back(), made.hvars, false, false, -1, a.bound);
    found.emplace_back(c, fta_out_event(env, TeldContract_get_id(c)),
                       region == Nil ? Nil : TeldFailuresUtil_convert_hvar_to_fm(env, region, made.hvar_to_pred));
  }
  // The fault modes are named after the leaf: the model's first identifier
  // (the instance of the module the leaf stands for) is dropped, unless two
  // fault modes of the model, of two instances in it, would then get one
  // name and be taken for one fault.
  bool drop_first = true;
  {
    std::set<node_ptr> names;
    for (node_ptr hvar : Olist_range<node_ptr>(made.hvars)) {
      node_ptr pred = reinterpret_cast<node_ptr>(find_assoc(made.hvar_to_pred, hvar));
      drop_first =
          drop_first && names.insert(fta_name(env, TeldFailuresUtil_expr_add_prefix(env, pred, path, true))).second;
    }
  }
  for (const auto& [contract, event, region] : found) {
    node_ptr key = fta_name(env, TeldFailuresUtil_expr_add_prefix(env, event, path, false));
    if (region == Nil) {
      a.cache.stored[{path, contract}].emplace_back(key, comp, Nil);
      StreamMgr_nprint_output(streams, printer, "Result: %N := UNKNOWN\n", key);
      continue;
    }
    node_ptr stored = fta_name(env, TeldFailuresUtil_expr_add_prefix(env, region, path, drop_first));
    fta_store(a.results, key, comp, stored);
    a.cache.stored[{path, contract}].emplace_back(key, comp, stored);
    if (opt_verbose_level_ge(opts, 1)) StreamMgr_nprint_output(streams, printer, "Result: %N := %N\n", key, stored);
  }
  StreamMgr_print_output(streams, "\n");
}

void fta_component(Analysis& a, TeldComponent_ptr comp, TeldContract_ptr only, node_ptr path, node_ptr parent_path,
                   hash_ptr impl_map, const char* fault_library) {
  MarvoEnv_ptr env = TeldSpec_get_environment(a.spec);
  node_ptr name = TeldComponent_get_name(comp);
  if (path == Nil) path = fta_name(env, name);
  {
    CurrentComponent current(env, name);
    Olist_ptr contracts = TeldComponent_get_contract_list(comp);
    if (contracts != nullptr) {
      for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(contracts)) {
        if (only != nullptr && c != only) continue;
        fta_contract(a, comp, c, path, parent_path);
      }
    }
    if (!TeldComponent_has_contract_refinement(comp) && impl_map != nullptr && fault_library != nullptr &&
        find_assoc(impl_map, name) != Nil) {
      fta_leaf(a, comp, path,
               static_cast<const char*>(
                   UStringMgr_get_string_text(reinterpret_cast<string_ptr>(find_assoc(impl_map, name)))),
               fault_library);
    }
  }
  Olist_ptr subs = TeldComponent_get_sub_list(comp);
  if (subs == nullptr) return;
  for (node_ptr sub : Olist_range<node_ptr>(subs)) {
    TeldComponent_ptr type = TeldSpec_get_component(a.spec, cdr(sub));
    if (type == nullptr) continue;
    node_ptr sub_path = fta_name(env, CompileFlatten_concat_contexts(env, path, car(sub)));
    fta_component(a, type, nullptr, sub_path, path, impl_map, fault_library);
  }
}

// The result map of one tree, released with its pairs, and the events of
// the contracts it reaches whose condition the engines could not decide.
struct TreeEntries {
  hash_ptr results = new_assoc();
  std::set<node_ptr> unknown;
  TreeEntries() = default;
  TreeEntries(const TreeEntries&) = delete;
  TreeEntries& operator=(const TreeEntries&) = delete;
  ~TreeEntries() {
    for (auto& entry : assoc_entries<node_ptr, Pair_ptr>(results)) Pair_destroy(entry.second);
    free_assoc(results);
  }
};

// The entries of the tree of the system contract: those of every contract
// its refinement reaches, member by member down the instances. An event
// that two reached contracts store is the environment event of a
// subcontract refining both: the environment must keep the assumptions of
// both (unless they fail), so each condition is necessary for the
// subcontract's assumption to fail, and the tree takes both.
void fta_tree_entries(TeldSpec_ptr spec, TeldFtaCache& cache, TeldComponent_ptr system, TeldContract_ptr top,
                      TreeEntries& tree) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  hash_ptr results = tree.results;
  struct Reached {
    node_ptr path;
    TeldComponent_ptr comp;
    TeldContract_ptr contract;
  };
  std::vector<Reached> work{{fta_name(env, TeldComponent_get_name(system)), system, top}};
  std::set<std::pair<node_ptr, TeldContract_ptr>> seen{{work.front().path, top}};
  while (!work.empty()) {
    const Reached r = work.back();
    work.pop_back();
    for (const auto& [event, comp, condition] : cache.stored[{r.path, r.contract}]) {
      if (condition == Nil) {
        tree.unknown.insert(event);
        continue;
      }
      auto old = reinterpret_cast<Pair_ptr>(find_assoc(results, event));
      node_ptr joined = old == nullptr
                            ? condition
                            : fta_name(env, ExprMgr_and(em, static_cast<node_ptr>(Pair_get_second(old)), condition));
      fta_store(results, event, comp, joined);
    }
    Set_t members = TeldComponent_get_contract_refinement(r.comp, r.contract);
    if (members == nullptr) continue;
    Set_Iterator_t iter;
    SET_FOREACH(members, iter) {
      node_ptr instance;
      node_ptr name;
      fta_split_member(env, static_cast<node_ptr>(Set_GetMember(members, iter)), &instance, &name);
      TeldComponent_ptr sub = instance == Nil ? nullptr : TeldSpec_get_subcomponent(spec, r.comp, instance);
      TeldContract_ptr sc = sub != nullptr ? TeldComponent_get_contract(sub, name) : nullptr;
      if (sc == nullptr) continue;
      node_ptr path = fta_name(env, CompileFlatten_concat_contexts(env, r.path, instance));
      if (seen.insert({path, sc}).second) work.push_back({path, sub, sc});
    }
  }
}

// The first undecided event the tree of top reaches through the
// definitions, or null: the tree then is unknown.
node_ptr fta_unknown_reached(MarvoEnv_ptr env, const TreeEntries& tree, node_ptr top) {
  if (tree.unknown.empty()) return Nil;
  std::vector<node_ptr> work{fta_name(env, top)};
  std::set<node_ptr> seen{work.front()};
  while (!work.empty()) {
    node_ptr name = work.back();
    work.pop_back();
    if (tree.unknown.contains(name)) return name;
    auto entry = reinterpret_cast<Pair_ptr>(find_assoc(tree.results, name));
    if (entry == nullptr) continue;
    std::vector<node_ptr> leaves;
    formula_get_leaves(env, static_cast<node_ptr>(Pair_get_second(entry)), false, leaves);
    for (node_ptr leaf : leaves) {
      node_ptr n = fta_name(env, leaf);
      if (seen.insert(n).second) work.push_back(n);
    }
  }
  return Nil;
}

}  // namespace

node_ptr assumption_add_faults(MarvoEnv_ptr env, node_ptr assumption, TeldContract_ptr contract, bool global) {
  node_ptr event =
      global || contract == nullptr ? sym_intern(env, "FAILURE_I") : fta_in_event(env, TeldContract_get_id(contract));
  return fta_weaken(env, event, assumption);
}

node_ptr guarantee_add_faults(MarvoEnv_ptr env, node_ptr guarantee, TeldContract_ptr contract, bool keep, bool global) {
  if (keep) return guarantee;
  node_ptr event =
      global || contract == nullptr ? sym_intern(env, "FAILURE_O") : fta_out_event(env, TeldContract_get_id(contract));
  return fta_weaken(env, event, guarantee);
}

int teld_compute_PO_count(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract) {
  int count = 0;
  Olist_ptr contracts = TeldComponent_get_contract_list(component);
  if (contracts != nullptr) {
    for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(contracts)) {
      if (contract != nullptr && c != contract) continue;
      Set_t members = TeldComponent_get_contract_refinement(component, c);
      if (members != nullptr) count += Set_GiveCardinality(members) + 1;
    }
  }
  Olist_ptr subs = TeldComponent_get_sub_list(component);
  if (subs == nullptr) return count;
  for (node_ptr sub : Olist_range<node_ptr>(subs)) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(sub));
    if (type != nullptr) count += teld_compute_PO_count(spec, type, nullptr);
  }
  return count;
}

node_ptr TeldSpec_fault_tree_analysis(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr obligation,
                                      const TeldEngineRow& algorithm, int bound) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (TeldTimeDomain_get_time_domain(env) != TELD_TIME_DISCRETE) {
    ErrorMgr_time_model_not_available(MarvoEnv_get_error_mgr(env), "hybrid time");
  }
  DynamicReorderScope reorder(opts);
  // The last check of the BDD loop, once every cut set is blocked, may
  // build a tableau without initial states: that is its answer, not a
  // fault of the model.
  ErrorTagOffScope tag_off(MarvoEnv_get_error_mgr(env), "fsm_init_empty");
  TeldSpec_declare_refinement_vars(spec, true);
  const bool smt = TeldSpec_does_language_require_zoltrix(spec);
  if (algorithm.region == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "no fault-tree search of algorithm %d",
                            static_cast<int>(algorithm.engine));
  }
  // What one search builds, released on every way out: the proxies before
  // the tables their encodings hang on. A search sets its proxies up and
  // resets them: each search has problems of its own.
  struct Made {
    FlatHierarchy_ptr fh[2] = {nullptr, nullptr};
    SymbTable_ptr st[2] = {nullptr, nullptr};
    ReqanProxy_ptr proxy[2] = {nullptr, nullptr};
    ~Made() {
      for (int k = 1; k >= 0; --k) {
        if (proxy[k] != nullptr) {
          ReqanProxy_destroy(proxy[k]);
        } else if (fh[k] != nullptr) {
          FlatHierarchy_destroy(fh[k]);
        }
        if (st[k] != nullptr) TeldSymbTable_destroy(st[k]);
      }
    }
  };
  // A search on the environment's model runs its checks there, which one
  // problem installs, while the parametric search sets up and resets a
  // proxy of its own: two copies of the problem.
  const int copies = algorithm.region_on_model ? 2 : 1;
  auto build = [&](Made& made) {
    // In the old layout main is the component itself: the failure events
    // keep the names the obligation gives them.
    BoolOptionScope old_format(opts, TELD_OPT_OLD_DUZ_FORMAT, true);
    for (int k = 0; k < copies; ++k) {
      made.fh[k] = Teld2Hrc_flatten_problem(spec, component, Teld2Hrc_build_refinement_problem_hrc);
      made.st[k] = FlatHierarchy_get_symb_table(made.fh[k]);
    }
  };
  auto search = [&](Made& made, node_ptr flat) {
    for (int k = 0; k < copies; ++k) {
      made.proxy[k] = ReqanProxy_create(env, made.fh[k], REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT, false, false);
      ReqanProxy_set_bound(made.proxy[k], bound);
    }
    TeldEngineRegion region{flat, bound, TeldFailuresUtil_is_failure_port, smt, made.proxy[0], nullptr, nullptr};
    if (algorithm.region_on_model) {
      region.proxy = made.proxy[1];
      region.model_proxy = made.proxy[0];
      region.model_table = made.st[0];
    }
    return algorithm.region(env, region);
  };
  Made made;
  build(made);
  node_ptr flat = Nil;
  {
    BoolOptionScope old_format(opts, TELD_OPT_OLD_DUZ_FORMAT, true);
    flat = Compile_FlattenSexp(made.st[0], obligation, Teld2Hrc_component_context(spec, component));
  }
  // An operation that may lack a value (a division whose divisor may be 0,
  // a shift, an array access) has none there: the condition is
  // the one of what possibly holds where it is also the one of what surely
  // holds; where they differ it depends on that value.
  TeldPartialReadings zero;
  if (!TeldPartialOps_readings(made.st[0], flat, &zero)) return search(made, flat);
  node_ptr possibly = search(made, zero.possibly);
  Made again;
  build(again);
  node_ptr surely = search(again, zero.surely);
  if (possibly == Nil || surely == Nil) return Nil;
  if (possibly != surely) TeldPartialOps_refuse(spec, component, false, zero.operation);
  return possibly;
}

int TeldSpec_compute_fault_tree_int(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract,
                                    hash_ptr results, int total_POs, int done_POs, node_ptr instance_path,
                                    TeldFtaCache& cache, hash_ptr impl_map, const char* fault_library,
                                    CheckRefinementDumper_ptr dumper, const TeldEngineRow& algorithm, int bound) {
  Analysis a{spec,      results,  cache, dumper, CheckRefinementDumper_get_result(dumper), algorithm, bound,
             total_POs, done_POs, 0,     {}};
  fta_component(a, component, contract, instance_path, Nil, impl_map, fault_library);
  // An entry for a module that no extended leaf's model has extends
  // nothing, and the leaves' failures are basic events without a word:
  // it is said once, at the library's line.
  for (const auto& [entry, models] : a.unmatched) {
    if (models != a.leaves_extended) continue;
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(TeldSpec_get_environment(spec)),
                          "Warning: file %s: line %ld: Nominal Component '%s' does not exists in the Nominal Model\n",
                          fault_library, entry.line, entry.module.c_str());
  }
  return a.done;
}

CheckRefinementResult_ptr TeldFTA_generate_fault_tree(TeldSpec_ptr spec, const char* contract_name,
                                                      const TeldEngineRow& algorithm, int bound, bool,
                                                      const char* output_dir, TeldOutputMgr_ptr output_mgr,
                                                      const char* mapping_file, const char* fault_library,
                                                      const char* xml_output_file, bool text_report) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // The XML trees printed on the output stream go where it went before the
  // text report, if any, is dropped.
  std::FILE* xml_stream = StreamMgr_get_output_stream(streams);
  std::optional<StreamRedirect> no_text;
  if (!text_report) no_text.emplace(streams, StreamSide::Output, nullptr);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  Olist_ptr contracts = system != nullptr ? TeldComponent_get_contract_list(system) : nullptr;
  if (contracts == nullptr || Olist_is_empty(contracts)) {
    Teld_warning_or_error_message(env, true,
                                  "TELD Compute Fault Tree:\nsystem component has no contract refinement, exiting.\n");
    return nullptr;
  }
  TeldContract_ptr only = nullptr;
  if (contract_name != nullptr) {
    only = TeldComponent_get_contract(system, fta_normal(env, sym_intern(env, contract_name)));
    // A contract asked for and not there fails the command.
    if (only == nullptr) {
      Teld_warning_or_error_message(env, false, "TELD Compute Fault Tree:\ncontract \"%s\" is not defined.\n",
                                    contract_name);
      return nullptr;
    }
  }
  // What the analysis makes, released on every way out but the result.
  struct Parts {
    CheckRefinementResult_ptr result = nullptr;
    CheckRefinementDumper_ptr dumper = nullptr;
    hash_ptr results = nullptr;
    hash_ptr impl_map = nullptr;
    bool keep_result = false;
    ~Parts() {
      if (dumper != nullptr) CheckRefinementDumper_destroy(dumper);
      if (results != nullptr) {
        for (auto& entry : assoc_entries<node_ptr, Pair_ptr>(results)) Pair_destroy(entry.second);
        free_assoc(results);
      }
      if (impl_map != nullptr) free_assoc(impl_map);
      if (!keep_result && result != nullptr) CheckRefinementResult_destroy(result);
    }
  } parts;
  parts.result = CheckRefinementResult_create(spec);
  parts.dumper = CheckRefinementDumper_create(env, output_mgr, parts.result);
  CheckRefinementDumper_begin(parts.dumper);
  if (mapping_file != nullptr) {
    std::FILE* file = teld::fopen_input_file(mapping_file);
    if (file == nullptr)
      Teld_warning_or_error_message(env, false, "Mapping file %s could not be opened\n", mapping_file);
    struct Closer {
      std::FILE* f;
      ~Closer() { std::fclose(f); }
    } closer{file};
    parts.impl_map = Teld_read_component_impl_file(spec, file, false, mapping_file);
  }
  parts.results = new_assoc();
  TeldFtaCache cache;
  const int total = teld_compute_PO_count(spec, system, only);
  TeldSpec_compute_fault_tree_int(spec, system, only, parts.results, total, 0, Nil, cache, parts.impl_map,
                                  fault_library, parts.dumper, algorithm, bound);

  node_ptr system_name = fta_name(env, TeldComponent_get_name(system));
  // One XML file named by the caller and several trees: the file holds
  // each, in one document written once they are all built (none when no
  // tree is known).
  const bool one_document = xml_output_file != nullptr && only == nullptr && Olist_get_size(contracts) > 1;
  // "-" is the output stream: the trees are printed there, after the
  // report of the last one, and no file is written.
  const bool on_output = xml_output_file != nullptr && std::strcmp(xml_output_file, "-") == 0;
  const bool collect = one_document || on_output;
  struct Trees {
    std::vector<FaultTree_ptr> all;
    ~Trees() {
      for (FaultTree_ptr t : all) ft_destroy_tree(t);
    }
  } trees;
  // The files of every tree are written together or not at all: each is
  // checked and written beside its place, and all are moved in at the end.
  // The files named after the contracts are new ones (a file of an earlier
  // run is kept, and then none is written); the file the user names with
  // -o replaces the one there, which is said.
  teld::OutputBatch batch;
  bool files_failed = false;
  bool in_the_way = false;
  std::vector<std::string> refusals;
  auto stage = [&](const std::string& target, teld::OutputMode mode) {
    teld::OutputOpen why;
    std::string staged = TeldOutputs_stage(env, batch, target.c_str(), mode, &why);
    if (staged.empty()) {
      refusals.push_back(TeldOutputs_refusal(target.c_str(), why));
      in_the_way = in_the_way || why.error == std::strerror(EEXIST);
      files_failed = true;
    }
    return staged;
  };
  // What the report said so far goes out before an error: the messages
  // then stand where they happened, also when both streams go to one place.
  auto tell_refusals = [&] {
    if (!refusals.empty()) StreamMgr_flush_streams(streams);
    for (const std::string& r : refusals) StreamMgr_print_error(streams, "%s", r.c_str());
    refusals.clear();
  };
  for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(contracts)) {
    if (only != nullptr && c != only) continue;
    TreeEntries entries;
    fta_tree_entries(spec, cache, system, c, entries);
    node_ptr top =
        fta_out_event(env, CompileFlatten_concat_contexts(env, system_name, fta_name(env, TeldContract_get_id(c))));
    StreamMgr_print_output(streams, "\n---------------------------\n");
    StreamMgr_nprint_output(streams, printer, "RESULTS FOR CONTRACT: %N\n\n", top);
    StreamMgr_print_output(streams, "\n---------------------------\n");
    StreamMgr_print_output(streams, "-- Failures Dependencies --\n");
    StreamMgr_print_output(streams, "---------------------------\n");
    // A tree that reaches an undecided condition could lack cut sets: it is
    // unknown, and no tree is printed or written for it.
    if (node_ptr undecided = fta_unknown_reached(env, entries, top)) {
      StreamMgr_nprint_output(streams, printer,
                              "\nThe fault tree is UNKNOWN: the condition of %N could not be decided, so no fault "
                              "tree of %N is printed or written.\n",
                              undecided, top);
      StreamMgr_print_output(streams, "\n---------------------------\n");
      continue;
    }
    const std::string prefix = std::string(output_dir) + "/" + sa_printed(env, top) + "-";
    // Where this tree's files are written until the end: the writers make
    // them under the staged names, which keep the files' own names.
    std::string staged_prefix;
    std::string staged_xml;
    if (!files_failed && xml_output_file == nullptr) {
      for (const char* file : {"model.duz", "gates.txt", "events.txt", "ft.xml"}) {
        const std::string staged = stage(prefix + file, teld::OutputMode::kNew);
        if (!staged.empty()) staged_prefix = staged.substr(0, staged.size() - std::strlen(file));
      }
    } else if (!files_failed && !collect) {
      staged_xml = stage(xml_output_file, teld::OutputMode::kReplace);
    }
    const bool write = !files_failed;
    std::vector<node_ptr> gates;
    if (TeldFailuresUtil_print_hft(env, entries.results, staged_prefix.c_str(), top,
                                   write && xml_output_file == nullptr, gates, prefix.c_str()) != 0) {
      files_failed = true;
    }
    TeldFailuresUtil_print_cut_sets(env, entries.results, top);
    StreamMgr_print_output(streams, "\n---------------------------\n");
    StreamMgr_print_output(streams, "--     FT+ generation     --\n");
    StreamMgr_print_output(streams, "---------------------------\n");
    gates.clear();
    if (collect) {
      FaultTree_ptr tree = TeldFailuresUtil_build_ftplus(env, entries.results, top, gates);
      if (tree != nullptr) {
        trees.all.push_back(tree);
        StreamMgr_nprint_output(streams, printer, "FT+ generated: %N\n", top);
      }
    } else if (write && !files_failed) {
      if (TeldFailuresUtil_print_hft_ftplus(env, entries.results, staged_prefix.c_str(), top, gates,
                                            xml_output_file != nullptr ? staged_xml.c_str() : nullptr) != 0) {
        files_failed = true;
      }
    } else {
      // Nothing is written: the structure is still built, for what it
      // says about the size of the tree.
      FaultTree_ptr tree = TeldFailuresUtil_build_ftplus(env, entries.results, top, gates);
      if (tree != nullptr) ft_destroy_tree(tree);
    }
    tell_refusals();
    StreamMgr_print_output(streams, "\n---------------------------\n");
  }
  if (one_document && !on_output && !trees.all.empty() && !files_failed) {
    const std::string staged = stage(xml_output_file, teld::OutputMode::kReplace);
    tell_refusals();
    if (!staged.empty() && fault_trees2xml(trees.all, false, staged.c_str()) != 0) {
      StreamMgr_print_error(streams, "Unable to write the fault tree XML file \"%s\": %s\n", xml_output_file,
                            std::strerror(errno));
      files_failed = true;
    }
  }
  if (on_output && !trees.all.empty() && !files_failed) {
    StreamMgr_flush_streams(streams);
    StreamMgr_print_output(streams, "\n");
    if (fault_trees2xml_stream(trees.all, false, xml_stream) != 0) {
      StreamMgr_print_error(streams, "Unable to write the fault tree XML on the output stream: %s\n",
                            std::strerror(errno));
      files_failed = true;
    }
  }
  StreamMgr_flush_streams(streams);
  if (!files_failed && !TeldOutputs_commit(env, batch, true)) files_failed = true;
  if (files_failed) {
    batch.discard();
    StreamMgr_print_error(streams, "Error: no fault-tree file was written%s\n",
                          in_the_way ? ": the files of an earlier run are kept (remove them, or give the XML file "
                                       "with -f xml -o <file>)"
                                     : "");
  } else if (!batch.written().empty()) {
    StreamMgr_print_output(streams, "\nFiles written:\n");
    for (const std::string& file : batch.written()) StreamMgr_print_output(streams, "  %s\n", file.c_str());
  }
  StreamMgr_print_output(streams, "\n---------------------------\n");
  StreamMgr_print_output(streams, "--          END          --\n");
  StreamMgr_print_output(streams, "---------------------------\n\n");
  CheckRefinementDumper_end(parts.dumper);
  // The trees are printed: the command still fails when their files are not.
  if (files_failed) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  parts.keep_result = true;
  return parts.result;
}
