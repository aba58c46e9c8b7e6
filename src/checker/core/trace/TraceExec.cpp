// Re-execution of the registered traces and the registration of the BDD
// trace executors.
#include "checker/core/trace/TraceExec.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/trace/exec/BDDTraceExecutor.h"
#include "checker/core/trace/exec/BaseTraceExecutor_private.h"
#include "checker/core/utils/EnvObject.h"

namespace {

// Replays traces held by a trace manager through a complete or a partial executor, and installs
// the BDD executor of each kind. The package-level entry points pick an executor by name or take
// the default, lend it a stream and a verbosity for the run, turn the trace number into a range
// and pass both to the manager-level loops. Those loops stop at the first non-zero result. Trace
// numbers are 1-based here while the manager's indices are 0-based, so each lookup subtracts one.
MarvoEnv_ptr mgr_env(TraceMgr_ptr mgr) { return ENV_OBJ_GET_ENV(mgr); }

// Sets an executor's verbosity and output stream for one run and puts the
// old ones back on every way out.
class Borrowed {
 public:
  // The initializer list saves the old settings before the body overwrites them. The executor is
  // dereferenced at once, so it must not be null.
  Borrowed(BaseTraceExecutor_ptr executor, std::FILE* out, int verbosity)
      : executor_(executor), verbosity_(executor->verbosity), out_(executor->out) {
    executor->verbosity = verbosity;
    executor->out = out;
  }
  // Not copyable, because a copy would write the saved settings back a second time when it died.
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  ~Borrowed() {
    executor_->verbosity = verbosity_;
    executor_->out = out_;
  }

 private:
  BaseTraceExecutor_ptr executor_;
  int verbosity_;
  std::FILE* out_;
};

// With 3 traces, number 0 gives 1..3 and number 2 gives 2..2. A size of 0 gives 1..0, which the
// loops skip, so the run counts as a success.
void trace_range(TraceMgr_ptr mgr, int trace_no, int* first, int* last) {
  *first = trace_no == 0 ? 1 : trace_no;
  *last = trace_no == 0 ? TraceMgr_get_size(mgr) : trace_no;
}

}  // namespace

// The manager takes ownership of both executors. Calling this again destroys the earlier pair,
// since the names are the same.
void TracePkg_register_bdd_trace_executors(TraceMgr_ptr mgr, BddFsm_ptr fsm, BddEnc_ptr enc) {
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD complete trace execution",
                                            COMPLETE_TRACE_EXECUTOR(BDDCompleteTraceExecutor_create(fsm, enc)));
  TraceMgr_register_partial_trace_executor(mgr, "bdd", "BDD partial trace execution",
                                           PARTIAL_TRACE_EXECUTOR(BDDPartialTraceExecutor_create(fsm, enc)));
}

int TraceMgr_execute_traces(TraceMgr_ptr self, CompleteTraceExecutor_ptr executor, int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (Trace_execute_trace(mgr_env(self), TraceMgr_get_trace_at_index(self, i - 1), executor) != 0) return 1;
  }
  return 0;
}

int TraceMgr_execute_partial_traces(TraceMgr_ptr self, PartialTraceExecutor_ptr executor, int first, int last) {
  MarvoEnv_ptr env = mgr_env(self);
  auto fsm = MarvoEnv_has_value(env, ENV_SEXP_FSM) ? MarvoEnv_get_sexp_fsm(env) : nullptr;
  for (int i = first; i <= last; ++i) {
    Trace_ptr trace = TraceMgr_get_trace_at_index(self, i - 1);
    // The model's symbols; without a scalar machine, the trace's own.
    NodeList_ptr language = fsm != nullptr ? SexpFsm_get_symbols_list(fsm) : Trace_get_symbols(trace);
    if (Trace_execute_partial_trace(env, trace, executor, language) != 0) {
      return 1;
    }
  }
  return 0;
}

int TracePkg_execute_traces(MarvoEnv_ptr, TraceMgr_ptr mgr, std::FILE* out, const char* executor_name, int verbosity,
                            int trace_no) {
  CompleteTraceExecutor_ptr executor = executor_name == nullptr
                                           ? TraceMgr_get_default_complete_trace_executor(mgr)
                                           : TraceMgr_get_complete_trace_executor(mgr, executor_name);
  // The guard outlives the evaluation of the return expression, so the old settings come back only
  // after the last trace has run or failed.
  Borrowed use(BASE_TRACE_EXECUTOR(executor), out, verbosity);
  int first = 0;
  int last = 0;
  trace_range(mgr, trace_no, &first, &last);
  return TraceMgr_execute_traces(mgr, executor, first, last);
}

int TracePkg_execute_partial_traces(MarvoEnv_ptr, TraceMgr_ptr mgr, std::FILE* out, const char* executor_name,
                                    int verbosity, int trace_no) {
  PartialTraceExecutor_ptr executor = executor_name == nullptr
                                          ? TraceMgr_get_default_partial_trace_executor(mgr)
                                          : TraceMgr_get_partial_trace_executor(mgr, executor_name);
  // This has to be a named local: an unnamed temporary would restore the settings at the end of
  // its own statement, before any trace ran.
  Borrowed use(BASE_TRACE_EXECUTOR(executor), out, verbosity);
  int first = 0;
  int last = 0;
  trace_range(mgr, trace_no, &first, &last);
  return TraceMgr_execute_partial_traces(mgr, executor, first, last);
}
