// The constraints incremental SBMC adds to its solver: the base
// constraints (the E state from the L state, eventualities tied to the
// loop), the k-invariant constraints of each new state (future operators
// from the next state, past operators from the previous one, the binding
// of a loop start to L) and the k-dependent constraints that close the
// path at the current bound. Every function returns a new list of BEs,
// each to be forced true; the caller destroys the list.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAUINCLTLFORMULA_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCTABLEAUINCLTLFORMULA_H

#include "checker/core/be/be.h"
#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"

lsList sbmc_unroll_base(BeEnc_ptr be_enc, node_ptr formula, SbmcNodeInfoMap map, be_ptr LoopExists,
                        int full_constraints);
// The states from prev + 1 (0 when prev is negative) to k: for each, the
// future part, then the past part.
lsList sbmc_unroll_invariant(BeEnc_ptr be_enc, node_ptr formula, int prev, int k, SbmcStateVars state_vars,
                             array_t* InLoop_array, SbmcNodeInfoMap map, be_ptr LoopExists, int full_constraints);
lsList sbmc_unroll_invariant_f(BeEnc_ptr be_enc, node_ptr formula, unsigned i, SbmcNodeInfoMap map, be_ptr InLoop_i,
                               be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists, int full_constraints);
lsList sbmc_unroll_invariant_p(BeEnc_ptr be_enc, node_ptr formula, unsigned i, SbmcNodeInfoMap map, be_ptr InLoop_i,
                               be_ptr l_i, int full_constraints);
// l_(k+1) <=> FALSE, s_E = s_k, LoopExists <=> InLoop_k, then the
// formula's part.
lsList sbmc_dependent(BeEnc_ptr be_enc, node_ptr formula, int k, SbmcStateVars state_vars, array_t* InLoop_array,
                      be_ptr LoopExists, SbmcNodeInfoMap map);
lsList sbmc_formula_dependent(BeEnc_ptr be_enc, node_ptr formula, int k, SbmcNodeInfoMap map);

#endif
