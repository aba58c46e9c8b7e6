// The tool's XML trace plugin.
#include "tool/core/dumpers/TraceTeldXml.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"

namespace {

// Writes one trace as a "Trace" element through a libxml2 text writer that the plugin borrows.
// trace_teld_xml_init installs the callbacks; the action then writes the parameters, followed by
// one "State" per printed step with its transition and state sections. The sections pass their
// symbols to TracePlugin_print_assignment, for which init sets the print_assign callback that
// writes an "Assignment". The writer keeps the stack of open elements, so each start needs its
// matching end in the right order. A writer must have been set before the action runs.
const xmlChar* xml_text(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// Every call on the writer is checked: a document that cannot be written
// fails the running command instead of losing the trace silently.
void trace_teld_xml_check(TracePlugin_ptr self, int rc) {
  // The libxml2 writer returns -1 on failure and otherwise a byte count, which may be 0 when the
  // output is still buffered, so only a negative result is an error.
  if (rc >= 0) return;
  Teld_warning_or_error_message(trace_plugin_env(self), false, "Unable to write trace %d to the XML output\n",
                                Trace_get_id(self->trace));
}

xmlTextWriterPtr trace_teld_xml_writer(TracePlugin_ptr self) { return TRACE_TELD_XML(self)->writer; }

// Leaves the element open. Its attributes must follow at once, because the writer accepts none
// after the element has a child or text.
void trace_teld_xml_start(TracePlugin_ptr self, const char* name) {
  trace_teld_xml_check(self, xmlTextWriterStartElement(trace_teld_xml_writer(self), xml_text(name)));
}

// Takes no name: the writer closes the innermost open element, so the order of the calls alone
// decides which one ends here.
void trace_teld_xml_end(TracePlugin_ptr self) {
  trace_teld_xml_check(self, xmlTextWriterEndElement(trace_teld_xml_writer(self)));
}

// The writer escapes the value: names and values may hold quotes or "<".
void trace_teld_xml_attribute(TracePlugin_ptr self, const char* name, const char* value) {
  trace_teld_xml_check(self, xmlTextWriterWriteAttribute(trace_teld_xml_writer(self), xml_text(name), xml_text(value)));
}

// The section stays open for its assignments; the caller closes it with trace_teld_xml_end.
void trace_teld_xml_section(TracePlugin_ptr self, const char* name) {
  trace_teld_xml_start(self, "Section");
  trace_teld_xml_attribute(self, "name", name);
}

// A symbol or value as printed (names mapped when the trace is
// obfuscated); a set of values joined by ", ".
std::string trace_teld_xml_printed(TracePlugin_ptr self, node_ptr node) {
  auto printer = MarvoEnv_get_wff_printer(trace_plugin_env(self));
  std::string text;
  auto append = [&](node_ptr n) {
    // The printed string belongs to this function and is freed once appended; a null one adds
    // nothing.
    char* s = sprint_node(printer, trace_plugin_map_symbol(self, n));
    text.append(s != nullptr ? s : "");
    MMfree(s);
  };
  // A set is a chain of UNION nodes with a value in car and the rest in cdr. For a, b and c the
  // loop writes "a, b, " and leaves c to the append after it; a single value skips the loop, and
  // Nil gives an empty text.
  while (node != Nil && node_get_type(node) == UNION) {
    append(car(node));
    text.append(", ");
    node = cdr(node);
  }
  if (node != Nil) append(node);
  return text;
}

void trace_teld_xml_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value) {
  const std::string variable = trace_teld_xml_printed(self, symbol);
  const std::string printed = trace_teld_xml_printed(self, value);
  trace_teld_xml_start(self, "Assignment");
  trace_teld_xml_attribute(self, "variable", variable.c_str());
  trace_teld_xml_attribute(self, "value", printed.c_str());
  trace_teld_xml_end(self);
}

// Rigid applications and frozen variables share one "Parameters" section, and open records whether
// it has been started. Any rigid application starts it, even a hidden one; without them only a
// shown frozen variable does, so a trace with neither gets no section.
void trace_teld_xml_parameters(TracePlugin_ptr self, TraceIter first) {
  Trace_ptr trace = self->trace;
  bool open = false;
  if (!trace->rigid_apps->empty()) {
    trace_teld_xml_section(self, "Parameters");
    open = true;
    for (std::size_t r = 0; r < trace->rigid_apps->size(); ++r) {
      node_ptr app = (*trace->rigid_apps)[r];
      // The two rigid vectors run in parallel: entry r of the values belongs to entry r of the
      // applications.
      if (trace_teld_is_shown_symbol(self, app)) TracePlugin_print_assignment(self, app, (*trace->rigid_values)[r]);
    }
  }
  // Frozen variables are read from the first printed step only; with no such step there is nothing
  // to iterate.
  if (first != TRACE_END_ITER) {
    TraceStepIter iter;
    node_ptr symbol, value;
    Trace_step_iter(&iter, trace, first, TRACE_SECTION_MASK(SECT_FROZEN_VARS));
    while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
      if (!trace_teld_is_shown_symbol(self, symbol)) continue;
      if (!open) trace_teld_xml_section(self, "Parameters");
      open = true;
      TracePlugin_print_assignment(self, symbol, value);
    }
  }
  if (open) trace_teld_xml_end(self);
}

