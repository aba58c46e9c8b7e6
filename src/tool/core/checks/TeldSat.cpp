// Deciding one formula in a component's problem model: the engine choice,
// the model built by time domain and the environment put back afterwards.
#include "tool/core/checks/TeldSat.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/opt/OptScope.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/StreamRedirect.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeShape.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/ic3/Ic3Smt.h"
#include "extension/core/kervil/kervil.h"
#include "hybrid/core/hrc/BrelanHrcNode.h"
#include "hybrid/core/hreltl/HreltlDiscretizer.h"
#include "hybrid/core/prop/BrelanProp.h"
#include "tool/core/translate/Teld2Hrc.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/compile/TeldCompile.h"
#include "tool/core/checks/TeldReqan.h"
#include "tool/core/checks/TeldHeldConstants.h"
#include "tool/core/checks/TeldNextAtoms.h"
#include "tool/core/checks/TeldPartialOps.h"
#include "tool/core/checks/TeldThresholds.h"
#include "tool/core/results/TeldVerdict.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// f with each count written out as the flattener writes it: the sum, from
// the first element to the last, of each element's cast to 0 or 1; the
// nodes found, so that two formulas equal but for their counts are one
// node. Null when f holds no count. The walk keeps its own stack: a
// formula may be nested deeper than the call stack goes.
node_ptr sat_counts_written_out(NodeMgr_ptr nodes, node_ptr f) {
  std::unordered_map<node_ptr, node_ptr> out;  // the node each node walked stands for
  bool counted = false;
  std::vector<std::pair<node_ptr, bool>> todo{{f, false}};  // a node, and whether its operands are done
  while (!todo.empty()) {
    auto [n, operands_done] = todo.back();
    todo.pop_back();
    if (n == Nil || out.count(n) != 0) continue;
    const int kind = node_get_type(n);
    const NodeShape shape = Node_kind_shape(kind);
    // A kind no expression walk knows leaves the formula as it is.
    if (shape == NodeShape::None) return Nil;
    // Names and constants are found nodes already where the two
    // guarantees meet.
    if (shape == NodeShape::Leaf && kind != COUNT) {
      out.emplace(n, n);
      continue;
    }
    // The children that are operands: the left one of a unary kind, whose
    // right one (a bound) is kept.
    const bool right = shape != NodeShape::Unary;
    if (!operands_done) {
      todo.push_back({n, true});
      if (kind == COUNT) {
        for (node_ptr l = car(n); l != Nil; l = cdr(l)) todo.push_back({car(l), false});
      } else {
        todo.push_back({car(n), false});
        if (right) todo.push_back({cdr(n), false});
      }
      continue;
    }
    auto of = [&](node_ptr m) { return m == Nil ? Nil : out.at(m); };
    if (kind != COUNT) {
      out.emplace(n, NodeMgr_find_node(nodes, kind, of(car(n)), right ? of(cdr(n)) : cdr(n)));
      continue;
    }
    // The flattener's order: each element put before the sum of those
    // listed before it.
    counted = true;
    node_ptr one = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(1), Nil);
    node_ptr zero = NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(0), Nil);
    node_ptr sum = Nil;
    for (node_ptr l = car(n); l != Nil; l = cdr(l)) {
      node_ptr cast = NodeMgr_find_node(nodes, IFTHENELSE, NodeMgr_find_node(nodes, COLON, of(car(l)), one), zero);
      sum = sum == Nil ? cast : NodeMgr_find_node(nodes, PLUS, cast, sum);
    }
    out.emplace(n, sum);
  }
  return counted ? out.at(f) : Nil;
}

// The conjuncts of f, each once: the conjunctions are walked each once in
// a shared formula.
std::unordered_set<node_ptr> sat_conjuncts(node_ptr f) {
  std::unordered_set<node_ptr> conjuncts;
  std::unordered_set<node_ptr> opened;
  std::vector<node_ptr> todo{f};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n != Nil && node_get_type(n) == AND) {
      if (!opened.insert(n).second) continue;
      todo.push_back(car(n));
      todo.push_back(cdr(n));
    } else {
      conjuncts.insert(n);
    }
  }
  return conjuncts;
}

