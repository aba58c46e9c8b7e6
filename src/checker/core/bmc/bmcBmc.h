// LTL bounded model checking: the problem of a bound and loop, the
// non-incremental and incremental engines, the entry for PSL and LTL
// properties and the tableau of the self-test.
#ifndef TELD_CHECKER_CORE_BMC_BMCBMC_H
#define TELD_CHECKER_CORE_BMC_BMCBMC_H

#include "checker/core/be/be.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/prob/prop/Prop.h"

// The tableau of wff for bound k and absolute loop l AND the initialised path.
be_ptr Bmc_Gen_LtlProblem(BeFsm_ptr fsm, node_ptr wff, int k, int l);
// Both engines: 1 when the SAT solver named by "sat_solver" is not
// available, 0 otherwise; a property that is not Unchecked is left alone.
int Bmc_GenSolveLtl(MarvoEnv_ptr env, Prop_ptr prop, int k, int l, bool must_inc_length, bool must_solve, int dump_type,
                    const char* dump_template);
int Bmc_GenSolveLtlInc(MarvoEnv_ptr env, Prop_ptr prop, int k, int l, bool must_inc_length);
int Bmc_Gen_check_psl_property(MarvoEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat, bool single_prob, int k,
                               int l);
be_ptr Bmc_GetTestTableau(BeEnc_ptr enc, node_ptr wff, int k, int l);

#endif
