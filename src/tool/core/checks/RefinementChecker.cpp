// The refinement checker: walks the component tree, builds and decides the
// proof obligations of every refined contract, and reports, stores or
// writes them.
#include "kit/Owned.h"
#include "tool/core/checks/RefinementChecker.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/hreltl/walkers/HreltlWalkers.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/results/TeldVerdict.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/walkers/TeldWalkers.h"

// Builds one implementation obligation per refined contract and one environment obligation per
// subcontract, has them decided and passes the verdicts to a result and a dumper. Checks of a
// tree, a component or a contract meet in rc_perform_check_contract, which hands each obligation
// to rc_decide_and_report. The dump functions walk the same tree but print stored verdicts or
// write obligation files. Settings, visited set and result live in this record, so the engine, and
// for single runs the dumper too, must be set before a check. Scope structs undo temporary changes
// on every way out.
struct RefinementChecker_TAG {
  // Names of the component types handled in the current walk; they keep a type with several
  // instances from being handled again.
  Set_t visited;
  TeldSpec_ptr spec;
  CheckRefinementDumper_ptr dumper;
  // Goes with the dumper: RefinementChecker_set_dumper takes it from there, and a tree check makes
  // a new pair.
  CheckRefinementResult_ptr result;
  // The engine decided for the command (no row before one is set).
  TeldEngineChoice engine;
  // Stays at -1 until a caller sets a bound.
  int bound;
  TeldOutputMgr_ptr manager;
  bool summarize;
  // Obligations are decided on the system component instead of the component at hand, once per
  // instance of that component.
  bool crosslevel;
  // The leaf contracts below a contract take the place of its direct subcontracts.
  bool leaf_subcontracts;
  // An obligation of the current run was ended by an error (told where it
  // happened): the other obligations are still checked, and the run fails
  // at its end, before the report's end.
  bool obligation_failed;
  std::string output_base;
  // Tells a missing base from an empty one, since output_base is empty in both cases; has_qct_file
  // does the same for qct_file.
  bool has_output_base;
  // Passed by address to the file opener, so the numbering runs on from one obligation to the
  // next.
  unsigned file_counter;
  std::string qct_file;
  bool has_qct_file;
  // These six hooks let a variant change how obligations are prepared, built and cleaned up. They
  // are called without a null test: creation installs defaults, and the setters turn null into the
  // default again.
  RefinementChecker_prep_comp_fn prep_comp;
  RefinementChecker_reset_comp_fn reset_comp;
  RefinementChecker_prep_comp_env_fn prep_comp_env;
  RefinementChecker_reset_comp_fn reset_comp_env;
  RefinementChecker_build_po_impl_fn build_PO_impl;
  RefinementChecker_build_po_env_fn build_PO_env;
};

namespace {

void rc_no_prep(RefinementChecker_ptr, TeldComponent_ptr, Olist_ptr) {}
void rc_no_reset(RefinementChecker_ptr, TeldComponent_ptr) {}
void rc_no_prep_env(RefinementChecker_ptr, TeldComponent_ptr, TeldContract_ptr, Olist_ptr) {}

MarvoEnv_ptr rc_env(RefinementChecker_ptr self) { return TeldSpec_get_environment(self->spec); }
// Falls back to the environment's general logger, so the checker can log even where the tool's own
// logger was not registered.
Logger_ptr rc_logger(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, TELD_LOGGER_KEY)) return TeldEnv_get_logger(env);
  return MarvoEnv_get_logger(env);
}
bool rc_verbose(MarvoEnv_ptr env, int level) { return opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level); }

// Nil stands for the system component. An unknown name is reported and ends the command with
// status 1, so callers use the result without a null test.
TeldComponent_ptr rc_component(RefinementChecker_ptr self, node_ptr name) {
  if (name == Nil) return TeldSpec_get_system_component(self->spec);
  TeldComponent_ptr comp = TeldSpec_get_component(self->spec, name);
  if (comp == nullptr) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(rc_env(self)), MarvoEnv_get_wff_printer(rc_env(self)),
                           "Error: the specified component %N does not belong to the teld specification.\n", name);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(rc_env(self)), 1);
  }
  return comp;
}

// The visited set is emptied after every run, also one that failed.
struct VisitedReset {
  RefinementChecker_ptr self;
  ~VisitedReset() {
    // The old set is released and a new empty one takes its place, which keeps self->visited valid
    // for the next run and for RefinementChecker_destroy.
    Set_ReleaseSet(self->visited);
    self->visited = Set_MakeEmpty();
  }
};

void rc_log_settings(RefinementChecker_ptr self) {
  MarvoEnv_ptr env = rc_env(self);
  Logger_ptr logger = rc_logger(env);
  Logger_log(logger, "Begin printing of RefinementChecker instance %p\n", static_cast<void*>(self));
  Logger_log(logger, "BMC bound: %d\n", self->bound);
  Logger_log(logger, "summarize: %s\n", self->summarize ? "true" : "false");
  // The engine asked, by its word.
  Logger_log(logger, "Algorithm: %s\n",
             self->engine.row != nullptr ? TeldEngine_row(env, self->engine.asked).word : "UNDEFINED");
  Logger_log(logger, "End printing of RefinementChecker instance %p\n", static_cast<void*>(self));
}

void rc_log_begin(RefinementChecker_ptr self, const char* operation, node_ptr component) {
  MarvoEnv_ptr env = rc_env(self);
  if (!rc_verbose(env, 2)) return;
  Logger_nlog(rc_logger(env), MarvoEnv_get_wff_printer(env), "Begin %s %N\n", operation, component);
  rc_log_settings(self);
}

void rc_log_end(RefinementChecker_ptr self, const char* operation) {
  MarvoEnv_ptr env = rc_env(self);
  if (rc_verbose(env, 2)) Logger_log(rc_logger(env), "End %s\n", operation);
}

// The status of a contract or component, a summary rank (CRR_SUMMARY_*):
// a failure stays; otherwise the last bounded or unknown verdict sets it.
void rc_update_status(int* status, CrrVerdict verdict) {
  // No verdict: an error ended the obligation's check.
  if (verdict == CRR_VERDICT_NONE) {
    *status = CRR_SUMMARY_FAILED;
    return;
  }
  const TeldVerdictRow* row = TeldVerdict_row(verdict);
  const int rank = row != nullptr ? row->summary : 0;
  // For example, an unknown verdict followed by a bounded one leaves the bounded rank; a failure
  // after that sets CRR_SUMMARY_FAILED, and no later verdict can lower it again.
  if (rank == CRR_SUMMARY_FAILED) {
    *status = CRR_SUMMARY_FAILED;
  } else if (*status != CRR_SUMMARY_FAILED && rank > CRR_SUMMARY_OK) {
    *status = rank;
  }
}

