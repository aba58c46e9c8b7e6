// The tool's text trace plugin and the symbol filter both tool plugins
// share.
#include "kit/Owned.h"
#include "tool/core/dumpers/TraceTeld.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/time/trace/TimedTrace.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/dumpers/TraceTeldXml.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// The tool's logger when the verbosity asks for the symbol-by-symbol log.
Logger_ptr trace_teld_logger(MarvoEnv_ptr env) {
  // Null here switches off the logging in TraceTeldCall. The key is looked up before the logger is
  // requested, so an environment without the tool's logger also gives null.
  if (!opt_verbose_level_ge(OptsHandler_get_instance(env), 3)) return nullptr;
  if (!MarvoEnv_has_value(env, TELD_LOGGER_KEY)) return nullptr;
  return TeldEnv_get_logger(env);
}

// One printing of a trace: the values last printed per symbol (the
// changes-only memory spans every section and step of the call) and the
// logger, null when nothing is logged.
struct TraceTeldCall {
  TracePlugin_ptr self;
  Logger_ptr logger;
  MasterPrinter_ptr printer;
  // Filled only when changes_only is set. Values are compared as node pointers, so a value counts
  // as unchanged only when it is the very same node.
  std::unordered_map<node_ptr, node_ptr> last;

  void log_considering(const char* section, node_ptr symbol) {
    if (logger == nullptr) return;
    Logger_log(logger, "%s: ", section);
    Logger_nlog(logger, printer, "Considering symbol %N\n", symbol);
  }
  void log(const char* text) {
    if (logger != nullptr) Logger_log(logger, "%s", text);
  }
  // Prints the assignment unless only changes are shown and it is the
  // value last printed for the symbol.
  void print(node_ptr symbol, node_ptr value) {
    // With changes only, a symbol valued 1, 1, 2 over three steps is printed at the first and
    // third. A value for which TracePlugin_value_reads_symbol holds is printed even when it is the
    // same node as before.
    if (TRACE_TELD(self)->changes_only) {
      auto found = last.find(symbol);
      if (found != last.end() && found->second == value && !TracePlugin_value_reads_symbol(symbol, value)) {
        log("Skipped because not changed\n");
        return;
      }
      last[symbol] = value;
    }
    TracePlugin_print_assignment(self, symbol, value);
  }
};

// Parameters come from two sources, the trace's rigid applications and the frozen variables of the
// first printed step, under one header. They are printed directly and not through call.print, so
// they show in both modes and leave the memory of last values untouched.
void trace_teld_print_parameters(TraceTeldCall& call, TraceIter first) {
  TracePlugin_ptr self = call.self;
  Trace_ptr trace = self->trace;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  const int id = Trace_get_id(trace);
  bool header = false;
  // Any rigid application brings the header, even if the filter then hides them all; for frozen
  // variables the header waits for the first one shown.
  if (!trace->rigid_apps->empty()) {
    OStream_printf(out, "-> Parameters: %d <-\n", id);
    header = true;
    for (std::size_t r = 0; r < trace->rigid_apps->size(); ++r) {
      node_ptr app = (*trace->rigid_apps)[r];
      if (trace_teld_is_shown_symbol(self, app)) TracePlugin_print_assignment(self, app, (*trace->rigid_values)[r]);
    }
  }
  // An empty range has no step to read frozen variables from, but rigid applications are still
  // printed.
  if (first != TRACE_END_ITER) {
    TraceStepIter iter;
    node_ptr symbol, value;
    Trace_step_iter(&iter, trace, first, TRACE_SECTION_MASK(SECT_FROZEN_VARS));
    while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
      if (!trace_teld_is_shown_symbol(self, symbol)) continue;
      if (!header) {
        OStream_printf(out, "-> Parameters: %d <-\n", id);
        header = true;
      }
      TracePlugin_print_assignment(self, symbol, value);
    }
  }
  OStream_printf(out, "\n");
}

