// Trace executors over the SMT encoder for infinite-state models: replay
// of a complete trace one transition at a time, and completion of a
// partial trace by unrolling the model, with or without restarts at the
// complete states of the trace.
#ifndef TELD_EXTENSION_CORE_ZOLTRIX_EXEC_SMTTRACEEXECUTOR_H
#define TELD_EXTENSION_CORE_ZOLTRIX_EXEC_SMTTRACEEXECUTOR_H

#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/trace/exec/BaseTraceExecutor_private.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

typedef struct SMTCompleteTraceExecutor_TAG* SMTCompleteTraceExecutor_ptr;
typedef struct SMTPartialTraceExecutor_TAG* SMTPartialTraceExecutor_ptr;

// The records, for the executors derived from these (the infinite-trace
// executors of the timed layer).
struct SMTCompleteTraceExecutor_TAG {
  CompleteTraceExecutor_TAG parent;
  SexpFsm_ptr fsm;  // not owned
  ZoltEnc_ptr enc;  // not owned; null once the encoder is gone
  // The executor stands for the environment's model: before each execution
  // it takes the global scalar FSM and SMT encoder the environment holds.
  bool follows_env;
};

struct SMTPartialTraceExecutor_TAG {
  PartialTraceExecutor_TAG parent;
  SexpFsm_ptr fsm;
  ZoltEnc_ptr enc;
  bool follows_env;
  bool restart;
};

// Neither executor owns the FSM or the encoder. An executor whose encoder
// was destroyed refuses to execute.
SMTCompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc);
void SMTCompleteTraceExecutor_destroy(SMTCompleteTraceExecutor_ptr self);
SMTPartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm_ptr fsm, ZoltEnc_ptr enc, bool restart);
void SMTPartialTraceExecutor_destroy(SMTPartialTraceExecutor_ptr self);

void smt_complete_trace_executor_init(SMTCompleteTraceExecutor_ptr self, MarvoEnv_ptr env, SexpFsm_ptr fsm,
                                      ZoltEnc_ptr enc);
void smt_complete_trace_executor_deinit(SMTCompleteTraceExecutor_ptr self);
void smt_partial_trace_executor_init(SMTPartialTraceExecutor_ptr self, MarvoEnv_ptr env, SexpFsm_ptr fsm,
                                     ZoltEnc_ptr enc, bool restart);
void smt_partial_trace_executor_deinit(SMTPartialTraceExecutor_ptr self);

// Registers with the environment's trace manager the complete executor
// "smt" and the partial executors "smt" (no restart) and "smt_r"
// (restart), all over the environment's scalar FSM and global SMT encoder
// of the moment they run.
void Zolt_register_trace_executors(MarvoEnv_ptr env);

#endif