void rc_print_status(MarvoEnv_ptr env, int status) {
  const char* line = nullptr;
  switch (status) {
    case CRR_SUMMARY_OK:
      line = "  The refinement is correct\n";
      break;
    case CRR_SUMMARY_BOUND_OK:
      line = "  The refinement is correct, but some checks are limited by the bound\n";
      break;
    case CRR_SUMMARY_UNKNOWN:
      line = "  No checks failed found, but some checks are unknown.\n";
      break;
    case CRR_SUMMARY_POSTPONED:
      line = "  No checks failed found, but some checks are postponed.\n";
      break;
    default:
      // A failed status gets no line, since summary mode has already shown the failed obligations
      // themselves.
      return;
  }
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // The line brings its own two leading spaces, so the indentation left by the report is cleared
  // first.
  StreamMgr_reset_indent_size(streams);
  StreamMgr_print_output(streams, "%s", line);
}

// Destroys the contracts as well as the list. Null is accepted, so a scope that did not get its
// list yet can still be left.
void rc_destroy_contracts(Olist_ptr list) {
  if (list == nullptr) return;
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(list)) {
    TeldContract_destroy(element);
  }
  Olist_destroy(list);
}

// What one contract's check swaps in or allocates, put back or released on
// every way out: the BMC length, the summary mode's silenced output stream
// and empty trace plugin, the constraints relaxed in cross-level mode, the
// subcontracts, the leaf set and the contexts.
struct ContractCheckScope {
  MarvoEnv_ptr env = nullptr;
  bool summary = false;
  // The -1 is a placeholder; rc_perform_check_contract stores the current plugin before it sets
  // summary.
  int held_plugin = -1;
  std::optional<StreamRedirect> detached;
  std::vector<std::pair<TeldComponent_ptr, node_ptr>> constraints;
  Olist_ptr subcontracts = nullptr;
  Set_t leaf_set = nullptr;
  bool owns_leaf_set = false;
  Olist_ptr contexts = nullptr;

  // Does nothing when the stream is already detached. The null target silences output until
  // reattach ends the redirection. env has to be set before.
  void detach() {
    if (!detached) detached.emplace(MarvoEnv_get_stream_mgr(env), StreamSide::Output, nullptr);
  }
  void reattach() { detached.reset(); }
  ~ContractCheckScope() {
    // After a complete check the list is empty and summary is false, so only lists and sets are
    // released here. After an error this destructor also puts constraints, stream and plugin back.
    for (auto& c : constraints) TeldComponent_set_constraint(c.first, c.second);
    if (summary) {
      reattach();
      TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(env), held_plugin);
    }
    rc_destroy_contracts(subcontracts);
    if (owns_leaf_set) Set_ReleaseSet(leaf_set);
    if (contexts != nullptr) Olist_destroy(contexts);
  }
};

// A contract (or subcontract) renamed to its id in a context for the time
// of one obligation.
struct ContractRename {
  TeldContract_ptr contract;
  node_ptr id;
  bool renamed = false;
  ContractRename(MarvoEnv_ptr env, TeldContract_ptr c, node_ptr context) : contract(c), id(TeldContract_get_id(c)) {
    // Nil means that no instance is involved: the contract keeps its id, and restore has nothing
    // to undo.
    if (context == Nil) return;
    // With context m and id c, the contract is called m.c until restore runs.
    TeldContract_set_id(c, NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, context, id));
    renamed = true;
  }
  void restore() {
    // Can run by hand and again in the destructor; the flag turns the second run into a no-op.
    if (renamed) TeldContract_set_id(contract, id);
    renamed = false;
  }
  ~ContractRename() { restore(); }
  // A copy would write the old id back a second time, at a moment nobody expects, so copying is
  // ruled out.
  ContractRename(const ContractRename&) = delete;
  ContractRename& operator=(const ContractRename&) = delete;
};

// Cross-level checks on the system: asynchronous component types that no
// subcontract's instance path traverses have their constraints relaxed to
// TRUE for the check.
void rc_relax_untraversed_constraints(RefinementChecker_ptr self, TeldComponent_ptr system, ContractCheckScope* scope) {
  MarvoEnv_ptr env = rc_env(self);
  // One set gathers the types of all subcontract paths. The call below returns the set to go on
  // with, so its result has to be stored each time.
  Set_t traversed = Set_MakeEmpty();
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(scope->subcontracts)) {
    node_ptr id = TeldNode_remove_nil_context_from_expr(env, TeldContract_get_id(element));
    // The part before the last dot is the instance path: m.s.c gives m.s, and an id without a dot
    // gives Nil.
    node_ptr path = node_get_type(id) == DOT ? car(id) : Nil;
    traversed = TeldUtils_get_traversed_comptypes(self->spec, system, path, traversed);
  }
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr truth = ExprMgr_true(exprs);
  for (TeldComponent_ptr comp : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(self->spec))) {
    node_ptr constraint = TeldComponent_get_constraint(comp);
    // Synchronous components and types on a traversed path keep their constraints.
    if (!TeldComponent_is_async(comp) || Set_IsMember(traversed, TeldComponent_get_name(comp))) continue;
    // A missing constraint, or one that is TRUE already, needs neither relaxing nor restoring.
    if (constraint == Nil || ExprMgr_is_true(exprs, constraint)) continue;
    // The old constraint is recorded before it is overwritten, because the scope has no other way
    // to put it back.
    scope->constraints.emplace_back(comp, constraint);
    TeldComponent_set_constraint(comp, truth);
  }
  Set_ReleaseSet(traversed);
}

// The notes after a verdict's line, in text output only. They are printed
// as the format, so that each line end leaves the stream at the start of a
// line (and the next line indented).
void rc_print_notes(RefinementChecker_ptr self, const std::string& notes) {
  if (notes.empty() || self->manager == nullptr || !TeldOutputMgr_is_text(self->manager)) return;
  std::string format;
  // The text is used as a printf format, so percent signs are doubled: "50% done" goes in as "50%%
  // done" and prints as it was.
  for (const char c : notes) format += c == '%' ? std::string("%%") : std::string(1, c);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(rc_env(self)), format.c_str());
}

