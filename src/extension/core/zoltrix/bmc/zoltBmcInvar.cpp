// Invariants by SMT bounded model checking, one problem per question: the
// entry point over the algorithm codes, classic induction, Een-Sorensson
// temporal induction and falsification in windows of bounds, and the
// solver call with its verdict texts.
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/bmc/zoltBmcDump.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcInt.h"
#include "extension/core/zoltrix/bmc/zoltBmcItp.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Owned.h"

using zoltbmc::Backtrack;
using zoltbmc::PreparedProp;
using zoltbmc::Services;

namespace {

// Checks an invariant by building SMT problems from its prepared form and reading SAT or UNSAT as
// a verdict. The entry point picks an encoder and a driver by algorithm code and runs both under
// the error manager's protection. The drivers defined here skip a property that already has a
// status, prepare it, generate and optionally dump their problems, and assert them on the encoder
// only when solving is wanted. Verdicts are set on the rewritten property and copied back by
// finish(). A return of 0 means that the check ran to its end, whether the property was proved,
// refuted or left undecided.
const char* const kSourceFile = "core/zoltrix/bmc/bmcNonInc";

// Dumps the problem under the template's name for bound k (loop 0) plus
// suffix and the format's extension; a failed dump is a warning only.
void dump_problem(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, node_ptr problem, const char* templ, int format,
                  int k, const char* suffix) {
  // No template means that no dump was asked for.
  if (templ == nullptr) return;
  const std::string name = zolt_bmc_dump_expand_filename(env, k, 0, Prop_get_index(prop), templ, suffix,
                                                         zolt_bmc_dump_format_to_string(env, format));
  zolt_bmc_dump_to_file(enc, problem, name.c_str(), format);
}

}  // namespace

// Returns 1 for SAT and 0 for UNSAT, and prints the text parts of that outcome which are not null.
// The problem stays asserted on return, so a caller that goes on using the encoder has to wrap the
// call in a backtrack point, as the Een-Sorensson loop does.
int zolt_bmc_invoke_sat_solver_for_problem(ZoltEnc_ptr enc, node_ptr problem, const char* sat_prefix, Prop_ptr sat_prop,
                                           const char* sat_suffix, const char* unsat_prefix, Prop_ptr unsat_prop,
                                           const char* unsat_suffix) {
  const Services sv(ENV_OBJ_GET_ENV(enc));
  ZoltEnc_assert_expr(enc, problem);
  if (sv.solve(enc, "unexpected result from Zoltrix") == ZOLT_SAT) {
    if (sat_prefix != nullptr) sv.out(sat_prefix);
    if (sat_prop != nullptr) sv.print_invar(sat_prop);
    if (sat_suffix != nullptr) sv.out(sat_suffix);
    sv.out("\n");
    return 1;
  }
  // The line break follows only if something was printed, so a caller passing three nulls for
  // UNSAT gets no output at all. The SAT branch ends its line unconditionally.
  bool printed = false;
  if (unsat_prefix != nullptr) {
    sv.out(unsat_prefix);
    printed = true;
  }
  if (unsat_prop != nullptr) {
    sv.print_invar(unsat_prop);
    printed = true;
  }
  if (unsat_suffix != nullptr) {
    sv.out(unsat_suffix);
    printed = true;
  }
  if (printed) sv.out("\n");
  return 0;
}

