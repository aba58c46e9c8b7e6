// The infinite-trace package: its plugins in place of the core's, and the
// reading of an infinite trace from an XML file.
#include <cstdint>
#include <cstring>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/time/infinite_trace/InfiniteTrace_private.h"
#include "kit/Owned.h"

namespace {

// The environment keys of the core plugins that have an infinite variant.
const char* const kReplacedPluginKeys[] = {
    "env_trace_explainer_changes_only", "env_trace_explainer", "env_trace_xml_dumper", "env_trace_embedded_xml_dumper",
    "env_trace_table_column",           "env_trace_table_row", "env_trace_compact"};

// Each flag follows from the key, for example true for changes_only and for column. The last
// return takes whatever key is left, so a key added to kReplacedPluginKeys needs its own test
// above it.
TracePlugin_ptr infinite_plugin_for(const char* key) {
  if (std::strcmp(key, "env_trace_explainer_changes_only") == 0) return InfiniteTraceExplainer_create(true);
  if (std::strcmp(key, "env_trace_explainer") == 0) return InfiniteTraceExplainer_create(false);
  if (std::strcmp(key, "env_trace_xml_dumper") == 0) return InfiniteTraceXmlDumper_create(false);
  if (std::strcmp(key, "env_trace_embedded_xml_dumper") == 0) return InfiniteTraceXmlDumper_create(true);
  if (std::strcmp(key, "env_trace_table_column") == 0) return InfiniteTraceTable_create(true);
  if (std::strcmp(key, "env_trace_table_row") == 0) return InfiniteTraceTable_create(false);
  return InfiniteTraceCompact_create();
}

}  // namespace

void infinite_trace_replace_plugins(MarvoEnv_ptr env, TracePlugin_ptr (*make)(const char* key)) {
  auto mgr = MarvoEnv_get_trace_mgr(env);
  for (const char* key : kReplacedPluginKeys) {
    if (!MarvoEnv_has_value(env, key)) continue;
    // The key holds one more than the plugin's index.
    const int index = static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, key))) - 1;
    // A stored 3 means index 2; a stored 0 gives -1 and is skipped, as is an index past the
    // manager's plugins.
    if (index < 0 || index >= TraceMgr_get_plugin_size(mgr)) continue;
    TracePlugin_ptr old = TraceMgr_get_plugin_at_index(mgr, index);
    // The new plugin takes the same index, so the environment's key stays valid. The old one is
    // destroyed only once the manager no longer holds it.
    TraceMgr_set_plugin_at_index(mgr, index, make(key));
    if (old != nullptr) TracePlugin_destroy(old);
  }
}

// The core plugins must be registered under their keys before this runs, since keys without a
// value are passed over.
void InfiniteTracePkg_init(MarvoEnv_ptr env) { infinite_trace_replace_plugins(env, infinite_plugin_for); }

// Nothing is put back: the core plugins were destroyed when they were replaced.
void InfiniteTracePkg_quit(MarvoEnv_ptr) {}

Trace_ptr InfiniteTracePkg_read_trace(MarvoEnv_ptr, SexpFsm_ptr fsm, const char* path, bool halt_on_undefined,
                                      bool halt_on_wrong_section) {
  // The loader lives only for this call and is destroyed on every way out; the trace it returns
  // goes to the caller.
  teld::Owned<InfiniteTraceXmlLoader_destroy> loader(
      InfiniteTraceXmlLoader_create(path, halt_on_undefined, halt_on_wrong_section));
  return TraceLoader_load_trace(TRACE_LOADER(loader.get()), SexpFsm_get_symb_table(fsm), SexpFsm_get_symbols_list(fsm));
}
