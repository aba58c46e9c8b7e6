// Printing through the trace manager (one trace, all traces, the list of
// plugins) and the resolution of trace labels into steps.
#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Owned.h"

namespace {

// The value under the environment key of a built-in plugin: its index
// plus one, 0 when absent.
int print_plugin_key(MarvoEnv_ptr env, const char* key) {
  // The option value holds a small integer in the pointer itself, not an address. The shift by one
  // keeps plugin index 0 apart from an absent key: a stored 3 means index 2.
  return MarvoEnv_has_value(env, key) ? static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, key)))
                                      : 0;
}

// The heading goes to the stream manager's output stream, even when the options of the printing
// carry another one.
void print_trace_number(StreamMgr_ptr streams, int number) {
  std::fprintf(StreamMgr_get_output_stream(streams),
               "<!-- ################### Trace number: %d ################### -->\n", number);
}

}  // namespace

int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opts, int plugin, int trace) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(self);
  if (trace < 0) trace = TraceMgr_get_size(self) - 1;
  if (plugin < 0) plugin = TraceMgr_get_default_plugin(self);
  // Tested after the defaults are filled in, so a default plugin outside the registered range is
  // refused here too.
  if (plugin >= TraceMgr_get_plugin_size(self) || plugin < 0) {
    std::fprintf(StreamMgr_get_error_stream(MarvoEnv_get_stream_mgr(env)),
                 "Warning: Requested plugin %d is not available.\n", plugin);
    return 1;
  }
  Trace_ptr t = TraceMgr_get_trace_at_index(self, trace);
  TracePlugin_ptr p = TraceMgr_get_plugin_at_index(self, plugin);
  // Options passed in are used as they are and stay the caller's. Options made below live only
  // until the plugin has returned its result.
  if (opts != nullptr) return TracePlugin_action(p, t, opts);
  TraceOpt_ptr own = TraceOpt_create_from_env(env);
  teld::Owned<TraceOpt_destroy> release(own);
  return TracePlugin_action(p, t, own);
}

int TraceMgr_show_traces(EnvObject_ptr any, int plugin, bool all, int trace_number, TraceOpt_ptr opts, int n_traces,
                         int from, int to) {
  MarvoEnv_ptr env = EnvObject_get_environment(any);
  auto self = MarvoEnv_get_trace_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  // The keys hold index plus one, hence the comparison with plugin + 1. XML dumpers get no heading
  // between traces; other internal plugins do.
  const bool xml = plugin + 1 == print_plugin_key(env, "env_trace_xml_dumper") ||
                   plugin + 1 == print_plugin_key(env, "env_trace_embedded_xml_dumper");
  const bool numbered = !xml && TraceMgr_is_plugin_internal(self, plugin);
  // Printing runs two levels deep; the streams get their indentation back
  // afterwards, so that later messages are not indented.
  struct Indent {
    StreamMgr_ptr streams;
    int saved;
    // Runs on each return below, the refusals of a bad range included.
    ~Indent() { StreamMgr_set_indent_size(streams, saved); }
  } indent{streams, StreamMgr_get_indent_size(streams)};
  StreamMgr_set_indent_size(streams, 2);
  // With all set, from and to are ignored and opts is passed on untouched, so it may be null here.
  // A plugin's result does not stop the loop or change the returned 0.
  if (all) {
    for (int i = 0; i < n_traces; ++i) {
      if (numbered) print_trace_number(streams, i + 1);
      TraceMgr_execute_plugin(self, opts, plugin, i);
    }
    return 0;
  }
  // From here on opts must not be null, because the slice is written into it.
  Trace_ptr trace = TraceMgr_get_trace_at_index(self, trace_number - 1);
  const int length = Trace_get_length(trace);
  // Converted in 64 bits: a start far below zero must not wrap around.
  std::int64_t f = from, t = to;
  // A trace of length 4 has 5 states, numbered 1 to 5. From -1 becomes -1 + 6 = 5, the last state,
  // and -5 becomes 1; -6 gives 0 and is refused. A from given as 0 is not converted and passes.
  if (f < 0) f += length + 2;
  if (from < 0 && f < 1) {
    std::fprintf(err, "Invalid starting state specified: %d\n", from);
    return 1;
  }
  if (f > length + 1) {
    std::fprintf(err, "Invalid starting state specified: %d\n", from);
    return 1;
  }
  if (t < 0) t += length + 2;
  if (t < 1) {
    t = f;
  } else if (t > length + 1) {
    std::fprintf(err, "Invalid end state specified: %d\n", to);
    return 1;
  } else if (t < f) {
    std::fprintf(err, "Invalid state range specified: %d:%d\n", from, to);
    return 1;
  }
  // Both values now lie between 0 and length + 1, so the casts lose nothing. The slice stays set
  // in the caller's options after the call.
  TraceOpt_set_from_here(opts, static_cast<int>(f));
  TraceOpt_set_to_here(opts, static_cast<int>(t));
  if (numbered) print_trace_number(streams, trace_number);
  TraceMgr_execute_plugin(self, opts, plugin, trace_number - 1);
  return 0;
}