// One question decides this check: UNSAT proves the invariant, while SAT only says that the
// induction failed and leaves the status unchecked. The problem is asserted without a backtrack
// point and remains on the encoder.
int ZoltBmc_GenSolveInvar(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, bool solve, const char* dump_template,
                          int dump_format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  PreparedProp pp(env, prop, enc);
  if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nGenerating BMC invariant problem for classic algorithm\n");
  node_ptr problem = ZoltBmc_Gen_InvarProblem(enc, pp.fsm(), pp.invariant());
  // Filed under bound 1, the same bound with which the trace of a failed step is read below.
  dump_problem(env, enc, prop, problem, dump_template, dump_format, 1, "_bmc_classic");
  if (solve) {
    const int sat =
        zolt_bmc_invoke_sat_solver_for_problem(enc, problem, "-- cannot prove the ", prop,
                                               " is true or false : the induction failed", "-- ", prop, " is true\n");
    if (sat == 0) {
      pp.set_status(Prop_True);
    } else if (sv.show_trace() && sv.counter_examples()) {
      // The failed step is shown through a manager of its own: it is no
      // counterexample and does not join the environment's traces.
      Trace_ptr trace = Zolt_create_trace_from_zolt_model(enc, SexpFsm_get_symbols_list(pp.fsm()),
                                                          TRACE_TYPE_INDUCTION_SEQUENCE, "Failed induction", 1);
      if (trace != nullptr) {
        teld::Owned<TraceMgr_destroy> mgr(TraceMgr_create(env));
        TraceMgr_register_trace(mgr.get(), trace);
        const int plugin = TraceMgr_register_plugin(mgr.get(), TraceExplainer_create(true));
        sv.out("-- as demonstrated by the following induction step sequence\n");
        // Index 0 is the trace just registered, the only one this manager holds.
        TraceMgr_execute_plugin(mgr.get(), nullptr, plugin, 0);
      }
    }
  }
  pp.finish();
  return 0;
}

