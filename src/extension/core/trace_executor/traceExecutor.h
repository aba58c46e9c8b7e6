// The packages of trace-executor generation: Sym2ex, which registers its
// option, and Trace_Executor, with the entry point that writes the program
// of a model.
#ifndef TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRACEEXECUTOR_H
#define TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRACEEXECUTOR_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/fsm/SexpFsm.h"

void Sym2ex_init(MarvoEnv_ptr env);
// Registers "write_xmi_max_word_width" once per environment.
void Sym2ex_init_opt(MarvoEnv_ptr env);
void Sym2ex_quit(MarvoEnv_ptr env);
void Sym2ex_reset(MarvoEnv_ptr env);

void Trace_Executor_init(MarvoEnv_ptr env);
void Trace_Executor_quit(MarvoEnv_ptr env);
void Trace_Executor_reset(MarvoEnv_ptr env);
// Writes to path the C program that checks traces of the scalar FSM fsm
// (the low byte of check_completeness tells whether each step first checks
// that the trace gives every symbol); returns 0.
int Trace_executor_dump_c(MarvoEnv_ptr env, SexpFsm_ptr fsm, const char* path, int check_completeness);

#endif
