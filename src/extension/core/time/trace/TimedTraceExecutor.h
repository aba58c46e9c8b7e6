// Executors of timed traces: the trace is discretised through the untiming
// translation and replayed (or completed) by the infinite-trace executors
// of the discretised environment; a completion comes back as a timed trace.
#ifndef TELD_EXTENSION_CORE_TIME_TRACE_TIMEDTRACEEXECUTOR_H
#define TELD_EXTENSION_CORE_TIME_TRACE_TIMEDTRACEEXECUTOR_H

#include "checker/core/trace/exec/BaseTraceExecutor_private.h"
#include "extension/core/time/walker/TranslateBase.h"

typedef struct TimedCompleteTraceExecutor_TAG* TimedCompleteTraceExecutor_ptr;
typedef struct TimedPartialTraceExecutor_TAG* TimedPartialTraceExecutor_ptr;

struct TimedCompleteTraceExecutor_TAG {
  CompleteTraceExecutor_TAG parent;
  TranslateBase_ptr translation;  // the untiming translation; not owned
};

struct TimedPartialTraceExecutor_TAG {
  PartialTraceExecutor_TAG parent;
  TranslateBase_ptr translation;  // the untiming translation; not owned
  bool restart;                   // whether the completion restarts at every complete step ("smt_r")
};

TimedCompleteTraceExecutor_ptr TimedCompleteTraceExecutor_create(TranslateBase_ptr translation);
void timed_complete_trace_executor_init(TimedCompleteTraceExecutor_ptr self, TranslateBase_ptr translation);
void timed_complete_trace_executor_deinit(TimedCompleteTraceExecutor_ptr self);
void TimedCompleteTraceExecutor_destroy(TimedCompleteTraceExecutor_ptr self);

TimedPartialTraceExecutor_ptr TimedPartialTraceExecutor_create(TranslateBase_ptr translation, bool restart);
void timed_partial_trace_executor_init(TimedPartialTraceExecutor_ptr self, TranslateBase_ptr translation, bool restart);
void timed_partial_trace_executor_deinit(TimedPartialTraceExecutor_ptr self);
void TimedPartialTraceExecutor_destroy(TimedPartialTraceExecutor_ptr self);

// Registers "timed" (complete and partial) and "timed_r" with the trace
// manager of the translation's environment, in place of those of these
// names.
void TimedTraceExecutor_register(TranslateBase_ptr translation);
// Takes out the executors of these names that run over the translation
// (before it is destroyed).
void TimedTraceExecutor_unregister(TranslateBase_ptr translation);

#endif
