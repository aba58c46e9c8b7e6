// The tabular plugins: the table with symbols on columns or on rows, and
// the compact table (one row per step).
#include <vector>

#include "bdd/util.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/trace/plugins/TracePlugin.h"

namespace {

// Prints a trace as tab-separated text in three layouts: symbols on columns, symbols on rows, and
// a compact form with one row per step. Each action collects the visible symbols section by
// section, writes a header, and then fills cells in the same order, with "-" where a symbol has no
// value or does not apply. The style field chooses between the first two, and the compact form is
// a plugin of its own. All three run inside TracePlugin_action and evaluate a step's defines, when
// shown, before reading its cells.
struct TableMasks {
  unsigned state, input, combinatorial;
};

// Without defines the combinatorial mask is 0, so the layouts that use it have no columns for that
// section.
TableMasks table_masks(TraceOpt_ptr opt) {
  if (!TraceOpt_show_defines(opt)) return {SECTS_FROZEN_STATE, TRACE_SECTION_MASK(SECT_INPUT_VARS), 0};
  return {SECTS_STATE_ALL, SECTS_INPUT_ALL, TRACE_SECTION_MASK(SECT_STATE_INPUT_DEFINES)};
}

// The visible symbols of the mask, in the trace's order.
std::vector<node_ptr> table_visible(TracePlugin_ptr self, unsigned mask) {
  std::vector<node_ptr> out;
  TraceSymbolsIter iter;
  node_ptr symbol;
  Trace_symbols_iter(&iter, self->trace, mask);
  while (Trace_symbols_iter_fetch(&iter, &symbol)) {
    if (trace_plugin_is_visible_symbol(self, symbol)) out.push_back(symbol);
  }
  return out;
}

// Indices of the visible rigid functions.
std::vector<std::size_t> table_visible_rigid(TracePlugin_ptr self) {
  std::vector<std::size_t> out;
  for (std::size_t r = 0; r < self->trace->rigid_apps->size(); ++r) {
    if (trace_plugin_is_visible_symbol(self, (*self->trace->rigid_apps)[r])) out.push_back(r);
  }
  return out;
}

// The value of the symbol at the step, or "-" when it has none.
void table_cell(TracePlugin_ptr self, TraceIter step, node_ptr symbol) {
  node_ptr value = Trace_step_get_value(self->trace, step, symbol);
  // Nil has to be caught here, since the default list printer writes nothing for it and the cell
  // would be left blank.
  if (value == Nil) {
    OStream_printf(TraceOpt_output_stream(self->opt), "-");
  } else {
    TracePlugin_print_list(self, value);
  }
}

// Each dash brings its own tab, as each value does in table_values, so dashes and values can be
// mixed without shifting the columns.
void table_dashes(OStream_ptr out, std::size_t count) {
  for (std::size_t c = 0; c < count; ++c) OStream_printf(out, "-\t");
}

void table_header_names(TracePlugin_ptr self, const std::vector<node_ptr>& symbols) {
  for (node_ptr s : symbols) {
    TracePlugin_print_symbol(self, s);
    OStream_printf(TraceOpt_output_stream(self->opt), "\t");
  }
}

void table_header_rigid(TracePlugin_ptr self, const std::vector<std::size_t>& rigid) {
  for (std::size_t r : rigid) {
    TracePlugin_print_symbol(self, (*self->trace->rigid_apps)[r]);
    OStream_printf(TraceOpt_output_stream(self->opt), "\t");
  }
}

void table_values(TracePlugin_ptr self, TraceIter step, const std::vector<node_ptr>& symbols) {
  for (node_ptr s : symbols) {
    table_cell(self, step, s);
    OStream_printf(TraceOpt_output_stream(self->opt), "\t");
  }
}

// Takes no step, because a rigid value is the same throughout the trace.
void table_rigid_values(TracePlugin_ptr self, const std::vector<std::size_t>& rigid) {
  for (std::size_t r : rigid) {
    TracePlugin_print_list(self, (*self->trace->rigid_values)[r]);
    OStream_printf(TraceOpt_output_stream(self->opt), "\t");
  }
}

int trace_table_columns_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  const TableMasks masks = table_masks(self->opt);
  const bool defines = TraceOpt_show_defines(self->opt);
  // These lists are built once and serve both the header and the rows. Rows must keep the header's
  // order: rigid, state, combinatorial, input.
  const std::vector<std::size_t> rigid = table_visible_rigid(self);
  const std::vector<node_ptr> state = table_visible(self, masks.state);
  const std::vector<node_ptr> comb = table_visible(self, masks.combinatorial);
  const std::vector<node_ptr> input = table_visible(self, masks.input);
  OStream_printf(out, "Name\t");
  table_header_rigid(self, rigid);
  table_header_names(self, state);
  table_header_names(self, comb);
  table_header_names(self, input);
  OStream_printf(out, "\n");
  TraceIter step, stop;
  int k;
  trace_plugin_printed_range(self, &step, &stop, &k);
  for (; step != stop && step != TRACE_END_ITER; step = TraceIter_get_next(step), ++k) {
    if (defines) trace_step_evaluate_defines(trace, step);
    // Tests the number in the trace, so a slice starting at step 3 calls the transition hook
    // before its first rows as well.
    if (k > 1) {
      TracePlugin_print_transition(self, k);
      OStream_printf(out, "\n");
    }
    if (step != Trace_first_iter(trace)) {
      OStream_printf(out, "C%d\t", k);
      table_dashes(out, rigid.size() + state.size());
      table_values(self, step, comb);
      table_dashes(out, input.size());
      OStream_printf(out, "\n");
      OStream_printf(out, "I%d\t", k);
      table_dashes(out, rigid.size() + state.size() + comb.size());
      table_values(self, step, input);
      OStream_printf(out, "\n");
    }
    OStream_printf(out, "S%d\t", k);
    table_rigid_values(self, rigid);
    table_values(self, step, state);
    table_dashes(out, comb.size() + input.size());
    OStream_printf(out, "\n");
  }
  return 0;
}

