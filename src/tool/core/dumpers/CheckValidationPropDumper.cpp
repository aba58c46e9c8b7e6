// The validation-property report.
#include "kit/Owned.h"
#include "tool/core/dumpers/CheckValidationPropDumper.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/utils/TeldNode.h"

// Prints the verdict of validation checks in two forms: text lines on the environment's output
// stream and nested XML elements through the output manager. A report runs from begin to end, and
// within it a property goes through print_property, print_result, any unsatisfiable cores, and
// end_result. Some XML elements stay open between these calls, so the order decides the nesting.
// The record begins with the base report, which lets the base's hooks receive it and cast it back.
// While a report is open, the trace manager's default plugin is replaced, and end or destroy
// restores it.
struct CheckValidationPropDumper_TAG {
  TeldCheckDumper_TAG parent;
  // True between begin and end. It is only reported to callers; the plugin clean-up in destroy
  // relies on the base's remembered index instead.
  bool has_begun;
  bool unsat_cores;
  // Read when begin chooses the trace plugin and again at each print_result, so a change in
  // mid-report affects the embedding of traces but not the plugin already chosen.
  bool whole_arch;
  // Tells whether the UnsatCores element is open, so that end_unsat_cores and end_result together
  // close it once.
  bool unsat_cores_open;
  // Changes only the heading of the consistency text line; the XML is the same either way.
  bool comp_consistency;
};

