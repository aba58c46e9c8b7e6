// Incremental SBMC over the SMT solver with the zigzag scheme: what stays
// true for every larger bound is asserted once and for good, the
// constraints that close the path at the current bound inside a backtrack
// point popped before the bound grows.
#include "extension/core/zoltrix/bmc/sbmc/sbmcBmcInc.h"

#include <algorithm>
#include <exception>
#include <string>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/TraceUtils.h"
#include "checker/core/mc/mc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/bmc/sbmc/sbmcTableauCore.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauInc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/bmc/zoltStepTotal.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"
#include "kit/Owned.h"

namespace {

const char* const kDriverFile = "core/zoltrix/bmc/sbmc/sbmcBmcInc";

// What one check holds beside the rewriter, released in the order of the
// clean-up on every way out, a report that unwinds included: the next
// check of the process creates the layer again and needs it gone.
struct ZoltSbmcHeld {
  SexpFsm_ptr fsm = nullptr;
  ZoltEnc_ptr enc = nullptr;
  bool layer = false;
  hash_ptr map = nullptr;
  zolt_sbmc_state_vars vars = nullptr;
  array_t* inloop = nullptr;
  // The simple-path system variables but the rewriter's delayed monitors:
  // those a loop into state i makes equal at i - 1 and at E.
  NodeList_ptr looped = nullptr;
  bool backtrack = false;  // the k-dependent backtrack point is open

  ZoltSbmcHeld() = default;
  ZoltSbmcHeld(const ZoltSbmcHeld&) = delete;
  ZoltSbmcHeld& operator=(const ZoltSbmcHeld&) = delete;
  ~ZoltSbmcHeld() { release(); }

  void release() {
    if (backtrack) ZoltEnc_pop_backtrack_point(enc);
    backtrack = false;
    if (layer) Zolt_Sbmc_inc_shutdown_layer(fsm, enc, ZOLT_SBMC_LAYER_NAME, &map);
    layer = false;
    if (inloop != nullptr) array_free(inloop);
    inloop = nullptr;
    if (looped != nullptr) NodeList_destroy(looped);
    looped = nullptr;
    zolt_sbmc_state_vars_destroy(vars);
    vars = nullptr;
  }
};

// Any variable of the machine's table whose values the simple paths cannot
// run out of.
bool driver_has_infinite_var(SymbTable_ptr st) {
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, SymbTable_iter_get_symbol(st, &it)))) return true;
  }
  return false;
}

}  // namespace

struct ZoltSbmcIncUnrolling::Held : ZoltSbmcHeld {};

