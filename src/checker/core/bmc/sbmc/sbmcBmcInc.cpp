// Incremental SBMC checking: what stays true for every larger bound goes
// once into the solver's permanent group, the constraints that close the
// path at the current bound into a volatile group dropped after each
// bound.
#include "checker/core/bmc/sbmc/sbmcBmcInc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmcBmc.h"
#include "checker/core/bmc/sbmc/sbmcTableauCore.h"
#include "checker/core/bmc/sbmc/sbmcTableauInc.h"
#include "checker/core/bmc/sbmc/sbmcTableauIncLTLformula.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/set/set.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/rbc/ConjSet.h"
#include "extension/core/rbc/InlineResult.h"
#include "extension/core/rbc/RbcPropagator.h"

namespace {

// What one check holds beside the rewriter, taken away in order on every
// way out, an internal error that unwinds included.
struct IncCheck {
  BddEnc_ptr bdd_enc = nullptr;
  BeFsm_ptr be_fsm = nullptr;
  SbmcMS ms = nullptr;
  SbmcStateVars vars = nullptr;
  SbmcNodeInfoMap map = nullptr;
  array_t* inloop = nullptr;
  // The simple-path system variables but the rewriter's delayed monitors:
  // those a loop into state i makes equal at i - 1 and at E.
  lsList looped = nullptr;
  bool layer = false;
  Slist_ptr cnf_assumptions = nullptr;
  lsList assumption_bes = nullptr;

  IncCheck() = default;
  IncCheck(const IncCheck&) = delete;
  IncCheck& operator=(const IncCheck&) = delete;
  ~IncCheck() { release(); }

  void release() {
    if (map != nullptr) sbmc_node_info_assoc_free(&map);
    if (layer) {
      BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
      BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
      sbmc_core_remove_layer(BaseEnc_get_symb_table(BASE_ENC(be_enc)), SBMC_INC_LAYER_NAME, SBMC_INC_ARTIFACTS_CLASS,
                             {BASE_ENC(bdd_enc), BASE_ENC(be_enc), BASE_ENC(bool_enc)});
      layer = false;
    }
    if (inloop != nullptr) array_free(inloop);
    inloop = nullptr;
    if (looped != nullptr) lsDestroy(looped, nullptr);
    looped = nullptr;
    if (ms != nullptr) sbmc_MS_destroy(ms);
    ms = nullptr;
    if (vars != nullptr) sbmc_state_vars_destroy(vars);
    vars = nullptr;
    if (cnf_assumptions != nullptr) Slist_destroy(cnf_assumptions);
    cnf_assumptions = nullptr;
    if (assumption_bes != nullptr) lsDestroy(assumption_bes, nullptr);
    assumption_bes = nullptr;
  }
};

// The SAT side of what each bound adds for good (sbmcTableauCore.h): BEs
// gathered by force, the transitions logged as each check variant logs
// them.
struct SatExtend : SbmcBeOps {
  MarvoEnv_ptr env;
  BeFsm_ptr be_fsm;
  BeEnc_ptr be_enc;
  IncCheck& held;
  node_ptr formula;
  node_ptr l_var;
  node_ptr last_var;
  be_ptr loop_exists;
  bool assume;
  std::function<void(be_ptr)> force;
  std::function<void(lsList)> force_list;  // forces and frees a list