namespace {

TeldCheckDumper_ptr vpd_base(CheckValidationPropDumper_ptr self) { return TELD_CHECK_DUMPER(self); }

// The database entry of the property: its stored trace is the witness or
// counterexample the verdict names.
TeldProp_ptr vpd_entry(MarvoEnv_ptr env, TeldValidationProp_ptr property) {
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  if (dba == nullptr || property == nullptr) return nullptr;
  return TeldPropDbAccessor_get_last_by_name(dba, TeldValidationProp_get_global_id(property, env));
}

// Gives 0 when the property has no database entry. Trace numbers count from 1, so 0 can stand for
// no trace, and the plugins are called with the number minus 1 as the index.
int vpd_entry_trace(MarvoEnv_ptr env, TeldValidationProp_ptr property) {
  TeldProp_ptr entry = vpd_entry(env, property);
  return entry != nullptr ? Prop_get_trace(TeldProp_get_prop(entry)) : 0;
}

void vpd_check_kind(ValidationType kind) {
  if (kind != VALIDATION_CONSISTENCY && kind != VALIDATION_POSSIBILITY && kind != VALIDATION_ENTAILMENT) {
    error_unreachable_code();
  }
}

// The same code reads differently by kind: 0 is OK for a consistency and an entailment but NOT_OK
// for a possibility. A null return, for a consistency code outside -1 to 1, makes print_result
// leave out the Value element.
const char* vpd_value_text(ValidationType kind, int code) {
  switch (kind) {
    case VALIDATION_CONSISTENCY:
      if (code == 0) return "OK";
      if (code == 1) return "NOT_OK";
      if (code == -1) return "UNKNOWN";
      return nullptr;
    case VALIDATION_POSSIBILITY:
      if (code == 0) return "NOT_OK";
      if (code == -1) return "UNKNOWN";
      return "OK";
    case VALIDATION_ENTAILMENT:
      if (code == 0) return "OK";
      if (code == -1) return "UNKNOWN";
      return "NOT_OK";
  }
  error_unreachable_code();
}

// Whether the code names a trace: the witness of a consistency or a
// possibility, the counterexample of an entailment.
bool vpd_has_trace(ValidationType kind, int code) {
  if (kind == VALIDATION_CONSISTENCY) return code == 0;
  // Positive codes are trace numbers, so 4 names trace 4, while 0 and the negative codes,
  // TELD_VALIDATION_NOT_OK_NO_TRACE among them, name none.
  return code > 0;
}

// Selects the results after which print_result opens the UnsatCores element: code 1 for a
// consistency, code 0 for the other two kinds. An entailment with code 0 is therefore included
// although its verdict is OK.
bool vpd_is_failure(ValidationType kind, int code) { return kind == VALIDATION_CONSISTENCY ? code == 1 : code == 0; }

void vpd_print_text(CheckValidationPropDumper_ptr self, ValidationType kind, int code, node_ptr name,
                    TeldValidationProp_ptr property) {
  MarvoEnv_ptr env = vpd_base(self)->env;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  switch (kind) {
    case VALIDATION_CONSISTENCY:
      StreamMgr_nprint_output(streams, printer,
                              self->comp_consistency ? "Consistency of component %N:" : "Consistency %N:", name);
      if (code == 0) {
        // A consistency's code 0 carries no trace number, so the number comes from the property's
        // database entry. The other two kinds print the code itself as the number.
        StreamMgr_print_output(streams, " OK, and trace %d is a witness \n", vpd_entry_trace(env, property));
      } else if (code == -1) {
        StreamMgr_print_output(streams, " UNKNOWN \n");
      } else if (code == 1) {
        StreamMgr_print_output(streams, " NOT OK \n");
      }
      break;
    case VALIDATION_POSSIBILITY:
      if (code == 0) {
        StreamMgr_nprint_output(streams, printer, "Possibility %N: NOT OK \n", name);
      } else if (code == -1) {
        StreamMgr_nprint_output(streams, printer, "Unknown result found for Possibility %N \n", name);
      } else {
        StreamMgr_nprint_output(streams, printer, "Possibility %N: OK, and trace %d is a witness \n", name, code);
      }
      break;
    case VALIDATION_ENTAILMENT:
      if (code == 0) {
        StreamMgr_nprint_output(streams, printer, "Entailment %N: OK \n", name);
      } else if (code == -1) {
        // The negative codes have to be tested before the final branch, which prints the code as a
        // trace number.
        StreamMgr_nprint_output(streams, printer, "Unknown result found for Entailment %N \n", name);
      } else if (code == TELD_VALIDATION_NOT_OK_NO_TRACE) {
        StreamMgr_nprint_output(streams, printer, "Entailment %N: NOT OK \n", name);
      } else {
        StreamMgr_nprint_output(streams, printer, "Entailment %N: NOT OK, and trace %d is a ctx \n", name, code);
      }
      break;
  }
}

// Text: traces print with the tool's changes-only plugin. XML over the
// whole architecture: the traces are embedded by the report itself, so
// nothing else may print one. Other XML: the tool's XML plugin writes into
// the report.
void check_validation_prop_dumper_set_default_trace_plugin(TeldCheckDumper_ptr self) {
  auto me = reinterpret_cast<CheckValidationPropDumper_ptr>(self);
  if (TeldOutputMgr_is_xml(self->output) && me->whole_arch) {
    // Must come before the default is replaced; otherwise the index remembered for the end of the
    // report would be that of the empty plugin.
    teld_check_dumper_remember_default_plugin(self);
    const int empty = TraceTeld_get_plugin_index(self->env, "etraceemptyindex");
    if (empty < 0) error_unreachable_code_msg("The empty trace plugin is not registered\n");
    TraceMgr_set_default_plugin(MarvoEnv_get_trace_mgr(self->env), empty);
    return;
  }
  teld_check_dumper_set_default_trace_plugin(self);
}

void check_validation_prop_dumper_restore_default_trace_plugin(TeldCheckDumper_ptr self) {
  teld_check_dumper_restore_remembered_plugin(self);
}

}  // namespace

CheckValidationPropDumper_ptr CheckValidationPropDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                                               bool unsat_cores, bool whole_arch) {
  auto self = static_cast<CheckValidationPropDumper_ptr>(MMalloc(sizeof(CheckValidationPropDumper_TAG)));
  TeldCheckDumper_ptr base = vpd_base(self);
  // The init fills in the base's hooks with its own defaults, so the replacement of
  // set_default_trace_plugin has to follow it.
  teld_check_dumper_init(base, env, output, check_validation_prop_dumper_restore_default_trace_plugin);
  base->set_default_trace_plugin = check_validation_prop_dumper_set_default_trace_plugin;
  self->has_begun = false;
  self->unsat_cores = unsat_cores;
  self->whole_arch = whole_arch;
  self->unsat_cores_open = false;
  self->comp_consistency = false;
  return self;
}

void CheckValidationPropDumper_destroy(CheckValidationPropDumper_ptr self) {
  if (self == nullptr) return;
  // Restores the default plugin only if one is still remembered, so after a normal end this
  // changes nothing.
  teld_check_dumper_deinit(vpd_base(self));
  MMfree(self);
}

