// Trace printing plugins: the base every output format derives from, and
// the built-in explainer, table, compact and empty plugins (the XML dumper
// is in TraceXmlDumper.h).
#ifndef TELD_CHECKER_CORE_TRACE_PLUGINS_TRACEPLUGIN_H
#define TELD_CHECKER_CORE_TRACE_PLUGINS_TRACEPLUGIN_H

#include <unordered_map>

#include "checker/core/node/node.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/object_private.h"

typedef struct TracePlugin_TAG* TracePlugin_ptr;
#define TRACE_PLUGIN(x) (reinterpret_cast<TracePlugin_ptr>(x))

typedef int (*TracePluginActionFun)(TracePlugin_ptr self);
typedef void (*TracePluginPrintSymbolFun)(TracePlugin_ptr self, node_ptr symbol);
typedef void (*TracePluginPrintListFun)(TracePlugin_ptr self, node_ptr list);
typedef void (*TracePluginPrintAssignFun)(TracePlugin_ptr self, node_ptr symbol, node_ptr value);
typedef void (*TracePluginPrintTraceInfoFun)(TracePlugin_ptr self);
typedef void (*TracePluginPrintTransitionFun)(TracePlugin_ptr self, int step);

struct TracePlugin_TAG {
  Object_TAG parent;
  char* desc;
  Trace_ptr trace;                                // during an action
  TraceOpt_ptr opt;                               // during an action
  std::unordered_map<node_ptr, int>* visibility;  // 1 visible, -1 hidden; during an action
  void* anonymizer;                               // a NodeAnonymizerST during an obfuscated action
  TracePluginActionFun action;
  TracePluginPrintSymbolFun print_symbol;
  TracePluginPrintListFun print_list;
  TracePluginPrintAssignFun print_assign;
  TracePluginPrintTraceInfoFun print_trace_info;
  TracePluginPrintTransitionFun print_transition;
};

// 0 on success, -1 when an error was raised while printing.
int TracePlugin_action(TracePlugin_ptr self, Trace_ptr trace, TraceOpt_ptr opt);
void TracePlugin_print_symbol(TracePlugin_ptr self, node_ptr symbol);
void TracePlugin_print_list(TracePlugin_ptr self, node_ptr list);
void TracePlugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value);
// Whether a value is written through its own symbol (an infinite trace's
// growth along its loop, symbol + delta): the same value at two steps is
// then two different values, which a changes-only printer must show.
bool TracePlugin_value_reads_symbol(node_ptr symbol, node_ptr value);
void TracePlugin_print_trace_info(TracePlugin_ptr self);
void TracePlugin_print_transition(TracePlugin_ptr self, int step);
const char* TracePlugin_get_desc(TracePlugin_ptr self);
inline void TracePlugin_destroy(TracePlugin_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void trace_plugin_init(TracePlugin_ptr self, const char* desc);
void trace_plugin_deinit(TracePlugin_ptr self);
bool trace_plugin_is_visible_symbol(TracePlugin_ptr self, node_ptr symbol);
// The symbol as printed: anonymised during an obfuscated action.
node_ptr trace_plugin_map_symbol(TracePlugin_ptr self, node_ptr symbol);
void trace_plugin_print_symbol(TracePlugin_ptr self, node_ptr symbol);
void trace_plugin_print_list(TracePlugin_ptr self, node_ptr list);
void trace_plugin_print_assignment(TracePlugin_ptr self, node_ptr symbol, node_ptr value);
// The environment of the trace being printed.
MarvoEnv_ptr trace_plugin_env(TracePlugin_ptr self);

// Shared frame of the built-in actions: the printed steps run from
// *first (numbered *number) up to, excluding, *stop.
void trace_plugin_printed_range(TracePlugin_ptr self, TraceIter* first, TraceIter* stop, int* number);

// ---- Built-in plugins ------------------------------------------------------------

struct TraceExplainer_TAG {
  TracePlugin_TAG parent;
  bool changes_only;
};
struct TraceTable_TAG {
  TracePlugin_TAG parent;
  std::int32_t style;  // 1 symbols on columns, 0 symbols on rows
};
#define TRACE_TABLE_COLUMN 1
#define TRACE_TABLE_ROW 0

TracePlugin_ptr TraceExplainer_create(bool changes_only);
TracePlugin_ptr TraceTable_create(int style);
TracePlugin_ptr TraceCompact_create();
TracePlugin_ptr TraceEmpty_create();
void TraceEmpty_destroy(TracePlugin_ptr self);

void trace_explainer_init(TracePlugin_ptr self, bool changes_only);
void trace_explainer_deinit(TracePlugin_ptr self);
void trace_explainer_print_trace_info(TracePlugin_ptr self);
void trace_table_init(TracePlugin_ptr self, int style);
void trace_table_deinit(TracePlugin_ptr self);
void trace_compact_init(TracePlugin_ptr self);
void trace_compact_deinit(TracePlugin_ptr self);

#endif