// For each bound the base problem is solved first: SAT refutes the invariant. Otherwise the step
// problem is tried, and UNSAT there proves it. Each problem is complete in itself, so each gets a
// backtrack point of its own and nothing carries over to the next bound.
int ZoltBmc_GenSolveInvar_EenSorensson(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, bool solve,
                                       bool extra_step, const char* dump_template, int dump_format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  PreparedProp pp(env, prop, enc);
  if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nGenerating BMC invariant problems for een-sorensson algorithm\n");
  bool proved = false;
  // Stays -1 when counterexamples are switched off, which is why the refutation has a flag of its
  // own.
  int trace = -1;
  bool refuted = false;
  // The limit is inclusive: max_k 2 tries bounds 0, 1 and 2. A negative limit tries none and
  // leaves the property unchecked.
  for (int k = 0; k <= max_k && !proved && !refuted; ++k) {
    ErrorMgr_poll_interrupt();
    node_ptr base = Nil;
    node_ptr step = Nil;
    node_ptr extra = Nil;
    ZoltBmc_Gen_InvarProblem_EenSorensson(pp.fsm(), enc, pp.invariant(), k, &base, &step,
                                          extra_step ? &extra : nullptr);
    // The bound is printed at any size: no fixed buffer.
    const std::string bound = zoltbmc::decimal(k);
    dump_problem(env, enc, prop, base, dump_template, dump_format, k, "_bmc_base_");
    dump_problem(env, enc, prop, step, dump_template, dump_format, k, "_bmc_step_");
    if (extra_step) dump_problem(env, enc, prop, extra, dump_template, dump_format, k, "_bmc_extra_step_");
    // Without solving neither flag can change, so the problems of all bounds up to max_k are
    // generated and dumped.
    if (!solve) continue;
    Backtrack bt(enc);
    bt.push();
    ZoltEnc_assert_expr(enc, base);
    if (sv.solve(enc, "unexpected result from Zoltrix") == ZOLT_SAT) {
      sv.out("-- ");
      sv.print_invar(prop);
      sv.out(" is false\n");
      if (sv.counter_examples()) {
        // The trace is read from the solver's model, so this has to happen before the pop below.
        trace =
            Zolt_Bmc_Utils_extract_register_trace(pp.fsm(), enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC counterexample", k);
      }
      bt.pop();
      refuted = true;
      break;
    }
    bt.pop();
    const std::string no_proof = "-- no proof or counterexample found with bound " + bound;
    bt.push();
    int sat = zolt_bmc_invoke_sat_solver_for_problem(enc, step, no_proof.c_str(), nullptr, nullptr, "-- ", prop,
                                                     "  is true\n");
    // A satisfiable step leaves the bound open, and the extra problem gives it a second chance.
    // The pop and push take the step problem away first; otherwise the solver would answer for the
    // conjunction of both.
    if (sat != 0 && extra_step) {
      bt.pop();
      bt.push();
      sat = zolt_bmc_invoke_sat_solver_for_problem(enc, extra, no_proof.c_str(), nullptr, nullptr, "-- ", prop,
                                                   "  is true\n");
    }
    bt.pop();
    proved = sat == 0;
  }
  // If no bound gave a verdict, neither status is set and the property stays unchecked.
  if (proved) pp.set_status(Prop_True);
  if (refuted) {
    pp.set_status(Prop_False);
    if (trace >= 0) {
      if (sv.show_trace()) {
        sv.out("-- as demonstrated by the following execution sequence\n");
        sv.print_trace(trace);
      }
      pp.set_trace(trace);
    }
  }
  pp.finish();
  return 0;
}

// Asks for a violation in windows of step bounds and can only refute, never prove. With max_k 7
// and step 3 the windows are 0 to 2, 3 to 5 and 6 to 7.
int ZoltBmc_GenSolveInvar_falsification(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, int step,
                                        bool solve, const char* dump_template, int dump_format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  // A step below 1 would never leave the first window.
  if (step < 1) {
    // Tested before the property is prepared, so a rejected step leaves it untouched.
    ErrorMgr_rpterr(sv.errors, "the step of falsification must be at least 1 (%d given)", step);
  }
  PreparedProp pp(env, prop, enc);
  if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nGenerating BMC invariant problem for falsification algorithm.\n");
  // Assertions left by an earlier check would restrict the paths and could hide a counterexample.
  ZoltEnc_reset_assertions(enc);
  int found = -1;
  int trace = -1;
  for (int k = 0; k <= max_k && found < 0; k += step) {
    ErrorMgr_poll_interrupt();
    // The last window is cut at max_k: for k 6, step 3 and max_k 7 the sum gives 8 and m becomes
    // 7.
    const int m = k + step - 1 < max_k ? k + step - 1 : max_k;
    node_ptr problem = Zolt_Bmc_Gen_InvarProblem_Falsification(enc, pp.fsm(), pp.invariant(), k, m);
    dump_problem(env, enc, prop, problem, dump_template, dump_format, k, "_bmc_falsification");
    if (!solve) continue;
    // There is no explicit pop in this loop: the destructor takes the window's problem off the
    // encoder at the end of each round and on the break, after the trace has been read.
    Backtrack bt(enc);
    bt.push();
    ZoltEnc_assert_expr(enc, problem);
    if (sv.solve(enc, "unexpected result from Zoltrix") == ZOLT_SAT) {
      if (sv.counter_examples()) {
        trace =
            Zolt_Bmc_Utils_extract_register_trace(pp.fsm(), enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC counterexample", m);
      }
      // The window's upper end is recorded, not the bound of the violation: a violation at 3 in
      // the window 3 to 5 is reported with size 5.
      found = m;
      break;
    }
    if (step == 1) {
      sv.out("-- no counterexample found with bound " + zoltbmc::decimal(k));
    } else {
      sv.out("-- no counterexample found with bound between " + zoltbmc::decimal(k) + " and " + zoltbmc::decimal(m));
    }
    sv.log_for_invar(prop);
    sv.out("\n");
  }
  if (found >= 0) {
    pp.set_status(Prop_False);
    // Only the output depends on this flag; the status is already set.
    if (sv.show_trace()) {
      sv.out("-- ");
      sv.print_invar(prop);
      sv.out("is false, a counter-example of size " + zoltbmc::decimal(found) + " exists\n");
    }
    if (trace >= 0) {
      pp.set_trace(trace);
      if (sv.show_trace()) {
        sv.out("-- as demonstrated by the following execution sequence\n");
        sv.print_trace(trace);
      }
    }
  }
  pp.finish();
  return 0;
}

// ---- Entry point ----------------------------------------------------------------------------

int Zoltrix_bmc_check_invar(MarvoEnv_ptr env, Prop_ptr prop, int k, int step, int algorithm, bool incremental,
                            bool no_solve, bool extra_step, int dump_format, const char* dump_template) {
  const Services sv(env);
  // The test relies on the algorithm codes lying between these two constants. The default branch
  // of the driver switch below relies on it in turn.
  if (algorithm < ZOLT_BMC_INVAR_CLASSIC || algorithm > ZOLT_BMC_INVAR_ITP_MCMILLAN) {
    // A user's choice, so an error of the check and not the end of the
    // process.
    StreamMgr_print_error(sv.streams, "%s:%d:%s: reached invalid code\n", kSourceFile, __LINE__,
                          "Zoltrix_bmc_check_invar");
    return 1;
  }
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  const char* const no_options[] = {nullptr};
  const char* const model_generation[] = {"model_generation", "true", nullptr};
  // Both owners live outside the protected body, so the encoders are released after it, also when
  // an error cuts the body short.
  teld::Owned<ZoltEnc_destroy> enc;
  teld::Owned<ZoltEnc_destroy> step_enc;
  const bool solve = !no_solve;
  int result = 1;
  const bool finished = ErrorMgr_protect(sv.errors, [&] {
    // The encoder comes first because the drivers take it ready made. Falsification asks for model
    // generation by option, and the McMillan interpolation passes a different flag and no options.
    switch (algorithm) {
      case ZOLT_BMC_INVAR_FALSIFICATION:
        enc.reset(zolt_bmc_new_encoder_ext(bdd_enc, false, model_generation));
        break;
      case ZOLT_BMC_INVAR_ITP_MCMILLAN:
        enc.reset(zolt_bmc_new_encoder_ext(bdd_enc, true, no_options));
        break;
      default:
        enc.reset(zolt_bmc_new_encoder(bdd_enc));
    }
    switch (algorithm) {
      case ZOLT_BMC_INVAR_CLASSIC:
        result = ZoltBmc_GenSolveInvar(env, enc.get(), prop, solve, dump_template, dump_format);
        break;
      case ZOLT_BMC_INVAR_EEN_SORENSSON:
        result =
            ZoltBmc_GenSolveInvar_EenSorensson(env, enc.get(), prop, k, solve, extra_step, dump_template, dump_format);
        break;
      case ZOLT_BMC_INVAR_FALSIFICATION:
        // The incremental flag matters for this algorithm alone. The incremental driver takes
        // neither the solve flag nor the dump arguments, so those have no effect on it.
        result = incremental ? ZoltBmc_SolveInvar_falsification_incremental(env, enc.get(), prop, k, step)
                             : ZoltBmc_GenSolveInvar_falsification(env, enc.get(), prop, k, step, solve, dump_template,
                                                                   dump_format);
        break;
      case ZOLT_BMC_INVAR_DUAL:
        // Dual induction grows two separate sets of assertions, one for the base and one for the
        // step, hence the second encoder.
        step_enc.reset(zolt_bmc_new_encoder(bdd_enc));
        result = ZoltBmc_SolveInvar_Dual(env, enc.get(), step_enc.get(), prop, k);
        break;
      case ZOLT_BMC_INVAR_ZIGZAG:
        result = ZoltBmc_SolveInvar_ZigZag(env, prop, enc.get(), k);
        break;
      case ZOLT_BMC_INVAR_ITP_SEQUENCE:
        result = ZoltBmc_SolveInvar_interpolation_sequence(env, enc.get(), prop, k);
        break;
      // After the range check above, only the McMillan code is left for this branch.
      default:
        result = ZoltBmc_SolveInvar_interpolants(env, enc.get(), prop, k);
    }
  });
  // An error caught by the protection gives 1 whatever result holds by then.
  return finished ? result : 1;
}

// Checks the properties in list order, each with fresh encoders, and stops at the first one whose
// check returns non-zero. A refuted or undecided property returns 0 and does not stop the run.
int Zoltrix_bmc_check_invar_props(MarvoEnv_ptr env, lsList props, int k, int step, int algorithm, bool incremental,
                                  bool no_solve, bool extra_step, int dump_format, const char* dump_template) {
  lsGen gen;
  lsGeneric data;
  lsForEachItem(props, gen, data) {
    const int r = Zoltrix_bmc_check_invar(env, static_cast<Prop_ptr>(data), k, step, algorithm, incremental, no_solve,
                                          extra_step, dump_format, dump_template);
    if (r != 0) {
      // The loop macro finishes the generator only when the list runs out, so an early return has
      // to do it here.
      lsFinish(gen);
      return r;
    }
  }
  return 0;
}
