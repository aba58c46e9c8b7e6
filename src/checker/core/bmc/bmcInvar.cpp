// Invariants by SAT with fresh solvers: the one-step induction problem and
// the Een-Sorensson temporal induction (base, step and the optional extra
// case per bound), with their property-level entries and verdict lines.
#include <string>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/bmc/bmcInvarInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "kit/Owned.h"

namespace bmcinvar {

// Builds SAT problems for an invariant P and solves each on a solver of its own. The
// property-level entries skip a property that already has a status, rewrite it, run one of the two
// algorithms on the rewritten property's machine, print the verdict and carry the status back
// through the rewriter. Classic induction asks one question over times 0 and 1. Temporal induction
// asks a base and a step question per bound, and its proofs rest on the bases of all smaller
// bounds having been refuted first. The helpers of namespace bmcinvar also serve the incremental
// algorithms.
InvarRun run_of(MarvoEnv_ptr env, Prop_ptr original) {
  return InvarRun{env,
                  MarvoEnv_get_opts_handler(env),
                  MarvoEnv_get_stream_mgr(env),
                  MarvoEnv_get_error_mgr(env),
                  MarvoEnv_get_logger(env),
                  original};
}

// Booleanises the rewritten invariant before bringing it into negation normal form, which is the
// shape that the problem builders take as wff.
node_ptr invariant_formula(MarvoEnv_ptr env, Prop_ptr rewritten) {
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  return Wff2Nnf(env, Compile_detexpr2bexpr(bdd_enc, Prop_get_expr_core(rewritten)));
}

// The rewriter works on the encoding of the property's own machine, so that machine must be set
// before this is called.
Prop_Rewriter_ptr rewriter_of(MarvoEnv_ptr env, Prop_ptr prop, BeEnc_ptr enc) {
  return Prop_Rewriter_create(env, prop, static_cast<WffRewriteMethod>(1), static_cast<WffRewriterExpectedProperty>(0),
                              PROP_REWRITER_BE_FSM, BOOL_ENC_CLIENT(enc));
}

// Falls back to the environment's boolean machine when there is no rewritten property or it has no
// boolean machine of its own.
NodeList_ptr symbols_of(MarvoEnv_ptr env, Prop_ptr rewritten) {
  BoolSexpFsm_ptr bfsm = rewritten != nullptr ? Prop_get_bool_sexp_fsm(rewritten) : nullptr;
  if (bfsm == nullptr) bfsm = MarvoEnv_get_bool_fsm(env);
  return SexpFsm_get_symbols_list(SEXP_FSM(bfsm));
}

// Prints the property as the user gave it, not the rewritten one. The tail brings its own leading
// blanks and newline.
void print_verdict(const InvarRun& run, const char* tail) {
  StreamMgr_print_output(run.streams, "-- ");
  print_invar(StreamMgr_get_output_ostream(run.streams), run.original, get_prop_print_method(run.opts));
  StreamMgr_print_output(run.streams, "%s", tail);
}

void print_progress(const InvarRun& run, Prop_ptr prop, const std::string& line) {
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  StreamMgr_print_output(run.streams, "%s", line.c_str());
  // Here prop may be null, as the temporal induction can run without a property; the line then
  // ends without the property text.
  if (Utils_opt_verbose_level(run.opts) > 2 && prop != nullptr) {
    Logger_log(run.logger, " for ");
    print_invar(Logger_get_ostream(run.logger), prop, get_prop_print_method(run.opts));
  }
  StreamMgr_print_output(run.streams, "\n");
}

// Callers have already handled SAT and UNSAT. The text in unexpected is used just for a result
// that is none of the known failures.
[[noreturn]] void solver_failed(ErrorMgr_ptr errors, SatSolveResult result, const char* unexpected) {
  if (result == SAT_RESULT_TIMEOUT || result == SAT_RESULT_MEMOUT) {
    ErrorMgr_internal_error(errors, "Sorry, solver ran out of resources and aborted the execution.\n");
  }
  if (result == SAT_RESULT_ERROR) {
    ErrorMgr_internal_error(errors, "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
  }
  ErrorMgr_internal_error(errors, "%s", unexpected);
}

be_ptr differ(BeEnc_ptr enc, NodeList_ptr vars, int i, int j) {
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  // Starting from FALSE, one differing variable is enough to make the result true. For variables a
  // and b at times 0 and 2 it is (a0 XOR a2) OR (b0 XOR b2). With an empty list it stays FALSE: no
  // two states can differ.
  be_ptr out = Be_Falsity(be);
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    auto v = static_cast<be_ptr>(NodeList_get_elem_at(vars, it));
    be_ptr timed_v = BeEnc_untimed_expr_to_timed(enc, v, i);
    out = Be_Or(be, out, Be_Xor(be, timed_v, BeEnc_untimed_expr_to_timed(enc, v, j)));
  }
  return out;
}

}  // namespace bmcinvar

