// The verdict table of the contract checks.
#include "tool/core/results/TeldVerdict.h"

#include "checker/core/prob/prop/Prop.h"

namespace {

constexpr TeldVerdictRow kTeldVerdicts[] = {
    {CRR_VERDICT_OK, TELD_PROP_STATUS_OK, CRR_SUMMARY_OK, "OK", "OK"},
    {CRR_VERDICT_BOUND_OK, TELD_PROP_STATUS_BOUND_OK, CRR_SUMMARY_BOUND_OK, "BOUND OK", "BOUND_OK"},
    {CRR_VERDICT_UNKNOWN, TELD_PROP_STATUS_UNKNOWN, CRR_SUMMARY_UNKNOWN, "UNKNOWN", "UNKNOWN"},
    {CRR_VERDICT_NOT_OK, TELD_PROP_STATUS_NOT_OK, CRR_SUMMARY_FAILED, "NOT OK", "NOT_OK"},
    {CRR_VERDICT_INCONSISTENT, TELD_PROP_STATUS_INCONSISTENT, 0, "INCONSISTENT", "INCONSISTENT"},
};

}  // namespace

const TeldVerdictRow* TeldVerdict_row(CrrVerdict verdict) {
  for (const TeldVerdictRow& row : kTeldVerdicts) {
    if (row.verdict == verdict) return &row;
  }
  return nullptr;
}

CrrVerdict TeldVerdict_of_answer(int prop_status, bool complete) {
  switch (prop_status) {
    case Prop_True:
      return CRR_VERDICT_OK;
    case Prop_False:
      return CRR_VERDICT_NOT_OK;
    // Undecided: a bounded engine found no trace up to its bound; a
    // complete one that did not decide does not know.
    case Prop_Unchecked:
      return complete ? CRR_VERDICT_UNKNOWN : CRR_VERDICT_BOUND_OK;
    default:
      return CRR_VERDICT_NONE;
  }
}
