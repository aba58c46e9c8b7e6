// The trace plugins of timed traces: before each step after the first, a
// line (or element) that tells a discrete transition from a time elapse,
// with the times and the non-continuous variables of the open interval.
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/TraceOpt.h"
#include "extension/core/time/trace/TimedTrace_private.h"

namespace {

// What the plugins tell of the transition into step i.
struct TimedTransition {
  TimedTraceVarFrame_ptr cur = nullptr;   // step i - 1
  TimedTraceVarFrame_ptr next = nullptr;  // step i, or the loop's start for the last step of a lasso
  bool in_loop = false;                   // step i - 1 is at or after the loop's start
  bool discrete = false;                  // delta is zero
  // The step whose non-continuous variables hold in the open interval:
  // cur when its iota is FALSE, else next when its iota is FALSE.
  TimedTraceVarFrame_ptr open = nullptr;
};

// False when nothing is printed: an untimed environment or a trace that
// is not timed.
bool timed_transition(TracePlugin_ptr self, int i, TimedTransition* out) {
  Trace_ptr trace = self->trace;
  MarvoEnv_ptr env = trace_plugin_env(self);
  const int domain = timed_trace_time_domain(env);
  // The kind must be checked before the casts below: the frames of other traces have no time,
  // delta or iota fields.
  if (domain == TIME_DOMAIN_NONE || trace->kind != TRACE_KIND_TIMED) return false;
  if (domain != TIME_DOMAIN_DISCRETE && domain != TIME_DOMAIN_CONTINUOUS) return false;
  TraceIter cur = Trace_ith_iter(trace, i - 1);
  TraceIter next = Trace_ith_iter(trace, i);
  if (cur == nullptr || next == nullptr) return false;
  TraceIter loop = Trace_first_iter(trace);
  const int loop_index = Trace_get_first_loopback_from(trace, &loop);
  if (loop_index != -1) {
    // A step with no successor is the last one; in a lasso its time and iota are read from the
    // loop's start.
    if (TraceIter_get_next(next) == nullptr) next = loop;
    // The loop index counts from 0 and steps from 1, so step i - 1 has index i - 2. With the loop
    // starting at step 2 (index 1), i = 3 is in the loop as 1 >= 1, while i = 2 is not as 0 < 1.
    out->in_loop = i - 2 >= loop_index;
  }
  out->cur = TIMED_TRACE_VAR_FRAME(cur);
  out->next = TIMED_TRACE_VAR_FRAME(next);
  out->discrete = out->cur->delta != Nil && timed_trace_util_is_zero(env, domain, out->cur->delta);
  // The shared FALSE node, so that the iotas can be compared by pointer.
  node_ptr no = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), FALSE, Nil, Nil);
  // Without an iota on step i - 1, open stays null and the plugins print no non-continuous
  // variables.
  if (out->cur->iota != Nil) {
    if (out->cur->iota == no) {
      out->open = out->cur;
    } else if (out->next->iota == no) {
      out->open = out->next;
    }
  }
  return true;
}

// The non-continuous state variables the step assigns, in the trace's order.
std::vector<node_ptr> noncontinuous_of(TracePlugin_ptr self, TimedTraceVarFrame_ptr step) {
  std::vector<node_ptr> vars;
  // A transition without an open step simply has no such variables.
  if (step == nullptr) return vars;
  Trace_ptr trace = self->trace;
  TraceStepIter iter;
  node_ptr symbol = Nil, value = Nil;
  // A step iterator and a timed frame are two views of one record, so the cast only undoes the one
  // in timed_transition. The mask limits the walk to state variables.
  Trace_step_iter(&iter, trace, reinterpret_cast<TraceIter>(step), TRACE_SECTION_MASK(SECT_STATE_VARS));
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    if (SymbTable_is_var_non_continuous(Trace_get_symb_table(trace), symbol)) vars.push_back(symbol);
  }
  return vars;
}

void print_value(TracePlugin_ptr self, node_ptr value) {
  print_node(MarvoEnv_get_wff_printer(trace_plugin_env(self)), OStream_get_stream(TraceOpt_output_stream(self->opt)),
             value);
}

// Prints one line for the transition, then the variables of the open interval if there are some.
// With time 0 and delta 3 the line reads "-- [ time elapse: time = 0; delta = 3 ] --"; inside the
// loop "diverging" takes the place of the time.
void timed_explainer_print_transition(TracePlugin_ptr self, int i) {
  TimedTransition t;
  if (!timed_transition(self, i, &t)) return;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  if (t.discrete) {
    OStream_printf(out, "-- [ discrete transition ] --\n");
  } else {
    OStream_printf(out, "-- [ time elapse: time = ");
    if (t.in_loop) {
      OStream_printf(out, "diverging");
    } else {
      print_value(self, t.cur->time);
    }
    OStream_printf(out, "; delta = ");
    print_value(self, t.cur->delta);
    OStream_printf(out, " ] --\n");
  }
  if (t.open == nullptr) return;
  std::vector<node_ptr> vars = noncontinuous_of(self, t.open);
  if (vars.empty()) return;
  OStream_printf(out, "-> noncontinuous vars in open time interval (");
  // In the loop the time is no value: it grows with every pass.
  if (t.in_loop) {
    OStream_printf(out, "time");
  } else {
    print_value(self, t.cur->time);
  }
  OStream_printf(out, ", ");
  print_value(self, t.next->time);
  OStream_printf(out, ") <-\n");
  for (node_ptr var : vars) {
    // The value must come from the open step, the same one the variables were collected from; the
    // other end of the transition may hold a different value.
    TracePlugin_print_assignment(self, var,
                                 Trace_step_get_value(self->trace, reinterpret_cast<TraceIter>(t.open), var));
  }
}

