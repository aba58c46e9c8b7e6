// The non-incremental SBMC engine: for each tried bound the initialised
// path AND the SBMC tableau of the negated property go to a fresh SAT
// solver; the first satisfiable bound refutes the property.
#include "checker/core/bmc/sbmc/sbmcBmc.h"

#include <cstdint>
#include <string>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcTableau.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "kit/Owned.h"
#include "checker/core/enc/be/BeEnc.h"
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
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// What one bound holds, released on every way out of it.
struct SbmcBoundGuard {
  SatSolver_ptr solver = nullptr;
  Be_Cnf_ptr cnf = nullptr;
  ~SbmcBoundGuard() {
    if (solver != nullptr) SatSolver_destroy(solver);
    if (cnf != nullptr) Be_Cnf_Delete(cnf);
  }
};

// The state the counterexample's state k loops back to, -1 without a loop.
// With every loopback allowed the solver chose one by the loop variable:
// true at time j, the successor of state k is state j + 1.
int sbmc_chosen_loop(MarvoEnv_ptr env, BeEnc_ptr enc, SatSolver_ptr solver, int k, int a, bool no_loop,
                     bool all_loops) {
  if (no_loop) return -1;
  if (!all_loops) return a;
  node_ptr lvar = sbmc_loop_var_name_get(env);
  if (lvar == Nil) return -1;
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const int untimed = BeEnc_name_to_index(enc, lvar);
  Slist_ptr model = SatSolver_get_model(solver);
  for (Siter it = Slist_first(model); !Siter_is_end(it); it = Siter_next(it)) {
    const int cnf_lit = static_cast<int>(reinterpret_cast<std::intptr_t>(Siter_element(it)));
    const int be_lit = Be_CnfLiteral2BeLiteral(be, cnf_lit);
    if (be_lit <= 0) continue;
    const int index = Be_BeLiteral2BeIndex(be, be_lit);
    if (BeEnc_is_index_untimed(enc, index) || BeEnc_index_to_untimed_index(enc, index) != untimed) continue;
    const int time = BeEnc_index_to_time(enc, index);
    if (time >= 0 && time < k) return time;
  }
  return -1;
}

// The boolean machine of the property (or of the environment) with invar
// and trans added over the model's variables, and its BE machine. The
// constraints are booleanised and put in negation normal form as the
// property's formula is (sbmc_make_boolean_formula): a term they share with
// the property then becomes one node of the problem, so that a constraint
// the property merely repeats leaves the solver nothing to prove (on the
// scalar route the two copies of a word multiplication were two circuits
// that the solver had to show equal).
struct SbmcRestricted {
  BoolSexpFsm_ptr bool_fsm = nullptr;
  BeFsm_ptr be_fsm = nullptr;
  ~SbmcRestricted() {
    if (be_fsm != nullptr) BeFsm_destroy(be_fsm);
    if (bool_fsm != nullptr) BoolSexpFsm_destroy(bool_fsm);
  }
};

void sbmc_restrict(MarvoEnv_ptr env, Prop_ptr prop, SexpFsm_ptr fsm, node_ptr invar, node_ptr trans,
                   SbmcRestricted* out) {
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(Prop_compute_ground_be_fsm(env, prop));
  BoolSexpFsm_ptr model = Prop_get_bool_sexp_fsm(prop);
  if (model == nullptr) model = MarvoEnv_get_bool_fsm(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  teld::Owned<FlatHierarchy_destroy> constraints(FlatHierarchy_create(st));
  FlatHierarchy_set_invar(constraints.get(), Wff2Nnf(env, Compile_detexpr2bexpr(bdd_enc, invar)));
  FlatHierarchy_set_trans(constraints.get(), Wff2Nnf(env, Compile_detexpr2bexpr(bdd_enc, trans)));
  Set_t vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(constraints.get(), static_cast<node_ptr>(Set_GetMember(vars, it)));
  }
  teld::Owned<SexpFsm_destroy> added(SexpFsm_create(constraints.get(), FlatHierarchy_get_vars(constraints.get())));
  teld::Owned<BoolSexpFsm_destroy> added_bool(BoolSexpFsm_create_from_scalar_fsm(added.get(), bdd_enc, nullptr));
  out->bool_fsm = BoolSexpFsm_copy(model);
  SexpFsm_apply_synchronous_product(SEXP_FSM(out->bool_fsm), SEXP_FSM(added_bool.get()));
  out->be_fsm = BeFsm_create_from_sexp_fsm(be_enc, out->bool_fsm);
}

