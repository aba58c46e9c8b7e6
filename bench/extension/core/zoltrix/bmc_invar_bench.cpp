// SMT BMC invariant falsification per bound, incremental against one
// problem per bound, and the solver against z3 on the problems the driver
// dumps. A family of n integer counters (each counts by its own stride and
// wraps at 40) whose invariant c0 <= 42 holds, so every bound 0..K is
// checked and none has a counterexample (each answer is checked). "oneshot"
// and "incremental" time one whole falsification run of the bounds 0..K on
// a fresh encoder (step 1); "zolt_dumps" and "z3_dumps" time the K + 1
// dumped SMT-LIB 2 problems: teld's solver reading each into a fresh
// instance, z3 started once on all of them (one push and pop each, so its
// start-up counts once) and z3 started per problem. The counter
// "ms_per_bound" is the time over the K + 1 bounds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/prob/prop/Prop.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Owned.h"
#include "smt/solver_process.h"

#include "../../../checker/core/model_env_bench.h"

namespace {

constexpr int kStrides = 3;

std::string counters_model(int n) {
  std::string text = "MODULE main\nVAR\n";
  std::string init = "INIT TRUE";
  std::string trans;
  for (int i = 0; i < n; ++i) {
    const std::string c = std::string("c").append(std::to_string(i));
    text.append("  ").append(c).append(" : integer;\n");
    init.append(" & ").append(c).append(" = 0");
    trans.append("TRANS next(").append(c).append(") = (").append(c).append(" < 40 ? ").append(c).append(" + ");
    trans.append(std::to_string(1 + i % kStrides)).append(" : 0)\n");
  }
  return text.append(init).append("\n").append(trans).append("INVARSPEC c0 <= 42\n");
}

struct InvarModel : BenchModelEnv {
  node_ptr invariant = Nil;
  explicit InvarModel(int n) : BenchModelEnv(counters_model(n), TRANS_TYPE_MONOLITHIC, false) {
    invariant = Compile_FlattenSexp(symb_table(), car(car(FlatHierarchy_get_invarspec(fh))), Nil);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  }
  ~InvarModel() { MarvoEnv_remove_value(env, ENV_SEXP_FSM); }
  InvarModel(const InvarModel&) = delete;
  InvarModel& operator=(const InvarModel&) = delete;
  Prop_ptr property() {
    Prop_ptr p = Prop_create_partial(env, invariant, Prop_Invar);
    Prop_set_environment_fsms(env, p);
    return p;
  }
};

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The problems of the bounds 0..K as the one-shot driver dumps them.
std::vector<std::string> dumped_problems(InvarModel& m, int max_k) {
  char dir[] = "/tmp/teld_bench_dumps_XXXXXX";
  if (mkdtemp(dir) == nullptr) std::abort();
  const std::string templ = std::string(dir) + "/b@k";
  teld::Owned<Prop_destroy> p(m.property());
  Zoltrix_bmc_check_invar(m.env, p.get(), max_k, 1, ZOLT_BMC_INVAR_FALSIFICATION, false, true, false, 2, templ.c_str());
  std::vector<std::string> out;
  for (int k = 0; k <= max_k; ++k) {
    const std::string path = std::string(dir) + "/b" + std::to_string(k) + "_bmc_falsification.smtlib2";
    out.push_back(file_text(path));
    unlink(path.c_str());
  }
  rmdir(dir);
  return out;
}

// engine 0 oneshot, 1 incremental, 2 zolt_dumps, 3 z3_dumps (one process),
// 4 z3 per dump.
void run(benchmark::State& state, int engine) {
  const int n = static_cast<int>(state.range(0));
  const int max_k = static_cast<int>(state.range(1));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<InvarModel>(n);
    std::vector<std::string> dumps;
    if (engine >= 2) dumps = dumped_problems(*m, max_k);
    teld::Owned<Prop_destroy> p(m->property());
    teld::Owned<ZoltEnc_destroy> z(engine <= 1 ? zolt_bmc_new_encoder(m->enc) : nullptr);
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    bool open = true;
    if (engine == 0) {
      ZoltBmc_GenSolveInvar_falsification(m->env, z.get(), p.get(), max_k, 1, true, nullptr, 0);
      open = Prop_get_status(p.get()) == Prop_Unchecked;
    } else if (engine == 1) {
      ZoltBmc_SolveInvar_falsification_incremental(m->env, z.get(), p.get(), max_k, 1);
      open = Prop_get_status(p.get()) == Prop_Unchecked;
    } else if (engine == 2) {
      for (const std::string& s : dumps) {
        zolt_config cfg = zolt_create_default_config("QF_LIA");
        zolt_env e = zolt_create_env(cfg);
        zolt_term t = zolt_from_smtlib2(e, s.c_str());
        open = open && !ZOLT_ERROR_TERM(t) && zolt_assert_formula(e, t) == 0 && zolt_solve(e) == ZOLT_UNSAT;
        zolt_destroy_env(e);
        zolt_destroy_config(cfg);
      }
    } else if (engine == 3) {
      std::string script;
      for (const std::string& s : dumps) script.append("(push 1)\n").append(s).append("\n(check-sat)\n(pop 1)\n");
      const std::vector<std::string> lines = smt_test::run_solver_lines("z3", script);
      int unsat = 0;
      for (const std::string& l : lines) unsat += l == "unsat";
      open = unsat == max_k + 1 && lines.size() == static_cast<size_t>(max_k + 1);
    } else {
      for (const std::string& s : dumps) {
        open = open && smt_test::run_solver_text("z3", s + "\n(check-sat)\n").substr(0, 5) == "unsat";
      }
    }
    state.PauseTiming();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!open) state.SkipWithError("a counterexample, or an answer other than unsat, where none exists");
    z.reset();
    p.reset();
    m.reset();
    state.ResumeTiming();
  }
  state.counters["ms_per_bound"] =
      benchmark::Counter(1000.0 * seconds / (max_k + 1), benchmark::Counter::kAvgIterations);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1, 2, 4}) b->Args({n, 20});
  b->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_FalsificationOneShot(benchmark::State& s) { run(s, 0); }
void BM_FalsificationIncremental(benchmark::State& s) { run(s, 1); }
void BM_DumpsZolt(benchmark::State& s) { run(s, 2); }
void BM_DumpsZ3OneProcess(benchmark::State& s) { run(s, 3); }
void BM_DumpsZ3PerProblem(benchmark::State& s) { run(s, 4); }

BENCHMARK(BM_FalsificationOneShot)->Apply(sizes);
BENCHMARK(BM_FalsificationIncremental)->Apply(sizes);
BENCHMARK(BM_DumpsZolt)->Apply(sizes);
BENCHMARK(BM_DumpsZ3OneProcess)->Apply(sizes);
BENCHMARK(BM_DumpsZ3PerProblem)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
