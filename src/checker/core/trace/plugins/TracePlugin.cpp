// The base of the trace printing plugins (default slots, the guarded
// action, cached visibility) and the empty plugin.
#include "checker/core/trace/plugins/TracePlugin.h"

#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAnonymizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

// Runs a printing plugin over one trace and supplies the default for each of its slots.
// TracePlugin_action lends the plugin the trace and options, builds the visibility cache and, if
// asked, the anonymizer, then calls the action slot under error protection and clears all four
// again. The TracePlugin_ functions dispatch through the slots, while the lower-case trace_plugin_
// printers are the defaults behind them. Most helpers read the trace or options from the plugin,
// so they work only while an action is running.
int trace_plugin_abstract_action(TracePlugin_ptr) { error_unreachable_code(); }
void trace_plugin_print_nothing(TracePlugin_ptr) {}
void trace_plugin_print_no_transition(TracePlugin_ptr, int) {}

// A concrete plugin must install its own finalizer, which also frees the record; ending up in this
// one is a fatal error.
void trace_plugin_abstract_finalize(Object_ptr object, void*) {
  trace_plugin_deinit(TRACE_PLUGIN(object));
  error_unreachable_code();
}

}  // namespace

// Derived inits call this first and then replace slots. The action and finalize defaults are fatal
// if reached, so both have to be replaced; the printing slots can stay as they are.
void trace_plugin_init(TracePlugin_ptr self, const char* desc) {
  object_init(OBJECT(self));
  OBJECT(self)->finalize = trace_plugin_abstract_finalize;
  // The plugin owns this string: trace_plugin_deinit frees it.
  self->desc = util_strsav(desc);
  self->trace = nullptr;
  self->opt = nullptr;
  self->visibility = nullptr;
  self->anonymizer = nullptr;
  self->action = trace_plugin_abstract_action;
  self->print_symbol = trace_plugin_print_symbol;
  self->print_list = trace_plugin_print_list;
  self->print_assign = trace_plugin_print_assignment;
  self->print_trace_info = trace_plugin_print_nothing;
  self->print_transition = trace_plugin_print_no_transition;
}

void trace_plugin_deinit(TracePlugin_ptr self) {
  MMfree(self->desc);
  self->desc = nullptr;
  object_deinit(OBJECT(self));
}

// Needs a trace in place, so it can be called only during an action.
MarvoEnv_ptr trace_plugin_env(TracePlugin_ptr self) { return ENV_OBJ_GET_ENV(self->trace); }

// The per-action fields exist once in the plugin, so one plugin runs one action at a time; an
// action must not start another on the same plugin.
int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opt) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(trace);
  auto errmgr = MarvoEnv_get_error_mgr(env);
  // Whatever ends the action, the plugin keeps nothing of it.
  struct Clear {
    TracePlugin_ptr self;
    ~Clear() {
      delete self->visibility;
      self->visibility = nullptr;
      if (self->anonymizer != nullptr) NodeAnonymizerST_destroy(NODE_ANONYMIZER_ST(self->anonymizer));
      self->anonymizer = nullptr;
      self->trace = nullptr;
      self->opt = nullptr;
    }
  } clear{self};
  self->visibility = new std::unordered_map<node_ptr, int>();
  self->trace = trace;
  self->opt = opt;
  // Stays -1 when an error leaves the protected region before the action has returned.
  int result = -1;
  ErrorMgr_protect(errmgr, [&] {
    const int f = TraceOpt_from_here(opt), t = TraceOpt_to_here(opt);
    // Checked inside the region so that a bad slice is this action's
    // failure and not its caller's.
    if (t != 0 && f != 0 && f > t) {
      ErrorMgr_internal_error(errmgr, "%s:%d:%s: invalid range detected (%d-%d). Aborting dump", __FILE__, __LINE__,
                              __func__, f, t);
    }
    // Names get fresh meaningless names for this action only.
    if (TraceOpt_obfuscate(opt)) {
      self->anonymizer = NodeAnonymizerST_create(env, nullptr, 1000, Trace_get_symb_table(trace));
    }
    result = self->action(self);
  });
  return result;
}