// One row per symbol: the first printed step has a state column only, each
// later one a combinatorial, an input and a state column.
int trace_table_rows_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  const bool defines = TraceOpt_show_defines(self->opt);
  TraceIter first, stop;
  int k;
  trace_plugin_printed_range(self, &first, &stop, &k);
  // The steps are gathered first because this layout goes over all of them once for every symbol.
  std::vector<TraceIter> steps;
  for (TraceIter s = first; s != stop && s != TRACE_END_ITER; s = TraceIter_get_next(s)) steps.push_back(s);
  OStream_printf(out, "Step\t");
  for (std::size_t p = 0; p < steps.size(); ++p, ++k) {
    // Evaluated for all steps while the header is written, as the rows below read every step for
    // one symbol before moving to the next.
    if (defines) trace_step_evaluate_defines(trace, steps[p]);
    // Goes by position in the slice, not by number: a slice of steps 3 and 4 has the columns S3,
    // C4, I4 and S4. The loops below rely on the same layout.
    if (p == 0) {
      OStream_printf(out, "S%d\t", k);
    } else {
      TracePlugin_print_transition(self, k);
      OStream_printf(out, "C%d\tI%d\tS%d\t", k, k, k);
    }
  }
  OStream_printf(out, "\n");
  for (std::size_t r : table_visible_rigid(self)) {
    TracePlugin_print_symbol(self, (*trace->rigid_apps)[r]);
    OStream_printf(out, "\t");
    for (std::size_t p = 0; p < steps.size(); ++p) {
      if (p > 0) OStream_printf(out, "\t-\t-\t");
      TracePlugin_print_list(self, (*trace->rigid_values)[r]);
    }
    OStream_printf(out, "\n");
  }
  for (node_ptr s : table_visible(self, SECTS_STATE_ALL)) {
    TracePlugin_print_symbol(self, s);
    OStream_printf(out, "\t");
    for (std::size_t p = 0; p < steps.size(); ++p) {
      if (p > 0) OStream_printf(out, "\t-\t-\t");
      table_cell(self, steps[p], s);
    }
    OStream_printf(out, "\n");
  }
  for (node_ptr s : table_visible(self, TRACE_SECTION_MASK(SECT_STATE_INPUT_DEFINES))) {
    TracePlugin_print_symbol(self, s);
    OStream_printf(out, "\t");
    for (std::size_t p = 1; p < steps.size(); ++p) {
      OStream_printf(out, "-\t");
      table_cell(self, steps[p], s);
      OStream_printf(out, "\t-\t");
    }
    OStream_printf(out, "-\n");
  }
  for (node_ptr s : table_visible(self, SECTS_INPUT_ALL)) {
    TracePlugin_print_symbol(self, s);
    OStream_printf(out, "\t");
    for (std::size_t p = 1; p < steps.size(); ++p) {
      OStream_printf(out, "-\t-\t");
      table_cell(self, steps[p], s);
      OStream_printf(out, "\t");
    }
    OStream_printf(out, "-\n");
  }
  return 0;
}

