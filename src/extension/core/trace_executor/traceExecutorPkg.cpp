// Start-up and shutdown of trace-executor generation: its log lines.
#include "extension/core/trace_executor/traceExecutor.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"

namespace {
void te_log(MarvoEnv_ptr env, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, text);
}
}  // namespace

void Trace_Executor_init(MarvoEnv_ptr env) { te_log(env, "Initializing the Trace_Executor package... \n"); }
void Trace_Executor_quit(MarvoEnv_ptr env) { te_log(env, "Quitting the Trace_Executor package... \n"); }
