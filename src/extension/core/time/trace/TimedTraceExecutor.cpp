// Complete and partial execution of timed traces through the untiming
// translation's discretised environment.
#include "extension/core/time/trace/TimedTraceExecutor.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "extension/core/time/untime/TranslateUntime.h"

namespace {

// Lends the inner executor this executor's verbosity and output stream for
// one run and gives it its own back on every way out.
struct Lend {
  // The initialiser list reads the inner executor's own settings before the body overwrites them,
  // so the destructor has the old values to put back. The streams are only borrowed: both
  // executors must outlive this object.
  Lend(BaseTraceExecutor_ptr outer, BaseTraceExecutor_ptr inner)
      : inner(inner), verbosity(inner->verbosity), out(inner->out), err(inner->err) {
    BaseTraceExecutor_set_verbosity(inner, BaseTraceExecutor_get_verbosity(outer));
    BaseTraceExecutor_set_output_stream(inner, BaseTraceExecutor_get_output_stream(outer));
    BaseTraceExecutor_set_error_stream(inner, BaseTraceExecutor_get_error_stream(outer));
  }
  ~Lend() {
    inner->verbosity = verbosity;
    inner->out = out;
    inner->err = err;
  }
  // A copy would restore the same executor a second time, perhaps over settings lent in between.
  Lend(const Lend&) = delete;
  Lend& operator=(const Lend&) = delete;
  BaseTraceExecutor_ptr inner;
  int verbosity;
  std::FILE* out;
  std::FILE* err;
};

// Owns a trace until released.
struct TraceHold {
  explicit TraceHold(Trace_ptr t) : trace(t) {}
  ~TraceHold() {
    // Null stands for no trace, which is what a partial execution leaves here when it finds no
    // completion.
    if (trace != nullptr) Trace_destroy(trace);
  }
  // Two holders of one trace would destroy it twice.
  TraceHold(const TraceHold&) = delete;
  TraceHold& operator=(const TraceHold&) = delete;
  Trace_ptr trace;
};

// The trace manager of the discretised environment, where the "smt" executors are looked up. The
// "timed" ones are registered with another manager, that of the translation's own environment.
TraceMgr_ptr disc_traces(TranslateBase_ptr translation) {
  return MarvoEnv_get_trace_mgr(translate_untime_get_disc_env(TRANSLATE_UNTIME(translation)));
}

// The error goes to the environment of the translation, not to the discretised one. Callers use
// the executor right after their null check without another branch, so they depend on this
// function not returning.
[[noreturn]] void no_executor(TranslateBase_ptr translation, const char* name) {
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(EnvObject_get_environment(ENV_OBJECT(translation))),
                  "The untimed model has no \"%s\" trace executor\n", name);
}

// Discretises the timed trace, lets the "smt" executor of the discretised environment replay it,
// and passes that executor's verdict and n_steps straight back. The discretised trace is a
// temporary of this call and is destroyed on return, after the inner executor has its own settings
// again.
bool timed_complete_execute(CompleteTraceExecutor_ptr base, Trace_ptr trace, int* n_steps) {
  // The downcast holds because the base record is the first member of the timed one, and because
  // this function is put only into the execute slot of records set up by
  // timed_complete_trace_executor_init.
  auto self = reinterpret_cast<TimedCompleteTraceExecutor_ptr>(base);
  TraceHold discrete(TranslateUntime_discretize_trace(TRANSLATE_UNTIME(self->translation), trace, nullptr));
  CompleteTraceExecutor_ptr inner = TraceMgr_get_complete_trace_executor(disc_traces(self->translation), "smt");
  if (inner == nullptr) no_executor(self->translation, "smt");
  // This must follow the null check, since the constructor reads the inner executor's fields at
  // once.
  Lend lend(BASE_TRACE_EXECUTOR(self), BASE_TRACE_EXECUTOR(inner));
  return CompleteTraceExecutor_execute(inner, discrete.trace, n_steps);
}

// Discretises the trace over the language, has the inner executor complete it, and translates the
// completion back. The caller gets a timed trace, or null when there is no completion; both
// untimed traces are destroyed here.
Trace_ptr timed_partial_execute(PartialTraceExecutor_ptr base, Trace_ptr trace, NodeList_ptr language, int* n_steps) {
  auto self = reinterpret_cast<TimedPartialTraceExecutor_ptr>(base);
  // The flag set at creation picks the inner executor: "timed_r" is created with true and runs
  // "smt_r", "timed" with false and runs "smt".
  const char* name = self->restart ? "smt_r" : "smt";
  TraceHold discrete(TranslateUntime_discretize_trace(TRANSLATE_UNTIME(self->translation), trace, language));
  PartialTraceExecutor_ptr inner = TraceMgr_get_partial_trace_executor(disc_traces(self->translation), name);
  if (inner == nullptr) no_executor(self->translation, name);
  // Declared outside the block below, so that the completion outlives the lending of the streams.
  TraceHold completed(nullptr);
  {
    Lend lend(BASE_TRACE_EXECUTOR(self), BASE_TRACE_EXECUTOR(inner));
    // The language was spent on the discretisation; the inner executor is given the symbols of the
    // discretised trace instead, since it works on that model.
    completed.trace = PartialTraceExecutor_execute(inner, discrete.trace, Trace_get_symbols(discrete.trace), n_steps);
  }
  if (completed.trace == nullptr) return nullptr;
  // The timed trace is built while the untimed completion is still alive; the holder destroys the
  // completion only after this call.
  return TranslateBase_trans_trace(self->translation, completed.trace);
}

