// SMT BMC model unrolling: the formulas of initial states, invariants,
// transitions, paths and loop fairness of a scalar FSM over timed copies
// of its variables.
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"

#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/node/node.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"

namespace {

MarvoEnv_ptr model_env(ZoltEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }
BoolEnc_ptr model_bool_enc(ZoltEnc_ptr enc) { return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)); }

// Variables of infinite precision and arrays have no bits to mask.
bool takes_part_in_masking(BoolEnc_ptr bool_enc, SymbTable_ptr st, node_ptr var) {
  // The scalar test comes first, so the type is looked up only for variables that pass it.
  if (!BoolEnc_is_var_scalar(bool_enc, var)) return false;
  SymbType_ptr type = SymbTable_get_var_type(st, var);
  return !SymbType_is_infinite_precision(type) && !SymbType_is_intarray(type) && !SymbType_is_wordarray(type);
}

// D: the masks of input variables and, for state and frozen variables,
// their masks now and in the next state.
node_ptr transition_mask(ZoltEnc_ptr enc, SexpFsm_ptr fsm) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(model_env(enc));
  BoolEnc_ptr bool_enc = model_bool_enc(enc);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr mask = ExprMgr_true(em);
  SymbTableIter iter;
  // Inputs are included here, unlike in zolt_bmc_model_generate_bitmasks_invar, because a
  // transition also reads the inputs of its step.
  for (SymbTable_gen_iter(st, &iter, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    node_ptr var = SymbTable_iter_get_symbol(st, &iter);
    if (!takes_part_in_masking(bool_enc, st, var)) continue;
    node_ptr m = BoolEnc_get_var_mask(bool_enc, var);
    mask = ExprMgr_and(em, mask, m);
    // An input gets no next-state mask. With a state variable x and an input i, the result is
    // mask(x) & next(mask(x)) & mask(i), so stamping it at t bounds x at t and t+1 but i at t
    // only.
    if (!SymbTable_is_symbol_input_var(st, var)) mask = ExprMgr_and(em, mask, ZoltBmc_shift_curr_to_next(em, m));
  }
  return mask;
}

// M & Invar, untimed.
node_ptr masked_invar(ZoltEnc_ptr enc, SexpFsm_ptr fsm) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(model_env(enc));
  return ExprMgr_and(em, zolt_bmc_model_generate_bitmasks_invar(model_bool_enc(enc), fsm), SexpFsm_get_invar(fsm));
}

}  // namespace

// Starts from TRUE and conjoins one mask per qualifying variable, so a model with nothing to mask
// yields TRUE. Input variables are left out, and their masks come in only through the transitions.
node_ptr zolt_bmc_model_generate_bitmasks_invar(BoolEnc_ptr bool_enc, SexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  node_ptr mask = ExprMgr_true(em);
  SymbTableIter iter;
  for (SymbTable_gen_iter(st, &iter, STT_STATE_VAR | STT_FROZEN_VAR); !SymbTable_iter_is_end(st, &iter);
       SymbTable_iter_next(st, &iter)) {
    node_ptr var = SymbTable_iter_get_symbol(st, &iter);
    if (takes_part_in_masking(bool_enc, st, var)) mask = ExprMgr_and(em, mask, BoolEnc_get_var_mask(bool_enc, var));
  }
  return mask;
}

node_ptr ZoltBmc_Model_GetInit0(ZoltEnc_ptr enc, SexpFsm_ptr fsm) { return ZoltBmc_Model_GetInitI(enc, fsm, 0); }

// Init, masks and invariants are joined before the time is applied, so one stamping puts them all
// at step i.
node_ptr ZoltBmc_Model_GetInitI(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int i) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(model_env(enc));
  return ZoltBmc_untimed_expr_to_time(em, ExprMgr_and(em, SexpFsm_get_init(fsm), masked_invar(enc, fsm)), i);
}

