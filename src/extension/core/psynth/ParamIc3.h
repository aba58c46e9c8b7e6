// Parameter regions by the parametric IC3 algorithms of the two IC3
// engines (the AIG collection's "paramic3" and "parambmcic3", the SMT
// engine's parameter synthesis), and the IC3 completeness check of a
// region found by bounded search.
//
// The engines prove invariants and hand back their proof: for a universal
// request the witness is the region; an existential one is asked of the
// negated property and answered by the complement.
#ifndef TELD_EXTENSION_CORE_PSYNTH_PARAMIC3_H
#define TELD_EXTENSION_CORE_PSYNTH_PARAMIC3_H

#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/Olist.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/psynth/param.h"
#include "aig/front/brenlox.h"

// What the set-up, witness, region and layer callbacks of one request
// share.
struct ParamIc3Context {
  MarvoEnv_ptr env = nullptr;
  Prop_ptr property = nullptr;  // the property the engine proves
  Olist_ptr params = nullptr;   // the request's parameters, in order
  ParamConfig config{};         // the request's configuration, callbacks included
  node_ptr region = Nil;        // the proved region; Nil until the witness arrives
  void* handle = nullptr;       // the engine handle (brenlox_prover* or zolt_ic3)
  void* translator = nullptr;   // the Duz2Aig translator or the SMT encoder
};

// The AIG driver's callbacks of a request (data: its ParamIc3Context):
// the set-up hands the engine the parameter list ("-paramic3-params-list",
// AIGER variable indexes each followed by a blank), the monotonicity
// options (monotonicity 2 only), the depth and the region and layer
// relays; the witness callback turns the proof into the region (FALSE
// when the property fails for every valuation).
void param_ic3_setup_fun(Duz2Aig_ptr translator, brenlox_prover** handle, int zero, void* data);
void param_ic3_witness_fun(Duz2Aig_ptr translator, brenlox_prover** handle, int status, void* data);

// The region proved, or null when the engine gave none (a failure, a
// refused set-up, a search stopped by a callback).
node_ptr param_ic3_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config);
node_ptr param_bmc_ic3_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config);
node_ptr param_ic3_smt_compute_region(MarvoEnv_ptr env, Prop_ptr property, Olist_ptr params, ParamConfig config);

// The property itself when universal; otherwise a new property of the same
// kind over the negated expression with copies of the property's four
// machines, the caller's to destroy.
Prop_ptr get_prop_tocheck(MarvoEnv_ptr env, Prop_ptr property, bool universal);

// Whether a violation is left outside the found region: the property is
// checked on the model restricted to the valuations not in found, and its
// status set to the outcome (true: nothing left, the region is complete;
// false: a violation remains; unchecked: the engine gave no answer). With a
// violation the cube of the parameters that are true in it is returned,
// null otherwise. bound is not used. smt picks the SMT engine over the AIG
// one.
node_ptr check_compleness_with_ic3(MarvoEnv_ptr env, node_ptr found, Prop_ptr property, Olist_ptr params, int bound,
                                   bool smt);
// The AIG parametric IC3 region of the model restricted to the valuations
// outside found; the property gets the check's status.
node_ptr get_region_with_ic3(MarvoEnv_ptr env, node_ptr found, Prop_ptr property, Olist_ptr params, ParamConfig config);

// The positive parameter atoms of a conjunction: negations give TRUE,
// names that are no parameter TRUE, other expressions stay.
node_ptr get_param_solution_int(MarvoEnv_ptr env, node_ptr expression, Olist_ptr params);
// The subformulas of e of the node kind, outermost first (an e of the kind
// is taken whole); the list is created on first use and returned.
NodeList_ptr get_sub_formulas(MarvoEnv_ptr env, node_ptr e, NodeList_ptr list, int kind);

#endif
