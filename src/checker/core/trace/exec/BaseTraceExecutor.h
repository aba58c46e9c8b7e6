// Trace executors, as far as the trace manager handles them: objects kept
// by name and destroyed through their finalize slot.
#ifndef TELD_CHECKER_CORE_TRACE_EXEC_BASETRACEEXECUTOR_H
#define TELD_CHECKER_CORE_TRACE_EXEC_BASETRACEEXECUTOR_H

#include "checker/core/utils/object.h"

typedef struct BaseTraceExecutor_TAG* BaseTraceExecutor_ptr;
typedef struct CompleteTraceExecutor_TAG* CompleteTraceExecutor_ptr;
typedef struct PartialTraceExecutor_TAG* PartialTraceExecutor_ptr;
#define BASE_TRACE_EXECUTOR(x) (reinterpret_cast<BaseTraceExecutor_ptr>(x))
#define COMPLETE_TRACE_EXECUTOR(x) (reinterpret_cast<CompleteTraceExecutor_ptr>(x))
#define PARTIAL_TRACE_EXECUTOR(x) (reinterpret_cast<PartialTraceExecutor_ptr>(x))

inline void BaseTraceExecutor_destroy(BaseTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

#endif