ZoltSbmcIncUnrolling::ZoltSbmcIncUnrolling(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, bool virtual_unrolling,
                                           bool completeness_check)
    : env_(env), enc_(enc) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);

  Prop_compute_ground_sexp_fsm(env, prop);
  // Inputs and next() in the formula become delayed monitors of a layer of
  // their own, which the encoder sees.
  rewriter_.reset(ZoltPropRewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, false, enc, nullptr));
  rewritten_ = zolt_bmc_rewrite_ltl_prop(env, PROP_REWRITER(rewriter_.get()), false);
  fsm_ = Prop_get_scalar_sexp_fsm(rewritten_);
  if (fsm_ == nullptr) ErrorMgr_internal_error(errors, "%s:%d: Should not happen", kDriverFile, __LINE__);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm_);

  if (completeness_check && driver_has_infinite_var(st)) {
    StreamMgr_print_error(streams,
                          "*** Warning: Performing completeness check with models that contain ***\n"
                          "*** Warning: infinite precision variables is still experimental and ***\n"
                          "*** Warning: may result in errors or strange behaviors              ***\n");
  }
  formula_ = zolt_sbmc_make_boolean_formula(env, rewritten_);
  ZoltEnc_reset_assertions(enc);

  held_ = std::make_unique<Held>();
  held_->fsm = fsm_;
  held_->enc = enc;
  held_->vars = zolt_sbmc_state_vars_create(env);
  zolt_sbmc_state_vars vars = held_->vars;
  auto print_vars = [&] {
    if (opt_verbose_level_ge(opts, 5)) zolt_sbmc_state_vars_print(vars, Logger_get_stream(logger));
  };
  print_vars();
  {
    NodeList_ptr trans = zolt_sbmc_state_vars_get_trans_state_vars(vars);
    teld::Owned<NodeList_destroy> state_vars(Zolt_Bmc_Model_GetStateVars(enc, fsm_));
    ListIter it;
    NODE_LIST_FOREACH(state_vars.get(), it) {
      void* v = NodeList_get_elem_at(state_vars.get(), it);
      if (!NodeList_belongs_to(trans, v)) NodeList_append(trans, v);
    }
  }
  // The simple-path variable is declared with the others; the unrolling
  // puts no constraint on it.
  node_ptr simple_path = Nil;
  held_->layer = true;
  Zolt_Sbmc_inc_setup_layer(fsm_, enc, ZOLT_SBMC_LAYER_NAME, vars, formula_, virtual_unrolling, completeness_check,
                            false, &simple_path, &held_->map);
  zolt_sbmc_find_relevant_vars(env, vars, fsm_, formula_);
  print_vars();
  {
    // A delayed monitor at a state is the value of its subformula one step
    // before, which a lasso of the model need not repeat where it loops;
    // the formula reads it one step on only. Equal in the loop, it would ask
    // the lasso one more step than its run has.
    FlatHierarchy_ptr monitors = Prop_Rewriter_get_flat_hierarchy(PROP_REWRITER(rewriter_.get()));
    Set_t delayed = monitors != nullptr ? FlatHierarchy_get_vars(monitors) : nullptr;
    held_->looped = NodeList_create();
    NodeList_ptr system = zolt_sbmc_state_vars_get_simple_path_system_vars(vars);
    ListIter it;
    NODE_LIST_FOREACH(system, it) {
      auto v = static_cast<node_ptr>(NodeList_get_elem_at(system, it));
      if (delayed == nullptr || !Set_IsMember(delayed, v)) NodeList_append(held_->looped, v);
    }
  }

  node_ptr last_var = zolt_sbmc_state_vars_get_LastState_var(vars);
  node_ptr loop_exists =
      ZoltBmc_untimed_expr_to_time(em, zolt_sbmc_state_vars_get_LoopExists_var(vars), zolt_sbmc_L_state());
  held_->inloop = array_alloc(node_ptr, 1);
  zolt_sbmc_init_state_vector(enc, formula_, held_->map, zolt_sbmc_L_state(), last_var, loop_exists);
  zolt_sbmc_init_state_vector(enc, formula_, held_->map, zolt_sbmc_E_state(), last_var, loop_exists);

  node_ptr init = ZoltBmc_Model_GetInitI(enc, fsm_, zolt_sbmc_real_k(0));
  ZoltEnc_assert_expr(enc, init);
  if (opt_verbose_level_ge(opts, 6)) {
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "Forced initial condition: %N\n", init);
  }
  teld::Owned<NodeList_destroy> base(zolt_sbmc_unroll_base(enc, formula_, held_->map, loop_exists, true));
  ListIter it;
  NODE_LIST_FOREACH(base.get(), it)
  ZoltEnc_assert_expr(enc, static_cast<node_ptr>(NodeList_get_elem_at(base.get(), it)));
}

ZoltSbmcIncUnrolling::~ZoltSbmcIncUnrolling() {
  // A driver that gives up without a verdict (no error unwinding) still
  // hands the unchanged status back, which the rewriter demands before it
  // goes.
  if (!finished_ && std::uncaught_exceptions() == 0) finish();
}

node_ptr ZoltSbmcIncUnrolling::l_var() const { return zolt_sbmc_state_vars_get_l_var(held_->vars); }

namespace {

// The SMT side of what each bound adds for good (sbmcTableauCore.h):
// every constraint asserted as it is made.
struct TermExtend : SbmcTermOps {
  MarvoEnv_ptr env;
  ZoltEnc_ptr enc;
  SexpFsm_ptr fsm;
  node_ptr formula;
  ZoltSbmcHeld& held;
  node_ptr l_var;
  node_ptr last_var;
  node_ptr loop_exists;

