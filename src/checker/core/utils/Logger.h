// A verbosity-gated message channel. The environment's logger, under
// "+!_logger", writes to the file that the error stream had when it was
// created; later redirections of the error stream do not move it.
#ifndef TELD_CHECKER_CORE_UTILS_LOGGER_H
#define TELD_CHECKER_CORE_UTILS_LOGGER_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

#include "checker/core/utils/OStream.h"
#include "checker/core/utils/fwd.h"

struct Logger {
  OStream_ptr stream;
};
typedef Logger* Logger_ptr;

void Logger_init(MarvoEnv_ptr env);
void Logger_quit(MarvoEnv_ptr env);

// A logger over a new OStream on file; the logger owns both (standard
// output and standard error are never closed).
Logger_ptr Logger_create(std::FILE* file);
void Logger_destroy(Logger_ptr self);

void Logger_log(Logger_ptr self, const char* fmt, ...);
// Prints a finished text as a format of its own would print: every line
// start inside it is indented ("%s" arguments are written as they stand).
void Logger_log_text(Logger_ptr self, const char* text);
// Prints only when the verbose level of opts is at least level; the
// arguments are not looked at otherwise.
void Logger_vlog(Logger_ptr self, OptsHandler_ptr opts, int level, const char* fmt, ...);
void Logger_nlog(Logger_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);
void Logger_vnlog(Logger_ptr self, MasterPrinter_ptr printer, OptsHandler_ptr opts, int level, const char* fmt, ...);

std::FILE* Logger_get_stream(Logger_ptr self);
OStream_ptr Logger_get_ostream(Logger_ptr self);
void Logger_inc_indent_size(Logger_ptr self);
void Logger_dec_indent_size(Logger_ptr self);
int Logger_get_indent_size(Logger_ptr self);
void Logger_reset_indent_size(Logger_ptr self);
void Logger_set_indent_size(Logger_ptr self, int level);

#endif
