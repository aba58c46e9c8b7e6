// The replay of K-Zeno counterexamples for the tests: an observer of the
// K-Zeno checks that replays every counterexample they keep on the check's
// own model (the discretised or untimed one): the lasso is run on for a
// few more passes, the variables that grow along its loop moved on by what
// one pass adds, and the model's own unrolling (the SMT partial trace
// executor) must find a run through it; time must grow over the loop by
// the bound factor at least.
#ifndef TELD_TESTS_EXTENSION_CORE_KERVIL_KERVIL_REPLAY_H
#define TELD_TESTS_EXTENSION_CORE_KERVIL_KERVIL_REPLAY_H

#include <cstdio>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "kit/Owned.h"

// What the observer saw: one line per counterexample that failed.
struct KervilReplays {
  // Passes of the loop run on beyond the trace's own.
  static constexpr int kPasses = 3;

  int replayed = 0;
  std::vector<std::string> failures;
  KervilKzenoObserver observer{&KervilReplays::observe, this};

  static void observe(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor, void* arg) {
    auto* self = static_cast<KervilReplays*>(arg);
    ++self->replayed;
    std::string why;
    if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { why = replay(env, prop, time_var, factor); })) {
      why = "the replay was cut short";
    }
    if (!why.empty()) self->failures.push_back(why);
  }

  // Empty when the counterexample is a time-divergent run of its model,
  // else why not.
  static std::string replay(MarvoEnv_ptr env, Prop_ptr prop, node_ptr time_var, node_ptr factor) {
    if (Prop_get_trace(prop) <= 0) return "no trace";
    Trace_ptr t = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), Prop_get_trace(prop) - 1);
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
    auto show = [&](node_ptr n) {
      char* s = sprint_node(printer, n);
      std::string text = s != nullptr ? s : "";
      MMfree(s);
      return text;
    };
    std::vector<TraceIter> steps;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) steps.push_back(s);
    int loop = -1;
    for (std::size_t i = 0; i + 1 < steps.size() && loop < 0; ++i) {
      if (Trace_step_is_loopback(t, steps[i])) loop = static_cast<int>(i);
    }
    if (loop < 0) return "no loop";
    teld::Owned<ZoltEnc_destroy> enc(Ic3_smt_create_mencoder_extended(env, nullptr));
    auto holds = [&](node_ptr f) { return ExprMgr_is_true(em, ZoltEnc_normalize_expr(enc.get(), f)); };
    TraceIter first = steps[static_cast<std::size_t>(loop)];
    TraceIter last = steps.back();
    // The variables that grow along the loop, time first among them.
    teld::Owned<NodeList_destroy> growing(NodeList_create());
    TraceSymbolsIter it;
    Trace_symbols_iter(&it, t, TRACE_SECTION_MASK(SECT_STATE_VARS));
    for (node_ptr v; Trace_symbols_iter_fetch(&it, &v);) {
      node_ptr a = Trace_step_get_value(t, first, v);
      node_ptr b = Trace_step_get_value(t, last, v);
      if (a != b && !holds(ExprMgr_equal(em, a, b, Trace_get_symb_table(t)))) NodeList_append(growing.get(), v);
    }
    if (!Trace_symbol_in_language(t, time_var) || !NodeList_belongs_to(growing.get(), time_var)) {
      return "time does not grow over the loop";
    }
    node_ptr advance =
        ExprMgr_minus(em, Trace_step_get_value(t, last, time_var), Trace_step_get_value(t, first, time_var));
    if (!holds(ExprMgr_gt(em, advance, ExprMgr_number(em, 0)))) return "time goes back over the loop";
    if (factor != Nil && node_is_leaf(factor) && !holds(ExprMgr_ge(em, advance, factor, Trace_get_symb_table(t)))) {
      return "time grows by " + show(ZoltEnc_normalize_expr(enc.get(), advance)) + ", less than the factor " +
             show(factor) + ", over the loop";
    }
    // The lasso run on for more passes, each growing variable moved on by
    // what one pass adds to it: the model's own unrolling must find a run
    // through all of it, giving the values the trace leaves out.
    teld::Owned<Trace_destroy> unrolled(
        Trace_create(Trace_get_symb_table(t), "K-Zeno replay", TRACE_TYPE_CNTEXAMPLE, Trace_get_symbols(t), true));
    TraceIter to = Trace_first_iter(unrolled.get());
    auto copy = [&](std::size_t i, int pass) {
      TraceStepIter values;
      node_ptr symbol;
      node_ptr value;
      Trace_step_iter(&values, t, steps[i], TRACE_SECTION_MASK(SECT_STATE_VARS) | TRACE_SECTION_MASK(SECT_INPUT_VARS));
      while (Trace_step_iter_fetch(&values, &symbol, &value)) {
        if (pass > 0 && NodeList_belongs_to(growing.get(), symbol)) {
          node_ptr delta =
              ExprMgr_minus(em, Trace_step_get_value(t, last, symbol), Trace_step_get_value(t, first, symbol));
          value = ZoltEnc_normalize_expr(enc.get(),
                                         ExprMgr_plus(em, value, ExprMgr_times(em, ExprMgr_number(em, pass), delta)));
        }
        Trace_step_put_value(unrolled.get(), to, symbol, value);
      }
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (i > 0) to = Trace_append_step(unrolled.get());
      copy(i, 0);
    }
    for (int pass = 1; pass <= kPasses; ++pass) {
      for (std::size_t i = static_cast<std::size_t>(loop) + 1; i < steps.size(); ++i) {
        to = Trace_append_step(unrolled.get());
        copy(i, pass);
      }
    }
    std::FILE* sink = std::tmpfile();
    SMTPartialTraceExecutor_ptr ex = SMTPartialTraceExecutor_create(fsm, enc.get(), false);
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(ex), sink);
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(ex), sink);
    int done = 0;
    bool replays = false;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
      Trace_ptr completed = PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(ex), unrolled.get(),
                                                         SexpFsm_get_symbols_list(fsm), &done);
      replays = completed != nullptr;
      if (completed != nullptr) Trace_destroy(completed);
    });
    SMTPartialTraceExecutor_destroy(ex);
    std::fclose(sink);
    if (!replays) {
      return "the lasso run on for " + std::to_string(kPasses) + " passes is no run of the model (" +
             std::to_string(done) + " steps)";
    }
    return "";
  }
};

#endif
