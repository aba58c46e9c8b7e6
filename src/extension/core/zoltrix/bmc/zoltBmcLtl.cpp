// LTL properties, SERE witnesses and fair paths by SMT bounded model
// checking: the entry points with their encoders and protected regions,
// and the drivers that build, dump and solve one problem per bound.
#include <string>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/bmc/zoltBmcDump.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcInt.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"

using zoltbmc::Backtrack;
using zoltbmc::Services;

namespace {

const char* const kUnexpected = "Unexpected result from Zoltrix (%d)";
const char* const kStopFlag = "ezoltbmcstopundecided";
const char* const kStoppedFlag = "ezoltbmcstoppedundecided";

bool ltl_is_refused(const Services& sv, Prop_ptr prop) {
  return !Zolt_Bmc_Utils_is_pure_future(Prop_get_expr_core(prop)) || opt_bmc_force_pltl_tableau(sv.opts);
}

// Solves with the backtrack point the caller opened, then prints the
// theory lemmas up to the span when asked for.
zolt_result solve_printing_lemmas(const Services& sv, ZoltEnc_ptr enc, int lemma_span) {
  const zolt_result r = ZoltEnc_solve(enc);
  if (r != ZOLT_SAT && r != ZOLT_UNSAT) ErrorMgr_internal_error(sv.errors, kUnexpected, static_cast<int>(r));
  if (lemma_span > 0) {
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(ZoltEnc_get_bdd_enc(enc)));
    zolt_bmc_print_theory_lemmas(st, ZoltEnc_get_theory_lemmas(enc), lemma_span);
  }
  return r;
}

bool holds_in_model(ZoltEnc_ptr enc, node_ptr e) {
  const zolt_term v = ZoltEnc_expr_get_value(enc, e);
  return !ZOLT_ERROR_TERM(v) && zolt_term_is_true(ZoltEnc_get_environment(enc), v);
}

// The loop of the lasso along which the solver's model of bound b violates
// the property (f, its negation): the loop asked for, or, with every
// loopback, the first one whose loop condition and single-loop tableau
// the model satisfies. Every state equal to the last one closes a loop of
// the path, but the violation is shown along some of them only. -1: the
// part without a loop holds, a prefix that violates the property whatever
// follows; -2: the model says none of this.
int model_loop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int b, int loop) {
  if (Bmc_Utils_IsNoLoopback(loop)) return -1;
  if (!Bmc_Utils_IsAllLoopbacks(loop)) return Bmc_Utils_RelLoop2AbsLoop(loop, b);
  for (int l = 0; l < b; ++l) {
    if (holds_in_model(enc, ZoltBmc_Tableau_GetLoopCondition(enc, fsm, b, l)) &&
        holds_in_model(enc, ZoltBmc_Tableau_GetSingleLoop(enc, fsm, f, b, l))) {
      return l;
    }
  }
  return holds_in_model(enc, ZoltBmc_Tableau_GetNoLoop(enc, fsm, f, b)) ? -1 : -2;
}

// Freezes the registered trace on the one loop it names (any loop of a
// prefix's path); a trace whose loop the model did not tell is left as
// extracted.
void name_loop(ZoltEnc_ptr enc, int index, int loop) {
  Trace_ptr trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(ENV_OBJ_GET_ENV(enc)), index);
  if (loop == -1) Trace_freeze_on_first_loopback(trace);
  if (loop < 0) return;
  Trace_freeze(trace);
  Trace_step_force_loopback(trace, Trace_ith_iter(trace, loop + 1));
}

void dump(MarvoEnv_ptr env, ZoltEnc_ptr enc, node_ptr problem, const char* templ, int format, int k, int loop,
          int index, const char* suffix) {
  if (templ == nullptr) return;
  const std::string name =
      zolt_bmc_dump_expand_filename(env, k, loop, index, templ, suffix, zolt_bmc_dump_format_to_string(env, format));
  zolt_bmc_dump_to_file(enc, problem, name.c_str(), format);
}

// Runs body on an encoder of its own over the environment's BDD encoding
// inside a protected region: its result, or 1 after a fatal report.
template <typename Body>
int with_own_encoder(MarvoEnv_ptr env, Body&& body) {
  teld::Owned<ZoltEnc_destroy> enc;
  int result = 1;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
        enc.reset(zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env)));
        result = body(enc.get());
      })) {
    return 1;
  }
  return result;
}

