// Incremental SMT SBMC per bound, beside SAT incremental SBMC and z3, on
// two families whose properties hold (so every bound up to K is checked
// and none has a counterexample): the mutual-exclusion family of the
// model-checking benchmarks (n processes, G F s0 = critical under the
// justice constraints) and a family of n integer counters (each counts by
// its own stride and wraps at 40; G (c0 = 5 -> O c0 = 0)), whose SAT twin
// declares the counters as ranges 0..42. "zolt" and "sat" time one whole
// incremental check of the bounds 0..K; "zolt_scratch" and "z3" time, for
// every bound k, the problem the driver solves at bound k (the permanent
// constraints of steps 0..k and the k-dependent ones), printed once as
// SMT-LIB 2: teld's solver reading the script in a fresh instance, and z3
// started on it. Every answer is checked; the counter
// "ms_per_bound" is the time over the K + 1 bounds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauInc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"
#include "smt/solver_process.h"

#include "../../../checker/core/mc/mutex_model.h"
#include "../../../checker/core/model_env_bench.h"

namespace {

constexpr int kStrides = 3;

// n counters; ranges 0..42 for the SAT twin, integers otherwise. Built by
// appending: GCC's Release build warns on the temporaries of a chain of +.
std::string counters_model(int n, bool ranges) {
  std::string vars = "MODULE main\nVAR\n";
  std::string init = "INIT TRUE";
  std::string trans;
  for (int i = 0; i < n; ++i) {
    const std::string c = std::string("c").append(std::to_string(i));
    vars.append("  ").append(c).append(ranges ? " : 0..42;\n" : " : integer;\n");
    init.append(" & ").append(c).append(" = 0");
    trans.append("TRANS next(").append(c).append(") = (").append(c).append(" < 40 ? ").append(c).append(" + ");
    trans.append(std::to_string(1 + i % kStrides)).append(" : 0)\n");
  }
  return vars.append(init).append("\n").append(trans).append("LTLSPEC G (c0 = 5 -> O c0 = 0)\n");
}

// The model of a family member, its LTL property, and the machines both
// engines need: the scalar machine for the SMT encoder, the boolean and BE
// machines of the SAT engine when the model is finite.
struct SbmcModel : BenchModelEnv {
  node_ptr ltl = Nil;
  bool sat = false;

  SbmcModel(const std::string& text, bool finite) : BenchModelEnv(text, TRANS_TYPE_MONOLITHIC, finite), sat(finite) {
    ltl = Compile_FlattenSexp(symb_table(), car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    if (!sat) return;
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_BOOL_FSM,
                       FsmBuilder_create_boolean_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh), enc, nullptr));
    Bmc_Pkg_bmc_setup(env, true);
  }
  ~SbmcModel() {
    if (sat) {
      Bmc_Quit(env);
      BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
      MarvoEnv_remove_value(env, ENV_BDD_FSM);
    }
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
  }
  SbmcModel(const SbmcModel&) = delete;
  SbmcModel& operator=(const SbmcModel&) = delete;

  Prop_ptr property() {
    Prop_ptr p = Prop_create_partial(env, ltl, Prop_Ltl);
    Prop_set_environment_fsms(env, p);
    return p;
  }
};

// The families: 0 mutual exclusion, 1 integer counters (2 their SAT twin).
std::unique_ptr<SbmcModel> family(int which, int n) {
  if (which == 0) return std::make_unique<SbmcModel>(mutex_model(n), true);
  return std::make_unique<SbmcModel>(counters_model(n, which == 2), which == 2);
}