  bool verbose(int level) const { return opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), level); }
  be_ptr l_at(int i) const { return BeEnc_name_to_timed(be_enc, l_var, sbmc_real_k(i)); }
  be_ptr last_at(int i) const { return BeEnc_name_to_timed(be_enc, last_var, sbmc_real_k(i)); }
  be_ptr equals_E(int i) const {
    return sbmc_equal_vectors_formula(be_enc, held.looped, sbmc_real_k(i), sbmc_E_state());
  }
  void state_vector(int i) const {
    sbmc_init_state_vector(be_enc, formula, held.map, sbmc_real_k(i), last_var, loop_exists);
  }
  void transition(int i) const {
    be_ptr t = Bmc_Model_GetUnrolling(be_fsm, sbmc_real_k(i), sbmc_real_k(i + 1));
    force(t);
    if (!verbose(2)) return;
    // The assumption variant logs these, the other prints them as errors.
    Logger_ptr logger = MarvoEnv_get_logger(env);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    if (assume) {
      Logger_log(logger, "Forced T(%d,%d)", i, i + 1);
      if (verbose(8))
        sbmc_inc_log_be(be_enc, 8, t, ": ");
      else
        Logger_log(logger, "\n");
    } else {
      StreamMgr_print_error(streams, "Forced T(%d,%d)", i, i + 1);
      if (verbose(7)) {
        StreamMgr_print_error(streams, ": ");
        StreamMgr_flush_streams(streams);
        Be_DumpSexpr(be, t, StreamMgr_get_error_stream(streams));
      }
      StreamMgr_print_error(streams, "\n");
    }
  }
  be_ptr inloop(int i) const { return sbmc_build_InLoop_i(be_enc, held.vars, held.inloop, i); }
  void invariant(int prev, int k) const {
    force_list(sbmc_unroll_invariant(be_enc, formula, prev, k, held.vars, held.inloop, held.map, loop_exists, 1));
  }
  void dependent(int k) const {
    force_list(sbmc_dependent(be_enc, formula, k, held.vars, held.inloop, loop_exists, held.map));
  }
  be_ptr formula_at_0() const {
    return sbmc_inc_tb(env, sbmc_inc_info(env, held.map, formula, "core/bmc/sbmc/sbmcBmcInc"), sbmc_real_k(0), 0,
                       "core/bmc/sbmc/sbmcBmcInc");
  }
  void log(be_ptr c, const std::string& head) const {
    if (verbose(6)) sbmc_inc_log_be(be_enc, 6, c, "%s", head.c_str());
  }
};

void* inc_lit_key(int lit) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(lit)); }
int inc_lit_of(void* key) { return static_cast<int>(reinterpret_cast<std::intptr_t>(key)); }

