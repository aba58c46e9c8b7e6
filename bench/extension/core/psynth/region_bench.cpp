// Parameter-region searches on a parametric arbiter family: layered
// against non-layered SAT BMC (engine 2), the parametric IC3 engines (0:
// AIG paramic3, 1: SMT), and berkeley-abc's pdr proving the invariant
// under the region the AIG engine found (the model restricted to it): n clients, client i busy every other step
// when its enabling parameter p_i holds, and the property that no two
// clients are busy at once. It fails exactly when two parameters hold, so
// the region is "at most one p_i" and MONOPOS applies. One whole search
// is timed (reading the model and building the encodings are not);
// "cubes" counts the violating cubes the search reported and "sat_calls"
// the solver calls of one search (the enumerator logs a line per call at
// verbose level 1: one untimed search is run so and its log counted).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <cstring>
#include <string>

#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/aig/aig.h"
#include "extension/core/psynth/param.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"

#include "../../../checker/core/model_env_bench.h"

namespace {

// prefix followed by i (built by appending: GCC 12 warns wrongly about
// operator+ on a literal and a temporary).
std::string indexed(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

std::string arbiter_text(int n) {
  std::string text = "MODULE main\nFROZENVAR";
  for (int i = 0; i < n; ++i) text += " p" + std::to_string(i) + " : boolean;";
  text += "\nVAR";
  for (int i = 0; i < n; ++i) text += " b" + std::to_string(i) + " : boolean;";
  text += "\nASSIGN\n";
  for (int i = 0; i < n; ++i) {
    const std::string b = indexed("b", i), p = indexed("p", i);
    text += "  init(" + b + ") := FALSE; next(" + b + ") := " + p + " & !" + b + ";\n";
  }
  text += "LTLSPEC G !(FALSE";
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) text += " | (" + indexed("b", i) + " & " + indexed("b", j) + ")";
  }
  return text + ")\n";
}

struct Arbiter : BenchModelEnv {
  explicit Arbiter(int n) : BenchModelEnv(arbiter_text(n), TRANS_TYPE_MONOLITHIC) {
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    Enc_init_be_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER)), "model");
    node_ptr core = Compile_FlattenSexp(symb_table(), car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
    prop = Prop_create_partial(env, core, Prop_Ltl);
    params = Olist_create();
    auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    for (int i = 0; i < n; ++i) {
      const std::string name = indexed("p", i);
      node_ptr atom = NodeMgr_find_node(nodes, ATOM,
                                        reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name.c_str())), Nil);
      Olist_append(params, NodeMgr_find_node(nodes, DOT, Nil, atom));
    }
  }
  ~Arbiter() {
    if (invar != nullptr) Prop_destroy(invar);
    if (zenc != nullptr) {
      MarvoEnv_remove_value(env, ENV_ZOLT_ENCODER);
      ZoltEnc_destroy(zenc);
    }
    if (aig_started) Aig_quit(env);
    Olist_destroy(params);
    Prop_destroy(prop);
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
  // The IC3 engines prove invariants: the LTL property's G body, and the
  // encodings they read (AIG package options, the SMT encoder).
  void prepare_ic3() {
    if (invar != nullptr) return;
    Aig_init(env);
    aig_started = true;
    zenc = ZoltEnc_create(enc, true);
    BaseEnc_commit_layer(BASE_ENC(zenc), "model");
    MarvoEnv_set_value(env, ENV_ZOLT_ENCODER, zenc);
    invar = Prop_create_partial(env, car(Prop_get_expr(prop)), Prop_Invar);
  }
  Prop_ptr prop = nullptr;
  Olist_ptr params = nullptr;
  Prop_ptr invar = nullptr;
  ZoltEnc_ptr zenc = nullptr;
  bool aig_started = false;
};

// The solver calls of one search, counted in its verbose log (the output
// stream's region lines go to the same scratch file).
int sat_calls(Arbiter& model, const ParamConfig& config) {
  OptsHandler_ptr opts = OptsHandler_get_instance(model.env);
  OStream_ptr log = Logger_get_ostream(MarvoEnv_get_logger(model.env));
  OStream_ptr out = StreamMgr_get_output_ostream(MarvoEnv_get_stream_mgr(model.env));
  std::FILE* scratch = std::tmpfile();
  if (scratch == nullptr) return -1;
  std::FILE* held_log = OStream_reset_stream(log);
  OStream_set_stream(log, scratch);
  std::FILE* held_out = OStream_reset_stream(out);
  OStream_set_stream(out, scratch);
  set_bmc_pb_length(opts, 3);
  set_verbose_level(opts, 1);
  Param_compute_region(model.env, model.prop, model.params, config);
  set_verbose_level(opts, 0);
  OStream_reset_stream(out);
  OStream_set_stream(out, held_out);
  OStream_reset_stream(log);
  OStream_set_stream(log, held_log);
  std::rewind(scratch);
  int calls = 0;
  char line[512];
  while (std::fgets(line, sizeof line, scratch) != nullptr) {
    if (std::strstr(line, "Generating problem with bound") != nullptr) ++calls;
  }
  std::fclose(scratch);
  return calls;
}

