// The problem a requirements-analysis proxy hands to each engine it runs,
// the hybrid analysis included: read by call, never through the options.
#ifndef TELD_HYBRID_CORE_REQAN_REQANENGINE_H
#define TELD_HYBRID_CORE_REQAN_REQANENGINE_H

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

#endif
