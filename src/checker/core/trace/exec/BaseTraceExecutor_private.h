// Records of the trace executors for the concrete executor types, and the
// checks they share.
#ifndef TELD_CHECKER_CORE_TRACE_EXEC_BASETRACEEXECUTOR_PRIVATE_H
#define TELD_CHECKER_CORE_TRACE_EXEC_BASETRACEEXECUTOR_PRIVATE_H

#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/utils/EnvObject_private.h"

struct BaseTraceExecutor_TAG {
  EnvObject_TAG parent;
  int verbosity;
  std::FILE* out;  // null: the stream manager's output stream
  std::FILE* err;  // null: the stream manager's error stream
};

struct CompleteTraceExecutor_TAG {
  BaseTraceExecutor_TAG parent;
  bool (*execute)(CompleteTraceExecutor_ptr self, Trace_ptr trace, int* n_steps);
};

struct PartialTraceExecutor_TAG {
  BaseTraceExecutor_TAG parent;
  Trace_ptr (*execute)(PartialTraceExecutor_ptr self, Trace_ptr trace, NodeList_ptr language, int* n_steps);
};

void trace_executor_init(BaseTraceExecutor_ptr self, MarvoEnv_ptr env);
void trace_executor_deinit(BaseTraceExecutor_ptr self);
void complete_trace_executor_init(CompleteTraceExecutor_ptr self, MarvoEnv_ptr env);
void complete_trace_executor_deinit(CompleteTraceExecutor_ptr self);
void partial_trace_executor_init(PartialTraceExecutor_ptr self, MarvoEnv_ptr env);
void partial_trace_executor_deinit(PartialTraceExecutor_ptr self);

// Every step the trace marks as a loopback agrees with its last step.
bool complete_trace_executor_check_loopbacks(CompleteTraceExecutor_ptr self, Trace_ptr trace);
// The same for the steps of complete that partial marks as loopbacks.
bool partial_trace_executor_check_loopbacks(PartialTraceExecutor_ptr self, Trace_ptr partial, Trace_ptr complete);
// Every frozen and state variable has a value in step.
bool partial_trace_executor_is_complete_state(PartialTraceExecutor_ptr self, Trace_ptr trace, TraceIter step);
// The end of a complete execution that took steps transitions: the
// verdict line on the output stream (the trace executed whole, with its
// loopbacks right, or failed), *n_steps set when asked for; true on success.
bool complete_trace_executor_finish(CompleteTraceExecutor_ptr self, Trace_ptr trace, int steps, int* n_steps);
// "-- Trace could not be completed.", built (when there is one) destroyed;
// always null.
Trace_ptr partial_trace_executor_failed(PartialTraceExecutor_ptr self, Trace_ptr built);
// The end of a partial execution that took steps transitions and built its
// completion: returned when it covers the whole trace with its loopbacks
// right, else failed as above.
Trace_ptr partial_trace_executor_finish(PartialTraceExecutor_ptr self, Trace_ptr trace, Trace_ptr built, int steps);
// Every define of every step agrees with its definition (reports otherwise).
bool trace_executor_check_defines(BaseTraceExecutor_ptr self, Trace_ptr trace);

#endif
