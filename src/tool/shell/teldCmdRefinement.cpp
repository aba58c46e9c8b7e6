// The refinement and consistency commands: teld_check_refinement,
// teld_print_proof_obligations and teld_check_consistency.
#include <string_view>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/checks/RefinementChecker.h"
#include "tool/core/checks/TeldLtl2DuzRefinement.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/checks/TeldConsistency.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/shell/teldCmd.h"
#include "tool/shell/teldCmdImpl.h"

namespace {

// Checks contract refinements, writes their proof obligations and validates contracts for
// consistency. Each command builds the specification inside TeldCmd_run; the first two then
// configure a RefinementChecker, choosing tableaux before anything is checked or dumped. The
// refinement command shares the last result and its settings with later commands through
// TeldCmdState: it prints that result again, adds one contract's verdicts to it, or replaces it
// after a tree check. What it makes is held outside TeldCmd_run, so that clean-up also follows a
// failed run.
[[noreturn]] void ref_fail(MarvoEnv_ptr env) { ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1); }

// A contract of the checked composite that no refinement names is covered
// by no obligation: its silence in the report is not a verdict.
void ref_warn_unrefined(MarvoEnv_ptr env, TeldComponent_ptr component) {
  // A leaf has no subcomponents to refine its contracts, and a missing component has nothing to
  // report, so neither gives warnings.
  if (component == nullptr || TeldComponent_is_leaf(component)) return;
  Olist_ptr contracts = TeldComponent_get_contract_list(component);
  if (contracts == nullptr) return;
  for (TeldContract_ptr contract : Olist_range<TeldContract_ptr>(contracts)) {
    if (TeldComponent_is_contract_refined(component, contract)) continue;
    // Passing true makes this a warning: the loop goes on to the next contract and the check still
    // runs.
    Teld_warning_or_error_message(env, true,
                                  "Warning: contract %N of component %N is not refined: no refinement check "
                                  "covers it\n",
                                  TeldContract_get_id(contract), TeldComponent_get_name(component));
  }
}

// A name given on the command line as the atom the specification uses.
node_ptr ref_name(MarvoEnv_ptr env, const char* text) {
  auto nodes = MarvoEnv_get_node_mgr(env);
  auto strings = MarvoEnv_get_string_mgr(env);
  node_ptr atom =
      NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
  // Lookups compare names by node, so the atom must be normalized as the specification's names
  // are. A node fresh from find_node could have the right text and still not match.
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), atom);
}

// The tableau variant of the check when "teld_use_contract2duz" is set and
// sound for the specification.
void ref_use_tableaux(MarvoEnv_ptr env, RefinementChecker_ptr checker) {
  // The decision is taken from the checker's own specification. The warning is printed only if the
  // option is set but the tableaux cannot be used; with the option off, the plain check is chosen
  // silently.
  if (TeldLtl2DuzRefinement_is_used(RefinementChecker_get_teld(checker))) {
    TeldLtl2DuzRefinement_enable_checker(checker);
  } else if (OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(env), TELD_OPT_USE_CONTRACT2DUZ)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Warning: asynchronous components without fairness are checked without tableaux\n");
  }
}

