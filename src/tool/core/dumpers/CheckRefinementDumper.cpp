// The refinement report.
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/dumpers/CheckRefinementDumper_private.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/results/TeldVerdict.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// Writes the refinement report as text, XML or both, and serves as the base of the parametric one.
// Control goes from begin through the components, their contracts' refinement lines and the proof
// obligations, whose line is opened by print_proof_type and completed by print_value or
// print_no_value; the footer closes a contract and end gives the summary. Verdicts are not passed
// in but looked up in the shared result, so they must be stored before they are printed. The calls
// open and close XML elements and indentation for one another, so their order matters. The
// print_value hook lets a derived report show verdicts differently.
TeldCheckDumper_ptr refinement_base(CheckRefinementDumper_ptr self) { return TELD_CHECK_DUMPER(self); }

bool some_contract_refined(TeldComponent_ptr component) {
  Olist_ptr contracts = TeldComponent_get_contract_list(component);
  // A component without a contract list counts as having none refined.
  if (contracts == nullptr) return false;
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(contracts)) {
    if (TeldComponent_is_contract_refined(component, element)) return true;
  }
  return false;
}

// Any proof type but 1 counts as the environment, so 0 and 2 both give that word.
const char* proof_type_word(int proof_type) { return proof_type == 1 ? "implementation" : "environment"; }

void check_refinement_dumper_text_print_on_end(TeldCheckDumper_ptr base) {
  const int summary = CheckRefinementResult_get_res_summary(reinterpret_cast<CheckRefinementDumper_ptr>(base)->result);
  if (TeldOutputMgr_is_summary_held(base->output)) {
    // A held summary is handed on as a number instead of being printed. Values outside 1 to 5 have
    // no summary line and are dropped: 3 is noted, 0 is not.
    if (summary >= 1 && summary <= 5) TeldOutputMgr_note_summary(base->output, summary);
    return;
  }
  CheckRefinementDumper_print_summary(base->env, summary);
}

}  // namespace

// Takes an environment and a number instead of a dumper, so a summary can be printed without a
// report at hand. A number outside 1 to 5 prints nothing.
void CheckRefinementDumper_print_summary(MarvoEnv_ptr env, int summary) {
  const char* line = nullptr;
  switch (summary) {
    case 1:
      line = "\nSummary: everything is OK.\n";
      break;
    case 2:
      line = "\nSummary: everything is OK, but some checks are limited by the bound.\n";
      break;
    case 3:
      line = "\nSummary: no checks failed found, but some checks are unknown.\n";
      break;
    case 4:
      line = "\nSummary: no checks failed found, but some checks are postponed.\n";
      break;
    case 5:
      line = "\nSummary: some checks failed.\n";
      break;
    default:
      return;
  }
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "%s", line);
}

namespace {

// In XML the report writes each verdict's counterexample itself, the one
// the verdict names: engines print nothing into the document during the
// checks (the empty plugin is the default), since an engine may print a
// trace that its check then drops, or print none at all.
void check_refinement_dumper_set_default_trace_plugin(TeldCheckDumper_ptr base) {
  // The base step runs first and the XML case then overrides the default; in text-only runs the
  // base's choice stands.
  teld_check_dumper_set_default_trace_plugin(base);
  if (!TeldOutputMgr_is_xml(base->output)) return;
  const int empty = TraceTeld_get_plugin_index(base->env, "etraceemptyindex");
  if (empty < 0) error_unreachable_code_msg("The empty trace plugin is not registered\n");
  TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(base->env), empty);
}

void check_refinement_dumper_restore_default_trace_plugin(TeldCheckDumper_ptr base) {
  teld_check_dumper_restore_remembered_plugin(base);
}