  bool verbose(int level) const { return opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level); }
  node_ptr l_at(int i) const { return ZoltBmc_untimed_expr_to_time(em, l_var, zolt_sbmc_real_k(i)); }
  node_ptr last_at(int i) const { return ZoltBmc_untimed_expr_to_time(em, last_var, zolt_sbmc_real_k(i)); }
  node_ptr equals_E(int i) const {
    return zolt_sbmc_equal_vectors_formula(enc, held.looped, zolt_sbmc_real_k(i), zolt_sbmc_E_state());
  }
  void state_vector(int i) const {
    zolt_sbmc_init_state_vector(enc, formula, held.map, zolt_sbmc_real_k(i), last_var, loop_exists);
  }
  void transition(int i) const {
    node_ptr t = ZoltBmc_Model_GetUnrolling(enc, fsm, zolt_sbmc_real_k(i), zolt_sbmc_real_k(i + 1));
    force(t);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    if (verbose(2)) StreamMgr_print_error(streams, "Forced T(%d,%d)", i, i + 1);
    if (verbose(7)) Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), ": %N", t);
    if (verbose(2)) StreamMgr_print_error(streams, "\n");
  }
  node_ptr inloop(int i) const { return zolt_sbmc_build_InLoop_i(enc, held.vars, held.inloop, i); }
  void invariant(int prev, int k) const {
    teld::Owned<NodeList_destroy> list(
        zolt_sbmc_unroll_invariant(enc, formula, prev, k, held.vars, held.inloop, held.map, loop_exists, true));
    ListIter it;
    NODE_LIST_FOREACH(list.get(), it) force(static_cast<node_ptr>(NodeList_get_elem_at(list.get(), it)));
  }
  void dependent(int k) const {
    teld::Owned<NodeList_destroy> list(
        zolt_sbmc_dependent(enc, formula, k, held.vars, held.inloop, loop_exists, held.map));
    ListIter it;
    NODE_LIST_FOREACH(list.get(), it) force(static_cast<node_ptr>(NodeList_get_elem_at(list.get(), it)));
  }
  node_ptr formula_at_0() const {
    return zolt_sbmc_inc_tb(env, zolt_sbmc_inc_info(env, held.map, formula, kDriverFile), zolt_sbmc_real_k(0), 0,
                            kDriverFile);
  }
  void force(node_ptr c) const { ZoltEnc_assert_expr(enc, c); }
  void log(node_ptr c, const std::string& head) const {
    if (verbose(6)) Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), "%s%N\n", head.c_str(), c);
  }
};

TermExtend term_extend(MarvoEnv_ptr env, ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr formula, ZoltSbmcHeld& held) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  zolt_sbmc_state_vars vars = held.vars;
  return TermExtend{
      {em, SexpFsm_get_symb_table(fsm)},
      env,
      enc,
      fsm,
      formula,
      held,
      zolt_sbmc_state_vars_get_l_var(vars),
      zolt_sbmc_state_vars_get_LastState_var(vars),
      ZoltBmc_untimed_expr_to_time(em, zolt_sbmc_state_vars_get_LoopExists_var(vars), zolt_sbmc_L_state())};
}

}  // namespace

void ZoltSbmcIncUnrolling::extend(int k) {
  TermExtend step = term_extend(env_, enc_, fsm_, formula_, *held_);
  sbmc_extend_bound(step, prev_, k, first_);
  start_ = std::max(prev_, -1) + 1;
  prev_ = k;
  first_ = false;
}

void ZoltSbmcIncUnrolling::assert_simple_paths(int k) {
  for (int i = start_; i <= k; ++i) {
    teld::Owned<NodeList_destroy> list(zolt_sbmc_SimplePaths(enc_, held_->vars, held_->inloop, i));
    ListIter it;
    NODE_LIST_FOREACH(list.get(), it)
    ZoltEnc_assert_expr(enc_, static_cast<node_ptr>(NodeList_get_elem_at(list.get(), it)));
  }
}

void ZoltSbmcIncUnrolling::open_bound(int k) {
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env_), 2)) {
    Logger_log(MarvoEnv_get_logger(env_), "Adding k-dependent stuff\n");
  }
  ZoltEnc_push_backtrack_point(enc_);
  held_->backtrack = true;
  TermExtend step = term_extend(env_, enc_, fsm_, formula_, *held_);
  sbmc_close_path(step, k);
}

