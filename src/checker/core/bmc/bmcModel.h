// The unrolling of a BE machine for bounded model checking: initial
// states, invariants, transitions and fairness put at given times. Every
// result is a BE owned by the machine's BE manager.
#ifndef TELD_CHECKER_CORE_BMC_BMCMODEL_H
#define TELD_CHECKER_CORE_BMC_BMCMODEL_H

#include "checker/core/be/be.h"
#include "checker/core/fsm/be/BeFsm.h"

// (init AND invar) at time 0, at time i.
be_ptr Bmc_Model_GetInit0(const BeFsm_ptr fsm);
be_ptr Bmc_Model_GetInitI(const BeFsm_ptr fsm, int i);
be_ptr Bmc_Model_GetInvarAtTime(const BeFsm_ptr fsm, int time);
// Its next-state variables at time + 1.
be_ptr Bmc_Model_GetTransAtTime(const BeFsm_ptr fsm, int time);
// The conjunction over t = j .. k-1 of (trans AND invar AND invar') at t,
// invar' being invar over the next-state variables; TRUE when k <= j.
be_ptr Bmc_Model_GetUnrolling(const BeFsm_ptr fsm, int j, int k);
be_ptr Bmc_Model_GetPathNoInit(const BeFsm_ptr fsm, int k);
be_ptr Bmc_Model_GetPathWithInit(const BeFsm_ptr fsm, int k);
// Invar at 0 when k is 0; otherwise trans at k-1 AND invar at k AND p at
// k-1.
be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm_ptr fsm, be_ptr p, int k);
// The fairness of a path of bound k looping back to the absolute time l (or
// the no-loopback value): TRUE without fairness constraints, FALSE with
// some and no loop, else each constraint somewhere in l .. k-1.
be_ptr Bmc_Model_GetFairness(const BeFsm_ptr fsm, int k, int l);
// What a path growing to time i adds: the initial states at 0, else invar
// at i-1 AND trans at i-1 AND invar at i.
be_ptr Bmc_Gen_UnrollingFragment(const BeFsm_ptr fsm, int i);

#endif
