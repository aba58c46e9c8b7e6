// Invariants by incremental SAT: ZigZag (base and step share one solver and
// differ by the removable group of the initial states), dual (a base and a
// step solver extended together, the step closed forward or backward) and
// falsification (windows of bounds, no proof attempt).
#include <algorithm>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcInvar.h"
#include "checker/core/bmc/bmcInvarInt.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcTrace.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/mc/mc.h"
#include "checker/core/sat/sat.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/fatal.h"
#include "kit/Owned.h"

using namespace bmcinvar;

namespace {

// A prepared check: the rewriter, the rewritten property, its machine,
// the invariant's BE and the trace symbols.
struct IncCheck {
  InvarRun run;
  // Not released by this struct: each entry function puts it under a guard right after prepare.
  Prop_Rewriter_ptr rewriter = nullptr;
  // Verdicts are set on this property and reach the original only through the rewriter's update at
  // the end.
  Prop_ptr rewritten = nullptr;
  BeFsm_ptr fsm = nullptr;
  BeEnc_ptr enc = nullptr;
  Be_Manager_ptr be = nullptr;
  // The untimed invariant; p_at shifts it to a time.
  be_ptr p = nullptr;
  int cnf_alg = 0;
};

// Fills only the run, the encoding, its manager and the rewriter. The other members stay null
// until rewrite is called, which lets the caller guard the rewriter before it does any work.
IncCheck prepare(MarvoEnv_ptr env, Prop_ptr prop) {
  IncCheck c{run_of(env, prop)};
  c.enc = BeFsm_get_be_encoding(Prop_compute_ground_be_fsm(env, prop));
  c.be = BeEnc_get_be_manager(c.enc);
  c.rewriter = rewriter_of(env, prop, c.enc);
  return c;
}

// Needs a prepared check. The machine is taken from the rewritten property, while the encoding
// stays the one that the rewriter was created with.
void rewrite(IncCheck& c) {
  c.rewritten = Prop_Rewriter_rewrite(c.rewriter);
  c.fsm = Prop_get_be_fsm(c.rewritten);
  c.p = Bmc_Conv_Bexp2Be(c.enc, invariant_formula(c.run.env, c.rewritten));
  c.cnf_alg = get_rbc2cnf_algorithm(c.run.opts);
}

// The solvers, groups' owners and kept CNFs of a run, released on every
// way out.
struct IncHeld {
  // The second place is used by the dual algorithm alone, for its step solver.
  SatIncSolver_ptr solvers[2] = {nullptr, nullptr};
  // They live until the end of the run because watch hands out plain pointers to them, whose
  // polarity is set after later solver calls.
  std::vector<Be_Cnf_ptr> cnfs;
  NodeList_ptr vars = nullptr;
  ~IncHeld() {
    for (SatIncSolver_ptr s : solvers) {
      if (s != nullptr) SatIncSolver_destroy(s);
    }
    for (Be_Cnf_ptr c : cnfs) Be_Cnf_Delete(c);
    if (vars != nullptr) NodeList_destroy(vars);
  }
};

// Returns null after printing the message; the entry functions then give 1 and leave the property
// undecided.
SatIncSolver_ptr create_solver(const IncCheck& c) {
  SatIncSolver_ptr s = Sat_CreateIncSolver(c.run.env, get_sat_solver(c.run.opts));
  if (s == nullptr) {
    StreamMgr_print_error(c.run.streams, "Incremental sat solver '%s' is not available.\n", get_sat_solver(c.run.opts));
  }
  return s;
}

// The formula holds for as long as its group does: for the whole run in the permanent group, until
// the group is destroyed in another.
void assert_in(const IncCheck& c, SatIncSolver_ptr solver, SatGroup group, be_ptr f) {
  Bmc_Utils_add_be_into_inc_solver_positively(solver, group, f, c.enc, c.cnf_alg);
}

// Both polarities of f go to the permanent group, so that its literal can
// be forced either way later; the CNF is kept for that.
Be_Cnf_ptr watch(const IncCheck& c, IncHeld& held, SatIncSolver_ptr solver, be_ptr f) {
  Be_Cnf_ptr cnf = Be_ConvertToCnf(c.be, Bmc_Utils_apply_inlining4inc(c.be, f), 0, c.cnf_alg);
  held.cnfs.push_back(cnf);
  SatSolver_add(SAT_SOLVER(solver), cnf, SatSolver_get_permanent_group(SAT_SOLVER(solver)));
  return cnf;
}

be_ptr p_at(const IncCheck& c, int t) { return BeEnc_untimed_expr_to_timed(c.enc, c.p, t); }

// Returns only for SAT and UNSAT, so after it callers may take "not SAT" to mean UNSAT and the
// other way round.
void check_answer(const IncCheck& c, SatSolveResult result, const char* function) {
  if (result == SAT_RESULT_SAT || result == SAT_RESULT_UNSAT) return;
  if (result == SAT_RESULT_TIMEOUT || result == SAT_RESULT_MEMOUT || result == SAT_RESULT_ERROR) {
    // The text is empty because these three results each have their own message.
    solver_failed(c.run.errors, result, "");
  }
  ErrorMgr_internal_error(c.run.errors, "%s:%d:%s: Unexpected value in satResult (%d)", "core/bmc/bmcBmcInc", __LINE__,
                          function, static_cast<int>(result));
}

void proved(const IncCheck& c) {
  print_verdict(c.run, "  is true\n");
  Prop_set_status(c.rewritten, Prop_True);
}

// Must be called while the solver still holds the model of its last SAT answer, that is, before a
// group is destroyed or another solve is made. With counterexamples switched off the verdict is
// still printed and set, but no trace is built.
void refuted(const IncCheck& c, SatIncSolver_ptr solver, be_ptr problem, int k) {
  print_verdict(c.run, "  is false\n");
  Prop_set_status(c.rewritten, Prop_False);
  if (!opt_counter_examples(c.run.opts)) return;
  Trace_ptr trace =
      Bmc_Utils_generate_and_print_cntexample(c.enc, MarvoEnv_get_trace_mgr(c.run.env), SAT_SOLVER(solver), problem, k,
                                              "BMC Counterexample", symbols_of(c.run.env, c.rewritten));
  Prop_set_trace(c.rewritten, Trace_get_id(trace));
}

void progress(const IncCheck& c, const std::string& line) { print_progress(c.run, c.run.original, line); }

std::string bound_line(int k) {
  return std::string("-- no proof or counterexample found with bound ").append(std::to_string(k));
}

}  // namespace

