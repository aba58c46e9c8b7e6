// The abstract trace executors, the checks the concrete ones share and the
// entry points that run one trace through an executor.
#include "checker/core/trace/exec/BaseTraceExecutor_private.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"

namespace {

// Gives executors a common life cycle: a concrete type initialises the shared part here, then puts
// its own function in the execute slot, which until then ends in a fatal error. The two entry
// points at the end log the trace length and dispatch through that slot; the complete one first
// refuses a trace with unassigned variables. The executor reports back through the finish helpers,
// which compare the transitions taken with the trace's length before they look at loopbacks.
// Verbosity and the two streams are the state these functions share.
bool abstract_complete_execute(CompleteTraceExecutor_ptr, Trace_ptr, int*) {
  fatal_unreachable_code(__FILE__, __LINE__, __func__);
}

Trace_ptr abstract_partial_execute(PartialTraceExecutor_ptr, Trace_ptr, NodeList_ptr, int*) {
  fatal_unreachable_code(__FILE__, __LINE__, __func__);
}

// Default finalizer. It releases the record with free, so a concrete type that keeps it must be
// allocated with malloc or calloc.
void complete_finalize(Object_ptr self, void*) {
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(self));
  std::free(self);
}

void log_length(MarvoEnv_ptr env, Trace_ptr trace) {
  auto opts = MarvoEnv_get_opts_handler(env);
  Logger_vlog(MarvoEnv_get_logger(env), opts, 1, "Executing trace of length %d\n", Trace_get_length(trace));
}

}  // namespace

// The environment has to be in place before a stream is asked for: with no stream set, the getters
// reach the stream manager through it.
void trace_executor_init(BaseTraceExecutor_ptr self, MarvoEnv_ptr env) {
  env_object_init(ENV_OBJECT(self), env);
  self->verbosity = 0;
  self->out = nullptr;
  self->err = nullptr;
}

// Leaves the memory of the record alone; freeing it is the finalizer's job.
void trace_executor_deinit(BaseTraceExecutor_ptr self) { env_object_deinit(ENV_OBJECT(self)); }

void complete_trace_executor_init(CompleteTraceExecutor_ptr self, MarvoEnv_ptr env) {
  trace_executor_init(BASE_TRACE_EXECUTOR(self), env);
  OBJECT(self)->finalize = complete_finalize;
  // A placeholder that a concrete creator overwrites after this call. Setting the slot before
  // calling init would lose it here.
  self->execute = abstract_complete_execute;
}

void complete_trace_executor_deinit(CompleteTraceExecutor_ptr self) {
  trace_executor_deinit(BASE_TRACE_EXECUTOR(self));
}

// Sets the execute slot only, so the creator of a concrete partial executor installs the finalizer
// itself.
void partial_trace_executor_init(PartialTraceExecutor_ptr self, MarvoEnv_ptr env) {
  trace_executor_init(BASE_TRACE_EXECUTOR(self), env);
  self->execute = abstract_partial_execute;
}

void partial_trace_executor_deinit(PartialTraceExecutor_ptr self) { trace_executor_deinit(BASE_TRACE_EXECUTOR(self)); }

int BaseTraceExecutor_get_verbosity(BaseTraceExecutor_ptr self) { return self->verbosity; }
void BaseTraceExecutor_set_verbosity(BaseTraceExecutor_ptr self, int verbosity) { self->verbosity = verbosity; }
void BaseTraceExecutor_set_output_stream(BaseTraceExecutor_ptr self, std::FILE* out) { self->out = out; }
void BaseTraceExecutor_set_error_stream(BaseTraceExecutor_ptr self, std::FILE* err) { self->err = err; }

// The fallback is looked up at each call and not stored, so self->out stays null until a caller
// sets it.
std::FILE* BaseTraceExecutor_get_output_stream(BaseTraceExecutor_ptr self) {
  return self->out != nullptr ? self->out : StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(self)));
}

std::FILE* BaseTraceExecutor_get_error_stream(BaseTraceExecutor_ptr self) {
  return self->err != nullptr ? self->err : StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(ENV_OBJ_GET_ENV(self)));
}

