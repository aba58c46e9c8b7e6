// The records of timed traces, their frames and their loader.
#ifndef TELD_EXTENSION_CORE_TIME_TRACE_TIMEDTRACE_PRIVATE_H
#define TELD_EXTENSION_CORE_TIME_TRACE_TIMEDTRACE_PRIVATE_H

#include "extension/core/time/infinite_trace/InfiniteTrace_private.h"
#include "extension/core/time/trace/TimedTrace.h"

struct TimedTraceVarFrame_TAG {
  TraceVarFrame_TAG parent;
  node_ptr time;   // absolute time of the step; null when absent
  node_ptr delta;  // time elapsed in the transition leaving the step; null when absent
  node_ptr iota;   // TRUE or FALSE; null when absent
};
typedef TimedTraceVarFrame_TAG* TimedTraceVarFrame_ptr;
#define TIMED_TRACE_VAR_FRAME(x) (reinterpret_cast<TimedTraceVarFrame_ptr>(x))

struct TimedTraceXmlLoader_TAG {
  TraceXmlLoader_TAG parent;
  node_ptr stored_time;  // the time the next step will have
  int transition;        // the id of the transition element being read, -1 outside one
  int domain;            // the time domain of the load under way
};

void timed_trace_init(Trace_ptr self, SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                      NodeList_ptr diverging, bool is_volatile, bool with_bits);
void timed_trace_deinit(Trace_ptr self);
void timed_trace_init_initial_frame(Trace_ptr self);
void timed_trace_copy(Trace_ptr src, Trace_ptr dst, TraceIter until, bool is_volatile);
bool timed_trace_equals(Trace_ptr self, Trace_ptr other);
bool timed_trace_is_complete_vars(Trace_ptr self, NodeList_ptr vars, std::FILE* report);

void timed_trace_var_frame_init(TraceVarFrame_ptr frame, Trace_ptr trace);
void timed_trace_var_frame_deinit(TraceVarFrame_ptr frame);

#endif
