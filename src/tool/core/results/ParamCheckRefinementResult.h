// The outcomes of a parametric refinement check: per obligation, the
// region of parameter values for which it holds and the region for which it
// fails, with a flag for an answer that holds only up to the engine's bound.
// Both types extend the ordinary refinement results, which the generic
// refinement dumper walks.
#ifndef TELD_TOOL_CORE_RESULTS_PARAMCHECKREFINEMENTRESULT_H
#define TELD_TOOL_CORE_RESULTS_PARAMCHECKREFINEMENTRESULT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "tool/core/results/CheckRefinementResult.h"

typedef struct TeldInstantiator_TAG* TeldInstantiator_ptr;
typedef struct ParamCheckRefinementResult_TAG* ParamCheckRefinementResult_ptr;
typedef struct ParamCrrSingleResult_TAG* ParamCrrSingleResult_ptr;

// The verdicts the parametric checker hands in.
enum ParamCrrVerdict : int {
  PARAM_CRR_VALID = 1,
  PARAM_CRR_BOUND_VALID = 2,
  PARAM_CRR_UNKNOWN = 3,
  PARAM_CRR_NONE = 4,
  PARAM_CRR_INVALID = 5,
};

// ---- Single results -----------------------------------------------------------
// The base fields as CrrSingleResult_create leaves them, no regions, the
// bound flag clear. Destroyed with CrrSingleResult_destroy too.
ParamCrrSingleResult_ptr ParamCrrSingleResult_create();
void ParamCrrSingleResult_destroy(ParamCrrSingleResult_ptr self);
CrrSingleResult_ptr ParamCrrSingleResult_get_base(ParamCrrSingleResult_ptr self);
// The single result as a parametric one, null when it is an ordinary one.
ParamCrrSingleResult_ptr ParamCrrSingleResult_of(CrrSingleResult_ptr result);
// The regions are hash-consed expressions, not owned.
node_ptr ParamCrrSingleResult_get_valid_param_region(ParamCrrSingleResult_ptr self);
void ParamCrrSingleResult_set_valid_param_region(ParamCrrSingleResult_ptr self, node_ptr region);
node_ptr ParamCrrSingleResult_get_invalid_param_region(ParamCrrSingleResult_ptr self);
void ParamCrrSingleResult_set_invalid_param_region(ParamCrrSingleResult_ptr self, node_ptr region);
// The bound flag.
bool ParamCrrSingleResult_valid_region_is_bound_ok(ParamCrrSingleResult_ptr self);
// What an undecided obligation left open: the number of candidate
// assignments no answer covered, and the region they make up (null when
// nothing was left open).
void ParamCrrSingleResult_set_unchecked(ParamCrrSingleResult_ptr self, int count, node_ptr region);
int ParamCrrSingleResult_get_unchecked_count(ParamCrrSingleResult_ptr self);
node_ptr ParamCrrSingleResult_get_unchecked_region(ParamCrrSingleResult_ptr self);
// The counterexamples that showed values invalid, in the order found: each
// a trace's index in the trace manager and the region of the assignments
// it stands for. The first one is also the base's trace index.
void ParamCrrSingleResult_add_counterexample(ParamCrrSingleResult_ptr self, int trace_index, node_ptr region);
int ParamCrrSingleResult_get_counterexample_count(ParamCrrSingleResult_ptr self);
int ParamCrrSingleResult_get_counterexample_trace(ParamCrrSingleResult_ptr self, int i);
node_ptr ParamCrrSingleResult_get_counterexample_region(ParamCrrSingleResult_ptr self, int i);
// Whether the stored verdict is unknown: neither valid nor bound ok,
// whatever the regions say.
bool ParamCrrSingleResult_is_unknown(ParamCrrSingleResult_ptr self);
// (Valid region TRUE or invalid region FALSE), the bound flag clear, and
// the verdict not unknown.
bool ParamCrrSingleResult_is_valid(ParamCrrSingleResult_ptr self, MarvoEnv_ptr env);
// (Valid region TRUE or invalid region FALSE), the bound flag set, and the
// verdict not unknown.
bool ParamCrrSingleResult_is_bound_ok(ParamCrrSingleResult_ptr self, MarvoEnv_ptr env);

// ---- Results --------------------------------------------------------------------
// An empty result over spec for the instantiator (not owned) that holds it.
// ParamCheckRefinementResult_create(instantiator) in the parametric checker
// takes the specification from the instantiator.
ParamCheckRefinementResult_ptr ParamCheckRefinementResult_create_over(TeldSpec_ptr spec,
                                                                      TeldInstantiator_ptr instantiator);
// Releases every entry, keys and single results; null is accepted. Also
// CheckRefinementResult_destroy on the base.
void ParamCheckRefinementResult_destroy(ParamCheckRefinementResult_ptr self);
CheckRefinementResult_ptr ParamCheckRefinementResult_get_base(ParamCheckRefinementResult_ptr self);
// The result as a parametric one, null when it is an ordinary one.
ParamCheckRefinementResult_ptr ParamCheckRefinementResult_of(CheckRefinementResult_ptr result);
TeldInstantiator_ptr ParamCheckRefinementResult_get_instantiator(ParamCheckRefinementResult_ptr self);
void ParamCheckRefinementResult_set_instantiator(ParamCheckRefinementResult_ptr self,
                                                 TeldInstantiator_ptr instantiator);

// Files an outcome under (component, contract, subcontract; the contract
// again for an implementation obligation), replacing one there: the
// contract name is the contract id for proof type 1, else the subcontract
// id; no trace; the verdict mapped onto the ordinary scale. A verdict out
// of the parametric scale is an internal error.
void ParamCheckRefinementResult_add_value(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                          node_ptr contract_id, node_ptr subcontract_id, node_ptr valid_region,
                                          node_ptr invalid_region, int proof_type, int verdict, bool bound);
void ParamCheckRefinementResult_add_result(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                           node_ptr contract_id, ParamCrrSingleResult_ptr result);
// The subcontracts of the environment obligations filed under (component,
// contract), in the order they were first filed: how many, and the i-th
// (0 <= i < count).
int ParamCheckRefinementResult_get_environment_count(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                                     node_ptr contract_id);
node_ptr ParamCheckRefinementResult_get_environment_member(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                                           node_ptr contract_id, int i);
// The outcome of (component, contract, subcontract or null), or null.
ParamCrrSingleResult_ptr ParamCheckRefinementResult_get_single_result(ParamCheckRefinementResult_ptr self,
                                                                      node_ptr component_name, node_ptr contract_id,
                                                                      node_ptr subcontract_id);

#endif
