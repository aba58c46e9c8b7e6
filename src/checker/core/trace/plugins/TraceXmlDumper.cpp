// The XML writers of traces: a whole document or the root element alone.
#include "checker/core/trace/plugins/TraceXmlDumper.h"

#include <cstring>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/utils/utils.h"

namespace {

// Writes a trace as XML text to the output stream of the plugin's options. The init function
// installs the writers in the plugin record, and the action drives them: trace information first,
// then rigid functions, one node per printed step, and the list of loops. The information writer
// opens the root element and the action closes it, so the two must be changed together. The table
// is indexed by the TraceXmlTag values and has to keep their order.
const char* const kTraceXmlTags[] = {"counter-example", "node",  "state", "combinatorial",
                                     "input",           "value", "loops", "rigid-functions"};

// Indexes without a range check, so it must be given one of the real tags; TraceXmlTag_to_string
// is the checked form.
const char* xml_tag(int tag) { return kTraceXmlTags[tag]; }

// Names and values go out as the wff printer prints them, escaped.
void trace_xml_dumper_print_symbol(TracePlugin_ptr self, node_ptr symbol) {
  auto printer = MarvoEnv_get_wff_printer(trace_plugin_env(self));
  // The symbol is mapped before it is printed, so the text can differ from the stored name. The
  // string belongs to this function and is released below.
  char* text = sprint_node(printer, trace_plugin_map_symbol(self, symbol));
  Utils_str_escape_xml_file(text, OStream_get_stream(TraceOpt_output_stream(self->opt)));
  MMfree(text);
}

void trace_xml_dumper_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value) {
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  OStream_printf(out, "\t\t\t<%s variable=\"", xml_tag(TRACE_XML_VALUE_TAG));
  TracePlugin_print_symbol(self, symbol);
  OStream_printf(out, "\">");
  // The value goes through the plugin's list printing, for which init installs no writer of its
  // own.
  TracePlugin_print_list(self, value);
  OStream_printf(out, "</%s>\n", xml_tag(TRACE_XML_VALUE_TAG));
}

// The visible values of the mask at the step inside one section element;
// nothing when there are none.
void trace_xml_dumper_section(TracePlugin_ptr self, TraceIter step, unsigned mask, int tag, int k) {
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  TraceStepIter iter;
  node_ptr symbol, value;
  bool open = false;
  Trace_step_iter(&iter, self->trace, step, mask);
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    if (!trace_plugin_is_visible_symbol(self, symbol)) continue;
    // Whether a visible symbol exists is known only once one is fetched, so the start tag waits
    // for it. The same flag decides whether an end tag is due.
    if (!open) {
      OStream_printf(out, "\t\t<%s id=\"%d\">\n", xml_tag(tag), k);
      open = true;
    }
    TracePlugin_print_assignment(self, symbol, value);
  }
  if (open) OStream_printf(out, "\t\t</%s>\n", xml_tag(tag));
}

// Builds the document in one pass over the printed range. A node stays open after its state is
// written, because the inputs that leave that state are stored with the next step.
int trace_xml_dumper_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  const bool defines = TraceOpt_show_defines(self->opt);
  const unsigned state_mask = defines ? SECTS_STATE_ALL : SECTS_FROZEN_STATE;
  const unsigned input_mask = defines ? SECTS_INPUT_ALL : TRACE_SECTION_MASK(SECT_INPUT_VARS);
  // A mask of 0 selects no section, so combinatorial values appear only when defines are shown.
  const unsigned comb_mask = defines ? SECTS_COMBINATORIAL : 0u;
  // Must come before any other output, as it opens the root element that the last printf of this
  // function closes.
  TracePlugin_print_trace_info(self);
  if (!trace->rigid_apps->empty()) {
    OStream_printf(out, "\t<%s>\n", xml_tag(TRACE_XML_RIGIDFUNCTIONS_TAG));
    // The two vectors run in parallel: entry r of rigid_values is the value of entry r of
    // rigid_apps.
    for (std::size_t r = 0; r < trace->rigid_apps->size(); ++r) {
      OStream_printf(out, "\t\t<%s function=\"", xml_tag(TRACE_XML_VALUE_TAG));
      TracePlugin_print_symbol(self, (*trace->rigid_apps)[r]);
      OStream_printf(out, "\">");
      TracePlugin_print_list(self, (*trace->rigid_values)[r]);
      OStream_printf(out, "</%s>\n", xml_tag(TRACE_XML_VALUE_TAG));
    }
    OStream_printf(out, "\t</%s>\n", xml_tag(TRACE_XML_RIGIDFUNCTIONS_TAG));
  }
  std::vector<int> loops;
  TraceIter step, stop;
  int k;
  // Sets the first step, the step to stop before and the number k of the first printed state; k
  // then advances together with the step.
  trace_plugin_printed_range(self, &step, &stop, &k);
  bool first = true;
  for (; step != stop && step != TRACE_END_ITER; step = TraceIter_get_next(step), ++k) {
    // Defines are evaluated before the step is read, so that the sections below can find their
    // values.
    if (defines) trace_step_evaluate_defines(trace, step);
    // The numbers are only collected here, because the loops element follows the last node.
    if (Trace_step_is_loopback(trace, step)) loops.push_back(k);
    // The values of the transition into state k close the node of state
    // k - 1.
    trace_xml_dumper_section(self, step, comb_mask, TRACE_XML_COMB_TAG, k);
    trace_xml_dumper_section(self, step, input_mask, TRACE_XML_INPUT_TAG, k);
    // With states 1 and 2 the order is: node, state 1, input with id 2, end of node, node, state
    // 2. The first step has no earlier node to close.
    if (!first) OStream_printf(out, "\t</%s>\n", xml_tag(TRACE_XML_NODE_TAG));
    first = false;
    // The test is on k and not on first, so a range that starts at state 3 prints a transition
    // before its first node too.
    if (k > 1) TracePlugin_print_transition(self, k);
    OStream_printf(out, "\t<%s>\n", xml_tag(TRACE_XML_NODE_TAG));
    // Unlike the sections, the state element is written even when it has no visible values.
    OStream_printf(out, "\t\t<%s id=\"%d\">\n", xml_tag(TRACE_XML_STATE_TAG), k);
    TraceStepIter iter;
    node_ptr symbol, value;
    Trace_step_iter(&iter, trace, step, state_mask);
    while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
      if (trace_plugin_is_visible_symbol(self, symbol)) TracePlugin_print_assignment(self, symbol, value);
    }
    OStream_printf(out, "\t\t</%s>\n", xml_tag(TRACE_XML_STATE_TAG));
  }
  // Closes the node of the last state, which no further step has closed.
  OStream_printf(out, "\t</%s>\n", xml_tag(TRACE_XML_NODE_TAG));
  OStream_printf(out, "\t<%s> ", xml_tag(TRACE_XML_LOOPS_TAG));
  for (std::size_t l = 0; l < loops.size(); ++l) {
    if (l > 0) OStream_printf(out, ",");
    // A space follows each number, so loops at 2 and 4 come out as "2 ,4 ".
    OStream_printf(out, "%d ", loops[l]);
  }
  OStream_printf(out, "</%s>\n", xml_tag(TRACE_XML_LOOPS_TAG));
  OStream_printf(out, "</%s>\n", xml_tag(TRACE_XML_CNTX_TAG));
  return 0;
}

