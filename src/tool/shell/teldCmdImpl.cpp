// The implementation checks' commands: the check of one leaf in an
// environment of its own, the walk from a refined contract to the leaves
// that implement it, and teld_check_implementation.
#include "tool/shell/teldCmdImpl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NotAvailable.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/kervil/kervil.h"
#include "tool/core/TeldCmdState.h"
#include "kit/Owned.h"
#include "tool/core/model/TeldCompSymbIter.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/checks/TeldEnvUtils.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/CheckImplementationDumper.h"
#include "tool/core/recept/TeldReceptiveness.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/shell/teldCmd.h"

namespace {

node_ptr impl_atom(MarvoEnv_ptr env, const char* text) {
  auto* strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

// The leaf's environment: its build-state record current while it lives,
// taken down and destroyed on every way out.
class LeafEnv {
 public:
  explicit LeafEnv(MarvoEnv_ptr first) : env_(TeldEnvUtils_create_and_setup_env_for_impl(first)) {
    held_ = TeldEnvUtils_enter_env_for_impl(env_);
    // The leaf's reports and messages go where the caller's go.
    StreamMgr_ptr theirs = MarvoEnv_get_stream_mgr(first);
    streams_.emplace(MarvoEnv_get_stream_mgr(env_), StreamMgr_get_output_stream(theirs),
                     StreamMgr_get_error_stream(theirs));
  }
  ~LeafEnv() {
    if (spec != nullptr) TeldSpec_destroy(spec);
    // The caller's files are detached, not closed, before the leaf goes.
    streams_.reset();
    TeldEnvUtils_leave_env_for_impl(held_);
    TeldEnvUtils_destroy_env_for_impl(env_);
  }
  LeafEnv(const LeafEnv&) = delete;
  LeafEnv& operator=(const LeafEnv&) = delete;
  MarvoEnv_ptr get() const { return env_; }
  // The specification compiled again in the leaf's environment.
  TeldSpec_ptr spec = nullptr;

 private:
  MarvoEnv_ptr env_;
  void* held_ = nullptr;
  std::optional<StreamRedirect> streams_;
};

struct ReportDeleter {
  void operator()(CheckImplementationDumper_TAG* report) const { CheckImplementationDumper_destroy(report); }
};
using ReportHolder = std::unique_ptr<CheckImplementationDumper_TAG, ReportDeleter>;

// One check of a contract in a protected region of the leaf's
// environment: an error (told where it happened) ends this check only, its
// line is closed without a verdict, and *failed is set so that the
// command fails once the leaf's other checks are done.
template <typename Body>
void impl_protected_check(MarvoEnv_ptr leaf, CheckImplementationDumper_ptr report, bool* failed, Body body) {
  if (ErrorMgr_protect(MarvoEnv_get_error_mgr(leaf), body)) return;
  *failed = true;
  if (report != nullptr) CheckImplementationDumper_print_no_value(report);
}

bool impl_checks_implementation(int check_type) {
  return check_type == TELD_CMD_LEAVES_IMPLEMENTATION || check_type == TELD_CMD_LEAVES_FULL;
}

// The traces a check left last that no report names by its number (a
// receptiveness witness, shown by its values) are dropped: the leaf's
// traces all come back to the command's environment, and the next one
// takes the number they would have held.
void impl_drop_unclaimed_traces(TeldSpec_ptr spec, int before) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(TeldSpec_get_environment(spec));
  for (int last = TraceMgr_get_size(traces) - 1;
       last >= before && TeldSpec_get_comp_info_from_trace(spec, last) == nullptr; --last) {
    TraceMgr_withdraw_last_trace(traces, last);
  }
}

// Runs the checks the type asks for on one contract, each on its own.
void impl_check_one(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract,
                    CheckImplementationDumper_ptr report, const TeldEngineRow& engine, int bound, int loop_bound,
                    int check_type, bool* failed) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  struct Unclaimed {
    TeldSpec_ptr spec;
    int before;
    ~Unclaimed() { impl_drop_unclaimed_traces(spec, before); }
  } unclaimed{spec, TraceMgr_get_size(MarvoEnv_get_trace_mgr(env))};
  const bool implementation = impl_checks_implementation(check_type);
  const bool receptiveness = check_type == TELD_CMD_LEAVES_RECEPTIVENESS || check_type == TELD_CMD_LEAVES_FULL;
  if (implementation) {
    impl_protected_check(env, report, failed, [&] {
      TeldImplementation_check_contract(spec, comp, contract, report, engine, bound, loop_bound);
    });
  }
  if (receptiveness) {
    impl_protected_check(env, report, failed, [&] {
      // Receptiveness is decided on decision diagrams, over the contract's
      // tableau.
      TeldEngine_check_steps(spec, TeldEngine_row(env, TeldEngine::Bdd), {TELD_STEPS_CONTRACTS, comp, false, contract});
      TeldReceptiveness_check_contract(comp, contract, report);
    });
  }
}

