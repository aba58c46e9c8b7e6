// The abstraction engines on a family of counter models: x counts modulo
// n + 1 and a boolean b flags the wrap, abstracted by the predicates x = 0,
// x < n / 2 and x = n with b mirrored. Each engine makes the abstraction of
// the same model in the same run: the SMT engine's enumeration (the
// reference), the hybrid engine monolithic and partitioned with
// backjumping, the structural engine and the BDD engine. Counters: CPU
// milliseconds of each engine, its ratio to the enumeration, and how many
// engines gave another abstract machine than the enumeration.
//
//   bench/extension/core/abstraction/run.sh [bench-binary]

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../../smt/theory/clause_problem_bench.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/compileString.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/abstraction/AbstractionMgr.h"
#include "extension/core/zoltrix/tavox.h"

namespace {

// Generates a counter model as text, builds its machines in a silenced environment, and has a list
// of engines abstract it one after the other through a single manager. The engines share the
// concrete machines, the predicates and the abstract environment, so each result must be read and
// then unmade before the next engine runs. The first result obtained in an iteration is held as
// the reference, and later ones are compared with it by handle. Times are added up per engine and
// reported as ratios to the first in the list.
std::string counter_model(int n) {
  const std::string top = std::to_string(n);
  // For n = 15, x ranges over 0..15 and steps by (x + 1) mod 16, and b is true in the state after
  // x = 15.
  return "MODULE main\nVAR x : 0.." + top + "; b : boolean;\nINIT x = 0 & !b\nTRANS next(x) = (x + 1) mod " +
         std::to_string(n + 1) + " & next(b) = (x = " + top + ")\n";
}

// An environment with the model built down to its scalar and BDD machines.
struct Model {
  MarvoEnv_ptr env = MarvoEnv_create();
  std::FILE* sink = std::fopen("/dev/null", "w");
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr bdd = nullptr;
  bool ok = false;

  explicit Model(const std::string& text) {
    CInit_init(env);
    Tavox_Init(env);
    // Both streams go to the sink so that messages of the parser and the engines stay out of the
    // benchmark's report.
    StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), sink);
    StreamMgr_set_error_stream(MarvoEnv_get_stream_mgr(env), sink);
    char path[] = "/tmp/teld_abstraction_bench_XXXXXX";
    const int fd = mkstemp(path);
    // Leaving here keeps ok false. The object is still fully constructed, so its destructor runs
    // and takes the environment down.
    if (fd < 0) return;
    close(fd);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream(path) << text;
    ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      // A plain return is not an error to the protecting call, so a failed parse shows only in the
      // machines staying null, which is why ok is tested against them below.
      if (Parser_ReadDUZFromFile(env, path) != 0 || CompileFlatten_flatten_duz(env, true) != 0) return;
      Compile_encode_variables(env, nullptr, false);
      Compile_create_flat_model(env);
      sexp = MarvoEnv_get_sexp_fsm(env);
      auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
      bdd = FsmBuilder_create_bdd_fsm(builder, MarvoEnv_get_bdd_enc(env), sexp, TRANS_TYPE_MONOLITHIC);
    });
    ok = ok && sexp != nullptr && bdd != nullptr;
    std::remove(path);
  }
  ~Model() {
    // Only the BDD machine was created by this struct; the scalar one was fetched from the
    // environment and is not destroyed here.
    if (bdd != nullptr) BddFsm_destroy(bdd);
    StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env));
    StreamMgr_reset_error_stream(MarvoEnv_get_stream_mgr(env));
    Tavox_Quit(env);
    CInit_end(env);
    MarvoEnv_destroy(env);
    // Closed last, after the streams have been reset and the environment that used it is gone.
    std::fclose(sink);
  }
  // Parses and flattens a formula over the model's symbols; the result is Nil if the parse raises
  // an error.
  node_ptr expr(const std::string& text) {
    node_ptr e = Nil;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      e = Compile_compile_nextwff_from_string(env, MarvoEnv_get_symb_table(env), text.c_str());
      e = Compile_FlattenSexp(MarvoEnv_get_symb_table(env), e, Nil);
    });
    return e;
  }
};

struct Engine {
  const char* name;
  AbstractionOpts opts;
};

