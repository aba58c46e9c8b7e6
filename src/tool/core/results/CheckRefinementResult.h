// The verdicts of a contract check: one single result per proof obligation,
// keyed by (component name, contract id, subcontract id), each with the
// counterexample trace it refers to, and the summary of a report; and the
// validation of the tool's XML result files against their schema.
#ifndef TELD_TOOL_CORE_RESULTS_CHECKREFINEMENTRESULT_H
#define TELD_TOOL_CORE_RESULTS_CHECKREFINEMENTRESULT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/assoc.h"

typedef struct TeldSpec_TAG* TeldSpec_ptr;
typedef struct TeldComponent_TAG* TeldComponent_ptr;
typedef struct TeldContract_TAG* TeldContract_ptr;

typedef struct CheckRefinementResult_TAG* CheckRefinementResult_ptr;
typedef struct CrrSingleResult_TAG* CrrSingleResult_ptr;

// The verdict of one obligation, from the engine's answer to the report.
// NONE is no verdict: a single result not decided yet, or an engine answer
// that is none of the others.
enum CrrVerdict : int {
  CRR_VERDICT_NONE = 0,
  CRR_VERDICT_UNKNOWN = 1,
  CRR_VERDICT_BOUND_OK = 2,
  CRR_VERDICT_NOT_OK = 3,
  CRR_VERDICT_OK = 4,
  CRR_VERDICT_INCONSISTENT = 5,
};

// Summaries of a report.
enum {
  CRR_SUMMARY_UNSET = -1,
  CRR_SUMMARY_OK = 1,
  CRR_SUMMARY_BOUND_OK = 2,
  CRR_SUMMARY_UNKNOWN = 3,
  CRR_SUMMARY_POSTPONED = 4,
  CRR_SUMMARY_FAILED = 5,
};

// Proof types: the implementation obligation of a refined contract, and
// the environment obligation of one of its subcontracts.
enum {
  CRR_PROOF_IMPLEMENTATION = 1,
  CRR_PROOF_ENVIRONMENT = 2,
};

// ---- Single results -----------------------------------------------------------
// Contract name none, trace index -1, proof type 0, no verdict.
CrrSingleResult_ptr CrrSingleResult_create();
void CrrSingleResult_destroy(CrrSingleResult_ptr self);
CrrVerdict CrrSingleResult_get_value(CrrSingleResult_ptr self);
void CrrSingleResult_set_value(CrrSingleResult_ptr self, CrrVerdict value);
// -1: no trace.
int CrrSingleResult_get_trace_index(CrrSingleResult_ptr self);
void CrrSingleResult_set_trace_index(CrrSingleResult_ptr self, int index);
int CrrSingleResult_get_proof_type(CrrSingleResult_ptr self);
void CrrSingleResult_set_proof_type(CrrSingleResult_ptr self, int type);
// The contract id for an implementation verdict, the subcontract id for an
// environment verdict.
node_ptr CrrSingleResult_get_contractName(CrrSingleResult_ptr self);
void CrrSingleResult_set_contractName(CrrSingleResult_ptr self, node_ptr name);
// The text printed after the verdict's line when it was filed (the notes on
// what limited it), empty for none.
const char* CrrSingleResult_get_notes(CrrSingleResult_ptr self);
void CrrSingleResult_set_notes(CrrSingleResult_ptr self, const char* notes);

// ---- Results --------------------------------------------------------------------
// spec is not owned. The summary starts unset.
CheckRefinementResult_ptr CheckRefinementResult_create(TeldSpec_ptr spec);
// Frees every single result with its key; null is accepted.
void CheckRefinementResult_destroy(CheckRefinementResult_ptr self);

// Stores a verdict under (component's name, contract's id, subcontract's id
// for an environment verdict, else the contract's id). The first verdict
// of a key wins: a later one for the same key changes nothing. A NOT OK
// verdict without no_trace refers to the last trace of the trace manager
// (the counterexample just produced), which the specification records as
// a refinement trace of the component.
void CheckRefinementResult_add_value(CheckRefinementResult_ptr self, CrrVerdict verdict, TeldComponent_ptr component,
                                     TeldContract_ptr contract, TeldContract_ptr subcontract, int proof_type,
                                     bool no_trace);
// Stores result under (component name, contract id, its contract name); an
// entry already there is destroyed and replaced.
void CheckRefinementResult_add_result(CheckRefinementResult_ptr self, node_ptr component_name, node_ptr contract_id,
                                      CrrSingleResult_ptr result);
// The entry of (component name, contract id, subcontract id), a missing
// subcontract standing for the contract itself; null when there is none.
CrrSingleResult_ptr CheckRefinementResult_get_single_result(CheckRefinementResult_ptr self, node_ptr component_name,
                                                            node_ptr contract_id, node_ptr subcontract_id);
// Whether the implementation verdict of the contract is stored.
bool CheckRefinementResult_has_contract_been_checked(CheckRefinementResult_ptr self, node_ptr component_name,
                                                     node_ptr contract_id);
// Every refined contract of every component with contract refinements has
// its implementation verdict, whatever the verdicts are.
bool CheckRefinementResult_is_complete(CheckRefinementResult_ptr self);

// The summary of a report is the worst verdict it has seen, in the order
// OK, BOUND OK, UNKNOWN, NOT OK (summaries 1, 2, 3 and 5). A report starts
// it with CheckRefinementResult_begin_summary (so a reused result does not
// carry the previous report's summary over) and then passes every verdict
// it decides to CheckRefinementResult_set_res_summary; INCONSISTENT leaves
// it as it is, and a verdict passed to an unset summary starts it first.
void CheckRefinementResult_begin_summary(CheckRefinementResult_ptr self);
void CheckRefinementResult_set_res_summary(CheckRefinementResult_ptr self, CrrVerdict verdict);
int CheckRefinementResult_get_res_summary(CheckRefinementResult_ptr self);

TeldSpec_ptr CheckRefinementResult_get_teld(CheckRefinementResult_ptr self);
void CheckRefinementResult_set_teld(CheckRefinementResult_ptr self, TeldSpec_ptr spec);
// The map from key triples to single results; the setter destroys the
// entries of the previous map and takes the new one over.
hash_ptr CheckRefinementResult_get_contract2results(CheckRefinementResult_ptr self);
void CheckRefinementResult_set_contract2results(CheckRefinementResult_ptr self, hash_ptr map);
// The specification's environment.
MarvoEnv_ptr CheckRefinementResult_get_env(CheckRefinementResult_ptr self);

// Returns when the XML file is valid against the schema; otherwise prints
// why on the error stream and aborts the running command with status 1.
// Neither document may reach the network or load external entities.
void CheckRefinementResult_validate_xml(MarvoEnv_ptr env, const char* xml_file, const char* schema_file);

#endif