// The base part is taken down first, while the record that holds it still exists.
void trace_xml_dumper_finalize(Object_ptr object, void*) {
  trace_xml_dumper_deinit(TRACE_PLUGIN(object));
  MMfree(object);
}

}  // namespace

int TraceXmlTag_from_string(const char* name) {
  // The bound is the last tag, so a tag added after it needs this limit and the one in
  // TraceXmlTag_to_string moved.
  for (int tag = 0; tag <= TRACE_XML_RIGIDFUNCTIONS_TAG; ++tag) {
    if (std::strcmp(name, kTraceXmlTags[tag]) == 0) return tag;
  }
  return TRACE_XML_INVALID_TAG;
}

const char* TraceXmlTag_to_string(int tag) {
  return tag >= 0 && tag <= TRACE_XML_RIGIDFUNCTIONS_TAG ? kTraceXmlTags[tag] : nullptr;
}

void trace_xml_dumper_print_trace_info(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  // The cast works because the plugin record is the first member of TraceXmlDumper_TAG. XML allows
  // the declaration only at the very start of a document, so an embedded element goes without it.
  if (!reinterpret_cast<TraceXmlDumper_TAG*>(self)->embedded) {
    OStream_printf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  }
  // Only a registered trace gets an id attribute.
  if (Trace_is_registered(trace)) {
    OStream_printf(out, "<%s type=\"%d\" id=\"%d\" desc=\"", xml_tag(TRACE_XML_CNTX_TAG),
                   static_cast<int>(Trace_get_type(trace)), Trace_get_id(trace));
  } else {
    OStream_printf(out, "<%s type=\"%d\" desc=\"", xml_tag(TRACE_XML_CNTX_TAG),
                   static_cast<int>(Trace_get_type(trace)));
  }
  // The description is free text inside an attribute, so it is escaped.
  Utils_str_escape_xml_file(Trace_get_desc(trace), OStream_get_stream(out));
  OStream_printf(out, "\" >\n");
}

void trace_xml_dumper_init(TracePlugin_ptr self, bool embedded) {
  // Runs before the assignments below, which replace handlers of the base plugin; in the other
  // order the base could overwrite them.
  trace_plugin_init(
      self, embedded ? "TRACE XML EMBEDDED DUMP PLUGIN - an xml element" : "TRACE XML DUMP PLUGIN - an xml document");
  reinterpret_cast<TraceXmlDumper_TAG*>(self)->embedded = embedded;
  OBJECT(self)->finalize = trace_xml_dumper_finalize;
  self->action = trace_xml_dumper_action;
  self->print_symbol = trace_xml_dumper_print_symbol;
  self->print_assign = trace_xml_dumper_print_assignment;
  self->print_trace_info = trace_xml_dumper_print_trace_info;
}

void trace_xml_dumper_deinit(TracePlugin_ptr self) { trace_plugin_deinit(self); }

TracePlugin_ptr TraceXmlDumper_create(bool embedded) {
  // Takes the size of the derived record, since the embedded flag lies behind the plugin part.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceXmlDumper_TAG)));
  trace_xml_dumper_init(self, embedded);
  return self;
}