// Any style other than TRACE_TABLE_COLUMN prints symbols on rows, matching the description chosen
// in trace_table_init.
int trace_table_action(TracePlugin_ptr self) {
  return reinterpret_cast<TraceTable_TAG*>(self)->style == TRACE_TABLE_COLUMN ? trace_table_columns_action(self)
                                                                              : trace_table_rows_action(self);
}

void trace_table_finalize(Object_ptr object, void*) {
  trace_table_deinit(TRACE_PLUGIN(object));
  MMfree(object);
}

// Puts everything about a step on one line, so no filler dashes are needed; a dash here means that
// the symbol has no value at that step.
int trace_compact_action(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  const TableMasks masks = table_masks(self->opt);
  const bool defines = TraceOpt_show_defines(self->opt);
  // Inputs lead in this layout, unlike in the column table. The header calls and the calls inside
  // the loop must keep to the same sequence of groups.
  const std::vector<node_ptr> input = table_visible(self, masks.input);
  const std::vector<std::size_t> rigid = table_visible_rigid(self);
  const std::vector<node_ptr> state = table_visible(self, masks.state);
  const std::vector<node_ptr> comb = table_visible(self, masks.combinatorial);
  OStream_printf(out, "Steps\\Vars\t");
  table_header_names(self, input);
  table_header_rigid(self, rigid);
  table_header_names(self, state);
  table_header_names(self, comb);
  OStream_printf(out, "\n");
  TraceIter step, stop;
  int k;
  trace_plugin_printed_range(self, &step, &stop, &k);
  for (; step != stop && step != TRACE_END_ITER; step = TraceIter_get_next(step), ++k) {
    if (defines) trace_step_evaluate_defines(trace, step);
    if (k > 1) TracePlugin_print_transition(self, k);
    OStream_printf(out, "Step%d\t", k);
    table_values(self, step, input);
    table_rigid_values(self, rigid);
    table_values(self, step, state);
    table_values(self, step, comb);
    OStream_printf(out, "\n");
  }
  return 0;
}

void trace_compact_finalize(Object_ptr object, void*) {
  trace_compact_deinit(TRACE_PLUGIN(object));
  MMfree(object);
}

}  // namespace

// The slots are set after the base init, which would otherwise put its fatal defaults back over
// them.
void trace_table_init(TracePlugin_ptr self, int style) {
  trace_plugin_init(self, style == TRACE_TABLE_COLUMN ? "TRACE TABLE PLUGIN - symbols on column"
                                                      : "TRACE TABLE PLUGIN - symbols on row");
  reinterpret_cast<TraceTable_TAG*>(self)->style = style;
  OBJECT(self)->finalize = trace_table_finalize;
  self->action = trace_table_action;
}

void trace_table_deinit(TracePlugin_ptr self) { trace_plugin_deinit(self); }

TracePlugin_ptr TraceTable_create(int style) {
  // Sized for the derived record, as the init writes style behind the base part.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceTable_TAG)));
  trace_table_init(self, style);
  return self;
}

void trace_compact_init(TracePlugin_ptr self) {
  trace_plugin_init(self, "TRACE COMPACT PLUGIN - Shows the trace in a compact tabular fashion");
  OBJECT(self)->finalize = trace_compact_finalize;
  self->action = trace_compact_action;
}

void trace_compact_deinit(TracePlugin_ptr self) { trace_plugin_deinit(self); }

TracePlugin_ptr TraceCompact_create() {
  // The compact plugin has no fields of its own, so it allocates just the base record.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TracePlugin_TAG)));
  trace_compact_init(self);
  return self;
}
