// Parameter regions by SAT bounded model checking: the enumerator of the
// parameter cubes under which a property can be violated within a bound,
// and the layered search that drives it and returns the complement of
// the cubes found.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PARAMBMC_H
#define TELD_EXTENSION_CORE_PSYNTH_PARAMBMC_H

#include <chrono>

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/psynth/param.h"

// A progress mark of the region searches on the output stream, flushed at
// once.
void param_mark(MarvoEnv_ptr env, const char* fmt, int value = 0);

// The progress marks of the solutions of one cube enumeration at verbose
// level 0: " +%d" with the solutions found when two seconds have passed
// since the last mark and at the end of a bound, "." per bound done.
struct ParamSolutionMarks {
  MarvoEnv_ptr env;
  bool quiet;     // verbose level 0: the marks are printed
  int count = 0;  // solutions since the last mark
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
  explicit ParamSolutionMarks(MarvoEnv_ptr e);
  void solution();
  void bound_done();
};

// The cube with the literal the monotonicity takes of a parameter's value
// in a counterexample: param = value without monotonicity (the parameter
// or its negation for a boolean one), the parameter when it is TRUE under
// MONOPOS, its negation when it is FALSE under MONONEG; the cube itself
// otherwise.
node_ptr param_cube_add(MarvoEnv_ptr env, node_ptr cube, node_ptr param, node_ptr value, int monotonicity);

// The disjunction of the cubes violating the property (with its scalar,
// boolean and BE machines set) at the bounds first_bound..last_bound,
// FALSE when there is none. Every formula of blocking must hold; the
// negation of each disjunction found is appended to it. With stop_at_first
// the first counterexample ends the enumeration. Null (no answer, never
// "nothing found") when the solver cannot be created or the property is
// not unchecked; the reason is on the error stream.
node_ptr param_bmc_incr(MarvoEnv_ptr env, Prop_ptr property, int monotonicity, int first_bound, int last_bound,
                        Olist_ptr blocking, Olist_ptr params, bool stop_at_first);

// The enumerator's solver kept by one region search across its passes:
// made from a property with the search's model (its scalar, boolean and
// BE machines) without the restriction of any pass. Null when the
// property has no BE machine or the solver cannot be created; the reason
// is on the error stream.
struct ParamBmcSession;
ParamBmcSession* param_bmc_session_create(MarvoEnv_ptr env, Prop_ptr property);
void param_bmc_session_destroy(ParamBmcSession* session);
// param_bmc_incr over the session's model restricted in every state by
// restriction (over the parameters; null or TRUE for none); the status of
// property is read and set. Every call of one session gets the same
// blocking list. upto_layer is c when the restriction is the cardinality
// bound of at most c counted parameters made from the session's layers
// (below), -1 otherwise; beyond_layer is c when it is the bound of more
// than c counted parameters, -1 otherwise.
node_ptr param_bmc_session_incr(ParamBmcSession* session, Prop_ptr property, node_ptr restriction, int monotonicity,
                                int first_bound, int last_bound, Olist_ptr blocking, Olist_ptr params,
                                bool stop_at_first, int upto_layer = -1, int beyond_layer = -1);
// Gives the session the sorting-network outputs over params (kept by the
// caller for the session's life) whose cardinality bounds restrict its
// layered passes: a bound at which no violation with at most c counted
// parameters exists has none with fewer either, and the session keeps
// what it proved so for the later passes.
void param_bmc_session_set_layers(ParamBmcSession* session, Olist_ptr params, Olist_ptr outputs, int monotonicity);

// The layered region search over the SAT solver (smt off) or the SMT
// encoder of the environment: layers of at most c counted parameters are
// searched with the cube enumerator up to the bound, and with klive the
// region is proved complete by IC3 (the bound raised by 3 while it is
// not). Null when no region could be computed; *complete (when given)
// tells a region proved for every path from one that holds only up to the
// bound reached. The option "bmc_length" is left at the bound reached
// when the configuration takes its bound from there (bound -1).
node_ptr param_compute_region_bmc_int(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound, bool klive,
                                      ParamConfig config, bool smt, bool* complete);
// The search without and with k-liveness.
node_ptr param_compute_region_bmc_ltl(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound, bool smt,
                                      ParamConfig config, bool* complete);
node_ptr param_compute_region_bmc_klive_ltl(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound, bool smt,
                                            ParamConfig config, bool* complete);
// The search with k-liveness over the SAT solver.
node_ptr param_compute_region_bmc_ic3_invar(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, int bound,
                                            ParamConfig config);

#endif
