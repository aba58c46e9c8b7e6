// Timed traces: infinite traces whose steps also carry the absolute time,
// the time elapsed in the transition leaving the step (delta) and the flag
// iota (the values of the untiming's time, __delta and __iota); their
// plugins, which describe each transition, and their XML loader.
#ifndef TELD_EXTENSION_CORE_TIME_TRACE_TIMEDTRACE_H
#define TELD_EXTENSION_CORE_TIME_TRACE_TIMEDTRACE_H

#include "extension/core/time/infinite_trace/InfiniteTrace.h"

// The time domains of ENV_TIME_DOMAIN_TYPE.
#define TIME_DOMAIN_ERROR (-1)
#define TIME_DOMAIN_NONE 1
#define TIME_DOMAIN_DISCRETE 2
#define TIME_DOMAIN_CONTINUOUS 3

// ---- Traces (kind 2) ------------------------------------------------------------
Trace_ptr TimedTrace_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                            NodeList_ptr diverging, bool is_volatile, bool with_bits);
void TimedTrace_destroy(Trace_ptr self);
// A copy with the time, delta and iota of every copied step.
Trace_ptr TimedTrace_copy(Trace_ptr self, TraceIter until, bool is_volatile);
// The other's steps appended: the junction steps must agree in time, delta
// and iota, none of them absent (an invalid-code fault otherwise).
Trace_ptr TimedTrace_concat(Trace_ptr self, Trace_ptr* other);

// Values are hash-consed nodes (null: absent); the trace does not own them.
void TimedTrace_set_time(Trace_ptr self, TraceIter step, node_ptr value);
node_ptr TimedTrace_get_time(Trace_ptr self, TraceIter step);
void TimedTrace_set_delta(Trace_ptr self, TraceIter step, node_ptr value);
node_ptr TimedTrace_get_delta(Trace_ptr self, TraceIter step);
void TimedTrace_set_iota(Trace_ptr self, TraceIter step, node_ptr value);
node_ptr TimedTrace_get_iota(Trace_ptr self, TraceIter step);

TraceVarFrame_ptr TimedTraceVarFrame_create(Trace_ptr self);
void TimedTraceVarFrame_destroy(TraceVarFrame_ptr frame);
void TimedTraceVarFrame_set_time(TraceVarFrame_ptr frame, node_ptr value);
node_ptr TimedTraceVarFrame_get_time(TraceVarFrame_ptr frame);
void TimedTraceVarFrame_set_delta(TraceVarFrame_ptr frame, node_ptr value);
node_ptr TimedTraceVarFrame_get_delta(TraceVarFrame_ptr frame);
void TimedTraceVarFrame_set_iota(TraceVarFrame_ptr frame, node_ptr value);
node_ptr TimedTraceVarFrame_get_iota(TraceVarFrame_ptr frame);

// Whether the trace is a timed one (its steps carry time, delta and iota).
bool TimedTrace_is_timed(Trace_ptr trace);
// The timed trace of the source environment rebuilt over dst_table in the
// destination one: the values of the symbols both know (as E2E_port_trace
// gives them), the diverging symbols, and the time, delta and iota of every
// step, and its loops.
Trace_ptr TimedTrace_port(MarvoEnv_ptr src, MarvoEnv_ptr dst, SymbTable_ptr dst_table, Trace_ptr trace);

// ---- Time values ----------------------------------------------------------------
// The environment's time domain (TIME_DOMAIN_NONE when it has none).
int timed_trace_time_domain(MarvoEnv_ptr env);
// Whether a delta is zero in the domain: NUMBER 0 in discrete time, the
// real "0.0" or a fraction of numerator 0 in continuous time. The untimed
// and error domains are invalid-code faults.
bool timed_trace_util_is_zero(MarvoEnv_ptr env, int domain, node_ptr value);
// NUMBER 0 in discrete time, NUMBER_REAL "0.0" in continuous time; the
// other domains are invalid-code faults.
node_ptr get_clock_zero(MarvoEnv_ptr env);

// ---- Plugins --------------------------------------------------------------------
TracePlugin_ptr TimedTraceExplainer_create(bool changes_only);
TracePlugin_ptr TimedTraceXmlDumper_create(bool embedded);
TracePlugin_ptr TimedTraceTable_create(bool column);
TracePlugin_ptr TimedTraceCompact_create();
void TimedTraceExplainer_destroy(TracePlugin_ptr self);
void TimedTraceXmlDumper_destroy(TracePlugin_ptr self);
void TimedTraceTable_destroy(TracePlugin_ptr self);
void TimedTraceCompact_destroy(TracePlugin_ptr self);

// ---- The XML loader -------------------------------------------------------------
TraceXmlLoader_ptr TimedTraceXmlLoader_create(const char* path, bool halt_on_undefined, bool halt_on_wrong_section);
void TimedTraceXmlLoader_destroy(TraceXmlLoader_ptr self);

// ---- The package ----------------------------------------------------------------
// What the timed explainer prints of the transition into the step (a
// number from 2) of the plugin's trace, for plugins of other tools; nothing
// for a trace that is not timed.
void TimedTrace_print_transition(TracePlugin_ptr plugin, int step);
void TimedTracePkg_init(MarvoEnv_ptr env);
void TimedTracePkg_quit(MarvoEnv_ptr env);
// Null when the file cannot be read or the model is not timed (reported on
// the error stream).
Trace_ptr TimedTracePkg_read_trace(MarvoEnv_ptr env, SexpFsm_ptr fsm, const char* path, bool halt_on_undefined,
                                   bool halt_on_wrong_section);

#endif