// Whether the last state of the trace has a successor in the BE machine.
bool sbmc_has_successor(MarvoEnv_ptr env, BeFsm_ptr fsm, Trace_ptr trace) {
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  be_ptr last =
      TraceUtils_fetch_as_be(trace, Trace_last_iter(trace), SECTS_STATE_ALL, be_enc, MarvoEnv_get_bdd_enc(env));
  be_ptr invar = BeFsm_get_invar(fsm);
  be_ptr both = Be_And(be, last, invar);
  be_ptr fsm_trans = BeFsm_get_trans(fsm);
  be_ptr step = Be_And(be, both, Be_And(be, fsm_trans, BeEnc_shift_curr_to_next(be_enc, invar)));
  SbmcBoundGuard held;
  held.solver = Sat_CreateNonIncSolver(env, get_sat_solver(MarvoEnv_get_opts_handler(env)));
  if (held.solver == nullptr) return true;
  held.cnf = Be_ConvertToCnf(be, BeEnc_untimed_expr_to_timed(be_enc, step, 0), 1,
                             get_rbc2cnf_algorithm(MarvoEnv_get_opts_handler(env)));
  SatSolver_add(held.solver, held.cnf, SatSolver_get_permanent_group(held.solver));
  SatSolver_set_polarity(held.solver, held.cnf, 1, SatSolver_get_permanent_group(held.solver));
  return SatSolver_solve_all_groups(held.solver) == SAT_RESULT_SAT;
}

}  // namespace

int Bmc_SBMCGenSolveLtl_prefixes(MarvoEnv_ptr env, Prop_ptr prop, int k, int relative_loop) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // The formula as it is first: its lassos and its paths without loop.
  int rc = Bmc_SBMCGenSolveLtl(env, prop, k, relative_loop, true, true, BMC_DUMP_NONE, nullptr);
  SexpFsm_ptr fsm = Prop_get_type(prop) == Prop_Ltl ? Prop_compute_ground_sexp_fsm(env, prop) : nullptr;
  if (rc != 0 || fsm == nullptr) return rc;
  // A path without loop is a run of the model only where its last state
  // goes on.
  auto dead_end = [&](Prop_ptr checked, BeFsm_ptr machine) {
    if (Prop_get_status(checked) != Prop_False || Prop_get_trace(checked) <= 0) return false;
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, Prop_get_trace(checked) - 1);
    if (Trace_has_loopback(trace) || sbmc_has_successor(env, machine, trace)) return false;
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "-- the violation found in %d steps ends in a state without successor: no run of the "
                          "model shows it\n",
                          Trace_get_length(trace));
    return true;
  };
  if (dead_end(prop, Prop_compute_ground_be_fsm(env, prop))) {
    Prop_set_status(prop, Prop_Unchecked);
    Prop_set_trace(prop, 0);
  }
  // A violation counts when it goes on along a fair run, which no finite
  // prefix shows.
  if (Prop_get_status(prop) != Prop_Unchecked || SexpFsm_get_justice(fsm) != Nil ||
      SexpFsm_get_compassion(fsm) != Nil) {
    return rc;
  }
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr phi = Compile_FlattenSexpExpandDefine(st, Prop_get_expr_core(prop), Nil);
  if (phi == Nil || node_get_type(phi) == CONTEXT) return rc;
  node_ptr invar = ExprMgr_true(em);
  node_ptr trans = ExprMgr_true(em);
  // Only the step constraints that keep the machine total leave the
  // formula: a path of the restricted machine must go on as the model's do.
  node_ptr rest = LtlSafety_take_total_step_constraints(st, ExprMgr_not(em, phi), SexpFsm_get_invar(fsm),
                                                        SexpFsm_get_trans(fsm), &invar, &trans);
  // Without step constraints the check above was this one.
  if (ExprMgr_is_true(em, invar) && ExprMgr_is_true(em, trans)) return rc;
  // Where some of what is left needs an infinite run, the part of it that
  // a finite prefix witnesses is looked for: a path of that part refutes
  // the property, and none found decides nothing.
  const bool exact = LtlSafety_is_finitely_witnessed(rest);
  if (!exact) rest = LtlSafety_finitely_witnessed_part(env, rest);
  if (ExprMgr_is_false(em, rest)) return rc;
  // The step constraints restrict the machine: what is left is refuted on
  // it by a path without loop, however far its runs go before they come
  // back to a state.
  SbmcRestricted restricted;
  sbmc_restrict(env, prop, fsm, invar, trans, &restricted);
  teld::Owned<Prop_destroy> check(Prop_create_partial(env, ExprMgr_not(em, rest), Prop_Ltl));
  Prop_set_scalar_sexp_fsm(check.get(), fsm);
  Prop_set_bool_sexp_fsm(check.get(), restricted.bool_fsm);
  Prop_set_be_fsm(check.get(), restricted.be_fsm);
  rc = Bmc_SBMCGenSolveLtl(env, check.get(), k, relative_loop, true, true, BMC_DUMP_NONE, nullptr);
  if (rc != 0 || dead_end(check.get(), Prop_get_be_fsm(check.get()))) return rc;
  if (!exact && Prop_get_status(check.get()) != Prop_False) return rc;
  Prop_set_status(prop, Prop_get_status(check.get()));
  Prop_set_trace(prop, Prop_get_trace(check.get()));
  return rc;
}

