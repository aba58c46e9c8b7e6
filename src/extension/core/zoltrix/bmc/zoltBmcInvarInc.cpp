// Invariants by SMT bounded model checking on one growing set of
// assertions: incremental falsification (whole runs and single bounds for
// callers that raise the bound), zigzag induction over simple paths on one
// encoder, and dual induction with base and step on encoders of their own.
// What holds for every larger bound is asserted for good; what belongs to
// one bound sits inside a backtrack point popped before the bound grows.
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcInt.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

using zoltbmc::Backtrack;
using zoltbmc::PreparedProp;
using zoltbmc::Services;

namespace {

// Raises the bound on encoders whose assertions are kept from one bound to the next. A round
// asserts its lasting part first, opens a backtrack point, adds the negated invariant and solves;
// the point is gone before the next round begins. Falsification asks only for violations, while
// zigzag and dual induction also try a step question once the base question at the same bound has
// failed to find one. The loops reset their encoders first, but the single-bound variant keeps
// what is there, since its caller drives the bound.
const char* const kUnexpected = "unexpected result from Zoltrix";

// The negated invariant placed at time t. It contradicts the invariant at t, which later rounds
// may assume, so callers assert it inside a backtrack point.
node_ptr not_at(const Services& sv, node_ptr p, int t) {
  return ExprMgr_not(sv.em, ZoltBmc_untimed_expr_to_time(sv.em, p, t));
}

// The verdict lines of a counterexample of size k found by zigzag or dual
// (its trace registered under index, or -1).
void report_counterexample(const Services& sv, const PreparedProp& pp, int k, int index) {
  sv.out("-- ");
  sv.print_invar(pp.original());
  sv.out("is false, a counter-example of size " + zoltbmc::decimal(k) + " exists\n");
  if (index >= 0 && sv.show_trace()) {
    sv.out("-- as demonstrated by the following execution sequence\n");
    sv.print_trace(index);
  }
  pp.set_status(Prop_False);
  // Index -1 passes through harmlessly: set_trace() ignores negative values.
  pp.set_trace(index);
}

void report_proof(const Services& sv, const PreparedProp& pp) {
  sv.out("-- ");
  sv.print_invar(pp.original());
  sv.out("is true\n");
  pp.set_status(Prop_True);
}

// Sets no status, so the caller's loop can go on, and a property still open after the last bound
// stays unchecked.
void report_undecided(const Services& sv, const PreparedProp& pp, int k) {
  sv.out("-- no proof or counter-example found with bound " + zoltbmc::decimal(k) + "\n");
  sv.log_for_invar(pp.original());
}

}  // namespace