using namespace bmcinvar;

namespace {

// What one non-incremental solve holds, released on every way out.
struct FreshSolve {
  // Both members are owned here. A caller may fill cnf before calling solve, which then uses that
  // CNF instead of making another; it must be the CNF of the same problem.
  SatSolver_ptr solver = nullptr;
  Be_Cnf_ptr cnf = nullptr;
  ~FreshSolve() {
    if (solver != nullptr) SatSolver_destroy(solver);
    if (cnf != nullptr) Be_Cnf_Delete(cnf);
  }
  // Solves problem (its CNF made here unless a dump already made it) on a
  // new non-incremental solver; false, with the message, when the solver
  // asked for does not exist.
  bool solve(MarvoEnv_ptr env, const InvarRun& run, Be_Manager_ptr be, be_ptr problem, int cnf_alg,
             SatSolveResult* result) {
    solver = Sat_CreateNonIncSolver(env, get_sat_solver(run.opts));
    if (solver == nullptr) {
      StreamMgr_print_error(run.streams, "Non-incremental sat solver '%s' is not available.\n",
                            get_sat_solver(run.opts));
      return false;
    }
    // Polarity 1 suffices, because the formula is only ever asserted as true below.
    if (cnf == nullptr) cnf = Be_ConvertToCnf(be, problem, 1, cnf_alg);
    const SatGroup permanent = SatSolver_get_permanent_group(solver);
    SatSolver_add(solver, cnf, permanent);
    // Adding the clauses only ties the formula to its literal. This forces the literal to true;
    // without it a model could leave the problem false and the answer would mean nothing.
    SatSolver_set_polarity(solver, cnf, 1, permanent);
    *result = SatSolver_solve_all_groups(solver);
    return true;
  }
};

// p at every time from .. to-1.
be_ptr holds_at(BeEnc_ptr enc, be_ptr p, int from, int to) {
  // The end is exclusive here but inclusive in the call: from 0 to 3 covers times 0, 1 and 2. From
  // 0 to 0 asks for the interval 0 .. -1, which holds no time at all.
  return BeEnc_untimed_to_timed_and_interval(enc, p, from, to - 1);
}

// The pairwise differences of the states 0 .. n-1.
be_ptr all_different(BeFsm_ptr fsm, NodeList_ptr vars, int n) {
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  be_ptr out = Be_Truth(be);
  // Each state j is compared with all states before it. For n = 3 this gives the pairs (0,1),
  // (0,2) and (1,2); for n = 0 or 1 there is no pair and the result is TRUE.
  for (int j = 1; j < n; ++j) out = Be_And(be, out, bmc_build_uniqueness(fsm, vars, 0, j));
  return out;
}

void dump_as(BeEnc_ptr enc, Be_Cnf_ptr cnf, Prop_ptr prop, int k, int dump_type, const char* templ,
             const char* suffix) {
  // The template is cut so that the suffixed name still fits a path.
  std::string name = std::string(templ != nullptr ? templ : "").substr(0, 4094);
  // The suffix joins the template before its macros are expanded, so it stands in front of the
  // extension of the dump type.
  name.append(suffix);
  Bmc_Dump_WriteProblem(enc, cnf, prop, k, Bmc_Utils_GetNoLoopback(), dump_type, name.c_str());
}

}  // namespace

