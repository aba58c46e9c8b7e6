// The parametric refinement report.
#include "tool/core/dumpers/CheckParamRefinementDumper.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/dumpers/CheckRefinementDumper_private.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/utils/TeldNode.h"

// Reports a parametric refinement check by reusing the refinement report and replacing how it
// silences engine traces and how it prints a verdict. Shared calls go through the refinement
// dumper embedded at the start of the struct; its print_value hook leads back here, where the
// stored result of an obligation is looked up and shown as parameter regions. Each region is a
// condition on the parameters under which the obligation holds, fails or is still open. The result
// is only borrowed and must outlive the dumper's use of it.
struct CheckParamRefinementDumper_TAG {
  CheckRefinementDumper_TAG parent;       // the refinement report
  ParamCheckRefinementResult_ptr result;  // the regions printed; not owned
};

namespace {

CheckParamRefinementDumper_ptr param_dumper_of(TeldCheckDumper_ptr base) {
  // This cast relies on each level of the report keeping its base as the first member; a field
  // placed ahead of parent would break it.
  return reinterpret_cast<CheckParamRefinementDumper_ptr>(base);
}

// A region printed for the report (an absent one as FALSE: nothing).
std::string param_dumper_region(MarvoEnv_ptr env, node_ptr region) {
  return region == Nil ? std::string("FALSE") : TeldNode_sprint(env, region);
}

// The engines print no trace of their own: the report names each
// counterexample that showed values invalid, with the values it stands
// for, and the XML holds it.
void check_param_refinement_dumper_set_default_trace_plugin(TeldCheckDumper_ptr base) {
  // The old default is remembered before it is replaced. Unlike in the plain refinement report,
  // the empty plugin is chosen for text-only runs too. A negative index means it is not
  // registered, and then the current default stays.
  teld_check_dumper_remember_default_plugin(base);
  const int empty = TraceTeld_get_plugin_index(base->env, "etraceemptyindex");
  if (empty >= 0) TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(base->env), empty);
}

void check_param_refinement_dumper_restore_default_trace_plugin(TeldCheckDumper_ptr base) {
  teld_check_dumper_restore_remembered_plugin(base);
}