// n_steps is passed on as it is, null included, so an implementation must test it before writing.
bool CompleteTraceExecutor_execute(CompleteTraceExecutor_ptr self, Trace_ptr trace, int* n_steps) {
  return self->execute(self, trace, n_steps);
}

Trace_ptr PartialTraceExecutor_execute(PartialTraceExecutor_ptr self, Trace_ptr trace, NodeList_ptr language,
                                       int* n_steps) {
  return self->execute(self, trace, language, n_steps);
}

// Stops at the first bad step and reports it counting from 1. Steps not marked as loopbacks are
// passed over, so a trace with no marks gives true.
bool complete_trace_executor_check_loopbacks(CompleteTraceExecutor_ptr self, Trace_ptr trace) {
  BaseTraceExecutor_ptr base = BASE_TRACE_EXECUTOR(self);
  if (base->verbosity >= 4) std::fprintf(BaseTraceExecutor_get_error_stream(base), "now checking loopbacks...\n");
  int i = 1;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++i) {
    if (Trace_step_is_loopback(trace, step) && !trace_step_test_loopback(trace, step)) {
      std::fprintf(BaseTraceExecutor_get_error_stream(base),
                   "*** Error ***\nInconsistent loopback information found at step %d.\n", i);
      return false;
    }
  }
  return true;
}

// Walks both traces in step: the marks come from partial, the values tested from complete. It ends
// with the shorter trace and does not compare lengths; partial_trace_executor_finish checks the
// length before calling it.
bool partial_trace_executor_check_loopbacks(PartialTraceExecutor_ptr self, Trace_ptr partial, Trace_ptr complete) {
  int i = 1;
  TraceIter c = Trace_first_iter(complete);
  for (TraceIter p = Trace_first_iter(partial); !TraceIter_is_end(p) && !TraceIter_is_end(c);
       p = TraceIter_get_next(p), c = TraceIter_get_next(c), ++i) {
    if (Trace_step_is_loopback(partial, p) && !trace_step_test_loopback(complete, c)) {
      std::fprintf(BaseTraceExecutor_get_error_stream(BASE_TRACE_EXECUTOR(self)),
                   "*** Error ***\nInconsistent loopback information found at step %d.\n", i);
      return false;
    }
  }
  return true;
}

bool complete_trace_executor_finish(CompleteTraceExecutor_ptr self, Trace_ptr trace, int steps, int* n_steps) {
  std::FILE* out = BaseTraceExecutor_get_output_stream(BASE_TRACE_EXECUTOR(self));
  bool ok = false;
  // With 3 transitions in the trace and steps 2, execution stopped early and the loopbacks are not
  // looked at. The -1 of a first state that is not initial ends here too.
  if (steps != Trace_get_length(trace)) {
    std::fprintf(out, "Trace execution failed!\n");
  } else if (complete_trace_executor_check_loopbacks(self, trace)) {
    std::fprintf(out, "Trace %d execution completed successfully.\n%d steps performed.\n", Trace_get_id(trace), steps);
    ok = true;
  }
  // Written on failure as well, so the caller can tell how far the execution got.
  if (n_steps != nullptr) *n_steps = steps;
  return ok;
}

// Takes over built, which the caller must not use afterwards. The null result lets an executor
// clean up, report and leave in one return statement.
Trace_ptr partial_trace_executor_failed(PartialTraceExecutor_ptr self, Trace_ptr built) {
  if (built != nullptr) Trace_destroy(built);
  std::fprintf(BaseTraceExecutor_get_output_stream(BASE_TRACE_EXECUTOR(self)), "-- Trace could not be completed.\n");
  return nullptr;
}

// On success built passes to the caller; on failure it is destroyed. The step count is not handed
// out here, so the executor must set *n_steps itself before calling.
Trace_ptr partial_trace_executor_finish(PartialTraceExecutor_ptr self, Trace_ptr trace, Trace_ptr built, int steps) {
  if (Trace_get_length(trace) == steps && partial_trace_executor_check_loopbacks(self, trace, built)) {
    std::fprintf(BaseTraceExecutor_get_output_stream(BASE_TRACE_EXECUTOR(self)),
                 "-- Trace was successfully completed.\n");
    return built;
  }
  return partial_trace_executor_failed(self, built);
}