// Decides one obligation and reports it; returns the verdict. *no_trace
// tells that the engine left no counterexample (with "counter_examples"
// off): the last trace of the manager is then another check's.
CrrVerdict rc_decide_and_report(RefinementChecker_ptr self, ContractCheckScope* scope, TeldComponent_ptr component,
                                TeldContract_ptr contract, TeldContract_ptr subcontract, node_ptr obligation,
                                bool* no_trace) {
  // Without a subcontract the obligation concerns the contract's own implementation; with one it
  // concerns that subcontract's environment.
  const int type = subcontract == nullptr ? CRR_PROOF_IMPLEMENTATION : CRR_PROOF_ENVIRONMENT;
  // In cross-level mode the system component is the model, whatever component the contract belongs
  // to.
  TeldComponent_ptr model = self->crosslevel ? TeldSpec_get_system_component(self->spec) : component;
  const TeldSatProblemKind kind = self->crosslevel ? TELD_SAT_SYSTEM_PROBLEM : TELD_SAT_REFINEMENT_PROBLEM;
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(rc_env(self));
  // The engine does not report a missing counterexample itself, so the number of traces is
  // compared before and after the decision.
  const int traces_before = TraceMgr_get_size(traces);
  if (self->engine.row == nullptr)
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(rc_env(self)), "unknown algorithm %d", -1);
  bool lasso_only = false;
  CrrVerdict verdict = CRR_VERDICT_NONE;
  // An error ends this obligation's check only: its line is closed without
  // a verdict and the checks after it still run.
  const bool decided = ErrorMgr_protect(MarvoEnv_get_error_mgr(rc_env(self)), [&] {
    verdict = TeldSat_check_satisfiability(self->spec, model, obligation, *self->engine.row, 0, kind, self->bound, true,
                                           &lasso_only);
  });
  *no_trace = TraceMgr_get_size(traces) == traces_before;
  if (!decided) {
    // The error is recorded twice: the flag makes the whole run fail at its end, and the result's
    // summary is marked as not OK at once.
    self->obligation_failed = true;
    CheckRefinementResult_set_res_summary(self->result, CRR_VERDICT_NOT_OK);
    if (self->summarize) {
      // Summary mode has printed nothing for this obligation so far, so the stream is opened again
      // and the header written before the line is closed.
      scope->reattach();
      CheckRefinementDumper_print_proof_type(self->dumper, subcontract != nullptr ? subcontract : contract, type);
    }
    CheckRefinementDumper_print_no_value(self->dumper);
    // Silences the stream again for the obligations that follow.
    if (self->summarize) scope->detach();
    return CRR_VERDICT_NONE;
  }
  // A verdict filed before (a stored result checked again for one of its
  // contracts) stays the obligation's and is the one its line shows: the
  // summary and the notes follow it, as they did when it was filed.
  CrrSingleResult_ptr filed = CheckRefinementResult_get_single_result(
      self->result, TeldComponent_get_name(component), TeldContract_get_id(contract),
      subcontract != nullptr ? TeldContract_get_id(subcontract) : Nil);
  // If an earlier run filed a verdict for this obligation, the line shows that one, even when this
  // run arrives at another.
  const CrrVerdict shown = filed != nullptr ? CrrSingleResult_get_value(filed) : verdict;
  CheckRefinementResult_set_res_summary(self->result, shown);
  // Only a failure breaks the silence of summary mode. The matching detach comes after the notes,
  // so header, value and notes are printed together.
  if (self->summarize && shown == CRR_VERDICT_NOT_OK) scope->reattach();
  // In summary mode the header is reported only now, once the verdict is
  // known: silenced text for a verdict that is not printed, and a single
  // XML element either way.
  if (self->summarize)
    CheckRefinementDumper_print_proof_type(self->dumper, subcontract != nullptr ? subcontract : contract, type);
  // Has to come before the value is printed: the print call takes no verdict and depends on what
  // the result holds for this contract and subcontract.
  CheckRefinementResult_add_value(self->result, verdict, component, contract, subcontract, type, *no_trace);
  CheckRefinementDumper_print_value(self->dumper, component, contract, subcontract, type);
  std::string notes;
  if (filed != nullptr) {
    notes = CrrSingleResult_get_notes(filed);
  } else {
    // Notes are worked out when the verdict is first filed and stored with it, so a later reprint
    // of the result shows the same text.
    notes = TeldSat_refinement_notes(self->spec, verdict, self->engine.row->hybrid == ReqanProxyAlg::Kzeno, self->bound,
                                     lasso_only);
    CrrSingleResult_ptr now = CheckRefinementResult_get_single_result(
        self->result, TeldComponent_get_name(component), TeldContract_get_id(contract),
        subcontract != nullptr ? TeldContract_get_id(subcontract) : Nil);
    if (now != nullptr) CrrSingleResult_set_notes(now, notes.c_str());
  }
  rc_print_notes(self, notes);
  if (self->summarize && shown == CRR_VERDICT_NOT_OK) scope->detach();
  // The caller gets the verdict of this run, from which it sets the contract's status and the
  // obligation's property.
  return verdict;
}

// What a variant of the check prepared for one obligation is reset on
// every way out, also when the decision fails.
struct RcCompReset {
  RefinementChecker_ptr self;
  TeldComponent_ptr component;
  RefinementChecker_reset_comp_fn fn;
  bool armed = true;
  ~RcCompReset() {
    if (armed) fn(self, component);
  }
  void now() {
    // Disarmed before the call, so that the destructor does not repeat a reset function that
    // fails.
    armed = false;
    fn(self, component);
  }
};

// The number of instance levels of a path: s is one, m.s2 two, m.st[0]
// two.
int rc_instance_levels(node_ptr path) {
  if (path == Nil) return 0;
  switch (node_get_type(path)) {
    case DOT:
      // For m.s2 this is 1 for m plus 1 for s2. A Nil on the right adds nothing, and a Nil on the
      // left counts 0.
      return rc_instance_levels(car(path)) + (cdr(path) != Nil ? 1 : 0);
    case ARRAY:
      // An index adds no level: m.st[0] counts 2 whether the index node encloses the whole path or
      // just st.
      return rc_instance_levels(car(path));
    default:
      return 1;
  }
}

