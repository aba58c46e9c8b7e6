// The trace package's start-up and shutdown and its default plugin.
#include "checker/core/trace/TracePkg.h"

#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/loaders/TraceLoader.h"
#include "checker/core/trace/plugins/TraceXmlDumper.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Owned.h"

namespace {

// The environment keys of the built-in plugins, in registration order.
const char* const kTracePluginKeys[] = {"env_trace_explainer_changes_only",
                                        "env_trace_explainer",
                                        "env_trace_table_column",
                                        "env_trace_table_row",
                                        "env_trace_xml_dumper",
                                        "env_trace_compact",
                                        "env_trace_embedded_xml_dumper",
                                        "etraceemptyindex"};

}  // namespace

// The plugin array and kTracePluginKeys are parallel: entry i of one is filed under entry i of the
// other. A plugin added, removed or moved here needs the same change in the key table, since the
// loop runs over the plugin array's size and indexes the keys with it.
void TraceMgr_init_plugins(TraceMgr_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  const TracePlugin_ptr plugins[] = {TraceExplainer_create(true),           TraceExplainer_create(false),
                                     TraceTable_create(TRACE_TABLE_COLUMN), TraceTable_create(TRACE_TABLE_ROW),
                                     TraceXmlDumper_create(false),          TraceCompact_create(),
                                     TraceXmlDumper_create(true),           TraceEmpty_create()};
  for (std::size_t i = 0; i < sizeof plugins / sizeof plugins[0]; ++i) {
    const int index = TraceMgr_register_plugin(self, plugins[i]);
    // The stored value is the index plus one, so index 0 becomes 1 and cannot be mistaken for a
    // null pointer; a reader has to subtract one. Replacing is needed because TracePkg_init may
    // run again on an environment that still holds the keys of an earlier manager.
    MarvoEnv_set_or_replace_value(env, kTracePluginKeys[i],
                                  reinterpret_cast<void*>(static_cast<std::intptr_t>(index + 1)));
  }
  // Taken after the loop, so that the size covers all the plugins registered above and none that
  // are added later.
  TraceMgr_set_internal_plugin_size(self, TraceMgr_get_plugin_size(self));
}

void TraceMgr_quit_plugins(TraceMgr_ptr self) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  for (const char* key : kTracePluginKeys) {
    if (MarvoEnv_has_value(env, key)) MarvoEnv_remove_value(env, key);
  }
}

void TracePkg_init(MarvoEnv_ptr env) {
  // The old manager leaves the environment before it is destroyed, so the environment does not
  // hold a dangling pointer in between.
  if (MarvoEnv_has_value(env, ENV_TRACE_MGR)) {
    auto old = static_cast<TraceMgr_ptr>(MarvoEnv_remove_value(env, ENV_TRACE_MGR));
    if (old != nullptr) TraceMgr_destroy(old);
  }
  TraceMgr_ptr self = TraceMgr_create(env);
  MarvoEnv_set_value(env, ENV_TRACE_MGR, self);
  TraceMgr_init_plugins(self);
  TraceMgr_register_evaluator(self, BaseEvaluator_create());
}

void TracePkg_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, ENV_TRACE_MGR)) return;
  auto self = static_cast<TraceMgr_ptr>(MarvoEnv_remove_value(env, ENV_TRACE_MGR));
  if (self == nullptr) return;
  // The keys go first because TraceMgr_quit_plugins finds the environment through the manager,
  // which must still be alive.
  TraceMgr_quit_plugins(self);
  TraceMgr_destroy(self);
}

bool TracePkg_set_default_trace_plugin(TraceMgr_ptr self, int index) {
  auto streams = MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(self));
  std::FILE* err = StreamMgr_get_error_stream(streams);
  if (index < 0) {
    std::fprintf(err, "Error: Not a proper plugin to show a trace \n");
    return false;
  }
  // Valid indices run from 0 to size - 1: with eight plugins registered, 7 is accepted and 8 is
  // refused. A refused index leaves the current default as it was.
  if (index >= TraceMgr_get_plugin_size(self)) {
    std::fprintf(err, "Error: Plugin %d is not currently available\n", index);
    return false;
  }
  TraceMgr_set_default_plugin(self, index);
  return true;
}

int TracePkg_get_default_trace_plugin(TraceMgr_ptr self) { return TraceMgr_get_default_plugin(self); }

Trace_ptr TracePkg_read_trace(MarvoEnv_ptr, SexpFsm_ptr fsm, const char* path, bool halt_on_undefined,
                              bool halt_on_wrong_section) {
  // The guard destroys the loader on return, whether or not a trace was loaded.
  teld::Owned<TraceXmlLoader_destroy> loader(TraceXmlLoader_create(path, halt_on_undefined, halt_on_wrong_section));
  return TraceLoader_load_trace(TRACE_LOADER(loader.get()), SexpFsm_get_symb_table(fsm), SexpFsm_get_symbols_list(fsm));
}
