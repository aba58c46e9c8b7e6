// The outcomes of parametric refinement checks.
#include "tool/core/results/ParamCheckRefinementResult.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"
#include "tool/core/results/CheckRefinementResult_private.h"

// Extends the ordinary refinement records with regions of parameter values, a bound flag and a
// list of counterexamples, and files them in the table of the base result. An outcome passes from
// ParamCheckRefinementResult_add_value, which builds the record, through
// ParamCheckRefinementResult_add_result to the base's insertion, which takes ownership.
// Environment obligations are also noted in a side list per component and contract, because the
// hash table does not keep filing order. Look-ups go through the base and are cast back to the
// parametric type. Regions and names are borrowed nodes.
struct ParamCrrSingleResult_TAG : CrrSingleResult_TAG {
  // The parameter values for which the obligation holds.
  node_ptr valid_region = Nil;
  // The parameter values for which it fails.
  node_ptr invalid_region = Nil;
  // The last engine answer held only up to the engine's bound.
  bool bound = false;
  // The candidate assignments an undecided obligation left open: how
  // many, and the disjunction of their values (null for none).
  int unchecked = 0;
  node_ptr unchecked_region = Nil;
  // The counterexamples that showed values invalid, in the order found:
  // each trace's index in the trace manager and the assignments it stands
  // for (a region).
  std::vector<std::pair<int, node_ptr>> counterexamples;
};

// Deriving from the base record lets the ordinary functions work on this object unchanged,
// including destruction. The environment map holds names and no records, so it owns nothing that
// needs releasing.
struct ParamCheckRefinementResult_TAG : CheckRefinementResult_TAG {
  ParamCheckRefinementResult_TAG(TeldSpec_ptr checked, TeldInstantiator_ptr inst)
      : CheckRefinementResult_TAG(checked), instantiator(inst) {}
  // The instantiator whose specification was checked, not owned.
  TeldInstantiator_ptr instantiator;
  // Per (component, contract), the subcontracts of its environment
  // obligations in the order they were filed: the report lists them so,
  // also when reprinted over a specification whose iterators are named anew.
  std::map<std::pair<node_ptr, node_ptr>, std::vector<node_ptr>> environment;
};

namespace {

// The two scales number their verdicts differently, so a cast would change the meaning.
// PARAM_CRR_INVALID is 5 and must become CRR_VERDICT_NOT_OK, which is 3, while 5 on the ordinary
// scale is INCONSISTENT.
CrrVerdict param_crr_stored(int verdict) {
  switch (verdict) {
    case PARAM_CRR_VALID:
      return CRR_VERDICT_OK;
    case PARAM_CRR_BOUND_VALID:
      return CRR_VERDICT_BOUND_OK;
    case PARAM_CRR_UNKNOWN:
      return CRR_VERDICT_UNKNOWN;
    case PARAM_CRR_NONE:
      return CRR_VERDICT_NONE;
    case PARAM_CRR_INVALID:
      return CRR_VERDICT_NOT_OK;
    default:
      error_unreachable_code();
  }
}

// Tells whether the obligation holds for the whole parameter space. Either region is enough: with
// the valid region unset and the invalid region FALSE the answer is true. Nil means a region was
// not given, and it is tested first so that it never reaches the expression manager.
bool param_crr_whole(ParamCrrSingleResult_ptr self, MarvoEnv_ptr env) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  return (self->valid_region != Nil && ExprMgr_is_true(exprs, self->valid_region)) ||
         (self->invalid_region != Nil && ExprMgr_is_false(exprs, self->invalid_region));
}

}  // namespace

