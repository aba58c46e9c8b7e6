// Fuzz target: the XML trace loader over a small model (x integer, y
// boolean, input i). A document it accepts is a frozen trace that the XML
// plugin can print again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/loaders/TraceLoader.h"
#include "fuzz_env.h"

// Each input gets its own symbol table, layer and symbol list, against which the loader reads the
// file written from the input. A trace that results must be frozen and must print with status 0,
// or the process aborts. The trace is destroyed before the list and table it was loaded with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const char* path = core.write_file(data, size);
  if (path == nullptr) return 0;
  SymbTable_ptr st = SymbTable_create(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  NodeList_ptr lang = NodeList_create();
  node_ptr x = SymbTable_get_symbol_from_str(st, "x"), y = SymbTable_get_symbol_from_str(st, "y"),
           i = SymbTable_get_symbol_from_str(st, "i");
  SymbLayer_declare_state_var(layer, x, SymbType_create(env, TAG_INTEGER, Nil));
  SymbLayer_declare_state_var(layer, y, SymbType_create(env, TAG_BOOLEAN, Nil));
  SymbLayer_declare_input_var(layer, i, SymbType_create(env, TAG_BOOLEAN, Nil));
  for (node_ptr s : {x, y, i}) NodeList_append(lang, s);
  // The input's length sets both flags, so a given input repeats its run: 6 bytes turn on both, 4
  // only the first, 9 only the second, 7 neither.
  TraceXmlLoader_ptr loader = TraceXmlLoader_create(path, size % 2 == 0, size % 3 == 0);
  // Stays null if the load ends before the assignment, so the test below skips the checks.
  Trace_ptr trace = nullptr;
  core.protect([&] { trace = TraceLoader_load_trace(TRACE_LOADER(loader), st, lang); });
  TraceXmlLoader_destroy(loader);
  if (trace != nullptr) {
    if (!Trace_is_frozen(trace)) std::abort();
    auto mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
    TraceOpt_ptr opts = TraceOpt_create(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)));
    if (TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, 4), trace, opts) != 0) std::abort();
    TraceOpt_destroy(opts);
    Trace_destroy(trace);
  }
  NodeList_destroy(lang);
  SymbTable_destroy(st);
  return 0;
}