// What the refinement command makes, released on every way out: the output
// manager is ended (closing the XML document) before anything else goes,
// and destroyed after the dumpers that write through it.
struct RefinementCommandParts {
  MarvoEnv_ptr env;
  // Points to a flag of the command that outlives this struct, since the destructor has no other
  // way to report a failed close.
  bool* output_failed;
  TeldOutputMgr_ptr output = nullptr;
  CheckRefinementDumper_ptr dumper = nullptr;
  RefinementChecker_ptr checker = nullptr;
  // Set only for results this command creates for itself. A result borrowed from the command state
  // is never put here, because the destructor would free it.
  CheckRefinementResult_ptr own_result = nullptr;
  // Set while the checks run: a failure then left the report without its
  // end, and the check that failed without a verdict.
  bool checking = false;
  // Runs after TeldCmd_run has returned, on success and failure alike. Each pointer is tested
  // because the command may have stopped before making that part.
  ~RefinementCommandParts() {
    // With checking still true the run was cut short, so the closing summary is written here. It
    // is limited to text output, and left out where the manager holds the summary for its owner to
    // print.
    if (checking && output != nullptr && TeldOutputMgr_is_text(output) && !TeldOutputMgr_is_summary_held(output)) {
      StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
      CheckRefinementDumper_print_summary(env, 5);
    }
    // Ending the output can fail even though the checks went well; the flag then turns the
    // command's status into 1.
    if (output != nullptr) *output_failed = !TeldOutputMgr_end(output);
    // The checker was given the dumper and perhaps the result, so it goes before them. Both are
    // passed along because this destructor releases them itself in the next steps.
    if (checker != nullptr) teld_cmd_destroy_refinement_checker(env, checker, dumper, own_result);
    if (dumper != nullptr) CheckRefinementDumper_destroy(dumper);
    // A result that the command state also points to must survive for later commands, so only an
    // unshared one is destroyed.
    if (own_result != nullptr && own_result != TeldCmdState_get_refinement(TeldEnv_get_cmd_state(env))) {
      CheckRefinementResult_destroy(own_result);
    }
    // Last: the dumpers give the trace plugin its writer back through it.
    if (output != nullptr) TeldOutputMgr_destroy(output);
    // A report that stopped half-way leaves no indentation to the next
    // command's messages.
    StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
  }
};

// The options that shape a checker, gathered once so that the contract, single component and tree
// checks are all configured alike by ref_make_checker.
struct RefinementSettings {
  TeldEngineChoice engine;
  int bound;
  bool summary;
  bool crosslevel;
  bool leaf;
};

// Returns a checker that the caller owns and has to store in its parts. The dumper is not set
// here: the contract and -O checks add their own, while the tree check sets none.
RefinementChecker_ptr ref_make_checker(MarvoEnv_ptr env, TeldSpec_ptr spec, TeldOutputMgr_ptr output,
                                       const RefinementSettings& s) {
  RefinementChecker_ptr checker = RefinementChecker_create(spec);
  ref_use_tableaux(env, checker);
  RefinementChecker_set_engine(checker, s.engine);
  RefinementChecker_set_bound(checker, s.bound);
  RefinementChecker_set_manager(checker, output);
  if (s.crosslevel) {
    RefinementChecker_set_crosslevel(checker);
    if (s.leaf) RefinementChecker_set_leaf_subcontracts(checker);
  } else if (s.leaf) {
    // -j without -w is accepted with a warning and still takes effect, as the next line shows.
    Teld_warning_or_error_message(env, true, "Warning: option -j requires -w option to be enabled.\n");
    RefinementChecker_set_leaf_subcontracts(checker);
  }
  if (s.summary) RefinementChecker_set_summarize(checker, true);
  return checker;
}

// Whether the stored result answers what the command asks: the same
// component and checks, and the engine and bound it was checked with
// unless others are given (a bound matters to every engine but bdd).
bool ref_stored_answers(TeldCmdOpts_ptr opts, const TeldCmdRefinementSettings& stored,
                        const TeldCmdRefinementSettings& asked) {
  // These three decide which obligations exist, so they must be equal whether or not the user gave
  // the options. A different component, for instance, always means a new check.
  if (stored.component != asked.component || stored.crosslevel != asked.crosslevel || stored.leaf != asked.leaf) {
    return false;
  }
  // The engine and the bound are compared only when given on the command line. With a result
  // stored at bound 10, a plain repeat is answered from it, while -k 20 forces a new check if the
  // stored engine depends on the bound. If that engine ignores bounds, -k 20 is still answered by
  // the stored result.
  if (TeldCmdOpts_is_option_given(opts, 'a') && asked.algorithm != stored.algorithm) return false;
  if (TeldCmdOpts_is_option_given(opts, 'k') && TeldEngine_bound_matters(TeldCmdOpts_get_env(opts), stored.algorithm) &&
      asked.bound != stored.bound) {
    return false;
  }
  // Likewise, leaving out -t accepts whatever time port the stored result was checked with.
  return !TeldCmdOpts_is_option_given(opts, 't') || asked.time_port == stored.time_port;
}

}  // namespace

