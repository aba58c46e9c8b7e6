// The implementation-check report.
#include "kit/Owned.h"
#include "tool/core/dumpers/CheckImplementationDumper.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/utils/TeldNode.h"

// Reports the implementation check of one component as text, XML or both, on top of the shared
// check dumper, some of whose hooks it replaces. Between begin and end the engines' own trace
// printing is silenced. For each contract the checking line comes first, then a counterexample if
// there is one, then the verdict, or print_no_value when the check broke off. The contract_open
// flag links these calls, so that print_no_value acts only on a contract still waiting for its
// verdict. Verdicts are also noted as numbers on the output manager for a summary.
struct CheckImplementationDumper_TAG {
  TeldCheckDumper_TAG parent;
  // A contract's checking line was printed and its verdict not yet (its
  // XML elements are open).
  bool contract_open;
};

namespace {

TeldCheckDumper_ptr impl_base(CheckImplementationDumper_ptr self) { return TELD_CHECK_DUMPER(self); }

// Runs as the begin hook of the base report; extra has to be a node_ptr, as
// CheckImplementationDumper_begin passes it.
void check_implementation_dumper_begin_action(TeldCheckDumper_ptr self, void* extra) {
  const std::string name = TeldNode_sprint(self->env, static_cast<node_ptr>(extra));
  TeldOutputMgr_xml_start_element(self->output, "Component");
  // No function of this dumper ends the Component element itself, so it has to be counted among
  // the open ones.
  ++self->open_elements;
  TeldOutputMgr_xml_write_attribute(self->output, "type", name.c_str());
}

// Engines must not print traces by themselves during the check: the empty
// plugin is the default until the report ends.
void check_implementation_dumper_set_default_trace_plugin(TeldCheckDumper_ptr self) {
  // The current default must be remembered before it is replaced below, or the restore would bring
  // back the empty plugin.
  teld_check_dumper_remember_default_plugin(self);
  auto mgr = MarvoEnv_get_trace_mgr(self->env);
  const int empty = TraceTeld_get_plugin_index(self->env, "etraceemptyindex");
  if (empty < 0) error_unreachable_code_msg("The empty trace plugin is not registered\n");
  TraceMgr_set_default_plugin(mgr, empty);
}

void check_implementation_dumper_restore_default_trace_plugin(TeldCheckDumper_ptr self) {
  teld_check_dumper_restore_remembered_plugin(self);
}

// The printing name of a property in the warning about its missing trace.
std::string impl_property_name(MarvoEnv_ptr env, Prop_ptr property) {
  node_ptr name = Prop_get_name(property);
  if (name == Nil) return "the implementation check";
  return TeldNode_sprint(env, name);
}

// The XML value of a verdict, noted on the output manager on the way.
const char* impl_value(TeldOutputMgr_ptr output, int status, bool bounded) {
  // The numbers match the cases of CheckRefinementDumper_print_summary: 1 all fine, 2 limited by
  // the bound, 3 unknown, 5 failed. An unchecked property notes 2 and gives "BOUND_OK" when
  // bounded is true; otherwise it notes 3 and gives "UNKNOWN".
  switch (status) {
    case Prop_True:
      TeldOutputMgr_note_summary(output, 1);
      return "OK";
    case Prop_False:
      TeldOutputMgr_note_summary(output, 5);
      return "NOT_OK";
    case Prop_Unchecked:
      TeldOutputMgr_note_summary(output, bounded ? 2 : 3);
      return bounded ? "BOUND_OK" : "UNKNOWN";
    default:
      error_unreachable_code_msg("Unexpected property status");
  }
}

}  // namespace

CheckImplementationDumper_ptr CheckImplementationDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output) {
  auto self = static_cast<CheckImplementationDumper_ptr>(MMalloc(sizeof(CheckImplementationDumper_TAG)));
  TeldCheckDumper_ptr base = impl_base(self);
  teld_check_dumper_init(base, env, output, check_implementation_dumper_restore_default_trace_plugin);
  // The hooks are set after the base is initialised, so they stand over whatever the
  // initialisation put there.
  base->begin_action = check_implementation_dumper_begin_action;
  base->set_default_trace_plugin = check_implementation_dumper_set_default_trace_plugin;
  // No constructor runs on this memory, and print_no_value reads the flag, so it needs a value
  // before any contract is reported.
  self->contract_open = false;
  return self;
}

void CheckImplementationDumper_destroy(CheckImplementationDumper_ptr self) {
  teld_check_dumper_deinit(impl_base(self));
  MMfree(self);
}

void CheckImplementationDumper_begin(CheckImplementationDumper_ptr self, node_ptr component_name) {
  TeldCheckDumper_begin(impl_base(self), "teld_check_implementation", component_name);
}

void CheckImplementationDumper_end(CheckImplementationDumper_ptr self) { TeldCheckDumper_end(impl_base(self)); }

void CheckImplementationDumper_print_checking(CheckImplementationDumper_ptr self, TeldContract_ptr contract,
                                              TeldComponent_ptr component) {
  // From here until the verdict, print_no_value has something to close.
  self->contract_open = true;
  teld_check_dumper_print_checking(impl_base(self), "implementation", TeldContract_get_id(contract),
                                   TeldComponent_get_name(component));
}

