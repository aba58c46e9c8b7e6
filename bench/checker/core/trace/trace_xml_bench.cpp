// Writing a 10,000-step trace of 200 integer state variables as an XML
// document and loading it back: throughput in bytes of XML per second, and
// the load's CPU time over the write's, both measured in one run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/node.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/loaders/TraceLoader.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Builds a filled, frozen trace once per benchmark and moves it through a temporary XML file. The
// model owns the trace, the file's path and the environment, and write() replaces the file's
// contents each time it is called. Loading depends on an earlier write: one benchmark writes once
// before its loop, the other before each load. Every loaded trace is compared with the original
// outside the timed part, and a difference turns the result into an error.
constexpr int kXmlSteps = 10000;
constexpr int kXmlVars = 200;

struct XmlModel {
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  TraceMgr_ptr mgr;
  NodeList_ptr lang;
  Trace_ptr trace;
  std::string path;

  XmlModel() {
    env = MarvoEnv_create();
    CInit_init(env);
    auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    mgr = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
    st = SymbTable_create(env);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    lang = NodeList_create();
    std::vector<node_ptr> vars;
    for (int v = 0; v < kXmlVars; ++v) {
      char text[32];
      std::snprintf(text, sizeof text, "v%d", v);
      node_ptr name = SymbTable_get_symbol_from_str(st, text);
      SymbLayer_declare_state_var(layer, name, SymbType_create(env, TAG_INTEGER, Nil));
      vars.push_back(name);
      NodeList_append(lang, name);
    }
    trace = Trace_create(st, "bench", TRACE_TYPE_SIMULATION, lang, true);
    for (int k = 0; k < kXmlSteps; ++k) {
      TraceIter step = k == 0 ? Trace_first_iter(trace) : Trace_append_step(trace);
      for (int v = 0; v < kXmlVars; ++v) {
        // Values run from 0 to 99, so they take one or two digits in the document: step 150 gives
        // v60 the number 210 % 100 = 10.
        Trace_step_put_value(trace, step, vars[v], NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT((k + v) % 100), Nil));
      }
    }
    // Frozen only after the last value is in; from here on the benchmarks just write and compare
    // this trace.
    Trace_freeze(trace);
    char tmpl[] = "/tmp/teld_trace_xml_XXXXXX";
    // mkstemp replaces the X characters in tmpl with the name it chose, so path must be copied
    // after the call. The descriptor is closed at once because write() opens the file again by
    // name.
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    path = tmpl;
  }
  ~XmlModel() {
    std::remove(path.c_str());
    // The trace and the list go before the symbol table they were built over, and the environment
    // goes last.
    Trace_destroy(trace);
    NodeList_destroy(lang);
    SymbTable_destroy(st);
    CInit_end(env);
    MarvoEnv_destroy(env);
  }

  // Writes the document to the model's file; its size in bytes.
  long write() {
    // Mode "w" truncates the file, so repeated calls leave one document and not several in a row.
    std::FILE* out = std::fopen(path.c_str(), "w");
    TraceOpt_ptr opts = TraceOpt_create(static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER)));
    TraceOpt_set_output_stream(opts, out);
    TraceOpt_set_show_defines(opts, false);
    // The plugin is picked by its position in the manager, so a change in that order would change
    // what is written here.
    TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, 4), trace, opts);
    TraceOpt_destroy(opts);
    // The position is read before the close, while the stream is still valid, and it counts bytes
    // still in the buffer.
    const long size = std::ftell(out);
    std::fclose(out);
    return size;
  }
};

void BM_XmlWrite(benchmark::State& state) {
  XmlModel m;
  long bytes = 0;
  for (auto _ : state) bytes = m.write();
  // Each iteration writes the same trace, so the size of the last document stands for all of them.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_XmlLoad(benchmark::State& state) {
  XmlModel m;
  // This write is outside the timed loop; all iterations load the file it leaves.
  const long bytes = m.write();
  bool equal = true;
  for (auto _ : state) {
    TraceXmlLoader_ptr loader = TraceXmlLoader_create(m.path.c_str(), true, true);
    Trace_ptr back = TraceLoader_load_trace(TRACE_LOADER(loader), m.st, m.lang);
    state.PauseTiming();
    // Once false, the flag stays false through later iterations. The null test comes first, so a
    // failed load counts as a difference and never reaches Trace_equals.
    equal = equal && back != nullptr && Trace_equals(m.trace, back);
    if (back != nullptr) Trace_destroy(back);
    TraceXmlLoader_destroy(loader);
    state.ResumeTiming();
  }
  if (!equal) state.SkipWithError("the loaded trace differs from the written one");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}

// Both phases in one run, alternated, each timed in CPU seconds of the
// process: "load/write" is the load's time over the write's.
void BM_XmlLoadOverWrite(benchmark::State& state) {
  XmlModel m;
  double write_s = 0, load_s = 0;
  bool equal = true;
  // Processor time of the whole process, all threads included; time spent waiting for the disk
  // does not count.
  auto cpu = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  for (auto _ : state) {
    const double t0 = cpu();
    // write() closes the file before it returns, so the load that follows sees the complete
    // document.
    m.write();
    const double t1 = cpu();
    TraceXmlLoader_ptr loader = TraceXmlLoader_create(m.path.c_str(), true, true);
    Trace_ptr back = TraceLoader_load_trace(TRACE_LOADER(loader), m.st, m.lang);
    const double t2 = cpu();
    write_s += t1 - t0;
    load_s += t2 - t1;
    state.PauseTiming();
    equal = equal && back != nullptr && Trace_equals(m.trace, back);
    if (back != nullptr) Trace_destroy(back);
    TraceXmlLoader_destroy(loader);
    state.ResumeTiming();
  }
  if (!equal) state.SkipWithError("the loaded trace differs from the written one");
  const auto n = static_cast<double>(state.iterations());
  state.counters["write_s"] = write_s / n;
  state.counters["load_s"] = load_s / n;
  // The ratio of the sums equals the ratio of the averages: 0.2 s of writing and 0.5 s of loading
  // give 2.5. A write time of zero yields 0 instead of a division by zero.
  state.counters["load/write"] = write_s > 0 ? load_s / write_s : 0;
}

BENCHMARK(BM_XmlWrite)->Unit(benchmark::kMillisecond);
// The iteration count is fixed, so the library does not search for one by running the slow load
// again and again.
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XmlLoadOverWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
