// Tableaux of LTL bounded model checking: the encoding of a temporal
// formula at a time of a bounded path (pure-future and past-time forms
// sharing one memo per symbol table) and the tableau of a formula over the
// paths with no loop, one loop or any loop.
#ifndef TELD_CHECKER_CORE_BMC_BMCTABLEAU_H
#define TELD_CHECKER_CORE_BMC_BMCTABLEAU_H

#include "checker/core/be/be.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

// ---- Delayed monitors of inputs ---------------------------------------------------
// The property rewriter reads an input-dependent subformula s as X m, with
// next(m) <-> s: m at time t+1 is s at t, and the formula reads m only
// through that X. On a lasso from k back to l, m at k is s at k-1, which a
// run need not repeat at l-1; the loop conditions leave the monitors free,
// and the tableaux read X m at k-1 as m at k, where the loop's other
// successors of k-1 would read m at l.
bool Bmc_Tableau_IsInputMonitor(node_ptr v);

// ---- Pure-future encoding (times 0..k only) ----------------------------------
be_ptr BmcInt_Tableau_GetAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l);
be_ptr bmc_tableauGetNextAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l);
be_ptr bmc_tableauGetEventuallyAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l);
be_ptr bmc_tableauGetGloballyAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l);
be_ptr bmc_tableauGetUntilAtTime(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l);
be_ptr bmc_tableauGetReleasesAtTime(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l);
be_ptr bmc_tableauGetUntilAtTime_aux(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l, int steps);
be_ptr bmc_tableauGetReleasesAtTime_aux(BeEnc_ptr enc, node_ptr p, node_ptr q, int time, int k, int l, int steps);

// ---- Past-time encoding -----------------------------------------------------------
// At time 0.
be_ptr Bmc_TableauPLTL_GetTableau(BeEnc_ptr enc, node_ptr wff, int k, int l);
// The conjunction of the encodings at every position of the path of bound
// k >= 1 looping back to 0 (unrolled by the past depth).
be_ptr Bmc_TableauPLTL_GetAllTimeTableau(BeEnc_ptr enc, node_ptr wff, int k);
be_ptr getTableauAtTime(hash_ptr memo, BeEnc_ptr enc, node_ptr wff, int time, int k, int l);
// Past depth: the nesting of past operators.
int tau(node_ptr wff);

// ---- The memo shared by both encodings -------------------------------------------
// The memo of the symbol table; key must be "btlh".
hash_ptr Bmc_Tableau_get_handled_hash(SymbTable_ptr st, const char* key);
node_ptr bmc_tableau_memoization_get_key(NodeMgr_ptr nodes, node_ptr wff, int time, int k, int l);
void bmc_tableau_memoization_insert(hash_ptr memo, node_ptr key, be_ptr be);
be_ptr bmc_tableau_memoization_lookup(hash_ptr memo, node_ptr key);

// ---- Tableaux of a formula over bounded paths ------------------------------------
// The tableau of wff for bound k and a loop value (no loop, one loop or all
// loops), fairness included.
be_ptr Bmc_Tableau_GetLtlTableau(BeFsm_ptr fsm, node_ptr wff, int k, int l);
be_ptr Bmc_Tableau_GetNoLoop(BeFsm_ptr fsm, node_ptr wff, int k);
// Loop condition included.
be_ptr Bmc_Tableau_GetSingleLoop(BeFsm_ptr fsm, node_ptr wff, int k, int l);
// The single-loop tableaux for l = l0..k-1, disjoined.
be_ptr Bmc_Tableau_GetAllLoops(BeFsm_ptr fsm, node_ptr wff, int k, int l0);
// Formulas of temporal depth one without fairness: one loop start stands for
// all, with the loop condition relaxed to some loop existing.
be_ptr Bmc_Tableau_GetAllLoopsDepth1(BeFsm_ptr fsm, node_ptr wff, int k);
// Some loop from k back to 0..k-1 exists; FALSE for k = 0.
be_ptr Bmc_Tableau_GetAllLoopsDisjunction(BeEnc_ptr enc, int k);
// No past operator occurs in wff.
bool isPureFuture(node_ptr wff);
bool isPureFuture_aux(node_ptr wff, hash_ptr visited);

#endif
