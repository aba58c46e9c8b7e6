// The verdicts of the contract checks in one table: what an engine's answer
// becomes, what the property view stores for each verdict, and its rank in
// the summary of a contract, a component or a report.
#ifndef TELD_TOOL_CORE_RESULTS_TELDVERDICT_H
#define TELD_TOOL_CORE_RESULTS_TELDVERDICT_H

#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/results/TeldProp.h"

struct TeldVerdictRow {
  CrrVerdict verdict;
  // The status the property view stores for it.
  TeldPropStatus stored;
  // Its rank in a summary (CRR_SUMMARY_*); 0 leaves a summary as it is.
  int summary;
  // How a report writes it, in text and in XML.
  const char* text;
  const char* xml;
};

// The row of a verdict; null for CRR_VERDICT_NONE and any other value.
const TeldVerdictRow* TeldVerdict_row(CrrVerdict verdict);

// The verdict of an engine's answer, the status of the checked property:
// true OK (the formula is unsatisfiable), false NOT OK, unchecked UNKNOWN
// from a complete engine and BOUND OK from a bounded one; NONE for any
// other status.
CrrVerdict TeldVerdict_of_answer(int prop_status, bool complete);

#endif