// The checks of every contract of the component, or of the one given;
// true when an error ended one of them.
bool impl_check_contracts(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr only,
                          CheckImplementationDumper_ptr report, const TeldEngineRow& engine, int bound, int loop_bound,
                          int check_type) {
  bool failed = false;
  if (only != nullptr) {
    impl_check_one(spec, comp, only, report, engine, bound, loop_bound, check_type, &failed);
    return failed;
  }
  Olist_ptr contracts = TeldComponent_get_contract_list(comp);
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(contracts)) {
    impl_check_one(spec, comp, element, report, engine, bound, loop_bound, check_type, &failed);
  }
  return failed;
}

// A hybrid implementation is discretised for the engine it is checked
// with, and only a row with an engine of the hybrid analysis on a model
// read from a file runs on what comes out (not bdd): another is refused
// before the implementation is read, not settled on another engine
// half-way.
void impl_refuse_hybrid_without_run(MarvoEnv_ptr env, TeldEngine algorithm) {
  if (TeldTimeDomain_get_time_domain(env) != TELD_TIME_HYBRID) return;
  const TeldEngineRow& row = TeldEngine_row(env, algorithm);
  if (row.hybrid_file != ReqanProxyAlg::None) return;
  const std::string what = std::string("the implementation check with ") + row.missing + " in hybrid time";
  ErrorMgr_time_model_not_available(MarvoEnv_get_error_mgr(env), what.c_str());
}

// Runs body in a protected region of the leaf's environment; a failure
// there fails the caller's command once the leaf's environment is gone.
template <typename Body>
bool impl_in_leaf(MarvoEnv_ptr leaf, Body body) {
  return ErrorMgr_protect(MarvoEnv_get_error_mgr(leaf), body);
}

}  // namespace

