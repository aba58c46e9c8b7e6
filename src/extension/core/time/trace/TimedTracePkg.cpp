// The timed-trace package: its plugins in place of the core's, and the
// reading of a timed trace from an XML file.
#include <cstring>

#include "extension/core/time/trace/TimedTrace_private.h"
#include "kit/Owned.h"

namespace {

// Maps a plugin key to a newly created timed plugin; the infinite-trace layer receives this
// mapping as a callback and does the replacing. A key that none of the tests knows yields the
// compact plugin, so a mistyped key raises no error. Reading a trace goes through an XML loader
// that lives for a single call.
TracePlugin_ptr timed_plugin_for(const char* key) {
  if (std::strcmp(key, "env_trace_explainer_changes_only") == 0) return TimedTraceExplainer_create(true);
  if (std::strcmp(key, "env_trace_explainer") == 0) return TimedTraceExplainer_create(false);
  if (std::strcmp(key, "env_trace_xml_dumper") == 0) return TimedTraceXmlDumper_create(false);
  if (std::strcmp(key, "env_trace_embedded_xml_dumper") == 0) return TimedTraceXmlDumper_create(true);
  if (std::strcmp(key, "env_trace_table_column") == 0) return TimedTraceTable_create(true);
  if (std::strcmp(key, "env_trace_table_row") == 0) return TimedTraceTable_create(false);
  return TimedTraceCompact_create();
}

}  // namespace

void TimedTracePkg_init(MarvoEnv_ptr env) { infinite_trace_replace_plugins(env, timed_plugin_for); }

void TimedTracePkg_quit(MarvoEnv_ptr) {}

Trace_ptr TimedTracePkg_read_trace(MarvoEnv_ptr, SexpFsm_ptr fsm, const char* path, bool halt_on_undefined,
                                   bool halt_on_wrong_section) {
  // The holder destroys the loader on return, also when the load fails and gives null.
  teld::Owned<TimedTraceXmlLoader_destroy> loader(
      TimedTraceXmlLoader_create(path, halt_on_undefined, halt_on_wrong_section));
  return TraceLoader_load_trace(TRACE_LOADER(loader.get()), SexpFsm_get_symb_table(fsm), SexpFsm_get_symbols_list(fsm));
}
