// Trace executors over a BE machine with an incremental SAT solver: replay
// of complete traces one transition at a time, and completion of partial
// traces by unrolling (with restart: one unrolling per segment between
// complete states).
#ifndef TELD_CHECKER_CORE_TRACE_EXEC_SATTRACEEXECUTOR_H
#define TELD_CHECKER_CORE_TRACE_EXEC_SATTRACEEXECUTOR_H

#include "checker/core/trace/exec/BaseTraceExecutor.h"

typedef struct BeFsm_TAG* BeFsm_ptr;
typedef struct BeEnc_TAG* BeEnc_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;
typedef struct SATCompleteTraceExecutor_TAG* SATCompleteTraceExecutor_ptr;
typedef struct SATPartialTraceExecutor_TAG* SATPartialTraceExecutor_ptr;

// Neither owns the machine nor the encodings.
SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc);
void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self);
SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(BeFsm_ptr fsm, BeEnc_ptr be_enc, BddEnc_ptr bdd_enc,
                                                           bool restart);
void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self);

#endif