void teld_cmd_check_leaf(TeldSpec_ptr spec, const char* component_name, const char* contract_name, TeldEngine algorithm,
                         int bound, int loop_bound, int check_type, TeldOutputMgr_ptr output, TeldCmdOpts_ptr opts,
                         const char* impl_file) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  impl_refuse_hybrid_without_run(env, algorithm);
  bool done = false;
  {
    LeafEnv leaf(env);
    MarvoEnv_ptr second = leaf.get();
    done = impl_in_leaf(second, [&] {
      TeldSpec_ptr leaf_spec = leaf.spec = TeldEnvUtils_create_and_setup_teld_for_impl(env, second, spec);
      TeldSpec_set_implementation_file(leaf_spec, impl_file);
      node_ptr name = E2E_port_node(env, second, impl_atom(env, component_name));
      TeldComponent_ptr comp = TeldSpec_get_component(leaf_spec, name);
      if (comp == nullptr) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
      TeldImplementation_refuse_reserved_name(leaf_spec, comp);

      if (TeldImplementation_compile_flatten_input_model(second, impl_file, algorithm, comp) != 0 ||
          TeldImplementation_build_input_model(second, impl_file, algorithm) != 0) {
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
      }
      // Auto is settled on the leaf's model when each contract is checked.
      TeldEngine corrected = algorithm;
      if (opts != nullptr) {
        TeldCmdOpts_ptr leaf_opts = opts;
        MarvoEnv_ptr held_env = TeldCmdOpts_get_env(leaf_opts);
        // The correction's messages belong to the leaf's environment.
        TeldCmdOpts_set_env(leaf_opts, second);
        struct EnvBack {
          TeldCmdOpts_ptr opts;
          MarvoEnv_ptr env;
          ~EnvBack() { TeldCmdOpts_set_env(opts, env); }
        } back{leaf_opts, held_env};
        corrected = TeldCmdOpts_decide_engine(leaf_opts, leaf_spec, false).asked;
        // Auto settles as each contract's check will, on the leaf's model.
        if (corrected == TeldEngine::Auto) {
          SexpFsm_ptr model = TeldImplementation_get_sexp_fsm(second);
          TeldCmdOpts_warn_loop_bound_ignored(leaf_opts, TeldEngine_decide(second, leaf_spec, model, {}).row->engine);
        }
      }
      {
        const TeldImplMainNode main(second);
        TeldComponent_check_implementation_compatibility(comp, main.get());
      }

      // An engine that cannot check the model is refused once, before the
      // report.
      if (impl_checks_implementation(check_type)) {
        TeldImplementation_refuse_unavailable(leaf_spec, TeldEngine_row(second, corrected));
      }
      if (check_type != TELD_CMD_LEAVES_NONE) TeldReceptiveness_warn_fairness(comp);
      TeldContract_ptr only = nullptr;
      if (contract_name != nullptr) {
        only = TeldComponent_get_contract(comp, impl_atom(second, contract_name));
      }
      ReportHolder report;
      // Receptiveness verdicts are reported too: in XML they are the
      // document's only record of them.
      if (output != nullptr) {
        report.reset(CheckImplementationDumper_create(second, output));
        CheckImplementationDumper_begin(report.get(), TeldComponent_get_name(comp));
      }
      const bool failed = impl_check_contracts(leaf_spec, comp, only, report.get(), TeldEngine_row(second, corrected),
                                               bound, loop_bound, check_type);
      TeldEnvUtils_port_result(second, env, leaf_spec, spec);
      TeldEnvUtils_port_verdicts(second, env, spec);
      if (report != nullptr) CheckImplementationDumper_end(report.get());
      if (failed) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
    });
  }
  if (!done) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

namespace {

// The leaves' checks of teld_cmd_check_contract_leaves, each leaf in its
// own environment: a leaf that an error ended sets *failed and the other
// leaves are still checked.
void impl_check_contract_leaves(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract, hash_ptr map,
                                TeldEngine algorithm, int bound, int loop_bound, int check_type,
                                TeldOutputMgr_ptr output, TeldCmdOpts_ptr opts, TeldCmdState_ptr state, bool* failed) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  hash_ptr grouped = TeldRefinement_get_contract_refinement_grouped_by_comp_type(spec, comp, contract);
  struct Grouped {
    hash_ptr map;
    std::vector<Set_t> sets;
    ~Grouped() {
      for (Set_t s : sets) Set_ReleaseSet(s);
      free_assoc(map);
    }
  } held{grouped, {}};
  Olist_ptr comps = TeldSpec_get_component_list(spec);
  for (TeldComponent_ptr type : Olist_range<TeldComponent_ptr>(comps)) {
    auto names = static_cast<Set_t>(find_assoc(grouped, TeldComponent_get_name(type)));
    if (names == nullptr) continue;
    held.sets.push_back(names);
    for (Set_Iterator_t s = Set_GetFirstIter(names); !Set_IsEndIter(s); s = Set_GetNextIter(s)) {
      node_ptr contract_name = static_cast<node_ptr>(Set_GetMember(names, s));
      TeldContract_ptr refining = TeldComponent_get_contract(type, contract_name);
      if (!TeldComponent_is_leaf(type)) {
        impl_check_contract_leaves(spec, type, refining, map, algorithm, bound, loop_bound, check_type, output, opts,
                                   state, failed);
        continue;
      }
      auto file = static_cast<string_ptr>(find_assoc(map, TeldComponent_get_name(type)));
      if (file == nullptr) continue;
      const char* impl_file = UStringMgr_get_string_text(file);
      node_ptr time_port = Nil;
      if (opts != nullptr && !teld_cmd_leaf_time_port(spec, type, TeldCmdOpts_get_handler(opts), &time_port)) {
        *failed = true;
        continue;
      }
      const TeldTimePortScope time_scope(spec, time_port);
      bool done = false;
      bool contract_failed = false;
      {
        LeafEnv leaf(env);
        MarvoEnv_ptr second = leaf.get();
        done = impl_in_leaf(second, [&] {
          TeldSpec_ptr leaf_spec = leaf.spec = TeldEnvUtils_create_and_setup_teld_for_impl(env, second, spec);
          TeldSpec_set_implementation_file(leaf_spec, impl_file);
          TeldComponent_ptr leaf_comp =
              TeldSpec_get_component(leaf_spec, E2E_port_node(env, second, TeldComponent_get_name(type)));
          TeldImplementation_refuse_reserved_name(leaf_spec, leaf_comp);
          if (TeldImplementation_compile_flatten_input_model(second, impl_file, algorithm, leaf_comp) != 0 ||
              TeldImplementation_build_input_model(second, impl_file, algorithm) != 0) {
            ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
          }
          if (impl_checks_implementation(check_type)) {
            TeldImplementation_refuse_unavailable(leaf_spec, TeldEngine_row(second, algorithm));
          }
          if (check_type != TELD_CMD_LEAVES_NONE) TeldReceptiveness_warn_fairness(leaf_comp);
          ReportHolder report;
          if (output != nullptr) {
            report.reset(CheckImplementationDumper_create(second, output));
            CheckImplementationDumper_begin(report.get(), TeldComponent_get_name(leaf_comp));
          }
          TeldContract_ptr leaf_contract =
              TeldComponent_get_contract(leaf_comp, E2E_port_node(env, second, contract_name));
          if (leaf_contract != nullptr) {
            impl_check_one(leaf_spec, leaf_comp, leaf_contract, report.get(), TeldEngine_row(second, algorithm), bound,
                           loop_bound, check_type, &contract_failed);
          }
          TeldEnvUtils_port_result(second, env, leaf_spec, spec);
          TeldEnvUtils_port_verdicts(second, env, spec);
          if (report != nullptr) CheckImplementationDumper_end(report.get());
          if (contract_failed) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(second), 1);
        });
      }
      if (!done) *failed = true;
    }
  }
}

}  // namespace