int Bmc_GenSolveInvarZigzag(MarvoEnv_ptr env, Prop_ptr prop, int max_k) {
  const InvarRun run0 = run_of(env, prop);
  if (Utils_opt_verbose_level(run0.opts) > 2) Logger_log(run0.logger, "The invariant solving algorithm is ZigZag\n");
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  IncCheck c = prepare(env, prop);
  Prop_RewriterGuard rewriter_guard(c.rewriter);
  rewrite(c);
  if (Utils_opt_verbose_level(c.run.opts) > 0) Logger_log(c.run.logger, "\nSolving invariant problem (ZigZag)\n");
  IncHeld held;
  SatIncSolver_ptr solver = held.solvers[0] = create_solver(c);
  if (solver == nullptr) {
    // Done on this early way out as well, though no verdict has been set.
    Prop_Rewriter_update_original_property(c.rewriter);
    return 1;
  }
  SatSolver_ptr plain = SAT_SOLVER(solver);
  const SatGroup permanent = SatSolver_get_permanent_group(plain);
  // The initial states sit in a group of their own: the step check solves
  // without it, the base check with it.
  const SatGroup init_group = SatIncSolver_create_group(solver);
  Olist_ptr excluded = Olist_create();
  teld::Owned<Olist_destroy> list_guard(excluded);
  // The list holds the group number itself in place of a pointer, so there is no element to free.
  Olist_append(excluded, reinterpret_cast<void*>(init_group));
  assert_in(c, solver, init_group, Bmc_Model_GetInit0(c.fsm));
  held.vars = Bmc_Utils_get_vars_list_for_uniqueness(c.enc, c.rewritten);
  // On entry to round k the permanent group holds P at times 0 to k-1, the transitions up to state
  // k, and the pairwise difference of states 0 to k-1. State k is still free to violate P.
  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll_interrupt();
    if (Utils_opt_verbose_level(c.run.opts) > 0) Logger_log(c.run.logger, "\nExtending the step to k=%d\n", k);
    const SatGroup group = SatIncSolver_create_group(solver);
    Be_Cnf_ptr pk = watch(c, held, solver, p_at(c, k));
    // NOT P at k is needed for this round only, so it goes into a group that can be taken away.
    SatSolver_set_polarity(plain, pk, -1, group);
    // Leaving out the initial states turns the question into the induction step: can a loop-free
    // path that kept P so far reach a violation at k from anywhere?
    SatSolveResult result = SatIncSolver_solve_without_groups(solver, excluded);
    check_answer(c, result, "Bmc_GenSolveInvarZigzag");
    // This is a full proof although the base of bound k was not asked. That base is the same
    // problem with the initial states added, so it has no model either, and the smaller bases were
    // refuted in earlier rounds.
    if (result == SAT_RESULT_UNSAT) {
      proved(c);
      break;
    }
    if (Utils_opt_verbose_level(c.run.opts) > 0) Logger_log(c.run.logger, "\nExtending the base to k=%d\n", k);
    // Now the initial states take part, so a model is a real counterexample. The difference
    // constraints hide none, since a shortest path to a violation repeats no state.
    result = SatSolver_solve_all_groups(plain);
    check_answer(c, result, "Bmc_GenSolveInvarZigzag");
    if (result == SAT_RESULT_SAT) {
      refuted(c, solver, p_at(c, k), k);
      break;
    }
    if (Utils_opt_verbose_level(c.run.opts) > 0) {
      Logger_log(c.run.logger, "No counter-example path of length %d found\n", k);
    }
    // The group has to go before P at k is asserted. With both in the solver every later question
    // would be UNSAT, and the next step check would report a false proof.
    SatIncSolver_destroy_group(solver, group);
    SatSolver_set_polarity(plain, pk, 1, permanent);
    // Adds just the one new transition, from state k to k+1; the earlier ones are already in the
    // solver.
    assert_in(c, solver, permanent, Bmc_Model_GetUnrolling(c.fsm, k, k + 1));
    // Round 2 adds the pairs (0,2) and (1,2). The new state k+1 is not compared until the next
    // round, after it has been tried as the violating one.
    for (int i = 0; i < k; ++i) assert_in(c, solver, permanent, differ(c.enc, held.vars, i, k));
    progress(c, bound_line(k));
  }
  Prop_Rewriter_update_original_property(c.rewriter);
  return 0;
}

