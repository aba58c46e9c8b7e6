// The engines of the requirements analysis, one key and one row each, and
// the problem a proxy hands to each engine it runs, the hybrid analysis
// included: read by call, never through the options.
#ifndef TELD_HYBRID_CORE_REQAN_REQANENGINE_H
#define TELD_HYBRID_CORE_REQAN_REQANENGINE_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/set/set.h"

// The problem a proxy holds and hands to each engine it runs: the model,
// how its machine is read, and the bounds of the bounded engines. The proxy
// builds and owns it; the engines read it rather than the options.
struct ReqanProblem {
  void* model;           // the flat hierarchy of a discrete model, the node of a hybrid one
  bool empty_fsm;        // the model's machine is left out
  bool safety_as_invar;  // consistency checks safety requirements as invariants (IC3)
  int bound;             // the path length of bounded model checking
  int loopback;          // its loopback, as Bmc_Utils_ConvertLoopFromString gives it
  bool finite_prefixes;  // LTL properties that finite prefixes refute are decided by their reachability
};

// The engines of the proxy. SatKlive, k-liveness over SAT, is a region
// search only: no check runs it and it has no row.
enum class ReqanProxyAlg : int {
  None = 0,  // no engine of the proxy: one the caller runs itself
  Default = 2,
  SmtBmc = 3,
  SmtSbmc = 4,
  SmtIc3 = 5,
  Kzeno = 6,
  SatBmc = 7,
  SatKlive = 8,
  Bdd = 9,
};

// The three questions of a requirements check.
enum class ReqanQuestion { Consistency, Possibility, Assertion };

// An engine's run of one question on a discrete model the environment
// holds, with the proxy's problem; safety_as_invar is read for consistency
// by IC3 only.
using ReqanProxyRun = Prop_ptr (*)(MarvoEnv_ptr env, ReqanQuestion question, Set_t requirements, Prop_ptr other,
                                   const ReqanProblem& problem, bool safety_as_invar);

// The row of an engine: its key and name, what set-up prepares for it (a
// REQAN_PROXY_SMT, _BE or _BDD request), its run on a discrete model (null
// while the engine is not built), and what the hybrid analysis runs for
// it: whether it runs it at all, whether the discretised model carries the
// K-Zeno clock, the hybrid-LTL wrapper's engine (a BRELAN_HRELTL_WRAP_*
// value) and whether the model is translated without its continuous
// variables (BDD).
struct ReqanProxyRow {
  ReqanProxyAlg alg;
  const char* name;
  int request;
  ReqanProxyRun run;
  bool hybrid;
  bool kzeno_clock;
  int wrapper;
  bool no_continuous;
};

#endif
