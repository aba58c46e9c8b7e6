// The record of infinite traces and the functions through which timed
// traces derive from them.
#ifndef TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_INFINITETRACE_PRIVATE_H
#define TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_INFINITETRACE_PRIVATE_H

#include "checker/core/trace/Trace_private.h"
#include "checker/core/trace/loaders/TraceXmlLoader_private.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/trace/plugins/TraceXmlDumper.h"
#include "extension/core/time/infinite_trace/InfiniteTrace.h"

struct InfiniteTrace_TAG {
  Trace_TAG parent;
  NodeList_ptr diverging;  // owned, without repetitions
};

// The loader's tag state inside a diverging-symbols element.
#define INFINITE_TRACE_XML_DIVERGING_STATE 9

void infinite_trace_init(Trace_ptr self, SymbTable_ptr st, short kind, const char* desc, TraceType type,
                         NodeList_ptr symbols, NodeList_ptr diverging, bool is_volatile, bool with_bits);
void infinite_trace_init_initial_frame(Trace_ptr self);
void infinite_trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter until, bool is_volatile);
void infinite_trace_deinit(Trace_ptr self);
bool infinite_trace_equals(Trace_ptr self, Trace_ptr other);

void infinite_trace_var_frame_init(TraceVarFrame_ptr frame, Trace_ptr trace);
void infinite_trace_var_frame_deinit(TraceVarFrame_ptr frame);

void infinite_trace_explainer_init(TracePlugin_ptr self, bool changes_only);
void infinite_trace_explainer_deinit(TracePlugin_ptr self);
void infinite_trace_xml_dumper_init(TracePlugin_ptr self, bool embedded);
void infinite_trace_xml_dumper_deinit(TracePlugin_ptr self);
void infinite_trace_table_init(TracePlugin_ptr self, bool column);
void infinite_trace_table_deinit(TracePlugin_ptr self);
void infinite_trace_compact_init(TracePlugin_ptr self);
void infinite_trace_compact_deinit(TracePlugin_ptr self);

void infinite_trace_xml_loader_init(TraceXmlLoader_ptr self, const char* path, bool halt_on_undefined,
                                    bool halt_on_wrong_section);
void infinite_trace_xml_loader_deinit(TraceXmlLoader_ptr self);
// The hooks, for a derived loader to fall back on.
bool infinite_trace_xml_loader_open(TraceXmlLoader_ptr self, const char* name, const char** attributes);
bool infinite_trace_xml_loader_close(TraceXmlLoader_ptr self, const char* name);

// Replaces the plugin kept under each core key of the environment's trace
// manager by the one make gives for that key.
void infinite_trace_replace_plugins(MarvoEnv_ptr env, TracePlugin_ptr (*make)(const char* key));

#endif