void trace_teld_print_transition_section(TraceTeldCall& call, TraceIter step, int k) {
  TracePlugin_ptr self = call.self;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  TraceStepIter iter;
  node_ptr symbol, value;
  bool fetched = false;
  // The events are read from the step being entered, so they carry the same number as the state
  // printed after them.
  Trace_step_iter(&iter, self->trace, step, trace_teld_transition_mask(TraceOpt_show_defines(self->opt)));
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    // The header comes with the first symbol of the step, shown or not.
    if (!fetched) OStream_printf(out, "-> Transition Events: %d.%d <-\n", Trace_get_id(self->trace), k);
    fetched = true;
    call.log_considering("trace_teld_print_transition_section", symbol);
    if (!trace_teld_is_shown_symbol(self, symbol)) {
      call.log("Skipped because not visible\n");
      continue;
    }
    call.print(symbol, value);
  }
  // A step without any symbol in these sections leaves no output at all, neither header nor blank
  // line.
  if (fetched) OStream_printf(out, "\n");
}

void trace_teld_print_state_section(TraceTeldCall& call, TraceIter step, int k) {
  TracePlugin_ptr self = call.self;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  // Unlike the transition header, this one is printed even when no symbol follows, so each printed
  // step can be found by its number.
  OStream_printf(out, "-> State Ports: %d.%d <-\n", Trace_get_id(self->trace), k);
  TraceStepIter iter;
  node_ptr symbol, value;
  Trace_step_iter(&iter, self->trace, step, trace_teld_state_mask(true));
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    call.log_considering("trace_teld_print_state_section", symbol);
    // Event symbols that the trace keeps among the state symbols are left out here, and logged
    // with the same text as hidden ones.
    if (!trace_teld_is_shown_symbol(self, symbol) || TeldEvent_is_trace_symbol_event(self->trace, symbol)) {
      call.log("Skipped because not visible\n");
      continue;
    }
    call.print(symbol, value);
  }
  OStream_printf(out, "\n");
}

int trace_teld_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  MarvoEnv_ptr env = trace_plugin_env(self);
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  // Engines run with the shell's output detached: a trace they print then
  // stays in the trace manager, and the report names it by its number.
  if (OStream_get_stream(out) == nullptr) return 0;
  OStream_printf(out, "\nTrace Description: %s \n", Trace_get_desc(trace));
  OStream_printf(out, "Trace Type: %s \n", TraceType_to_string(env, Trace_get_type(trace)));
  OStream_inc_indent_size(out);
  // Undoes the indentation above when the function is left, so the stream is not left indented for
  // whatever prints next.
  teld::Owned<OStream_dec_indent_size> dedent(out);

  // Made once for the whole trace: a new one per step would forget the last values, and the
  // changes-only mode would print everything again.
  TraceTeldCall call{self, trace_teld_logger(env), MarvoEnv_get_wff_printer(env), {}};
  TraceIter step, stop;
  int k;
  trace_plugin_printed_range(self, &step, &stop, &k);
  trace_teld_print_parameters(call, step);
  // A port given by a connection is a define: the state defines are shown
  // whatever "traces_show_defines" says, the others only when it is set.
  for (bool first = true; step != stop && step != TRACE_END_ITER; step = TraceIter_get_next(step), ++k) {
    // Must come before the sections of the step are printed, since they iterate over defines as
    // well as variables.
    trace_step_evaluate_defines(trace, step);
    if (!first) trace_teld_print_transition_section(call, step, k);
    // Keeps the answer for the time line below, because first is cleared before the loop and
    // timing lines are printed.
    const bool later = !first;
    first = false;
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    // A timed trace tells a time elapse from a discrete transition.
    if (later) TimedTrace_print_transition(self, k);
    trace_teld_print_state_section(call, step, k);
  }
  return 0;
}

void trace_teld_finalize(Object_ptr object, void*) {
  trace_teld_deinit(TRACE_TELD(object));
  MMfree(object);
}

}  // namespace