template <typename Check>
int each_property(lsList props, Check&& check) {
  lsGen gen;
  lsGeneric data;
  lsForEachItem(props, gen, data) {
    const int r = check(static_cast<Prop_ptr>(data));
    if (r != 0) {
      lsFinish(gen);
      return r;
    }
  }
  return 0;
}

}  // namespace

// ---- LTL ----------------------------------------------------------------------------------------

int ZoltBmc_GenSolveLtl(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k, int loop, bool all_bounds, bool solve,
                        int lemma_span, const char* dump_template, int dump_format) {
  return ZoltBmc_GenSolveLtl_steered(env, enc, prop, k, loop, all_bounds, solve, lemma_span, dump_template, dump_format,
                                     {});
}

int ZoltBmc_GenSolveLtl_steered(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k, int loop, bool all_bounds,
                                bool solve, int lemma_span, const char* dump_template, int dump_format,
                                const std::function<void(ZoltEnc_ptr, int)>& before_solve) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  if (ltl_is_refused(sv, prop)) return 1;
  Prop_compute_ground_sexp_fsm(env, prop);
  ZoltPropRewriterGuard rewriter(ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, enc, nullptr));
  Prop_ptr rewritten = zolt_bmc_rewrite_ltl_prop(env, PROP_REWRITER(rewriter.get()), false);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(rewritten);
  if (fsm == nullptr) ErrorMgr_internal_error(sv.errors, "the property to check has no scalar FSM");
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ZoltEnc_reset_assertions(enc);
  node_ptr f = zolt_bmc_make_nnf(st, ExprMgr_not(sv.em, Prop_get_flattened_expr(rewritten, st)));

  const std::string loop_text = Bmc_Utils_ConvertLoopFromInteger(loop);
  // Over every bound, the path stays asserted and grows by one step per
  // bound, and only the tableau of the bound is retracted: the solver
  // keeps what it learnt of the unrolling, where a problem rebuilt whole
  // for each bound refutes the same prefix again (and the problem of
  // bound b is still the path of length b and its tableau). A dump wants
  // each bound's problem whole, so it takes the rebuilt road.
  const bool incremental = all_bounds && solve && dump_template == nullptr;
  struct Cleared {
    ZoltEnc_ptr enc;
    bool on;
    ~Cleared() {
      if (on) ZoltEnc_reset_assertions(enc);
    }
  } cleared{enc, incremental};
  for (int b = all_bounds ? 0 : k; b <= k; ++b) {
    ErrorMgr_poll_interrupt();
    if (incremental) {
      ZoltEnc_assert_expr(enc,
                          b == 0 ? ZoltBmc_Model_GetInit0(enc, fsm) : ZoltBmc_Model_GetUnrolling(enc, fsm, b - 1, b));
    }
    const int l = Bmc_Utils_RelLoop2AbsLoop(loop, b);
    const bool single = !Bmc_Utils_IsNoLoopback(loop) && !Bmc_Utils_IsAllLoopbacks(loop);
    if (sv.verbose_gt(0)) {
      if (Bmc_Utils_IsNoLoopback(loop)) {
        Logger_log(sv.logger, "\nGenerating problem with bound %d, no loopback...\n", b);
      } else if (Bmc_Utils_IsAllLoopbacks(loop)) {
        Logger_log(sv.logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", b);
      } else if (0 <= l && l < b) {
        Logger_log(sv.logger, "\nGenerating problem with bound %d, loopback %s...\n", b, loop_text.c_str());
      }
    }
    if (single && !(0 <= l && l < b)) {
      StreamMgr_print_error(sv.streams, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", b,
                            loop_text.c_str());
      continue;
    }
    node_ptr problem =
        incremental ? Zolt_Bmc_Gen_LtlProblem_nopath(fsm, enc, f, b, l) : Zolt_Bmc_Gen_LtlProblem(fsm, enc, f, b, l);
    dump(env, enc, problem, dump_template, dump_format, b, l, Prop_get_index(prop), loop_text.c_str());
    if (!solve) continue;
    if (before_solve) before_solve(enc, b);
    Backtrack bt(enc);
    bt.push();
    ZoltEnc_assert_expr(enc, problem);
    // A bound the solver cannot decide ends the search undecided, where
    // the caller can say so: no later bound is looked at.
    zolt_result r = ZOLT_UNKNOWN;
    if (MarvoEnv_get_flag(env, kStopFlag)) {
      r = zolt_solve(ZoltEnc_get_environment(enc));
      if (r == ZOLT_UNKNOWN) {
        MarvoEnv_set_flag(env, kStoppedFlag, true);
        break;
      }
      if (r != ZOLT_SAT && r != ZOLT_UNSAT) ErrorMgr_internal_error(sv.errors, kUnexpected, static_cast<int>(r));
    } else {
      r = solve_printing_lemmas(sv, enc, lemma_span);
    }
    if (r == ZOLT_SAT) {
      int trace = -1;
      if (sv.counter_examples()) {
        trace = Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC counterexample", b);
        if (trace >= 0) name_loop(enc, trace, model_loop(enc, fsm, f, b, loop));
      }
      bt.pop();
      sv.out("-- ");
      sv.print_spec(prop);
      sv.out("is false\n");
      if (trace >= 0) {
        if (sv.show_trace()) {
          sv.out("-- as demonstrated by the following execution sequence\n");
          sv.print_trace(trace);
        }
        Prop_set_trace(rewritten, trace + 1);
      }
      Prop_set_status(rewritten, Prop_False);
      break;
    }
    sv.out("-- no counterexample found with bound " + zoltbmc::decimal(b));
    if (Bmc_Utils_IsNoLoopback(loop)) {
      sv.out(" and no loop");
    } else if (single) {
      sv.out(" and loop at " + loop_text);
    }
    sv.log_for_spec(prop);
    sv.out("\n");
  }
  Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter.get()));
  return 0;
}

