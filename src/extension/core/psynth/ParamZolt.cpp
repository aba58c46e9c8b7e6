// Parameter cubes by SMT BMC (invariants, incremental falsification) and
// by incremental SBMC (LTL properties, the zigzag unrolling): each model's
// parameter values give a cube by the monotonicity, the cube is blocked and
// the solver asked again at the same bound.
#include "extension/core/psynth/ParamZolt.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/psynth/PSynthProblem.h"
#include "extension/core/psynth/ParamBmc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"

namespace {

int zolt_verbose(MarvoEnv_ptr env) { return get_verbose_level(MarvoEnv_get_opts_handler(env)); }

// The parameters preferred for branching at one time step, cleared on
// every way out: a report unwinding past a set preference would steer the
// next check of the encoder.
class PreferredParams {
 public:
  PreferredParams(MarvoEnv_ptr env, ZoltEnc_ptr enc, Olist_ptr params, int monotonicity, int t) : env_(env), enc_(enc) {
    // Without monotonicity small cubes mean nothing; without a declared
    // step there is no term to prefer.
    if (monotonicity == PSYNTH_MONO_NONE || ZoltEnc_get_max_time(enc) < 0) return;
    set_ = true;
    for (node_ptr p : Olist_range<node_ptr>(params)) {
      zolt_term term = ZoltEnc_term_from_timed_var(enc, p, t);
      if (ZOLT_ERROR_TERM(term) ||
          zolt_add_preferred_for_branching(ZoltEnc_get_environment(enc), term, monotonicity == PSYNTH_MONO_NEG) != 0) {
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                              "\nError adding preferred variables in find_sol_zolt_bmc function\n");
      }
    }
  }
  PreferredParams(const PreferredParams&) = delete;
  PreferredParams& operator=(const PreferredParams&) = delete;
  ~PreferredParams() { clear(); }
  void clear() {
    if (!set_) return;
    set_ = false;
    if (zolt_clear_preferred_for_branching(ZoltEnc_get_environment(enc_)) != 0) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "\nError clearing preferred variables in %s function\n",
                            "param_zolt_bmc_invar_int");
    }
  }

 private:
  MarvoEnv_ptr env_;
  ZoltEnc_ptr enc_;
  bool set_ = false;
};

// A backtrack point of the encoder, popped on every way out that has not
// popped it.
class ZoltPoint {
 public:
  explicit ZoltPoint(ZoltEnc_ptr enc) : enc_(enc) { ZoltEnc_push_backtrack_point(enc); }
  ZoltPoint(const ZoltPoint&) = delete;
  ZoltPoint& operator=(const ZoltPoint&) = delete;
  ~ZoltPoint() { pop(); }
  void pop() {
    if (open_ && ZoltEnc_get_backtrack_count(enc_) > 0) ZoltEnc_pop_backtrack_point(enc_);
    open_ = false;
  }

 private:
  ZoltEnc_ptr enc_;
  bool open_ = true;
};

// The solver's answer. Unlike the checks, whose unknown answer is a fatal
// report, the enumerators hand it back: a region search over non-linear
// terms then ends with no region instead of an internal error.
zolt_result zolt_ask(MarvoEnv_ptr env, ZoltEnc_ptr enc) {
  const zolt_result r = zolt_solve(ZoltEnc_get_environment(enc));
  if (r == ZOLT_UNKNOWN) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Parameter Synthesis: the SMT solver could not decide a bound: no region\n");
  }
  return r;
}

// The cube of the parameters' values in the last model.
node_ptr model_cube(MarvoEnv_ptr env, ZoltEnc_ptr enc, Olist_ptr params, int monotonicity) {
  hash_ptr map = ZoltEnc_model_get_map(env, enc);
  node_ptr cube = ExprMgr_true(MarvoEnv_get_expr_mgr(env));
  for (node_ptr p : Olist_range<node_ptr>(params)) {
    node_ptr value = static_cast<node_ptr>(find_assoc(map, p));
    if (value != Nil) cube = param_cube_add(env, cube, p, value, monotonicity);
  }
  free_assoc(map);
  return cube;
}

void assert_blocking(ZoltEnc_ptr enc, ExprMgr_ptr exprs, Olist_ptr blocking, int t) {
  for (node_ptr b : Olist_range<node_ptr>(blocking))
    ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(exprs, b, t));
}

}  // namespace

hash_ptr ZoltEnc_model_get_map(MarvoEnv_ptr env, ZoltEnc_ptr enc) {
  const bool show = zolt_verbose(env) > 1;
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  hash_ptr map = new_assoc();
  if (show) {
    Logger_log(logger, "------------------------------------------------------------\n");
    Logger_log(logger, "MODEL: \n");
  }
  zolt_model_iterator it = zolt_create_model_iterator(ZoltEnc_get_environment(enc));
  if (!ZOLT_ERROR_MODEL_ITERATOR(it)) {
    while (zolt_model_iterator_has_next(it)) {
      zolt_term term, value;
      if (zolt_model_iterator_next(it, &term, &value) != 0) break;
      node_ptr name = ZoltEnc_term_to_untimed_expr(enc, term);
      node_ptr val = ZoltEnc_term_to_untimed_expr(enc, value);
      if (show) Logger_nlog(logger, wff, "%N = %N\n", name, val);
      insert_assoc(map, name, val);
    }
    zolt_destroy_model_iterator(it);
  }
  if (show) Logger_log(logger, "------------------------------------------------------------\n");
  return map;
}

