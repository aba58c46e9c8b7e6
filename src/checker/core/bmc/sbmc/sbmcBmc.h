// Simple bounded model checking (SBMC) of LTL properties, past operators
// included, with the tableau that grows linearly with the bound: the
// non-incremental engine, the entry that selects between it and
// incremental BMC, the start and stop of the SBMC package and the equality
// of state vectors used by the incremental SBMC encoding.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCBMC_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCBMC_H

#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/list.h"

// Checks prop for the bounds 0..k (must_inc_length) or k alone, with the
// loopback relative_loop. dump_type: 0 none, 1 DIMACS, 2 da Vinci, 3 GDL.
// 0 when done (also for a property that is not Unchecked, left alone), 1
// when the SAT solver named by "sat_solver" is not available. The loop
// variable's layer is gone again on every way out, errors included.
int Bmc_SBMCGenSolveLtl(MarvoEnv_ptr env, Prop_ptr prop, int k, int relative_loop, bool must_inc_length,
                        bool must_solve, int dump_type, const char* dump_template);
// Bmc_SBMCGenSolveLtl for the bounds 0..k (solved, not dumped), and where
// that leaves an LTL property unchecked and its counterexamples all show in
// finite prefixes, a second check: the step constraints of its negation
// restrict the machine (LtlSafety_take_step_constraints), and the rest is
// refuted on it by a path without loop (or a lasso). A path without loop
// counts when its last state has a successor; otherwise it is dropped with
// a note on the error stream. A machine with fairness gets the first check
// only.
int Bmc_SBMCGenSolveLtl_prefixes(MarvoEnv_ptr env, Prop_ptr prop, int k, int relative_loop);
// LTL properties and PSL properties of the LTL subset: incremental BMC
// with inc_sat, SBMC otherwise; any other property is refused (1).
int Sbmc_Gen_check_psl_property(MarvoEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat, bool single_prob, int k,
                                int relative_loop);
// The initialised path of k transitions AND the SBMC tableau for the loop
// value l (all loopbacks, no loopback or one absolute loop start), with a
// formula and its negation shared on lassos when shared is set (see
// Bmc_SBMCTableau_GetAllLoops): an equivalent problem. The loops leave the
// unlooped variables (delayed monitors, see sbmcTableau.h) free.
be_ptr Bmc_Gen_SBMCProblem(BeFsm_ptr fsm, node_ptr wff, int k, int l, bool shared = false, Set_t unlooped = nullptr);
// The conjunction over the listed variables v of v(t1) IFF v(t2); TRUE for
// an empty list.
be_ptr sbmc_equal_vectors_formula(BeEnc_ptr enc, lsList vars, int t1, int t2);

// Package start and stop: both reset the unique-id counter.
void SBmc_Init(MarvoEnv_ptr env);
void SBmc_Quit(MarvoEnv_ptr env);

#endif