void CheckValidationPropDumper_begin(CheckValidationPropDumper_ptr self) {
  TeldCheckDumper_begin(vpd_base(self), "teld_check_validation_prop", nullptr);
  self->has_begun = true;
}

void CheckValidationPropDumper_end(CheckValidationPropDumper_ptr self) {
  TeldCheckDumper_end(vpd_base(self));
  self->has_begun = false;
}

bool CheckValidationPropDumper_has_begun(CheckValidationPropDumper_ptr self) { return self->has_begun; }

// Opens ValidationProp and CheckResult and leaves both open: print_result closes the inner one and
// end_result the outer one. Neither is counted in the base's open_elements, so the report's end
// does not close them for a caller that skipped those calls. In plain text nothing is printed
// here, as the verdict line already names the property.
void CheckValidationPropDumper_print_property(CheckValidationPropDumper_ptr self, node_ptr name,
                                              TeldValidationProp_ptr property) {
  TeldCheckDumper_ptr base = vpd_base(self);
  if (!TeldOutputMgr_is_xml(base->output)) return;
  const ValidationType kind = TeldValidationProp_get_validation_type(property);
  vpd_check_kind(kind);
  const std::string printed = TeldNode_sprint(base->env, name);
  TeldOutputMgr_xml_start_element(base->output, "ValidationProp");
  TeldOutputMgr_xml_write_attribute(base->output, "name", printed.c_str());
  TeldOutputMgr_xml_write_attribute(base->output, "type",
                                    kind == VALIDATION_CONSISTENCY   ? "Consistency"
                                    : kind == VALIDATION_POSSIBILITY ? "Possibility"
                                                                     : "Entailment");
  TeldOutputMgr_xml_start_element(base->output, "CheckResult");
  // The start tag is completed and flushed now: a trace is written into
  // the output stream directly.
  TeldOutputMgr_xml_write_raw(base->output, "");
  TeldOutputMgr_xml_flush(base->output);
}

// Writes the XML part first, then the text part; an output format with both runs through both
// blocks. In XML it expects the CheckResult element opened by print_property and closes it.
void CheckValidationPropDumper_print_result(CheckValidationPropDumper_ptr self, int code, node_ptr name,
                                            TeldValidationProp_ptr property) {
  TeldCheckDumper_ptr base = vpd_base(self);
  MarvoEnv_ptr env = base->env;
  const ValidationType kind = TeldValidationProp_get_validation_type(property);
  vpd_check_kind(kind);
  const int trace = vpd_entry_trace(env, property);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // Guards the index passed to the plugins: with 2 traces stored, numbers 1 and 2 pass, while 0
  // (no entry or no trace) and 3 do not.
  const bool trace_known = trace > 0 && trace <= TraceMgr_get_size(traces);
  if (TeldOutputMgr_is_xml(base->output)) {
    // Over the whole architecture the default plugin is the empty one, so the trace has to be
    // embedded explicitly here. For the other reports the default plugin writes into the XML
    // itself.
    if (self->whole_arch && vpd_has_trace(kind, code) && trace_known) {
      TraceOpt_ptr opts = TraceOpt_create(TeldOutputMgr_get_stream_mgr(base->output));
      teld::Owned<TraceOpt_destroy> release(opts);
      TraceMgr_execute_plugin(traces, opts, TraceTeld_get_plugin_index(env, "env_trace_embedded_xml_dumper"),
                              trace - 1);
      // Flushed before the Value element is written, so that the trace keeps its place ahead of it
      // inside CheckResult.
      OStream_flush(TraceOpt_output_stream(opts));
    }
    const char* value = vpd_value_text(kind, code);
    if (value != nullptr) {
      TeldOutputMgr_xml_start_element(base->output, "Value");
      TeldOutputMgr_xml_write_attribute(base->output, "value", value);
      TeldOutputMgr_xml_end_element(base->output);
    }
    TeldOutputMgr_xml_end_element(base->output);  // CheckResult
    // Opened after CheckResult is closed, so the cores become its sibling within ValidationProp.
    // The element stays open for the UC elements that the caller adds next.
    if (self->unsat_cores && vpd_is_failure(kind, code)) {
      TeldOutputMgr_xml_start_element(base->output, "UnsatCores");
      self->unsat_cores_open = true;
    }
  }
  if (TeldOutputMgr_is_text(base->output)) {
    // In the format that has both XML and text, the default plugin is an XML or an empty one, so
    // the text form of the trace is printed explicitly. In plain text the changes-only plugin is
    // already the default, and this step is skipped.
    if (TeldOutputMgr_get_format(base->output) == TELD_OUTPUT_XML && vpd_has_trace(kind, code) && trace_known &&
        opt_counter_examples(OptsHandler_get_instance(env))) {
      StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), " \n");
      TraceMgr_execute_plugin(traces, nullptr, TraceTeld_get_plugin_index(env, TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY),
                              trace - 1);
    }
    vpd_print_text(self, kind, code, name, property);
  }
}