// FALSE where the conjuncts of f hold a formula and its negation, f
// otherwise. The connections make the guarantee of a subcontract that
// repeats its parent's one node with the parent's negated one: the
// problem has no run, and no engine need unroll the two copies to find so
// (a bounded search over nested untils takes time exponential in the
// nesting to show it). The subcontract's guarantee comes flattened, its
// counts written out as sums, and the parent's does not: the two are
// compared with their counts written out alike (a count's sum of casts
// costs IC3 a clause per assignment of its elements to show it equal to
// another).
node_ptr sat_clash(ExprMgr_ptr em, NodeMgr_ptr nodes, node_ptr f) {
  auto clash = [](const std::unordered_set<node_ptr>& conjuncts) {
    for (node_ptr c : conjuncts) {
      if (c != Nil && node_get_type(c) == NOT && conjuncts.count(car(c)) != 0) return true;
    }
    return false;
  };
  if (clash(sat_conjuncts(f))) return ExprMgr_false(em);
  node_ptr written = sat_counts_written_out(nodes, f);
  if (written != Nil && clash(sat_conjuncts(written))) return ExprMgr_false(em);
  return f;
}

// What a check swaps in, put back on every way out: the shell's output
// stream (engines print nothing during a check), the "fsm_init_empty"
// warning tag and the dynamic reordering of decision diagrams, which the
// proxy's manager takes on (the tableau's variables would otherwise stay
// after the model's).
struct SatScope {
  MarvoEnv_ptr env;
  ErrorTagOffScope init_empty;
  DynamicReorderScope reorder;
  StreamRedirect quiet;
  explicit SatScope(MarvoEnv_ptr e)
      : env(e),
        init_empty(MarvoEnv_get_error_mgr(e), "fsm_init_empty"),
        reorder(MarvoEnv_get_opts_handler(e)),
        quiet(MarvoEnv_get_stream_mgr(e), StreamSide::Output, nullptr) {}
  SatScope(const SatScope&) = delete;
  SatScope& operator=(const SatScope&) = delete;
};

#define TELD_SAT_HOOK_KEY "eteldsatcheckhook"

// The problem hierarchy of the kind, flattened into a new tool symbol table;
// *flat receives the formula read in the module instance of the component.
// The caller destroys the hierarchy, then its table.
FlatHierarchy_ptr sat_build_flat_problem(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr formula,
                                         TeldSatProblemKind kind, node_ptr* flat) {
  Teld2HrcProblemBuilder build = Teld2Hrc_build_refinement_problem_hrc;
  switch (kind) {
    case TELD_SAT_REFINEMENT_PROBLEM:
      build = Teld2Hrc_build_refinement_problem_hrc;
      break;
    case TELD_SAT_INTERFACE_PROBLEM:
      build = Teld2Hrc_build_interface_problem_hrc;
      break;
    case TELD_SAT_SYSTEM_PROBLEM:
      build = Teld2Hrc_get_hrc_node;
      break;
  }
  FlatHierarchy_ptr fh = Teld2Hrc_flatten_problem(spec, component, build);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  // The hierarchy and its table go again when the formula does not flatten.
  struct Held {
    FlatHierarchy_ptr fh;
    SymbTable_ptr st;
    ~Held() {
      if (fh != nullptr) FlatHierarchy_destroy(fh);
      if (st != nullptr) TeldSymbTable_destroy(st);
    }
  } held{fh, st};
  *flat = Compile_FlattenSexp(st, formula, Teld2Hrc_component_context(spec, component));
  held.fh = nullptr;
  held.st = nullptr;
  return fh;
}

// Whether the engines decide formula on the problem by the reachability of
// a finite prefix that satisfies it: no fairness on the problem, and what
// its step constraints leave of the formula is witnessed finitely.
bool sat_finitely_witnessed(SymbTable_ptr st, FlatHierarchy_ptr fh, node_ptr formula) {
  if (FlatHierarchy_get_justice(fh) != Nil || FlatHierarchy_get_compassion(fh) != Nil) return false;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  node_ptr invar = ExprMgr_true(em);
  node_ptr trans = ExprMgr_true(em);
  return LtlSafety_is_finitely_witnessed(
      LtlSafety_take_total_step_constraints(st, Compile_FlattenSexpExpandDefine(st, formula, Nil),
                                            FlatHierarchy_get_invar(fh), FlatHierarchy_get_trans(fh), &invar, &trans));
}

