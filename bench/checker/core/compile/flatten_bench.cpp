// Flattening a generated model of 10,000 module instances (100 groups of
// 100 cells, each cell a boolean state variable with its assignments and a
// DEFINE over the group's input): the whole flattening of the parsed
// model, the same tree through the hierarchy flattener, and writing the
// flat model back. Reading the model is outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"

namespace {

// Together with kCells this sets the model size: 100 * 100 = 10000 cells with one state bit each,
// besides the single input go of main.
constexpr int kGroups = 100;
constexpr int kCells = 100;

// The one input go is handed down from main through each group to its cells, so a cell's bit has a
// flat name such as g7.c42.b. The invariant holds by construction, since out is b & go.
std::string model_text() {
  std::string text =
      "MODULE cell(go)\nVAR\n  b : boolean;\nASSIGN\n  init(b) := FALSE;\n  next(b) := b xor go;\n"
      "DEFINE\n  out := b & go;\n\nMODULE group(go)\nVAR\n";
  for (int c = 0; c < kCells; ++c) text.append("  c").append(std::to_string(c)).append(" : cell(go);\n");
  text.append("\nMODULE main\nIVAR\n  go : boolean;\nVAR\n");
  for (int g = 0; g < kGroups; ++g) text.append("  g").append(std::to_string(g)).append(" : group(go);\n");
  text.append("INVARSPEC g0.c0.out -> go\n");
  return text;
}

// The model is written on the first call only, by the initializer of the static; later calls
// return the same path. The process id in the name keeps runs going on at the same time from
// sharing a file.
const std::string& model_file() {
  static const std::string path = [] {
    std::string p = "/tmp/teld_bench_flatten_" + std::to_string(::getpid()) + ".duz";
    std::FILE* f = std::fopen(p.c_str(), "w");
    const std::string text = model_text();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// A fresh environment with the model read; the error stream kept quiet.
struct Session {
  MarvoEnv_ptr env;
  std::FILE* sink;
  std::FILE* held_err;
  std::FILE* held_out;
  // Both streams are redirected before the model is read, so whatever the parser prints through
  // them goes to the sink.
  Session() {
    env = MarvoEnv_create();
    CInit_init(env);
    OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
    unset_batch(opts);
    StreamMgr_ptr streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    sink = std::fopen("/dev/null", "w");
    held_err = StreamMgr_reset_error_stream(streams);
    held_out = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_error_stream(streams, sink);
    StreamMgr_set_output_stream(streams, sink);
    // There is no benchmark state here to report an error to, and no timing would mean anything
    // without a model, so a failed read ends the process.
    if (Parser_ReadDUZFromFile(env, model_file().c_str()) != 0) std::abort();
  }
  // The held streams go back before the environment is shut down, and the sink is closed only
  // after nothing can write to it through the stream manager.
  ~Session() {
    StreamMgr_ptr streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_reset_error_stream(streams);
    StreamMgr_reset_output_stream(streams);
    StreamMgr_set_error_stream(streams, held_err);
    StreamMgr_set_output_stream(streams, held_out);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink);
  }
  SymbTable_ptr st() const { return static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)); }
};

// Flattening fills the environment's symbol table, so every pass starts from a newly read model.
void BM_FlattenModel(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // On the heap so that the delete falls in the paused part; the destructor of a local would run
    // after the timer had resumed.
    auto* session = new Session();
    state.ResumeTiming();
    if (CompileFlatten_flatten_duz(session->env, true) != 0) state.SkipWithError("flattening failed");
    state.PauseTiming();
    // Has to be read before the session, which owns the symbol table, is deleted. Each pass
    // overwrites the value.
    state.counters["variables"] = SymbTable_get_vars_num(session->st());
    delete session;
    state.ResumeTiming();
  }
}

void BM_FlattenInstanceTree(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* session = new Session();
    NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(session->env, ENV_NODE_MGR));
    UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(session->env, ENV_STRING_MGR));
    // The parse tree names modules by nodes, so the top module is looked up as an ATOM node over
    // the interned string, not as plain text.
    node_ptr main_name =
        NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, "main")), Nil);
    // Building the instance tree is left out of the timing; only its flattening below is measured.
    HrcNode_ptr tree = Compile_hrc_from_parse_tree(session->env, nodes, main_name, Parser_get_parsed_tree());
    state.ResumeTiming();
    FlatHierarchy_ptr fh = HrcToFlatHierarchy(session->env, tree, session->st(), nullptr);
    state.PauseTiming();
    // The flat hierarchy and the tree were built over the session's nodes and symbol table, so
    // they are released before it.
    FlatHierarchy_destroy(fh);
    HrcNode_destroy_recur(tree);
    delete session;
    state.ResumeTiming();
  }
}

void BM_WriteFlatModel(benchmark::State& state) {
  // Writing needs only the flattened result, so one session, flattened once before the loop,
  // serves every pass.
  Session session;
  if (CompileFlatten_flatten_duz(session.env, true) != 0) {
    state.SkipWithError("flattening failed");
    return;
  }
  FlatHierarchy_ptr fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(session.env, ENV_FLAT_HIERARCHY));
  // The null entry marks the end of the list of layer names.
  const char* layers[] = {"model", nullptr};
  long bytes = 0;
  for (auto _ : state) {
    // Each pass writes to a new, empty file, so the position after writing is the size of one flat
    // model. Opening and closing the file is part of the time.
    std::FILE* out = std::tmpfile();
    Compile_WriteFlattenModel(session.env, out, session.st(), layers, "MODULE main", fh, false);
    bytes = std::ftell(out);
    std::fclose(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The number of passes is fixed because each one also reads the whole model untimed; left to
// choose, the library could run many more of them to fill its minimum time.
BENCHMARK(BM_FlattenModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FlattenInstanceTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteFlatModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
