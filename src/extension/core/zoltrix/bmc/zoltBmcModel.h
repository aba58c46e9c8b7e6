// The model-side pieces of SMT bounded model checking over a scalar FSM:
// initial states, invariants and transitions at a time step, unrollings
// between two steps with the bit masks of scalar variables, paths with and
// without initial states, the fairness of a loop and the state variables.
// Every result is an expression over timed variables; nothing here talks
// to the solver.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCMODEL_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCMODEL_H

#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// (Init & (M & Invar))[0], M the mask of the state and frozen variables.
node_ptr ZoltBmc_Model_GetInit0(ZoltEnc_ptr enc, SexpFsm_ptr fsm);
node_ptr ZoltBmc_Model_GetInitI(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int i);
// (M & Invar)[t].
node_ptr ZoltBmc_Model_GetInvarAtTime(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int t);
// Trans[t], without invariants or masks.
node_ptr ZoltBmc_Model_GetTransAtTime(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int t);
// U[j] & ... & U[k - 1] with U = ((Trans & Invar) & next(Invar)) & D, D the
// transition mask; TRUE when k <= j.
node_ptr ZoltBmc_Model_GetUnrolling(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int j, int k);
node_ptr ZoltBmc_Model_GetPathNoInit(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k);
node_ptr ZoltBmc_Model_GetPathWithInit(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k);
// Every propositional justice constraint holds somewhere in the loop from
// step k back to step l; FALSE without a loop unless there is none.
node_ptr ZoltBmc_Model_GetFairness(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k, int l);
// A new list of the FSM's state variables in its variable order.
NodeList_ptr Zolt_Bmc_Model_GetStateVars(ZoltEnc_ptr enc, SexpFsm_ptr fsm);

node_ptr zolt_bmc_model_generate_bitmasks_invar(BoolEnc_ptr bool_enc, SexpFsm_ptr fsm);
node_ptr zolt_bmc_model_getFairness_aux(MarvoEnv_ptr env, node_ptr list, int k, int l);

#endif
