// The SBMC tableau: the BE that holds exactly when the path of k
// transitions described by the timed variables satisfies an LTL formula
// (past operators included) at state 0. The encoding is linear in k: the
// loop variable at time j (LV(j)) selects state j as equal to state k, the
// successor of state k being state j+1, and past operators are unrolled
// over as many copies of the loop as the formula's past depth.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAU_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAU_H

#include "checker/core/be/be.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"

// The optional unlooped set names the delayed monitors of the property's
// rewriting (next(m) <-> s, the formula reading m only as X m): m at state
// k is the value of s at state k-1, which a lasso of the model need not
// repeat at the state it loops to, and the formula never reads it there.
// The loop condition leaves them out; equal, they would ask the lasso one
// more step than its run has.

// Paths without loop.
be_ptr Bmc_SBMCTableau_GetNoLoop(BeFsm_ptr fsm, node_ptr wff, int k);
// Any loop, or none (l is the all-loopbacks value): the loop selectors
// choose, at most one of LV(0)..LV(k-1) holds, and LV(j) makes state k
// equal to state j.
//
// With shared, a temporal subformula whose negation is in wff too (both of
// future operators over state variables) is read on a lasso as the
// negation of the other's encoding: the same function of the variables, in
// a form that lets the solver see at once that the two exclude each other.
be_ptr Bmc_SBMCTableau_GetAllLoops(BeFsm_ptr fsm, node_ptr wff, int k, int l, bool shared = false,
                                   Set_t unlooped = nullptr);
// The one loop from state k back to the absolute loop start l (0 <= l < k):
// LC(k, l) AND the tableau read with the loop selectors fixed to that loop
// (LV(l) true, every other LV(j) false).
be_ptr Bmc_SBMCTableau_GetSingleLoop(BeFsm_ptr fsm, node_ptr wff, int k, int l, bool shared = false,
                                     Set_t unlooped = nullptr);
// Whether the tableaux of wff with shared set read a subformula as the
// negation of another (for every bound past 0 and every loop value but
// none), so that they differ from the plain ones.
bool Bmc_SBMCTableau_SharesNegations(BeEnc_ptr enc, node_ptr wff);
// LC(k, l): every current-state variable but the unlooped ones equal at l
// and at k.
be_ptr Bmc_SBMCTableau_GetLoopCondition(BeEnc_ptr enc, int k, int l, Set_t unlooped = nullptr);
// The tableau of wff at state 0 for bound k and loop value l (time is not
// used). Every call keeps its caches to itself and frees them on every way
// out.
be_ptr BmcInt_SBMCTableau_GetAtTime(BeEnc_ptr enc, node_ptr wff, int time, int k, int l, bool shared = false,
                                    Set_t unlooped = nullptr);

// The past depth: the nesting of past operators.
int bmc_past_depth(node_ptr wff);

#endif