void check_refinement_dumper_print_value(CheckRefinementDumper_ptr self, TeldComponent_ptr component,
                                         TeldContract_ptr contract, TeldContract_ptr subcontract, int) {
  TeldCheckDumper_ptr base = refinement_base(self);
  MarvoEnv_ptr env = base->env;
  auto errors = MarvoEnv_get_error_mgr(env);
  // A null subcontract means the obligation concerns the contract itself, and Nil stands for it in
  // the lookup.
  CrrSingleResult_ptr single = CheckRefinementResult_get_single_result(
      self->result, TeldComponent_get_name(component), TeldContract_get_id(contract),
      subcontract != nullptr ? TeldContract_get_id(subcontract) : Nil);
  if (single == nullptr) {
    ErrorMgr_internal_error(
        errors, "no verdict is stored for the contract \"%s\"",
        TeldNode_sprint(env, TeldContract_get_id(subcontract != nullptr ? subcontract : contract)).c_str());
  }
  const CrrVerdict value = CrrSingleResult_get_value(single);
  const TeldVerdictRow* row = TeldVerdict_row(value);
  if (row == nullptr) ErrorMgr_internal_error(errors, "unexpected verdict %d", static_cast<int>(value));
  const int trace = CrrSingleResult_get_trace_index(single);
  TeldOutputMgr_ptr output = base->output;
  auto mgr = MarvoEnv_get_trace_mgr(env);
  // A trace is run only for a failed obligation, with an index inside the manager's list and
  // counterexamples switched on. With 3 traces stored, indexes 0 to 2 pass and 3 does not.
  const bool traced = value == CRR_VERDICT_NOT_OK && trace >= 0 && trace < TraceMgr_get_size(mgr) &&
                      opt_counter_examples(OptsHandler_get_instance(env));
  if (TeldOutputMgr_is_xml(output)) {
    // The counterexample goes into the open check element, before the
    // value, through the XML plugin the report's begin gave the document.
    if (traced)
      TraceMgr_execute_plugin(mgr, nullptr, TraceTeld_get_plugin_index(env, TELD_TRACE_XML_PLUGIN_KEY), trace);
    TeldOutputMgr_xml_start_element(output, "Value");
    TeldOutputMgr_xml_write_attribute(output, "value", row->xml);
    // Ends Value, then the CheckResult that print_proof_type opened.
    TeldOutputMgr_xml_end_element(output);
    TeldOutputMgr_xml_end_element(output);
  }
  if (!TeldOutputMgr_is_text(output)) return;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // With the XML report the text has no other place for the
  // counterexample: it is printed before the verdict that names it.
  if (TeldOutputMgr_get_format(output) == TELD_OUTPUT_XML && traced) {
    // Ends the line that print_proof_type left open, so the trace does not start in the middle of
    // it.
    StreamMgr_print_output(streams, " \n");
    TraceMgr_execute_plugin(mgr, nullptr, TraceTeld_get_plugin_index(env, TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY), trace);
  }
  // This test is looser than traced: the trace is named even when counterexample printing is off.
  // An index of -1 stands for no trace, and index 0 is shown as trace 1.
  if (value == CRR_VERDICT_NOT_OK && trace != -1) {
    StreamMgr_print_output(streams, "[%s, and trace %d is a ctx]\n", row->text, trace + 1);
  } else {
    StreamMgr_print_output(streams, "[%s]\n", row->text);
  }
}

}  // namespace

void check_refinement_dumper_init(CheckRefinementDumper_ptr self, MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                  CheckRefinementResult_ptr result) {
  TeldCheckDumper_ptr base = refinement_base(self);
  // The base goes first, and the hooks set after it take effect over its own. A derived dumper
  // calls this function and then sets its hooks in turn. The result is borrowed and must stay
  // alive while the dumper is in use.
  teld_check_dumper_init(base, env, output, check_refinement_dumper_restore_default_trace_plugin);
  base->end_action = check_refinement_dumper_text_print_on_end;
  base->set_default_trace_plugin = check_refinement_dumper_set_default_trace_plugin;
  self->result = result;
  self->print_value = check_refinement_dumper_print_value;
}

