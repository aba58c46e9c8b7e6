// The twin-plant trace plugin and its order of symbols.
#include "safety/core/diag/TraceDiag.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "kit/Owned.h"
#include "safety/core/diag/diagUtils.h"

namespace {

std::string printed(MarvoEnv_ptr env, node_ptr name) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), name);
  std::string result = text != nullptr ? text : "";
  MMfree(text);
  return result;
}

// Partitions names[low..high] around the last element (Lomuto): what
// compares at most the pivot moves in front, the pivot right behind it.
// The pivot's place.
int partition(MarvoEnv_ptr env, node_ptr* names, int low, int high) {
  node_ptr pivot = names[high];
  int front = low;
  for (int j = low; j < high; ++j) {
    if (qs_less_equal(env, names[j], pivot)) std::swap(names[front++], names[j]);
  }
  std::swap(names[front], names[high]);
  return front;
}

// The visible symbols of the trace's sections in mask, sorted.
NodeList_ptr visible_sorted(TracePlugin_ptr self, unsigned int mask) {
  NodeList_ptr symbols = NodeList_create();
  if (mask != 0) {
    TraceSymbolsIter iter;
    node_ptr symbol;
    Trace_symbols_iter(&iter, self->trace, mask);
    while (Trace_symbols_iter_fetch(&iter, &symbol)) {
      if (trace_plugin_is_visible_symbol(self, symbol)) NodeList_append(symbols, symbol);
    }
  }
  NodeList_ptr sorted = sort_symblist(trace_plugin_env(self), symbols);
  NodeList_destroy(symbols);
  return sorted;
}

// The assignments of the symbols that have a value at the step.
void print_assignments(TracePlugin_ptr self, NodeList_ptr symbols, TraceIter step) {
  for (ListIter it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto symbol = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    if (!Trace_symbol_is_assigned(self->trace, step, symbol)) continue;
    TracePlugin_print_assignment(self, symbol, Trace_step_get_value(self->trace, step, symbol));
  }
}

void trace_diag_finalize(Object_ptr object, void*) {
  trace_diag_deinit(reinterpret_cast<TraceDiag_ptr>(object));
  MMfree(object);
}

}  // namespace

bool qs_less_equal(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  if (a == b || names_are_twins(env, a, b, false)) return true;
  if (get_twin_tag(a) != Nil && get_twin_tag(b) != Nil) {
    NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
    a = strip_twin_tag(nodes, a);
    b = strip_twin_tag(nodes, b);
  }
  return std::strcmp(printed(env, a).c_str(), printed(env, b).c_str()) <= 0;
}

void qs_sort(MarvoEnv_ptr env, node_ptr* names, int low, int high) {
  // The smaller side is sorted by the recursive call and the larger one by
  // the loop, so that sorted input (where one side is everything but the
  // pivot) does not deepen the stack.
  while (low < high) {
    const int p = partition(env, names, low, high);
    if (p - low < high - p) {
      qs_sort(env, names, low, p - 1);
      low = p + 1;
    } else {
      qs_sort(env, names, p + 1, high);
      high = p - 1;
    }
  }
}

NodeList_ptr sort_symblist(MarvoEnv_ptr env, NodeList_ptr list) {
  std::vector<node_ptr> names;
  for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    names.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
  }
  if (names.size() >= 2) {
    qs_sort(env, names.data(), 0, static_cast<int>(names.size()) - 1);
    // Twins compare equal both ways: the left copy is put first here.
    node_ptr right_tag = sym_intern(env, DIAG_TWIN_R);
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      if (get_twin_tag(names[i]) == right_tag && names_are_twins(env, names[i], names[i + 1], false)) {
        std::swap(names[i], names[i + 1]);
      }
    }
  }
  NodeList_ptr sorted = NodeList_create();
  for (node_ptr n : names) NodeList_append(sorted, n);
  return sorted;
}

int trace_diag_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  TraceOpt_ptr opt = self->opt;
  OStream_ptr out = TraceOpt_output_stream(opt);
  const bool defines = TraceOpt_show_defines(opt);
  NodeList_ptr state_input = visible_sorted(self, defines ? TRACE_SECTION_MASK(SECT_STATE_INPUT_DEFINES) : 0u);
  NodeList_ptr inputs = visible_sorted(
      self, TRACE_SECTION_MASK(SECT_INPUT_VARS) | (defines ? TRACE_SECTION_MASK(SECT_INPUT_DEFINES) : 0u));
  NodeList_ptr states =
      visible_sorted(self, SECTS_FROZEN_STATE | (defines ? TRACE_SECTION_MASK(SECT_STATE_DEFINES) : 0u));
  // The lists and the indentation go back whatever ends the printing.
  teld::Owned<NodeList_destroy> own_a(state_input), own_b(inputs), own_c(states);
  OStream_inc_indent_size(out);
  teld::Owned<OStream_dec_indent_size> dedent(out);
  const int from = TraceOpt_from_here(opt);
  TraceIter step, stop;
  int k;
  trace_plugin_printed_range(self, &step, &stop, &k);
  for (; step != stop && step != TRACE_END_ITER; step = TraceIter_get_next(step), ++k) {
    if (defines) trace_step_evaluate_defines(trace, step);
    print_assignments(self, state_input, step);
    OStream_printf(out, "--On input:\n");
    if (NodeList_is_empty(inputs)) {
      OStream_printf(out, "<Unchanged>\n");
    } else {
      print_assignments(self, inputs, step);
    }
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    OStream_printf(out, k == from ? "--State %d:\n" : "''Goes to state %d:\n", k - 1);
    print_assignments(self, states, step);
  }
  return 0;
}

void trace_diag_init(TraceDiag_ptr self) {
  trace_plugin_init(TRACE_PLUGIN(self), TRACE_DIAG_DESCRIPTION);
  OBJECT(self)->finalize = trace_diag_finalize;
  TRACE_PLUGIN(self)->action = trace_diag_action;
}

void trace_diag_deinit(TraceDiag_ptr self) { trace_plugin_deinit(TRACE_PLUGIN(self)); }

TraceDiag_ptr TraceDiag_create() {
  auto self = static_cast<TraceDiag_ptr>(MMalloc(sizeof(TraceDiag_TAG)));
  trace_diag_init(self);
  return self;
}
