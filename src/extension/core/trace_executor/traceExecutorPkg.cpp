// Start-up and shutdown of trace-executor generation and of the Sym2ex
// package, its option, and the entry point of program generation.
#include "extension/core/trace_executor/traceExecutor.h"

#include "extension/core/trace_executor/TraceExecutor.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"

namespace {
// Registers the option of Sym2ex, logs the start and end of both packages, and writes a model's
// checking program through a TraceExecutor. Resetting a package runs its quit and then its init,
// so initialisation has to bear being repeated in one environment.
void te_log(MarvoEnv_ptr env, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, text);
}
constexpr const char* kInitialized = "__sym2ex_options_initialized__";
}  // namespace

void Sym2ex_init(MarvoEnv_ptr env) {
  te_log(env, "Initializing the Sym2ex package... \n");
  Sym2ex_init_opt(env);
}

void Sym2ex_init_opt(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // The marker is looked up before its value is read. Quitting leaves the options registered, so
  // on a reset this test is what prevents a second registration.
  if (OptsHandler_is_option_registered(opts, kInitialized) && OptsHandler_get_bool_option_value(opts, kInitialized)) {
    return;
  }
  OptsHandler_register_int_option(opts, "write_xmi_max_word_width", 6, true);
  OptsHandler_register_bool_option(opts, kInitialized, true, false);
}

void Sym2ex_quit(MarvoEnv_ptr env) { te_log(env, "Quitting the Sym2ex package... \n"); }

void Sym2ex_reset(MarvoEnv_ptr env) {
  Sym2ex_quit(env);
  Sym2ex_init(env);
}

void Trace_Executor_init(MarvoEnv_ptr env) { te_log(env, "Initializing the Trace_Executor package... \n"); }
void Trace_Executor_quit(MarvoEnv_ptr env) { te_log(env, "Quitting the Trace_Executor package... \n"); }

void Trace_Executor_reset(MarvoEnv_ptr env) {
  Trace_Executor_quit(env);
  Trace_Executor_init(env);
}

int Trace_executor_dump_c(MarvoEnv_ptr, SexpFsm_ptr fsm, const char* path, int check_completeness) {
  // Only the low byte of the flag counts: 1 and 257 switch the check on, 0 and 256 leave it off.
  TraceExecutor_ptr writer =
      TraceExecutor_create(path, fsm, SexpFsm_get_symb_table(fsm), (check_completeness & 0xff) != 0);
  // The writer goes on every path, a fatal error of the writing included.
  struct Release {
    // A local object's destructor also runs when an exception unwinds the function.
    TraceExecutor_ptr w;
    ~Release() { TraceExecutor_destroy(w); }
  } release{writer};
  TraceExecutor_output_model(writer);
  return 0;
}
