// LTL tableaux of SMT bounded model checking: the expression over timed
// variables that says a bounded path of a model, open or closed into a
// lasso, satisfies a formula in negation normal form. Pure-future
// formulas get the future-time tableau, the others (or all, under the
// option "bmc_force_pltl_tableau") the past-time one, which unrolls a
// lasso virtually by the formula's past depth. Nothing here talks to the
// solver.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCTABLEAU_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCTABLEAU_H

#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// ---- Tableaux of a formula over bounded paths ------------------------------------
// The tableau of f for bound k and a loop value: an absolute loop l
// (0 <= l < k), the no-loop value or the all-loops value; fairness
// included.
node_ptr ZoltBmc_Tableau_GetLtlTableau(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr f, int k, int l);
node_ptr ZoltBmc_Tableau_GetNoLoop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k);
// Loop condition and fairness included.
node_ptr ZoltBmc_Tableau_GetSingleLoop(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int l);
// The single-loop tableaux of the loops first..k-1, disjoined.
node_ptr ZoltBmc_Tableau_GetAllLoops(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k, int first);
// A formula of temporal depth one on a model without justice: one loop
// stands for all, under the condition that some loop exists.
node_ptr ZoltBmc_Tableau_GetAllLoopsDepth1(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr f, int k);
// Every state variable but the frozen ones equal at l and at k.
node_ptr ZoltBmc_Tableau_GetLoopCondition(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k, int l);

// ---- Future-time tableau at a step (times 0..k) -----------------------------------
node_ptr ZoltBmcInt_Tableau_GetAtTime(ZoltEnc_ptr enc, node_ptr f, int t, int k, int l);
node_ptr zolt_bmc_tableauGetNextAtTime(ZoltEnc_ptr enc, node_ptr a, int t, int k, int l);
node_ptr zolt_bmc_tableauGetEventuallyAtTime(ZoltEnc_ptr enc, node_ptr a, int t, int k, int l);
node_ptr zolt_bmc_tableauGetGloballyAtTime(ZoltEnc_ptr enc, node_ptr a, int t, int k, int l);
node_ptr zolt_bmc_tableauGetUntilAtTime(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l);
node_ptr zolt_bmc_tableauGetReleasesAtTime(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l);
// The same over the n steps that remain from t.
node_ptr zolt_bmc_tableauGetUntilAtTime_aux(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l, int n);
node_ptr zolt_bmc_tableauGetReleasesAtTime_aux(ZoltEnc_ptr enc, node_ptr a, node_ptr b, int t, int k, int l, int n);

// ---- Past-time tableau -----------------------------------------------------------------
// At time 0.
node_ptr ZoltBmc_TableauPLTL_GetTableau(ZoltEnc_ptr enc, node_ptr f, int k, int l);
// At time t; memo may be null (nothing kept).
node_ptr getTableauAtTime(hash_ptr memo, ZoltEnc_ptr enc, node_ptr f, int t, int k, int l);
// The conjunction of the tableaux at the times 0..n-1 of the path of bound
// k > 0 looping back to 0, n = k * (1 + past depth) (k without past).
node_ptr ZoltBmc_TableauPLTL_GetAllTimeTableau(ZoltEnc_ptr enc, node_ptr f, int k);
// The past depth: the nesting of S, T, Y, Z, H and O.
int zolt_bmc_pltl_tau(node_ptr f);

// ---- Memo of tableaux ------------------------------------------------------------------
// Each tableau call keeps its own memo on (f, t, k, l): nested temporal
// operators ask for their operands at the same times over and over.
// The hash-consed key CONS(f, CONS(t, CONS(k, l))), the integers as words.
node_ptr zolt_bmc_tableau_memoization_get_key(NodeMgr_ptr nodes, node_ptr f, int t, int k, int l);
// With no map, nothing is stored and nothing found (null).
void zolt_bmc_tableau_memoization_insert(hash_ptr memo, node_ptr key, node_ptr value);
node_ptr zolt_bmc_tableau_memoization_lookup(hash_ptr memo, node_ptr key);
// The memos live per call, so the package's quit has nothing left to
// release; kept for its order of shutdown.
void zolt_bmc_quit_tableau_memoization();
void zolt_bmc_quit_pltl_tableau_memoization();

// ---- Between the tableau files ---------------------------------------------------------
// The future-time tableau at t with the caller's memo.
node_ptr zolt_bmc_tableau_at_time(hash_ptr memo, ZoltEnc_ptr enc, node_ptr f, int t, int k, int l);
// The kinds read as atoms: the model's predicates and boolean variables.
bool zolt_bmc_tableau_is_atom(int kind);

#endif
