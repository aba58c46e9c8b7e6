// The problems of SMT bounded model checking, each one expression over
// timed variables for a driver to assert: the base and step of invariant
// induction (classic, Een-Sorensson with its termination checks,
// falsification windows, dual and zigzag with state uniqueness), the fair
// path of a bound, the negated LTL property on a bounded path and the SERE
// witness. P is the invariant, untimed; nothing here talks to the solver.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCGEN_H
#define TELD_EXTENSION_CORE_ZOLTRIX_BMC_ZOLTBMCGEN_H

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/utils/NodeList.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// ---- Invariants ----------------------------------------------------------------------
// (Init0 & InvarAt(0)) -> P[0].
node_ptr ZoltBmc_Gen_InvarBaseStep(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p);
// (PathNoInit(1) & P[0]) -> P[1].
node_ptr ZoltBmc_Gen_InvarInductStep(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p);
// !(Base & Induct): satisfiable when the base or the step fails.
node_ptr ZoltBmc_Gen_InvarProblem(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p);
// Temporal induction at bound k: *base (a counterexample of length k whose
// first k states keep P), *step (k states keeping P, then one that breaks
// it, the first k pairwise distinct) and, when extra is not null, *extra
// (a path from an initial state, no initial state after time 0, the first
// k states pairwise distinct). Returns the extra problem when asked for,
// the step problem otherwise.
node_ptr ZoltBmc_Gen_InvarProblem_EenSorensson(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr p, int k, node_ptr* base,
                                               node_ptr* step, node_ptr* extra);
// The state variables of the list equal at k and at l.
node_ptr ZoltBmc_GetLoopCondition(SymbTable_ptr st, NodeList_ptr state_vars, int k, int l);
// A fair lasso of length k from an initial state (FALSE for k = 0), also
// stored in *problem.
node_ptr ZoltBmc_Gen_FP(SexpFsm_ptr fsm, ZoltEnc_ptr enc, int k, node_ptr* problem);
// PathWithInit(m) & P[0..k-1] & (!P[k] | ... | !P[m]); only !P[k] when m <= k.
node_ptr Zolt_Bmc_Gen_InvarProblem_Falsification(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k, int m);
// k = 0: Init0; else (TransAt(k - 1) & InvarAt(k)) & P[k - 1].
node_ptr Zolt_Bmc_Gen_InvarProblem_Falsification_incremental(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k);
node_ptr Zolt_Bmc_Gen_InvarProblem_Dual_base(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k);
// k = 0: Init0; else InvarAt(k - 1) & (TransAt(k - 1) & InvarAt(k)).
node_ptr Zolt_Bmc_Gen_unrolling_fragment(ZoltEnc_ptr enc, SexpFsm_ptr fsm, int k);
// The bare Init section at time 0.
node_ptr Zolt_Bmc_Gen_InvarProblem_Zigzag_base_init(ZoltEnc_ptr enc, SexpFsm_ptr fsm);
// k <= 0: InvarAt(0); else InvarAt(k - 1) & ((TransAt(k - 1) & InvarAt(k)) & P[k - 1]).
node_ptr Zolt_Bmc_Gen_InvarProblem_Zigzag_common(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k);
// The state at k differs from those at 0..k-1 (TRUE for k = 0).
node_ptr Zolt_Bmc_Gen_InvarProblem_Zigzag_uniqueness(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k);
// k = 0: InvarAt(0) & Uniq(0); else ((TransAt(k - 1) & InvarAt(k)) & P[k - 1]) & Uniq(k).
node_ptr Zolt_Bmc_Gen_InvarProblem_Dual_step(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int k);

// ---- LTL -------------------------------------------------------------------------------
// f is the negated property in negation normal form, l an absolute loop,
// the no-loop or the all-loops value: the tableau & PathWithInit(k).
node_ptr Zolt_Bmc_Gen_LtlProblem(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr f, int k, int l);
// The tableau alone.
node_ptr Zolt_Bmc_Gen_LtlProblem_nopath(SexpFsm_ptr fsm, ZoltEnc_ptr enc, node_ptr f, int k, int l);
// k = 0: Init0; else TransAt(k - 1) & InvarAt(k). The third argument is
// not read.
node_ptr Zolt_Bmc_Gen_LtlProblem_unrolling_step(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr unused, int k);

// ---- SEREs ------------------------------------------------------------------------------
// The SERE witness problem of length k with the final condition c: FALSE
// for k = 0; null when s, brought to the basic operators by the PSL
// rewriting of SEREs, cannot be encoded.
node_ptr Zolt_Bmc_Gen_SereProblem(ZoltEnc_ptr enc, SexpFsm_ptr fsm, node_ptr s, node_ptr c, int k);
// s matches the path exactly on the steps start..stop-1 of a path of bound
// k (a propositional SERE takes one step); null when s holds an operator
// outside the basic ones.
node_ptr Zolt_Bmc_Gen_SereSat(MarvoEnv_ptr env, node_ptr s, int k, int start, int stop);
// TWODOTS(NUMBER min, NUMBER max) of the lengths of the words s matches,
// -1 for unbounded; null (after a message on the error stream) for an
// expression that is no SERE of the basic operators. Memoised per
// environment.
node_ptr zolt_bmc_gen_seresat_range_compute(MarvoEnv_ptr env, node_ptr s);
// Empties the environment's memo of ranges (the nodes it holds die with
// the package's node manager).
void zolt_bmc_gen_seresat_range_memoization_quit(MarvoEnv_ptr env);

#endif