// Without the whole architecture the obligations are decided in the
// component's own refinement problem, which holds its sub-components'
// ports only: a leaf contract deeper down cannot be stated there.
void rc_check_leaves_reachable(RefinementChecker_ptr self, TeldComponent_ptr component, TeldContract_ptr contract,
                               Set_t leaves) {
  MarvoEnv_ptr env = rc_env(self);
  Set_Iterator_t iter;
  SET_FOREACH(leaves, iter) {
    node_ptr member = TeldNode_remove_nil_context_from_expr(env, static_cast<node_ptr>(Set_GetMember(leaves, iter)));
    // For the leaf m.s.c the path is m.s with two levels, which is refused below. For s.c it is s
    // with one level, which passes, as does a contract without a path.
    node_ptr path = node_get_type(member) == DOT ? car(member) : Nil;
    if (rc_instance_levels(path) <= 1) continue;
    Teld_warning_or_error_message(env, false,
                                  "Error: the leaf contract %N of contract %N lies below a sub-component of component "
                                  "%N: option -j checks it only together with option -w.\n",
                                  member, TeldContract_get_id(contract), TeldComponent_get_name(component));
  }
}

// Collects the subcontracts, prints the header, decides the obligations in each context and
// returns the contract's summary rank. With 2 instances in cross-level mode and 3 subcontracts
// that makes 2 * (1 + 3) = 8 obligations.
int rc_perform_check_contract(RefinementChecker_ptr self, TeldComponent_ptr component, TeldContract_ptr contract) {
  MarvoEnv_ptr env = rc_env(self);
  if (rc_verbose(env, 2)) {
    Logger_log(rc_logger(env), "%s: ", "_perform_check_contract");
    Logger_nlog(rc_logger(env), MarvoEnv_get_wff_printer(env), "normalized contract:\n%N\n",
                TeldContract_get_norm_guarantee(contract));
  }
  ContractCheckScope scope;
  scope.env = env;
  // Read before summary mode can change the default, since this is the index the scope puts back.
  scope.held_plugin = TraceMgr_get_default_plugin(MarvoEnv_get_trace_mgr(env));

  const bool refined = TeldComponent_is_contract_refined(component, contract);
  Set_t header_set = nullptr;
  if (self->leaf_subcontracts) {
    scope.leaf_set = Set_MakeEmpty();
    // Noted before the set is filled, so that it is released even if collecting the leaves or the
    // test below fails.
    scope.owns_leaf_set = true;
    scope.subcontracts =
        TeldRefinement_get_leaf_subcontracts_contextualized(self->spec, component, contract, &scope.leaf_set);
    // A leaf that cannot be stated ends the check here, before the contract's header is printed.
    if (!self->crosslevel) rc_check_leaves_reachable(self, component, contract, scope.leaf_set);
    header_set = scope.leaf_set;
  } else if (refined) {
    scope.subcontracts = TeldRefinement_get_subcontracts_contextualized(self->spec, component, contract);
    // Borrowed from the component for the header only, so the scope does not release it.
    header_set = TeldComponent_get_contract_refinement(component, contract);
  } else {
    // The empty list keeps the loop below from running, so an unrefined contract comes out as
    // CRR_SUMMARY_OK without an obligation.
    scope.subcontracts = Olist_create();
  }
  CheckRefinementDumper_print_refinedby(self->dumper, component, contract, header_set);

  // Silencing starts after the header above, which is therefore still printed in summary mode.
  if (self->summarize) {
    scope.summary = true;
    const int empty = TraceTeld_get_plugin_index(env, "etraceemptyindex");
    // With a negative index there is no empty plugin to switch to, and the current default stays.
    if (empty >= 0) TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(env), empty);
    scope.detach();
  }
  const bool on_system = TeldSpec_is_component_system(self->spec, component);
  if (self->crosslevel && on_system) rc_relax_untraversed_constraints(self, component, &scope);

  // A component other than the system is checked once per instance in cross-level mode. Other
  // checks use the single context Nil, which leaves the ids as they are.
  if (self->crosslevel && !on_system) {
    scope.contexts = TeldSpec_get_all_component_instances(self->spec, component);
  } else {
    scope.contexts = Olist_create();
    Olist_append(scope.contexts, Nil);
  }

  int status = CRR_SUMMARY_OK;
  for (Oiter ctx = Olist_first(scope.contexts); !Oiter_is_end(ctx) && !Olist_is_empty(scope.subcontracts);
       ctx = Oiter_next(ctx)) {
    node_ptr context = static_cast<node_ptr>(Oiter_element(ctx));
    {
      ContractRename renamed(env, contract, context);
      // In summary mode rc_decide_and_report prints this header itself, once it knows the verdict.
      if (!self->summarize) CheckRefinementDumper_print_proof_type(self->dumper, contract, CRR_PROOF_IMPLEMENTATION);
      // Set up before the preparation, so that a prep_comp that fails half-way is reset as well.
      RcCompReset reset{self, component, self->reset_comp};
      self->prep_comp(self, component, scope.subcontracts);
      node_ptr po = self->build_PO_impl(self->spec, component, contract, context, scope.subcontracts);
      bool no_trace = false;
      const CrrVerdict verdict = rc_decide_and_report(self, &scope, component, contract, nullptr, po, &no_trace);
      rc_update_status(&status, verdict);
      // The preparation is undone and the id restored before the property is made: that call gets
      // the contract under its own id and the context as a separate argument.
      reset.now();
      renamed.restore();
      // An obligation without a verdict is no property with a status.
      if (verdict != CRR_VERDICT_NONE) {
        TeldRefinement_prepare_and_add_proof_oblig_prop(self->spec, po, component, contract, nullptr,
                                                        TELD_PO_IMPLEMENTATION, context, verdict, no_trace);
      }
    }
    for (TeldContract_ptr sub : Olist_range<TeldContract_ptr>(scope.subcontracts)) {
      ContractRename renamed(env, sub, context);
      if (!self->summarize) CheckRefinementDumper_print_proof_type(self->dumper, sub, CRR_PROOF_ENVIRONMENT);
      // The environment side has hooks of its own, so a variant can prepare the two kinds of
      // obligation differently; the guard works as for the implementation.
      RcCompReset reset{self, component, self->reset_comp_env};
      self->prep_comp_env(self, component, sub, scope.subcontracts);
      node_ptr po = self->build_PO_env(self->spec, component, contract, sub, context, scope.subcontracts);
      bool no_trace = false;
      const CrrVerdict verdict = rc_decide_and_report(self, &scope, component, contract, sub, po, &no_trace);
      reset.now();
      rc_update_status(&status, verdict);
      if (verdict != CRR_VERDICT_NONE) {
        TeldRefinement_prepare_and_add_proof_oblig_prop(self->spec, po, component, contract, sub, TELD_PO_ENVIRONMENT,
                                                        context, verdict, no_trace);
      }
    }
  }
  // The footer only after a complete check: after a failure the output
  // manager's end closes whatever elements are open.
  for (auto& c : scope.constraints) TeldComponent_set_constraint(c.first, c.second);
  // Emptied so that the scope's destructor does not put the constraints back a second time.
  scope.constraints.clear();
  if (scope.summary) {
    scope.reattach();
    TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(env), scope.held_plugin);
    // Tells the destructor that stream and plugin are already restored.
    scope.summary = false;
  }
  if (refined) CheckRefinementDumper_print_footer(self->dumper);
  return status;
}

