// Cut sets of a top-level event given as an HRELTL problem: the
// satisfying paths found by bounded search, each combination of failures
// excluded in turn.
#ifndef TELD_SAFETY_CORE_SA_SAHYBRIDCUTSETS_H
#define TELD_SAFETY_CORE_SA_SAHYBRIDCUTSETS_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "safety/core/sa/saFailureVars.h"

// The minimal cut sets (TRUE, FALSE or a disjunction of conjunctions of
// failure variables) of the event that the properties of problem describe
// together: every path of the problem found up to the BMC length gives the
// failures true at its end, which the problem then excludes by an
// invariant (the invariants stay on problem, the traces in the trace
// manager). A BMC length below 1 checks no path and gives null; so does a
// path the check could not show to be a run of the problem (of its
// linearised model only), with a warning: the cut sets are unknown.
node_ptr ComputeFaultsDeps_HBMC(MarvoEnv_ptr env, Hreltl_ptr problem, SaNamePredicate pred);

#endif