int Teld_Cmd_teld_check_refinement(MarvoEnv_ptr env, int argc, const char** argv) {
  // Tested before any part is made, so this early return has nothing to release.
  if (OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(env), TELD_OPT_OLD_DUZ_FORMAT) &&
      TeldTimeDomain_get_time_domain(env) != TELD_TIME_DISCRETE) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Using the old DUZ format is supported only in discrete time!\n");
    return 1;
  }
  bool output_failed = false;
  int status = 0;
  {
    // Declared outside the lambda on purpose: parts must outlive TeldCmd_run, and be gone before
    // output_failed is read at the end.
    RefinementCommandParts parts{env, &output_failed};
    status = TeldCmd_run(env, kTeldCmdCheckRefinement, argc, argv, [&](TeldCmdOpts_ptr opts) {
      TeldCmdOpts_precondition_output_fileformat(opts);
      TeldCmdOpts_precondition_bound(opts);
      TeldCmdOpts_precondition_fileformat(opts);
      OptsHandler_ptr o = TeldCmdOpts_get_handler(opts);
      const int format = OptsHandler_get_enum_option_value(o, "f");
      const char* out_file = OptsHandler_get_string_option_value(o, "o");
      const char* comp_text = OptsHandler_get_string_option_value(o, "c");
      const char* contract_text = OptsHandler_get_string_option_value(o, "C");
      const bool local = OptsHandler_get_bool_option_value(o, "O");
      RefinementSettings settings{};
      settings.bound = OptsHandler_get_int_option_value(o, "k");
      settings.summary = OptsHandler_get_bool_option_value(o, "s");
      settings.crosslevel = OptsHandler_get_bool_option_value(o, "w");
      settings.leaf = OptsHandler_get_bool_option_value(o, "j");

      // Cross-level and leaf obligations read the whole hierarchy below a
      // component.
      TeldSpec_ptr spec =
          settings.crosslevel || settings.leaf ? teld_cmd_build_teld(opts) : teld_cmd_build_teld_local(opts);
      // Without -c the system component is the one checked, and the messages below call it
      // "system".
      TeldComponent_ptr component = TeldSpec_get_system_component(spec);
      if (comp_text != nullptr) {
        component = TeldSpec_get_component(spec, ref_name(env, comp_text));
        if (component == nullptr) {
          StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                                "Error: the specified component %s does not belong to the teld specification.\n",
                                comp_text);
          ref_fail(env);
        }
      }
      TeldContract_ptr contract = nullptr;
      if (contract_text != nullptr) {
        // The contract is looked up only in the chosen component, so -C alone means a contract of
        // the system component.
        contract = component != nullptr ? TeldComponent_get_contract(component, ref_name(env, contract_text)) : nullptr;
        if (contract == nullptr) {
          // The code below relies on this error not returning: a null contract would be taken as
          // no -C at all and start a check of the whole tree.
          Teld_warning_or_error_message(env, false,
                                        "Error: the specified contract %s does not belong to component '%s'\n",
                                        contract_text, comp_text != nullptr ? comp_text : "system");
        }
      }
      settings.engine = TeldCmdOpts_decide_engine(opts, spec);
      if (teld_cmd_parse_and_set_time_port(env, spec, o) != 0) ref_fail(env);

      TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
      node_ptr comp_name = component != nullptr ? TeldComponent_get_name(component) : Nil;
      // Describes this request in the form kept beside a stored result. It serves for the
      // comparison now and is saved with the new result after a tree check.
      TeldCmdRefinementSettings asked;
      asked.algorithm = settings.engine.asked;
      asked.bound = settings.bound;
      asked.crosslevel = settings.crosslevel;
      asked.leaf = settings.leaf;
      asked.component = comp_name;
      const char* time_port = OptsHandler_get_string_option_value(o, "t");
      if (time_port != nullptr) asked.time_port = time_port;
      // -O never uses the stored result, neither to print it again nor to add verdicts to it.
      const bool stored_answers = TeldCmdState_get_refinement(state) != nullptr && !local &&
                                  ref_stored_answers(opts, TeldCmdState_get_refinement_settings(state), asked);
      parts.output = TeldOutputMgr_create(env, format);
      // Without -o the report goes to "-". The name has to be set before the output begins.
      TeldOutputMgr_set_output_filename(parts.output, out_file != nullptr ? out_file : "-");
      TeldOutputMgr_begin(parts.output);

      // Three conditions must hold: no single contract is asked for, the settings match, and the
      // stored result is complete. A result holding only some contracts' verdicts is not enough,
      // and the tree is then checked.
      if (contract == nullptr && stored_answers && TeldCmdState_is_refinement_checked(state)) {
        // A complete result is printed again, in the format asked now; what
        // the printing cannot do is said.
        if (settings.summary) {
          Teld_warning_or_error_message(env, true,
                                        "Warning: s option ignored when the stored result is printed again: issue "
                                        "\"reset\" and re-execute the command to check again\n");
        }
        parts.dumper = CheckRefinementDumper_create(env, parts.output, TeldCmdState_get_refinement(state));
        // Built from the specification in the command state, which is where the stored result
        // comes from too. This checker only dumps, so it needs neither engine nor bound.
        parts.checker = RefinementChecker_create(TeldCmdState_get_teld(state));
        RefinementChecker_set_dumper(parts.checker, parts.dumper);
        RefinementChecker_set_manager(parts.checker, parts.output);
        CheckRefinementDumper_begin(parts.dumper);
        RefinementChecker_dump_refinement_result(parts.checker);
        CheckRefinementDumper_end(parts.dumper);
        return 0;
      }
      if (contract != nullptr) {
        // Verdicts join the stored result only when they are checked as it
        // was: the first verdict of an obligation stays in a result.
        CheckRefinementResult_ptr result = stored_answers ? TeldCmdState_get_refinement(state) : nullptr;
        // Both names get the new result: parts so that it is freed at the end, and result for the
        // code below. A stored result is used without entering parts.
        if (result == nullptr) result = parts.own_result = CheckRefinementResult_create(spec);
        if (!TeldComponent_is_contract_refined(component, contract)) {
          Teld_warning_or_error_message(env, false, "Error: the specified contract '%s' is not refined \n",
                                        contract_text);
        }
        parts.dumper = CheckRefinementDumper_create(env, parts.output, result);
        CheckRefinementDumper_begin(parts.dumper);
        CheckRefinementResult_begin_summary(result);
        parts.checker = ref_make_checker(env, spec, parts.output, settings);
        RefinementChecker_set_dumper(parts.checker, parts.dumper);
        RefinementChecker_check_steps(parts.checker, comp_name, TeldContract_get_id(contract), true);
        // Raised just before the check and lowered straight after it. If the check fails in
        // between, the flag stays up and the destructor of parts closes the report.
        parts.checking = true;
        RefinementChecker_check_contract(parts.checker, TeldContract_get_id(contract), comp_name);
        parts.checking = false;
        CheckRefinementDumper_end(parts.dumper);
        return 0;
      }
      // Reached only without -C; the contract branch above has its own test for a contract that is
      // not refined.
      if (!TeldSpec_any_component_has_contract_refinement(spec)) {
        Teld_warning_or_error_message(env, false, "Error: the input model does not contain any contract refinement\n");
      }
      ref_warn_unrefined(env, component);
      if (local) {
        // The -O check covers a single component, so its result stays with parts and is freed at
        // the end; the stored result is left as it was.
        parts.own_result = CheckRefinementResult_create(spec);
        parts.dumper = CheckRefinementDumper_create(env, parts.output, parts.own_result);
        CheckRefinementDumper_begin(parts.dumper);
        CheckRefinementResult_begin_summary(parts.own_result);
        parts.checker = ref_make_checker(env, spec, parts.output, settings);
        RefinementChecker_set_dumper(parts.checker, parts.dumper);
        RefinementChecker_check_steps(parts.checker, comp_name, Nil, false);
        parts.checking = true;
        RefinementChecker_check_component_single(parts.checker, comp_name);
        parts.checking = false;
        CheckRefinementDumper_end(parts.dumper);
        return 0;
      }
      // No dumper and no result are set here. The result is fetched from the checker afterwards
      // and passed to the command state, so it must not become own_result.
      parts.checker = ref_make_checker(env, spec, parts.output, settings);
      RefinementChecker_check_steps(parts.checker, comp_name, Nil, true);
      parts.checking = true;
      RefinementChecker_check_component_tree(parts.checker, comp_name);
      parts.checking = false;
      // Only a complete tree check replaces the stored result.
      CheckRefinementResult_ptr previous = TeldCmdState_get_refinement(state);
      TeldCmdState_set_refinement(state, RefinementChecker_get_result(parts.checker));
      TeldCmdState_set_refinement_settings(state, asked);
      // The old result is destroyed only after the state points to the new one, so the state never
      // holds a freed pointer. The comparison covers a checker that returns the result already
      // stored.
      if (previous != nullptr && previous != RefinementChecker_get_result(parts.checker)) {
        CheckRefinementResult_destroy(previous);
      }
      return 0;
    });
  }  // the parts go here: the XML document is closed also after a failure
  // A report that could not be finished gives 1 even when the checks returned 0.
  return output_failed ? 1 : status;
}

