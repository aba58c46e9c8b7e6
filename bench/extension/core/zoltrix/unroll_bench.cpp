// The SMT encoder beside z3: a counter of 50 integer variables unrolled 100
// steps. Each variable counts up by its own stride and wraps at 100; the
// problem asks for a value at the last step that the unrolling excludes, so
// it is unsatisfiable. "zolt" times the whole of the encoder's work (the
// translation of every step, the assertions and the check) in a fresh
// encoder; "z3" times z3 on the same problem printed as SMT-LIB, read from
// a file. Both answers are checked; the ratio of the two is the figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "smt/solver_process.h"

namespace {

constexpr int kVars = 50;
constexpr int kSteps = 100;

int stride(int i) { return 1 + i % 3; }

std::string model_text() {
  std::string m = "MODULE main\nVAR\n";
  for (int i = 0; i < kVars; ++i) m += "  c" + std::to_string(i) + " : integer;\n";
  return m;
}

// The value of c_i after the steps, simulated.
int final_value(int i) {
  int v = i;
  for (int t = 0; t < kSteps; ++t) v = v < 100 ? v + stride(i) : 0;
  return v;
}

struct CounterEnv {
  MarvoEnv_ptr env = nullptr;
  BddEnc_ptr enc = nullptr;
  SymbTable_ptr st = nullptr;
  std::string path;
  std::FILE* sink = nullptr;
  std::FILE* held_err = nullptr;
  node_ptr init = Nil, trans = Nil, bad = Nil;

  CounterEnv() {
    env = MarvoEnv_create();
    CInit_init(env);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    sink = std::fopen("/dev/null", "w");
    held_err = StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, sink);
    unset_batch(OptsHandler_get_instance(env));
    char name[] = "/tmp/teld_bench_zolt_XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    const std::string text = model_text();
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    if (Parser_ReadDUZFromFile(env, path.c_str()) != 0 || CompileFlatten_flatten_duz(env, true) != 0) std::abort();
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    std::string i_text = "TRUE", t_text = "TRUE", b_text = "FALSE";
    for (int i = 0; i < kVars; ++i) {
      const std::string c = std::string("c").append(std::to_string(i));
      i_text += " & " + c + " = " + std::to_string(i);
      t_text +=
          " & next(" + c + ") = case " + c + " < 100 : " + c + " + " + std::to_string(stride(i)) + "; TRUE : 0; esac";
      b_text += " | " + c + " != " + std::to_string(final_value(i));
    }
    init = Compile_FlattenSexp(st, Compile_compile_simpwff_from_string(env, st, i_text.c_str()), Nil);
    trans = Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, t_text.c_str()), Nil);
    bad = Compile_FlattenSexp(st, Compile_compile_simpwff_from_string(env, st, b_text.c_str()), Nil);
    if (init == Nil || trans == Nil || bad == Nil) std::abort();
  }
  ~CounterEnv() {
    // The stream manager closes the stream it holds: give it back its own.
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, held_err);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink);
    unlink(path.c_str());
  }

  // The unrolled problem in the encoder, as one term.
  zolt_term unroll(ZoltEnc_ptr z) {
    zolt_env e = ZoltEnc_get_environment(z);
    zolt_term all = zolt_enc_expr_to_term_recur(z, init, 0, false);
    for (int t = 0; t < kSteps; ++t) all = zolt_make_and(e, all, zolt_enc_expr_to_term_recur(z, trans, t, false));
    return zolt_make_and(e, all, zolt_enc_expr_to_term_recur(z, bad, kSteps, false));
  }
};

void BM_zolt(benchmark::State& state) {
  CounterEnv c;
  for (auto _ : state) {
    ZoltEnc_ptr z = ZoltEnc_create(c.enc, true);
    BaseEnc_commit_layer(BASE_ENC(z), "model");
    zolt_assert_formula(ZoltEnc_get_environment(z), c.unroll(z));
    if (ZoltEnc_solve(z) != ZOLT_UNSAT) state.SkipWithError("zolt: not unsat");
    ZoltEnc_destroy(z);
  }
}

void BM_z3(benchmark::State& state) {
  CounterEnv c;
  ZoltEnc_ptr z = ZoltEnc_create(c.enc, true);
  BaseEnc_commit_layer(BASE_ENC(z), "model");
  char* text = zolt_to_smtlib2(ZoltEnc_get_environment(z), c.unroll(z));
  const std::string script = std::string(text) + "\n(check-sat)\n";
  zolt_free(text);
  ZoltEnc_destroy(z);
  for (auto _ : state) {
    if (smt_test::run_solver_text("z3", script).substr(0, 5) != "unsat") state.SkipWithError("z3: not unsat");
  }
}

BENCHMARK(BM_zolt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_z3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