ParamCrrSingleResult_ptr ParamCrrSingleResult_create() { return new ParamCrrSingleResult_TAG(); }
void ParamCrrSingleResult_destroy(ParamCrrSingleResult_ptr self) { delete self; }
CrrSingleResult_ptr ParamCrrSingleResult_get_base(ParamCrrSingleResult_ptr self) { return self; }
// Relies on the base having virtual functions. A null argument gives null as well, so the result
// of a failed look-up can be passed straight in.
ParamCrrSingleResult_ptr ParamCrrSingleResult_of(CrrSingleResult_ptr result) {
  return dynamic_cast<ParamCrrSingleResult_ptr>(result);
}
node_ptr ParamCrrSingleResult_get_valid_param_region(ParamCrrSingleResult_ptr self) { return self->valid_region; }
void ParamCrrSingleResult_set_valid_param_region(ParamCrrSingleResult_ptr self, node_ptr region) {
  self->valid_region = region;
}
node_ptr ParamCrrSingleResult_get_invalid_param_region(ParamCrrSingleResult_ptr self) { return self->invalid_region; }
void ParamCrrSingleResult_set_invalid_param_region(ParamCrrSingleResult_ptr self, node_ptr region) {
  self->invalid_region = region;
}
bool ParamCrrSingleResult_valid_region_is_bound_ok(ParamCrrSingleResult_ptr self) { return self->bound; }
// Count and region describe the same open assignments and are set together to stay in step. The
// stored verdict is not changed; an undecided obligation must be marked UNKNOWN separately.
void ParamCrrSingleResult_set_unchecked(ParamCrrSingleResult_ptr self, int count, node_ptr region) {
  self->unchecked = count;
  self->unchecked_region = region;
}
int ParamCrrSingleResult_get_unchecked_count(ParamCrrSingleResult_ptr self) { return self->unchecked; }
node_ptr ParamCrrSingleResult_get_unchecked_region(ParamCrrSingleResult_ptr self) { return self->unchecked_region; }
void ParamCrrSingleResult_add_counterexample(ParamCrrSingleResult_ptr self, int trace_index, node_ptr region) {
  self->counterexamples.emplace_back(trace_index, region);
  // The base has room for one trace, and the first counterexample keeps it. Adding traces 4 and
  // then 7 to a new record leaves the base index at 4, while the list holds both.
  if (self->trace_index < 0) self->trace_index = trace_index;
}
int ParamCrrSingleResult_get_counterexample_count(ParamCrrSingleResult_ptr self) {
  return static_cast<int>(self->counterexamples.size());
}
// An index out of range throws std::out_of_range. That includes a negative one, which becomes a
// huge value in the conversion to size_t.
int ParamCrrSingleResult_get_counterexample_trace(ParamCrrSingleResult_ptr self, int i) {
  return self->counterexamples.at(static_cast<std::size_t>(i)).first;
}
node_ptr ParamCrrSingleResult_get_counterexample_region(ParamCrrSingleResult_ptr self, int i) {
  return self->counterexamples.at(static_cast<std::size_t>(i)).second;
}
bool ParamCrrSingleResult_is_unknown(ParamCrrSingleResult_ptr self) { return self->value == CRR_VERDICT_UNKNOWN; }
// Decided from the regions and the bound flag; the stored verdict matters just when it is UNKNOWN.
// With a TRUE valid region and the flag set this is false and ParamCrrSingleResult_is_bound_ok is
// true, so the two never hold together.
bool ParamCrrSingleResult_is_valid(ParamCrrSingleResult_ptr self, MarvoEnv_ptr env) {
  return param_crr_whole(self, env) && !self->bound && !ParamCrrSingleResult_is_unknown(self);
}
bool ParamCrrSingleResult_is_bound_ok(ParamCrrSingleResult_ptr self, MarvoEnv_ptr env) {
  return param_crr_whole(self, env) && self->bound && !ParamCrrSingleResult_is_unknown(self);
}

ParamCheckRefinementResult_ptr ParamCheckRefinementResult_create_over(TeldSpec_ptr spec,
                                                                      TeldInstantiator_ptr instantiator) {
  return new ParamCheckRefinementResult_TAG(spec, instantiator);
}