int Teld_Cmd_teld_dump_proof_obligations(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdPrintProofObligations, argc, argv, [&](TeldCmdOpts_ptr opts) {
    TeldSpec_ptr spec = teld_cmd_build_teld(opts);
    const char* qct = TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env));
    const char* out = OptsHandler_get_string_option_value(TeldCmdOpts_get_handler(opts), "o");
    // The owner destroys the checker when the lambda returns.
    teld::Owned<RefinementChecker_destroy> checker(RefinementChecker_create(spec));
    ref_use_tableaux(env, checker.get());
    // "-" is treated like a missing -o: it gives no base name, and the qct model's name is used
    // instead.
    const bool own_base = out != nullptr && std::string_view(out) != "-";
    // The files are named by adding to the base: none may stand beside a
    // device (the base itself is no file the command writes).
    if (own_base && teld::names_special_file(out)) {
      // The suffix follows the time domain, so the message can name the first file. With -o
      // /dev/null in discrete time it names /dev/null_1.duz.
      const bool hybrid = TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID;
      Teld_warning_or_error_message(env, false,
                                    "Error: output file %s_1%s cannot be written: it would stand beside the device "
                                    "%s\n",
                                    out, hybrid ? ".hreltl" : ".duz", out);
    }
    // The base for output names and the model's own name are set separately: -o changes the first
    // only. Both must be set before the dump starts.
    RefinementChecker_set_output(checker.get(), own_base ? out : qct);
    RefinementChecker_set_qct(checker.get(), qct);
    RefinementChecker_dump_specification(checker.get());
    return 0;
  });
}

int teld_cmd_teld_validate_contracts(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdCheckConsistency, argc, argv, [&](TeldCmdOpts_ptr opts) {
    if (TeldCmdState_is_teld_built(TeldEnv_get_cmd_state(env)) &&
        opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 3)) {
      Logger_log(TeldEnv_get_logger(env), "teld already built\n");
    }
    // Also with a specification built: an -i file is checked against it.
    TeldSpec_ptr spec = teld_cmd_build_teld_local(opts);
    const bool conjunctions = OptsHandler_get_bool_option_value(TeldCmdOpts_get_handler(opts), "j");
    // -j selects the check of conjunctions; without it the contracts are validated separately.
    TeldConsistency_validate_contracts(spec, conjunctions ? TELD_CONSISTENCY_CONJUNCTIONS : TELD_CONSISTENCY_SEPARATE);
    return 0;
  });
}
