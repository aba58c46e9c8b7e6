// Re-execution of stored traces on the built model with the named trace
// executors, and the registration of the BDD trace executors that the
// model's construction makes.
#ifndef TELD_CHECKER_CORE_TRACE_TRACEEXEC_H
#define TELD_CHECKER_CORE_TRACE_TRACEEXEC_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"

typedef struct BddFsm_TAG* BddFsm_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;

// Registers the complete ("bdd", "BDD complete trace execution") and the
// partial ("bdd", "BDD partial trace execution") executor over the machine.
void TracePkg_register_bdd_trace_executors(TraceMgr_ptr mgr, BddFsm_ptr fsm, BddEnc_ptr enc);

// Re-executes trace_no (1-based, 0 for all) with the named executor (null:
// the default one); out null prints on the output stream. The executor's
// verbosity and output stream are restored afterwards. 0 when every trace
// was executed.
int TracePkg_execute_traces(MarvoEnv_ptr env, TraceMgr_ptr mgr, std::FILE* out, const char* executor_name,
                            int verbosity, int trace_no);
int TracePkg_execute_partial_traces(MarvoEnv_ptr env, TraceMgr_ptr mgr, std::FILE* out, const char* executor_name,
                                    int verbosity, int trace_no);

// Traces first..last (1-based) in turn; 1 at the first failure, else 0.
int TraceMgr_execute_traces(TraceMgr_ptr self, CompleteTraceExecutor_ptr executor, int first, int last);
int TraceMgr_execute_partial_traces(TraceMgr_ptr self, PartialTraceExecutor_ptr executor, int first, int last);

#endif
