// Minimal cut sets of two families of fault models, by the combined road
// (cut sets up to the bound as a region of fault-disabling parameters,
// then BDD LTL checks for what is left) and by the BDD road alone, timed in
// one run. "voting": n failures of which any 2 make the event (C(n, 2)
// cut sets of two). "chain": n components in stages of three, a stage lost
// when its three fail, the event when a stage is lost (n / 3 cut sets of
// three). Failures stay once they happen. No packaged tool computes cut
// sets, so the figure is the ratio of the two roads; both answers are
// checked against the number of cut sets each family has.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saCutSets.h"

namespace {

bool failure_name(MarvoEnv_ptr, const char* name) { return name[0] == 'f'; }

// "f" and the number i, by appending (which GCC 12 does not misreport as
// an overlapping copy).
std::string failure(int i) { return std::string("f").append(std::to_string(i)); }

// The model: n permanent failures and the event as an LTLSPEC.
std::string model_text(bool voting, int n) {
  std::string m("MODULE main\nVAR\n");
  for (int i = 0; i < n; ++i) m.append("  ").append(failure(i)).append(" : boolean;\n");
  m.append("ASSIGN\n");
  for (int i = 0; i < n; ++i) {
    const std::string f = failure(i);
    m.append("  init(").append(f).append(") := FALSE; next(").append(f).append(") := ").append(f);
    m.append(" ? TRUE : {TRUE, FALSE};\n");
  }
  std::string event;
  if (voting) {
    // Two of n: some failure together with a later one.
    for (int i = 0; i + 1 < n; ++i) {
      if (!event.empty()) event.append(" | ");
      event.append("(").append(failure(i)).append(" & (");
      for (int j = i + 1; j < n; ++j) event.append(j > i + 1 ? " | " : "").append(failure(j));
      event.append("))");
    }
  } else {
    for (int s = 0; s + 2 < n; s += 3) {
      if (!event.empty()) event.append(" | ");
      event.append("(").append(failure(s)).append(" & ").append(failure(s + 1)).append(" & ");
      event.append(failure(s + 2)).append(")");
    }
  }
  return m.append("LTLSPEC F (").append(event).append(")\n");
}

struct FaultModel {
  MarvoEnv_ptr env = nullptr;
  SymbTable_ptr st = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;
  node_ptr event = Nil;
  std::FILE* sink = nullptr;
  std::FILE* held_out = nullptr;

  FaultModel(bool voting, int n) {
    env = MarvoEnv_create();
    CInit_init(env);
    KESP_init(env);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    // The progress marks go nowhere.
    sink = std::fopen("/dev/null", "w");
    held_out = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, sink);
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    unset_batch(opts);
    set_bmc_pb_length(opts, 4);
    char name[] = "/tmp/teld_bench_cutsets_XXXXXX";
    const int fd = mkstemp(name);
    const std::string text = model_text(voting, n);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    if (Parser_ReadDUZFromFile(env, name) != 0 || CompileFlatten_flatten_duz(env, true) != 0) std::abort();
    unlink(name);
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    st = MarvoEnv_get_symb_table(env);
    FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
    FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
    fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    event = Compile_FlattenSexp(st, car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
  }
  ~FaultModel() {
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    BddFsm_destroy(fsm);
    SexpFsm_destroy(sexp);
    KESP_quit(env);
    StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env));
    StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), held_out);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink);
  }

  // The combined road on a proxy over copies of the hierarchy and table.
  node_ptr combined() {
    SymbTable_ptr copy = SymbTable_copy(st, nullptr);
    FlatHierarchy_ptr fh = FlatHierarchy_copy(MarvoEnv_get_flat_hierarchy(env));
    FlatHierarchy_set_symb_table(fh, copy);
    ReqanProxy_ptr proxy = ReqanProxy_create(env, fh, REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_LTL, false, false);
    node_ptr r = ComputeFaultsDeps_DBMC_BDD(env, event, 0, st, failure_name, proxy);
    ReqanProxy_destroy(proxy);
    SymbTable_destroy(copy);
    return r;
  }
  node_ptr bdd() { return ComputeFaultsDeps_DBDD(env, event, st, failure_name, false); }
};

int disjuncts(node_ptr f) {
  if (f == Nil || node_get_type(f) == FALSE) return 0;
  if (node_get_type(f) == OR) return disjuncts(car(f)) + disjuncts(cdr(f));
  return 1;
}

void run(benchmark::State& state, bool voting, bool combined) {
  const int n = static_cast<int>(state.range(0));
  FaultModel model(voting, n);
  const int expected = voting ? n * (n - 1) / 2 : n / 3;
  int found = 0;
  for (auto _ : state) {
    node_ptr r = combined ? model.combined() : model.bdd();
    found = disjuncts(r);
  }
  if (found != expected) state.SkipWithError("wrong number of minimal cut sets");
  state.counters["cut_sets"] = found;
}

void BM_VotingCombined(benchmark::State& state) { run(state, true, true); }
void BM_VotingBdd(benchmark::State& state) { run(state, true, false); }
void BM_ChainCombined(benchmark::State& state) { run(state, false, true); }
void BM_ChainBdd(benchmark::State& state) { run(state, false, false); }

}  // namespace

// Past these sizes one road takes minutes (see RESULTS.md).
BENCHMARK(BM_VotingCombined)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VotingBdd)->DenseRange(4, 12, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainCombined)->DenseRange(6, 12, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainBdd)->DenseRange(6, 12, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