bool trace_teld_is_shown_symbol(TracePlugin_ptr self, node_ptr symbol) {
  // Without an event symbol in the environment, only the base visibility test applies. The
  // comparison uses the atom taken from the symbol, not the whole symbol.
  node_ptr event = brelan_utils_get_event_symbol(trace_plugin_env(self));
  if (event != Nil && Teld_get_atom_from_symbol(symbol) == event) return false;
  return trace_plugin_is_visible_symbol(self, symbol);
}

unsigned trace_teld_transition_mask(bool defines) {
  // Input variables are always included; input defines and the combinatorial sections join them
  // only on request.
  unsigned mask = TRACE_SECTION_MASK(SECT_INPUT_VARS);
  if (defines) mask |= TRACE_SECTION_MASK(SECT_INPUT_DEFINES) | SECTS_COMBINATORIAL;
  return mask;
}

unsigned trace_teld_state_mask(bool defines) {
  unsigned mask = TRACE_SECTION_MASK(SECT_STATE_VARS);
  if (defines) mask |= TRACE_SECTION_MASK(SECT_STATE_DEFINES);
  return mask;
}

void trace_teld_init(TraceTeld_ptr self, bool changes_only) {
  // Runs before the assignments below, so that the finalizer and action set here are the ones that
  // stay in place.
  trace_plugin_init(TRACE_PLUGIN(self), changes_only ? "TELD TRACE EXPLAINER - shows changes only"
                                                     : "TELD TRACE EXPLAINER - shows all variables");
  self->changes_only = changes_only;
  OBJECT(self)->finalize = trace_teld_finalize;
  TRACE_PLUGIN(self)->action = trace_teld_action;
}

void trace_teld_deinit(TraceTeld_ptr self) { trace_plugin_deinit(TRACE_PLUGIN(self)); }

TraceTeld_ptr TraceTeld_create(bool changes_only) {
  // MMalloc returns raw memory and runs no constructor, so trace_teld_init has to set the object
  // up before use; the finalizer releases it with the matching MMfree.
  auto self = static_cast<TraceTeld_ptr>(MMalloc(sizeof(TraceTeld_TAG)));
  trace_teld_init(self, changes_only);
  return self;
}

void TraceTeld_destroy(TraceTeld_ptr self) { TracePlugin_destroy(TRACE_PLUGIN(self)); }

void TraceTeld_register_plugins(MarvoEnv_ptr env) {
  auto mgr = MarvoEnv_get_trace_mgr(env);
  const struct {
    const char* key;
    TracePlugin_ptr plugin;
  } plugins[] = {
      {TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY, TRACE_PLUGIN(TraceTeld_create(true))},
      {TELD_TRACE_ALL_VARS_PLUGIN_KEY, TRACE_PLUGIN(TraceTeld_create(false))},
      {TELD_TRACE_XML_PLUGIN_KEY, TRACE_PLUGIN(TraceTeldXml_create())},
  };
  // Plugins are registered in table order, and each index is stored under its own key, replacing
  // an entry left by an earlier registration.
  for (const auto& p : plugins) {
    const int index = TraceMgr_register_plugin(mgr, p.plugin);
    // Stored one higher so that index 0 does not become a null pointer: index 0 is kept as 1,
    // index 3 as 4. TraceTeld_get_plugin_index subtracts the one again.
    MarvoEnv_set_or_replace_value(env, p.key, reinterpret_cast<void*>(static_cast<std::intptr_t>(index + 1)));
  }
}

void TraceTeld_forget_plugins(MarvoEnv_ptr env) {
  for (const char* key :
       {TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY, TELD_TRACE_ALL_VARS_PLUGIN_KEY, TELD_TRACE_XML_PLUGIN_KEY}) {
    // Drops only the stored indices, and only those present, so a second call does nothing; the
    // trace manager is not touched.
    if (MarvoEnv_has_value(env, key)) MarvoEnv_remove_value(env, key);
  }
}

int TraceTeld_get_plugin_index(MarvoEnv_ptr env, const char* key) {
  // A key that was never registered, or was forgotten, gives -1, which cannot be confused with the
  // valid index 0.
  if (!MarvoEnv_has_value(env, key)) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, key))) - 1;
}