// Does nothing when no cores are open, so it can be called after any result, and end_result may
// still follow it.
void CheckValidationPropDumper_end_unsat_cores(CheckValidationPropDumper_ptr self) {
  TeldCheckDumper_ptr base = vpd_base(self);
  if (!TeldOutputMgr_is_xml(base->output) || !self->unsat_cores_open) return;
  TeldOutputMgr_xml_end_element(base->output);
  self->unsat_cores_open = false;
}

void CheckValidationPropDumper_end_result(CheckValidationPropDumper_ptr self) {
  TeldCheckDumper_ptr base = vpd_base(self);
  if (!TeldOutputMgr_is_xml(base->output)) return;
  // Cores still open are closed first, because the next end tag must belong to ValidationProp.
  if (self->unsat_cores_open) {
    TeldOutputMgr_xml_end_element(base->output);
    self->unsat_cores_open = false;
  }
  TeldOutputMgr_xml_end_element(base->output);  // ValidationProp
}

// Leaves the UC element open so that the sub-formulas printed next nest inside it; each call needs
// a matching end_print_unsat_core. Like the other core printers, it writes nothing in plain text.
void CheckValidationPropDumper_start_print_unsat_core(CheckValidationPropDumper_ptr self, int number,
                                                      node_ptr formula) {
  TeldCheckDumper_ptr base = vpd_base(self);
  if (!TeldOutputMgr_is_xml(base->output)) return;
  const std::string id = std::to_string(number);
  const std::string printed = TeldNode_sprint(base->env, formula);
  TeldOutputMgr_xml_start_element(base->output, "UC");
  TeldOutputMgr_xml_write_attribute(base->output, "id", id.c_str());
  TeldOutputMgr_xml_write_attribute(base->output, "formula", printed.c_str());
}

void CheckValidationPropDumper_end_print_unsat_core(CheckValidationPropDumper_ptr self) {
  TeldCheckDumper_ptr base = vpd_base(self);
  if (TeldOutputMgr_is_xml(base->output)) TeldOutputMgr_xml_end_element(base->output);
}

// Writes a complete element, closed before returning, so any number of these can follow one
// another inside an open UC.
void CheckValidationPropDumper_print_sub_formula(CheckValidationPropDumper_ptr self, node_ptr id, node_ptr formula) {
  TeldCheckDumper_ptr base = vpd_base(self);
  if (!TeldOutputMgr_is_xml(base->output)) return;
  const std::string printed_id = TeldNode_sprint(base->env, id);
  const std::string printed = TeldNode_sprint(base->env, formula);
  TeldOutputMgr_xml_start_element(base->output, "Subformula");
  TeldOutputMgr_xml_write_attribute(base->output, "Subformula_id", printed_id.c_str());
  TeldOutputMgr_xml_write_attribute(base->output, "formula", printed.c_str());
  TeldOutputMgr_xml_end_element(base->output);
}

// There is no call to undo this: once set, the flag holds for the rest of the dumper's life,
// across several begin and end pairs.
void CheckValidationPropDumper_set_comp_consistency_check(CheckValidationPropDumper_ptr self) {
  self->comp_consistency = true;
}
// Has to be set before begin for the empty trace plugin to be chosen, since begin is where the
// plugin is installed.
void CheckValidationPropDumper_set_check_whole_arch(CheckValidationPropDumper_ptr self) { self->whole_arch = true; }
void CheckValidationPropDumper_unset_check_whole_arch(CheckValidationPropDumper_ptr self) { self->whole_arch = false; }
bool CheckValidationPropDumper_is_check_whole_arch(CheckValidationPropDumper_ptr self) { return self->whole_arch; }