node_ptr ZoltBmc_Model_GetInvarAtTime(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int t) {
  return ZoltBmc_untimed_expr_to_time(MarvoEnv_get_expr_mgr(model_env(enc)), masked_invar(enc, fsm), t);
}

node_ptr ZoltBmc_Model_GetTransAtTime(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int t) {
  return ZoltBmc_untimed_expr_to_time(MarvoEnv_get_expr_mgr(model_env(enc)), SexpFsm_get_trans(fsm), t);
}

// The step formula is built once, untimed, and then stamped for each t in j..k-1. For j = 0 and k
// = 2 this gives U[0] & U[1], which covers the states 0, 1 and 2.
node_ptr ZoltBmc_Model_GetUnrolling(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int j, int k) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(model_env(enc));
  // An empty range constrains nothing, not even the invariants at j.
  if (k <= j) return ExprMgr_true(em);
  node_ptr invar = SexpFsm_get_invar(fsm);
  node_ptr u = ExprMgr_and(em, SexpFsm_get_trans(fsm), invar);
  // Without the next-state copy, the invariants would be missing at the last state k, since no
  // transition starts there. Inner states get them twice, which is harmless in a conjunction.
  u = ExprMgr_and(em, u, ZoltBmc_shift_curr_to_next(em, invar));
  u = ExprMgr_and(em, u, transition_mask(enc, fsm));
  node_ptr result = ExprMgr_true(em);
  for (int t = j; t < k; ++t) result = ExprMgr_and(em, result, ZoltBmc_untimed_expr_to_time(em, u, t));
  return result;
}

node_ptr ZoltBmc_Model_GetPathNoInit(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k) {
  return ZoltBmc_Model_GetUnrolling(enc, fsm, 0, k);
}

// For k = 0 the path part is TRUE, and the masks and invariants of state 0 come from the
// initial-state formula alone.
node_ptr ZoltBmc_Model_GetPathWithInit(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k) {
  return ExprMgr_and(MarvoEnv_get_expr_mgr(model_env(enc)), ZoltBmc_Model_GetPathNoInit(enc, fsm, k),
                     ZoltBmc_Model_GetInit0(enc, fsm));
}

// Each constraint becomes a disjunction over the steps l..k-1, and these are conjoined, so
// different constraints may hold at different steps. Step k is left out because the loop condition
// equates it with l. For k = 3 and l = 1, constraints p and q give (p@1 | p@2) & (q@1 | q@2). Here
// l must be an absolute step, as the no-loop value is handled by the caller.
node_ptr zolt_bmc_model_getFairness_aux(MarvoEnv_ptr env, node_ptr list, int k, int l) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr result = ExprMgr_true(em);
  for (node_ptr rest = list; rest != Nil; rest = cdr(rest)) {
    result = ExprMgr_and(em, result, ZoltBmc_untimed_to_timed_or_interval(em, car(rest), l, k - 1));
  }
  return result;
}

node_ptr ZoltBmc_Model_GetFairness(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k, int l) {
  MarvoEnv_ptr env = model_env(enc);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(model_env(enc));
  node_ptr list = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  node_ptr result = Nil;
  // Tested before the loop value, so a path without a loop still counts as fair when there are no
  // constraints. The no-loop tableau relies on the FALSE of the next branch to stop early.
  if (list == Nil) {
    result = ExprMgr_true(em);
  } else if (Bmc_Utils_IsNoLoopback(l)) {
    result = ExprMgr_false(em);
  } else {
    result = zolt_bmc_model_getFairness_aux(env, list, k, l);
  }
  // The list belongs to this call and is released on every branch, once the result has been built.
  free_list(MarvoEnv_get_node_mgr(env), list);
  return result;
}

// The caller owns the returned list and must destroy it, as the loop condition does through its
// owning wrapper. The list taken from the FSM is only read.
NodeList_ptr Zolt_Bmc_Model_GetStateVars(ZoltEnc_ptr, SexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr result = NodeList_create();
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    auto var = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
    if (SymbTable_is_symbol_state_var(st, var)) NodeList_append(result, var);
  }
  return result;
}
