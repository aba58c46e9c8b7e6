// The report of a refinement check: a header per component, a header per
// refined contract listing its refinement, a line per proof obligation
// with its verdict and a closing summary in text; the same structure as
// nested elements of the tool's XML document.
#ifndef TELD_TOOL_CORE_DUMPERS_CHECKREFINEMENTDUMPER_H
#define TELD_TOOL_CORE_DUMPERS_CHECKREFINEMENTDUMPER_H

#include "checker/core/set/set.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/dumpers/TeldCheckDumper.h"

typedef struct CheckRefinementDumper_TAG* CheckRefinementDumper_ptr;

// result and output are not owned.
CheckRefinementDumper_ptr CheckRefinementDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                                       CheckRefinementResult_ptr result);
// Frees the dumper only; a report begun and not ended gets the trace
// manager's default plugin back first.
void CheckRefinementDumper_destroy(CheckRefinementDumper_ptr self);
CheckRefinementResult_ptr CheckRefinementDumper_get_result(CheckRefinementDumper_ptr self);
// The text summary line of a result's summary value (nothing for an unset
// one) on the environment's output stream.
void CheckRefinementDumper_print_summary(MarvoEnv_ptr env, int summary);

void CheckRefinementDumper_begin(CheckRefinementDumper_ptr self);
// Closes the result element and prints the summary of the text formats.
void CheckRefinementDumper_end(CheckRefinementDumper_ptr self);

void CheckRefinementDumper_print_component(CheckRefinementDumper_ptr self, TeldComponent_ptr component);
// set: the members listed as the refinement of contract.
void CheckRefinementDumper_print_refinedby(CheckRefinementDumper_ptr self, TeldComponent_ptr component,
                                           TeldContract_ptr contract, Set_t set);
// The same for a refined parametric contract named contract_id.
void CheckRefinementDumper_print_param_refinedby(CheckRefinementDumper_ptr self, node_ptr contract_id, Set_t set);
// proof_type: 1 the implementation of contract, 2 the environment of a
// subcontract (contract is then the subcontract).
void CheckRefinementDumper_print_proof_type(CheckRefinementDumper_ptr self, TeldContract_ptr contract, int proof_type);
// The verdict stored under (component, contract, subcontract or null); in
// XML a NOT OK verdict's counterexample before it.
void CheckRefinementDumper_print_value(CheckRefinementDumper_ptr self, TeldComponent_ptr component,
                                       TeldContract_ptr contract, TeldContract_ptr subcontract, int proof_type);
// The end of a check that an error ended before its verdict (the error
// has been told): the text line is ended, and the XML check result gets
// the value "UNKNOWN".
void CheckRefinementDumper_print_no_value(CheckRefinementDumper_ptr self);
void CheckRefinementDumper_print_footer(CheckRefinementDumper_ptr self);
void CheckRefinementDumper_print_checking(CheckRefinementDumper_ptr self, TeldContract_ptr contract,
                                          TeldComponent_ptr component);

#endif
