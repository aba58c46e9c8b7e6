// The output formats of traces, as far as the trace manager handles them:
// objects it keeps by index and destroys through their finalize slot.
#ifndef TELD_CHECKER_CORE_TRACE_PLUGINS_TRACEPLUGIN_H
#define TELD_CHECKER_CORE_TRACE_PLUGINS_TRACEPLUGIN_H

#include "checker/core/utils/object.h"

typedef struct TracePlugin_TAG* TracePlugin_ptr;
#define TRACE_PLUGIN(x) (reinterpret_cast<TracePlugin_ptr>(x))

inline void TracePlugin_destroy(TracePlugin_ptr self) { Object_destroy(OBJECT(self), nullptr); }

#endif