// The problem of a component in hybrid time: the hierarchy the kind's
// builder makes (hybrid nodes only) is the proxy's model, and the formula
// is read in the component's module instance of it.
CrrVerdict sat_check_hybrid(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr formula,
                            const TeldEngineRow& engine, int flag, TeldSatProblemKind kind, int bound) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldEngine_require(env, engine, true);
  Teld2HrcProblemBuilder build = Teld2Hrc_build_refinement_problem_hrc;
  if (kind == TELD_SAT_INTERFACE_PROBLEM) build = Teld2Hrc_build_interface_problem_hrc;
  if (kind == TELD_SAT_SYSTEM_PROBLEM) build = Teld2Hrc_get_hrc_node;
  SatScope scope(env);
  // The copied modules name the translator's table: it goes last, after
  // the proxy that reads the hierarchy and the hierarchy itself.
  struct HybridScope {
    Teld2Hrc_ptr translator = nullptr;
    HrcNode_ptr root = nullptr;
    ReqanProxy_ptr proxy = nullptr;
    Prop_ptr requirement = nullptr;
    Set_t requirements = nullptr;
    ~HybridScope() {
      if (proxy != nullptr) ReqanProxy_destroy(proxy);
      if (requirement != nullptr) Prop_destroy(requirement);
      if (requirements != nullptr) Set_ReleaseSet(requirements);
      if (root != nullptr) HrcNode_destroy_recur(root);
      if (translator != nullptr) Teld2Hrc_destroy(translator);
    }
  } hs;
  hs.translator = Teld2Hrc_create(spec, TeldComponent_get_name(component));
  hs.root = build(hs.translator);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr read = NodeMgr_find_node(nodes, CONTEXT, Teld2Hrc_component_context(spec, component), formula);
  hs.requirement = Prop_create_partial(env, read, Prop_HybridLtl);
  hs.requirements = Set_MakeSingleton(hs.requirement);
  hs.proxy =
      ReqanProxy_create(env, hs.root, REQAN_PROXY_HYBRID, TeldReqan_get_language_fragment(spec), false, flag == 1);
  // The hybrid analysis bounds its searches by the proxy's problem: the
  // command's bound holds for this check.
  if (bound > 0) ReqanProxy_set_bound(hs.proxy, bound);
  CrrVerdict verdict = CRR_VERDICT_NONE;
  const int rc = teld_sat_check(spec, component, hs.proxy, hs.requirements, engine, &verdict, Nil);
  if (rc != 0) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  return verdict;
}

}  // namespace

int teld_sat_check(TeldSpec_ptr spec, TeldComponent_ptr component, ReqanProxy_ptr proxy, Set_t properties,
                   const TeldEngineRow& engine, CrrVerdict* verdict, node_ptr time_var) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  int rc = 0;
  Prop_ptr result = nullptr;
  // K-Zeno counts only the runs along which time diverges. Its bounded
  // lockstep finds the counterexamples; a lasso of it whose loop is no
  // time-divergent run (it leaves time out of the loop, which an obligation
  // over the value of time, F time > 10, does not allow) is dropped by the
  // check. The search stops at the bound of the checked problem instead of
  // running for ever.
  KervilZenoOpts kzeno;
  KervilZenoOpts_init(&kzeno);
  kzeno.compute_cex = true;
  kzeno.param.bmc_lockstep = true;
  kzeno.param.time_var = time_var;
  const int bound = ReqanProxy_get_problem(proxy).bound;
  kzeno.param.k_zeno_max_k = bound > 0 ? bound : get_bmc_pb_length(MarvoEnv_get_opts_handler(env));
  const bool with_kzeno = engine.proxy == ReqanProxyAlg::Kzeno && time_var != Nil;
  if (with_kzeno && opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 2)) {
    KervilZenoOpts_print(Logger_get_stream(MarvoEnv_get_logger(env)), MarvoEnv_get_wff_printer(env), kzeno);
  }
  Ic3_smt_clear_undecided(env);
  const bool finished = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    result = TeldReqan_check_consistency(proxy, properties, engine, with_kzeno ? &kzeno : nullptr, spec, component);
    // A search the engine could not finish is no bound reached.
    *verdict =
        TeldVerdict_of_answer(static_cast<int>(Prop_get_status(result)), engine.complete || Ic3_smt_was_undecided(env));
    // Over a model whose rates were kept constant while time passes, no
    // run found is no proof that none exists.
    if (*verdict == CRR_VERDICT_OK && Ic3_smt_undecided_reason(env) == HreltlDiscretizer_kept_rates_reason) {
      *verdict = CRR_VERDICT_UNKNOWN;
    }
    if (*verdict == CRR_VERDICT_NONE) {
      Teld_warning_or_error_message(env, true, "Error in %s\n", "teld_sat_check");
      rc = 1;
      return;
    }
    // The counterexample's defines get their values while the check's
    // evaluator can still compute them: over an SMT encoder that goes with
    // the proxy, a later print would show their bodies unevaluated.
    if (Prop_get_status(result) == Prop_False && Prop_get_trace(result) > 0) {
      TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
      if (Prop_get_trace(result) <= TraceMgr_get_size(traces)) {
        Trace_Eval_evaluate_defines(TraceMgr_get_trace_at_index(traces, Prop_get_trace(result) - 1));
      }
    }
    if (MarvoEnv_has_value(env, TELD_SAT_HOOK_KEY)) {
      auto hook = static_cast<TeldSatCheckHook*>(MarvoEnv_get_value(env, TELD_SAT_HOOK_KEY));
      hook->fn(env, proxy, properties, result, *verdict, hook->arg);
    }
  });
  if (result != nullptr) Prop_destroy(result);
  return finished ? rc : 1;
}

