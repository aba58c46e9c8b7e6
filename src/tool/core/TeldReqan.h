// The contract checks' entry to the requirements analysis: one consistency,
// assertion or possibility check of a set of requirements on the model a
// requirements-analysis proxy holds, with the engine the algorithm code
// (bmc, bdd, auto, ic3, kzeno) and the time domain select.
#ifndef TELD_TOOL_CORE_TELDREQAN_H
#define TELD_TOOL_CORE_TELDREQAN_H

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "tool/core/TeldComponent.h"
#include "tool/core/TeldSpec.h"

// Each sets the proxy up for the engine and returns the checked property
// (the caller's), whose status is the answer: 2 true (inconsistent, not
// possible, the assertion holds), 3 false (with the trace as witness), 1
// unchecked. options: K-Zeno options, or null.
Prop_ptr TeldReqan_check_consistency(ReqanProxy_ptr proxy, Set_t requirements, int algorithm,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component);
Prop_ptr TeldReqan_check_assertion(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property, int algorithm,
                                   const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component);
Prop_ptr TeldReqan_check_possibility(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property, int algorithm,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component);

// The language fragment a hybrid proxy gets: 3 (HRELTL) when BDDs cannot
// handle the specification, else 4 (SMT LTL) when it needs the SMT
// solver, else 5 (LTL).
int TeldReqan_get_language_fragment(TeldSpec_ptr spec);

#endif
