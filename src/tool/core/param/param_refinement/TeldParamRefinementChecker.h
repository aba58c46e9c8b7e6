// The parametric refinement checker: for every refined contract, the
// implementation and environment obligations with the parameters left
// symbolic, checked by the satisfiability check of obligations; each
// counterexample moves the candidate assignments it stands for from the
// valid to the invalid region, and the check goes on over the rest.
#ifndef TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMREFINEMENTCHECKER_H
#define TELD_TOOL_CORE_PARAM_PARAM_REFINEMENT_TELDPARAMREFINEMENTCHECKER_H

#include "tool/core/checks/TeldEngine.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/param_refinement/TeldAssignmentsCollector.h"
#include "tool/core/results/ParamCheckRefinementResult.h"

typedef struct ParamRefinementChecker_TAG* ParamRefinementChecker_ptr;

// The collector becomes the checker's. A fresh result is made; once
// get_result has handed it out it is the caller's. set_result replaces it
// (releasing the one made at creation if nobody took it); a result given
// with set_result stays the caller's.
ParamRefinementChecker_ptr ParamRefinementChecker_create(TeldInstantiator_ptr instantiator,
                                                         TeldAssignmentsCollector_ptr collector);
void ParamRefinementChecker_destroy(ParamRefinementChecker_ptr self);

void ParamRefinementChecker_set_algorithm(ParamRefinementChecker_ptr self, TeldEngine engine);
void ParamRefinementChecker_set_alg_bound(ParamRefinementChecker_ptr self, int bound);
void ParamRefinementChecker_set_assign_bound(ParamRefinementChecker_ptr self, int bound);
TeldEngine ParamRefinementChecker_get_algorithm(ParamRefinementChecker_ptr self);
int ParamRefinementChecker_get_alg_bound(ParamRefinementChecker_ptr self);
int ParamRefinementChecker_get_assign_bound(ParamRefinementChecker_ptr self);
// The report writer, the output manager and the summary mode of the
// caller, kept for it: the checks write through the dumper given to
// dump_result and never read these.
CheckRefinementDumper_ptr ParamRefinementChecker_get_dumper(ParamRefinementChecker_ptr self);
void ParamRefinementChecker_set_dumper(ParamRefinementChecker_ptr self, CheckRefinementDumper_ptr dumper);
TeldOutputMgr_ptr ParamRefinementChecker_get_manager(ParamRefinementChecker_ptr self);
void ParamRefinementChecker_set_manager(ParamRefinementChecker_ptr self, TeldOutputMgr_ptr manager);
bool ParamRefinementChecker_get_summarize(ParamRefinementChecker_ptr self);
void ParamRefinementChecker_set_summarize(ParamRefinementChecker_ptr self);
void ParamRefinementChecker_unset_summarize(ParamRefinementChecker_ptr self);
ParamCheckRefinementResult_ptr ParamRefinementChecker_get_result(ParamRefinementChecker_ptr self);
void ParamRefinementChecker_set_result(ParamRefinementChecker_ptr self, ParamCheckRefinementResult_ptr result);

// Prepares a copy of the instantiator's specification (the stored one is
// left as it was): the candidates and parameter ranges of every component
// type, parametric ports and sub-arrays declared at their widest, index
// variables renamed.
void ParamRefinementChecker_prepare(ParamRefinementChecker_ptr self);
// The refinements of the named component type only.
void ParamRefinementChecker_check_component_single(ParamRefinementChecker_ptr self, node_ptr component_name);
// Those of the named type and of every type below it, each type once.
void ParamRefinementChecker_check_component_tree(ParamRefinementChecker_ptr self, node_ptr component_name);
// The whole tree from the system component.
void ParamRefinementChecker_check_specification(ParamRefinementChecker_ptr self);
// One contract of the named type, ordinary or parametric; nothing when it
// is not refined.
void ParamRefinementChecker_check_contract(ParamRefinementChecker_ptr self, node_ptr contract_id,
                                           node_ptr component_name);
void ParamRefinementChecker_check_param_contract(ParamRefinementChecker_ptr self, node_ptr contract_id,
                                                 node_ptr component_name);

// Prints the verdicts the result holds through dumper, component type by
// component type from the system down (each type once), in the order of
// the checks; obligations without a verdict are left out. The
// specification walked is the prepared copy, or the instantiator's before
// any preparation (the result of an earlier check printed again).
void ParamRefinementChecker_dump_result(ParamRefinementChecker_ptr self, CheckRefinementDumper_ptr dumper);

// The prepared copy (none before the preparation).
TeldSpec_ptr ParamRefinementChecker_get_prepared_spec(ParamRefinementChecker_ptr self);

#endif
