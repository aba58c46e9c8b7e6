// The contract checks' entry to the requirements analysis: the table of the
// engines the algorithm code (bmc, bdd, auto, ic3, kzeno) selects, and one
// consistency, assertion or possibility check of a set of requirements on
// the model a requirements-analysis proxy holds, with the selected engine.
#ifndef TELD_TOOL_CORE_CHECKS_TELDREQAN_H
#define TELD_TOOL_CORE_CHECKS_TELDREQAN_H

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"
#include "hybrid/core/reqan/ReqanProxy.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"

// The models an engine row applies to: any, those of a finite-state
// specification, or those that need the SMT solver.
enum TeldReqanModel { TELD_REQAN_ANY_MODEL, TELD_REQAN_FINITE_MODEL, TELD_REQAN_SMT_MODEL };

// One row of the engine table: the -a value and the models it is for, and
// the requirements-analysis engine it runs (the proxy knows what to prepare
// for it and whether it is built).
struct TeldReqanEngine {
  int algorithm;  // TELD_ALGO_*, never auto
  TeldReqanModel model;
  ReqanProxyAlg engine;
  // An undecided answer of a complete engine is UNKNOWN; of a bounded one,
  // no trace up to the bound (BOUND OK).
  bool complete;
  // What the refusal names (ErrorMgr_not_available) while the engine is
  // not built.
  const char* missing;
};

// The engine a check runs, decided once per check: auto becomes the
// specification's default; hybrid and timed time, and an engine not built
// yet, fail the running command (ErrorMgr_not_available); an algorithm
// without a row is an internal error.
const TeldReqanEngine* TeldReqan_select_engine(TeldSpec_ptr spec, int algorithm);
// Whether an undecided answer of the algorithm's engine is UNKNOWN.
bool TeldReqan_is_complete(int algorithm);

// Each sets the proxy up for the engine and returns the checked property
// (the caller's), whose status is the answer: 2 true (inconsistent, not
// possible, the assertion holds), 3 false (with the trace as witness), 1
// unchecked. options: K-Zeno options, or null.
Prop_ptr TeldReqan_check_consistency(ReqanProxy_ptr proxy, Set_t requirements, const TeldReqanEngine* engine,
                                     const KervilZenoOpts* options, TeldSpec_ptr spec, TeldComponent_ptr component);
Prop_ptr TeldReqan_check_assertion(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                   const TeldReqanEngine* engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                   TeldComponent_ptr component);
Prop_ptr TeldReqan_check_possibility(ReqanProxy_ptr proxy, Set_t requirements, Prop_ptr property,
                                     const TeldReqanEngine* engine, const KervilZenoOpts* options, TeldSpec_ptr spec,
                                     TeldComponent_ptr component);

// The language fragment a hybrid proxy gets: 3 (HRELTL) when BDDs cannot
// handle the specification, else 4 (SMT LTL) when it needs the SMT
// solver, else 5 (LTL).
int TeldReqan_get_language_fragment(TeldSpec_ptr spec);

#endif
