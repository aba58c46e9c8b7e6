// The k-invariant constraints of incremental SMT SBMC: for each new step i
// of the path, the constraints that tie [[f]](i, d) of every subformula to
// its operands at steps i - 1, i, i + 1 and at the L and E states, keep
// the auxiliary <<F f>> and <<G f>> variables, and bind the L state to the
// step the loop starts at. They hold whatever the final bound, so they are
// asserted once and never retracted. Each function returns a new list of
// constraints that the caller asserts and destroys.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCTABLEAUINCLTLFORMULA_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_SBMC_SBMCTABLEAUINCLTLFORMULA_H

#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/bmc/sbmc/sbmcStructs.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// The steps max(prev, -1) + 1 .. k in order, for each the future part and
// then the past part; empty when no step is new. The state vectors must
// reach step k + 1 and InLoop step k. With strengthen, the constraints that
// only help the solver (monotonicity along the depths, links to the E
// state and to the auxiliary variables) come too.
NodeList_ptr zolt_sbmc_unroll_invariant(ZoltEnc_ptr enc, node_ptr formula, int prev, int k, zolt_sbmc_state_vars vars,
                                        array_t* InLoop, hash_ptr info_map, node_ptr LoopExists, bool strengthen);
// Step i: the connectives, atoms and future operators, the auxiliary
// variables and the binding to L.
NodeList_ptr zolt_sbmc_unroll_invariant_f(ZoltEnc_ptr enc, node_ptr formula, int i, hash_ptr info_map,
                                          node_ptr InLoop_i, node_ptr l_i, node_ptr LastState_i, node_ptr LoopExists,
                                          bool strengthen);
// Step i: the past operators.
NodeList_ptr zolt_sbmc_unroll_invariant_p(ZoltEnc_ptr enc, node_ptr formula, int i, hash_ptr info_map, node_ptr l_i,
                                          node_ptr InLoop_i, bool strengthen);
// Step i: the connectives and atoms only (inputs unguarded), the auxiliary
// variables and the binding to L.
NodeList_ptr zolt_sbmc_unroll_invariant_propositional(ZoltEnc_ptr enc, node_ptr formula, int i, hash_ptr info_map,
                                                      node_ptr InLoop_i, node_ptr l_i, bool strengthen);

#endif
