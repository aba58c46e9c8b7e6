// Cut sets by BDD LTL checking: each check asks for a path on which the
// top-level event happens and no cut set found so far occurs; the failures
// true at the end of its counterexample are one more cut set.
#include <set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "kit/Assert.h"
#include "kit/Owned.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/utils/saExprUtils.h"

namespace {

bool accepted(MarvoEnv_ptr env, SaNamePredicate pred, node_ptr var) {
  return pred == nullptr || pred(env, sa_printed(env, var).c_str());
}

void progress(MarvoEnv_ptr env, const char* mark) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  if (get_verbose_level(MarvoEnv_get_opts_handler(env)) != 0) return;
  StreamMgr_print_output(streams, "%s", mark);
  StreamMgr_flush_streams(streams);
}

// The forward Emerson-Lei options for one check, put back however it ends,
// as the checker's own LTL command does.
class ForwardElOptions {
 public:
  explicit ForwardElOptions(MarvoEnv_ptr env) : env_(env) {
    FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
    const bool no_compassion = fh == nullptr || FlatHierarchy_get_compassion(fh) == Nil;
    if (no_compassion && get_oreg_justice_emptiness_bdd_algorithm(MarvoEnv_get_opts_handler(env)) ==
                             BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD) {
      saved_ = Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL);
    }
  }
  ~ForwardElOptions() {
    if (saved_ != nullptr) Bdd_elfwd_restore_options(env_, BDD_ELFWD_OPT_ALL, saved_);
  }
  ForwardElOptions(const ForwardElOptions&) = delete;
  ForwardElOptions& operator=(const ForwardElOptions&) = delete;

 private:
  MarvoEnv_ptr env_;
  Bdd_elfwd_opt_values_ptr saved_ = nullptr;
};

// With rebuild, the property's machines are made afresh: every variable of
// the environment's hierarchy, no constraint.
void give_unconstrained_machines(MarvoEnv_ptr env, Prop_ptr prop) {
  FlatHierarchy_ptr model = MarvoEnv_get_flat_hierarchy(env);
  FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
  teld::Owned<FlatHierarchy_destroy> empty(FlatHierarchy_create(FlatHierarchy_get_symb_table(model)));
  teld::Owned<SexpFsm_destroy> sexp(
      FsmBuilder_create_scalar_sexp_fsm(builder, empty.get(), FlatHierarchy_get_vars(model)));
  teld::Owned<BddFsm_destroy> bdd(
      FsmBuilder_create_bdd_fsm(builder, MarvoEnv_get_bdd_enc(env), sexp.get(),
                                static_cast<TransType>(get_partition_method(MarvoEnv_get_opts_handler(env)))));
  Prop_set_scalar_sexp_fsm(prop, sexp.get());
  Prop_set_bdd_fsm(prop, bdd.get());
}

// Checks the LTL property; a counterexample is built and registered
// whatever counter_examples says, since the loop reads its cut set, and
// its number is recorded in the property.
void check_for_counterexample(MarvoEnv_ptr env, Prop_ptr prop) {
  ForwardElOptions options(env);
  SexpFsm_ptr sexp = Prop_compute_ground_sexp_fsm(env, prop);
  teld::Owned<Ltl_StructCheckLtlSpec_destroy> check(Ltl_StructCheckLtlSpec_create(env, prop));
  // Only the failures at the end of the trace are read, so the tableau may
  // take the order that keeps a chain of guarantees linear.
  Ltl_StructCheckLtlSpec_set_place_tableau(check.get(), true);
  Ltl_StructCheckLtlSpec_build(check.get(), false);
  Ltl_StructCheckLtlSpec_check(check.get());
  DDMgr_ptr dd = BddEnc_get_dd_manager(Ltl_StructCheckLtlSpec_get_bdd_enc(check.get()));
  if (bdd_is_false(dd, Ltl_StructCheckLtlSpec_get_s0(check.get()))) return;
  Trace_ptr trace = Ltl_StructCheckLtlSpec_build_counter_example(check.get(), SexpFsm_get_symbols_list(sexp));
  if (trace == nullptr) return;
  TraceMgr_register_trace(MarvoEnv_get_trace_mgr(env), trace);
  Prop_set_trace(prop, Trace_get_id(trace));
}

}  // namespace

Olist_ptr get_failure_variables(MarvoEnv_ptr env, node_ptr formula, Olist_ptr list, SaNamePredicate pred) {
  return sa_collect_variables(env, formula, pred, list, true);
}

node_ptr convert_cutsets(MarvoEnv_ptr env, node_ptr formula, bool strip) {
  if (formula == Nil || node_is_leaf(formula)) return formula;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const int kind = node_get_type(formula);
  switch (kind) {
    case ATOM:
    case DOT:
    case EQUAL:
      if (!strip) return NodeMgr_find_node(nodes, OP_FUTURE, formula, Nil);
      if (kind != EQUAL) return formula;
      break;
    case OP_FUTURE:
      return strip ? car(formula) : formula;
    default:
      break;
  }
  return NodeMgr_find_node(nodes, kind, convert_cutsets(env, car(formula), strip),
                           convert_cutsets(env, cdr(formula), strip));
}