int Zoltrix_bmc_check_ltl(MarvoEnv_ptr env, Prop_ptr prop, int k, int loop, int lemma_span, bool no_solve,
                          int dump_format, const char* dump_template) {
  return with_own_encoder(env, [&](ZoltEnc_ptr enc) {
    const Services sv(env);
    if (ltl_is_refused(sv, prop)) {
      StreamMgr_nprint_error(sv.streams, MarvoEnv_get_wff_printer(env),
                             "Error: past operators are currently unsupported by zoltrix LTL BMC.\n"
                             "Skipping property %N.\n",
                             Prop_get_expr(prop));
      return 1;
    }
    return ZoltBmc_GenSolveLtl(env, enc, prop, k, loop, true, !no_solve, lemma_span, dump_template, dump_format);
  });
}

int Zoltrix_bmc_check_ltl_props(MarvoEnv_ptr env, lsList props, int k, int loop, int lemma_span, bool no_solve,
                                int dump_format, const char* dump_template) {
  return each_property(props, [&](Prop_ptr p) {
    return Zoltrix_bmc_check_ltl(env, p, k, loop, lemma_span, no_solve, dump_format, dump_template);
  });
}

void ZoltBmc_stop_when_undecided(MarvoEnv_ptr env, bool on) {
  MarvoEnv_set_flag(env, kStopFlag, on);
  MarvoEnv_set_flag(env, kStoppedFlag, false);
}

bool ZoltBmc_stopped_undecided(MarvoEnv_ptr env) { return MarvoEnv_get_flag(env, kStoppedFlag); }

// ---- SEREs ---------------------------------------------------------------------------------------

int ZoltBmc_GenSolveSere(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int k, bool solve, int lemma_span,
                         const char* dump_template, int dump_format) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  const Services sv(env);
  node_ptr sere = Prop_get_expr(prop);
  if (sere != Nil && node_get_type(sere) == CONTEXT) sere = cdr(sere);
  ZoltEnc_reset_assertions(enc);
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  if (k < 0) return 0;
  for (int i = 0; i <= k; ++i) {
    ErrorMgr_poll_interrupt();
    node_ptr problem = Zolt_Bmc_Gen_SereProblem(enc, fsm, sere, ExprMgr_true(sv.em), i);
    if (problem == Nil) {
      StreamMgr_print_error(sv.streams, "\nThe encoding of the sere failed,\n");
      StreamMgr_print_error(sv.streams, "the sere contains some not expected operators\n");
      return 1;
    }
    dump(env, enc, problem, dump_template, dump_format, i, 0, Prop_get_index(prop), "_bmc_sere");
    if (!solve) continue;
    Backtrack bt(enc);
    bt.push();
    ZoltEnc_assert_expr(enc, problem);
    if (solve_printing_lemmas(sv, enc, lemma_span) == ZOLT_SAT) {
      int trace = -1;
      // The witness matches the steps 0 .. i - 1; the step after it is
      // not constrained, so it stays out of the trace.
      if (sv.counter_examples()) {
        trace =
            Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC Counterexample", i - 1);
      }
      bt.pop();
      sv.out("-- ");
      sv.print_sere_spec(prop);
      sv.out("is true\n");
      if (trace >= 0) {
        if (sv.show_trace()) {
          sv.out("-- as demonstrated by the following execution sequence\n");
          sv.print_trace(trace);
        }
        Prop_set_trace(prop, trace + 1);
      }
      Prop_set_status(prop, Prop_True);
      break;
    }
    sv.out("-- no witness found with bound " + zoltbmc::decimal(i));
    sv.print_sere_spec(prop, true);
    sv.out("\n");
  }
  return 0;
}

