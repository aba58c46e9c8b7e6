// SMT BMC problems of invariants, fair paths and LTL properties, built from
// the unrolled model and the LTL tableau with the simplifying expression
// manager.
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"

#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/kinds.h"
#include "extension/core/zoltrix/bmc/zoltBmcModel.h"
#include "extension/core/zoltrix/bmc/zoltBmcTableau.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "kit/Owned.h"

namespace {

// Builds each problem as one expression by joining pieces of the unrolled model with the property
// or tableau moved to fixed times. The one-shot builders return a whole problem for a bound. The
// incremental ones return only what bound k adds, so their results for 0, 1, 2 and so on must be
// asserted together, with no bound left out. Comparing the state variables at two times is the
// shared base of the distinct-state conditions and of the loop conditions. No state is kept here
// between calls.
std::vector<node_ptr> gen_state_vars(ZoltEnc_ptr enc, SexpFsm_ptr fsm) {
  teld::Owned<NodeList_destroy> list(Zolt_Bmc_Model_GetStateVars(enc, fsm));
  std::vector<node_ptr> vars;
  ListIter it;
  NODE_LIST_FOREACH(list.get(), it) vars.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list.get(), it)));
  return vars;
}

// The states at times j and i differ in some state variable (differ), or
// agree on every one: XOR or IFF for a bit, NOTEQUAL or EQUAL otherwise.
node_ptr gen_compare(ExprMgr_ptr em, SymbTable_ptr st, const std::vector<node_ptr>& vars, int j, int i, bool differ) {
  // Starts from the neutral value of the join below. With no state variables two states therefore
  // never differ and always agree.
  node_ptr r = differ ? ExprMgr_false(em) : ExprMgr_true(em);
  for (node_ptr v : vars) {
    const bool bit = node_get_type(v) == BIT;
    const int kind = differ ? (bit ? XOR : NOTEQUAL) : (bit ? IFF : EQUAL);
    // For a bit b and a word w, with j = 2, i = 0 and differ set, the result is (b@2 XOR b@0) |
    // (w@2 != w@0).
    node_ptr c =
        ExprMgr_resolve(em, st, kind, ZoltBmc_untimed_expr_to_time(em, v, j), ZoltBmc_untimed_expr_to_time(em, v, i));
    r = differ ? ExprMgr_or(em, r, c) : ExprMgr_and(em, r, c);
  }
  return r;
}

node_ptr gen_distinct(ExprMgr_ptr em, SymbTable_ptr st, const std::vector<node_ptr>& vars, int j, int i) {
  return gen_compare(em, st, vars, j, i, true);
}

node_ptr gen_equal(ExprMgr_ptr em, SymbTable_ptr st, const std::vector<node_ptr>& vars, int k, int l) {
  return gen_compare(em, st, vars, k, l, false);
}

// Uniq(k): the state at k differs from every earlier one.
node_ptr gen_uniqueness(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  const std::vector<node_ptr> vars = gen_state_vars(enc, fsm);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr r = ExprMgr_true(em);
  // Only pairs with the newest state are built: k = 3 compares 3 with 0, 1 and 2. Asserting the
  // results for 0 to k together makes all those states pairwise distinct. For k = 0 the result
  // stays TRUE.
  for (int i = 0; i < k; ++i) r = ExprMgr_and(em, r, gen_distinct(em, st, vars, k, i));
  return r;
}

// (TransAt(k - 1) & InvarAt(k)) & P[k - 1].
node_ptr gen_step_keeping(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr step =
      ExprMgr_and(em, ZoltBmc_Model_GetTransAtTime(enc, fsm, k - 1), ZoltBmc_Model_GetInvarAtTime(enc, fsm, k));
  return ExprMgr_and(em, step, ZoltBmc_untimed_expr_to_time(em, p, k - 1));
}

}  // namespace

node_ptr ZoltBmc_Gen_InvarBaseStep(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr init = ExprMgr_and(em, ZoltBmc_Model_GetInit0(enc, fsm), ZoltBmc_Model_GetInvarAtTime(enc, fsm, 0));
  return ExprMgr_implies(em, init, ZoltBmc_untimed_expr_to_time(em, p, 0));
}

node_ptr ZoltBmc_Gen_InvarInductStep(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  // The path carries no initial condition, so the step speaks of any state that meets the
  // invariants and P, reachable or not.
  node_ptr pre = ExprMgr_and(em, ZoltBmc_Model_GetPathNoInit(enc, fsm, 1), ZoltBmc_untimed_expr_to_time(em, p, 0));
  return ExprMgr_implies(em, pre, ZoltBmc_untimed_expr_to_time(em, p, 1));
}