node_ptr param_zolt_bmc_invar(MarvoEnv_ptr env, ZoltEnc_ptr enc, Olist_ptr blocking, Prop_ptr property,
                              int monotonicity, int first_bound, int last_bound, Olist_ptr params, bool stop_at_first) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  const int verbose = zolt_verbose(env);
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(property);
  node_ptr p = Prop_get_expr_core(property);
  node_ptr result = ExprMgr_false(exprs);
  ParamSolutionMarks marks(env);
  // What this enumeration asserts goes with this point: the caller's next
  // pass unrolls its own machine.
  ZoltPoint whole(enc);
  for (int c = first_bound; c <= last_bound; ++c) {
    ErrorMgr_poll_interrupt();
    node_ptr m = ExprMgr_false(exprs);
    if (Prop_get_status(property) == Prop_Unchecked) {
      if (verbose > 0) {
        Logger_log(logger, "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
      }
      // The path up to c keeps the invariant before c; a first bound above
      // 0 unrolls every step before it at once.
      for (int j = c == first_bound ? 0 : c; j <= c; ++j) {
        ZoltEnc_assert_expr(enc, Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, p, j));
      }
      ZoltPoint bound(enc);
      ZoltEnc_assert_expr(enc, ExprMgr_not(exprs, ZoltBmc_untimed_expr_to_time(exprs, p, c)));
      assert_blocking(enc, exprs, blocking, c);
      PreferredParams preferred(env, enc, params, monotonicity, c);
      for (;;) {
        const zolt_result r = zolt_ask(env, enc);
        if (r == ZOLT_UNKNOWN) return Nil;
        if (r == ZOLT_UNSAT) {
          marks.bound_done();
          if (verbose > 0) {
            StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                                    "-- no counterexample found for %N up to %d\n", p, c);
          }
          break;
        }
        marks.solution();
        node_ptr cube = model_cube(env, enc, params, monotonicity);
        m = ExprMgr_or(exprs, m, cube);
        if (stop_at_first) break;
        node_ptr block = ExprMgr_not(exprs, cube);
        Olist_append(blocking, block);
        ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(exprs, block, c));
      }
      preferred.clear();
      bound.pop();
    }
    result = ExprMgr_or(exprs, result, m);
    if (stop_at_first && !ExprMgr_is_false(exprs, result)) break;
  }
  return result;
}

node_ptr param_zolt_sbmc_zigzag_incr(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr property, int monotonicity,
                                     int /*first_bound*/, int* bound_in_out, Olist_ptr blocking, bool stop_at_first,
                                     bool collect, Olist_ptr params) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  const int verbose = zolt_verbose(env);
  node_ptr result = ExprMgr_false(exprs);
  if (Prop_get_status(property) != Prop_Unchecked) return result;
  const int bound = *bound_in_out;
  ParamSolutionMarks marks(env);
  // The unrolling holds the layer "LTL translation vars" and the rewritten
  // property: both go on every way out, a report unwinding included.
  ZoltSbmcIncUnrolling unrolling(env, enc, property, false, false);
  int no_new = -1;  // bounds without a new cube since the last one; -1 before the first
  bool early = false;
  for (int k = 0; k <= bound; ++k) {
    ErrorMgr_poll_interrupt();
    if (verbose > 0) Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    unrolling.extend(k);
    unrolling.open_bound(k);
    const int t = zolt_sbmc_real_k(k);
    assert_blocking(enc, exprs, blocking, t);
    PreferredParams preferred(env, enc, params, monotonicity, t);
    for (;;) {
      const zolt_result r = zolt_ask(env, enc);
      // An unknown answer (non-linear terms) is no violation and no proof:
      // the search gets no region where the check would stop with an
      // internal error.
      if (r == ZOLT_UNKNOWN) return Nil;
      if (r == ZOLT_SAT) {
        marks.solution();
        node_ptr cube = model_cube(env, enc, params, monotonicity);
        no_new = 0;
        if (stop_at_first) {
          result = cube;
          early = true;
          break;
        }
        result = ExprMgr_or(exprs, result, cube);
        node_ptr block = ExprMgr_not(exprs, cube);
        Olist_append(blocking, block);
        ZoltEnc_assert_expr(enc, ZoltBmc_untimed_expr_to_time(exprs, block, t));
        continue;
      }
      marks.bound_done();
      if (no_new != -1) {
        ++no_new;
        // Ten bounds in a row without a new cube: the collection ends.
        if (no_new > 9 && collect) early = true;
      }
      break;
    }
    preferred.clear();
    unrolling.close_bound();
    if (early) {
      // k never exceeds the bound asked.
      *bound_in_out = k;
      break;
    }
  }
  unrolling.finish();
  return result;
}
