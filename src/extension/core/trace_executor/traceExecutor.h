// The package of trace-executor generation.
#ifndef TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRACEEXECUTOR_H
#define TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRACEEXECUTOR_H

#include "checker/core/cinit/MarvoEnv.h"

void Trace_Executor_init(MarvoEnv_ptr env);
void Trace_Executor_quit(MarvoEnv_ptr env);

#endif