node_ptr get_cutset(MarvoEnv_ptr env, Trace_ptr trace, bool wrap, SaNamePredicate pred) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  // The boolean state and frozen variables true at the last step: a
  // variable that failed earlier and is false there is no part of it.
  std::vector<node_ptr> failed;
  std::set<node_ptr> seen;
  TraceStepIter it;
  Trace_step_iter(&it, trace, Trace_last_iter(trace), SECTS_FROZEN_STATE);
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    if (value == Nil || node_get_type(value) != TRUE || !accepted(env, pred, symbol)) continue;
    if (seen.insert(symbol).second) failed.push_back(symbol);
  }
  node_ptr cutset = Nil;
  for (node_ptr v : failed) {
    node_ptr literal = NodeMgr_find_node(nodes, EQUAL, ExprMgr_true(exprs), v);
    if (wrap) literal = NodeMgr_find_node(nodes, OP_FUTURE, literal, Nil);
    cutset = cutset == Nil ? literal : NodeMgr_find_node(nodes, AND, cutset, literal);
  }
  return cutset == Nil ? ExprMgr_true(exprs) : cutset;
}

node_ptr compute_faults_deps_DBDD_int(MarvoEnv_ptr env, node_ptr tle, SymbTable_ptr, node_ptr blocking,
                                      SaNamePredicate pred, bool rebuild) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  node_ptr found = convert_cutsets(env, blocking, true);
  TraceMgr_register_evaluator(traces, BaseEvaluator_create());
  progress(env, "[");
  for (;;) {
    // Whenever the event happens, every failure of some blocked cut set
    // occurs on the path: false exactly on a path that avoids them all.
    node_ptr avoided = NodeMgr_find_node(nodes, NOT, blocking, Nil);
    node_ptr formula = NodeMgr_find_node(nodes, NOT, NodeMgr_find_node(nodes, AND, tle, avoided), Nil);
    teld::Owned<Prop_destroy> prop(Prop_create_partial(env, formula, Prop_Ltl));
    if (rebuild) give_unconstrained_machines(env, prop.get());
    check_for_counterexample(env, prop.get());
    if (Prop_get_status(prop.get()) != Prop_False) {
      progress(env, "]\n");
      if (node_get_type(found) == TRUE || node_get_type(found) == FALSE) return found;
      BddHeld minimal(dd, compute_minimal_cutsets(env, found, pred));
      return construct_dnf(env, minimal.get());
    }
    progress(env, "+");
    // This check's own counterexample, by the number the property holds:
    // the newest trace of the manager may belong to another check.
    const int id = Prop_get_trace(prop.get());
    TELD_ASSERT(id > 0);
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, id - 1);
    node_ptr cutset = get_cutset(env, trace, true, pred);
    if (node_get_type(cutset) == TRUE) {
      progress(env, "]\n");
      return cutset;
    }
    // The blocking formula through the BDD package: canonical, and no
    // larger than the cut sets call for.
    node_ptr all = convert_cutsets(env, ExprMgr_or(exprs, blocking, cutset), true);
    BddHeld all_bdd(dd, BddEnc_expr_to_bdd(enc, all, Nil));
    blocking = convert_cutsets(env, Wff2Nnf(env, BddEnc_bdd_to_expr(enc, all_bdd.get())), false);
    found = ExprMgr_or(exprs, found, get_cutset(env, trace, false, pred));
  }
}

node_ptr ComputeFaultsDeps_DBDD(MarvoEnv_ptr env, node_ptr tle, SymbTable_ptr st, SaNamePredicate pred, bool rebuild) {
  return compute_faults_deps_DBDD_int(env, tle, st, ExprMgr_false(MarvoEnv_get_expr_mgr(env)), pred, rebuild);
}

node_ptr ComputeFaultsDeps_DBMC_BDD(MarvoEnv_ptr env, node_ptr tle, int bound, SymbTable_ptr st, SaNamePredicate pred,
                                    ReqanProxy_ptr proxy) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opt_verbose_level_gt(opts, 0)) {
    StreamMgr_nprint_output(streams, printer, "%s: %N\n", "ComputeFaultsDeps_DBMC_BDD", tle);
  } else {
    StreamMgr_print_output(streams, "\n");
    StreamMgr_flush_streams(streams);
  }
  // The bounded phase only seeds the BDD loop, which finds every cut set
  // on its own: without its answer the loop starts from none.
  node_ptr bmc = ComputeFaultsDeps_DPARAM(env, tle, bound, pred, proxy, ReqanProxyAlg::SatBmc);
  if (bmc == Nil) bmc = ExprMgr_false(MarvoEnv_get_expr_mgr(env));
  if (opt_verbose_level_gt(opts, 1)) StreamMgr_nprint_output(streams, printer, "BMC: Cut Sets: %N\n", bmc);
  node_ptr result = compute_faults_deps_DBDD_int(env, tle, st, convert_cutsets(env, bmc, false), pred,
                                                 ReqanProxy_is_empty_fsm(proxy));
  if (opt_verbose_level_gt(opts, 1)) StreamMgr_nprint_output(streams, printer, "BDD: Cut Sets: %N\n", result);
  return result;
}
