// RefinementChecker: the refinement check of a contract specification.
// For every refined contract it builds the implementation obligation and
// one environment obligation per subcontract, has each decided, stores the
// verdicts in a CheckRefinementResult and reports them through a
// CheckRefinementDumper; it also prints a stored result again and writes
// every obligation to a file instead of checking it.
#ifndef TELD_TOOL_CORE_CHECKS_REFINEMENTCHECKER_H
#define TELD_TOOL_CORE_CHECKS_REFINEMENTCHECKER_H

#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/dumpers/TeldOutputMgr.h"

typedef struct RefinementChecker_TAG* RefinementChecker_ptr;

// The hooks through which a variant of the check replaces how obligations
// are built and what surrounds each decision.
typedef void (*RefinementChecker_prep_comp_fn)(RefinementChecker_ptr self, TeldComponent_ptr component,
                                               Olist_ptr subcontracts);
typedef void (*RefinementChecker_reset_comp_fn)(RefinementChecker_ptr self, TeldComponent_ptr component);
typedef void (*RefinementChecker_prep_comp_env_fn)(RefinementChecker_ptr self, TeldComponent_ptr component,
                                                   TeldContract_ptr subcontract, Olist_ptr subcontracts);
typedef node_ptr (*RefinementChecker_build_po_impl_fn)(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                       TeldContract_ptr contract, node_ptr context,
                                                       Olist_ptr subcontracts);
typedef node_ptr (*RefinementChecker_build_po_env_fn)(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                      TeldContract_ptr contract, TeldContract_ptr subcontract,
                                                      node_ptr context, Olist_ptr subcontracts);

// No engine yet and the bound at -1; the specification is not owned.
RefinementChecker_ptr RefinementChecker_create(TeldSpec_ptr spec);
// Releases the checker only (never the result, the dumper or the manager).
void RefinementChecker_destroy(RefinementChecker_ptr self);

// The engine the command decided (TeldEngine_decide); the checker keeps
// the choice, whose row outlives it.
void RefinementChecker_set_engine(RefinementChecker_ptr self, const TeldEngineChoice& engine);
void RefinementChecker_set_bound(RefinementChecker_ptr self, int bound);
int RefinementChecker_get_bound(RefinementChecker_ptr self);
void RefinementChecker_set_manager(RefinementChecker_ptr self, TeldOutputMgr_ptr manager);
void RefinementChecker_set_summarize(RefinementChecker_ptr self, bool summarize);
void RefinementChecker_set_crosslevel(RefinementChecker_ptr self);
void RefinementChecker_unset_crosslevel(RefinementChecker_ptr self);
bool RefinementChecker_is_crosslevel(RefinementChecker_ptr self);
void RefinementChecker_set_leaf_subcontracts(RefinementChecker_ptr self);
void RefinementChecker_unset_leaf_subcontracts(RefinementChecker_ptr self);
bool RefinementChecker_considers_leaf_subcontracts(RefinementChecker_ptr self);
// Copies of the names are kept.
void RefinementChecker_set_output(RefinementChecker_ptr self, const char* base);
void RefinementChecker_set_qct(RefinementChecker_ptr self, const char* qct_file);
// Also takes the dumper's result as the checker's.
void RefinementChecker_set_dumper(RefinementChecker_ptr self, CheckRefinementDumper_ptr dumper);
CheckRefinementDumper_ptr RefinementChecker_get_dumper(RefinementChecker_ptr self);
CheckRefinementResult_ptr RefinementChecker_get_result(RefinementChecker_ptr self);
TeldSpec_ptr RefinementChecker_get_teld(RefinementChecker_ptr self);

void RefinementChecker_set_prep_comp(RefinementChecker_ptr self, RefinementChecker_prep_comp_fn fn);
void RefinementChecker_set_reset_comp(RefinementChecker_ptr self, RefinementChecker_reset_comp_fn fn);
void RefinementChecker_set_prep_comp_env(RefinementChecker_ptr self, RefinementChecker_prep_comp_env_fn fn);
void RefinementChecker_set_reset_comp_env(RefinementChecker_ptr self, RefinementChecker_reset_comp_fn fn);
void RefinementChecker_set_build_PO_impl(RefinementChecker_ptr self, RefinementChecker_build_po_impl_fn fn);
void RefinementChecker_set_build_PO_env(RefinementChecker_ptr self, RefinementChecker_build_po_env_fn fn);

// Before a check of the named component (null: the system) starts: on an
// engine that expands a tableau, a refinement it decides that takes too
// many steps is refused, failing the running command; contract_name (Nil
// for all) narrows the component's to one, and below adds every component
// type under it (TeldEngine_check_steps).
void RefinementChecker_check_steps(RefinementChecker_ptr self, node_ptr component_name, node_ptr contract_name,
                                   bool below);
// Checks the named component (null: the system) and every component type
// below it, with a new result and a dumper over the checker's output
// manager; both are then the checker's and belong to the caller
// (RefinementChecker_get_result, RefinementChecker_get_dumper).
void RefinementChecker_check_component_tree(RefinementChecker_ptr self, node_ptr component_name);
void RefinementChecker_check_specification(RefinementChecker_ptr self);
// The contracts of one component, reported through the dumper already set.
void RefinementChecker_check_component_single(RefinementChecker_ptr self, node_ptr component_name);
// One contract and, recursively, the refined contracts of its refinement.
void RefinementChecker_check_contract(RefinementChecker_ptr self, node_ptr contract_name, node_ptr component_name);
// Prints the stored result through the dumper, without checking.
void RefinementChecker_dump_refinement_result(RefinementChecker_ptr self);
// Writes every proof obligation of every component to a file of its own.
void RefinementChecker_dump_specification(RefinementChecker_ptr self);
void RefinementChecker_dump_component(RefinementChecker_ptr self, TeldComponent_ptr component);

#endif