const char* TeldSat_lasso_note(CrrVerdict verdict) {
  switch (verdict) {
    case CRR_VERDICT_BOUND_OK:
      return "  (limited by the bound and to runs that return to a state they passed: a violation along a run that "
             "never does is not looked for)\n";
    case CRR_VERDICT_UNKNOWN:
      return "  (unknown: only runs that return to a state they passed are looked for, and a run that never does "
             "may violate it)\n";
    default:
      return nullptr;
  }
}

std::string TeldSat_bound_note(MarvoEnv_ptr env, CrrVerdict verdict, bool kzeno, int bound, const char* run,
                               const char* further, bool continuous) {
  if (verdict != CRR_VERDICT_BOUND_OK && verdict != CRR_VERDICT_UNKNOWN) return {};
  if (verdict == CRR_VERDICT_UNKNOWN && Ic3_smt_was_undecided(env)) return TeldSat_undecided_note(env, kzeno, run);
  const int used = bound > 0 ? bound : get_bmc_pb_length(MarvoEnv_get_opts_handler(env));
  const std::string within =
      std::string(run) + " within the bound of " + std::to_string(used) + (used == 1 ? " step" : " steps");
  const std::string larger =
      "a larger bound (" + std::string(further) + ", N > " + std::to_string(used) + ") looks further";
  if (kzeno) return "K-Zeno found no time-divergent run " + within + ", nor a proof that none exists: " + larger;
  // A run along which a continuous variable or an event clock grows or
  // falls for ever has no lasso at any bound: a larger bound looks further for lassos only, and
  // the default engine searches the others.
  const bool hybrid = TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID;
  if (continuous && hybrid) {
    return "no lasso-shaped run " + within + ": a larger bound (" + std::string(further) + ", N > " +
           std::to_string(used) +
           ") looks further for such runs, and K-Zeno, the default engine, for the runs along which a continuous "
           "variable or an event clock grows or falls for ever, which no lasso shows";
  }
  // Hybrid time is searched through lassos alone; the other time models
  // also through finite prefixes where those show a violation.
  if (hybrid) return "no lasso-shaped run " + within + ": " + larger;
  return "no run " + within + ": " + larger;
}

std::string TeldSat_refinement_notes(TeldSpec_ptr spec, CrrVerdict verdict, bool kzeno, int bound, bool lasso_only) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  const bool undecided = domain != TELD_TIME_HYBRID && verdict == CRR_VERDICT_UNKNOWN && Ic3_smt_was_undecided(env);
  std::string notes;
  if (domain == TELD_TIME_HYBRID || verdict == CRR_VERDICT_BOUND_OK || undecided) {
    const std::string note =
        TeldSat_bound_note(env, verdict, kzeno, bound, "that violates it", "-k N", TeldSat_may_grow_for_ever(spec));
    if (!note.empty()) notes = "  (" + note + ")\n";
  }
  // An undecided search said why; it was no search of lassos.
  if (lasso_only && !Ic3_smt_was_undecided(env)) {
    if (const char* note = TeldSat_lasso_note(verdict); note != nullptr) notes += note;
  }
  return notes;
}

bool TeldSat_may_grow_for_ever(TeldSpec_ptr spec) {
  return TeldSpec_is_there_continuous(spec) || TeldSpec_is_there_event_clock_op(spec);
}

std::string TeldSat_undecided_note(MarvoEnv_ptr env, bool kzeno, const char* run) {
  if (const char* reason = Ic3_smt_undecided_reason(env); reason != nullptr) {
    return std::string(kzeno ? "K-Zeno" : "the engine") + " could not decide whether there is a run " + run + ": " +
           reason;
  }
  return std::string(kzeno ? "K-Zeno" : "the engine") + " could not decide whether a run it found is one " + run +
         ": its refinement of the run found nothing more to learn (along a polynomial flow, a threshold crossed "
         "where no fraction is, or a run that never returns to a state it passed and has no finite part that shows "
         "the violation), so such a run is neither shown nor excluded";
}