void ZoltSbmcIncUnrolling::close_bound() {
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env_), 2)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "Deleting k-dependent stuff\n");
  }
  if (held_->backtrack) ZoltEnc_pop_backtrack_point(enc_);
  held_->backtrack = false;
}

void ZoltSbmcIncUnrolling::finish() {
  finished_ = true;
  held_->release();
  Prop_Rewriter_update_original_property(PROP_REWRITER(rewriter_.get()));
}

int Zolt_Sbmc_zigzag_incr(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, bool virtual_unrolling,
                          bool completeness_check) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);

  ZoltSbmcIncUnrolling unrolling(env, enc, prop, virtual_unrolling, completeness_check);
  Prop_ptr rewritten = unrolling.rewritten();
  SexpFsm_ptr fsm = unrolling.fsm();

  auto finish = [&] {
    unrolling.finish();
    return 0;
  };
  auto print_prop = [&](const char* verdict) {
    StreamMgr_print_output(streams, "-- ");
    print_spec(StreamMgr_get_output_ostream(streams), prop, get_prop_print_method(opts));
    StreamMgr_print_output(streams, "%s", verdict);
  };
  // The verdict at bound k, and the line of a bound that decides nothing
  // (head has the bound's "%d").
  auto decided = [&](int k, bool holds) {
    StreamMgr_print_output(streams, "-- terminating with bound %d.\n", k);
    print_prop(holds ? "  is true\n" : "  is false\n");
    Prop_set_status(rewritten, holds ? Prop_True : Prop_False);
    StreamMgr_flush_streams(streams);
  };
  auto undecided = [&](const char* head, int k) {
    StreamMgr_print_output(streams, head, k);
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_log(logger, " for ");
      print_spec(Logger_get_ostream(logger), prop, get_prop_print_method(opts));
    }
    StreamMgr_print_output(streams, "\n");
  };
  // Only a decided answer is a verdict: an undecided solver has already
  // reported inside ZoltEnc_solve, anything else is reported here.
  auto solve = [&] {
    const zolt_result r = ZoltEnc_solve(enc);
    if (r != ZOLT_SAT && r != ZOLT_UNSAT) {
      ErrorMgr_internal_error(errors, "Zolt_Sbmc_zigzag_incr: Unexpected value in smtResult");
    }
    return r;
  };

  if (max_k < 0) {
    StreamMgr_print_output(streams, "-- terminating with bound %d.\n", -1000);
    return finish();
  }

  for (int k = 0;; ++k) {
    ErrorMgr_poll_interrupt();
    if (opt_verbose_level_ge(opts, 1)) {
      Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    }
    unrolling.extend(k);
    if (completeness_check) {
      unrolling.assert_simple_paths(k);
      if (solve() == ZOLT_UNSAT) {
        // No simple path of this length exists: no longer path can hold a
        // counterexample the shorter ones missed.
        decided(k, true);
        return finish();
      }
      undecided("-- could not terminate yet with bound %d", k);
    }

    unrolling.open_bound(k);
    const zolt_result r = solve();
    if (r == ZOLT_SAT) {
      decided(k, false);
      if (opt_counter_examples(opts)) {
        Trace_ptr trace = Zolt_Sbmc_Utils_generate_and_print_cntexample(
            enc, SexpFsm_get_symbols_list(fsm), unrolling.l_var(), k, "ZOLT SBMC counterexample");
        Prop_set_trace(rewritten, Trace_get_id(trace));
      }
      if (opt_verbose_level_ge(opts, 2)) StreamMgr_print_error(streams, "Deleting k-dependent stuff\n");
      return finish();
    }
    undecided("-- no counterexample found with bound %d", k);
    unrolling.close_bound();
    if (max_k < k + 1) {
      StreamMgr_print_output(streams, "-- terminating with bound %d.\n", k);
      return finish();
    }
  }
}