void run_search(benchmark::State& state, bool layering) {
  const int n = static_cast<int>(state.range(0));
  Arbiter model(n);
  set_bmc_pb_length(OptsHandler_get_instance(model.env), 3);
  int cubes = 0;
  ParamConfig config;
  Param_init_config(&config);
  config.engine = 2;
  config.complete = true;
  config.monotonicity = 1;
  config.layering = layering;
  config.region_cb = [](Olist_ptr, void* data) {
    ++*static_cast<int*>(data);
    return true;
  };
  config.user_data = &cubes;
  for (auto _ : state) {
    cubes = 0;
    set_bmc_pb_length(OptsHandler_get_instance(model.env), 3);
    node_ptr region = Param_compute_region(model.env, model.prop, model.params, config);
    if (region == Nil) state.SkipWithError("no region");
    benchmark::DoNotOptimize(region);
  }
  state.counters["cubes"] = cubes;
  state.counters["sat_calls"] = sat_calls(model, config);
}

void run_ic3(benchmark::State& state, int engine) {
  Arbiter model(static_cast<int>(state.range(0)));
  model.prepare_ic3();
  ParamConfig config;
  Param_init_config(&config);
  config.engine = engine;
  for (auto _ : state) {
    node_ptr region = Param_compute_region(model.env, model.invar, model.params, config);
    if (region == Nil) state.SkipWithError("no region");
    benchmark::DoNotOptimize(region);
  }
}

// pdr on the AIGER model of "region -> invariant" (the parameters are
// frozen, so this is the model restricted to the region), the region being
// the one the AIG engine found; wall time of the whole abc run.
void run_abc_pdr(benchmark::State& state) {
  Arbiter model(static_cast<int>(state.range(0)));
  model.prepare_ic3();
  ParamConfig config;
  Param_init_config(&config);
  node_ptr region = Param_compute_region(model.env, model.invar, model.params, config);
  if (region == Nil) {
    state.SkipWithError("no region");
    return;
  }
  ExprMgr_ptr exprs = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(model.env, ENV_EXPR_MANAGER));
  Prop_ptr restricted =
      Prop_create_partial(model.env, ExprMgr_implies(exprs, region, Prop_get_expr(model.invar)), Prop_Invar);
  teld::Owned<Prop_destroy> held(restricted);
  teld::Owned<BoolSexpFsm_destroy> bool_fsm(
      BoolSexpFsm_create_from_scalar_fsm(model.sexp, model.enc, SymbTable_get_layer(model.symb_table(), "model")));
  teld::Owned<Duz2Aig_destroy> translator(Duz2Aig_create(model.enc, bool_fsm.get()));
  Duz2Aig_set_property(translator.get(), restricted);
  char path[] = "/tmp/teld_psynth_pdr_XXXXXX.aig";
  const int fd = mkstemps(path, 4);
  if (fd < 0) {
    state.SkipWithError("no scratch file");
    return;
  }
  std::FILE* f = fdopen(fd, "wb");
  Duz2Aig_dump(translator.get(), f, true);
  std::fclose(f);
  // The parameters start free, not at 0: "undc" makes their starts inputs.
  const std::string command = std::string("berkeley-abc -c 'read ") + path + "; logic; undc; strash; zero; pdr' 2>&1";
  std::string verdict;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* p = popen(command.c_str(), "r");
    verdict.clear();
    char line[512];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) verdict += line;
    if (p != nullptr) pclose(p);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::remove(path);
  if (verdict.find("Property proved") == std::string::npos) state.SkipWithError("pdr did not prove the region");
}

// Engines 2 to 5 on the LTL property, not layered, MONOPOS, bound 3: SAT
// and SMT BMC, each without and with the IC3 completeness proof.
void run_engine(benchmark::State& state, int engine) {
  Arbiter model(static_cast<int>(state.range(0)));
  model.prepare_ic3();
  OptsHandler_ptr opts = OptsHandler_get_instance(model.env);
  ParamConfig config;
  Param_init_config(&config);
  config.engine = engine;
  config.complete = true;
  config.monotonicity = 1;
  for (auto _ : state) {
    set_bmc_pb_length(opts, 3);
    node_ptr region = Param_compute_region(model.env, model.prop, model.params, config);
    if (region == Nil) state.SkipWithError("no region");
    benchmark::DoNotOptimize(region);
  }
}

void BM_Layered(benchmark::State& state) { run_search(state, true); }
void BM_NotLayered(benchmark::State& state) { run_search(state, false); }

BENCHMARK(BM_Layered)->DenseRange(4, 16, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotLayered)->DenseRange(4, 16, 4)->Unit(benchmark::kMillisecond);
void BM_Engine2(benchmark::State& state) { run_engine(state, 2); }
void BM_Engine3(benchmark::State& state) { run_engine(state, 3); }
void BM_Engine4(benchmark::State& state) { run_engine(state, 4); }
void BM_Engine5(benchmark::State& state) { run_engine(state, 5); }
BENCHMARK(BM_Engine2)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine3)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine4)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine5)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
void BM_Ic3Aig(benchmark::State& state) { run_ic3(state, 0); }
void BM_Ic3Smt(benchmark::State& state) { run_ic3(state, 1); }
void BM_AbcPdr(benchmark::State& state) { run_abc_pdr(state); }
// n = 16 takes minutes with either IC3 engine (the region has 120 clauses,
// each found by its own proof): the IC3 rows stop at 12.
BENCHMARK(BM_Ic3Aig)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ic3Smt)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbcPdr)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