// The problem of bound k as the driver poses it at its k-dependent check,
// built in z from the same pieces, as one formula.
node_ptr bound_problem(SbmcModel& m, ZoltEnc_ptr z, int k) {
  MarvoEnv_ptr env = m.env;
  ExprMgr_ptr em = static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER));
  teld::Owned<Prop_destroy> p(m.property());
  node_ptr f = zolt_sbmc_make_boolean_formula(env, p.get());
  teld::Owned<zolt_sbmc_state_vars_destroy> vars(zolt_sbmc_state_vars_create(env));
  {
    teld::Owned<NodeList_destroy> state_vars(Zolt_Bmc_Model_GetStateVars(z, m.sexp));
    NodeList_concat(zolt_sbmc_state_vars_get_trans_state_vars(vars.get()), state_vars.get());
  }
  hash_ptr map = nullptr;
  node_ptr simple_path = Nil;
  Zolt_Sbmc_inc_setup_layer(m.sexp, z, ZOLT_SBMC_LAYER_NAME, vars.get(), f, true, false, false, &simple_path, &map);
  zolt_sbmc_find_relevant_vars(env, vars.get(), m.sexp, f);
  auto at = [&](node_ptr v, int t) { return ZoltBmc_untimed_expr_to_time(em, v, t); };
  node_ptr l_var = zolt_sbmc_state_vars_get_l_var(vars.get());
  node_ptr last_var = zolt_sbmc_state_vars_get_LastState_var(vars.get());
  node_ptr le = at(zolt_sbmc_state_vars_get_LoopExists_var(vars.get()), zolt_sbmc_L_state());
  teld::Owned<array_free> inloop(array_alloc(node_ptr, 1));
  for (int t : {zolt_sbmc_L_state(), zolt_sbmc_E_state()}) zolt_sbmc_init_state_vector(z, f, map, t, last_var, le);
  for (int i = 0; i <= k + 1; ++i) zolt_sbmc_init_state_vector(z, f, map, zolt_sbmc_real_k(i), last_var, le);
  node_ptr all = ZoltBmc_Model_GetInitI(z, m.sexp, zolt_sbmc_real_k(0));
  auto add = [&](node_ptr c) { all = ExprMgr_and(em, all, c); };
  auto add_list = [&](NodeList_ptr list) {
    teld::Owned<NodeList_destroy> owned(list);
    ListIter it;
    NODE_LIST_FOREACH(list, it) add(static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
  };
  add_list(zolt_sbmc_unroll_base(z, f, map, le, true));
  NodeList_ptr path_vars = zolt_sbmc_state_vars_get_simple_path_system_vars(vars.get());
  for (int i = 0; i <= k; ++i) {
    if (i < k) {
      add(ZoltBmc_Model_GetUnrolling(z, m.sexp, zolt_sbmc_real_k(i), zolt_sbmc_real_k(i + 1)));
      add(ExprMgr_not(em, at(last_var, zolt_sbmc_real_k(i))));
    }
    node_ptr l_i = at(l_var, zolt_sbmc_real_k(i));
    add(i == 0 ? ExprMgr_not(em, l_i)
               : ExprMgr_implies(
                     em, l_i,
                     zolt_sbmc_equal_vectors_formula(z, path_vars, zolt_sbmc_real_k(i - 1), zolt_sbmc_E_state())));
    node_ptr in = zolt_sbmc_build_InLoop_i(z, vars.get(), inloop.get(), i);
    if (in != Nil) add(in);
    add(ExprMgr_implies(em, l_i, le));
  }
  add_list(zolt_sbmc_unroll_invariant(z, f, -1, k, vars.get(), inloop.get(), map, le, true));
  add(zolt_sbmc_inc_tb(env, zolt_sbmc_inc_info(env, map, f, "bench"), zolt_sbmc_real_k(0), 0, "bench"));
  add(at(last_var, zolt_sbmc_real_k(k)));
  add_list(zolt_sbmc_dependent(z, f, k, vars.get(), inloop.get(), le, map));
  // The layer stays until the term is made: the caller shuts it down.
  clear_assoc_and_free_entries(map, sbmc_node_info_free_func);
  free_assoc(map);
  return all;
}

