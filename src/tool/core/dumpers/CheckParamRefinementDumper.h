// The report of a parametric refinement check: the refinement report, with
// each obligation's verdict given as the parameter regions where it holds
// and where it fails, and no counterexample traces.
#ifndef TELD_TOOL_CORE_DUMPERS_CHECKPARAMREFINEMENTDUMPER_H
#define TELD_TOOL_CORE_DUMPERS_CHECKPARAMREFINEMENTDUMPER_H

#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/results/ParamCheckRefinementResult.h"

typedef struct CheckParamRefinementDumper_TAG* CheckParamRefinementDumper_ptr;

// result and output are not owned.
CheckParamRefinementDumper_ptr CheckParamRefinementDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output,
                                                                 ParamCheckRefinementResult_ptr result);
void CheckParamRefinementDumper_destroy(CheckParamRefinementDumper_ptr self);
ParamCheckRefinementResult_ptr CheckParamRefinementDumper_get_result(CheckParamRefinementDumper_ptr self);
// The dumper itself, for the operations it shares with the refinement report.
CheckRefinementDumper_ptr CheckParamRefinementDumper_get_self_as_refinement_dumper(CheckParamRefinementDumper_ptr self);
void CheckParamRefinementDumper_begin(CheckParamRefinementDumper_ptr self);
void CheckParamRefinementDumper_end(CheckParamRefinementDumper_ptr self);

#endif