void teld_cmd_check_contract_leaves(TeldSpec_ptr spec, TeldComponent_ptr comp, TeldContract_ptr contract, hash_ptr map,
                                    TeldEngine algorithm, int bound, int loop_bound, int check_type,
                                    TeldOutputMgr_ptr output, TeldCmdOpts_ptr opts, TeldCmdState_ptr state) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  impl_refuse_hybrid_without_run(env, algorithm);
  bool failed = false;
  impl_check_contract_leaves(spec, comp, contract, map, algorithm, bound, loop_bound, check_type, output, opts, state,
                             &failed);
  if (failed) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

TeldComponent_ptr teld_cmd_leaf_component(TeldCmdOpts_ptr opts, TeldSpec_ptr spec, bool named, const char** name) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
  *name = OptsHandler_get_string_option_value(h, "c");
  TeldComponent_ptr comp = *name != nullptr ? TeldSpec_get_component(spec, impl_atom(env, *name)) : nullptr;
  if (comp != nullptr) return comp;
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  if (!named && system != nullptr && Olist_get_size(TeldSpec_get_component_list(spec)) == 1) {
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), TeldComponent_get_name(system));
    OptsHandler_set_option_value(h, "c", text);
    std::free(text);
    *name = OptsHandler_get_string_option_value(h, "c");
    return system;
  }
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                        "Error: The specified component %s does not belong to the teld specification\n",
                        *name != nullptr ? *name : "");
  if (!named) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "(without -c the component is named after the implementation file: give the component "
                          "with -c)\n");
  }
  return nullptr;
}