// With max_k 4 and step 3 the first round unrolls bounds 1 and 2 and asks for a violation at 0 to
// 2. The second starts at 3, unrolls 4 and asks for 3 to 4; k then becomes 6 and the loop ends.
int ZoltBmc_SolveInvar_falsification_incremental(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k,
                                                 int step) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  if (step < 1) {
    ErrorMgr_rpterr(sv.errors, "the step of falsification must be at least 1 (%d given)", step);
  }
  PreparedProp pp(env, prop, enc);
  SexpFsm_ptr fsm = pp.fsm();
  node_ptr p = pp.invariant();
  if (sv.verbose_gt(0)) {
    Logger_log(sv.logger, "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
  }
  ZoltEnc_reset_assertions(enc);
  int found = -1;
  int trace = -1;
  for (int k = 0; k <= max_k;) {
    ErrorMgr_poll_interrupt();
    // Asserted outside the backtrack point, because the later windows build on it.
    ZoltEnc_assert_expr(enc, Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, p, k));
    const int end = k + step;
    // An exclusive end, cut so that the last bound asked is max_k: for k 3, step 3 and max_k 4 it
    // is 5.
    const int stop = end < max_k + 1 ? end : max_k + 1;
    for (int j = k + 1; j < stop; ++j) ZoltEnc_assert_expr(enc, Zolt_Bmc_Gen_unrolling_fragment(enc, fsm, j));
    Backtrack bt(enc);
    bt.push();
    // One violation anywhere in the window is enough. The invariant is not yet asserted for the
    // bounds after k, because that would rule out the very violations asked for.
    ZoltEnc_assert_expr(enc, ZoltBmc_untimed_to_timed_or_interval(sv.em, ExprMgr_not(sv.em, p), k, stop - 1));
    if (sv.solve(enc, kUnexpected) == ZOLT_SAT) {
      found = stop - 1;
      if (sv.counter_examples()) {
        trace =
            Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC counterexample", found);
      }
      break;
    }
    sv.out("-- no counterexample ");
    if (sv.show_trace()) {
      sv.out("found for ");
      sv.print_invar(prop);
    }
    sv.out("up to " + zoltbmc::decimal(k) + "\n");
    // Popped before the invariant is asserted for the window: inside the point those assertions
    // would be lost with it, and they would clash with the negation.
    bt.pop();
    // The window's bounds keep P from now on; the fragments already there
    // carry their paths.
    for (int j = k + 1; j < stop; ++j) {
      ZoltEnc_assert_expr(enc, Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, p, j));
    }
    k = end;
  }
  if (found >= 0) {
    pp.set_status(Prop_False);
    if (trace >= 0) pp.set_trace(trace);
    if (sv.show_trace()) {
      sv.out("-- ");
      sv.print_invar(prop);
      sv.out("is false, a counter-example of size " + zoltbmc::decimal(found) + " exists\n");
      if (trace >= 0) {
        sv.out("-- as demonstrated by the following execution sequence\n");
        sv.print_trace(trace);
      }
    }
  }
  pp.finish();
  return 0;
}

// Neither resets the encoder nor looks at the status, so a caller can raise k call by call on one
// encoder and keep the earlier bounds asserted. No status is set either: the returned trace is the
// answer, and null means that no trace was obtained.
Trace_ptr ZoltBmc_SolveInvar_falsification_incremental_step(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k) {
  const Services sv(env);
  PreparedProp pp(env, prop, enc);
  SexpFsm_ptr fsm = pp.fsm();
  ZoltEnc_assert_expr(enc, Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, pp.invariant(), k));
  Trace_ptr trace = nullptr;
  {
    // The inner block closes the backtrack point before finish() lets the rewriter and its monitor
    // layer go.
    Backtrack bt(enc);
    bt.push();
    ZoltEnc_assert_expr(enc, not_at(sv, pp.invariant(), k));
    if (sv.solve(enc, kUnexpected) == ZOLT_SAT) {
      const std::vector<std::string>* layers = BaseEnc_get_committed_layer_names(BASE_ENC(enc));
      teld::Owned<NodeList_destroy> vars(
          SymbTable_get_layers_sf_i_vars(BaseEnc_get_symb_table(BASE_ENC(enc)), *layers));
      trace = Zolt_create_trace_from_zolt_model(enc, vars.get(), TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", k);
      if (trace != nullptr && sv.verbose_gt(0)) {
        Logger_log(sv.logger, "-- a trace is available as demonstrated by the following execution sequence\n");
        TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
        teld::Owned<TraceOpt_destroy> trace_opts(TraceOpt_create_from_env(env));
        // The trace is not registered and has no index, so the plugin is applied to it directly.
        TracePlugin_action(TraceMgr_get_plugin_at_index(mgr, TraceMgr_get_default_plugin(mgr)), trace,
                           trace_opts.get());
      }
    }
  }
  pp.finish();
  return trace;
}

