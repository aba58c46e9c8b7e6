// Trace executors: objects that replay a complete trace on a model
// (complete executors) or search for a complete execution that agrees
// with a partial trace (partial executors). The trace manager keeps them by
// name and destroys them through their finalize slot.
#ifndef TELD_CHECKER_CORE_TRACE_EXEC_BASETRACEEXECUTOR_H
#define TELD_CHECKER_CORE_TRACE_EXEC_BASETRACEEXECUTOR_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/object.h"

typedef struct BaseTraceExecutor_TAG* BaseTraceExecutor_ptr;
typedef struct CompleteTraceExecutor_TAG* CompleteTraceExecutor_ptr;
typedef struct PartialTraceExecutor_TAG* PartialTraceExecutor_ptr;
#define BASE_TRACE_EXECUTOR(x) (reinterpret_cast<BaseTraceExecutor_ptr>(x))
#define COMPLETE_TRACE_EXECUTOR(x) (reinterpret_cast<CompleteTraceExecutor_ptr>(x))
#define PARTIAL_TRACE_EXECUTOR(x) (reinterpret_cast<PartialTraceExecutor_ptr>(x))

inline void BaseTraceExecutor_destroy(BaseTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int BaseTraceExecutor_get_verbosity(BaseTraceExecutor_ptr self);
void BaseTraceExecutor_set_verbosity(BaseTraceExecutor_ptr self, int verbosity);
// The stream set, or the stream manager's output (error) stream when none.
std::FILE* BaseTraceExecutor_get_output_stream(BaseTraceExecutor_ptr self);
void BaseTraceExecutor_set_output_stream(BaseTraceExecutor_ptr self, std::FILE* out);
std::FILE* BaseTraceExecutor_get_error_stream(BaseTraceExecutor_ptr self);
void BaseTraceExecutor_set_error_stream(BaseTraceExecutor_ptr self, std::FILE* err);

// True when the trace is an execution of the model; *n_steps (when not
// null) is the number of transitions executed, -1 for a first state that
// is not initial.
bool CompleteTraceExecutor_execute(CompleteTraceExecutor_ptr self, Trace_ptr trace, int* n_steps);
// A new complete trace over language that agrees with trace, or null.
Trace_ptr PartialTraceExecutor_execute(PartialTraceExecutor_ptr self, Trace_ptr trace, NodeList_ptr language,
                                       int* n_steps);

// Re-execution of one trace: 0 on success, 1 on failure. The partial form
// registers the completion and prints its (1-based) index.
int Trace_execute_trace(MarvoEnv_ptr env, Trace_ptr trace, CompleteTraceExecutor_ptr executor);
int Trace_execute_partial_trace(MarvoEnv_ptr env, Trace_ptr trace, PartialTraceExecutor_ptr executor,
                                NodeList_ptr language);

#endif