int TraceMgr_show_plugins(EnvObject_ptr any, bool all, int index) {
  MarvoEnv_ptr env = EnvObject_get_environment(any);
  auto self = MarvoEnv_get_trace_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const int count = TraceMgr_get_plugin_size(self);
  auto line = [&](int i) {
    std::fprintf(StreamMgr_get_output_stream(streams),
                 i == TraceMgr_get_default_plugin(self) ? "[D]  %d\t %s\n" : "     %d\t %s\n", i,
                 TracePlugin_get_desc(TraceMgr_get_plugin_at_index(self, i)));
  };
  if (all || index < 0) {
    if (count == 0) {
      std::fprintf(StreamMgr_get_error_stream(streams), "There are no registered plugins to be shown\n");
      return 1;
    }
    for (int i = 0; i < count; ++i) line(i);
    return 0;
  }
  // Negative indexes were taken by the listing above, so only the upper bound is left to test.
  if (index < count) {
    line(index);
    return 0;
  }
  std::fprintf(StreamMgr_get_error_stream(streams), "Error: Plugin %d is not yet registered\n", index);
  return 1;
}

// ---- Labels --------------------------------------------------------------------------

int TraceMgr_get_abs_index_from_label(TraceMgr_ptr self, TraceLabel label) {
  const int s = TraceLabel_get_state(label);
  if (s >= -1) return s;
  return s + Trace_get_length(TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label))) + 2;
}

bool TraceMgr_is_label_valid(TraceMgr_ptr self, TraceLabel label) {
  const int index = TraceLabel_get_trace(label);
  if (index < 0 || index >= TraceMgr_get_size(self)) return false;
  const std::int64_t s = TraceLabel_get_state(label);
  // Stored -1 is state 0, which names no state, as labels count from 1 or from -1.
  if (s == -1) return false;
  // The distance from whichever end the label counts from, starting at 1. With length 4 the limit
  // is 5: stored -6 gives 5 and is valid, stored -7 gives 6 and is not. In 64 bits, s + 1 cannot
  // overflow.
  const std::int64_t k = s >= -1 ? s + 1 : -(s + 1);
  return k <= Trace_get_length(TraceMgr_get_trace_at_index(self, index)) + 1;
}

TraceIter TraceMgr_get_iterator_from_label(TraceMgr_ptr self, TraceLabel label) {
  Trace_ptr trace = TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label));
  const int index = TraceMgr_get_abs_index_from_label(self, label);
  TraceIter iter = Trace_first_iter(trace);
  // Steps are reached only by walking from the first, so the cost grows with the index. A negative
  // index makes no step and is caught by the test after the loop.
  for (int i = 0; i < index && iter != TRACE_END_ITER; ++i) iter = TraceIter_get_next(iter);
  if (iter == TRACE_END_ITER || index < 0) {
    auto errmgr = MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self));
    ErrorMgr_internal_error(errmgr, "%s:%d:%s: invalid trace number (%d)", __FILE__, __LINE__, __func__, index);
  }
  return iter;
}
