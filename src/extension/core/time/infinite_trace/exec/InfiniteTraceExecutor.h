// Execution of infinite traces against an infinite-state model with the
// SMT solver: the prefix step by step, then the loop for every value of a
// symbolic loop index k at once; and the walker that substitutes
// sub-expressions, with which the loop's closing transition reads k + 1.
#ifndef TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_EXEC_INFINITETRACEEXECUTOR_H
#define TELD_EXTENSION_CORE_TIME_INFINITE_TRACE_EXEC_INFINITETRACEEXECUTOR_H

#include "checker/core/utils/assoc.h"
#include "extension/core/time/infinite_trace/eval/InfiniteTraceEval.h"
#include "extension/core/time/walker/BaseNodeWalker_private.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"

// "replace expr walker": a local object, set up and torn down by its user.
struct ReplaceExprWalker_TAG {
  BaseNodeWalker_TAG parent;
  hash_ptr table;  // node -> its replacement, and in a walk every node met -> its result; owned
};
typedef ReplaceExprWalker_TAG* ReplaceExprWalker_ptr;

void replace_expr_walker_init(ReplaceExprWalker_ptr self, MarvoEnv_ptr env);
void replace_expr_walker_deinit(ReplaceExprWalker_ptr self);
void ReplaceExprWalker_add_mapping(ReplaceExprWalker_ptr self, node_ptr node, node_ptr replacement);
// expr with every mapped sub-expression replaced (expr itself when none is).
node_ptr ReplaceExprWalker_replace(ReplaceExprWalker_ptr self, node_ptr expr);

// next(INVAR) & (INVAR & TRANS) of the machine.
node_ptr infinite_trace_executor_get_transition_relation(SexpFsm_ptr fsm);

// Whether every round k >= 0 of the loop the symbolic iterator stands on
// (at the step after the loopback) is a run of the machine. On a failure
// *counter, when given, is the round the solver found; otherwise it counts
// the checks. The encoder is left with the backtrack points it had.
bool infinite_trace_executor_check_trace_loop(InfiniteTraceEval_ptr eval, ZoltEnc_ptr enc, SexpFsm_ptr fsm,
                                              InfiniteTraceSymbLoopIter_ptr iter, int* counter);

// The complete executor of infinite traces ("SMT complete infinite trace
// execution"); it borrows the machine and the encoder.
SMTCompleteTraceExecutor_ptr CompleteInfiniteTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc);

// The partial executor of infinite traces: completes the trace by
// unrolling the machine (with restarts at its complete states when
// restart is set) into a new infinite trace whose loop is then checked for
// every round; null when it cannot.
SMTPartialTraceExecutor_ptr PartialInfiniteTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc, bool restart);

// Registers with the environment's trace manager, over the machine and the
// encoder, an infinite-trace evaluator and the executors "smt" ("SMT
// complete infinite trace execution"), "smt" ("SMT partial infinite trace
// execution (no restart)") and "smt_r" ("SMT partial infinite trace
// execution (restart)"), in place of those of these names.
void InfiniteTraceExecutor_register(MarvoEnv_ptr env, SexpFsm_ptr fsm, ZoltEnc_ptr enc);

// The loop index's layer and name.
#define INFINITE_TRACE_LOOP_IDX_LAYER "infinite_trace_loop_idx_layer"
#define INFINITE_TRACE_LOOP_IDX "__loop_idx"

#endif