int teld_cmd_teld_check_implementation(MarvoEnv_ptr env, int argc, const char** argv) {
  if (OptsHandler_get_bool_option_value(OptsHandler_get_instance(env), TELD_OPT_OLD_DUZ_FORMAT) &&
      TeldTimeDomain_get_time_domain(env) != TELD_TIME_DISCRETE) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Using the old DUZ format is supported only in discrete time!\n");
    return 1;
  }
  int status = 0;
  // Ended and destroyed on every way out, an interrupt's too.
  struct OutputHeld {
    int* status;
    TeldOutputMgr_ptr mgr = nullptr;
    ~OutputHeld() {
      if (mgr == nullptr) return;
      if (!TeldOutputMgr_end(mgr)) *status = 1;
      TeldOutputMgr_destroy(mgr);
    }
  } held_output{&status};
  TeldOutputMgr_ptr& output = held_output.mgr;
  const int run = TeldCmd_run(env, kTeldCmdCheckImplementation, argc, argv, [&](TeldCmdOpts_ptr opts) {
    if (cmp_struct_get_read_model(cmps)) {
      Teld_warning_or_error_message(env, false,
                                    "Error: an DUZ model has been read.\nIssue reset in order to use the teld "
                                    "features\n");
    }
    OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
    TeldCmdOpts_precondition_impl_file(opts);
    const bool named = OptsHandler_get_string_option_value(h, "c") != nullptr;
    TeldCmdOpts_default_component(opts);
    TeldCmdOpts_precondition_output_fileformat(opts);
    TeldCmdOpts_precondition_fileformat(opts);
    TeldCmdOpts_precondition_bound(opts);

    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    const auto algorithm = static_cast<TeldEngine>(OptsHandler_get_enum_option_value(h, "a"));
    impl_refuse_hybrid_without_run(env, algorithm);
    const char* comp_name = nullptr;
    const char* contract_name = OptsHandler_get_string_option_value(h, "C");
    TeldComponent_ptr comp = teld_cmd_leaf_component(opts, spec, named, &comp_name);
    if (comp == nullptr) return 1;
    if (contract_name != nullptr && TeldComponent_get_contract(comp, impl_atom(env, contract_name)) == nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                            "Error: the specified contract %s does not belong to component %s\n", contract_name,
                            comp_name);
      return 1;
    }
    output = TeldOutputMgr_create(env, OptsHandler_get_enum_option_value(h, "f"));
    TeldOutputMgr_set_output_filename(output, OptsHandler_get_string_option_value(h, "o"));
    if (teld_cmd_parse_and_set_time_port(env, spec, h) != 0) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    TeldOutputMgr_begin(output);
    teld_cmd_check_leaf(spec, comp_name, contract_name, algorithm, OptsHandler_get_int_option_value(h, "k"),
                        OptsHandler_get_int_option_value(h, "l"), TELD_CMD_LEAVES_IMPLEMENTATION, output, opts,
                        OptsHandler_get_string_option_value(h, "I"));
    return 0;
  });
  if (run != 0) status = 1;
  if (output != nullptr) {
    if (!TeldOutputMgr_end(output)) status = 1;
    TeldOutputMgr_destroy(output);
    output = nullptr;
  }
  return status;
}

namespace {

// The names that can measure time in a component's checks: its integer
// and real state variables, that is its own data ports and those of its
// sub-components.
std::string time_port_candidates(MarvoEnv_ptr env, SymbTable_ptr st) {
  std::string names;
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_STATE_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    node_ptr var = SymbTable_iter_get_symbol(st, &it);
    SymbType_ptr type = SymbTable_get_var_type(st, var);
    if (!SymbType_is_integer(type) && !SymbType_is_real(type)) continue;
    char* text = sprint_node(MarvoEnv_get_wff_printer(env), var);
    names += (names.empty() ? "" : ", ") + std::string(text);
    MMfree(text);
  }
  return names;
}

// The line after a refused time variable: which ports would do.
void print_time_port_candidates(MarvoEnv_ptr env, TeldComponent_ptr comp) {
  const std::string names = time_port_candidates(env, TeldComponent_get_symb_table(comp));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (names.empty()) {
    StreamMgr_nprint_error(streams, printer, "Component %N has no integer or real port to measure time by.\n",
                           TeldComponent_get_name(comp));
  } else {
    StreamMgr_nprint_error(streams, printer,
                           "The time port of component %N can be one of its integer or real ports: %s\n",
                           TeldComponent_get_name(comp), names.c_str());
  }
}

}  // namespace

namespace {

// The names of an architecture that connections make one: each connection
// whose source is a port (not an expression) joins its two ends, named
// from the system component down ("w.clk").
class TiedNames {
 public:
  std::string find(const std::string& name) {
    auto it = parent_.find(name);
    if (it == parent_.end() || it->second == name) return name;
    return it->second = find(it->second);
  }
  void join(const std::string& a, const std::string& b) {
    const std::string ra = find(a), rb = find(b);
    if (ra != rb) parent_[ra] = rb;
  }