// The base function frees the table's entries and then deletes through the virtual destructor,
// which releases the environment map too.
void ParamCheckRefinementResult_destroy(ParamCheckRefinementResult_ptr self) { CheckRefinementResult_destroy(self); }
CheckRefinementResult_ptr ParamCheckRefinementResult_get_base(ParamCheckRefinementResult_ptr self) { return self; }
ParamCheckRefinementResult_ptr ParamCheckRefinementResult_of(CheckRefinementResult_ptr result) {
  return dynamic_cast<ParamCheckRefinementResult_ptr>(result);
}
TeldInstantiator_ptr ParamCheckRefinementResult_get_instantiator(ParamCheckRefinementResult_ptr self) {
  return self->instantiator;
}
// Replaces the borrowed pointer alone. The specification held by the base stays as it was and has
// its own setter, CheckRefinementResult_set_teld.
void ParamCheckRefinementResult_set_instantiator(ParamCheckRefinementResult_ptr self,
                                                 TeldInstantiator_ptr instantiator) {
  self->instantiator = instantiator;
}

// The bound flag is stored as passed and is not derived from the verdict, so the caller supplies
// the two consistently. Counterexamples and open assignments are not covered here; they are added
// to the record itself.
void ParamCheckRefinementResult_add_value(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                          node_ptr contract_id, node_ptr subcontract_id, node_ptr valid_region,
                                          node_ptr invalid_region, int proof_type, int verdict, bool bound) {
  // Mapped first, so that a bad verdict leaves nothing half made.
  const CrrVerdict stored = param_crr_stored(verdict);
  ParamCrrSingleResult_ptr result = ParamCrrSingleResult_create();
  result->proof_type = proof_type;
  result->trace_index = -1;
  // This name becomes the third part of the key, so it must be set before the record is filed. For
  // an implementation obligation subcontract_id is ignored.
  result->contract_name = proof_type == CRR_PROOF_IMPLEMENTATION ? contract_id : subcontract_id;
  result->invalid_region = invalid_region;
  result->valid_region = valid_region;
  result->value = stored;
  result->bound = bound;
  ParamCheckRefinementResult_add_result(self, component_name, contract_id, result);
}

// The record must have its proof type and contract name set, since both decide where it is filed.
// Ownership passes to the table, and a different record under the same key is destroyed, which
// makes pointers to it invalid.
void ParamCheckRefinementResult_add_result(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                           node_ptr contract_id, ParamCrrSingleResult_ptr result) {
  // Both values are read before the hand-over, so nothing is taken from the record once the table
  // owns it.
  node_ptr sub = result->contract_name;
  const bool environment = result->proof_type == CRR_PROOF_ENVIRONMENT;
  CheckRefinementResult_add_result(self, component_name, contract_id, result);
  if (!environment) return;
  std::vector<node_ptr>& members = self->environment[{component_name, contract_id}];
  // Filing an obligation again replaces its record but keeps its place in the list: subcontracts
  // A, B, A give A, B. Names are compared as node pointers.
  if (std::find(members.begin(), members.end(), sub) == members.end()) members.push_back(sub);
}

int ParamCheckRefinementResult_get_environment_count(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                                     node_ptr contract_id) {
  // Uses find and not the subscript operator, so asking about a pair with no environment
  // obligations gives 0 without adding an empty list.
  auto it = self->environment.find({component_name, contract_id});
  return it == self->environment.end() ? 0 : static_cast<int>(it->second.size());
}

node_ptr ParamCheckRefinementResult_get_environment_member(ParamCheckRefinementResult_ptr self, node_ptr component_name,
                                                           node_ptr contract_id, int i) {
  auto it = self->environment.find({component_name, contract_id});
  // The pair must have been filed and i must lie within the count; with a count of 2 the accepted
  // values are 0 and 1. The end test comes first because the size is read through the iterator.
  TELD_ASSERT(it != self->environment.end() && i >= 0 && i < static_cast<int>(it->second.size()));
  return it->second[static_cast<std::size_t>(i)];
}

ParamCrrSingleResult_ptr ParamCheckRefinementResult_get_single_result(ParamCheckRefinementResult_ptr self,
                                                                      node_ptr component_name, node_ptr contract_id,
                                                                      node_ptr subcontract_id) {
  // The base look-up treats a Nil subcontract as the contract itself. Null is returned when there
  // is no entry, and also when the entry is an ordinary record filed through the base.
  return ParamCrrSingleResult_of(
      CheckRefinementResult_get_single_result(self, component_name, contract_id, subcontract_id));
}