node_ptr ZoltBmc_Gen_InvarProblem(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  // Negated so that an unsatisfiable answer proves P. A satisfiable answer may come from the step
  // alone, starting in an unreachable state, and is then no proof that P fails.
  return ExprMgr_not(em,
                     ExprMgr_and(em, ZoltBmc_Gen_InvarBaseStep(enc, fsm, p), ZoltBmc_Gen_InvarInductStep(enc, fsm, p)));
}

node_ptr ZoltBmc_Gen_InvarProblem_EenSorensson(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr p, int k, node_ptr* base,
                                               node_ptr* step, node_ptr* extra) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr path = ZoltBmc_Model_GetPathNoInit(enc, fsm, k);
  node_ptr forward = Nil;
  // Taken before the loop adds P to the path: the forward check asks only whether such a path
  // exists, whatever P says about its states.
  if (extra != nullptr) forward = ExprMgr_and(em, ZoltBmc_Model_GetInit0(enc, fsm), path);
  for (int i = 0; i < k; ++i) {
    // For k = 2 the path gains P[0] and P[1], while the forward problem gains "not initial" at
    // times 1 and 2.
    path = ExprMgr_and(em, path, ZoltBmc_untimed_expr_to_time(em, p, i));
    if (extra != nullptr) forward = ExprMgr_and(em, forward, ExprMgr_not(em, ZoltBmc_Model_GetInitI(enc, fsm, i + 1)));
  }
  node_ptr r = ExprMgr_and(em, path, ExprMgr_not(em, ZoltBmc_untimed_expr_to_time(em, p, k)));
  // Only the first k states need be distinct: the state at k may repeat
  // one of them, which is how a counterexample of the step closes.
  const std::vector<node_ptr> vars = gen_state_vars(enc, fsm);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr distinct = ExprMgr_true(em);
  // For k = 3 this gives the pairs (1,0), (2,0) and (2,1). For k = 0 or 1 there is no pair and the
  // condition stays TRUE.
  for (int j = 1; j < k; ++j) {
    for (int i = 0; i < j; ++i) distinct = ExprMgr_and(em, distinct, gen_distinct(em, st, vars, j, i));
  }
  *base = ExprMgr_and(em, ZoltBmc_Model_GetInit0(enc, fsm), r);
  *step = ExprMgr_and(em, r, distinct);
  // The base and step problems are stored in either case; the extra argument only adds a third
  // problem and changes which one is returned.
  if (extra == nullptr) return *step;
  *extra = ExprMgr_and(em, forward, distinct);
  return *extra;
}

node_ptr ZoltBmc_GetLoopCondition(SymbTable_ptr st, NodeList_ptr state_vars, int k, int l) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  std::vector<node_ptr> vars;
  ListIter it;
  // The list is only read and stays the caller's, unlike the one fetched from the model above,
  // which is destroyed after copying.
  NODE_LIST_FOREACH(state_vars, it) vars.push_back(static_cast<node_ptr>(NodeList_get_elem_at(state_vars, it)));
  return gen_equal(em, st, vars, k, l);
}

node_ptr ZoltBmc_Gen_FP(SexpFsm_ptr fsm, ZoltEnc_ptr enc, int k, node_ptr* problem) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  const std::vector<node_ptr> vars = gen_state_vars(enc, fsm);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  node_ptr loops = ExprMgr_false(em);
  // Loops go back to 0 up to k - 1, so each has at least one transition. For k = 0 there is none,
  // the disjunction stays FALSE and no lasso exists.
  for (int l = 0; l < k; ++l) {
    // Fairness and closing are joined for the same l, so the loop that closes is also the one that
    // is fair.
    loops = ExprMgr_or(em, loops,
                       ExprMgr_and(em, ZoltBmc_Model_GetFairness(enc, fsm, k, l), gen_equal(em, st, vars, k, l)));
  }
  *problem = ExprMgr_and(em, ZoltBmc_Model_GetPathWithInit(enc, fsm, k), loops);
  return *problem;
}