int Zoltrix_bmc_check_sere(MarvoEnv_ptr env, Prop_ptr prop, int k, int lemma_span, bool no_solve, int dump_format,
                           const char* dump_template) {
  return with_own_encoder(env, [&](ZoltEnc_ptr enc) {
    return ZoltBmc_GenSolveSere(env, enc, prop, k, !no_solve, lemma_span, dump_template, dump_format);
  });
}

int Zoltrix_bmc_check_sere_props(MarvoEnv_ptr env, lsList props, int k, int lemma_span, bool no_solve, int dump_format,
                                 const char* dump_template) {
  return each_property(props, [&](Prop_ptr p) {
    return Zoltrix_bmc_check_sere(env, p, k, lemma_span, no_solve, dump_format, dump_template);
  });
}

// ---- Fair paths ------------------------------------------------------------------------------------

namespace {

// One length of the fair-path search: true when it ends the search (a
// fair path found).
bool fair_path_of_length(const Services& sv, ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k, bool solve, const char* prefix,
                         int dump_format, bool trivial_ends) {
  node_ptr problem = Nil;
  ZoltBmc_Gen_FP(fsm, enc, k, &problem);
  if (prefix != nullptr) {
    const std::string name = std::string(prefix) + "_bmc_" + zoltbmc::decimal(k);
    zolt_bmc_dump_to_file(enc, problem, name.c_str(), dump_format);
  }
  if (!solve) return false;
  StreamMgr_print_output(sv.streams, "Considering path of length = %d\n", k);
  if (trivial_ends && ExprMgr_is_true(sv.em, problem)) {
    sv.out("-- the model has a trivial fair path\n");
    return true;
  }
  ZoltEnc_assert_expr(enc, problem);
  if (sv.solve(enc, "unexpected result from Zoltrix") == ZOLT_SAT) {
    sv.out("-- the model ");
    sv.out("has a fair path\n");
    sv.out("\n");
    if (sv.counter_examples()) {
      const int trace =
          Zolt_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_CNTEXAMPLE, "ZOLT BMC counterexample", k);
      if (trace >= 0) sv.print_trace(trace);
    }
    ZoltEnc_reset_assertions(enc);
    return true;
  }
  sv.out("-- the model ");
  sv.out("has no fair path\n");
  sv.out("\n");
  ZoltEnc_reset_assertions(enc);
  return false;
}

}  // namespace

int ZoltBmc_GenSolveFP(MarvoEnv_ptr env, ZoltEnc_ptr enc, int max_length, bool solve, const char* prefix,
                       int dump_format) {
  const Services sv(env);
  SexpFsm_ptr fsm = MarvoEnv_get_sexp_fsm(env);
  if (sv.verbose_gt(0)) Logger_log(sv.logger, "\nGenerating BMC invariant problems for fair path detection\n");
  for (int k = 0; k <= max_length; ++k) {
    ErrorMgr_poll_interrupt();
    if (fair_path_of_length(sv, enc, fsm, k, solve, prefix, dump_format, true)) break;
  }
  return 0;
}

int ZoltBmc_GenSolveFPOnePb(MarvoEnv_ptr env, ZoltEnc_ptr enc, int k, bool solve, const char* prefix, int dump_format) {
  const Services sv(env);
  fair_path_of_length(sv, enc, MarvoEnv_get_sexp_fsm(env), k, solve, prefix, dump_format, false);
  return 0;
}
