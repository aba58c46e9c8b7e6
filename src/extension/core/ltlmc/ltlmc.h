// LTL checking on a trace: whether one stored trace, closed by a loopback,
// satisfies one LTL property, decided as one bounded problem (the tableau
// of the property for the trace's length and loopback, conjoined with the
// trace's values at their times and, for a property over inputs or
// next-state values, the path of its monitors) by the SMT solver or, through
// the BE layer, by the SAT solver.
#ifndef TELD_EXTENSION_CORE_LTLMC_LTLMC_H
#define TELD_EXTENSION_CORE_LTLMC_LTLMC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltPropRewriter.h"

void Ltlmc_init();
void Ltlmc_quit();

// The environment must hold the property's model with its boolean and BDD
// encodings ("+:_bdd_enc"). loopback: the step to which the trace's last
// step loops back, or the bounded-model-checking values for no loop and
// all loops. use_smt selects the SMT solver, else the SAT solver. Prints
// "The property %N is satisfied on trace \"%d\".\n" or "... is not
// satisfied ..." and returns 0 or 1; -1 (no verdict printed) when the
// check could not be made: the property reads a symbol the trace lacks, the
// loopback closes no lasso, a solver failed or answered unknown.
int Ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt);
// How a check on a trace is decided: by evaluating the lasso where that
// gives the problem's answer and by the solver otherwise (the default), by
// the solver only, or by the evaluation only (-1 where it does not decide).
enum class LtlmcWay { Either, Solver, Evaluation };
// The same without printing; cnf_algorithm is the code of the option
// "rbc_rbc2cnf_algorithm" (read by the SAT engine only). Only a SAT check
// is ever evaluated: an SMT one is always solved.
int ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt,
                                 int cnf_algorithm, LtlmcWay way = LtlmcWay::Either);
// The verdict of the bounded problem of a property that has its machine,
// on a single loopback, computed by evaluating the formula along the
// lasso: 0 satisfied, 1 not; -1 where the evaluation cannot give the
// problem's answer exactly (a value the formula reads is missing or is not
// a constant of its type, the property needs monitors, reads the past or a
// rigid function, the machine has fairness, a frozen variable changes, the
// loop's states differ), for the solver to decide. Prints nothing.
int ltlmc_lasso_verdict(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback);
// The bounded problem of the property on the trace over the encoder's
// timed variables: satisfiable exactly when the trace, closed by the
// loopback, satisfies the property. A property outside the trace's
// language is reported on the error stream and aborts through the error
// manager (status 1), as does any failure on the way.
node_ptr ltlmc_generate_problem(MarvoEnv_ptr env, ZoltEnc_ptr encoder, ZoltPropRewriter_ptr rewriter, Prop_ptr prop,
                                Trace_ptr trace, int loopback);

#endif