void check_param_refinement_dumper_print_value(CheckRefinementDumper_ptr refinement, TeldComponent_ptr component,
                                               TeldContract_ptr contract, TeldContract_ptr subcontract, int) {
  TeldCheckDumper_ptr base = TELD_CHECK_DUMPER(refinement);
  CheckParamRefinementDumper_ptr self = param_dumper_of(base);
  MarvoEnv_ptr env = base->env;
  // The verdict is found by component, contract and subcontract names; Nil in the last place asks
  // for the contract's own obligation.
  ParamCrrSingleResult_ptr single = ParamCheckRefinementResult_get_single_result(
      self->result, TeldComponent_get_name(component), TeldContract_get_id(contract),
      subcontract != nullptr ? TeldContract_get_id(subcontract) : Nil);
  if (single == nullptr) {
    ErrorMgr_internal_error(
        MarvoEnv_get_error_mgr(env), "no verdict is stored for the contract \"%s\"",
        TeldNode_sprint(env, TeldContract_get_id(subcontract != nullptr ? subcontract : contract)).c_str());
  }
  const bool valid = ParamCrrSingleResult_is_valid(single, env);
  const bool bound_ok = !valid && ParamCrrSingleResult_is_bound_ok(single, env);
  // An obligation no answer decided is never reported as holding: what
  // the counterexamples showed fails, and the rest is left open.
  const bool unknown = ParamCrrSingleResult_is_unknown(single);
  // The flags are ranked: valid wins over bound_ok, and both win over unknown. With only unknown
  // set the summary is "UNKNOWN"; with none set it is "NOT OK".
  const char* summary = valid ? "OK" : (bound_ok ? "BOUND OK" : (unknown ? "UNKNOWN" : "NOT OK"));
  const std::string valid_region = param_dumper_region(env, ParamCrrSingleResult_get_valid_param_region(single));
  const std::string invalid_region = param_dumper_region(env, ParamCrrSingleResult_get_invalid_param_region(single));
  const int unchecked = ParamCrrSingleResult_get_unchecked_count(single);
  node_ptr open_region = ParamCrrSingleResult_get_unchecked_region(single);
  // A missing open region reads as TRUE, all values, whereas a missing valid or invalid region
  // reads as FALSE, no values.
  const std::string unchecked_region = open_region == Nil ? std::string("TRUE") : TeldNode_sprint(env, open_region);
  // The valid values of a failing obligation rest on the last answer: from
  // a bounded engine they are only free of violations within the bound, and
  // say so, as a whole bounded answer does.
  const bool bound_reached = CrrSingleResult_get_value(ParamCrrSingleResult_get_base(single)) == CRR_VERDICT_BOUND_OK ||
                             ParamCrrSingleResult_valid_region_is_bound_ok(single);
  TeldOutputMgr_ptr output = base->output;
  const int format = TeldOutputMgr_get_format(output);
  const int counterexamples = ParamCrrSingleResult_get_counterexample_count(single);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  if (format == TELD_OUTPUT_XML || format == TELD_OUTPUT_XML_NO_TEXT) {
    // The counterexamples in the open check element, before the value,
    // through the XML plugin the report's begin gave the document.
    const int xml = TraceTeld_get_plugin_index(env, TELD_TRACE_XML_PLUGIN_KEY);
    for (int i = 0; i < counterexamples; ++i) {
      const int trace = ParamCrrSingleResult_get_counterexample_trace(single, i);
      // Traces are indexed from 0 here, so an index equal to the manager's size is already outside
      // and is skipped.
      if (trace < TraceMgr_get_size(traces)) TraceMgr_execute_plugin(traces, nullptr, xml, trace);
    }
    TeldOutputMgr_xml_start_element(output, "Value");
    TeldOutputMgr_xml_write_attribute(output, "Summary", summary);
    // The attribute's name carries the strength of the claim: BoundValid means free of violations
    // only up to the bound.
    TeldOutputMgr_xml_write_attribute(output, bound_reached ? "BoundValid" : "Valid", valid_region.c_str());
    TeldOutputMgr_xml_write_attribute(output, "Invalid", invalid_region.c_str());
    if (unknown) {
      TeldOutputMgr_xml_write_attribute(output, "Unchecked", unchecked_region.c_str());
      TeldOutputMgr_xml_write_attribute(output, "UncheckedAssignments", std::to_string(unchecked).c_str());
    }
    TeldOutputMgr_xml_end_element(output);
    // The check result the proof type opened.
    TeldOutputMgr_xml_end_element(output);
  }
  // TELD_OUTPUT_XML carries text as well, so that format passes through both blocks;
  // TELD_OUTPUT_XML_NO_TEXT passes only through the one above.
  if (format == TELD_OUTPUT_TEXT || format == TELD_OUTPUT_XML) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    if (valid || bound_ok) {
      StreamMgr_print_output(streams, "[%s]\n", summary);
    } else if (unknown) {
      StreamMgr_print_output(streams, "[UNKNOWN]\n");
      // While assignments are open, the text gives only the failing and the open regions; the
      // valid one appears in the XML alone.
      StreamMgr_print_output(streams, "\t[%s with the following assumption '%s']\n", "NOT OK", invalid_region.c_str());
      StreamMgr_print_output(streams, "\t[%s with the following assumption '%s': %d assignments not checked]\n",
                             "UNKNOWN", unchecked_region.c_str(), unchecked);
    } else {
      StreamMgr_print_output(streams, "[NOT OK]\n");
      StreamMgr_print_output(streams, "\t[%s with the following assumption '%s']\n", bound_reached ? "BOUND OK" : "OK",
                             valid_region.c_str());
      StreamMgr_print_output(streams, "\t[%s with the following assumption '%s']\n", "NOT OK", invalid_region.c_str());
    }
    for (int i = 0; i < counterexamples; ++i) {
      // Readers see traces counted from 1: index 0 is printed as trace 1.
      StreamMgr_print_output(
          streams, "\t[trace %d is a ctx for '%s']\n", ParamCrrSingleResult_get_counterexample_trace(single, i) + 1,
          param_dumper_region(env, ParamCrrSingleResult_get_counterexample_region(single, i)).c_str());
    }
    return;
  }
  // Only the format without text may come this far; any other value is one this function does not
  // know.
  if (format != TELD_OUTPUT_XML_NO_TEXT) error_unreachable_code();
}

}  // namespace

CheckParamRefinementDumper_ptr CheckParamRefinementDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                                                 ParamCheckRefinementResult_ptr result) {
  auto* self = static_cast<CheckParamRefinementDumper_ptr>(MMalloc(sizeof(CheckParamRefinementDumper_TAG)));
  CheckRefinementDumper_ptr refinement = &self->parent;
  // The refinement report gets the base part of the same result and reads the overall summary from
  // it at the end.
  check_refinement_dumper_init(refinement, env, output, ParamCheckRefinementResult_get_base(result));
  // These assignments must follow the init call, which installs the plain refinement versions of
  // the hooks.
  refinement->parent.set_default_trace_plugin = check_param_refinement_dumper_set_default_trace_plugin;
  refinement->parent.restore_default_trace_plugin = check_param_refinement_dumper_restore_default_trace_plugin;
  refinement->print_value = check_param_refinement_dumper_print_value;
  self->result = result;
  return self;
}

void CheckParamRefinementDumper_destroy(CheckParamRefinementDumper_ptr self) {
  if (self == nullptr) return;
  // The result is left alone, since the dumper does not own it.
  check_refinement_dumper_deinit(&self->parent);
  MMfree(self);
}

ParamCheckRefinementResult_ptr CheckParamRefinementDumper_get_result(CheckParamRefinementDumper_ptr self) {
  return self->result;
}

CheckRefinementDumper_ptr CheckParamRefinementDumper_get_self_as_refinement_dumper(
    CheckParamRefinementDumper_ptr self) {
  // The pointer is a view into this dumper, not a second object, and is good only until the dumper
  // is destroyed.
  return &self->parent;
}

void CheckParamRefinementDumper_begin(CheckParamRefinementDumper_ptr self) {
  CheckRefinementDumper_begin(&self->parent);
}

void CheckParamRefinementDumper_end(CheckParamRefinementDumper_ptr self) { CheckRefinementDumper_end(&self->parent); }