// Reached through the finalize slot when the object is destroyed, so an owner that knows only the
// base type still frees the right record. The function's address also serves as the type mark that
// TimedTraceExecutor_unregister compares.
void timed_complete_finalize(Object_ptr object, void*) {
  timed_complete_trace_executor_deinit(reinterpret_cast<TimedCompleteTraceExecutor_ptr>(object));
  MMfree(object);
}

void timed_partial_finalize(Object_ptr object, void*) {
  timed_partial_trace_executor_deinit(reinterpret_cast<TimedPartialTraceExecutor_ptr>(object));
  MMfree(object);
}

}  // namespace

void timed_complete_trace_executor_init(TimedCompleteTraceExecutor_ptr self, TranslateBase_ptr translation) {
  complete_trace_executor_init(COMPLETE_TRACE_EXECUTOR(self), EnvObject_get_environment(ENV_OBJECT(translation)));
  // Both slots are set after the base init, so that it cannot overwrite them.
  OBJECT(self)->finalize = timed_complete_finalize;
  self->parent.execute = timed_complete_execute;
  self->translation = translation;
}

// Only the base part is released; the translation is borrowed and stays alive.
void timed_complete_trace_executor_deinit(TimedCompleteTraceExecutor_ptr self) {
  complete_trace_executor_deinit(COMPLETE_TRACE_EXECUTOR(self));
}

TimedCompleteTraceExecutor_ptr TimedCompleteTraceExecutor_create(TranslateBase_ptr translation) {
  auto self = static_cast<TimedCompleteTraceExecutor_ptr>(MMalloc(sizeof(TimedCompleteTraceExecutor_TAG)));
  timed_complete_trace_executor_init(self, translation);
  return self;
}

void TimedCompleteTraceExecutor_destroy(TimedCompleteTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void timed_partial_trace_executor_init(TimedPartialTraceExecutor_ptr self, TranslateBase_ptr translation,
                                       bool restart) {
  partial_trace_executor_init(PARTIAL_TRACE_EXECUTOR(self), EnvObject_get_environment(ENV_OBJECT(translation)));
  // The finalize slot must differ from that of the complete executor, as unregistering tells the
  // two records apart by it.
  OBJECT(self)->finalize = timed_partial_finalize;
  self->parent.execute = timed_partial_execute;
  self->translation = translation;
  self->restart = restart;
}

void timed_partial_trace_executor_deinit(TimedPartialTraceExecutor_ptr self) {
  partial_trace_executor_deinit(PARTIAL_TRACE_EXECUTOR(self));
}

TimedPartialTraceExecutor_ptr TimedPartialTraceExecutor_create(TranslateBase_ptr translation, bool restart) {
  // MMalloc runs no constructor, so the init has to give each field a value, restart included.
  auto self = static_cast<TimedPartialTraceExecutor_ptr>(MMalloc(sizeof(TimedPartialTraceExecutor_TAG)));
  timed_partial_trace_executor_init(self, translation, restart);
  return self;
}

void TimedPartialTraceExecutor_destroy(TimedPartialTraceExecutor_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void TimedTraceExecutor_register(TranslateBase_ptr translation) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(EnvObject_get_environment(ENV_OBJECT(translation)));
  TraceMgr_register_complete_trace_executor(traces, "timed", "Timed SMT complete trace execution",
                                            COMPLETE_TRACE_EXECUTOR(TimedCompleteTraceExecutor_create(translation)));
  // Two objects of one type share the translation; the restart flag is the sole difference between
  // them.
  TraceMgr_register_partial_trace_executor(
      traces, "timed", "Timed SMT partial trace execution (no restart)",
      PARTIAL_TRACE_EXECUTOR(TimedPartialTraceExecutor_create(translation, false)));
  TraceMgr_register_partial_trace_executor(traces, "timed_r", "Timed SMT partial trace execution (restart)",
                                           PARTIAL_TRACE_EXECUTOR(TimedPartialTraceExecutor_create(translation, true)));
}

void TimedTraceExecutor_unregister(TranslateBase_ptr translation) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(EnvObject_get_environment(ENV_OBJECT(translation)));
  if (traces == nullptr) return;
  // Only executors of this file over this translation: the finalize slot
  // tells their type.
  CompleteTraceExecutor_ptr complete = TraceMgr_get_complete_trace_executor(traces, "timed");
  // The order of the tests matters: only a matching finalize slot proves that the record has a
  // translation field to read. An executor of the same name over another translation stays
  // registered.
  if (complete != nullptr && OBJECT(complete)->finalize == timed_complete_finalize &&
      reinterpret_cast<TimedCompleteTraceExecutor_ptr>(complete)->translation == translation) {
    TraceMgr_unregister_complete_trace_executor(traces, "timed");
  }
  // These names must stay the same as those used in TimedTraceExecutor_register, or an executor
  // would be left behind with a pointer to a destroyed translation.
  for (const char* name : {"timed", "timed_r"}) {
    PartialTraceExecutor_ptr partial = TraceMgr_get_partial_trace_executor(traces, name);
    if (partial != nullptr && OBJECT(partial)->finalize == timed_partial_finalize &&
        reinterpret_cast<TimedPartialTraceExecutor_ptr>(partial)->translation == translation) {
      TraceMgr_unregister_partial_trace_executor(traces, name);
    }
  }
}
