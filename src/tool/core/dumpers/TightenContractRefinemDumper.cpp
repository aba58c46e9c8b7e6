// The report of a contract tightening, in the formats of the output
// manager: text lines on the error stream, XML elements in its document.
#include "tool/core/dumpers/TightenContractRefinemDumper.h"

#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "tool/core/utils/TeldNode.h"

// Reports each tightening result as text on the error stream, as nested XML elements, or as both,
// asking the output manager for its format again in each call. The caller sets the nesting by its
// call order: begin, the input contract, the start of the tightened contracts, one call per
// formula, the end of the tightened contracts, then end. The struct carries what must survive
// between those calls: the number of the next parent result and the count of elements still open,
// which lets the closing calls balance the opening ones.
struct TightenContractRefinemDumper_TAG {
  TeldSpec_ptr spec;
  TeldOutputMgr_ptr output;  // not owned
  void* unused;              // stays null
  int solution;              // the number the next parent result is printed with, from 1
  int open_elements;         // XML elements opened and not closed yet
};

namespace {

MarvoEnv_ptr td_env(TightenContractRefinemDumper_ptr self) { return TeldSpec_get_environment(self->spec); }

// The format decides both sides; any other value is a fault of the caller.
bool td_xml(TightenContractRefinemDumper_ptr self) {
  // The range test relies on the text format having the smallest value and TELD_OUTPUT_XML_NO_TEXT
  // the largest; a format numbered outside that span is reported as an internal error.
  const int format = TeldOutputMgr_get_format(self->output);
  if (format < TELD_OUTPUT_TEXT || format > TELD_OUTPUT_XML_NO_TEXT) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(td_env(self)), "reached invalid code");
  }
  return format != TELD_OUTPUT_TEXT;
}

// Overlaps with td_xml: for TELD_OUTPUT_XML both hold, so a result is written twice, once as an
// element and once as text.
bool td_text(TightenContractRefinemDumper_ptr self) {
  const int format = TeldOutputMgr_get_format(self->output);
  return format == TELD_OUTPUT_TEXT || format == TELD_OUTPUT_XML;
}

void td_open(TightenContractRefinemDumper_ptr self, const char* name) {
  TeldOutputMgr_xml_start_element(self->output, name);
  ++self->open_elements;
}

void td_close(TightenContractRefinemDumper_ptr self) {
  // With nothing open this does nothing, so a surplus closing call cannot end an element that was
  // opened outside the dumper.
  if (self->open_elements == 0) return;
  TeldOutputMgr_xml_end_element(self->output);
  --self->open_elements;
}

void td_attribute(TightenContractRefinemDumper_ptr self, const char* name, node_ptr value) {
  const std::string text = TeldNode_sprint(td_env(self), value);
  TeldOutputMgr_xml_write_attribute(self->output, name, text.c_str());
}

}  // namespace

TightenContractRefinemDumper_ptr TightenContractRefinemDumper_create(TeldSpec_ptr spec, TeldOutputMgr_ptr output) {
  return new TightenContractRefinemDumper_TAG{spec, output, nullptr, 1, 0};
}

void TightenContractRefinemDumper_destroy(TightenContractRefinemDumper_ptr self) { delete self; }

void TightenContractRefinemDumper_begin(TightenContractRefinemDumper_ptr self) {
  if (!td_xml(self)) return;
  td_open(self, "TeldResult");
  TeldOutputMgr_xml_write_attribute(self->output, "checkType", "teld_tighten_contract_refinement");
  TeldOutputMgr_xml_write_attribute(self->output, "timestamp", "");
}

void TightenContractRefinemDumper_print_input_contract(TightenContractRefinemDumper_ptr self, TeldContract_ptr contract,
                                                       TeldComponent_ptr component, const char* label) {
  if (!td_xml(self)) return;
  // Left open on purpose: the elements written later nest inside it until the final call closes
  // it.
  td_open(self, "TightenContractRef");
  td_attribute(self, "contract", TeldContract_get_id(contract));
  td_attribute(self, "component", TeldComponent_get_name(component));
  TeldOutputMgr_xml_write_attribute(self->output, "type", label);
}

void TightenContractRefinemDumper_start_tighten_contracts(TightenContractRefinemDumper_ptr self) {
  if (td_xml(self)) td_open(self, "TightenContracts");
}

void TightenContractRefinemDumper_print_tighten_contract(TightenContractRefinemDumper_ptr self, node_ptr contract,
                                                         TeldComponent_ptr component, node_ptr formula, bool is_sub,
                                                         bool is_assumption) {
  const char* which = is_assumption ? "tighten_assumption" : "tighten_guarantee";
  if (td_xml(self)) {
    // Started and ended within this call, so it bypasses td_open and leaves open_elements as it
    // was.
    TeldOutputMgr_xml_start_element(self->output, "TightenContract");
    td_attribute(self, is_sub ? "subcontract" : "contract", contract);
    if (is_sub && component != nullptr) td_attribute(self, "subcomponent", TeldComponent_get_name(component));
    td_attribute(self, which, formula);
    TeldOutputMgr_xml_end_element(self->output);
  }
  // Without text output the counter still advances, so a number belongs to a parent result and not
  // to a printed line.
  if (!td_text(self)) {
    if (!is_sub) ++self->solution;
    return;
  }
  MarvoEnv_ptr env = td_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (!is_sub) {
    // Parent and subcontracts move in opposite directions: a parent's assumption is weakened and
    // its guarantee strengthened, a subcontract's the reverse. Two parent formulas in a row print
    // as '1' and '2'; subcontract lines between them carry no number.
    StreamMgr_nprint_error(streams, printer,
                           is_assumption
                               ? "\n-Tighten Result N '%d' for Weakening Assumption of Parent Contract '%N'\n"
                               : "\n-Tighten Result N '%d' for Strengthening Guarantee of Parent Contract '%N'\n",
                           self->solution, contract);
    ++self->solution;
  } else {
    node_ptr type = component != nullptr ? TeldComponent_get_name(component) : Nil;
    StreamMgr_nprint_error(
        streams, printer,
        is_assumption ? "\nTighten Result for Strengthening Assumption of Subcontract '%N' in Subcomponent '%N'\n"
                      : "\nTighten Result for Weakening Guarantee of Subcontract '%N' in Subcomponent '%N'\n",
        contract, type);
  }
  StreamMgr_nprint_error(streams, printer, "%N\n", formula);
}

void TightenContractRefinemDumper_end_tighten_contracts(TightenContractRefinemDumper_ptr self) {
  // Ends the innermost open element, so whatever was opened after "TightenContracts" must be
  // closed by then.
  if (td_xml(self)) td_close(self);
}

void TightenContractRefinemDumper_print_note(TightenContractRefinemDumper_ptr self, const char* note) {
  if (!td_text(self)) return;
  // The note is passed as an argument and not as the format, so a percent sign in it prints
  // unchanged.
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(td_env(self)), "\n%s", note);
}

void TightenContractRefinemDumper_end(TightenContractRefinemDumper_ptr self) {
  // After a complete run two elements are left, "TightenContractRef" and "TeldResult"; if the
  // tightened contracts were never ended there are three, and the loop closes that one too.
  if (!td_xml(self)) return;
  while (self->open_elements > 0) td_close(self);
}