// Only time 0 is involved. The state invariants are assumed next to the initial condition, so an
// initial state that breaks them does not count against wff.
be_ptr Bmc_Gen_InvarBaseStep(BeFsm_ptr fsm, node_ptr wff) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr p0 = BeEnc_untimed_expr_to_timed(enc, Bmc_Conv_Bexp2Be(enc, wff), 0);
  be_ptr init_0 = Bmc_Model_GetInit0(fsm);
  return Be_Implies(be, Be_And(be, init_0, Bmc_Model_GetInvarAtTime(fsm, 0)), p0);
}

be_ptr Bmc_Gen_InvarInductStep(BeFsm_ptr fsm, node_ptr wff) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr p = Bmc_Conv_Bexp2Be(enc, wff);
  // The path carries no initial condition: the step has to hold from any state satisfying wff, not
  // just from the initial ones.
  be_ptr path_no_init = Bmc_Model_GetPathNoInit(fsm, 1);
  be_ptr both = Be_And(be, path_no_init, BeEnc_untimed_expr_to_timed(enc, p, 0));
  return Be_Implies(be, both, BeEnc_untimed_expr_to_timed(enc, p, 1));
}

be_ptr Bmc_Gen_InvarProblem(BeFsm_ptr fsm, node_ptr wff) {
  Be_Manager_ptr be = BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm));
  be_ptr base_step = Bmc_Gen_InvarBaseStep(fsm, wff);
  // A model refutes either of the two implications, so a SAT answer does not tell whether wff
  // fails in an initial state or is merely not preserved by a transition. That is why callers
  // report it as a failed proof and not as a violation.
  return Be_Not(be, Be_And(be, base_step, Bmc_Gen_InvarInductStep(fsm, wff)));
}

// Compares just the last state with the earlier ones, so a growing path can add one call per new
// state. From 0 to 2 gives differ(0,2) AND differ(1,2).
be_ptr bmc_build_uniqueness(BeFsm_ptr fsm, NodeList_ptr vars, int from, int to) {
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr out = Be_Truth(be);
  for (int i = from; i < to; ++i) out = Be_And(be, out, differ(enc, vars, i, to));
  return out;
}

int Bmc_induction_algorithm(MarvoEnv_ptr env, BeFsm_ptr fsm, node_ptr wff, Trace_ptr* trace_out, NodeList_ptr symbols) {
  // There is no property at this level, so run.original is null and print_verdict must not be used
  // with this run.
  const InvarRun run = run_of(env, nullptr);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  be_ptr problem = Bmc_Utils_apply_inlining(be, Bmc_Gen_InvarProblem(fsm, wff));
  FreshSolve held;
  SatSolveResult result;
  if (!held.solve(env, run, be, problem, get_rbc2cnf_algorithm(run.opts), &result)) return 1;
  if (result == SAT_RESULT_UNSAT) return 0;
  if (result != SAT_RESULT_SAT) solver_failed(run.errors, result, "Bmc_GenSolveLtl: Unexpected value in sat result");
  // *trace_out is written only here. A caller has to set it to null beforehand to see whether a
  // trace was made.
  if (opt_counter_examples(run.opts) && trace_out != nullptr) {
    Trace_ptr trace = Bmc_Utils_generate_cntexample(enc, held.solver, problem, 1, "BMC Failed Induction", symbols);
    // The sequence may start in an unreachable state, so it is marked as an induction sequence and
    // not left as a counterexample.
    Trace_set_type(trace, TRACE_TYPE_INDUCTION_SEQUENCE);
    *trace_out = trace;
  }
  return 2;
}

