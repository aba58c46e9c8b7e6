// Shell commands over the stored traces (show_traces, show_plugins,
// read_trace, execute_traces, execute_partial_traces), the parser of trace
// slices, and the checks of property indices given on command lines.
#ifndef TELD_CHECKER_CORE_SHELL_TRACE_TRACECMD_H
#define TELD_CHECKER_CORE_SHELL_TRACE_TRACECMD_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/prob/ProblemDb.h"

// Registers the five commands (none changes the model, each reentrant).
void traceCmd_init(MarvoEnv_ptr env);

// text is trace[.from[:to]]; 0 with the slice filled in (a state not given
// is 0, an end given as nothing or 0 is -1), else non-zero after an error
// message.
int traceCmd_parse_slice(MarvoEnv_ptr env, const char* text, int* trace, int* from, int* to);

// 0 when index names a property of the database, else 1 after saying why.
int PropShell_check_prop_index(ProblemDbAccessor_ptr db, int index);
// The index written in text, or -1 after saying why it is none.
int PropShell_get_prop_index_from_string(ProblemDbAccessor_ptr db, const char* text);

int CommandShowTraces(MarvoEnv_ptr env, int argc, const char** argv);
int CommandShowPlugins(MarvoEnv_ptr env, int argc, const char** argv);
int CommandReadTrace(MarvoEnv_ptr env, int argc, const char** argv);
int CommandExecuteTraces(MarvoEnv_ptr env, int argc, const char** argv);
int CommandExecutePartialTraces(MarvoEnv_ptr env, int argc, const char** argv);
int UsageShowTraces(MarvoEnv_ptr env);
int UsageExecuteTraces(MarvoEnv_ptr env);
int UsageExecutePartialTraces(MarvoEnv_ptr env);

#endif
