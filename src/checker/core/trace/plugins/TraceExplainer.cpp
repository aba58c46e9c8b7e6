// The explainer plugin: a trace as blocks of assignments under the header
// of each state, all values or only those that changed.
#include <unordered_map>

#include "bdd/util.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "kit/Owned.h"

namespace {

// Prints a trace step by step as text: first the combinatorial values, then the inputs under their
// own header, then the state with the rigid functions ahead of its variables. TracePlugin_action
// sets up the trace, options and visibility cache and then calls the action here, which walks the
// printed range and sends each visible pair through explainer_assign. That helper alone decides
// between full and changes-only output, from a map of last printed values that lives for one
// action.
struct ExplainerMasks {
  unsigned state, input, combinatorial;
};

// Without defines the combinatorial mask is 0, so that pass selects no section. With them, the
// mask widens again when defines over next values are asked for as well.
ExplainerMasks explainer_masks(TraceOpt_ptr opt) {
  if (!TraceOpt_show_defines(opt)) return {SECTS_FROZEN_STATE, TRACE_SECTION_MASK(SECT_INPUT_VARS), 0};
  return {SECTS_STATE_ALL, SECTS_INPUT_ALL,
          TraceOpt_show_defines_with_next(opt) ? SECTS_COMBINATORIAL : TRACE_SECTION_MASK(SECT_STATE_INPUT_DEFINES)};
}

// Prints the assignment unless only changes are shown and the value is the
// one last printed for the symbol.
void explainer_assign(TracePlugin_ptr self, std::unordered_map<node_ptr, node_ptr>& last, node_ptr symbol,
                      node_ptr value) {
  if (reinterpret_cast<TraceExplainer_TAG*>(self)->changes_only) {
    auto found = last.find(symbol);
    // Values are compared as node pointers. One written through its own symbol, such as x + 2 for
    // x, is printed even when the same node comes back, since it stands for a new amount each
    // time.
    if (found != last.end() && found->second == value && !TracePlugin_value_reads_symbol(symbol, value)) return;
    last[symbol] = value;
  }
  TracePlugin_print_assignment(self, symbol, value);
}

int trace_explainer_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  const ExplainerMasks masks = explainer_masks(self->opt);
  const bool defines = TraceOpt_show_defines(self->opt);
  const int id = Trace_get_id(trace);
  TracePlugin_print_trace_info(self);
  OStream_inc_indent_size(out);
  // The indentation goes back whatever ends the printing.
  teld::Owned<OStream_dec_indent_size> dedent(out);
  // Starts empty for each action, so the first printed step has nothing to be compared with, even
  // when the slice begins at step 3.
  std::unordered_map<node_ptr, node_ptr> last;
  TraceIter step, stop;
  int k;
  trace_plugin_printed_range(self, &step, &stop, &k);
  for (; step != stop && step != TRACE_END_ITER; step = TraceIter_get_next(step), ++k) {
    // Must run before the passes below, so that they find the values of the defines.
    if (defines) trace_step_evaluate_defines(trace, step);
    TraceStepIter iter;
    node_ptr symbol, value;
    Trace_step_iter(&iter, trace, step, masks.combinatorial);
    while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
      if (trace_plugin_is_visible_symbol(self, symbol)) explainer_assign(self, last, symbol, value);
    }
    // The header waits for the first fetched input, so a step without inputs has none. It is
    // written before the visibility test: a step whose inputs are all hidden still gets it.
    bool header = false;
    Trace_step_iter(&iter, trace, step, masks.input);
    while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
      if (!header) {
        OStream_printf(out, "-> Input: %d.%d <-\n", id, k);
        header = true;
      }
      if (trace_plugin_is_visible_symbol(self, symbol)) explainer_assign(self, last, symbol, value);
    }
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    // k is the number in the trace, not the position in the slice: a slice from step 3 calls the
    // transition hook before its first state too.
    if (k > 1) TracePlugin_print_transition(self, k);
    OStream_printf(out, "-> State: %d.%d <-\n", id, k);
    // Rigid values belong to the whole trace and are offered at every state. In changes-only mode
    // the map drops the repeats after the first printed state.
    for (std::size_t r = 0; r < trace->rigid_apps->size(); ++r) {
      node_ptr app = (*trace->rigid_apps)[r];
      if (trace_plugin_is_visible_symbol(self, app)) explainer_assign(self, last, app, (*trace->rigid_values)[r]);
    }
    Trace_step_iter(&iter, trace, step, masks.state);
    while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
      if (trace_plugin_is_visible_symbol(self, symbol)) explainer_assign(self, last, symbol, value);
    }
  }
  return 0;
}

void trace_explainer_finalize(Object_ptr object, void*) {
  trace_explainer_deinit(TRACE_PLUGIN(object));
  MMfree(object);
}

}  // namespace

void trace_explainer_print_trace_info(TracePlugin_ptr self) {
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  OStream_printf(out, "Trace Description: %s \n", Trace_get_desc(self->trace));
  OStream_printf(out, "Trace Type: %s \n", TraceType_to_string(trace_plugin_env(self), Trace_get_type(self->trace)));
}

// The base init must run first: it fills every slot with a default, which would overwrite the ones
// set here.
void trace_explainer_init(TracePlugin_ptr self, bool changes_only) {
  trace_plugin_init(self, changes_only ? "BASIC TRACE EXPLAINER - shows changes only"
                                       : "BASIC TRACE EXPLAINER - shows all variables");
  reinterpret_cast<TraceExplainer_TAG*>(self)->changes_only = changes_only;
  OBJECT(self)->finalize = trace_explainer_finalize;
  self->action = trace_explainer_action;
  self->print_trace_info = trace_explainer_print_trace_info;
}

void trace_explainer_deinit(TracePlugin_ptr self) { trace_plugin_deinit(self); }

TracePlugin_ptr TraceExplainer_create(bool changes_only) {
  // The derived size is needed because changes_only lies behind the base record.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceExplainer_TAG)));
  trace_explainer_init(self, changes_only);
  return self;
}