void TracePlugin_print_symbol(TracePlugin_ptr self, node_ptr symbol) { self->print_symbol(self, symbol); }
void TracePlugin_print_list(TracePlugin_ptr self, node_ptr list) { self->print_list(self, list); }
// Matches by node pointer anywhere in the expression: for symbol x, the value x + 1 gives true and
// the constant 1 gives false.
bool TracePlugin_value_reads_symbol(node_ptr symbol, node_ptr value) {
  // Values are constants or small expressions over constants: an explicit
  // stack bounds nothing but keeps deep ones off the call stack.
  std::vector<node_ptr> open{value};
  while (!open.empty()) {
    node_ptr n = open.back();
    open.pop_back();
    if (n == Nil) continue;
    if (n == symbol) return true;
    // This comes after the match test, so a symbol that is itself an ATOM or DOT is still found.
    // Neither is opened: looking for b does not match inside a.b. Leaves have to stop here because
    // car and cdr apply to inner nodes only.
    if (node_is_leaf(n) || node_get_type(n) == ATOM || node_get_type(n) == DOT) continue;
    open.push_back(car(n));
    open.push_back(cdr(n));
  }
  return false;
}

void TracePlugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value) {
  self->print_assign(self, symbol, value);
}
void TracePlugin_print_trace_info(TracePlugin_ptr self) { self->print_trace_info(self); }
void TracePlugin_print_transition(TracePlugin_ptr self, int step) { self->print_transition(self, step); }
const char* TracePlugin_get_desc(TracePlugin_ptr self) { return self->desc; }

// The answer is cached for the action, since printers ask again for the same symbol at every step.
// The sign carries it: 1 is visible, -1 hidden, and a missing entry means not asked yet. The map
// exists only while an action runs.
bool trace_plugin_is_visible_symbol(TracePlugin_ptr self, node_ptr symbol) {
  auto found = self->visibility->find(symbol);
  if (found != self->visibility->end()) return found->second > 0;
  const bool visible = TracePkg_is_visible_symbol(trace_plugin_env(self), self->opt, symbol);
  (*self->visibility)[symbol] = visible ? 1 : -1;
  return visible;
}

node_ptr trace_plugin_map_symbol(TracePlugin_ptr self, node_ptr symbol) {
  if (self->anonymizer == nullptr) return symbol;
  return NodeAnonymizerBase_map_expr(NODE_ANONYMIZER_BASE(self->anonymizer), symbol);
}

void trace_plugin_print_symbol(TracePlugin_ptr self, node_ptr symbol) {
  auto printer = MarvoEnv_get_wff_printer(trace_plugin_env(self));
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  print_node(printer, OStream_get_stream(out), trace_plugin_map_symbol(self, symbol));
}

// Follows the right-hand side of nested UNION nodes: UNION(a, UNION(b, c)) prints as "a, b, c".
// Any other node is printed whole by one call, and Nil prints nothing.
void trace_plugin_print_list(TracePlugin_ptr self, node_ptr list) {
  // Walked iteratively: a long set must not deepen the stack.
  while (list != Nil) {
    if (node_get_type(list) != UNION) {
      TracePlugin_print_symbol(self, list);
      return;
    }
    TracePlugin_print_symbol(self, car(list));
    OStream_printf(TraceOpt_output_stream(self->opt), ", ");
    list = cdr(list);
  }
}

// Goes through the dispatchers rather than the defaults, so a plugin that replaces only
// print_symbol or print_list also changes its assignments.
void trace_plugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value) {
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  OStream_printf(out, "  ");
  TracePlugin_print_symbol(self, symbol);
  OStream_printf(out, " = ");
  TracePlugin_print_list(self, value);
  OStream_printf(out, "\n");
}

// Bounds are inclusive and count from 1, while stop is exclusive: 3 to 5 gives the iterators of
// steps 3 and 6 and the number 3, so steps 3, 4 and 5 are printed. Callers also test for
// TRACE_END_ITER in their loops.
void trace_plugin_printed_range(TracePlugin_ptr self, TraceIter* first, TraceIter* stop, int* number) {
  const int f = TraceOpt_from_here(self->opt), t = TraceOpt_to_here(self->opt);
  *first = f != 0 ? Trace_ith_iter(self->trace, f) : Trace_first_iter(self->trace);
  *stop = t != 0 ? Trace_ith_iter(self->trace, t + 1) : TRACE_END_ITER;
  *number = f != 0 ? f : 1;
}

// ---- Empty plugin ------------------------------------------------------------------

namespace {

// Succeeds without output, though TracePlugin_action still checks the range and reports a bad one
// with -1.
int trace_empty_action(TracePlugin_ptr) { return 0; }

void trace_empty_finalize(Object_ptr object, void*) {
  trace_plugin_deinit(TRACE_PLUGIN(object));
  MMfree(object);
}

}  // namespace

TracePlugin_ptr TraceEmpty_create() {
  // The base record is enough, as this plugin adds no fields.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TracePlugin_TAG)));
  trace_plugin_init(self, "Empty Trace Plugin");
  OBJECT(self)->finalize = trace_empty_finalize;
  self->action = trace_empty_action;
  return self;
}

void TraceEmpty_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