int Bmc_GenSolveInvarDual(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int closure) {
  const InvarRun run0 = run_of(env, prop);
  // Checked before the status, so a wrong closure value is reported even for a property that
  // already has a verdict.
  if (closure != 0 && closure != 1) error_unreachable_code();
  if (Utils_opt_verbose_level(run0.opts) > 2) {
    Logger_log(run0.logger, "The invariant solving algorithm is Dual\n");
    Logger_log(run0.logger, closure == 1 ? "using forward closure strategy\n" : "using backward closure strategy\n");
  }
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  IncCheck c = prepare(env, prop);
  Prop_RewriterGuard rewriter_guard(c.rewriter);
  rewrite(c);
  const bool forward = closure == 1;
  // The backward path chains states only, so the strategy is refused with a message when the
  // encoding has input variables.
  if (!forward && BeEnc_get_input_vars_num(c.enc) > 0) {
    StreamMgr_print_error(c.run.streams,
                          "Dual algorithm with backward closure strategy\ncan not be used when the model being "
                          "checked\ncontains input variables. Use forward strategy\ninstead.\n");
    Prop_Rewriter_update_original_property(c.rewriter);
    return 1;
  }
  if (Utils_opt_verbose_level(c.run.opts) > 0) Logger_log(c.run.logger, "\nSolving invariant problem (Dual)\n");
  IncHeld held;
  SatIncSolver_ptr base = held.solvers[0] = create_solver(c);
  // The step solver is not tried when the base solver could not be made, so the message appears
  // once.
  SatIncSolver_ptr step = base != nullptr ? (held.solvers[1] = create_solver(c)) : nullptr;
  if (step == nullptr) {
    Prop_Rewriter_update_original_property(c.rewriter);
    return 1;
  }
  const SatGroup base_perm = SatSolver_get_permanent_group(SAT_SOLVER(base));
  const SatGroup step_perm = SatSolver_get_permanent_group(SAT_SOLVER(step));
  assert_in(c, base, base_perm, Bmc_Model_GetInit0(c.fsm));
  // The backward path is numbered from its end: state 0 is the violating one and stays so for the
  // whole run, which is why NOT P at 0 can be permanent.
  if (!forward) {
    Be_Cnf_ptr p0 = watch(c, held, step, p_at(c, 0));
    SatSolver_set_polarity(SAT_SOLVER(step), p0, -1, step_perm);
  }
  held.vars = Bmc_Utils_get_vars_list_for_uniqueness(c.enc, c.rewritten);
  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll_interrupt();
    if (Utils_opt_verbose_level(c.run.opts) > 0) Logger_log(c.run.logger, "\nExtending the base to k=%d\n", k);
    // The base part of the round works as in ZigZag, but in a solver that holds the initial states
    // permanently and takes no difference constraints.
    const SatGroup group = SatIncSolver_create_group(base);
    Be_Cnf_ptr pk = watch(c, held, base, p_at(c, k));
    SatSolver_set_polarity(SAT_SOLVER(base), pk, -1, group);
    SatSolveResult result = SatSolver_solve_all_groups(SAT_SOLVER(base));
    check_answer(c, result, "Bmc_GenSolveInvarDual");
    if (result == SAT_RESULT_SAT) {
      refuted(c, base, p_at(c, k), k);
      break;
    }
    if (Utils_opt_verbose_level(c.run.opts) > 0) {
      Logger_log(c.run.logger, "No counter-example path of length %d found\n", k);
    }
    // As P at k becomes permanent next, its negation has to be withdrawn first, or the base solver
    // would be contradictory from here on.
    SatIncSolver_destroy_group(base, group);
    SatSolver_set_polarity(SAT_SOLVER(base), pk, 1, base_perm);
    assert_in(c, base, base_perm, Bmc_Model_GetUnrolling(c.fsm, k, k + 1));

    if (Utils_opt_verbose_level(c.run.opts) > 0) Logger_log(c.run.logger, "\nExtending the step to k=%d\n", k);
    if (forward) {
      assert_in(c, step, step_perm, Bmc_Model_Invar_Dual_forward_unrolling(c.fsm, c.p, k));
      if (k > 0) assert_in(c, step, step_perm, bmc_build_uniqueness(c.fsm, held.vars, 0, k));
      // The violation at k is put in a group of its own, because the path goes on through state k
      // in the next round.
      const SatGroup g2 = SatIncSolver_create_group(step);
      assert_in(c, step, g2, Be_Not(c.be, p_at(c, k)));
      result = SatSolver_solve_all_groups(SAT_SOLVER(step));
      check_answer(c, result, "Bmc_GenSolveInvarDual");
      // The bases of bounds 0 to k have been refuted by now, the last one just above, so an UNSAT
      // step completes the proof.
      if (result == SAT_RESULT_UNSAT) {
        proved(c);
        break;
      }
      SatIncSolver_destroy_group(step, g2);
    } else {
      // All of the step solver is permanent here, so no group is needed. In round k it asks for a
      // path of k transitions whose last state violates P while the states before it satisfy P; in
      // round 0 it asks only for a state violating P.
      result = SatSolver_solve_all_groups(SAT_SOLVER(step));
      check_answer(c, result, "Bmc_GenSolveInvarDual");
      if (result == SAT_RESULT_UNSAT) {
        proved(c);
        break;
      }
      // The backward path runs from state k+1 down to state 0, where P
      // fails: the transition from k+1 enters k.
      be_ptr trans = BeEnc_untimed_expr_to_times(c.enc, BeFsm_get_trans(c.fsm), k + 1, k + 1, k + 1, k);
      be_ptr invar = BeFsm_get_invar(c.fsm);
      be_ptr invar_timed = BeEnc_untimed_expr_to_timed(c.enc, invar, k);
      assert_in(c, step, step_perm,
                Be_And(c.be, trans, Be_And(c.be, invar_timed, BeEnc_untimed_expr_to_timed(c.enc, invar, k + 1))));
      // P holds in each state added this way, while state 0 violates it. State 0 therefore differs
      // from all the others without a constraint saying so.
      assert_in(c, step, step_perm, p_at(c, k + 1));
      if (k >= 2) assert_in(c, step, step_perm, bmc_build_uniqueness(c.fsm, held.vars, 1, k + 1));
    }
    progress(c, bound_line(k));
  }
  Prop_Rewriter_update_original_property(c.rewriter);
  return 0;
}

