// Cut sets by bounded model checking over the SMT solver: each
// counterexample up to the bound gives the failures true at its end, the
// combination is excluded at all times, and the search goes on until no
// path reaches the event any more.
#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Assert.h"
#include "smt/api/zoltrix.h"
#include "kit/Owned.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/saSmtGuards.h"

namespace {

void smt_progress(MarvoEnv_ptr env, const char* mark) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (get_verbose_level(MarvoEnv_get_opts_handler(env)) != 0) return;
  StreamMgr_print_output(streams, "%s", mark);
  StreamMgr_flush_streams(streams);
}

// Every failure variable at every step of the encoder, preferred for
// branching.
void prefer_failures(MarvoEnv_ptr env, ZoltEnc_ptr enc, Olist_ptr vars) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  for (int t = 0; t <= ZoltEnc_get_max_time(enc); ++t) {
    for (node_ptr v : Olist_range<node_ptr>(vars)) {
      if (opt_verbose_level_gt(opts, 0)) {
        StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                                "Adding preferred variable %N at k=%d\n", v, t);
      }
      zolt_add_preferred_for_branching(ZoltEnc_get_environment(enc), ZoltEnc_term_from_timed_var(enc, v, t), 0);
    }
  }
}

}  // namespace

node_ptr ComputeFaultsDeps_DBMC(MarvoEnv_ptr env, node_ptr tle, int bound, SaNamePredicate pred, bool rebuild) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  const int loop = Bmc_Utils_ConvertLoopFromString(get_bmc_pb_loop(opts), nullptr);
  if (opt_verbose_level_gt(opts, 0))
    StreamMgr_nprint_output(streams, printer, "%s: %N\n", "ComputeFaultsDeps_DBMC", tle);
  // A search with no bound proves nothing: no cut set is claimed.
  if (bound < 0) {
    StreamMgr_print_error(streams, "Warning: negative bound %d: the cut sets are not checked\n", bound);
    return Nil;
  }
  teld::Owned<Olist_destroy> vars(get_failure_variables(env, tle, nullptr, pred));
  TraceMgr_register_evaluator(traces, BaseEvaluator_create());
  SaCounterExamplesOn traces_on(opts);
  ZoltEnc_ptr enc = Zolt_get_zolt_encoding(env);
  node_ptr excluded = ExprMgr_true(exprs);
  node_ptr found = ExprMgr_false(exprs);
  smt_progress(env, "[");
  for (;;) {
    // A counterexample is a path on which the event happens and no
    // combination found so far ever occurs.
    node_ptr formula = NodeMgr_find_node(nodes, NOT, NodeMgr_find_node(nodes, AND, tle, excluded), Nil);
    teld::Owned<Prop_destroy> prop(Prop_create_partial(env, formula, Prop_Ltl));
    if (rebuild) {
      // A machine of the model's variables with no constraint of its own.
      FlatHierarchy_ptr model = MarvoEnv_get_flat_hierarchy(env);
      teld::Owned<FlatHierarchy_destroy> empty(FlatHierarchy_create(FlatHierarchy_get_symb_table(model)));
      teld::Owned<SexpFsm_destroy> sexp(
          FsmBuilder_create_scalar_sexp_fsm(MarvoEnv_get_fsm_builder(env), empty.get(), FlatHierarchy_get_vars(model)));
      Prop_set_scalar_sexp_fsm(prop.get(), sexp.get());
    }
    // The solver branches on the failures first, false first: the paths
    // it finds enable few faults, so the cut sets come small. The
    // preference leaves the solver with the check.
    SaPreferredCleared cleared{env};
    ZoltBmc_GenSolveLtl_steered(env, enc, prop.get(), bound, loop, true, true, 0, nullptr, 0,
                                [&](ZoltEnc_ptr e, int) { prefer_failures(env, e, vars.get()); });
    if (Prop_get_status(prop.get()) != Prop_False) {
      smt_progress(env, "]\n");
      if (node_get_type(found) == TRUE || node_get_type(found) == FALSE) return found;
      BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
      DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
      bdd_handle minimal = compute_minimal_cutsets(env, found, pred);
      node_ptr dnf = construct_dnf(env, minimal);
      bdd_free(dd, minimal);
      return dnf;
    }
    smt_progress(env, "+");
    const int id = Prop_get_trace(prop.get());
    TELD_ASSERT(id > 0);
    node_ptr cutset = get_cutset(env, TraceMgr_get_trace_at_index(traces, id - 1), false, pred);
    if (node_get_type(cutset) == TRUE) {
      smt_progress(env, "]\n");
      return cutset;
    }
    found = ExprMgr_or(exprs, found, cutset);
    excluded = ExprMgr_and(exprs, excluded, NodeMgr_find_node(nodes, OP_GLOBAL, ExprMgr_not(exprs, cutset), Nil));
    if (opt_verbose_level_gt(opts, 0)) StreamMgr_nprint_output(streams, printer, "Cut Set: %N\n", cutset);
  }
}