void timed_xml_print_value(TracePlugin_ptr self, node_ptr value) { TracePlugin_print_symbol(self, value); }

// Writes what the timed XML loader reads back, so element names, attribute names and the word
// "time" must change on both sides together.
void timed_xml_dumper_print_transition(TracePlugin_ptr self, int i) {
  TimedTransition t;
  if (!timed_transition(self, i, &t)) return;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  if (t.discrete) {
    // The loader supplies the rest by itself: the stored time as source and a zero delta.
    OStream_printf(out, "\t<transition id=\"%d\" type=\"discrete\"/>\n", i);
    return;
  }
  OStream_printf(out, "\t<transition id=\"%d\" type=\"timed\" from=\"", i);
  if (t.in_loop) {
    OStream_printf(out, "time");
  } else {
    timed_xml_print_value(self, t.cur->time);
  }
  OStream_printf(out, "\" to=\"");
  timed_xml_print_value(self, t.next->time);
  OStream_printf(out, "\" delta=\"");
  timed_xml_print_value(self, t.cur->delta);
  OStream_printf(out, "\">");
  // Leaving out the noncontinuous_variables element has a meaning: the loader then keeps the iota
  // TRUE for the step the transition leaves.
  if (t.open == nullptr) {
    OStream_printf(out, "\t</transition>\n");
    return;
  }
  OStream_printf(out, "\n");
  std::vector<node_ptr> vars = noncontinuous_of(self, t.open);
  if (vars.empty()) {
    // The empty element is still written, because the loader goes by its presence, not by its
    // content, when it sets an iota to FALSE. Dropping it would lose that iota in a model without
    // non-continuous variables.
    OStream_printf(out, "\t\t<%s/>\n", "noncontinuous_variables");
  } else {
    OStream_printf(out, "\t\t<%s>\n", "noncontinuous_variables");
    for (node_ptr var : vars) {
      OStream_printf(out, "\t\t\t<%s variable=\"", "noncontinuous");
      TracePlugin_print_symbol(self, var);
      OStream_printf(out, "\">");
      // As in the explainer, the values are those of the open step, whichever end of the
      // transition that is.
      TracePlugin_print_list(self, Trace_step_get_value(self->trace, reinterpret_cast<TraceIter>(t.open), var));
      OStream_printf(out, "</%s>\n", "noncontinuous");
    }
    OStream_printf(out, "\t\t</%s>\n", "noncontinuous_variables");
  }
  OStream_printf(out, "\t</transition>\n");
}

// Prints a short mark with a trailing space and no line break, so that the output goes on in the
// same line. Times 0 and 3 give "[T 0 - 3] ".
void timed_table_print_transition(TracePlugin_ptr self, int i) {
  TimedTransition t;
  if (!timed_transition(self, i, &t)) return;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  // Here the two times decide, compared as shared nodes, and not the delta that the explainer and
  // the XML dumper go by.
  if (t.cur->time == t.next->time) {
    OStream_printf(out, "[D] ");
    return;
  }
  OStream_printf(out, "[T ");
  print_value(self, t.cur->time);
  OStream_printf(out, " - ");
  print_value(self, t.next->time);
  OStream_printf(out, "] ");
}

// Uses the same test as the table but prints a line of its own: times 0 and 3 give "[T : 0 - 3]".
void timed_compact_print_transition(TracePlugin_ptr self, int i) {
  TimedTransition t;
  if (!timed_transition(self, i, &t)) return;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  if (t.cur->time == t.next->time) {
    OStream_printf(out, "[D]\n");
    return;
  }
  OStream_printf(out, "[T : ");
  print_value(self, t.cur->time);
  OStream_printf(out, " - ");
  print_value(self, t.next->time);
  OStream_printf(out, "]\n");
}

}  // namespace

// Gives code outside this file the explainer's text for one transition, whatever print_transition
// slot the plugin itself has.
void TimedTrace_print_transition(TracePlugin_ptr plugin, int step) { timed_explainer_print_transition(plugin, step); }

TracePlugin_ptr TimedTraceExplainer_create(bool changes_only) {
  // The full explainer record is allocated although it is handled through the base pointer, since
  // the init expects the derived type's room.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceExplainer_TAG)));
  infinite_trace_explainer_init(self, changes_only);
  // Set after the infinite-trace init, so that it cannot overwrite the hook; the three creators
  // below keep the same order.
  self->print_transition = timed_explainer_print_transition;
  return self;
}
TracePlugin_ptr TimedTraceXmlDumper_create(bool embedded) {
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceXmlDumper_TAG)));
  infinite_trace_xml_dumper_init(self, embedded);
  self->print_transition = timed_xml_dumper_print_transition;
  return self;
}
TracePlugin_ptr TimedTraceTable_create(bool column) {
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceTable_TAG)));
  infinite_trace_table_init(self, column);
  self->print_transition = timed_table_print_transition;
  return self;
}
TracePlugin_ptr TimedTraceCompact_create() {
  // The base record is enough here, whereas the other three plugins need their larger ones.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TracePlugin_TAG)));
  infinite_trace_compact_init(self);
  self->print_transition = timed_compact_print_transition;
  return self;
}

// The timed plugins add no fields to the infinite-trace ones, only a hook, so the base destroy
// serves all four.
void TimedTraceExplainer_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
void TimedTraceXmlDumper_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
void TimedTraceTable_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
void TimedTraceCompact_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