void check_refinement_dumper_deinit(CheckRefinementDumper_ptr self) { teld_check_dumper_deinit(refinement_base(self)); }

CheckRefinementDumper_ptr CheckRefinementDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                                       CheckRefinementResult_ptr result) {
  auto self = static_cast<CheckRefinementDumper_ptr>(MMalloc(sizeof(CheckRefinementDumper_TAG)));
  check_refinement_dumper_init(self, env, output, result);
  return self;
}

void CheckRefinementDumper_destroy(CheckRefinementDumper_ptr self) {
  check_refinement_dumper_deinit(self);
  MMfree(self);
}

CheckRefinementResult_ptr CheckRefinementDumper_get_result(CheckRefinementDumper_ptr self) { return self->result; }

void CheckRefinementDumper_begin(CheckRefinementDumper_ptr self) {
  // No component is named at this point; print_component opens an element for each one that needs
  // it.
  TeldCheckDumper_begin(refinement_base(self), "teld_check_refinement", nullptr);
}

void CheckRefinementDumper_end(CheckRefinementDumper_ptr self) { TeldCheckDumper_end(refinement_base(self)); }

void CheckRefinementDumper_print_component(CheckRefinementDumper_ptr self, TeldComponent_ptr component) {
  TeldCheckDumper_ptr base = refinement_base(self);
  MarvoEnv_ptr env = base->env;
  const bool has_refinement = TeldComponent_has_contract_refinement(component);
  // An XML Component element is opened only when at least one contract under it is refined, which
  // keeps empty elements out of the document.
  if (TeldOutputMgr_is_xml(base->output) && has_refinement && some_contract_refined(component)) {
    const std::string name = TeldNode_sprint(env, TeldComponent_get_name(component));
    TeldOutputMgr_xml_start_element(base->output, "Component");
    TeldOutputMgr_xml_write_attribute(base->output, "type", name.c_str());
  }
  const int format = TeldOutputMgr_get_format(base->output);
  // A text-only run gets the heading for every component passed in, while the combined format
  // gives it only to those with a refinement.
  if (format == TELD_OUTPUT_TEXT || (format == TELD_OUTPUT_XML && has_refinement)) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    // Starting from zero makes the indentation independent of what the previous component left
    // behind.
    StreamMgr_reset_indent_size(streams);
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "\nChecking refinement of component: %N\n",
                            TeldComponent_get_name(component));
    StreamMgr_inc_indent_size(streams);
  }
}

namespace {

// The refinement line of the contract named id: its members, when refined;
// in XML the Contract element the footer closes.
void refinement_dumper_print_refinedby(CheckRefinementDumper_ptr self, node_ptr id, bool refined, Set_t set) {
  TeldCheckDumper_ptr base = refinement_base(self);
  MarvoEnv_ptr env = base->env;
  if (TeldOutputMgr_is_xml(base->output) && refined) {
    const std::string name = TeldNode_sprint(env, id);
    TeldOutputMgr_xml_start_element(base->output, "Contract");
    TeldOutputMgr_xml_write_attribute(base->output, "name", name.c_str());
  }
  if (!TeldOutputMgr_is_text(base->output)) return;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (refined) {
    StreamMgr_nprint_output(streams, printer, "Checking \"CONTRACT %N REFINEDBY ", id);
    StreamMgr_inc_indent_size(streams);
    // A comma goes before each member but the first: for members A and B the line ends in
    // "REFINEDBY A, B;", and an empty set gives "REFINEDBY ;".
    bool first = true;
    Set_Iterator_t it;
    SET_FOREACH(set, it) {
      if (!first) StreamMgr_print_output(streams, ", ");
      first = false;
      StreamMgr_nprint_output(streams, printer, "%N", static_cast<node_ptr>(Set_GetMember(set, it)));
    }
    StreamMgr_print_output(streams, ";\"\n");
    // Flushed so the line is visible while the checks that follow run.
    StreamMgr_flush_streams(streams);
  } else if (opt_verbose_level_gt(OptsHandler_get_instance(env), 1)) {
    StreamMgr_nprint_output(streams, printer, "The contract \"%N\" is not refined\n", id);
    StreamMgr_inc_indent_size(streams);
  }
}

}  // namespace