int Bmc_GenSolveInvarFalsification(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int step) {
  const InvarRun run0 = run_of(env, prop);
  if (Utils_opt_verbose_level(run0.opts) > 2) {
    Logger_log(run0.logger, "The invariant solving algorithm is Falsification\n");
  }
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  // A width below 1 would keep the loop from moving on.
  if (step < 1) error_unreachable_code();
  IncCheck c = prepare(env, prop);
  Prop_RewriterGuard rewriter_guard(c.rewriter);
  rewrite(c);
  if (Utils_opt_verbose_level(c.run.opts) > 0) {
    Logger_log(c.run.logger, "\nSolving invariant problem (Falsification)\n");
  }
  IncHeld held;
  SatIncSolver_ptr solver = held.solvers[0] = create_solver(c);
  if (solver == nullptr) {
    Prop_Rewriter_update_original_property(c.rewriter);
    return 1;
  }
  SatSolver_ptr plain = SAT_SOLVER(solver);
  const SatGroup permanent = SatSolver_get_permanent_group(plain);
  assert_in(c, solver, permanent, Bmc_Model_GetInit0(c.fsm));
  const bool single = step == 1;
  for (int k = 0; k <= max_k; k += step) {
    ErrorMgr_poll_interrupt();
    // The end o is exclusive and cut at max_k + 1. With max_k = 10 and step = 4 the windows cover
    // 0 to 3, 4 to 7 and 8 to 10.
    const int o = std::min(k + step, max_k + 1);
    if (Utils_opt_verbose_level(c.run.opts) > 0) {
      if (single) {
        Logger_log(c.run.logger, "\nExtending the base to k=%d\n", k);
      } else {
        Logger_log(c.run.logger, "\nExtending the base to k in [%d:%d]\n", k, o);
      }
    }
    const SatGroup group = SatIncSolver_create_group(solver);
    // These pointers are for asserting P after the solve; the CNFs themselves belong to held.
    std::vector<Be_Cnf_ptr> kept;
    be_ptr f = Be_Falsity(c.be);
    for (int i = k; i < o; ++i) {
      kept.push_back(watch(c, held, solver, p_at(c, i)));
      // The window asks one question, whether P fails at any of its times. For the window 4 to 7 f
      // is NOT P4 OR NOT P5 OR NOT P6 OR NOT P7.
      f = Be_Or(c.be, f, Be_Not(c.be, p_at(c, i)));
    }
    // Only the transitions inside the window are missing here. The one leading into state k was
    // added at the end of the previous round, so a window of one time adds nothing.
    if (o - k > 1) assert_in(c, solver, permanent, Bmc_Model_GetUnrolling(c.fsm, k, o - 1));
    assert_in(c, solver, group, f);
    const SatSolveResult result = SatSolver_solve_all_groups(plain);
    check_answer(c, result, "Bmc_GenSolveInvarFalsification");
    if (result == SAT_RESULT_SAT) {
      // The trace is built up to the last time of the window, even when P already fails at an
      // earlier one.
      refuted(c, solver, f, o - 1);
      break;
    }
    if (Utils_opt_verbose_level(c.run.opts) > 0) {
      if (single) {
        Logger_log(c.run.logger, "No counter-example path of length %d found\n", k);
      } else {
        Logger_log(c.run.logger, "No counter-example path of length between %d and %d found\n", k, o - 1);
      }
    }
    // The disjunction f goes first, because P at every time of the window contradicts it.
    SatIncSolver_destroy_group(solver, group);
    for (Be_Cnf_ptr cnf : kept) SatSolver_set_polarity(plain, cnf, 1, permanent);
    // Links the last state of this window with the first of the next: after the window 0 to 3 it
    // is the transition from 3 to 4.
    assert_in(c, solver, permanent, Bmc_Model_GetUnrolling(c.fsm, o - 1, o));
    progress(c, single ? bound_line(k)
                       : std::string("-- no proof or counterexample found with bound between ")
                             .append(std::to_string(k))
                             .append(" and ")
                             .append(std::to_string(o - 1)));
  }
  // No round sets the property to true, so when the bounds run out it keeps the status Unchecked.
  Prop_Rewriter_update_original_property(c.rewriter);
  return 0;
}