node_ptr Zolt_Bmc_Gen_InvarProblem_Falsification(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k, int m) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr keep = ZoltBmc_untimed_to_timed_and_interval(em, p, 0, k - 1);
  // With k = 3 and m = 5, P holds at 0, 1 and 2 and breaks at 3, 4 or 5. The path has the full
  // length 5 whichever of these times breaks P.
  node_ptr breaks = m > k ? ZoltBmc_untimed_to_timed_or_interval(em, ExprMgr_not(em, p), k, m)
                          : ZoltBmc_untimed_expr_to_time(em, ExprMgr_not(em, p), k);
  return ExprMgr_and(em, ExprMgr_and(em, ZoltBmc_Model_GetPathWithInit(enc, fsm, m), keep), breaks);
}

node_ptr Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k) {
  if (k == 0) return ZoltBmc_Model_GetInit0(enc, fsm);
  return gen_step_keeping(enc, fsm, p, k);
}

node_ptr Zolt_Bmc_Gen_InvarProblem_Dual_base(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k) {
  return Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, p, k);
}

// Unlike the incremental falsification step, this says nothing of P, and it repeats the invariants
// at k - 1. For k = 2 it is InvarAt(1), TransAt(1) and InvarAt(2).
node_ptr Zolt_Bmc_Gen_unrolling_fragment(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k) {
  if (k == 0) return ZoltBmc_Model_GetInit0(enc, fsm);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  node_ptr step =
      ExprMgr_and(em, ZoltBmc_Model_GetTransAtTime(enc, fsm, k - 1), ZoltBmc_Model_GetInvarAtTime(enc, fsm, k));
  return ExprMgr_and(em, ZoltBmc_Model_GetInvarAtTime(enc, fsm, k - 1), step);
}

node_ptr Zolt_Bmc_Gen_InvarProblem_Zigzag_base_init(ZoltEnc_ptr enc, SexpFsm_ptr fsm) {
  return ZoltBmc_untimed_expr_to_time(MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc)), SexpFsm_get_init(fsm), 0);
}

// Holds neither an initial condition nor distinct states, so base and step can both build on it.
// The base adds the Init section at time 0, the step the uniqueness condition.
node_ptr Zolt_Bmc_Gen_InvarProblem_Zigzag_common(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k) {
  if (k <= 0) return ZoltBmc_Model_GetInvarAtTime(enc, fsm, 0);
  return ExprMgr_and(MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc)), ZoltBmc_Model_GetInvarAtTime(enc, fsm, k - 1),
                     gen_step_keeping(enc, fsm, p, k));
}

node_ptr Zolt_Bmc_Gen_InvarProblem_Zigzag_uniqueness(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr, int k) {
  return gen_uniqueness(enc, fsm, k);
}

node_ptr Zolt_Bmc_Gen_InvarProblem_Dual_step(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc));
  // Uniqueness at 0 is TRUE, so this comes down to the invariants at time 0. No initial condition
  // is added, since the step must start from any state.
  if (k == 0) return ExprMgr_and(em, ZoltBmc_Model_GetInvarAtTime(enc, fsm, 0), gen_uniqueness(enc, fsm, 0));
  // Here the state at k must differ from the earlier ones too, whereas the Een-Sorensson step
  // leaves its last state free to repeat.
  return ExprMgr_and(em, gen_step_keeping(enc, fsm, p, k), gen_uniqueness(enc, fsm, k));
}

node_ptr Zolt_Bmc_Gen_LtlProblem(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr f, int k, int l) {
  // Since f is the negated property, a satisfying assignment describes a path of the model that
  // violates the property.
  return ExprMgr_and(MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc)), ZoltBmc_Tableau_GetLtlTableau(fsm, enc, f, k, l),
                     ZoltBmc_Model_GetPathWithInit(enc, fsm, k));
}

// Nothing here ties the variables to the model. The path must be asserted separately, for example
// with the unrolling steps for 0 to k.
node_ptr Zolt_Bmc_Gen_LtlProblem_nopath(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr f, int k, int l) {
  return ZoltBmc_Tableau_GetLtlTableau(fsm, enc, f, k, l);
}

node_ptr Zolt_Bmc_Gen_LtlProblem_unrolling_step(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr, int k) {
  if (k == 0) return ZoltBmc_Model_GetInit0(enc, fsm);
  // Adds one transition and the invariants of the state it reaches, so the steps for 1 to k chain
  // into a path only when none is skipped.
  return ExprMgr_and(MarvoEnv_get_expr_mgr(ENV_OBJ_GET_ENV(enc)), ZoltBmc_Model_GetTransAtTime(enc, fsm, k - 1),
                     ZoltBmc_Model_GetInvarAtTime(enc, fsm, k));
}