int Bmc_GenSolveInvar(MarvoEnv_ptr env, Prop_ptr prop, bool must_solve, int dump_type, const char* dump_template) {
  // A property that already has a verdict is neither solved nor dumped again.
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const InvarRun run = run_of(env, prop);
  if (opt_cone_of_influence(run.opts)) Prop_apply_coi_for_bmc(env, prop);
  // The cone of influence reduction may already have given the property a machine; the
  // environment's machines are the fallback.
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(Prop_get_be_fsm(prop));
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  Prop_Rewriter_ptr rewriter = rewriter_of(env, prop, enc);
  Prop_RewriterGuard rewriter_guard(rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
  // The machine is read again from the rewritten property, which need not use the one of the
  // original.
  BeFsm_ptr fsm = Prop_get_be_fsm(rewritten);
  node_ptr wff = invariant_formula(env, rewritten);
  if (Utils_opt_verbose_level(run.opts) > 0) Logger_log(run.logger, "\nGenerating invariant problem\n");
  if (dump_type != 0) {
    be_ptr problem = Bmc_Utils_apply_inlining(be, Bmc_Gen_InvarProblem(fsm, wff));
    FreshSolve held;
    // This CNF is made for the dump alone. The solving below builds its problem again.
    held.cnf = Be_ConvertToCnf(be, problem, 0, get_rbc2cnf_algorithm(run.opts));
    Bmc_Dump_WriteProblem(enc, held.cnf, rewritten, 1, Bmc_Utils_GetNoLoopback(), dump_type, dump_template);
  }
  if (must_solve) {
    Trace_ptr trace = nullptr;
    switch (Bmc_induction_algorithm(env, fsm, wff, &trace, symbols_of(env, rewritten))) {
      case 0:
        print_verdict(run, "  is true\n");
        Prop_set_status(rewritten, Prop_True);
        break;
      // The status stays Unchecked, so another algorithm can still be tried on the same property.
      case 2:
        StreamMgr_print_output(run.streams, "-- cannot prove the ");
        print_invar(StreamMgr_get_output_ostream(run.streams), prop, get_prop_print_method(run.opts));
        StreamMgr_print_output(run.streams, " is true or false : the induction fails\n");
        if (trace != nullptr) {
          // The induction step is shown in a manager of its own and does not
          // join the environment's traces.
          TraceMgr_ptr mgr = TraceMgr_create(env);
          teld::Owned<TraceMgr_destroy> mgr_guard(mgr);
          TraceMgr_register_trace(mgr, trace);
          StreamMgr_print_output(run.streams, "-- as demonstrated by the following induction step sequence\n");
          // The new manager has no use for the environment's plugin numbers, so the explainer is
          // registered here and run by the number it gets.
          const int plugin = TraceMgr_register_plugin(mgr, TraceExplainer_create(true));
          TraceMgr_execute_plugin(mgr, nullptr, plugin, -1);
        }
        break;
      default:
        error_unreachable_code();
    }
  }
  // The status was set on the rewritten property. This hands it to the original, and has to happen
  // while the guard still holds the rewriter.
  Prop_Rewriter_update_original_property(rewriter);
  return 0;
}

int Bmc_een_sorensson_algorithm(MarvoEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr bool_fsm, node_ptr wff, int max_k,
                                int dump_type, const char* dump_template, Prop_ptr dump_prop, Prop_ptr,
                                bool print_steps, bool use_extra_step, Trace_ptr* trace_out) {
  const InvarRun run = run_of(env, dump_prop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  const int cnf_alg = get_rbc2cnf_algorithm(run.opts);
  if (Utils_opt_verbose_level(run.opts) > 0) Logger_log(run.logger, "\nGenerating invariant problem (Een/Sorensson)\n");
  // A negative bound leaves nothing to try and ends before anything is converted.
  if (max_k < 0) return BMC_INVAR_UNKNOWN;
  be_ptr p = Bmc_Conv_Bexp2Be(enc, wff);
  be_ptr init0 = Bmc_Model_GetInit0(fsm);
  // The list belongs to this function and is released by the guard on each return.
  NodeList_ptr vars = Bmc_Utils_get_vars_list_for_uniqueness_fsm(enc, bool_fsm);
  teld::Owned<NodeList_destroy> vars_guard(vars);
  const char* unexpected = "Bmc_GenSolveLtl: Unexpected value in sat result";

  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll_interrupt();
    if (Utils_opt_verbose_level(run.opts) > 1) Logger_log(run.logger, "\nBuilding the base for k=%d\n", k);
    // The path has no initial condition, so the base adds init0 to it while the step uses it as it
    // is.
    be_ptr path = Bmc_Model_GetUnrolling(fsm, 0, k);
    be_ptr not_pk = Be_Not(be, BeEnc_untimed_expr_to_timed(enc, p, k));
    // Assuming P before time k loses no counterexample: a path violating P earlier would have been
    // found by the base of that smaller bound.
    be_ptr before = holds_at(enc, p, 0, k);
    be_ptr both = Be_And(be, path, init0);
    be_ptr base = Bmc_Utils_apply_inlining(be, Be_And(be, both, Be_And(be, before, not_pk)));
    {
      // The block ends the life of this solver and its CNF before those of the step are created.
      FreshSolve held;
      if (dump_type != 0) {
        held.cnf = Be_ConvertToCnf(be, base, 1, cnf_alg);
        // Each bound's dump is named by its own bound, so that one bound's
        // files do not overwrite another's.
        dump_as(enc, held.cnf, dump_prop, k, dump_type, dump_template, "_base");
      }
      SatSolveResult result;
      if (!held.solve(env, run, be, base, cnf_alg, &result)) return BMC_INVAR_ERROR;
      // The model is a path from an initial state that first violates P at time k, so k is also
      // the length of the trace.
      if (result == SAT_RESULT_SAT) {
        if (opt_counter_examples(run.opts) && trace_out != nullptr) {
          *trace_out = Bmc_Utils_generate_cntexample(enc, held.solver, base, k, "BMC Counterexample",
                                                     SexpFsm_get_symbols_list(SEXP_FSM(bool_fsm)));
        }
        return BMC_INVAR_FALSE;
      }
      if (result != SAT_RESULT_UNSAT) solver_failed(run.errors, result, unexpected);
    }

    if (Utils_opt_verbose_level(run.opts) > 0) Logger_log(run.logger, "\nBuilding the step for k=%d\n", k);
    // A loop-free path of k+1 states on which P holds but at the last: state
    // k alone violates P, so only the first k need to differ.
    be_ptr unique = all_different(fsm, vars, k);
    be_ptr both2 = Be_And(be, path, before);
    // For k = 1 this is P at 0, a transition and NOT P at 1, the plain induction step. For k = 2
    // it needs P at 0 and 1, NOT P at 2, and states 0 and 1 to differ.
    be_ptr step = Bmc_Utils_apply_inlining(be, Be_And(be, both2, Be_And(be, not_pk, unique)));
    be_ptr problems[2] = {step, nullptr};
    if (use_extra_step) {
      // A loop-free path from an initial state that never comes back to one:
      // when none exists of k+1 states, every reachable state was seen.
      be_ptr never_init = Be_Truth(be);
      // State 0 is left out since it has to be initial. For k = 0 the loop adds nothing and the
      // condition is TRUE.
      for (int i = 1; i <= k; ++i) never_init = Be_And(be, never_init, Be_Not(be, Bmc_Model_GetInitI(fsm, i)));
      be_ptr both3 = Be_And(be, path, init0);
      problems[1] = Bmc_Utils_apply_inlining(be, Be_And(be, both3, Be_And(be, never_init, unique)));
    }
    for (be_ptr problem : problems) {
      // The second entry is null unless the extra step was asked for.
      if (problem == nullptr) break;
      FreshSolve held;
      if (dump_type != 0) {
        held.cnf = Be_ConvertToCnf(be, problem, 1, cnf_alg);
        dump_as(enc, held.cnf, dump_prop, k, dump_type, dump_template, "_step");
      }
      SatSolveResult result;
      if (!held.solve(env, run, be, problem, cnf_alg, &result)) return BMC_INVAR_ERROR;
      // One UNSAT answer is enough for a proof, but only because the bases of bounds 0 to k were
      // all refuted before; asking the step first would not be sound on its own.
      if (result == SAT_RESULT_UNSAT) return BMC_INVAR_TRUE;
      if (result != SAT_RESULT_SAT) solver_failed(run.errors, result, unexpected);
      if (print_steps) {
        print_progress(run, dump_prop,
                       std::string("-- no proof or counterexample found with bound ").append(std::to_string(k)));
      }
    }
  }
  // All bounds were used up without a proof or a counterexample.
  return BMC_INVAR_UNKNOWN;
}

int Bmc_een_sorensson_algorithm_without_dump(MarvoEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr bool_fsm, node_ptr wff,
                                             int max_k, bool use_extra_step, Trace_ptr* trace_out) {
  // With dump type 0 and no step printing, the null template and properties are not used.
  return Bmc_een_sorensson_algorithm(env, fsm, bool_fsm, wff, max_k, 0, nullptr, nullptr, nullptr, false,
                                     use_extra_step, trace_out);
}

int Bmc_GenSolveInvar_EenSorensson(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int dump_type, const char* dump_template,
                                   bool use_extra_step) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const InvarRun run = run_of(env, prop);
  if (opt_cone_of_influence(run.opts)) Prop_apply_coi_for_bmc(env, prop);
  if (Prop_get_be_fsm(prop) == nullptr) Prop_set_environment_fsms(env, prop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(Prop_get_be_fsm(prop));
  Prop_Rewriter_ptr rewriter = rewriter_of(env, prop, enc);
  Prop_RewriterGuard rewriter_guard(rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
  BoolSexpFsm_ptr bool_fsm = Prop_get_bool_sexp_fsm(rewritten);
  if (bool_fsm == nullptr) bool_fsm = MarvoEnv_get_bool_fsm(env);
  Trace_ptr trace = nullptr;
  // The rewritten property is passed for dumps and progress lines, while the verdict below prints
  // the original held in run.
  const int result =
      Bmc_een_sorensson_algorithm(env, Prop_get_be_fsm(rewritten), bool_fsm, invariant_formula(env, rewritten), max_k,
                                  dump_type, dump_template, rewritten, nullptr, true, use_extra_step, &trace);
  switch (result) {
    case BMC_INVAR_FALSE:
      print_verdict(run, "  is false\n");
      Prop_set_status(rewritten, Prop_False);
      if (trace != nullptr) {
        // Unlike the sequence of the classic check, this is a real execution. It joins the
        // environment's traces, and the property keeps its id.
        auto mgr = MarvoEnv_get_trace_mgr(env);
        StreamMgr_print_output(run.streams, "-- as demonstrated by the following execution sequence\n");
        TraceMgr_register_trace(mgr, trace);
        TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
        Prop_set_trace(rewritten, Trace_get_id(trace));
      }
      break;
    case BMC_INVAR_TRUE:
      print_verdict(run, "  is true\n");
      Prop_set_status(rewritten, Prop_True);
      break;
    // The bound was too small to decide, so the status is left as it was.
    case BMC_INVAR_UNKNOWN:
      StreamMgr_print_output(run.streams, "-- cannot prove the ");
      print_invar(StreamMgr_get_output_ostream(run.streams), prop, get_prop_print_method(run.opts));
      StreamMgr_print_output(run.streams, " is true or false.\n");
      break;
    default:
      error_unreachable_code();
  }
  // Carries status and trace number from the rewritten property to the original while the rewriter
  // is still held.
  Prop_Rewriter_update_original_property(rewriter);
  return 0;
}
