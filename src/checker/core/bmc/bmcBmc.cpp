// The LTL engines of bounded model checking: for each tried bound the
// negated property's tableau and the initialised path go to a SAT solver,
// fresh per bound or one incremental solver that keeps the unrolling.
#include "checker/core/bmc/bmcBmc.h"

#include <string>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils_opts.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"

namespace {

// Destroys what a check holds on every way out of it.
struct LtlSolverGuard {
  // A null member means there is nothing to destroy. The non-incremental loop sets solver and cnf,
  // the incremental one only inc_solver.
  SatSolver_ptr solver;
  SatIncSolver_ptr inc_solver;
  Be_Cnf_ptr cnf;
  // An incremental solver must be entered as inc_solver alone: its SatSolver_ptr view is the same
  // object and would be destroyed twice.
  ~LtlSolverGuard() {
    if (solver != nullptr) SatSolver_destroy(solver);
    if (inc_solver != nullptr) SatIncSolver_destroy(inc_solver);
    if (cnf != nullptr) Be_Cnf_Delete(cnf);
  }
};

struct LtlRun {
  MarvoEnv_ptr env;
  OptsHandler_ptr opts;
  StreamMgr_ptr streams;
  ErrorMgr_ptr errors;
  Logger_ptr logger;
  // The property as it was passed in, used for printing the specification. Status and trace are
  // set on the rewritten property instead.
  Prop_ptr original;
};

LtlRun ltl_run(MarvoEnv_ptr env, Prop_ptr prop) {
  return LtlRun{env,
                MarvoEnv_get_opts_handler(env),
                MarvoEnv_get_stream_mgr(env),
                MarvoEnv_get_error_mgr(env),
                MarvoEnv_get_logger(env),
                prop};
}

// Allowed unless a single loop that is not a time of the path.
bool ltl_allowed(int i, int a) {
  // The two markers for no loop and for all loops fit any bound. A single loop must be a time
  // before the last one: bound 3 admits 0, 1 and 2, and bound 0 admits none.
  if (Bmc_Utils_IsNoLoopback(a) || Bmc_Utils_IsAllLoopbacks(a)) return true;
  return a >= 0 && a < i;
}

// The verbose announcement and the warning of a skipped bound; false when
// the bound is skipped.
bool ltl_announce(const LtlRun& run, int i, int a, const std::string& s) {
  if (Utils_opt_verbose_level(run.opts) > 0) {
    if (Bmc_Utils_IsNoLoopback(a)) {
      Logger_log(run.logger, "\nGenerating problem with bound %d, no loopback...\n", i);
    } else if (Bmc_Utils_IsAllLoopbacks(a)) {
      Logger_log(run.logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
    } else if (ltl_allowed(i, a)) {
      // A loop that is not allowed gets no announcement here, as the warning below reports it.
      Logger_log(run.logger, "\nGenerating problem with bound %d, loopback %s...\n", i, s.c_str());
    }
  }
  if (ltl_allowed(i, a)) return true;
  StreamMgr_print_error(run.streams, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                        s.c_str());
  return false;
}

// The negated property's core formula, booleanised, in negation normal form.
node_ptr ltl_negated_formula(const LtlRun& run, Prop_ptr rewritten) {
  auto bdd_enc = MarvoEnv_get_bdd_enc(run.env);
  auto exprs = MarvoEnv_get_expr_mgr(run.env);
  node_ptr bexp = Compile_detexpr2bexpr(bdd_enc, Prop_get_expr_core(rewritten));
  // The negation turns the question round: a path that satisfies this formula violates the
  // property, so a satisfiable problem means a counterexample.
  return Wff2Nnf(run.env, ExprMgr_not(exprs, bexp));
}

// What a solver's answer means for the check; true when the loop stops.
bool ltl_result(const LtlRun& run, SatSolveResult result, Prop_ptr rewritten, BeEnc_ptr enc, SatSolver_ptr solver,
                be_ptr problem, int i, int a, const std::string& s, bool incremental) {
  switch (result) {
    case SAT_RESULT_SAT: {
      OStream_ptr out = StreamMgr_get_output_ostream(run.streams);
      StreamMgr_print_output(run.streams, "-- ");
      print_spec(out, run.original, get_prop_print_method(run.opts));
      StreamMgr_print_output(run.streams, "  is false\n");
      // Set on the rewritten property, which is why both loops are followed by
      // Prop_Rewriter_update_original_property.
      Prop_set_status(rewritten, Prop_False);
      if (opt_counter_examples(run.opts)) {
        BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(rewritten);
        // The symbols of the trace come from the property's own boolean FSM, or from the
        // environment's when the property has none.
        if (bfsm == nullptr) bfsm = MarvoEnv_get_bool_fsm(run.env);
        Trace_ptr trace =
            Bmc_Utils_generate_and_print_cntexample(enc, MarvoEnv_get_trace_mgr(run.env), solver, problem, i,
                                                    "BMC Counterexample", SexpFsm_get_symbols_list(SEXP_FSM(bfsm)));
        Prop_set_trace(rewritten, Trace_get_id(trace));
      }
      return true;
    }
    case SAT_RESULT_UNSAT: {
      // Stays empty when all loops were tried. For a single loop, s is the text of the value the
      // caller gave, not the absolute time a: bound 4 with s "2" prints "with bound 4 and loop at
      // 2".
      std::string suffix;
      if (Bmc_Utils_IsNoLoopback(a)) {
        suffix = " and no loop";
      } else if (!Bmc_Utils_IsAllLoopbacks(a)) {
        suffix = std::string(" and loop at ").append(s);
      }
      StreamMgr_print_output(run.streams, "-- no counterexample found with bound %d%s", i, suffix.c_str());
      if (Utils_opt_verbose_level(run.opts) > 2) {
        Logger_log(run.logger, " for ");
        print_spec(Logger_get_ostream(run.logger), run.original, get_prop_print_method(run.opts));
      }
      StreamMgr_print_output(run.streams, "\n");
      // No counterexample at this bound says nothing about longer paths, so the status is left
      // alone and the loop goes on.
      return false;
    }
    // Both ways of running out of resources share one message. The error call does not return, so
    // control does not run on into the next case.
    case SAT_RESULT_TIMEOUT:
    case SAT_RESULT_MEMOUT:
      ErrorMgr_internal_error(run.errors, "Sorry, solver ran out of resources and aborted the execution.\n");
    case SAT_RESULT_ERROR:
      ErrorMgr_internal_error(run.errors,
                              "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    default:
      // The flag only chooses the wording of the error; the answers above are handled alike for
      // both loops.
      if (incremental) {
        ErrorMgr_internal_error(run.errors, "%s:%d:%s: Unexpected value in satResult (%d)", "core/bmc/bmcBmcInc",
                                __LINE__, "Bmc_GenSolveLtlInc", static_cast<int>(result));
      }
      ErrorMgr_internal_error(run.errors, "Bmc_GenSolveLtl: Unexpected value in sat result");
  }
}

// Shared by both loops so that they rewrite the property in the same way. It needs enc, so the
// encoding must be known before the rewriter is made.
Prop_Rewriter_ptr ltl_rewriter(MarvoEnv_ptr env, Prop_ptr prop, BeEnc_ptr enc) {
  return Prop_Rewriter_create(env, prop, static_cast<WffRewriteMethod>(1), static_cast<WffRewriterExpectedProperty>(0),
                              PROP_REWRITER_BE_FSM, BOOL_ENC_CLIENT(enc));
}

}  // namespace

// A model of the conjunction is a path of k transitions from an initial state on which wff holds
// with loop l. Here l is the absolute loop, so callers convert a relative one first.
be_ptr Bmc_Gen_LtlProblem(BeFsm_ptr fsm, node_ptr wff, int k, int l) {
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  be_ptr ltl_tableau = Bmc_Tableau_GetLtlTableau(fsm, wff, k, l);
  return Be_And(be, ltl_tableau, Bmc_Model_GetPathWithInit(fsm, k));
}

// Tries bounds 0 to k with must_inc_length, otherwise k alone, and stops at the first
// counterexample. Without must_solve the problems are only dumped. Returns 1 when the solver is
// not available and 0 otherwise, also for a property whose status is already decided, so the
// verdict has to be read from the property.
int Bmc_GenSolveLtl(MarvoEnv_ptr env, Prop_ptr prop, int k, int l, bool must_inc_length, bool must_solve, int dump_type,
                    const char* dump_template) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const LtlRun run = ltl_run(env, prop);
  // Comes before the test for an FSM: the environment's FSMs are given only to a property that
  // still has none after this step.
  if (opt_cone_of_influence(run.opts)) Prop_apply_coi_for_bmc(env, prop);
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(Prop_get_be_fsm(prop));
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  Prop_Rewriter_ptr rewriter = ltl_rewriter(env, prop, enc);
  Prop_RewriterGuard rewriter_guard(rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
  BeFsm_ptr fsm = Prop_get_be_fsm(rewritten);
  node_ptr formula = ltl_negated_formula(run, rewritten);
  const int cnf_alg = get_rbc2cnf_algorithm(run.opts);
  int outcome = 0;
  // With k = 3 the bounds are 0, 1, 2 and 3, or just 3 when must_inc_length is false.
  for (int i = must_inc_length ? 0 : k; i <= k; ++i) {
    ErrorMgr_poll_interrupt();
    // A relative loop is counted against the bound, so the absolute one is worked out anew for
    // each i, while s keeps the caller's value.
    const int a = Bmc_Utils_RelLoop2AbsLoop(l, i);
    const std::string s = Bmc_Utils_ConvertLoopFromInteger(l);
    // A skipped bound does not end the run: if a is 2 throughout and k is 4, bounds 0 to 2 are
    // skipped with a warning and 3 and 4 are solved.
    if (!ltl_announce(run, i, a, s)) continue;
    be_ptr problem = Bmc_Utils_apply_inlining(be, Bmc_Gen_LtlProblem(fsm, formula, i, a));
    Be_Cnf_ptr cnf = nullptr;
    // The CNF made for the dump is kept and used again for the solver, so a problem is converted
    // once.
    if (dump_type != BMC_DUMP_NONE) {
      cnf = Be_ConvertToCnf(be, problem, 1, cnf_alg);
      Bmc_Dump_WriteProblem(enc, cnf, rewritten, i, a, dump_type, dump_template);
    }
    if (!must_solve) {
      // The guard does not exist yet at this point, so the CNF is deleted by hand here and on the
      // path without a solver.
      if (cnf != nullptr) Be_Cnf_Delete(cnf);
      continue;
    }
    SatSolver_ptr solver = Sat_CreateNonIncSolver(env, get_sat_solver(run.opts));
    if (solver == nullptr) {
      StreamMgr_print_error(run.streams, "Non-incremental sat solver '%s' is not available.\n",
                            get_sat_solver(run.opts));
      if (cnf != nullptr) Be_Cnf_Delete(cnf);
      outcome = 1;
      // Leaves the loop instead of returning, so that the original property is still updated
      // below.
      break;
    }
    if (cnf == nullptr) cnf = Be_ConvertToCnf(be, problem, 1, cnf_alg);
    // A solver failure leaves through the error manager: both go on every path.
    const LtlSolverGuard held{solver, nullptr, cnf};
    // The clauses only define the formula literal; setting the polarity to 1 then asserts it.
    // Without the second call the solver could satisfy the definitions with the formula false.
    SatSolver_add(solver, cnf, SatSolver_get_permanent_group(solver));
    SatSolver_set_polarity(solver, cnf, 1, SatSolver_get_permanent_group(solver));
    const SatSolveResult result = SatSolver_solve_all_groups(solver);
    const bool stop = ltl_result(run, result, rewritten, enc, solver, problem, i, a, s, false);
    // The guard ends with each pass of the loop, so the next bound starts with a fresh solver and
    // CNF.
    if (stop) break;
  }
  Prop_Rewriter_update_original_property(rewriter);
  return outcome;
}

// Gives the same kind of answer as Bmc_GenSolveLtl with one solver for all bounds. It writes no
// dumps, and it returns 1 before any rewriting when the solver is not available.
int Bmc_GenSolveLtlInc(MarvoEnv_ptr env, Prop_ptr prop, int k, int l, bool must_inc_length) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const LtlRun run = ltl_run(env, prop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(Prop_compute_ground_be_fsm(env, prop));
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, get_sat_solver(run.opts));
  if (solver == nullptr) {
    StreamMgr_print_error(run.streams, "Incremental sat solver '%s' is not available.\n", get_sat_solver(run.opts));
    return 1;
  }
  // Declared before the rewriter's guard, so the solver is destroyed after the rewriter.
  const LtlSolverGuard held{nullptr, solver, nullptr};
  SatSolver_ptr plain = SAT_SOLVER(solver);
  Prop_Rewriter_ptr rewriter = ltl_rewriter(env, prop, enc);
  Prop_RewriterGuard rewriter_guard(rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
  BeFsm_ptr fsm = Prop_get_be_fsm(rewritten);
  node_ptr formula = ltl_negated_formula(run, rewritten);
  const int cnf_alg = get_rbc2cnf_algorithm(run.opts);
  const SatGroup permanent = SatSolver_get_permanent_group(plain);
  // The initial states constrain time 0 whatever the bound, so they are added once, to the group
  // that stays.
  Bmc_Utils_add_be_into_inc_solver_positively(solver, permanent,
                                              Bmc_Utils_apply_inlining4inc(be, Bmc_Model_GetInit0(fsm)), enc, cnf_alg);
  int unrolled = 0;  // the transitions already in the permanent group
  for (int i = must_inc_length ? 0 : k; i <= k; ++i) {
    ErrorMgr_poll_interrupt();
    const int a = Bmc_Utils_RelLoop2AbsLoop(l, i);
    const std::string s = Bmc_Utils_ConvertLoopFromInteger(l);
    if (!ltl_announce(run, i, a, s)) continue;
    // Adds only the missing transitions. Bounds 0 to 3 add 0-1, 1-2 and 2-3 in turn, while a
    // single bound 3 adds 0-3 at once. A skipped bound leaves unrolled as it was, so the next
    // allowed one fills the gap.
    if (unrolled < i) {
      Bmc_Utils_add_be_into_inc_solver_positively(
          solver, permanent, Bmc_Utils_apply_inlining4inc(be, Bmc_Model_GetUnrolling(fsm, unrolled, i)), enc, cnf_alg);
      unrolled = i;
    }
    // The tableau of this bound goes in a group of its own, removed after
    // the answer; the unrolling stays for the next bounds.
    const SatGroup group = SatIncSolver_create_group(solver);
    be_ptr tableau = Bmc_Utils_apply_inlining4inc(be, Bmc_Tableau_GetLtlTableau(fsm, formula, i, a));
    Bmc_Utils_add_be_into_inc_solver_positively(solver, group, tableau, enc, cnf_alg);
    // Solves the permanent group, holding initial states and unrolling, together with the tableau
    // group of this bound.
    const SatSolveResult result = SatSolver_solve_all_groups(plain);
    // The solver holds the problem in separate groups, so the whole formula is put together again
    // for the counterexample.
    const bool stop = ltl_result(run, result, rewritten, enc, plain,
                                 Be_And(be, tableau, Bmc_Model_GetPathWithInit(fsm, i)), i, a, s, true);
    // Has to follow ltl_result, which still passes the solver on to build the trace. Left in
    // place, this tableau would constrain the later bounds too.
    SatIncSolver_destroy_group(solver, group);
    if (stop) break;
  }
  Prop_Rewriter_update_original_property(rewriter);
  return 0;
}

// Returns 1 for a property of the wrong kind, otherwise what the chosen loop returns. single_prob
// asks for bound k alone, hence its negation as must_inc_length.
int Bmc_Gen_check_psl_property(MarvoEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat, bool single_prob, int k,
                               int l) {
  // LTL properties, and PSL ones inside the LTL subset (the PSL test alone
  // refuses every LTL property).
  if (Prop_get_type(prop) != Prop_Ltl && !Prop_is_psl_ltl(prop)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "BMC can be used only with Psl/ltl properties.\n");
    return 1;
  }
  // The incremental loop takes no dump arguments, so dump_prob matters only for the call below.
  if (inc_sat) return Bmc_GenSolveLtlInc(env, prop, k, l, !single_prob);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  return Bmc_GenSolveLtl(env, prop, k, l, !single_prob, true, dump_prob ? BMC_DUMP_DIMACS : BMC_DUMP_NONE,
                         get_bmc_dimacs_filename(opts));
}

be_ptr Bmc_GetTestTableau(BeEnc_ptr enc, node_ptr wff, int k, int l) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(ENV_OBJ_GET_ENV(enc));
  // The direct tableau handles future operators only. A formula with past operators goes to the
  // PLTL tableau, and the option sends pure future ones there as well.
  if (!isPureFuture(wff) || opt_bmc_force_pltl_tableau(opts)) return Bmc_TableauPLTL_GetTableau(enc, wff, k, l);
  // The formula is evaluated at time 0, the start of the path.
  return BmcInt_Tableau_GetAtTime(enc, wff, 0, k, l);
}
