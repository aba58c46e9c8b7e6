// The tool's text trace plugin: a counterexample explained by the ports of
// the component it belongs to (parameters, transition events, state
// ports), showing every value or only the values that changed.
#ifndef TELD_TOOL_CORE_DUMPERS_TRACETELD_H
#define TELD_TOOL_CORE_DUMPERS_TRACETELD_H

#include "checker/core/trace/plugins/TracePlugin.h"

struct TraceTeld_TAG {
  TracePlugin_TAG parent;
  bool changes_only;
};
typedef TraceTeld_TAG* TraceTeld_ptr;
#define TRACE_TELD(x) (reinterpret_cast<TraceTeld_ptr>(x))

TraceTeld_ptr TraceTeld_create(bool changes_only);
void TraceTeld_destroy(TraceTeld_ptr self);

void trace_teld_init(TraceTeld_ptr self, bool changes_only);
void trace_teld_deinit(TraceTeld_ptr self);

// The environment keys of the three plugins the contract package
// registers, each holding the plugin's index plus one.
#define TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY "etraceteldchangesonlypluginindex"
#define TELD_TRACE_ALL_VARS_PLUGIN_KEY "etraceteldallvarspluginindex"
#define TELD_TRACE_XML_PLUGIN_KEY "etraceteldxmlpluginindex"

// Registers the changes-only text plugin, the all-variables text plugin
// and the XML plugin, in this order, with the environment's trace manager
// and stores their keys; TraceTeld_forget_plugins removes the keys (the
// trace manager owns the plugins).
void TraceTeld_register_plugins(MarvoEnv_ptr env);
void TraceTeld_forget_plugins(MarvoEnv_ptr env);
// The index of the plugin stored under a key of the environment (the core's
// keys too); -1 when there is none.
int TraceTeld_get_plugin_index(MarvoEnv_ptr env, const char* key);

// Shared by the tool's plugins: whether a symbol of the trace being printed
// is shown at all (not the hybrid layer's event symbol, visible under the
// printing options).
bool trace_teld_is_shown_symbol(TracePlugin_ptr self, node_ptr symbol);

// The section masks of the tool's plugins: the transition events and the
// state ports of a step, with or without the defines.
unsigned trace_teld_transition_mask(bool defines);
unsigned trace_teld_state_mask(bool defines);

#endif
