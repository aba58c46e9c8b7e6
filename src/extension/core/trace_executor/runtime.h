// The fixed texts of every generated trace-executor program: the header
// written before the model's code and the main part written after it.
#ifndef TELD_EXTENSION_CORE_TRACE_EXECUTOR_RUNTIME_H
#define TELD_EXTENSION_CORE_TRACE_EXECUTOR_RUNTIME_H

#include <cstdio>

void print_runtime_main_h(std::FILE* out);
void print_runtime_main_c(std::FILE* out);

#endif
