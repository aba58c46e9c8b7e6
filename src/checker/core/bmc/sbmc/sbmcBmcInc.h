// Incremental SBMC: an LTL property (past operators included) checked with
// one growing SAT problem, the bound raised one step at a time, and,
// optionally, proved by the completeness of simple paths.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCBMCINC_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCBMCINC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Slist.h"

// Looks for a counterexample with bounds 0..max_k; with
// check_completeness, a bound at which no simple path can still grow
// proves the property. 0 when done (also for a property that is not
// Unchecked, left alone), 1 when no incremental SAT solver can be created.
// The verdict is the property's status (and trace); an exhausted bound or
// an error leaves it Unchecked. Everything the check adds to the
// encodings and the symbol table is gone again on every way out.
int Sbmc_zigzag_incr(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int use_past_depth, int check_completeness);
// The same under assumptions on the initial state (each a variable name or
// NOT of one); when the property is proved, a new list of the assumption
// literals the proof needed goes to *conflicts (the caller's).
int Sbmc_zigzag_incr_assume(MarvoEnv_ptr env, Prop_ptr prop, int max_k, int use_past_depth, int check_completeness,
                            Slist_ptr assumptions, Slist_ptr* conflicts);

#endif