// Each entry starts as a copy of an earlier one, so the choice of QE_ZOLT_ALLSMT carries over to
// all of them. The enumeration must stay first, because the ratios divide by entry 0.
std::vector<Engine> engines() {
  AbstractionOpts zolt = Abstraction_get_default();
  zolt.zolt.engine = QE_ZOLT_ALLSMT;
  AbstractionOpts hybrid = zolt;
  hybrid.engine = ABSTRACTION_ENGINE_HYBRID;
  AbstractionOpts partitioned = hybrid;
  partitioned.hybrid.partitioning = true;
  partitioned.hybrid.backjumping = true;
  AbstractionOpts structural = zolt;
  structural.engine = ABSTRACTION_ENGINE_STRUCTURAL;
  AbstractionOpts bdd = zolt;
  bdd.engine = ABSTRACTION_ENGINE_BDD;
  return {{"zolt", zolt}, {"hybrid", hybrid}, {"bddarray", partitioned}, {"structural", structural}, {"bdd", bdd}};
}

void BM_Abstraction(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  Model model(counter_model(n));
  if (!model.ok) {
    st.SkipWithError("the model did not build");
    return;
  }
  AbstractionMgr_ptr m = AbstractionMgr_create(model.env);
  // The division is on integers: n = 15 gives x = 0, x < 7 and x = 15.
  for (const std::string& p : {std::string("x = 0"), "x < " + std::to_string(n / 2), "x = " + std::to_string(n)}) {
    AbstractionMgr_add_predicate(m, model.expr(p));
  }
  AbstractionMgr_add_mirror(m, model.expr("b"));
  AbstractionMgr_set_output_mask(m, 1);
  MarvoEnv_ptr a = AbstractionMgr_get_abstract_environment(m);
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(a);
  const std::vector<Engine> list = engines();
  std::vector<double> ms(list.size(), 0.0);
  int differed = 0;
  int failed = 0;
  for (auto _ : st) {
    bdd_handle ref_init = nullptr, ref_trans = nullptr;
    for (std::size_t k = 0; k < list.size(); ++k) {
      // The mask is a setting of the shared manager, so it is set anew for each engine; otherwise
      // the previous engine's value would remain.
      AbstractionMgr_set_input_mask(m, list[k].opts.engine == ABSTRACTION_ENGINE_BDD ? 1 : 2);
      const double t0 = theory_bench::thread_cpu_seconds();
      const bool made = ErrorMgr_protect(MarvoEnv_get_error_mgr(model.env),
                                         [&] { AbstractionMgr_make_from_fsm(m, model.sexp, model.bdd, list[k].opts); });
      ms[k] += (theory_bench::thread_cpu_seconds() - t0) * 1e3;
      if (!made) {
        ++failed;
        // Nothing was made, so both the comparison and the unmake are skipped for this engine.
        continue;
      }
      auto fsm = static_cast<BddFsm_ptr>(MarvoEnv_get_value(a, ENV_BDD_FSM));
      bdd_handle init = BddFsm_get_init(fsm);
      bdd_handle trans = BddFsm_get_monolithic_trans_bdd(fsm);
      // The reference comes from the first engine that succeeds, which is the enumeration unless
      // that one failed. Its handles are kept until the end of the iteration.
      if (ref_init == nullptr) {
        ref_init = init;
        ref_trans = trans;
      } else {
        // BDDs are canonical within one manager, so equal handles mean equal functions. An engine
        // adds at most 1, even if both its initial states and its transitions differ.
        differed += init != ref_init || trans != ref_trans;
        bdd_free(dd, init);
        bdd_free(dd, trans);
      }
      // Runs only after a successful make, and clears the way for the next engine to build in the
      // same abstract environment.
      AbstractionMgr_unmake(m);
    }
    // Still null if every engine failed, and then there is nothing to free.
    if (ref_init != nullptr) {
      bdd_free(dd, ref_init);
      bdd_free(dd, ref_trans);
    }
  }
  AbstractionMgr_destroy(m);
  for (std::size_t k = 0; k < list.size(); ++k) {
    st.counters[std::string(list[k].name) + "_ms"] = ms[k];
    // 10 ms against 40 ms for the enumeration gives 0.25. The ratio is left out when the
    // enumeration has no measured time.
    if (k > 0 && ms[0] > 0) st.counters[std::string(list[k].name) + "/zolt"] = ms[k] / ms[0];
  }
  st.counters["differed"] = differed;
  st.counters["failed"] = failed;
}

// Each n is one below a power of two, so x has 16 to 4096 values. The millisecond counters are
// sums over iterations, and with a single iteration they are the time of one abstraction.
BENCHMARK(BM_Abstraction)
    ->ArgName("n")
    ->Arg(15)
    ->Arg(63)
    ->Arg(255)
    ->Arg(1023)
    ->Arg(4095)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