 private:
  std::unordered_map<std::string, std::string> parent_;
};

bool tp_is_name(node_ptr n) {
  while (n != Nil && node_get_type(n) == DOT) {
    if (cdr(n) == Nil || node_get_type(cdr(n)) != ATOM) return false;
    n = car(n);
  }
  return n == Nil || node_get_type(n) == ATOM;
}

// Joins the connected names below comp (its instance names prefixed) and
// collects the leaf instances: their prefixes and types.
void tp_walk(TeldSpec_ptr spec, TeldComponent_ptr comp, const std::string& prefix, TiedNames* tied,
             std::vector<std::pair<std::string, TeldComponent_ptr>>* leaves) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (node_ptr c : Olist_range<node_ptr>(TeldComponent_get_connection_list(comp))) {
    node_ptr target = TeldNode_remove_nil_context_from_expr(env, car(c));
    node_ptr source = TeldNode_remove_nil_context_from_expr(env, cdr(c));
    if (!tp_is_name(target) || !tp_is_name(source)) continue;
    tied->join(prefix + TeldNode_sprint(env, target), prefix + TeldNode_sprint(env, source));
  }
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(sub));
    if (type == nullptr) continue;
    const std::string inner = prefix + TeldNode_sprint(env, TeldNode_remove_nil_context_from_expr(env, car(sub))) + ".";
    if (TeldComponent_is_leaf(type)) leaves->emplace_back(inner, type);
    tp_walk(spec, type, inner, tied, leaves);
  }
}

}  // namespace

namespace {

// What a name of the architecture is made from within a step: the
// connection that defines it (with the names its source reads), and for a
// leaf's output every input of the leaf, which its implementation may
// read at once.
struct LoopGraph {
  struct Edge {
    std::string to;
    node_ptr connection = Nil;  // Nil: through a leaf
    std::string component;
  };
  std::unordered_map<std::string, std::vector<Edge>> edges;
};

void lg_walk(TeldSpec_ptr spec, TeldComponent_ptr comp, const std::string& prefix, LoopGraph* g) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const std::string name = TeldNode_sprint(env, TeldComponent_get_name(comp));
  for (node_ptr c : Olist_range<node_ptr>(TeldComponent_get_connection_list(comp))) {
    node_ptr target = TeldNode_remove_nil_context_from_expr(env, car(c));
    Set_t read = TeldNode_get_symbols_in_expr(TeldNode_remove_nil_context_from_expr(env, cdr(c)), Set_MakeEmpty());
    for (Set_Iterator_t it = Set_GetFirstIter(read); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      g->edges[prefix + TeldNode_sprint(env, target)].push_back(
          {prefix + TeldNode_sprint(env, static_cast<node_ptr>(Set_GetMember(read, it))), c, name});
    }
    Set_ReleaseSet(read);
  }
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(comp))) {
    TeldComponent_ptr type = TeldSpec_get_component(spec, cdr(sub));
    if (type == nullptr) continue;
    const std::string inner = prefix + TeldNode_sprint(env, TeldNode_remove_nil_context_from_expr(env, car(sub))) + ".";
    if (TeldComponent_is_leaf(type)) {
      std::vector<std::string> inputs, outputs;
      for (unsigned kind : {TELD_ITER_INPUTS, TELD_ITER_OUTPUTS}) {
        TeldCompSymbIter_ptr it = TeldCompSymbIter_create(type, TELD_ITER_INTERFACE, kind);
        teld::Owned<TeldCompSymbIter_destroy> held(it);
        for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
          const std::string port =
              TeldNode_sprint(env, TeldNode_remove_nil_context_from_expr(env, TeldCompSymbIter_element(it)));
          (kind == TELD_ITER_INPUTS ? inputs : outputs).push_back(inner + port);
        }
      }
      for (const std::string& o : outputs) {
        for (const std::string& i : inputs) {
          if (i != o) g->edges[o].push_back({i, Nil, ""});
        }
      }
    }
    lg_walk(spec, type, inner, g);
  }
}