// Checks the contracts of one component and, when recursive, goes on depth first to the types of
// its sub-components. It needs a dumper and a result in the record.
void rc_check_component(RefinementChecker_ptr self, TeldComponent_ptr component, bool recursive) {
  MarvoEnv_ptr env = rc_env(self);
  CheckRefinementDumper_print_component(self->dumper, component);
  int status = CRR_SUMMARY_OK;
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(component))) {
    const int s = rc_perform_check_contract(self, component, element);
    // The component takes the highest rank found among its contracts.
    if (s > status) status = s;
  }
  const bool has_refinement = TeldComponent_has_contract_refinement(component);
  if (self->summarize && has_refinement) rc_print_status(env, status);
  if (has_refinement) CheckRefinementDumper_print_footer(self->dumper);
  // Marked before the descent, so a type met again further down is passed over. Two instances of
  // one type lead to one check.
  self->visited = Set_AddMember(self->visited, TeldComponent_get_name(component));
  if (!recursive) return;
  for (node_ptr sub : Olist_range<node_ptr>(TeldComponent_get_sub_list(component))) {
    // The cdr of a sub-component entry is the name of its type; a name the specification does not
    // know is skipped.
    TeldComponent_ptr type = TeldSpec_get_component(self->spec, cdr(sub));
    if (type == nullptr || Set_IsMember(self->visited, TeldComponent_get_name(type))) continue;
    rc_check_component(self, type, true);
  }
}

// Reports an unknown contract and ends the command with status 1, so the returned pointer can be
// used without a test.
TeldContract_ptr rc_contract(RefinementChecker_ptr self, TeldComponent_ptr component, node_ptr name) {
  TeldContract_ptr contract = TeldComponent_get_contract(component, name);
  if (contract == nullptr) {
    MarvoEnv_ptr env = rc_env(self);
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "Error: the specified contract %N does not belong to component '%N'\n", name,
                           TeldComponent_get_name(component));
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  return contract;
}

// Checks one contract and then follows its refinement: refined subcontracts are checked in their
// own component types, unless the result already has them. The visited set plays no part in this
// walk.
void rc_check_contract(RefinementChecker_ptr self, node_ptr contract_name, TeldComponent_ptr component) {
  MarvoEnv_ptr env = rc_env(self);
  TeldContract_ptr contract = rc_contract(self, component, contract_name);
  CheckRefinementDumper_print_component(self->dumper, component);
  const int status = rc_perform_check_contract(self, component, contract);
  CheckRefinementDumper_print_footer(self->dumper);
  if (self->summarize) {
    // The header again, as text only: in XML it would open a second
    // element for the same contract.
    if (TeldOutputMgr_get_format(TELD_CHECK_DUMPER(self->dumper)->output) == TELD_OUTPUT_TEXT) {
      CheckRefinementDumper_print_refinedby(self->dumper, component, contract,
                                            TeldComponent_get_contract_refinement(component, contract));
    }
    rc_print_status(env, status);
  }
  // A contract without a refinement has nothing to follow, which is where the recursion ends.
  if (!TeldComponent_is_contract_refined(component, contract)) return;
  // Maps the name of a component type to a set of contract names. Map and sets have to be released
  // here, also when a nested check fails, hence the guard below.
  hash_ptr groups = TeldRefinement_get_contract_refinement_grouped_by_comp_type(self->spec, component, contract);
  struct GroupsFree {
    hash_ptr map;
    ~GroupsFree() {
      // The sets are released before the map, since the map is what leads to them.
      assoc_foreach(
          map,
          [](void*, void* value, void*) -> assoc_retval {
            Set_ReleaseSet(static_cast<Set_t>(value));
            return ASSOC_DELETE;
          },
          nullptr);
      free_assoc(map);
    }
  } groups_free{groups};
  // The groups in a stable order: the component types in file order.
  for (TeldComponent_ptr type : Olist_range<TeldComponent_ptr>(TeldSpec_get_component_list(self->spec))) {
    auto names = reinterpret_cast<Set_t>(find_assoc(groups, TeldComponent_get_name(type)));
    // Types outside the refinement have no group, and types without any refinement have nothing to
    // check.
    if (names == nullptr || !TeldComponent_has_contract_refinement(type)) continue;
    Set_Iterator_t si;
    SET_FOREACH(names, si) {
      auto name = static_cast<node_ptr>(Set_GetMember(names, si));
      TeldContract_ptr sub = TeldComponent_get_contract(type, name);
      if (sub == nullptr || !TeldComponent_is_contract_refined(type, sub)) continue;
      // Two contracts can be refined by the same subcontract. The second one finds it in the
      // result and does not start the check again.
      if (CheckRefinementResult_has_contract_been_checked(self->result, TeldComponent_get_name(type), name)) continue;
      rc_check_contract(self, name, type);
    }
  }
}

// The notes filed with an obligation's verdict, after its reprinted line.
void rc_print_filed_notes(RefinementChecker_ptr self, TeldComponent_ptr component, TeldContract_ptr contract,
                          TeldContract_ptr member) {
  CrrSingleResult_ptr filed = CheckRefinementResult_get_single_result(
      self->result, TeldComponent_get_name(component), TeldContract_get_id(contract),
      member != nullptr ? TeldContract_get_id(member) : Nil);
  // An obligation that ended in an error has no filed result, and so no notes.
  if (filed != nullptr) rc_print_notes(self, CrrSingleResult_get_notes(filed));
}

