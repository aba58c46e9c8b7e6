// Trace executors over a BDD machine: replay of complete traces by forward
// images, completion of partial traces by forward images and a path picked
// backwards through the sets reached.
#ifndef TELD_CHECKER_CORE_TRACE_EXEC_BDDTRACEEXECUTOR_H
#define TELD_CHECKER_CORE_TRACE_EXEC_BDDTRACEEXECUTOR_H

#include "checker/core/trace/exec/BaseTraceExecutor.h"

typedef struct BddFsm_TAG* BddFsm_ptr;
typedef struct BddEnc_TAG* BddEnc_ptr;
typedef struct BDDCompleteTraceExecutor_TAG* BDDCompleteTraceExecutor_ptr;
typedef struct BDDPartialTraceExecutor_TAG* BDDPartialTraceExecutor_ptr;

// Neither owns the machine nor the encoding.
BDDCompleteTraceExecutor_ptr BDDCompleteTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc);
void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor_ptr self);
BDDPartialTraceExecutor_ptr BDDPartialTraceExecutor_create(BddFsm_ptr fsm, BddEnc_ptr enc);
void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor_ptr self);

#endif
