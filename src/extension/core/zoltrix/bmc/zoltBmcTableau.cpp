// Tableaux of SMT bounded model checking over the paths of a bound: with
// no loop, with one loop or with any loop, with the loop conditions and
// the fairness of each loop, in the future-time or the past-time form.
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/wff/wff.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"

namespace {

// What one public call shares: the memo of tableaux (keyed by loop too,
// so the loops of an all-loops tableau share it) and the form.
struct Tab {
  hash_ptr memo;
  ZoltEnc_ptr enc;
  SexpFsm_ptr fsm;
  ExprMgr_ptr em;
  bool past;
};

MarvoEnv_ptr tab_env(ZoltEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }

bool tab_past_form(ZoltEnc_ptr enc, node_ptr f) {
  return !Zolt_Bmc_Utils_is_pure_future(f) || opt_bmc_force_pltl_tableau(MarvoEnv_get_opts_handler(tab_env(enc)));
}

struct TabScope {
  teld::Owned<free_assoc> memo{new_assoc()};
  Tab tab;
  TabScope(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f)
      : tab{memo.get(), enc, fsm, MarvoEnv_get_expr_mgr(tab_env(enc)), tab_past_form(enc, f)} {}
};

node_ptr tab_at0(const Tab& c, node_ptr f, int k, int l) {
  return c.past ? getTableauAtTime(c.memo, c.enc, f, 0, k, l) : zolt_bmc_tableau_at_time(c.memo, c.enc, f, 0, k, l);
}

node_ptr tab_fair(const Tab& c, int k, int l) { return ZoltBmc_Model_GetFairness(c.enc, c.fsm, k, l); }

node_ptr tab_no_loop(const Tab& c, node_ptr f, int k) {
  const int nl = Bmc_Utils_GetNoLoopback();
  node_ptr fair = tab_fair(c, k, nl);
  if (ExprMgr_is_false(c.em, fair)) return fair;
  if (c.past) return getTableauAtTime(c.memo, c.enc, f, 0, k, nl);
  return ExprMgr_and(c.em, fair, tab_at0(c, f, k, nl));
}

node_ptr tab_single_loop(const Tab& c, node_ptr f, int k, int l) {
  node_ptr loop = ZoltBmc_Tableau_GetLoopCondition(c.enc, c.fsm, k, l);
  if (c.past) return ExprMgr_and(c.em, loop, ExprMgr_and(c.em, tab_fair(c, k, l), tab_at0(c, f, k, l)));
  return ExprMgr_and(c.em, loop, ExprMgr_and(c.em, tab_at0(c, f, k, l), tab_fair(c, k, l)));
}

node_ptr tab_all_loops(const Tab& c, node_ptr f, int k, int first) {
  node_ptr r = ExprMgr_false(c.em);
  for (int l = first; l < k; ++l) {
    node_ptr loop = ZoltBmc_Tableau_GetLoopCondition(c.enc, c.fsm, k, l);
    if (c.past) {
      node_ptr d = ExprMgr_and(c.em, loop, ExprMgr_and(c.em, tab_fair(c, k, l), tab_at0(c, f, k, l)));
      if (!ExprMgr_is_false(c.em, d)) r = ExprMgr_or(c.em, r, d);
    } else {
      r = ExprMgr_or(c.em, r, ExprMgr_and(c.em, ExprMgr_and(c.em, tab_at0(c, f, k, l), tab_fair(c, k, l)), loop));
      if (ExprMgr_is_true(c.em, r)) break;
    }
  }
  return r;
}

// Some loop from k back to 0..k-1.
node_ptr tab_some_loop(const Tab& c, int k) {
  node_ptr d = ExprMgr_false(c.em);
  for (int l = 0; l < k; ++l) d = ExprMgr_or(c.em, ZoltBmc_Tableau_GetLoopCondition(c.enc, c.fsm, k, l), d);
  return d;
}

// A formula of depth one reads the states 0..k-1 in the same way whatever
// the loop: its tableau for the loop 0 stands for all, under the
// condition that some loop exists. An eventuality found on a lasso is
// already found by the no-loop part.
node_ptr tab_all_loops_depth1(const Tab& c, node_ptr f, int k) {
  const int kind = node_get_type(f);
  if (c.past) {
    switch (kind) {
      case UNTIL:
      case OP_FUTURE:
        return ExprMgr_false(c.em);
      case OP_NEXT:
        if (k > 1) return ExprMgr_false(c.em);
        return ExprMgr_and(c.em, ZoltBmc_Tableau_GetLoopCondition(c.enc, c.fsm, k, 0),
                           ExprMgr_and(c.em, tab_fair(c, k, 0), tab_at0(c, f, k, 0)));
      default:
        return ExprMgr_and(c.em, tab_some_loop(c, k), tab_at0(c, f, k, 0));
    }
  }
  switch (kind) {
    case ARRAY:
    case FALSE:
    case TRUE:
    case DOT:
    case BIT:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(tab_env(c.enc)),
                              "Unexpected formula with depth zero had been found.\n");
    case UNTIL:
    case OP_FUTURE:
      return ExprMgr_false(c.em);
    case OP_NEXT:
      if (k != 0) return ExprMgr_false(c.em);
      return ExprMgr_and(c.em,
                         ExprMgr_and(c.em, zolt_bmc_tableau_at_time(c.memo, c.enc, car(f), 0, 0, 0), tab_fair(c, 0, 0)),
                         ZoltBmc_Tableau_GetLoopCondition(c.enc, c.fsm, 0, 0));
    case RELEASES: {
      node_ptr d = tab_some_loop(c, k);
      return ExprMgr_and(c.em, d, zolt_bmc_tableauGetGloballyAtTime(c.enc, cdr(f), 0, k, 0));
    }
    default: {
      node_ptr d = tab_some_loop(c, k);
      return ExprMgr_and(c.em, d, tab_at0(c, f, k, 0));
    }
  }
}

