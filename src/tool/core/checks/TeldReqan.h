// The contract checks' entry to the requirements analysis: one
// consistency, assertion or possibility check of a set of requirements on
// the model a requirements-analysis proxy holds, with the engine of a row
// of the engine table (TeldEngine.h).
#ifndef TELD_TOOL_CORE_CHECKS_TELDREQAN_H
#define TELD_TOOL_CORE_CHECKS_TELDREQAN_H

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"

// Each refuses an engine that cannot run (TeldEngine_require), sets the
// proxy up for it and returns the checked property (the caller's), whose
// status is the answer: 2 true (inconsistent, not possible, the assertion
// holds), 3 false (with the trace as witness), 1 unchecked. options: K-Zeno
// options, or null.
Prop_ptr TeldReqan_check_consistency(ReqanProxy_ptr proxy, Set_t requirements, const TeldEngineRow& engine,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component);
Prop_ptr TeldReqan_check_assertion(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                   const TeldEngineRow& engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                   TeldComponent_ptr component);
Prop_ptr TeldReqan_check_possibility(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                     const TeldEngineRow& engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                     TeldComponent_ptr component);

// The language fragment a hybrid proxy gets: 3 (HRELTL) when BDDs cannot
// handle the specification, else 4 (SMT LTL) when it needs the SMT
// solver, else 5 (LTL).
int TeldReqan_get_language_fragment(TeldSpec_ptr spec);

#endif