// A cycle of g as the edges on it, found by a depth-first search.
bool lg_cycle(const LoopGraph& g, const std::string& at, std::unordered_map<std::string, int>* state,
              std::vector<const LoopGraph::Edge*>* path) {
  (*state)[at] = 1;
  auto found = g.edges.find(at);
  if (found != g.edges.end()) {
    for (const LoopGraph::Edge& e : found->second) {
      path->push_back(&e);
      const int seen = state->count(e.to) != 0 ? (*state)[e.to] : 0;
      if (seen == 1) {
        // The cycle is the path from where it reached e.to (the start of
        // the search when no edge on it did).
        size_t start = 0;
        for (size_t k = 0; k + 1 < path->size(); ++k) {
          if ((*path)[k]->to == e.to) start = k + 1;
        }
        path->erase(path->begin(), path->begin() + static_cast<long>(start));
        return true;
      }
      if (seen == 0 && lg_cycle(g, e.to, state, path)) return true;
      path->pop_back();
    }
  }
  (*state)[at] = 2;
  return false;
}

}  // namespace

void teld_cmd_note_connection_loop(TeldSpec_ptr spec, const char* system_file) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  if (system == nullptr) return;
  LoopGraph g;
  lg_walk(spec, system, "", &g);
  std::unordered_map<std::string, int> state;
  std::vector<const LoopGraph::Edge*> path;
  bool cycle = false;
  for (const auto& [name, out] : g.edges) {
    (void)out;
    if (state.count(name) == 0 && lg_cycle(g, name, &state, &path)) {
      cycle = true;
      break;
    }
  }
  std::string listed;
  for (const LoopGraph::Edge* e : path) {
    if (e->connection == Nil) continue;
    char line[32];
    std::snprintf(line, sizeof line, "%d", node_get_lineno(e->connection));
    listed += std::string(listed.empty() ? "" : ", ") + "CONNECTION " +
              TeldNode_sprint(env, TeldNode_remove_nil_context_from_expr(env, car(e->connection))) +
              " := " + TeldNode_sprint(env, TeldNode_remove_nil_context_from_expr(env, cdr(e->connection))) +
              " (component " + e->component + ", line " + line + ")";
  }
  // A loop the connections take no part in is no loop of theirs.
  if (!cycle || listed.empty()) return;
  TeldCmdState_ptr cmd_state = TeldEnv_get_cmd_state(env);
  const char* file = cmd_state != nullptr ? TeldCmdState_get_qct_model(cmd_state) : nullptr;
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                        "Note: in file %s the connections %s close a loop through the sub-components: where an "
                        "implementation's outputs follow its inputs within a step, the system implementation "
                        "written to %s defines a value by itself\n",
                        file != nullptr ? file : "", listed.c_str(), system_file);
}

bool teld_cmd_leaf_time_port(TeldSpec_ptr spec, TeldComponent_ptr leaf, OptsHandler_ptr handler, node_ptr* port) {
  *port = Nil;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  if (TeldTimeDomain_get_time_domain(env) != TELD_TIME_DISCRETE || TeldSpec_get_time_port(spec) == Nil) return true;
  if (!OptsHandler_is_enum_option(handler, "a") || OptsHandler_get_enum_option_value(handler, "a") != 7) return true;
  const char* text = OptsHandler_get_string_option_value(handler, "t");
  TeldComponent_ptr system = TeldSpec_get_system_component(spec);
  if (text == nullptr || system == nullptr) return true;
  node_ptr name = KervilCmd_parse_time_var(env, text);
  if (name == Nil) return false;
  SymbTable_ptr system_st = TeldComponent_get_symb_table(system);
  node_ptr in_system = TeldSymbTable_resolve_symbol(system_st, name, Nil);
  // A name the system does not declare is each component's own.
  if (!SymbTable_is_symbol_declared(system_st, in_system)) return true;
  const std::string time = TeldNode_sprint(env, TeldNode_remove_nil_context_from_expr(env, in_system));
  if (leaf == system) {
    // The system's implementation names a sub-component's port under the
    // instance of the system's module.
    if (time.find('.') == std::string::npos) return true;
    *port = KervilCmd_parse_time_var(env, (TeldNode_sprint(env, TeldComponent_get_name(system)) + "." + time).c_str());
    return *port != Nil;
  }
  TiedNames tied;
  std::vector<std::pair<std::string, TeldComponent_ptr>> leaves;
  tp_walk(spec, system, "", &tied, &leaves);
  std::set<std::string> names;
  TeldCompSymbIter_ptr it = TeldCompSymbIter_create(leaf, TELD_ITER_INTERFACE, TELD_ITER_INPUTS | TELD_ITER_OUTPUTS);
  teld::Owned<TeldCompSymbIter_destroy> held(it);
  std::vector<std::string> ports;
  for (; !TeldCompSymbIter_is_end(it); TeldCompSymbIter_next(it)) {
    ports.push_back(TeldNode_sprint(env, TeldNode_remove_nil_context_from_expr(env, TeldCompSymbIter_element(it))));
  }
  const std::string root = tied.find(time);
  for (const auto& [prefix, type] : leaves) {
    if (type != leaf) continue;
    for (const std::string& p : ports) {
      if (tied.find(prefix + p) == root) names.insert(p);
    }
  }
  const std::string leaf_name = TeldNode_sprint(env, TeldComponent_get_name(leaf));
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (names.empty()) {
    StreamMgr_print_error(streams,
                          "Error: no port of component %s is connected to the time port %s: K-Zeno cannot measure "
                          "the time of its implementation\n",
                          leaf_name.c_str(), time.c_str());
    return false;
  }
  if (names.size() > 1) {
    std::string listed;
    for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + n;
    StreamMgr_print_error(streams, "Error: component %s has several ports connected to the time port %s (%s)\n",
                          leaf_name.c_str(), time.c_str(), listed.c_str());
    return false;
  }
  *port = TeldSymbTable_resolve_symbol(TeldComponent_get_symb_table(leaf),
                                       KervilCmd_parse_time_var(env, names.begin()->c_str()), Nil);
  return true;
}