// Each bound's problem as an SMT-LIB 2 script.
std::vector<std::string> bound_scripts(SbmcModel& m, int max_k) {
  std::vector<std::string> out;
  for (int k = 0; k <= max_k; ++k) {
    teld::Owned<ZoltEnc_destroy> z(zolt_bmc_new_encoder(m.enc));
    node_ptr all = bound_problem(m, z.get(), k);
    zolt_term term = ZoltEnc_expr_to_term(z.get(), all);
    char* text = zolt_to_smtlib2(ZoltEnc_get_environment(z.get()), term);
    out.push_back(std::string(text) + "\n(check-sat)\n");
    zolt_free(text);
    hash_ptr none = nullptr;
    Zolt_Sbmc_inc_shutdown_layer(m.sexp, z.get(), ZOLT_SBMC_LAYER_NAME, &none);
  }
  return out;
}

// engine 0 zolt, 1 sat, 2 zolt_scratch, 3 z3; family as family().
void run(benchmark::State& state, int engine, int which) {
  const int n = static_cast<int>(state.range(0));
  const int max_k = static_cast<int>(state.range(1));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SbmcModel> m = family(which, n);
    std::vector<std::string> scripts;
    if (engine >= 2) scripts = bound_scripts(*m, max_k);
    teld::Owned<Prop_destroy> p(m->property());
    teld::Owned<ZoltEnc_destroy> z(engine == 0 ? zolt_bmc_new_encoder(m->enc) : nullptr);
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    bool open = true;
    if (engine == 0) {
      Zolt_Sbmc_zigzag_incr(m->env, z.get(), p.get(), max_k, true, false);
      open = Prop_get_status(p.get()) == Prop_Unchecked;
    } else if (engine == 1) {
      Sbmc_zigzag_incr(m->env, p.get(), max_k, 1, 0);
      open = Prop_get_status(p.get()) == Prop_Unchecked;
    } else if (engine == 2) {
      for (const std::string& s : scripts) {
        zolt_config cfg = zolt_create_default_config("QF_LIA");
        zolt_env e = zolt_create_env(cfg);
        zolt_term t = zolt_from_smtlib2(e, s.c_str());
        open = open && !ZOLT_ERROR_TERM(t) && zolt_assert_formula(e, t) == 0 && zolt_solve(e) == ZOLT_UNSAT;
        zolt_destroy_env(e);
        zolt_destroy_config(cfg);
      }
    } else {
      for (const std::string& s : scripts) open = open && smt_test::run_solver_text("z3", s).substr(0, 5) == "unsat";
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

void mutex_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {3, 4, 5}) b->Args({n, 10});
  b->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}
void counter_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1, 2, 4}) b->Args({n, 20});
  b->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_MutexZolt(benchmark::State& s) { run(s, 0, 0); }
void BM_MutexSat(benchmark::State& s) { run(s, 1, 0); }
void BM_MutexZoltScratch(benchmark::State& s) { run(s, 2, 0); }
void BM_MutexZ3(benchmark::State& s) { run(s, 3, 0); }
void BM_CountersZolt(benchmark::State& s) { run(s, 0, 1); }
void BM_CountersSatRanges(benchmark::State& s) { run(s, 1, 2); }
void BM_CountersZoltScratch(benchmark::State& s) { run(s, 2, 1); }
void BM_CountersZ3(benchmark::State& s) { run(s, 3, 1); }

BENCHMARK(BM_MutexZolt)->Apply(mutex_sizes);
BENCHMARK(BM_MutexSat)->Apply(mutex_sizes);
BENCHMARK(BM_MutexZoltScratch)->Apply(mutex_sizes);
BENCHMARK(BM_MutexZ3)->Apply(mutex_sizes);
BENCHMARK(BM_CountersZolt)->Apply(counter_sizes);
BENCHMARK(BM_CountersSatRanges)->Apply(counter_sizes);
BENCHMARK(BM_CountersZoltScratch)->Apply(counter_sizes);
BENCHMARK(BM_CountersZ3)->Apply(counter_sizes);

}  // namespace

BENCHMARK_MAIN();
