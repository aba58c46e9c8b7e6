// Proof obligations of contract refinements: the subcontracts a refinement
// names, put in the parent's context, the implementation and environment
// formulas that are unsatisfiable exactly when the refinement step holds,
// their records in the tool's property view and the files they are written to.
#ifndef TELD_TOOL_CORE_TRANSLATE_TELDREFINEMENT_H
#define TELD_TOOL_CORE_TRANSLATE_TELDREFINEMENT_H

#include <cstdio>

#include "kit/OutputFile.h"
#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/results/TeldProp.h"

// The implementation and environment obligations of a refinement, and the
// implementation of a contract by a model that teld_check_implementation
// decides (named apart: a component checked both ways keeps both).
enum TeldRefinementProofType : int { TELD_PO_IMPLEMENTATION = 1, TELD_PO_ENVIRONMENT = 2, TELD_PO_MODEL = 3 };

// New contracts (TeldContract_ptr) the caller destroys with the list.
Olist_ptr TeldRefinement_get_subcontracts_contextualized(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                         TeldContract_ptr contract);
// Adds to *set every leaf member below the contract's refinement.
Olist_ptr TeldRefinement_get_leaf_subcontracts_contextualized(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                              TeldContract_ptr contract, Set_t* set);
node_ptr TeldRefinement_build_PO_implementation(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                TeldContract_ptr contract, node_ptr context, Olist_ptr subcontracts);
node_ptr TeldRefinement_build_PO_environment(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract,
                                             TeldContract_ptr subcontract, node_ptr context, Olist_ptr subcontracts);
// Component-type name -> Set_t of contract names; the caller frees the
// sets and the map.
hash_ptr TeldRefinement_get_contract_refinement_grouped_by_comp_type(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                                     TeldContract_ptr contract);

node_ptr TeldRefinement_construct_proof_oblig_name_prop(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                        TeldContract_ptr contract, TeldContract_ptr subcontract,
                                                        TeldRefinementProofType type, node_ptr context);
// The index of the new property in the tool's view (-1 without the view).
int TeldRefinement_add_proof_oblig_property(TeldSpec_ptr spec, node_ptr obligation, node_ptr name,
                                            TeldComponent_ptr component, TeldContract_ptr contract,
                                            TeldContract_ptr subcontract);
// The verdict of the obligation at index (its trace, 0 for none, is the
// one its debugging walks).
void TeldRefinement_set_proof_oblig_verdict(TeldSpec_ptr spec, int index, TeldPropStatus status, int trace);
int TeldRefinement_prepare_and_add_proof_oblig_prop(TeldSpec_ptr spec, node_ptr obligation, TeldComponent_ptr component,
                                                    TeldContract_ptr contract, TeldContract_ptr subcontract,
                                                    TeldRefinementProofType type, node_ptr context, CrrVerdict verdict,
                                                    bool no_trace);

// Tells that the output file path cannot be written (failure is the errno)
// and ends the command.
[[noreturn]] void TeldRefinement_error_unwritable(MarvoEnv_ptr env, const char* path, int failure);

// Opens the new file base_<counter><extension> (never an existing one) in
// the batch, which puts it in place when committed, and increments the
// counter; *path receives the name (MMfree).
std::FILE* TeldRefinement_open_file_with_counter(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* base,
                                                 unsigned* counter, const char* extension, char** path);

// What names the file of one obligation: the QCT file, the refined
// contract, and the subcontract of an environment obligation (null for the
// implementation obligation).
struct TeldRefinementFileInfo {
  const char* qct_file;
  TeldContract_ptr contract;
  TeldContract_ptr subcontract;
};
std::FILE* TeldRefinement_open_file_for_proof_obligation(TeldSpec_ptr spec, teld::OutputBatch& batch,
                                                         TeldComponent_ptr component, const char* extension,
                                                         char** path, const TeldRefinementFileInfo* info);

// A new table (TeldSymbTable_destroy) with the component's layers, classes
// and symbols, less the targets of its connections; defines keep their
// bodies with the connections applied.
SymbTable_ptr Teld_Refinement_compute_symb_table(TeldComponent_ptr component);

// Whether spec is checked by the tableau variant: "teld_use_contract2duz"
// is set and no instance can stop unseen. A tableau accepts only runs on
// which its instance moves infinitely often; without the fairness that
// makes every instance move, and without truncation, an instance of an
// asynchronous component may stop for ever and the tableaux would hide the
// counterexamples where it does, so such a specification keeps the plain
// obligations.
bool TeldLtl2DuzRefinement_is_used(TeldSpec_ptr spec);

#endif