int inc_check(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int use_past_depth, int check_completeness,
              Slist_ptr assumptions, Slist_ptr* conflicts, bool assume) {
  auto streams = MarvoEnv_get_stream_mgr(env);
  auto errors = MarvoEnv_get_error_mgr(env);
  auto opts = MarvoEnv_get_opts_handler(env);
  auto logger = MarvoEnv_get_logger(env);
  auto nodes = MarvoEnv_get_node_mgr(env);
  auto bdd_enc = MarvoEnv_get_bdd_enc(env);
  const int cnf_alg = get_rbc2cnf_algorithm(opts);
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;

  BeEnc_ptr ground_enc = BeFsm_get_be_encoding(Prop_compute_ground_be_fsm(env, prop));
  Prop_Rewriter_ptr rewriter =
      Prop_Rewriter_create(env, prop, static_cast<WffRewriteMethod>(1), static_cast<WffRewriterExpectedProperty>(0),
                           PROP_REWRITER_BE_FSM, BOOL_ENC_CLIENT(ground_enc));
  Prop_RewriterGuard rewriter_guard(rewriter);
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rewriter);
  BeFsm_ptr be_fsm = Prop_get_be_fsm(rewritten);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  node_ptr formula = sbmc_make_boolean_formula(bdd_enc, rewritten);

  // Declared after the rewriter's guard: the check's layer goes before the
  // rewriter's own.
  IncCheck held;
  held.bdd_enc = bdd_enc;
  held.be_fsm = be_fsm;
  held.ms = sbmc_MS_create(be_enc);
  if (held.ms == nullptr) {
    Prop_Rewriter_update_original_property(rewriter);
    return 1;
  }
  auto print_vars = [&](std::FILE* out) {
    if (opt_verbose_level_ge(opts, 5)) sbmc_state_vars_print(held.vars, out);
  };
  held.vars = sbmc_state_vars_create(env);
  print_vars(Logger_get_stream(logger));

  lsList trans_vars = sbmc_state_vars_get_trans_state_vars(held.vars);
  NodeList_ptr unique = Bmc_Utils_get_vars_list_for_uniqueness(be_enc, rewritten);
  ListIter it;
  NODE_LIST_FOREACH(unique, it) {
    node_ptr name = BeEnc_var_to_name(be_enc, static_cast<be_ptr>(NodeList_get_elem_at(unique, it)));
    bool known = false;
    lsGen gen;
    lsGeneric data;
    lsForEachItem(trans_vars, gen, data) known = known || static_cast<node_ptr>(data) == name;
    if (!known) lsNewEnd(trans_vars, name, nullptr);
  }
  NodeList_destroy(unique);

  node_ptr sp_var = Nil;
  held.layer = true;
  held.map = sbmc_bmc_inc_setup_layer(env, be_fsm, bdd_enc, held.vars, formula, use_past_depth, &sp_var);
  sbmc_find_relevant_vars(held.vars, be_fsm, formula);
  print_vars(assume ? StreamMgr_get_error_stream(streams) : Logger_get_stream(logger));
  {
    // A delayed monitor at a state is the value of its subformula one step
    // before, which a lasso of the model need not repeat where it loops;
    // the formula reads it one step on only. Equal in the loop, it would ask
    // the lasso one more step than its run has.
    FlatHierarchy_ptr monitors = Prop_Rewriter_get_flat_hierarchy(rewriter);
    Set_t delayed = monitors != nullptr ? FlatHierarchy_get_vars(monitors) : nullptr;
    held.looped = lsCreate();
    lsGen gen;
    lsGeneric data;
    lsForEachItem(sbmc_state_vars_get_simple_path_system_vars(held.vars), gen, data) {
      if (delayed == nullptr || !Set_IsMember(delayed, data)) lsNewEnd(held.looped, data, nullptr);
    }
  }

  node_ptr l_var = sbmc_state_vars_get_l_var(held.vars);
  node_ptr last_var = sbmc_state_vars_get_LastState_var(held.vars);
  be_ptr loop_exists = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_LoopExists_var(held.vars), sbmc_L_state());
  held.inloop = array_alloc(be_ptr, 1);
  sbmc_init_state_vector(be_enc, formula, held.map, sbmc_L_state(), last_var, loop_exists);
  sbmc_init_state_vector(be_enc, formula, held.map, sbmc_E_state(), last_var, loop_exists);

  // The constraints of one step go to the solver as one conjunction: one
  // inlining and one conversion per step instead of one per constraint,
  // whose fixed costs would otherwise outweigh the constraints themselves.
  be_ptr batch = nullptr;
  auto force = [&](be_ptr c) { batch = batch == nullptr ? c : Be_And(be, batch, c); };
  // The variables the inlining found constant in the permanent constraints
  // (initial values and what they determine) keep their values in every
  // later bound, since the solver keeps those constraints: later
  // constraints are rewritten with them before their own inlining, so
  // that, as in a problem built whole, the constants of the initial state
  // travel along the path. Left out when checking under assumptions, whose
  // conflicts name the variables.
  std::unique_ptr<ConjSet_TAG, void (*)(ConjSet_ptr)> known(
      !assume && opt_rbc_inlining(opts) ? ConjSet_create(static_cast<RbcManager_ptr>(Be_Manager_GetSpecManager(be)))
                                        : nullptr,
      ConjSet_destroy);
  bool in_volatile = false;
  // At small bounds a problem is often refuted by propagating the values
  // its constraints fix (the initial state through a deterministic
  // transition relation, the last state into the loop constraints), as
  // inlining the whole problem does for the non-incremental engine. While
  // every bound is refuted that way the batches wait outside the solver;
  // at the first bound that is not, they go to it in the order they were
  // made, so that its permanent group holds the same clauses in the same
  // order as before, and the check goes on as before. Not with
  // completeness checks (their permanent problem is satisfiable up to the
  // proof) nor where inlining is off or assumptions are given.
  auto rbc_of = [&](be_ptr f) { return static_cast<RbcEdge>(Be_Manager_Be2Spec(be, f)); };
  std::unique_ptr<RbcPropagator_TAG, void (*)(RbcPropagator_ptr)> refuter(
      known != nullptr && check_completeness == 0
          ? RbcPropagator_create(static_cast<RbcManager_ptr>(Be_Manager_GetSpecManager(be)))
          : nullptr,
      RbcPropagator_destroy);
  std::vector<be_ptr> waiting;
  std::vector<be_ptr> waiting_volatile;
  auto give = [&](be_ptr all) {
    if (known == nullptr) {
      sbmc_MS_force_true(held.ms, all, cnf_alg);
      return;
    }
    auto rbc = static_cast<RbcManager_ptr>(Be_Manager_GetSpecManager(be));
    be_ptr g =
        Be_Manager_Spec2Be(be, ConjSet_substitute(known.get(), static_cast<RbcEdge>(Be_Manager_Be2Spec(be, all))));
    if (!Be_IsConstant(be, g)) {
      InlineResult_ptr r = RbcInline_apply_inlining(rbc, static_cast<RbcEdge>(Be_Manager_Be2Spec(be, g)));
      g = Be_Manager_Spec2Be(be, InlineResult_get_inlined_f_and_c(r));
      if (!in_volatile) ConjSet_add_constant_definitions(known.get(), InlineResult_get_conj_set(r));
      InlineResult_destroy(r);
    }
    sbmc_MS_force_true_inlined(held.ms, g, cnf_alg);
  };
  auto flush = [&] {
    if (batch == nullptr) return;
    be_ptr all = batch;
    batch = nullptr;
    if (refuter == nullptr) {
      give(all);
      return;
    }
    RbcPropagator_add(refuter.get(), rbc_of(all));
    (in_volatile ? waiting_volatile : waiting).push_back(all);
  };
  // The solver takes over: the waiting batches in their order, the
  // permanent ones first, as they would have come.
  auto stop_waiting = [&] {
    refuter.reset();
    in_volatile = false;
    for (be_ptr b : waiting) give(b);
    waiting.clear();
    sbmc_MS_goto_volatile_group(held.ms);
    in_volatile = true;
    for (be_ptr b : waiting_volatile) give(b);
    waiting_volatile.clear();
  };
  auto force_list = [&](lsList l) {
    // The list goes also when forcing fails half-way.
    struct Drop {
      lsList l;
      ~Drop() { lsDestroy(l, nullptr); }
    } drop{l};
    lsGen gen;
    lsGeneric data;
    lsForEachItem(l, gen, data) force(static_cast<be_ptr>(data));
  };
  auto log_forced = [&](int level, be_ptr c, const std::string& head) {
    if (!opt_verbose_level_ge(opts, level)) return;
    sbmc_inc_log_be(be_enc, level, c, "%s", head.c_str());
  };

  be_ptr init = Bmc_Model_GetInitI(be_fsm, sbmc_real_k(0));
  force(init);
  log_forced(6, init, "Forced initial condition: ");
  force_list(sbmc_unroll_base(be_enc, formula, held.map, loop_exists, 1));

  int sp_lit = 0;
  if (assume) {
    held.cnf_assumptions = Slist_create();
    held.assumption_bes = lsCreate();
    for (Siter a = Slist_first(assumptions); !Siter_is_end(a); a = Siter_next(a)) {
      auto lit = static_cast<node_ptr>(Siter_element(a));
      const bool negated = lit != Nil && node_get_type(lit) == NOT;
      node_ptr v = negated ? car(lit) : lit;
      be_ptr at0 = BeEnc_name_to_timed(be_enc, v, sbmc_real_k(0));
      lsNewEnd(held.assumption_bes, negated ? Be_Not(be, at0) : at0, nullptr);
      int cnf = Be_BeLiteral2CnfLiteral(be, Be_BeIndex2BeLiteral(be, Be_Var2Index(be, at0)));
      if (negated) cnf = Be_CnfLiteral_Negate(be, cnf);
      if (cnf != 0) Slist_push(held.cnf_assumptions, inc_lit_key(cnf));
    }
    lsNewEnd(held.assumption_bes, BeEnc_name_to_timed(be_enc, sp_var, sbmc_L_state()), nullptr);
  }
  auto finish = [&] {
    held.release();
    Prop_Rewriter_update_original_property(rewriter);
    return 0;
  };
  auto print_prop = [&](const char* verdict) {
    StreamMgr_print_output(streams, "-- ");
    print_spec(StreamMgr_get_output_ostream(streams), prop, get_prop_print_method(opts));
    StreamMgr_print_output(streams, "%s", verdict);
  };
  auto log_for_prop = [&] {
    if (!opt_verbose_level_ge(opts, 3)) return;
    Logger_log(logger, " for ");
    print_spec(Logger_get_ostream(logger), prop, get_prop_print_method(opts));
  };
  auto check_answer = [&](SatSolveResult r) {
    if (r == SAT_RESULT_SAT || r == SAT_RESULT_UNSAT) return;
    // The guards take the layer, the solver and the records away on the
    // way out of the report; the status stays as it was.
    if (r == SAT_RESULT_TIMEOUT || r == SAT_RESULT_MEMOUT) {
      ErrorMgr_internal_error(errors, "Sorry, solver ran out of resources and aborted the execution.\n");
    }
    if (r == SAT_RESULT_ERROR) {
      ErrorMgr_internal_error(errors, "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    }
    ErrorMgr_internal_error(errors, "Sbmc_zigzag_incr: Unexpected value in satResult");
  };

  if (max_k < 0) {
    StreamMgr_print_output(streams, "-- terminating with bound %d.\n", -1000);
    return finish();
  }

  int prev = -1000;
  bool checked_one = false;
  for (int k = 0;; ++k) {
    ErrorMgr_poll_interrupt();
    const int start = prev < 0 ? 0 : prev + 1;
    if (opt_verbose_level_ge(opts, 1)) {
      Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    }
    SatExtend extend{{be}, env, be_fsm, be_enc, held, formula, l_var, last_var, loop_exists, assume, force, force_list};
    sbmc_extend_bound(extend, prev, k, !checked_one);

    if (check_completeness != 0) {
      be_ptr sp_at0 = BeEnc_name_to_timed(be_enc, sp_var, sbmc_L_state());
      for (int i = start; i <= k; ++i) {
        lsList paths = sbmc_SimplePaths(be_enc, held.vars, held.inloop, i);
        if (!assume) {
          force_list(paths);
          continue;
        }
        // Guarded by the simple-path variable: a proof that needs them
        // names it in its conflict.
        struct Drop {
          lsList l;
          ~Drop() { lsDestroy(l, nullptr); }
        } drop{paths};
        lsGen gen;
        lsGeneric data;
        lsForEachItem(paths, gen, data) force(Be_Implies(be, sp_at0, static_cast<be_ptr>(data)));
        flush();
        if (sp_lit == 0) {
          sp_lit = Be_BeIndex2CnfLiteral(be, Be_Var2Index(be, sp_at0));
          if (sp_lit != 0) Slist_push(held.cnf_assumptions, inc_lit_key(sp_lit));
        }
      }
      flush();
      const SatSolveResult r = assume ? sbmc_MS_solve_assume(held.ms, held.cnf_assumptions) : sbmc_MS_solve(held.ms);
      check_answer(r);
      if (r == SAT_RESULT_UNSAT) {
        StreamMgr_print_output(streams, "-- terminating with bound %d.\n", k);
        print_prop("  is true\n");
        Prop_set_status(rewritten, Prop_True);
        StreamMgr_flush_streams(streams);
        if (assume && conflicts != nullptr) {
          Slist_ptr conflict = sbmc_MS_get_conflicts(held.ms);
          Slist_ptr reported = conflict;
          if (sp_lit != 0 &&
              (Slist_contains(conflict, inc_lit_key(sp_lit)) || Slist_contains(conflict, inc_lit_key(-sp_lit)))) {
            if (opt_verbose_level_ge(opts, 2)) Logger_log(logger, "\n\nThe conflict clause contains SimplePath.\n\n");
            reported = held.cnf_assumptions;
          }
          Slist_ptr out = Slist_create();
          *conflicts = out;
          for (Siter c = Slist_first(reported); !Siter_is_end(c); c = Siter_next(c)) {
            const int cnf = inc_lit_of(Siter_element(c));
            if (sp_lit != 0 && (cnf == sp_lit || cnf == -sp_lit)) continue;
            const int be_lit = Be_CnfLiteral2BeLiteral(be, cnf);
            if (be_lit == 0) continue;
            be_ptr var = Be_Index2Var(be, Be_BeLiteral2BeIndex(be, be_lit < 0 ? -be_lit : be_lit));
            node_ptr name = BeEnc_var_to_name(be_enc, BeEnc_var_to_untimed(be_enc, var));
            Slist_push(out, Be_BeLiteral_IsSignPositive(be, be_lit) ? name : NodeMgr_find_node(nodes, NOT, name, Nil));
          }
        }
        return finish();
      }
      StreamMgr_print_output(streams, "-- could not terminate yet with bound %d", k);
      log_for_prop();
      StreamMgr_print_output(streams, "\n");
    }

    if (opt_verbose_level_ge(opts, 2)) {
      if (assume)
        StreamMgr_print_error(streams, "Adding k-dependent stuff\n");
      else
        Logger_log(logger, "Adding k-dependent stuff\n");
    }
    flush();
    if (refuter != nullptr) {
      // What the permanent constraints fix is found once; the bound's own
      // constraints are taken back after its question.
      RbcPropagator_propagate(refuter.get());
      RbcPropagator_save(refuter.get());
    } else {
      sbmc_MS_goto_volatile_group(held.ms);
    }
    in_volatile = true;
    sbmc_close_path(extend, k);
    if (assume) {
      lsGen gen;
      lsGeneric data;
      lsForEachItem(held.assumption_bes, gen, data) force(static_cast<be_ptr>(data));
    }
    flush();
    const bool refuted = refuter != nullptr && !RbcPropagator_propagate(refuter.get());
    if (!refuted && refuter != nullptr) stop_waiting();
    const SatSolveResult r = refuted ? SAT_RESULT_UNSAT : sbmc_MS_solve(held.ms);
    check_answer(r);
    const int deleting_level = assume ? 3 : 2;
    if (r == SAT_RESULT_SAT) {
      StreamMgr_print_output(streams, "-- terminating with bound %d.\n", k);
      print_prop("  is false\n");
      Prop_set_status(rewritten, Prop_False);
      StreamMgr_flush_streams(streams);
      if (opt_counter_examples(opts)) {
        BoolSexpFsm_ptr bfsm = Prop_get_bool_sexp_fsm(rewritten);
        if (bfsm == nullptr) bfsm = MarvoEnv_get_bool_fsm(env);
        Trace_ptr trace =
            Sbmc_Utils_generate_and_print_cntexample(be_enc, MarvoEnv_get_trace_mgr(env), held.ms, l_var, k,
                                                     "BMC Counterexample", SexpFsm_get_symbols_list(SEXP_FSM(bfsm)));
        Prop_set_trace(rewritten, Trace_get_id(trace));
      }
      if (opt_verbose_level_ge(opts, deleting_level)) StreamMgr_print_error(streams, "Deleting k-dependent stuff\n");
      sbmc_MS_goto_permanent_group(held.ms);
      return finish();
    }
    StreamMgr_print_output(streams, "-- no counterexample found with bound %d", k);
    log_for_prop();
    StreamMgr_print_output(streams, "\n");
    if (opt_verbose_level_ge(opts, deleting_level)) StreamMgr_print_error(streams, "Deleting k-dependent stuff\n");
    if (refuter != nullptr) {
      RbcPropagator_restore(refuter.get());
      waiting_volatile.clear();
    } else {
      sbmc_MS_goto_permanent_group(held.ms);
    }
    in_volatile = false;
    checked_one = true;
    prev = k;
    if (k + 1 > max_k) {
      StreamMgr_print_output(streams, "-- terminating with bound %d.\n", k);
      return finish();
    }
  }
}

}  // namespace

int Sbmc_zigzag_incr(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int use_past_depth, int check_completeness) {
  return inc_check(env, prop, max_k, use_past_depth, check_completeness, nullptr, nullptr, false);
}

int Sbmc_zigzag_incr_assume(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int use_past_depth, int check_completeness,
                            Slist_ptr assumptions, Slist_ptr* conflicts) {
  return inc_check(env, prop, max_k, use_past_depth, check_completeness, assumptions, conflicts, true);
}
