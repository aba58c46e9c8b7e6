// The trace plugins of infinite traces: the core's, with the diverging
// symbols printed after the trace's information; the table and compact
// plugins add nothing, so that timed traces can derive theirs.
#include "bdd/util.h"
#include "checker/core/trace/TraceOpt.h"
#include "extension/core/time/infinite_trace/InfiniteTrace_private.h"

namespace {

// Whether the trace printed has diverging symbols to show.
NodeList_ptr diverging_to_print(TracePlugin_ptr self) {
  Trace_ptr trace = self->trace;
  // The kind is tested before the cast, because a plain trace's record has no diverging field to
  // read. The kinds are ordered, so timed traces (2) pass together with infinite ones (1).
  if (trace->kind < TRACE_KIND_INFINITE) return nullptr;
  NodeList_ptr list = INFINITE_TRACE(trace)->diverging;
  // An empty list becomes null too, so that the callers need one test and print no empty heading
  // or element.
  return NodeList_is_empty(list) ? nullptr : list;
}

// The core's information comes first, then one line such as "Infinite Trace diverging symbols: a,
// b". For a plain trace the output is the core's alone.
void infinite_trace_explainer_print_trace_info(TracePlugin_ptr self) {
  trace_explainer_print_trace_info(self);
  NodeList_ptr list = diverging_to_print(self);
  if (list == nullptr) return;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  OStream_printf(out, "Infinite Trace diverging symbols: ");
  ListIter it;
  bool first = true;
  NODE_LIST_FOREACH(list, it) {
    if (!first) OStream_printf(out, ", ");
    first = false;
    TracePlugin_print_symbol(self, static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
  }
  OStream_printf(out, "\n");
}

// Writes one inner element per symbol. The two tag names are those the XML loader of infinite
// traces compares against, so a change here must be made there as well.
void infinite_trace_xml_dumper_print_trace_info(TracePlugin_ptr self) {
  trace_xml_dumper_print_trace_info(self);
  NodeList_ptr list = diverging_to_print(self);
  if (list == nullptr) return;
  OStream_ptr out = TraceOpt_output_stream(self->opt);
  OStream_printf(out, "\t<%s>\n", "diverging-symbols");
  ListIter it;
  NODE_LIST_FOREACH(list, it) {
    OStream_printf(out, "\t\t<%s>", "diverging-symbol");
    TracePlugin_print_symbol(self, static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
    OStream_printf(out, "</%s>\n", "diverging-symbol");
  }
  OStream_printf(out, "\t</%s>\n", "diverging-symbols");
}

}  // namespace

void infinite_trace_explainer_init(TracePlugin_ptr self, bool changes_only) {
  trace_explainer_init(self, changes_only);
  // Set after the core's init, which would otherwise be free to overwrite it. The replacement
  // calls the core's function directly, not through this hook, so it does not call itself.
  self->print_trace_info = infinite_trace_explainer_print_trace_info;
}
void infinite_trace_explainer_deinit(TracePlugin_ptr self) { trace_explainer_deinit(self); }

void infinite_trace_xml_dumper_init(TracePlugin_ptr self, bool embedded) {
  trace_xml_dumper_init(self, embedded);
  self->print_trace_info = infinite_trace_xml_dumper_print_trace_info;
}
void infinite_trace_xml_dumper_deinit(TracePlugin_ptr self) { trace_xml_dumper_deinit(self); }

void infinite_trace_table_init(TracePlugin_ptr self, bool column) {
  trace_table_init(self, column ? TRACE_TABLE_COLUMN : TRACE_TABLE_ROW);
}
void infinite_trace_table_deinit(TracePlugin_ptr self) { trace_table_deinit(self); }

void infinite_trace_compact_init(TracePlugin_ptr self) { trace_compact_init(self); }
void infinite_trace_compact_deinit(TracePlugin_ptr self) { trace_compact_deinit(self); }

TracePlugin_ptr InfiniteTraceExplainer_create(bool changes_only) {
  // Each create function allocates the record its core init fills: the explainer, XML dumper and
  // table have their own, the compact plugin uses the bare TracePlugin_TAG.
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceExplainer_TAG)));
  infinite_trace_explainer_init(self, changes_only);
  return self;
}
TracePlugin_ptr InfiniteTraceXmlDumper_create(bool embedded) {
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceXmlDumper_TAG)));
  infinite_trace_xml_dumper_init(self, embedded);
  return self;
}
TracePlugin_ptr InfiniteTraceTable_create(bool column) {
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TraceTable_TAG)));
  infinite_trace_table_init(self, column);
  return self;
}
TracePlugin_ptr InfiniteTraceCompact_create() {
  auto self = static_cast<TracePlugin_ptr>(MMalloc(sizeof(TracePlugin_TAG)));
  infinite_trace_compact_init(self);
  return self;
}

// All four go through TracePlugin_destroy, the same call infinite_trace_replace_plugins makes for
// a plugin it takes out.
void InfiniteTraceExplainer_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
void InfiniteTraceXmlDumper_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
void InfiniteTraceTable_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
void InfiniteTraceCompact_destroy(TracePlugin_ptr self) { TracePlugin_destroy(self); }
