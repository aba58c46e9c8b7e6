// Step-wise simulation with one incremental solver: the transition relation
// and the constraints are loaded once; each step puts the trace's last
// state in a group of its own, asks for a successor and appends it.
#include <unistd.h>

#include <cstdint>
#include <random>

#include "bdd/util.h"
#include "checker/core/bmc/bmcSimulate.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils_opts.h"
#include "kit/Owned.h"

// Extends the current simulation trace one state at a time, keeping a single incremental solver
// for the whole run. The step relation stays in the permanent group, while the source state sits
// in a group that is replaced at each iteration, so the formula does not grow with the trace. A
// trace must already be current, and the states appended before a failure remain in it.
int Bmc_StepWiseSimulation(MarvoEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, TraceMgr_ptr trace_mgr, int steps,
                           be_ptr constraints, bool time_shift, bool print_trace, bool changes_only, int mode,
                           bool display_all) {
  auto opts = MarvoEnv_get_opts_handler(env);
  auto streams = MarvoEnv_get_stream_mgr(env);
  auto logger = MarvoEnv_get_logger(env);
  Trace_ptr trace = bmc_simulate_get_curr_sim_trace(env);
  const int index = bmc_simulate_get_curr_sim_trace_index(env);
  const int cnf_alg = get_rbc2cnf_algorithm(opts);
  std::int64_t clock = util_cpu_time();
  if (steps <= 0) return -1;
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, get_sat_solver(opts));
  if (solver == nullptr) {
    StreamMgr_print_error(streams, "Incremental sat solver '%s' is not available.\n", get_sat_solver(opts));
    return -1;
  }
  teld::Owned<SatIncSolver_destroy> held(solver);
  SatSolver_ptr plain = SAT_SOLVER(solver);
  if (mode == BMC_SIM_RANDOM) {
    // A generator of the simulation's own: the process-wide rand() is left
    // alone.
    std::mt19937 gen(static_cast<std::mt19937::result_type>(getpid()));
    SatSolver_set_random_mode(plain, static_cast<double>(std::uniform_int_distribution<int>(1, 0x7fffffff)(gen)));
  } else if (mode != BMC_SIM_DETERMINISTIC && mode != BMC_SIM_INTERACTIVE) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s: Invalid mode given", "Bmc_StepWiseSimulation");
  }
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr fsm_trans = BeFsm_get_trans(fsm);
  // Holds for any source state: invariant now, transition, invariant next. The source itself is
  // left out because it changes with each step.
  be_ptr step_relation = Be_And(be, fsm_trans, Be_And(be, invar, BeEnc_shift_curr_to_next(enc, invar)));
  be_ptr c = time_shift ? BeEnc_shift_curr_to_next(enc, constraints) : constraints;
  // Everything is placed at time 0, with successors at time 1, and these same two times are reused
  // for every step.
  Bmc_Utils_add_be_into_inc_solver_positively(solver, SatSolver_get_permanent_group(plain),
                                              BeEnc_untimed_expr_to_timed(enc, Be_And(be, step_relation, c), 0), enc,
                                              cnf_alg);
  bool printable = false;
  int s = 0;
  for (; s < steps; ++s) {
    if (Utils_opt_verbose_level(opts) > 1) Logger_log(logger, "Performing simulation step %d ...", s + 1);
    const SatGroup group = SatIncSolver_create_group(solver);
    // Fetched anew each time, since the previous iteration has moved the end of the trace.
    be_ptr last = TraceUtils_fetch_as_be(trace, Trace_last_iter(trace), SECTS_FROZEN_STATE, enc, bdd_enc);
    Bmc_Utils_add_be_into_inc_solver_positively(solver, group, BeEnc_untimed_expr_to_timed(enc, last, 0), enc, cnf_alg);
    const SatSolveResult result = SatSolver_solve_all_groups(plain);
    if (result == SAT_RESULT_SAT) {
      if (mode == BMC_SIM_INTERACTIVE) {
        // The candidates use the trace's own symbols. The helper withdraws its exclusion groups
        // before returning, so they do not restrict the next step.
        Trace_ptr chosen =
            bmc_simulate_interactive_step(plain, enc, bdd_enc, Trace_get_symbols(trace), true, display_all);
        Trace_concat(trace, &chosen);
      } else {
        // The model has to be read before the group is destroyed or the solver is used again.
        bmc_trace_utils_append_input_state(trace, enc, SatSolver_get_model(plain));
      }
      printable = print_trace;
    } else {
      // The break below skips the release at the end of the loop body, so the group is dropped
      // here.
      SatIncSolver_destroy_group(solver, group);
      if (result == SAT_RESULT_UNSAT) {
        StreamMgr_print_error(streams, "The model reached a deadlock state: iteration %d.\n", s);
        if (!Be_IsTrue(be, constraints)) {
          StreamMgr_print_error(streams, "This might be due to the constraints that are too strong.\n");
        }
      } else {
        StreamMgr_print_error(streams, "At iteration %d, the solver returned an unexpected value: %d\n", s,
                              static_cast<int>(result));
      }
      // Cancels the printout even if earlier steps succeeded.
      printable = false;
      // The break also skips the loop's increment, so the failed attempt is counted here. With 5
      // steps and a deadlock at s = 2 the result is 3; a full run returns 5.
      ++s;
      break;
    }
    SatIncSolver_destroy_group(solver, group);
    if (Utils_opt_verbose_level(opts) > 1) Logger_log(logger, "... done\n");
    if (Utils_opt_verbose_level(opts) > 0) {
      const std::int64_t now = util_cpu_time();
      // The clock counts milliseconds, hence the division. It started on entry, so the first
      // figure includes loading the solver.
      Logger_log(logger, " -- simulation of step %d has finished in %2.1f seconds\n", s,
                 static_cast<double>(now - clock) / 1000.0);
      clock = now;
    }
  }
  // Printed once, after the last step, and only if that step succeeded.
  if (printable) TraceMgr_execute_plugin(trace_mgr, nullptr, changes_only ? 0 : 1, index);
  return s;
}
