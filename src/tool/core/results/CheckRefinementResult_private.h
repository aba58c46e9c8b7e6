// The records of refinement results, for the results that extend them (the
// parametric ones): a record is destroyed through its base, so both have
// virtual destructors, and the table's entries are released with the
// single results' own.
#ifndef TELD_TOOL_CORE_RESULTS_CHECKREFINEMENTRESULT_PRIVATE_H
#define TELD_TOOL_CORE_RESULTS_CHECKREFINEMENTRESULT_PRIVATE_H

#include <string>

#include "tool/core/results/CheckRefinementResult.h"

struct CrrSingleResult_TAG {
  virtual ~CrrSingleResult_TAG() = default;
  // The contract id (implementation) or subcontract id (environment).
  node_ptr contract_name = Nil;
  // The counterexample in the trace manager, -1 for none.
  int trace_index = -1;
  // CRR_PROOF_IMPLEMENTATION or CRR_PROOF_ENVIRONMENT, 0 until set.
  int proof_type = 0;
  CrrVerdict value = CRR_VERDICT_NONE;
  // The notes the text report printed after the verdict (what limited it),
  // so that a reprint says them again; empty for none.
  std::string notes;
};

struct CheckRefinementResult_TAG {
  // An empty table and an unset summary.
  explicit CheckRefinementResult_TAG(TeldSpec_ptr checked);
  virtual ~CheckRefinementResult_TAG() = default;
  CheckRefinementResult_TAG(const CheckRefinementResult_TAG&) = delete;
  CheckRefinementResult_TAG& operator=(const CheckRefinementResult_TAG&) = delete;
  // The specification checked, not owned.
  TeldSpec_ptr spec;
  // Key triple (component, contract, subcontract) -> single result; keys
  // and results owned.
  hash_ptr table;
  // The report's summary, CRR_SUMMARY_UNSET until a verdict comes.
  int summary;
};

#endif