// Prints stored verdicts without deciding anything. It goes from a component to its sub-component
// types as rc_check_component does and uses the same visited set.
void rc_dump_component_rec(RefinementChecker_ptr self, TeldComponent_ptr component) {
  MarvoEnv_ptr env = rc_env(self);
  CheckRefinementDumper_print_component(self->dumper, component);
  bool some_refined = false;
  for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(component))) {
    if (!TeldComponent_is_contract_refined(component, contract)) continue;
    // Set before the test for a stored result, so the component's footer is printed even if none
    // of its refined contracts was checked.
    some_refined = true;
    if (!CheckRefinementResult_has_contract_been_checked(self->result, TeldComponent_get_name(component),
                                                         TeldContract_get_id(contract))) {
      continue;
    }
    Set_t set = TeldComponent_get_contract_refinement(component, contract);
    CheckRefinementDumper_print_refinedby(self->dumper, component, contract, set);
    // One plain contract per member, named by the member, for the report.
    std::vector<TeldContract_ptr> members;
    // The temporary contracts are destroyed even when printing fails.
    struct MembersFree {
      std::vector<TeldContract_ptr>* list;
      ~MembersFree() {
        for (TeldContract_ptr c : *list) TeldContract_destroy(c);
      }
    } members_free{&members};
    Set_Iterator_t si;
    SET_FOREACH(set, si) {
      TeldContract_ptr member = TeldContract_create(env);
      // The id is all that is filled in: it names the member in the header and finds its verdict
      // in the result.
      TeldContract_set_id(member, static_cast<node_ptr>(Set_GetMember(set, si)));
      members.push_back(member);
    }
    if (!members.empty()) {
      // Follows the order of a real check, with the implementation first and then the environment
      // of each member.
      CheckRefinementDumper_print_proof_type(self->dumper, contract, CRR_PROOF_IMPLEMENTATION);
      CheckRefinementDumper_print_value(self->dumper, component, contract, nullptr, CRR_PROOF_IMPLEMENTATION);
      rc_print_filed_notes(self, component, contract, nullptr);
      for (TeldContract_ptr member : members) {
        CheckRefinementDumper_print_proof_type(self->dumper, member, CRR_PROOF_ENVIRONMENT);
        CheckRefinementDumper_print_value(self->dumper, component, contract, member, CRR_PROOF_ENVIRONMENT);
        rc_print_filed_notes(self, component, contract, member);
      }
    }
    CheckRefinementDumper_print_footer(self->dumper);
  }
  if (some_refined) CheckRefinementDumper_print_footer(self->dumper);
  self->visited = Set_AddMember(self->visited, TeldComponent_get_name(component));
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(component))) {
    TeldComponent_ptr type = TeldSpec_get_component(self->spec, cdr(element));
    if (type == nullptr || Set_IsMember(self->visited, TeldComponent_get_name(type))) continue;
    rc_dump_component_rec(self, type);
  }
}

// Writes one obligation into a new file (never over an existing one).
void rc_dump_proof_obligation(RefinementChecker_ptr self, TeldComponent_ptr component, TeldContract_ptr contract,
                              TeldContract_ptr subcontract, node_ptr obligation) {
  MarvoEnv_ptr env = rc_env(self);
  // An obligation that is missing or already TRUE or FALSE gets no file, and no number is used up
  // for it.
  if (obligation == Nil || ExprMgr_is_true(MarvoEnv_get_expr_mgr(env), obligation) ||
      ExprMgr_is_false(MarvoEnv_get_expr_mgr(env), obligation)) {
    return;
  }
  const bool hybrid = TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID;
  const char* extension = hybrid ? ".hreltl" : ".duz";
  const TeldModelTextScope model_text(env);
  // Each file is written whole or not at all: a command that stops
  // half-way (an error, a signal) leaves no part of one.
  teld::OutputBatch batch;
  char* path = nullptr;
  std::FILE* file = nullptr;
  // Numbered names need an output base that differs from the QCT file. With no base, or one equal
  // to the QCT file, the name is made from the component and the contracts.
  if (self->has_output_base && (!self->has_qct_file || self->output_base != self->qct_file)) {
    file = TeldRefinement_open_file_with_counter(env, batch, self->output_base.c_str(), &self->file_counter, extension,
                                                 &path);
  } else {
    const TeldRefinementFileInfo info{self->has_qct_file ? self->qct_file.c_str() : "stdin", contract, subcontract};
    file = TeldRefinement_open_file_for_proof_obligation(self->spec, batch, component, extension, &path, &info);
  }
  // The path is still needed for the last message, after the file was committed, so it is freed
  // only on leaving the function.
  struct PathScope {
    char* path;
    ~PathScope() { MMfree(path); }
  } scope{path};
  if (hybrid) {
    Hreltl_ptr h = TeldSpec_build_hybrid_reltl(self->spec, component, obligation, true);
    // On leaving, the dumper goes first, then the environment's own output stream is put back, and
    // the formula goes last. The held stream is picked up when this guard is made, before the
    // stream is turned to the file.
    struct HreltlScope {
      Hreltl_ptr h;
      HrcDumper_ptr dumper = nullptr;
      StreamMgr_ptr streams;
      std::FILE* held;
      ~HreltlScope() {
        if (dumper != nullptr) HrcDumper_destroy(dumper);
        StreamMgr_reset_output_stream(streams);
        StreamMgr_set_output_stream(streams, held);
        Hreltl_destroy(h);
      }
    } hs{h, nullptr, MarvoEnv_get_stream_mgr(env), StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env))};
    StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), file);
    hs.dumper = reinterpret_cast<HrcDumper_ptr>(HrcDumperHreltl_create(env, file));
    HreltlHrc_DumpModel(h, hs.dumper);
  } else {
    FlatHierarchy_ptr fh = TeldSpec_build_flat_hierarchy(self->spec, component, obligation);
    SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
    // The table is kept beside the hierarchy it was read from, because it is destroyed after that
    // hierarchy and could not be asked for then.
    struct FlatScope {
      FlatHierarchy_ptr fh;
      SymbTable_ptr st;
      ~FlatScope() {
        FlatHierarchy_destroy(fh);
        TeldSymbTable_destroy(st);
      }
    } fs{fh, st};
    const std::vector<std::string>* names = SymbTable_get_class_layer_names(st, TELD_MODEL_CLASS);
    // With no layers under the model class, the lookup is repeated with a null class. If that
    // finds nothing either, the array holds just its terminator.
    if (names == nullptr) names = SymbTable_get_class_layer_names(st, nullptr);
    std::vector<const char*> layers;
    if (names != nullptr) {
      // These pointers lead into strings held by the symbol table, so the table has to live until
      // the model is written.
      for (const std::string& name : *names) layers.push_back(name.c_str());
    }
    // The writer gets a bare array without a length, and the null marks its end.
    layers.push_back(nullptr);
    // The header names the specification the obligation comes from.
    TeldSourceNameScope source(OptsHandler_get_instance(env), self->has_qct_file ? self->qct_file.c_str() : nullptr);
    Compile_WriteFlattenModel(env, file, st, layers.data(), "MODULE main", fh, true);
  }
  // By now the writer's guards have run, so dumper and stream are done with the file before it is
  // committed.
  if (!batch.commit()) {
    // A file that appeared meanwhile is kept.
    if (batch.failed_errno() == EEXIST) ErrorMgr_error_file_clobbering(MarvoEnv_get_error_mgr(env), path);
    TeldRefinement_error_unwritable(env, path, batch.failed_errno());
  }
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Written file %s\n", path);
}

}  // namespace

