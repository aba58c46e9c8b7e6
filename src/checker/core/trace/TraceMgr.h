// The environment's trace manager: it owns and numbers the registered
// traces and keeps the output plugins, the layers traces are built over,
// the named trace executors and the evaluator of defines. Also the
// evaluation and the check of the defines of trace steps.
#ifndef TELD_CHECKER_CORE_TRACE_TRACEMGR_H
#define TELD_CHECKER_CORE_TRACE_TRACEMGR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/array.h"

typedef struct TraceMgr_TAG* TraceMgr_ptr;
#define TRACE_MGR(x) (reinterpret_cast<TraceMgr_ptr>(x))

TraceMgr_ptr TraceMgr_create(MarvoEnv_ptr env);
void TraceMgr_destroy(TraceMgr_ptr self);

// The index of the trace (its id minus one); the manager owns it.
int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace);
// Before any trace is registered: the traces take the numbers after the
// first count, which name the traces of another environment that these
// join in order (a leaf checked in an environment of its own numbers its
// traces as the command's environment will once they are carried there).
// Those indexes name no trace here; the size counts them.
void TraceMgr_continue_numbering(TraceMgr_ptr self, int count);
// The index of the first trace this manager owns (the count above).
int TraceMgr_get_first_own_index(TraceMgr_ptr self);
Trace_ptr TraceMgr_get_trace_at_index(TraceMgr_ptr self, int index);
int TraceMgr_get_size(TraceMgr_ptr self);
// Takes back the trace registered last, when it is the one at index, and
// destroys it: a check that finds its engine's trace is no answer gives
// its number to the next. False (nothing done) for any other trace.
bool TraceMgr_withdraw_last_trace(TraceMgr_ptr self, int index);

int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin_ptr plugin);
TracePlugin_ptr TraceMgr_get_plugin_at_index(TraceMgr_ptr self, int index);
// The caller destroys the plugin it replaces.
void TraceMgr_set_plugin_at_index(TraceMgr_ptr self, int index, TracePlugin_ptr plugin);
int TraceMgr_get_plugin_size(TraceMgr_ptr self);
int TraceMgr_get_internal_plugin_size(TraceMgr_ptr self);
void TraceMgr_set_internal_plugin_size(TraceMgr_ptr self, int count);
bool TraceMgr_is_plugin_internal(TraceMgr_ptr self, int index);
void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index);
int TraceMgr_get_default_plugin(TraceMgr_ptr self);
void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int number);
int TraceMgr_get_current_trace_number(TraceMgr_ptr self);

void TraceMgr_register_evaluator(TraceMgr_ptr self, BaseEvaluator_ptr evaluator);
void TraceMgr_unregister_evaluator(TraceMgr_ptr self);
BaseEvaluator_ptr TraceMgr_get_evaluator(TraceMgr_ptr self);

void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char* name, const char* desc,
                                               CompleteTraceExecutor_ptr executor);
void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char* name, const char* desc,
                                              PartialTraceExecutor_ptr executor);
// New arrays (the caller frees them) of the names (string_ptr), sorted.
// Destroys the executor of that name; false when there is none.
bool TraceMgr_unregister_complete_trace_executor(TraceMgr_ptr self, const char* name);
bool TraceMgr_unregister_partial_trace_executor(TraceMgr_ptr self, const char* name);
array_t* TraceMgr_get_complete_trace_executor_ids(TraceMgr_ptr self);
array_t* TraceMgr_get_partial_trace_executor_ids(TraceMgr_ptr self);
CompleteTraceExecutor_ptr TraceMgr_get_default_complete_trace_executor(TraceMgr_ptr self);
PartialTraceExecutor_ptr TraceMgr_get_default_partial_trace_executor(TraceMgr_ptr self);
CompleteTraceExecutor_ptr TraceMgr_get_complete_trace_executor(TraceMgr_ptr self, const char* name);
PartialTraceExecutor_ptr TraceMgr_get_partial_trace_executor(TraceMgr_ptr self, const char* name);
const char* TraceMgr_get_complete_trace_executor_desc(TraceMgr_ptr self, const char* name);
const char* TraceMgr_get_partial_trace_executor_desc(TraceMgr_ptr self, const char* name);

void TraceMgr_register_layer(TraceMgr_ptr self, const char* name);
void TraceMgr_unregister_layer(TraceMgr_ptr self, const char* name);
bool TraceMgr_is_layer_registered(TraceMgr_ptr self, const char* name);
// The manager's own array of names (char*), null where a name was removed.
array_t* TraceMgr_get_registered_layers(TraceMgr_ptr self);

// ---- Printing ------------------------------------------------------------------

// Prints trace index `trace` (-1: the last one) with plugin index `plugin`
// (-1: the default one), with opts or options made from the environment.
// 1 when there is no such plugin, else the plugin's result.
int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opts, int plugin, int trace);
// Prints every trace (all) or trace number trace_number (1-based) from
// state `from` to state `to` (1-based, negative from the end, 0 unbounded).
int TraceMgr_show_traces(EnvObject_ptr any, int plugin, bool all, int trace_number, TraceOpt_ptr opts, int n_traces,
                         int from, int to);
// Lists every plugin (all or a negative index) or plugin `index`.
int TraceMgr_show_plugins(EnvObject_ptr any, bool all, int index);

// ---- Labels ----------------------------------------------------------------------

bool TraceMgr_is_label_valid(TraceMgr_ptr self, TraceLabel label);
int TraceMgr_get_abs_index_from_label(TraceMgr_ptr self, TraceLabel label);
TraceIter TraceMgr_get_iterator_from_label(TraceMgr_ptr self, TraceLabel label);

// ---- Defines of trace steps ----------------------------------------------------

// Computes and stores the missing values of the state defines of the step
// and of the transition defines of the step after it (all defines, or
// those of the list).
void trace_step_evaluate_defines(Trace_ptr trace, TraceIter step);
void trace_step_evaluate_define_list(Trace_ptr trace, TraceIter step, NodeList_ptr defines);
void Trace_Eval_evaluate_defines(Trace_ptr trace);
void Trace_Eval_evaluate_define_list(Trace_ptr trace, NodeList_ptr defines);
// The value of expr (flattened over the trace's table) under the values of
// the step, next() read in the step after; a failure node where those do
// not give it one.
node_ptr Trace_Eval_evaluate_at(Trace_ptr trace, TraceIter step, node_ptr expr);
// Recomputes the stored define values of the step and of the transition
// leaving it; one failure node per mismatch is appended to failures.
bool trace_step_check_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures);

#endif