// Whether the model has no propositional justice constraint.
bool tab_no_justice(ZoltEnc_ptr enc, SexpFsm_ptr fsm) {
  MarvoEnv_ptr env = tab_env(enc);
  node_ptr list = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  const bool none = list == Nil;
  free_list(MarvoEnv_get_node_mgr(env), list);
  return none;
}

}  // namespace

node_ptr ZoltBmc_Tableau_GetLtlTableau(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr f, int k, int l) {
  TabScope scope(enc, fsm, f);
  const Tab& c = scope.tab;
  if (Bmc_Utils_IsNoLoopback(l)) return tab_no_loop(c, f, k);
  if (!Bmc_Utils_IsAllLoopbacks(l)) return tab_single_loop(c, f, k, l);
  node_ptr no_loop = tab_no_loop(c, f, k);
  node_ptr loops = Nil;
  if (k == 0) {
    loops = ExprMgr_false(c.em);
  } else if (opt_bmc_optimized_tableau(MarvoEnv_get_opts_handler(tab_env(enc))) && tab_no_justice(enc, fsm)) {
    // Depth zero reads state 0 only, which the no-loop part covers.
    const int depth = Wff_get_depth(tab_env(enc), f);
    loops = depth == 0 ? ExprMgr_false(c.em) : depth == 1 ? tab_all_loops_depth1(c, f, k) : tab_all_loops(c, f, k, 0);
  } else {
    loops = tab_all_loops(c, f, k, 0);
  }
  return ExprMgr_or(c.em, no_loop, loops);
}

node_ptr ZoltBmc_Tableau_GetNoLoop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k) {
  TabScope scope(enc, fsm, f);
  return tab_no_loop(scope.tab, f, k);
}

node_ptr ZoltBmc_Tableau_GetSingleLoop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int l) {
  TabScope scope(enc, fsm, f);
  return tab_single_loop(scope.tab, f, k, l);
}

node_ptr ZoltBmc_Tableau_GetAllLoops(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int first) {
  TabScope scope(enc, fsm, f);
  return tab_all_loops(scope.tab, f, k, first);
}

node_ptr ZoltBmc_Tableau_GetAllLoopsDepth1(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k) {
  TabScope scope(enc, fsm, f);
  return tab_all_loops_depth1(scope.tab, f, k);
}

node_ptr ZoltBmc_Tableau_GetLoopCondition(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k, int l) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(tab_env(enc));
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  teld::Owned<NodeList_destroy> vars(Zolt_Bmc_Model_GetStateVars(enc, fsm));
  // A delayed monitor of an input at k is the input at k-1, which the run
  // need not repeat at l-1. Only delayed monitors have an initial value: a
  // direct one (m <-> s) is s at its own step, and stays in the loop. The
  // variables of INIT are collected only for a problem that has monitors.
  Set_t initialised = nullptr;
  node_ptr r = ExprMgr_true(em);
  ListIter it;
  NODE_LIST_FOREACH(vars.get(), it) {
    auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars.get(), it));
    if (SymbTable_is_symbol_frozen_var(st, v)) continue;
    if (Bmc_Tableau_IsInputMonitor(v)) {
      if (initialised == nullptr) initialised = Formula_GetDependencies(st, SexpFsm_get_init(fsm), Nil);
      if (Set_IsMember(initialised, v)) continue;
    }
    node_ptr vl = ZoltBmc_untimed_expr_to_time(em, v, l);
    node_ptr vk = ZoltBmc_untimed_expr_to_time(em, v, k);
    r = ExprMgr_and(em, r,
                    SymbTable_is_symbol_bool_var(st, v) ? ExprMgr_iff(em, vl, vk) : ExprMgr_equal(em, vl, vk, st));
  }
  Set_ReleaseSet(initialised);
  return r;
}