int teld_cmd_parse_and_set_time_port(MarvoEnv_ptr env, TeldSpec_ptr spec, OptsHandler_ptr handler) {
  if (TeldTimeDomain_get_time_domain(env) != TELD_TIME_DISCRETE) return 0;
  if (!OptsHandler_is_enum_option(handler, "a") || OptsHandler_get_enum_option_value(handler, "a") != 7) return 0;
  // The name is checked first, in every component, so that a mistyped
  // time variable is told before anything else.
  const char* text =
      OptsHandler_is_option_registered(handler, "t") ? OptsHandler_get_string_option_value(handler, "t") : nullptr;
  if (text == nullptr) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Error: option -t is mandatory with kzeno algorithm in discrete time\n");
    return 1;
  }
  node_ptr name = KervilCmd_parse_time_var(env, text);
  if (name == Nil) return 1;
  // Time is measured in the components the command checks: the one whose
  // implementation is checked, or else every component whose contracts
  // are refined. Any port will do there, an input one included (its value
  // comes from the environment, as time mostly does); a component that
  // declares the name must declare it as a port that can measure time.
  const bool implementation = OptsHandler_is_option_registered(handler, "I");
  const char* checked_name = implementation && OptsHandler_is_option_registered(handler, "c")
                                 ? OptsHandler_get_string_option_value(handler, "c")
                                 : nullptr;
  TeldComponent_ptr checked =
      checked_name != nullptr ? TeldSpec_get_component(spec, impl_atom(env, checked_name)) : nullptr;
  node_ptr port = Nil;
  TeldComponent_ptr first = nullptr;
  for (TeldComponent_ptr element : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(spec))) {
    if (first == nullptr) first = element;
    SymbTable_ptr st = TeldComponent_get_symb_table(element);
    node_ptr resolved = TeldSymbTable_resolve_symbol(st, name, Nil);
    const bool needs_time = implementation ? element == checked : TeldComponent_has_contract_refinement(element);
    if (!SymbTable_is_symbol_declared(st, resolved) && !needs_time) continue;
    if (!kervil_check_time_var(env, st, resolved)) {
      print_time_port_candidates(env, element);
      return 1;
    }
    port = resolved;
  }
  if (port == Nil) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "Error: time variable %N is not declared.\n", name);
    TeldComponent_ptr shown = checked != nullptr ? checked : TeldSpec_get_system_component(spec);
    if (shown == nullptr) shown = first;
    if (shown != nullptr) print_time_port_candidates(env, shown);
    return 1;
  }
  TeldSpec_set_time_port(spec, port);
  return 0;
}