namespace {

// The machine fsm with invar and trans added, over the same variables.
SexpFsm_ptr zolt_sbmc_restricted_fsm(SexpFsm_ptr fsm, node_ptr invar, node_ptr trans) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  teld::Owned<FlatHierarchy_destroy> constraints(FlatHierarchy_create(st));
  FlatHierarchy_set_invar(constraints.get(), invar);
  FlatHierarchy_set_trans(constraints.get(), trans);
  Set_t vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    FlatHierarchy_add_var(constraints.get(), static_cast<node_ptr>(Set_GetMember(vars, it)));
  }
  teld::Owned<SexpFsm_destroy> added(SexpFsm_create(constraints.get(), FlatHierarchy_get_vars(constraints.get())));
  teld::Owned<SexpFsm_destroy> restricted(SexpFsm_copy(fsm));
  SexpFsm_apply_synchronous_product(restricted.get(), added.get());
  return restricted.release();
}

// Whether the last state of the trace has a successor in fsm.
bool zolt_sbmc_has_successor(ZoltEnc_ptr enc, SexpFsm_ptr fsm, Trace_ptr trace) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr last = TraceUtils_fetch_as_sexp(trace, Trace_last_iter(trace), SECTS_STATE_ALL);
  ZoltEnc_reset_assertions(enc);
  ZoltEnc_assert_expr(
      enc, ExprMgr_and(em, ZoltBmc_untimed_expr_to_time(em, last, 0), ZoltBmc_Model_GetUnrolling(enc, fsm, 0, 1)));
  const zolt_result r = ZoltEnc_solve(enc);
  ZoltEnc_reset_assertions(enc);
  return r == ZOLT_SAT;
}

}  // namespace

int Zolt_Sbmc_zigzag_incr_prefixes(MarvoEnv_ptr env, ZoltEnc_ptr enc, Prop_ptr prop, int max_k, bool virtual_unrolling,
                                   bool completeness_check) {
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  // The formula as it is first: its lassos and its paths without loop.
  int rc = Zolt_Sbmc_zigzag_incr(env, enc, prop, max_k, virtual_unrolling, completeness_check);
  SexpFsm_ptr fsm = Prop_get_type(prop) == Prop_Ltl ? Prop_compute_ground_sexp_fsm(env, prop) : nullptr;
  if (fsm == nullptr) return rc;
  // A path without loop is a run of the model only where its last state
  // goes on.
  auto dead_end = [&](Prop_ptr checked, SexpFsm_ptr machine) {
    if (Prop_get_status(checked) != Prop_False || Prop_get_trace(checked) <= 0) return false;
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, Prop_get_trace(checked) - 1);
    if (Trace_has_loopback(trace) || zolt_sbmc_has_successor(enc, machine, trace)) return false;
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "-- the violation found in %d steps ends in a state without successor: no run of the "
                          "model shows it\n",
                          Trace_get_length(trace));
    return true;
  };
  if (dead_end(prop, fsm)) {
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
  bool exact = LtlSafety_is_finitely_witnessed(rest);
  if (!exact) {
    // Step constraints whose syntax does not show them total, taken all,
    // restrict the machine as well where a few next values show that
    // every state keeps a successor.
    node_ptr all_invar = ExprMgr_true(em);
    node_ptr all_trans = ExprMgr_true(em);
    node_ptr all = LtlSafety_take_step_constraints(st, ExprMgr_not(em, phi), &all_invar, &all_trans);
    if (LtlSafety_is_finitely_witnessed(all) && ZoltBmc_step_constraints_go_on(env, enc, fsm, all_invar, all_trans)) {
      rest = all;
      invar = all_invar;
      trans = all_trans;
      exact = true;
    }
  }
  // Without step constraints the check above was this one.
  if (ExprMgr_is_true(em, invar) && ExprMgr_is_true(em, trans)) return rc;
  // Where some of what is left needs an infinite run, the part of it that
  // a finite prefix witnesses is looked for: a path of that part refutes
  // the property, and none found decides nothing.
  if (!exact) rest = LtlSafety_finitely_witnessed_part(env, rest);
  if (ExprMgr_is_false(em, rest)) return rc;
  // The step constraints restrict the machine: what is left is refuted on
  // it by a path without loop, whose runs never need to come back to a
  // state.
  teld::Owned<SexpFsm_destroy> restricted(zolt_sbmc_restricted_fsm(fsm, invar, trans));
  teld::Owned<Prop_destroy> check(Prop_create_partial(env, ExprMgr_not(em, rest), Prop_Ltl));
  Prop_set_scalar_sexp_fsm(check.get(), restricted.get());
  rc = Zolt_Sbmc_zigzag_incr(env, enc, check.get(), max_k, virtual_unrolling, completeness_check);
  if (rc != 0 || dead_end(check.get(), restricted.get())) return rc;
  if (!exact && Prop_get_status(check.get()) != Prop_False) return rc;
  Prop_set_status(prop, Prop_get_status(check.get()));
  Prop_set_trace(prop, Prop_get_trace(check.get()));
  return rc;
}