RefinementChecker_ptr RefinementChecker_create(TeldSpec_ptr spec) {
  // The empty braces clear the record, so flags start false and the counter at 0, and the lines
  // below set only what differs.
  auto self = new RefinementChecker_TAG{};
  self->visited = Set_MakeEmpty();
  self->spec = spec;
  self->bound = -1;
  self->prep_comp = rc_no_prep;
  self->reset_comp = rc_no_reset;
  self->prep_comp_env = rc_no_prep_env;
  self->reset_comp_env = rc_no_reset;
  self->build_PO_impl = TeldRefinement_build_PO_implementation;
  self->build_PO_env = TeldRefinement_build_PO_environment;
  return self;
}

void RefinementChecker_destroy(RefinementChecker_ptr self) {
  // Dumper, result, manager and specification are left alone; the visited set is the one object
  // released with the record.
  Set_ReleaseSet(self->visited);
  delete self;
}

void RefinementChecker_set_engine(RefinementChecker_ptr self, const TeldEngineChoice& engine) { self->engine = engine; }
void RefinementChecker_set_bound(RefinementChecker_ptr self, int bound) { self->bound = bound; }
int RefinementChecker_get_bound(RefinementChecker_ptr self) { return self->bound; }
void RefinementChecker_set_manager(RefinementChecker_ptr self, TeldOutputMgr_ptr manager) { self->manager = manager; }
void RefinementChecker_set_summarize(RefinementChecker_ptr self, bool summarize) { self->summarize = summarize; }
void RefinementChecker_set_crosslevel(RefinementChecker_ptr self) { self->crosslevel = true; }
void RefinementChecker_unset_crosslevel(RefinementChecker_ptr self) { self->crosslevel = false; }
bool RefinementChecker_is_crosslevel(RefinementChecker_ptr self) { return self->crosslevel; }
void RefinementChecker_set_leaf_subcontracts(RefinementChecker_ptr self) { self->leaf_subcontracts = true; }
void RefinementChecker_unset_leaf_subcontracts(RefinementChecker_ptr self) { self->leaf_subcontracts = false; }
bool RefinementChecker_considers_leaf_subcontracts(RefinementChecker_ptr self) { return self->leaf_subcontracts; }
void RefinementChecker_set_output(RefinementChecker_ptr self, const char* base) {
  self->has_output_base = base != nullptr;
  self->output_base = base != nullptr ? base : "";
}
void RefinementChecker_set_qct(RefinementChecker_ptr self, const char* qct_file) {
  self->has_qct_file = qct_file != nullptr;
  self->qct_file = qct_file != nullptr ? qct_file : "";
}
void RefinementChecker_set_dumper(RefinementChecker_ptr self, CheckRefinementDumper_ptr dumper) {
  self->dumper = dumper;
  // Result and dumper have to match, so the result is taken from the dumper, and a null dumper
  // clears both.
  self->result = dumper != nullptr ? CheckRefinementDumper_get_result(dumper) : nullptr;
}
CheckRefinementDumper_ptr RefinementChecker_get_dumper(RefinementChecker_ptr self) { return self->dumper; }
CheckRefinementResult_ptr RefinementChecker_get_result(RefinementChecker_ptr self) { return self->result; }
TeldSpec_ptr RefinementChecker_get_teld(RefinementChecker_ptr self) { return self->spec; }

void RefinementChecker_set_prep_comp(RefinementChecker_ptr self, RefinementChecker_prep_comp_fn fn) {
  self->prep_comp = fn != nullptr ? fn : rc_no_prep;
}
void RefinementChecker_set_reset_comp(RefinementChecker_ptr self, RefinementChecker_reset_comp_fn fn) {
  self->reset_comp = fn != nullptr ? fn : rc_no_reset;
}
void RefinementChecker_set_prep_comp_env(RefinementChecker_ptr self, RefinementChecker_prep_comp_env_fn fn) {
  self->prep_comp_env = fn != nullptr ? fn : rc_no_prep_env;
}
void RefinementChecker_set_reset_comp_env(RefinementChecker_ptr self, RefinementChecker_reset_comp_fn fn) {
  self->reset_comp_env = fn != nullptr ? fn : rc_no_reset;
}
void RefinementChecker_set_build_PO_impl(RefinementChecker_ptr self, RefinementChecker_build_po_impl_fn fn) {
  // Null selects the standard builder and not a do-nothing function, since the check needs an
  // obligation to decide.
  self->build_PO_impl = fn != nullptr ? fn : TeldRefinement_build_PO_implementation;
}
void RefinementChecker_set_build_PO_env(RefinementChecker_ptr self, RefinementChecker_build_po_env_fn fn) {
  self->build_PO_env = fn != nullptr ? fn : TeldRefinement_build_PO_environment;
}

namespace {

// The end of a run in which an error ended an obligation: the run fails.
void rc_fail_after_errors(RefinementChecker_ptr self) {
  if (!self->obligation_failed) return;
  // Cleared before the exit call, which does not come back.
  self->obligation_failed = false;
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(rc_env(self)), 1);
}

}  // namespace

