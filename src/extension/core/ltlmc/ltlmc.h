// LTL checking on a trace: whether one stored trace, closed by a loopback,
// satisfies one LTL property, decided as a bounded problem (the tableau of
// the property for the trace's length and loopback, conjoined with the
// trace's values at their times) by the SAT solver.
#ifndef TELD_EXTENSION_CORE_LTLMC_LTLMC_H
#define TELD_EXTENSION_CORE_LTLMC_LTLMC_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"

void Ltlmc_init();
void Ltlmc_quit();

// The environment must hold the property's model with its boolean, BDD and
// BE encodings (the property's expression is read over its symbol table).
// loopback: a step index of the trace, or the bounded-model-checking
// values for no loop and all loops. Prints "The property %N is satisfied
// on trace \"%d\".\n" or "... is not satisfied ..." and returns 0 or 1;
// -1 (nothing printed) when the check could not be made: the property
// names a variable the trace lacks, or use_smt asks for the SMT solver,
// whose path is not built yet.
int Ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt);
// The same without printing; cnf_algorithm is the code of the option
// "rbc_rbc2cnf_algorithm".
int ltlmc_check_ltlspec_on_trace(MarvoEnv_ptr env, Prop_ptr prop, Trace_ptr trace, int loopback, bool use_smt,
                                 int cnf_algorithm);

#endif