be_ptr Bmc_Gen_SBMCProblem(BeFsm_ptr fsm, node_ptr wff, int k, int l, bool shared, Set_t unlooped) {
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  be_ptr tableau;
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    tableau = Bmc_SBMCTableau_GetAllLoops(fsm, wff, k, l, shared, unlooped);
  } else if (Bmc_Utils_IsNoLoopback(l)) {
    tableau = Bmc_SBMCTableau_GetNoLoop(fsm, wff, k);
  } else {
    tableau = Bmc_SBMCTableau_GetSingleLoop(fsm, wff, k, l, shared, unlooped);
  }
  return Be_And(be, Bmc_Model_GetPathWithInit(fsm, k), tableau);
}

be_ptr sbmc_equal_vectors_formula(BeEnc_ptr enc, lsList vars, int t1, int t2) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Truth(be);
  lsGen gen;
  lsGeneric data;
  lsForEachItem(vars, gen, data) {
    auto v = static_cast<node_ptr>(data);
    be_ptr timed_v = BeEnc_name_to_timed(enc, v, t1);
    r = Be_And(be, r, Be_Iff(be, timed_v, BeEnc_name_to_timed(enc, v, t2)));
  }
  return r;
}

int Bmc_SBMCGenSolveLtl(MarvoEnv_ptr env, Prop_ptr prop, int k, int relative_loop, bool must_inc_length,
                        bool must_solve, int dump_type, const char* dump_template) {
  auto streams = MarvoEnv_get_stream_mgr(env);
  auto errors = MarvoEnv_get_error_mgr(env);
  auto opts = MarvoEnv_get_opts_handler(env);
  auto logger = MarvoEnv_get_logger(env);
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  const int cnf_alg = get_rbc2cnf_algorithm(opts);
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;

  BeEnc_ptr ground_enc = BeFsm_get_be_encoding(Prop_compute_ground_be_fsm(env, prop));
  Prop_Rewriter_ptr rewriter =
      Prop_Rewriter_create(env, prop, static_cast<WffRewriteMethod>(1), static_cast<WffRewriterExpectedProperty>(0),
                           PROP_REWRITER_BE_FSM, BOOL_ENC_CLIENT(ground_enc));
  // Declared after the rewriter's guard, so the loop variable goes first:
  // its layer was added after the rewriter's monitors.
  Prop_RewriterGuard rewriter_guard(rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
  BeFsm_ptr be_fsm = Prop_get_be_fsm(rewritten);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  const SbmcLoopVarGuard loop_var(bdd_enc, be_fsm);
  // The rewriter's monitors stand for the input-dependent parts of the
  // formula one step late: the loops leave them free.
  FlatHierarchy_ptr monitors = Prop_Rewriter_get_flat_hierarchy(rewriter);
  Set_t unlooped = monitors != nullptr ? FlatHierarchy_get_vars(monitors) : nullptr;

  int outcome = 0;
  for (int i = must_inc_length ? 0 : k; i <= k; ++i) {
    ErrorMgr_poll_interrupt();
    const int a = Bmc_Utils_RelLoop2AbsLoop(relative_loop, i);
    const std::string s = Bmc_Utils_ConvertLoopFromInteger(relative_loop);
    const bool no_loop = Bmc_Utils_IsNoLoopback(a);
    const bool all_loops = Bmc_Utils_IsAllLoopbacks(a);
    const bool allowed = no_loop || all_loops || (a >= 0 && a < i);
    if (opt_verbose_level_gt(opts, 0)) {
      if (no_loop) {
        Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", i);
      } else if (all_loops) {
        Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
      } else if (allowed) {
        Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", i, s.c_str());
      }
    }
    if (!allowed) {
      StreamMgr_print_error(streams, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                            s.c_str());
      continue;
    }
    node_ptr formula = sbmc_make_boolean_formula(bdd_enc, rewritten);
    be_ptr problem = Bmc_Utils_apply_inlining(be, Bmc_Gen_SBMCProblem(be_fsm, formula, i, a, false, unlooped));
    // The same problem with a formula and its negation read as one on
    // lassos: the solver shows at once that a bound has no counterexample
    // where the separate encodings took it time exponential in the nesting
    // of the formula. A bound it finds one at is solved again on the
    // problem as it was, whose model makes the trace it always made.
    const bool shares = !no_loop && i > 0 && Bmc_SBMCTableau_SharesNegations(be_enc, formula);
    be_ptr shared =
        shares ? Bmc_Utils_apply_inlining(be, Bmc_Gen_SBMCProblem(be_fsm, formula, i, a, true, unlooped)) : problem;

    SbmcBoundGuard held;
    if (dump_type != BMC_DUMP_NONE) {
      held.cnf = Be_ConvertToCnf(be, problem, 0, cnf_alg);
      Bmc_Dump_WriteProblem(be_enc, held.cnf, rewritten, i, a, dump_type, dump_template);
    }
    if (!must_solve) continue;
    // Solves what on a fresh solver that guard keeps; false where the
    // solver named by the options is missing.
    auto solve = [&](SbmcBoundGuard& guard, be_ptr what, SatSolveResult* result) {
      guard.solver = Sat_CreateNonIncSolver(env, get_sat_solver(opts));
      if (guard.solver == nullptr) return false;
      if (guard.cnf == nullptr) guard.cnf = Be_ConvertToCnf(be, what, 1, cnf_alg);
      const SatGroup permanent = SatSolver_get_permanent_group(guard.solver);
      SatSolver_add(guard.solver, guard.cnf, permanent);
      SatSolver_set_polarity(guard.solver, guard.cnf, 1, permanent);
      *result = SatSolver_solve_all_groups(guard.solver);
      return true;
    };
    SatSolveResult result = SAT_RESULT_UNSAT;
    bool available = true;
    if (shared != problem) {
      SbmcBoundGuard first;
      available = solve(first, shared, &result);
    }
    if (available && (shared == problem || result == SAT_RESULT_SAT)) available = solve(held, problem, &result);
    if (!available) {
      StreamMgr_print_error(streams, "Non-incremental sat solver '%s' is not available.\n", get_sat_solver(opts));
      outcome = 1;
      break;
    }
    if (result == SAT_RESULT_SAT) {
      StreamMgr_print_output(streams, "-- ");
      print_spec(StreamMgr_get_output_ostream(streams), prop, get_prop_print_method(opts));
      StreamMgr_print_output(streams, "  is false\n");
      Prop_set_status(rewritten, Prop_False);
      if (opt_counter_examples(opts)) {
        BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(rewritten);
        if (bfsm == nullptr) bfsm = MarvoEnv_get_bool_fsm(env);
        Trace_ptr trace = Bmc_Utils_generate_cntexample(be_enc, held.solver, problem, i, "BMC Counterexample",
                                                        SexpFsm_get_symbols_list(SEXP_FSM(bfsm)));
        // The loop is the one the solver chose: another state equal to
        // state i on the shown variables need not close a run that
        // violates the property.
        const int loop = sbmc_chosen_loop(env, be_enc, held.solver, i, a, no_loop, all_loops);
        Trace_freeze(trace);
        if (loop >= 0) Trace_step_force_loopback(trace, Trace_ith_iter(trace, loop + 1));
        StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
        TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
        TraceMgr_register_trace(traces, trace);
        TraceMgr_execute_plugin(traces, nullptr, -1, -1);
        Prop_set_trace(rewritten, Trace_get_id(trace));
      }
      break;
    }
    if (result == SAT_RESULT_UNSAT) {
      std::string suffix;
      if (no_loop) {
        suffix = " and no loop";
      } else if (!all_loops) {
        suffix = std::string(" and loop at ").append(s);
      }
      StreamMgr_print_output(streams, "-- no counterexample found with bound %d%s", i, suffix.c_str());
      if (opt_verbose_level_gt(opts, 2)) {
        Logger_log(logger, " for ");
        print_spec(Logger_get_ostream(logger), prop, get_prop_print_method(opts));
      }
      StreamMgr_print_output(streams, "\n");
      continue;
    }
    // The guards take the solver, the CNF and the loop variable away on
    // the way out of the report.
    if (result == SAT_RESULT_TIMEOUT || result == SAT_RESULT_MEMOUT) {
      ErrorMgr_internal_error(errors, "Sorry, solver ran out of resources and aborted the execution.\n");
    }
    if (result == SAT_RESULT_ERROR) {
      ErrorMgr_internal_error(errors, "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    }
    ErrorMgr_internal_error(errors, "Bmc_GenSolveLtl: Unexpected value in sat result");
  }
  Prop_Rewriter_update_original_property(rewriter);
  return outcome;
}

int Sbmc_Gen_check_psl_property(MarvoEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat, bool single_prob, int k,
                                int relative_loop) {
  // LTL properties, and PSL ones inside the LTL subset.
  if (Prop_get_type(prop) != Prop_Ltl && !Prop_is_psl_ltl(prop)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "SBMC can be used only with Psl/ltl properies.\n");
    return 1;
  }
  if (inc_sat) return Bmc_GenSolveLtlInc(env, prop, k, relative_loop, !single_prob);
  auto opts = MarvoEnv_get_opts_handler(env);
  const int dump = dump_prob ? BMC_DUMP_DIMACS : BMC_DUMP_NONE;
  return Bmc_SBMCGenSolveLtl(env, prop, k, relative_loop, !single_prob, true, dump, get_bmc_dimacs_filename(opts)) != 0
             ? 1
             : 0;
}

void SBmc_Init(MarvoEnv_ptr env) {
  auto opts = MarvoEnv_get_opts_handler(env);
  auto logger = MarvoEnv_get_logger(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Initializing the SBMC package... \n");
  sbmc_reset_unique_id(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Done \n");
}

void SBmc_Quit(MarvoEnv_ptr env) {
  auto opts = MarvoEnv_get_opts_handler(env);
  auto logger = MarvoEnv_get_logger(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Resetting the SBMC module...\n");
  sbmc_reset_unique_id(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Done \n");
}