void CheckRefinementDumper_print_refinedby(CheckRefinementDumper_ptr self, TeldComponent_ptr component,
                                           TeldContract_ptr contract, Set_t set) {
  refinement_dumper_print_refinedby(self, TeldContract_get_id(contract),
                                    TeldComponent_is_contract_refined(component, contract), set);
}

void CheckRefinementDumper_print_param_refinedby(CheckRefinementDumper_ptr self, node_ptr contract_id, Set_t set) {
  // Only a name is at hand here, with no contract to ask, so the caller vouches that it is
  // refined.
  refinement_dumper_print_refinedby(self, contract_id, true, set);
}

void CheckRefinementDumper_print_proof_type(CheckRefinementDumper_ptr self, TeldContract_ptr contract, int proof_type) {
  TeldCheckDumper_ptr base = refinement_base(self);
  MarvoEnv_ptr env = base->env;
  if (TeldOutputMgr_is_xml(base->output)) {
    const std::string id = TeldNode_sprint(env, TeldContract_get_id(contract));
    // This element stays open until print_value or print_no_value ends it, so one of them has to
    // follow.
    TeldOutputMgr_xml_start_element(base->output, "CheckResult");
    TeldOutputMgr_xml_write_attribute(base->output, "proofType", proof_type_word(proof_type));
    TeldOutputMgr_xml_write_attribute(base->output, "contractName", id.c_str());
  }
  if (TeldOutputMgr_is_text(base->output)) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    // There is no newline, because the verdict is put on the same line, as in "... [OK]"; the
    // flush shows the line while the check runs.
    StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "Checking the correct %s of \"%N\"... ",
                            proof_type_word(proof_type), TeldContract_get_id(contract));
    StreamMgr_flush_streams(streams);
  }
}

void CheckRefinementDumper_print_value(CheckRefinementDumper_ptr self, TeldComponent_ptr component,
                                       TeldContract_ptr contract, TeldContract_ptr subcontract, int proof_type) {
  // Goes through the hook so that the parametric report prints its regions for the same call.
  self->print_value(self, component, contract, subcontract, proof_type);
}

void CheckRefinementDumper_print_no_value(CheckRefinementDumper_ptr self) {
  TeldCheckDumper_ptr base = refinement_base(self);
  // The CheckResult ends without a Value, so the document shows an obligation that was begun but
  // got no verdict.
  if (TeldOutputMgr_is_xml(base->output)) TeldOutputMgr_xml_end_element(base->output);
  if (TeldOutputMgr_is_text(base->output)) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(base->env);
    StreamMgr_print_output(streams, "\n");
    StreamMgr_flush_streams(streams);
  }
}

void CheckRefinementDumper_print_footer(CheckRefinementDumper_ptr self) {
  TeldCheckDumper_ptr base = refinement_base(self);
  // Both steps are unconditional, so a call must answer a refinement line that opened the Contract
  // element and raised the indent. After an unrefined contract it would end an enclosing element
  // instead.
  if (TeldOutputMgr_is_xml(base->output)) TeldOutputMgr_xml_end_element(base->output);
  if (TeldOutputMgr_is_text(base->output)) StreamMgr_dec_indent_size(MarvoEnv_get_stream_mgr(base->env));
}

void CheckRefinementDumper_print_checking(CheckRefinementDumper_ptr self, TeldContract_ptr contract,
                                          TeldComponent_ptr component) {
  // The checking line is shared with the implementation report; only the word for the kind of
  // check differs.
  teld_check_dumper_print_checking(refinement_base(self), "refinement", TeldContract_get_id(contract),
                                   TeldComponent_get_name(component));
}