void RefinementChecker_check_steps(RefinementChecker_ptr self, node_ptr component_name, node_ptr contract_name,
                                   bool below) {
  // Without an engine there are no steps to test. The check itself raises the error for that case
  // in rc_decide_and_report.
  if (self->engine.row == nullptr) return;
  TeldComponent_ptr component = rc_component(self, component_name);
  // A Nil contract name becomes a null contract, so the request then names the component without a
  // particular contract.
  TeldContract_ptr contract = contract_name != Nil ? rc_contract(self, component, contract_name) : nullptr;
  TeldEngine_check_steps(self->spec, *self->engine.row, {TELD_STEPS_REFINEMENTS, component, below, contract});
}

void RefinementChecker_check_component_tree(RefinementChecker_ptr self, node_ptr component_name) {
  // Declared first, so the visited set is renewed even when the component name turns out to be
  // unknown.
  VisitedReset reset{self};
  TeldComponent_ptr component = rc_component(self, component_name);
  rc_log_begin(self, "RefinementChecker_check_component_tree", TeldComponent_get_name(component));
  CheckRefinementResult_ptr result = CheckRefinementResult_create(self->spec);
  // A new result and dumper replace the ones in the record and stay there after the run, where the
  // getters and RefinementChecker_dump_refinement_result find them.
  self->result = result;
  self->dumper = CheckRefinementDumper_create(rc_env(self), self->manager, result);
  CheckRefinementDumper_begin(self->dumper);
  CheckRefinementResult_begin_summary(result);
  self->obligation_failed = false;
  rc_check_component(self, component, true);
  // Placed before the end call, so a run with an error leaves without closing the report.
  rc_fail_after_errors(self);
  CheckRefinementDumper_end(self->dumper);
  rc_log_end(self, "RefinementChecker_check_component_tree");
}

void RefinementChecker_check_specification(RefinementChecker_ptr self) {
  RefinementChecker_check_component_tree(self, Nil);
}

// Works with the dumper and result already in the record, so RefinementChecker_set_dumper or a
// tree check must have come before. It neither begins nor ends the report itself.
void RefinementChecker_check_component_single(RefinementChecker_ptr self, node_ptr component_name) {
  VisitedReset reset{self};
  TeldComponent_ptr component = rc_component(self, component_name);
  rc_log_begin(self, "RefinementChecker_check_component_single", TeldComponent_get_name(component));
  self->obligation_failed = false;
  rc_check_component(self, component, false);
  rc_fail_after_errors(self);
  rc_log_end(self, "RefinementChecker_check_component_single");
}

// Needs a dumper and a result in the record, as the single-component check does, and uses that
// result to skip subcontracts checked earlier.
void RefinementChecker_check_contract(RefinementChecker_ptr self, node_ptr contract_name, node_ptr component_name) {
  VisitedReset reset{self};
  MarvoEnv_ptr env = rc_env(self);
  TeldComponent_ptr component = rc_component(self, component_name);
  if (rc_verbose(env, 2)) {
    Logger_nlog(rc_logger(env), MarvoEnv_get_wff_printer(env), "Begin %s %N of component %N\n",
                "RefinementChecker_check_contract", contract_name, TeldComponent_get_name(component));
    rc_log_settings(self);
  }
  self->obligation_failed = false;
  rc_check_contract(self, contract_name, component);
  rc_fail_after_errors(self);
  rc_log_end(self, "RefinementChecker_check_contract");
}

// Prints from the dumper and result in the record, which an earlier run or
// RefinementChecker_set_dumper must have put there.
void RefinementChecker_dump_refinement_result(RefinementChecker_ptr self) {
  VisitedReset reset{self};
  rc_dump_component_rec(self, TeldSpec_get_system_component(self->spec));
}

void RefinementChecker_dump_specification(RefinementChecker_ptr self) {
  VisitedReset reset{self};
  // One numbering for the whole specification: numbered names restarting
  // at every component would collide with the files just written.
  self->file_counter = 1;
  RefinementChecker_dump_component(self, TeldSpec_get_system_component(self->spec));
}

// Writes the obligations of a component and of the types below it. It calls itself for those
// types, so it must not renew the visited set; RefinementChecker_dump_specification does that
// around the whole walk.
void RefinementChecker_dump_component(RefinementChecker_ptr self, TeldComponent_ptr component) {
  MarvoEnv_ptr env = rc_env(self);
  Logger_ptr logger = rc_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const bool verbose = rc_verbose(env, 1);
  if (verbose)
    Logger_nlog(logger, printer, "\nDumping proof obligations for component: %N", TeldComponent_get_name(component));
  for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(component))) {
    if (verbose)
      Logger_nlog(logger, printer, "\nDumping proof obligations for contract: %N", TeldContract_get_id(contract));
    // The dump takes the direct subcontracts, the Nil context and the standard builders, so leaf
    // mode, cross-level mode and the hooks do not affect the files.
    Olist_ptr subcontracts = TeldRefinement_get_subcontracts_contextualized(self->spec, component, contract);
    // Releases list and contracts at the end of each pass, also on the continue below and after an
    // error.
    teld::Owned<rc_destroy_contracts> list_free(subcontracts);
    if (Olist_is_empty(subcontracts)) continue;
    node_ptr po = TeldRefinement_build_PO_implementation(self->spec, component, contract, Nil, subcontracts);
    if (verbose) {
      Logger_nlog(logger, printer, "\nDumping proof obligation for implementatation of contract: %N\n",
                  TeldContract_get_id(contract));
    }
    rc_dump_proof_obligation(self, component, contract, nullptr, po);
    for (TeldContract_ptr sub : Olist_range<TeldContract_ptr>(subcontracts)) {
      node_ptr env_po = TeldRefinement_build_PO_environment(self->spec, component, contract, sub, Nil, subcontracts);
      if (verbose) {
        Logger_nlog(logger, printer, "\nDumping proof obligation for environment of contract: %N\n",
                    TeldContract_get_id(sub));
      }
      rc_dump_proof_obligation(self, component, contract, sub, env_po);
    }
  }
  // Marked before the descent, so a type used by several instances has its files written once.
  self->visited = Set_AddMember(self->visited, TeldComponent_get_name(component));
  for (node_ptr element : Olist_range<node_ptr>(TeldComponent_get_sub_list(component))) {
    TeldComponent_ptr type = TeldSpec_get_component(self->spec, cdr(element));
    if (type == nullptr || Set_IsMember(self->visited, TeldComponent_get_name(type))) continue;
    RefinementChecker_dump_component(self, type);
  }
}
