// The report of a contract tightening: the tightened input contract and,
// per minimal parameter set, the tightened parent contract and
// subcontracts, as text on the error stream and as XML elements.
#ifndef TELD_TOOL_CORE_DUMPERS_TIGHTENCONTRACTREFINEMDUMPER_H
#define TELD_TOOL_CORE_DUMPERS_TIGHTENCONTRACTREFINEMDUMPER_H

#include "checker/core/node/node.h"
#include "tool/core/dumpers/TeldOutputMgr.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"

typedef struct TightenContractRefinemDumper_TAG* TightenContractRefinemDumper_ptr;

// output is not owned; it must outlive the dumper.
TightenContractRefinemDumper_ptr TightenContractRefinemDumper_create(TeldSpec_ptr spec, TeldOutputMgr_ptr output);
void TightenContractRefinemDumper_destroy(TightenContractRefinemDumper_ptr self);

// In XML: opens "TeldResult" of the tightening.
void TightenContractRefinemDumper_begin(TightenContractRefinemDumper_ptr self);
// In XML: opens "TightenContractRef" of the contract of component, label
// naming the approach ("Top-down", "Bottom-up").
void TightenContractRefinemDumper_print_input_contract(TightenContractRefinemDumper_ptr self, TeldContract_ptr contract,
                                                       TeldComponent_ptr component, const char* label);
void TightenContractRefinemDumper_start_tighten_contracts(TightenContractRefinemDumper_ptr self);
// One tightened formula: of the parent contract (is_sub false, component
// null) or of a subcontract of the subcomponent type component; it is the
// contract's assumption when is_assumption holds, else its guarantee. The
// parent's text line carries the solution counter, which then advances.
void TightenContractRefinemDumper_print_tighten_contract(TightenContractRefinemDumper_ptr self, node_ptr contract,
                                                         TeldComponent_ptr component, node_ptr formula, bool is_sub,
                                                         bool is_assumption);
void TightenContractRefinemDumper_end_tighten_contracts(TightenContractRefinemDumper_ptr self);
// In text only: a note on how far the results above were shown, printed
// as it is after an empty line.
void TightenContractRefinemDumper_print_note(TightenContractRefinemDumper_ptr self, const char* note);
// In XML: closes "TightenContractRef" (when opened) and "TeldResult".
void TightenContractRefinemDumper_end(TightenContractRefinemDumper_ptr self);

#endif