// A step without any symbol under the mask gets no section at all, unlike the state section, which
// is written even when empty.
void trace_teld_xml_transition_section(TracePlugin_ptr self, TraceIter step) {
  TraceStepIter iter;
  node_ptr symbol, value;
  bool open = false;
  Trace_step_iter(&iter, self->trace, step, trace_teld_transition_mask(TraceOpt_show_defines(self->opt)));
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    // Opened by the first symbol of the step, shown or not.
    if (!open) trace_teld_xml_section(self, "Transition Events");
    open = true;
    if (trace_teld_is_shown_symbol(self, symbol)) TracePlugin_print_assignment(self, symbol, value);
  }
  if (open) trace_teld_xml_end(self);
}

void trace_teld_xml_state_section(TracePlugin_ptr self, TraceIter step) {
  TraceStepIter iter;
  node_ptr symbol, value;
  trace_teld_xml_section(self, "State Ports");
  Trace_step_iter(&iter, self->trace, step, trace_teld_state_mask(true));
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    // Events are left out here so that they do not show up among the state ports.
    if (!trace_teld_is_shown_symbol(self, symbol) || TeldEvent_is_trace_symbol_event(self->trace, symbol)) continue;
    TracePlugin_print_assignment(self, symbol, value);
  }
  trace_teld_xml_end(self);
}

int trace_teld_xml_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  MarvoEnv_ptr env = trace_plugin_env(self);
  // Nothing has been written at this point; the calls below use the writer with no null test of
  // their own.
  if (trace_teld_xml_writer(self) == nullptr) {
    // Only a check report opens the document this plugin writes into.
    Teld_warning_or_error_message(env, false, "Unable to write trace %d: no XML output is open\n", Trace_get_id(trace));
  }
  trace_teld_xml_start(self, "Trace");
  trace_teld_xml_attribute(self, "description", Trace_get_desc(trace));
  trace_teld_xml_attribute(self, "type", TraceType_to_string(env, Trace_get_type(trace)));
  trace_teld_xml_attribute(self, "id", std::to_string(Trace_get_id(trace)).c_str());
  TraceIter step, stop;
  int k;
  // Sets the first step, the step to stop before, and the number of the first one. The number k
  // advances with the step, so a range that starts at 3 gives the ids 3, 4, 5.
  trace_plugin_printed_range(self, &step, &stop, &k);
  trace_teld_xml_parameters(self, step);
  // A port given by a connection is a define: the state defines are shown
  // whatever "traces_show_defines" says, the others only when it is set.
  for (bool first = true; step != stop && step != TRACE_END_ITER; step = TraceIter_get_next(step), ++k) {
    // Must come before the sections, which read the step's defines through their masks.
    trace_step_evaluate_defines(trace, step);
    trace_teld_xml_start(self, "State");
    trace_teld_xml_attribute(self, "id", std::to_string(k).c_str());
    trace_teld_xml_attribute(self, "startLoop", Trace_step_is_loopback(trace, step) ? "true" : "false");
    // The events lead into a step from the one before it, which is not printed for the first
    // state. Three printed steps thus have at most two transition sections.
    if (!first) trace_teld_xml_transition_section(self, step);
    first = false;
    trace_teld_xml_state_section(self, step);
    trace_teld_xml_end(self);
  }
  trace_teld_xml_end(self);
  return 0;
}

// The writer is borrowed, so its pointer is dropped and not freed. The parent part is released
// before the memory that holds it.
void trace_teld_xml_finalize(Object_ptr object, void*) {
  TraceTeldXml_ptr self = TRACE_TELD_XML(object);
  self->writer = nullptr;
  trace_teld_xml_deinit(self);
  MMfree(object);
}

}  // namespace

void trace_teld_xml_init(TraceTeldXml_ptr self) {
  // Runs before the assignments below, so that whatever the parent puts into these slots is
  // replaced by this plugin's callbacks.
  trace_plugin_init(TRACE_PLUGIN(self), "TELD TRACE XML DUMP PLUGIN");
  self->writer = nullptr;
  OBJECT(self)->finalize = trace_teld_xml_finalize;
  TRACE_PLUGIN(self)->action = trace_teld_xml_action;
  TRACE_PLUGIN(self)->print_assign = trace_teld_xml_print_assignment;
}

void trace_teld_xml_deinit(TraceTeldXml_ptr self) { trace_plugin_deinit(TRACE_PLUGIN(self)); }

TraceTeldXml_ptr TraceTeldXml_create() {
  // The memory comes without constructors, so init has to set the fields; the finalizer gives it
  // back with MMfree.
  auto self = static_cast<TraceTeldXml_ptr>(MMalloc(sizeof(TraceTeldXml_TAG)));
  trace_teld_xml_init(self);
  return self;
}

void TraceTeldXml_destroy(TraceTeldXml_ptr self) { TracePlugin_destroy(TRACE_PLUGIN(self)); }

// The caller keeps ownership. It should set null before it frees the writer, since the action only
// recognises a null pointer as "no document open".
void TraceTeldXml_set_writer(TraceTeldXml_ptr self, xmlTextWriterPtr writer) { self->writer = writer; }

xmlTextWriterPtr TraceTeldXml_get_writer(TraceTeldXml_ptr self) { return self->writer; }