// Gives up at the first symbol without a value. Inputs are not asked for, since only the state
// matters to the SAT executor, which uses this to decide where a segment may end.
bool partial_trace_executor_is_complete_state(PartialTraceExecutor_ptr, Trace_ptr trace, TraceIter step) {
  TraceSymbolsIter it;
  node_ptr sym = nullptr;
  Trace_symbols_iter(&it, trace, SECTS_FROZEN_STATE);
  while (Trace_symbols_iter_fetch(&it, &sym)) {
    if (!Trace_symbol_is_assigned(trace, step, sym)) return false;
  }
  return true;
}

bool trace_executor_check_defines(BaseTraceExecutor_ptr self, Trace_ptr trace) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  auto errors = MarvoEnv_get_error_mgr(env);
  std::FILE* err = BaseTraceExecutor_get_error_stream(self);
  if (self->verbosity >= 4) std::fprintf(err, "checking defines...\n");
  bool ok = true;
  int i = 1;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++i) {
    // A new list for each step keeps the messages of one step from being printed again under the
    // next.
    NodeList_ptr failures = NodeList_create();
    if (!trace_step_check_defines(trace, step, failures)) {
      std::fprintf(err, "*** Warning ***\nInconsistencies detected while analyzing the trace (step %d)\n\n", i);
      ListIter it;
      NODE_LIST_FOREACH(failures, it) {
        std::fprintf(err, "%s\n",
                     ErrorMgr_failure_get_msg(errors, static_cast<node_ptr>(NodeList_get_elem_at(failures, it))));
      }
      // The loop goes on after a failure, so one call reports every inconsistent step.
      ok = false;
    }
    NodeList_destroy(failures);
  }
  return ok;
}

int Trace_execute_trace(MarvoEnv_ptr env, Trace_ptr trace, CompleteTraceExecutor_ptr executor) {
  // The variables of the model; without a scalar machine, the trace's own.
  auto fsm = MarvoEnv_has_value(env, ENV_SEXP_FSM) ? MarvoEnv_get_sexp_fsm(env) : nullptr;
  NodeList_ptr model_vars = fsm != nullptr ? SexpFsm_get_vars_list(fsm) : nullptr;
  // With a scalar machine the trace is measured against the model's variables, so one that fills
  // its own smaller language can still be incomplete. Otherwise both its state and frozen
  // variables and its inputs must be assigned.
  const bool complete = model_vars != nullptr ? Trace_is_complete(trace, model_vars, true)
                                              : Trace_is_complete(trace, Trace_get_sf_vars(trace), true) &&
                                                    Trace_is_complete(trace, Trace_get_i_vars(trace), true);
  if (!complete) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: cannot execute incomplete trace.\n");
    return 1;
  }
  log_length(env, trace);
  // Turns the verdict into a status where 0 is success. The 1 for a failed execution is the same
  // as for an incomplete trace.
  return CompleteTraceExecutor_execute(executor, trace, nullptr) ? 0 : 1;
}

// Makes no completeness check, as filling the gaps is the executor's work. The completion goes to
// the trace manager and is not destroyed here.
int Trace_execute_partial_trace(MarvoEnv_ptr env, Trace_ptr trace, PartialTraceExecutor_ptr executor,
                                NodeList_ptr language) {
  log_length(env, trace);
  Trace_ptr completion = PartialTraceExecutor_execute(executor, trace, language, nullptr);
  if (completion == nullptr) return 1;
  auto mgr = MarvoEnv_get_trace_mgr(env);
  const int index = TraceMgr_register_trace(mgr, completion);
  // The manager's index counts from 0 and the user's from 1: index 0 is printed as 1.
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "-- New complete trace is stored at %d index.\n", index + 1);
  return 0;
}