int Zolt_Sbmc_zigzag_incr_assume(MarvoEnv_ptr env, ZoltEnc_ptr, Prop_ptr, int, bool, bool, Slist_ptr, Slist_ptr*) {
  ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "currently not implemented");
}

int Zoltrix_sbmc_check_zigzag_inc(MarvoEnv_ptr env, Prop_ptr prop, int max_k, bool virtual_unrolling,
                                  bool completeness_check, bool finite_prefixes) {
  teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env)));
  int result = 1;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
        result =
            finite_prefixes
                ? Zolt_Sbmc_zigzag_incr_prefixes(env, enc.get(), prop, max_k, virtual_unrolling, completeness_check)
                : Zolt_Sbmc_zigzag_incr(env, enc.get(), prop, max_k, virtual_unrolling, completeness_check);
      })) {
    return 1;
  }
  return result;
}

int Zoltrix_sbmc_check_props_zigzag_inc(MarvoEnv_ptr env, lsList props, int max_k, bool virtual_unrolling,
                                        bool completeness_check) {
  lsGen gen;
  lsGeneric data;
  lsForEachItem(props, gen, data) {
    const int r =
        Zoltrix_sbmc_check_zigzag_inc(env, static_cast<Prop_ptr>(data), max_k, virtual_unrolling, completeness_check);
    if (r != 0) {
      lsFinish(gen);
      return r;
    }
  }
  return 0;
}

// ---- The layer ----------------------------------------------------------------------------

hash_ptr Zolt_Sbmc_inc_setup_layer(SexpFsm_ptr fsm, ZoltEnc_ptr enc, const char* layer_name,
                                   zolt_sbmc_state_vars state_vars, node_ptr formula, bool virtual_unrolling,
                                   bool /*completeness_check*/, bool all_trans_vars, node_ptr* simple_path_var,
                                   hash_ptr* info_map) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  if (*info_map != nullptr) Zolt_Sbmc_inc_shutdown_layer(fsm, enc, layer_name, info_map);
  auto ltl_info = [&](SymbLayer_ptr layer) {
    return zolt_sbmc_init_LTL_info(env, layer, formula, state_vars->translation_vars_pd0,
                                   state_vars->translation_vars_pdx, state_vars->translation_vars_aux, all_trans_vars,
                                   virtual_unrolling);
  };
  sbmc_core_setup_check_layer(*state_vars, kZoltSbmcKeys, SexpFsm_get_symb_table(fsm), layer_name,
                              ZOLT_SBMC_ARTIFACTS_CLASS, false, ltl_info, simple_path_var, info_map,
                              {BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), BASE_ENC(enc)});
  return *info_map;
}

void Zolt_Sbmc_inc_shutdown_layer(SexpFsm_ptr fsm, ZoltEnc_ptr enc, const char* layer_name, hash_ptr* info_map) {
  if (*info_map != nullptr) sbmc_node_info_assoc_free(info_map);
  // The booleaniser commits the boolean encoding's layers to the BDD
  // encoding as it needs them: a layer left there would outlive its
  // symbols.
  sbmc_core_remove_layer(
      SexpFsm_get_symb_table(fsm), layer_name, ZOLT_SBMC_ARTIFACTS_CLASS,
      {BASE_ENC(enc), BASE_ENC(ZoltEnc_get_bdd_enc(enc)), BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)))});
}
