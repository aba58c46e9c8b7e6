// Evaluation of infinite traces: an iterator that walks a trace step by
// step with the concrete value of every symbol, the diverging symbols'
// values computed from the expressions the trace stores for them over the
// previous step, and a symbolic iterator over the loop whose diverging
// values are closed forms over a loop-index symbol k.
#ifndef TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_EVAL_INFINITETRACEEVAL_H
#define TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_EVAL_INFINITETRACEEVAL_H

#include "checker/core/trace/Trace.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"

// The evaluator of infinite traces is the SMT evaluator: its encoder
// normalises the sums of the loop's increments.
typedef ZoltEvaluator_ptr InfiniteTraceEval_ptr;

// Over the environment's SMT encoder, which must exist.
InfiniteTraceEval_ptr InfiniteTraceEval_create(MarvoEnv_ptr env);
void InfiniteTraceEval_destroy(InfiniteTraceEval_ptr self);

struct InfiniteTraceIter_TAG {
  hash_ptr values;       // symbol (or NEXT(symbol)) -> its value at the current step; owned
  Trace_ptr trace;       // the trace walked; not owned
  TraceIter step;        // the current step; null once the walk has ended
  TraceIter loop_start;  // the step of the first loopback; null without one
  int step_idx;          // the current step's number, from 1
};
typedef InfiniteTraceIter_TAG* InfiniteTraceIter_ptr;

struct InfiniteTraceSymbLoopIter_TAG {
  InfiniteTraceIter_TAG parent;
  node_ptr loop_idx;  // the loop-index symbol k, an integer frozen variable
};
typedef InfiniteTraceSymbLoopIter_TAG* InfiniteTraceSymbLoopIter_ptr;

// A new iterator on the first step.
InfiniteTraceIter_ptr InfiniteTraceEval_first_iter(InfiniteTraceEval_ptr self, Trace_ptr trace);
// After the last step the walk goes on at the step after the loopback; it
// ends there without one.
void InfiniteTraceIter_next(InfiniteTraceIter_ptr self, InfiniteTraceEval_ptr eval);
bool InfiniteTraceIter_is_end(InfiniteTraceIter_ptr self);
// Whether the current step is the one right after the loopback step.
bool InfiniteTraceIter_is_first_loop_step(InfiniteTraceIter_ptr self);
node_ptr InfiniteTraceIter_get_val(InfiniteTraceIter_ptr self, node_ptr symbol);
// The conjunction of symbol = value over the current step's assignments
// in the sections of mask (diverging symbols with their computed value).
node_ptr InfiniteTraceIter_get_sexp(InfiniteTraceIter_ptr self, unsigned int mask);
int InfiniteTraceIter_get_step_idx(InfiniteTraceIter_ptr self);
TraceIter InfiniteTraceIter_get_step(InfiniteTraceIter_ptr self);
Trace_ptr InfiniteTraceIter_get_trace(InfiniteTraceIter_ptr self);
InfiniteTraceIter_ptr InfiniteTraceIter_copy(InfiniteTraceIter_ptr self);
void InfiniteTraceIter_destroy(InfiniteTraceIter_ptr self);

// Takes the iterator over (it is destroyed) into a symbolic iterator whose
// diverging values are k * (the loop's increment) + the value at entry.
// A recurrence other than a sum or difference of the symbol itself is a
// fatal report of the call: the trace is refused.
InfiniteTraceSymbLoopIter_ptr InfiniteTraceIter_move_to_symb_loop_iter(InfiniteTraceEval_ptr eval,
                                                                       InfiniteTraceIter_ptr iter, node_ptr loop_idx);
// As the plain iterator's, but the walk ends at the last step.
void InfiniteTraceSymbLoopIter_next(InfiniteTraceSymbLoopIter_ptr self, InfiniteTraceEval_ptr eval);
bool InfiniteTraceSymbLoopIter_is_end(InfiniteTraceSymbLoopIter_ptr self);
node_ptr InfiniteTraceSymbLoopIter_get_val(InfiniteTraceSymbLoopIter_ptr self, node_ptr symbol);
node_ptr InfiniteTraceSymbLoopIter_get_sexp(InfiniteTraceSymbLoopIter_ptr self, unsigned int mask);
node_ptr InfiniteTraceSymbLoopIter_get_loop_idx_symb(InfiniteTraceSymbLoopIter_ptr self);
int InfiniteTraceSymbLoopIter_get_step_idx(InfiniteTraceSymbLoopIter_ptr self);
TraceIter InfiniteTraceSymbLoopIter_get_step(InfiniteTraceSymbLoopIter_ptr self);
Trace_ptr InfiniteTraceSymbLoopIter_get_trace(InfiniteTraceSymbLoopIter_ptr self);
void InfiniteTraceSymbLoopIter_destroy(InfiniteTraceSymbLoopIter_ptr self);

#endif
