// A model loaded with its BDD machine, its boolean machine and the BMC
// set-up over them, the "bdd", "sat" and "sat_r" executors registered, and
// traces decoded from the SAT models of unrolled paths. The model is small
// enough to know its executions: x counts modulo 4 when i holds, b follows
// !b | f, f never changes.
#ifndef TELD_TESTS_CHECKER_CORE_TRACE_EXEC_FIXTURE_H
#define TELD_TESTS_CHECKER_CORE_TRACE_EXEC_FIXTURE_H

#include <string>
#include <vector>

#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcPkg.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/mc/mc_fixture.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/trace/exec/TraceUtils.h"

namespace exectest {

// The loaded model's machines become the environment's; the boolean
// machine, the BMC set-up and the "bdd" executors follow.
inline void setup_executors(MarvoEnv_ptr env, FlatHierarchy_ptr fh, BddFsm_ptr fsm, SexpFsm_ptr sexp, BddEnc_ptr enc,
                            bool forced = true) {
  MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
  MarvoEnv_set_value(env, ENV_BOOL_FSM,
                     FsmBuilder_create_boolean_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh), enc, nullptr));
  cmp_struct_set_encode_variables(cmps);
  cmp_struct_set_build_bool_model(cmps);
  TracePkg_register_bdd_trace_executors(static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR)), fsm, enc);
  Bmc_Pkg_bmc_setup(env, forced);
}

// The BE machine and the boolean machine go before the encodings.
inline void release_bmc(MarvoEnv_ptr env) {
  Bmc_Quit(env);
  if (MarvoEnv_has_value(env, ENV_BOOL_FSM)) {
    BoolSexpFsm_destroy(static_cast<BoolSexpFsm_ptr>(MarvoEnv_remove_value(env, ENV_BOOL_FSM)));
  }
}

}  // namespace exectest

class ExecTest : public McTest {
 protected:
  static constexpr const char* kModel =
      "MODULE main\nVAR x : 0..3; b : boolean;\nIVAR i : boolean;\nFROZENVAR f : boolean;\n"
      "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x; next(b) := !b | f;\n";

  void TearDown() override {
    exectest::release_bmc(env);
    McTest::TearDown();
  }

  // Loads the model and sets everything up (cone of influence off unless
  // coi): the machines become the environment's.
  bool setup(const std::string& model = kModel, bool coi = false, bool forced = true) {
    if (!load(model)) return false;
    if (coi) set_cone_of_influence(opts);
    exectest::setup_executors(env, flat(), fsm, sexp, enc, forced);
    if (MarvoEnv_has_value(env, ENV_BE_FSM)) be_fsm = static_cast<BeFsm_ptr>(MarvoEnv_get_value(env, ENV_BE_FSM));
    be_enc = BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER));
    return true;
  }

  CompleteTraceExecutor_ptr complete(const char* name) { return TraceMgr_get_complete_trace_executor(traces(), name); }
  PartialTraceExecutor_ptr partial(const char* name) { return TraceMgr_get_partial_trace_executor(traces(), name); }

  // Every trace of k transitions that the SAT models of the unrolled path
  // decode into; each model is blocked by the trace it gave, so that
  // models differing only in what the trace drops count once.
  std::vector<Trace_ptr> all_paths(int k) {
    std::vector<Trace_ptr> out;
    Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
    SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
    const int alg = get_rbc2cnf_algorithm(opts);
    Bmc_Utils_add_be_into_non_inc_solver_positively(solver, Bmc_Model_GetPathWithInit(be_fsm, k), be_enc, alg);
    while (SatSolver_solve_all_groups(solver) == SAT_RESULT_SAT && out.size() < 200) {
      Trace_ptr t = Bmc_create_trace_from_cnf_model(be_enc, symbols, "path", TRACE_TYPE_CNTEXAMPLE,
                                                    SatSolver_get_model(solver), k);
      out.push_back(t);
      be_ptr seen = Be_Truth(be);
      int time = 0;
      for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++time) {
        be_ptr state = TraceUtils_fetch_as_be(t, s, SECTS_STATE_ALL, be_enc, enc);
        seen = Be_And(be, seen, BeEnc_untimed_expr_to_timed(be_enc, state, time));
        if (time > 0) {
          be_ptr in = TraceUtils_fetch_as_be(t, s, SECTS_INPUT_ALL, be_enc, enc);
          seen = Be_And(be, seen, BeEnc_untimed_expr_to_timed(be_enc, in, time - 1));
        }
      }
      Bmc_Utils_add_be_into_non_inc_solver_positively(solver, Be_Not(be, seen), be_enc, alg);
    }
    SatSolver_destroy(solver);
    return out;
  }

  // The explicit answer: (x, b, f) per step and i per transition.
  struct Step {
    int x;
    bool b, f, i;
  };
  std::vector<Step> steps_of(Trace_ptr t) {
    std::vector<Step> out;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      Step st{};
      node_ptr x = Trace_step_get_value(t, s, qualified("x"));
      st.x = x != Nil && node_get_type(x) == NUMBER ? node_get_int(x) : -1;
      st.b = Trace_step_get_value(t, s, qualified("b")) == ExprMgr_true(exprs());
      st.f = Trace_step_get_value(t, s, qualified("f")) == ExprMgr_true(exprs());
      st.i = Trace_step_get_value(t, s, qualified("i")) == ExprMgr_true(exprs());
      out.push_back(st);
    }
    return out;
  }
  static bool is_execution(const std::vector<Step>& p) {
    if (p.empty() || p[0].x != 0) return false;
    for (size_t n = 1; n < p.size(); ++n) {
      const Step& a = p[n - 1];
      const Step& c = p[n];
      if (c.x != (c.i ? (a.x + 1) % 4 : a.x) || c.b != (!a.b || a.f) || c.f != a.f) return false;
    }
    return true;
  }

  ExprMgr_ptr exprs() { return static_cast<ExprMgr_ptr>(MarvoEnv_get_value(env, ENV_EXPR_MANAGER)); }

  // A trace of the same length with only the inputs of t (and, at the
  // steps listed, its whole state).
  Trace_ptr inputs_of(Trace_ptr t, std::vector<int> full_states = {}) {
    Trace_ptr p = Trace_create(st, "partial", TRACE_TYPE_SIMULATION, symbols, false);
    int n = 1;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++n) {
      TraceIter d = n == 1 ? Trace_first_iter(p) : Trace_append_step(p);
      for (const char* v : {"i", "x", "b", "f"}) {
        const bool input = v[0] == 'i';
        bool wanted = input && n > 1;
        for (int f : full_states) wanted = wanted || (!input && f == n);
        if (wanted) Trace_step_put_value(p, d, qualified(v), Trace_step_get_value(t, s, qualified(v)));
      }
    }
    return p;
  }

  BeFsm_ptr be_fsm = nullptr;
  BeEnc_ptr be_enc = nullptr;
};

#endif
