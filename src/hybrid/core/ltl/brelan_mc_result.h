// The verdict of a hybrid model-checking run as the wrappers print it: the
// property, its status and, when option counter_examples is set, its trace.
#ifndef TELD_HYBRID_CORE_LTL_BRELAN_MC_RESULT_H
#define TELD_HYBRID_CORE_LTL_BRELAN_MC_RESULT_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/StreamMgr.h"

// The verdict of a property on the output stream ("-- ", the property, the
// status, with its trace when it has one); bound is the BMC bound an
// unchecked property was searched to.
void brelan_utils_print_mc_result(MarvoEnv_ptr env, Prop_ptr prop, int bound);
// header and the trace with the default plugin, when option
// counter_examples is set.
void brelan_utils_print_res_trace(MarvoEnv_ptr env, StreamMgr_ptr streams, Trace_ptr trace, const char* header);

#endif