void CheckImplementationDumper_print_counterexample(CheckImplementationDumper_ptr self, Prop_ptr property) {
  TeldCheckDumper_ptr base = impl_base(self);
  MarvoEnv_ptr env = base->env;
  if (!opt_counter_examples(OptsHandler_get_instance(env)) || Prop_get_status(property) != Prop_False) return;
  const int trace = Prop_get_trace(property);
  // Trace numbers count from 1 here, so zero or less means there is no trace to show; trace 3 is
  // fetched below as index 2.
  if (trace <= 0) {
    Teld_warning_or_error_message(env, true, "Warning: %s could not find a trace to print.\n",
                                  impl_property_name(env, property).c_str());
    return;
  }
  auto mgr = MarvoEnv_get_trace_mgr(env);
  TraceOpt_ptr opts = TraceOpt_create(TeldOutputMgr_get_stream_mgr(base->output));
  // Frees the options on each way out of the function, after the last use of their stream.
  teld::Owned<TraceOpt_destroy> release(opts);
  if (TeldOutputMgr_is_xml(base->output)) {
    TraceMgr_execute_plugin(mgr, opts, TraceTeld_get_plugin_index(env, "env_trace_embedded_xml_dumper"), trace - 1);
    OStream_flush(TraceOpt_output_stream(opts));
  }
  // In the format that has both text and XML, the trace is written twice, once by each plugin.
  if (TeldOutputMgr_is_text(base->output)) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_print_output(streams, "\nThe implementation violates the contract,\n");
    StreamMgr_print_output(streams, "as demonstrated by the following execution sequence:\n");
    // The implementation gives the contract's output ports as defines:
    // they are shown whatever "traces_show_defines" says.
    TraceOpt_ptr text = TraceOpt_create_from_env(env);
    teld::Owned<TraceOpt_destroy> release_text(text);
    TraceOpt_set_show_defines(text, true);
    TraceMgr_execute_plugin(mgr, text, TraceTeld_get_plugin_index(env, "env_trace_explainer_changes_only"), trace - 1);
  }
}

void CheckImplementationDumper_print_prop_status(CheckImplementationDumper_ptr self, Prop_ptr property, bool bounded) {
  TeldCheckDumper_ptr base = impl_base(self);
  // Once cleared, a later print_no_value for the same contract does nothing and cannot close the
  // elements a second time.
  self->contract_open = false;
  // Called for every format, because it also notes the verdict for the summary. It accepts only
  // the three known statuses, so the last two branches of text below stand for an unchecked
  // property.
  const char* value = impl_value(base->output, Prop_get_status(property), bounded);
  const char* text = Prop_get_status(property) == Prop_True    ? "[OK]\n"
                     : Prop_get_status(property) == Prop_False ? "[NOT OK]\n"
                     : bounded                                 ? "[BOUNDED OK]\n"
                                                               : "[UNKNOWN]\n";
  if (TeldOutputMgr_is_xml(base->output)) {
    TeldOutputMgr_xml_start_element(base->output, "Value");
    TeldOutputMgr_xml_write_attribute(base->output, "value", value);
    TeldOutputMgr_xml_end_element(base->output);
    // These two close what the checking line left open.
    TeldOutputMgr_xml_end_element(base->output);
    TeldOutputMgr_xml_end_element(base->output);
  }
  if (TeldOutputMgr_is_text(base->output)) StreamMgr_print_output(MarvoEnv_get_stream_mgr(base->env), "%s", text);
}

void CheckImplementationDumper_print_no_value(CheckImplementationDumper_ptr self) {
  // Without an open checking line there is nothing to finish, so a call after a verdict has no
  // effect.
  if (!self->contract_open) return;
  self->contract_open = false;
  TeldCheckDumper_ptr base = impl_base(self);
  // A check ended by an error counts as a failed one in a held summary.
  TeldOutputMgr_note_summary(base->output, 5);
  if (TeldOutputMgr_is_xml(base->output)) {
    TeldOutputMgr_xml_start_element(base->output, "Value");
    TeldOutputMgr_xml_write_attribute(base->output, "value", "UNKNOWN");
    TeldOutputMgr_xml_end_element(base->output);
    TeldOutputMgr_xml_end_element(base->output);
    TeldOutputMgr_xml_end_element(base->output);
  }
  if (TeldOutputMgr_is_text(base->output)) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(base->env);
    StreamMgr_print_output(streams, "\n");
    StreamMgr_flush_streams(streams);
  }
}

void CheckImplementationDumper_print_note(CheckImplementationDumper_ptr self, const char* line) {
  TeldCheckDumper_ptr base = impl_base(self);
  if (TeldOutputMgr_is_text(base->output)) StreamMgr_print_output(MarvoEnv_get_stream_mgr(base->env), "%s\n", line);
}

void CheckImplementationDumper_print_receptiveness(CheckImplementationDumper_ptr self, TeldContract_ptr contract,
                                                   int status) {
  TeldCheckDumper_ptr base = impl_base(self);
  // Worked out ahead of the XML test so that text-only runs note the verdict too. An unchecked
  // status counts as a bound reached: it notes 2 and gives "BOUND_OK", never "UNKNOWN".
  const char* value = impl_value(base->output, status, true);
  if (!TeldOutputMgr_is_xml(base->output)) return;
  const std::string name = TeldNode_sprint(base->env, TeldContract_get_id(contract));
  TeldOutputMgr_xml_start_element(base->output, "Contract");
  TeldOutputMgr_xml_write_attribute(base->output, "name", name.c_str());
  TeldOutputMgr_xml_start_element(base->output, "Receptiveness");
  TeldOutputMgr_xml_start_element(base->output, "Value");
  TeldOutputMgr_xml_write_attribute(base->output, "value", value);
  // Three ends for the three starts above: this Contract element stands by itself and leaves
  // contract_open alone.
  TeldOutputMgr_xml_end_element(base->output);
  TeldOutputMgr_xml_end_element(base->output);
  TeldOutputMgr_xml_end_element(base->output);
}