void TeldSat_set_check_hook(MarvoEnv_ptr env, TeldSatCheckHook* hook) {
  if (MarvoEnv_has_value(env, TELD_SAT_HOOK_KEY)) MarvoEnv_remove_value(env, TELD_SAT_HOOK_KEY);
  if (hook != nullptr) MarvoEnv_set_value(env, TELD_SAT_HOOK_KEY, hook);
}

CrrVerdict TeldSat_check_satisfiability(TeldSpec_ptr spec, TeldComponent_ptr component, node_ptr formula,
                                        const TeldEngineRow& engine, int flag, TeldSatProblemKind kind, int bound,
                                        bool finite_prefixes, bool* lasso_only) {
  if (lasso_only != nullptr) *lasso_only = false;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // The engines' reports on the formulas (their lines) name the
  // specification's file.
  const TeldSourceNameScope source(OptsHandler_get_instance(env), TeldCmdState_spec_file(spec));
  if (kind != TELD_SAT_REFINEMENT_PROBLEM && kind != TELD_SAT_SYSTEM_PROBLEM && kind != TELD_SAT_INTERFACE_PROBLEM) {
    ErrorMgr_internal_error(errors, "unknown problem kind %d", static_cast<int>(kind));
  }
  // Refused before anything is built for an engine that is not there. A
  // problem over timed time is checked on its untiming.
  const bool timed = TeldTimeDomain_get_time_domain(env) == TELD_TIME_TIMED;
  const bool hybrid = TeldTimeDomain_get_time_domain(env) == TELD_TIME_HYBRID;
  if (!hybrid) TeldEngine_require(env, engine, timed);
  // The sub-components of an asynchronous component do not stutter for ever.
  if (kind == TELD_SAT_REFINEMENT_PROBLEM && flag != 1) formula = TeldAsync_add_gf_not_stutter(component, formula);
  formula = sat_clash(MarvoEnv_get_expr_mgr(env), MarvoEnv_get_node_mgr(env), formula);
  if (hybrid) return sat_check_hybrid(spec, component, formula, engine, flag, kind, bound);
  SatScope scope(env);
  node_ptr flat = Nil;
  FlatHierarchy_ptr fh = sat_build_flat_problem(spec, component, formula, kind, &flat);
  // The proxy takes the hierarchy over; its table, the requirement and
  // the proxy go on every way out.
  struct ProxyScope {
    SymbTable_ptr st;
    FlatHierarchy_ptr fh;
    ReqanProxy_ptr proxy = nullptr;
    Prop_ptr requirement = nullptr;
    Set_t requirements = nullptr;
    ~ProxyScope() {
      if (proxy != nullptr) {
        ReqanProxy_destroy(proxy);
      } else {
        FlatHierarchy_destroy(fh);
      }
      TeldSymbTable_destroy(st);
      if (requirement != nullptr) Prop_destroy(requirement);
      if (requirements != nullptr) Set_ReleaseSet(requirements);
    }
  } ps{FlatHierarchy_get_symb_table(fh), fh};
  // An operation that may lack a value (a division whose divisor may be 0,
  // a shift, an array access) has none there: the check is
  // decided on what possibly holds, and a run found there on what surely
  // holds.
  // Inputs a premise holds at one value are read as that value, atoms
  // over the next step as X of the atom.
  if (!timed) flat = TeldNextAtoms_as_next_steps(ps.st, TeldHeldConstants_read_premises(ps.st, flat));
  TeldPartialReadings zero;
  const bool three_valued = TeldPartialOps_readings(ps.st, flat, &zero);
  if (three_valued) flat = zero.possibly;
  // The thresholds and their companions, for the placed order of the check.
  LtlPlacedCompanions companions;
  TeldThresholdsMade thresholds;
  if (!three_valued && MarvoEnv_has_flag(env, TELD_SAT_THRESHOLDS_FLAG) &&
      MarvoEnv_get_flag(env, TELD_SAT_THRESHOLDS_FLAG)) {
    flat = TeldThresholds_rewrite(ps.st, ps.fh, flat, &companions, &thresholds, timed);
  }
  struct CompanionsScope {
    MarvoEnv_ptr env;
    bool set;
    ~CompanionsScope() {
      if (set) MarvoEnv_remove_value(env, LTL_PLACED_COMPANIONS_KEY);
    }
  } companions_scope{env, !companions.of.empty() && !MarvoEnv_has_value(env, LTL_PLACED_COMPANIONS_KEY)};
  if (companions_scope.set) MarvoEnv_set_value(env, LTL_PLACED_COMPANIONS_KEY, &companions);
  ps.requirement = Prop_create_partial(env, flat, Prop_Ltl);
  ps.requirements = Set_MakeSingleton(ps.requirement);
  ps.proxy = ReqanProxy_create(env, fh, timed ? REQAN_PROXY_TIMED : REQAN_PROXY_DISCRETE, REQAN_PROXY_LANG_DEFAULT,
                               false, flag == 1);
  if (bound > 0) ReqanProxy_set_bound(ps.proxy, bound);
  if (finite_prefixes && !timed) {
    ReqanProxy_set_finite_prefixes(ps.proxy, true);
    if (lasso_only != nullptr) {
      *lasso_only = TeldSpec_is_zoltrix_required(spec) && !sat_finitely_witnessed(ps.st, ps.fh, flat);
    }
  }
  CrrVerdict verdict = CRR_VERDICT_NONE;
  // The time port of the specification, named in the problem's model.
  node_ptr time_var = Nil;
  if (engine.proxy == ReqanProxyAlg::Kzeno && TeldSpec_get_time_port(spec) != Nil) {
    // The port as the component names it (its own or a sub-component's),
    // which the problem's model holds in the component's context.
    node_ptr port = TeldNode_remove_nil_context_from_expr(env, TeldSpec_get_time_port(spec));
    time_var = Compile_FlattenSexp(ps.st, port, Teld2Hrc_component_context(spec, component));
    // A port driven by a connection is a define of the variable that
    // drives it: time is measured on that variable.
    for (int hops = 0; SymbTable_is_symbol_define(ps.st, time_var) && hops < 64; ++hops) {
      time_var = SymbTable_get_define_flatten_body(ps.st, time_var);
    }
  }
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  const int traces_before = TraceMgr_get_size(traces);
  const int rc = teld_sat_check(spec, component, ps.proxy, ps.requirements, engine, &verdict, time_var);
  if (rc != 0) ErrorMgr_marvo_exit(errors, 1);
  if (verdict == CRR_VERDICT_NOT_OK && !thresholds.variables.empty() && TraceMgr_get_size(traces) > traces_before) {
    // The run found shows the thresholds, and its variables at values
    // nothing read: it is shown over the formula's variables, each at the
    // value its thresholds tell, under the same number.
    const int index = TraceMgr_get_size(traces) - 1;
    const int current = TraceMgr_get_current_trace_number(traces);
    Trace_ptr shown = TeldThresholds_trace(thresholds, TraceMgr_get_trace_at_index(traces, index));
    TraceMgr_withdraw_last_trace(traces, index);
    TraceMgr_register_trace(traces, shown);
    TraceMgr_set_current_trace_number(traces, current);
  }
  if (!three_valued || verdict != CRR_VERDICT_NOT_OK) return verdict;
  // The run found may need a value of such an operation: it goes, and a run
  // that satisfies the formula whatever those values are decides it.
  if (TraceMgr_get_size(traces) > traces_before) TraceMgr_withdraw_last_trace(traces, TraceMgr_get_size(traces) - 1);
  struct Surely {
    Prop_ptr requirement = nullptr;
    Set_t requirements = nullptr;
    ~Surely() {
      if (requirement != nullptr) Prop_destroy(requirement);
      if (requirements != nullptr) Set_ReleaseSet(requirements);
    }
  } surely;
  surely.requirement = Prop_create_partial(env, zero.surely, Prop_Ltl);
  surely.requirements = Set_MakeSingleton(surely.requirement);
  CrrVerdict shown = CRR_VERDICT_NONE;
  if (teld_sat_check(spec, component, ps.proxy, surely.requirements, engine, &shown, time_var) != 0) {
    ErrorMgr_marvo_exit(errors, 1);
  }
  if (shown == CRR_VERDICT_NOT_OK || shown == CRR_VERDICT_UNKNOWN) return shown;
  // Every run that satisfies the formula for some values of those
  // operations needs one of them.
  TeldPartialOps_refuse(spec, component, kind == TELD_SAT_SYSTEM_PROBLEM, zero.operation);
  return CRR_VERDICT_NONE;
}
