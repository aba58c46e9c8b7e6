// The writer of trace-executor programs: for one scalar FSM, a C program
// that reads an XML trace of the model and checks INIT, INVAR, TRANS and
// the DEFINE values state by state.
#ifndef TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRACEEXECUTOR_WRITER_H
#define TELD_EXTENSION_CORE_TRACE_EXECUTOR_TRACEEXECUTOR_WRITER_H

#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"

typedef struct TraceExecutor_TAG* TraceExecutor_ptr;

// Opens path for writing (through the safe writer: the program is moved
// into place once whole, never through a symbolic link); "Unable to open
// nor create the output file." is fatal.
TraceExecutor_ptr TraceExecutor_create(const char* path, SexpFsm_ptr fsm, SymbTable_ptr symb_table,
                                       bool check_completeness);
// Writes the whole program, once per executor, and moves it into place. On
// a fatal error the partial program is dropped (what was at the path
// stays) before the error goes on.
int TraceExecutor_output_model(TraceExecutor_ptr self);
void TraceExecutor_destroy(TraceExecutor_ptr self);

// A name as a C identifier: letters and digits kept, any other byte
// written as "_" and its unsigned code in three digits.
std::string TraceExecutor_encoded_name(const char* name);
// The bytes of a name inside a C string literal: quote, backslash and
// newline escaped, "?" escaped so that no trigraph forms, and any byte
// outside printable ASCII in three octal digits.
std::string TraceExecutor_escaped_name(const char* name);

#endif