// Two questions share each bound: a violation at k on a path from an initial state, then one on
// any path with distinct states. SAT for the first refutes, UNSAT for the second proves.
int ZoltBmc_SolveInvar_ZigZag(MarvoEnv_ptr env, Prop_ptr prop, ZoltEnc_ptr enc, int max_k) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  PreparedProp pp(env, prop, enc);
  SexpFsm_ptr fsm = pp.fsm();
  node_ptr p = pp.invariant();
  if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nGenerating BMC invariant problem for zigzag algorithm.\n");
  // A caller's encoder may hold assertions of an earlier check: they would
  // constrain this one's paths.
  ZoltEnc_reset_assertions(enc);
  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll_interrupt();
    ZoltEnc_assert_expr(enc, Zolt_Bmc_Gen_InvarProblem_Zigzag_common(enc, fsm, p, k));
    Backtrack bt(enc);
    bt.push();
    ZoltEnc_assert_expr(enc, not_at(sv, p, k));
    // A second, nested point holds the initial-state condition, so that it can be dropped for the
    // step question while the negated invariant stays.
    bt.push();
    ZoltEnc_assert_expr(enc, Zolt_Bmc_Gen_InvarProblem_Zigzag_base_init(enc, fsm));
    if (sv.solve(enc, kUnexpected) == ZOLT_SAT) {
      int trace = -1;
      if (sv.counter_examples()) {
        trace = Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", k);
      }
      // Takes off only the inner point; the destructor removes the outer one on the break.
      bt.pop();
      report_counterexample(sv, pp, k, trace);
      break;
    }
    bt.pop();
    const node_ptr unique = Zolt_Bmc_Gen_InvarProblem_Zigzag_uniqueness(enc, fsm, p, k);
    // This copy goes with the pop below; the same formula is asserted again after it to last.
    ZoltEnc_assert_expr(enc, unique);
    if (sv.solve(enc, kUnexpected) == ZOLT_UNSAT) {
      bt.pop();
      report_proof(sv, pp);
      break;
    }
    bt.pop();
    // The states of a simple path stay pairwise distinct at every larger
    // bound: kept for good, so that a finite model's recurrence diameter
    // ends the induction.
    ZoltEnc_assert_expr(enc, unique);
    report_undecided(sv, pp, k);
  }
  pp.finish();
  return 0;
}

// The property is prepared for both encoders at once, since base and step are asked about the same
// rewritten invariant.
int ZoltBmc_SolveInvar_Dual(MarvoEnv_ptr env, ZoltEnc_ptr base_enc, ZoltEnc_ptr step_enc, Prop_ptr prop, int max_k) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  PreparedProp pp(env, prop, base_enc, step_enc);
  SexpFsm_ptr fsm = pp.fsm();
  node_ptr p = pp.invariant();
  if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nGenerating BMC invariant problem for dual algorithm.\n");
  ZoltEnc_reset_assertions(base_enc);
  ZoltEnc_reset_assertions(step_enc);
  for (int k = 0; k <= max_k; ++k) {
    ErrorMgr_poll_interrupt();
    ZoltEnc_assert_expr(base_enc, Zolt_Bmc_Gen_InvarProblem_Dual_base(base_enc, fsm, p, k));
    {
      // The block confines the negated invariant to the base question; the base encoder is back to
      // its lasting assertions before the step is asked.
      Backtrack bt(base_enc);
      bt.push();
      ZoltEnc_assert_expr(base_enc, not_at(sv, p, k));
      if (sv.solve(base_enc, kUnexpected) == ZOLT_SAT) {
        int trace = -1;
        if (sv.counter_examples()) {
          trace =
              Zolt_Bmc_Utils_extract_register_trace(fsm, base_enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC counterxample", k);
        }
        bt.pop();
        report_counterexample(sv, pp, k, trace);
        break;
      }
    }
    // Reached only when the base question at k was UNSAT, so a proof by the step rests on bounds 0
    // to k being free of violations.
    ZoltEnc_assert_expr(step_enc, Zolt_Bmc_Gen_InvarProblem_Dual_step(step_enc, fsm, p, k));
    Backtrack bt(step_enc);
    bt.push();
    ZoltEnc_assert_expr(step_enc, not_at(sv, p, k));
    // The answer is kept and the point popped before reporting, as no model of the step is needed.
    const zolt_result r = sv.solve(step_enc, kUnexpected);
    bt.pop();
    if (r == ZOLT_UNSAT) {
      report_proof(sv, pp);
      break;
    }
    report_undecided(sv, pp, k);
  }
  pp.finish();
  return 0;
}
