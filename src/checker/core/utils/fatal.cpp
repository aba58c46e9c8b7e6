/*
 * Each function flushes standard output before reporting on standard error, so that text already
 * printed is not left behind the report, and then exits.
 */
#include "checker/core/utils/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fatal_unreachable_code(const char* file, int line, const char* func) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", file, line, func);
  std::exit(4);
}

void fatal_unreachable_code_msg(const char* file, int line, const char* func, const char* msg, ...) {
  // The message stays in the stdout buffer until fatal_unreachable_code flushes it, so it precedes
  // the location line when both streams share a terminal.
  if (msg != nullptr) {
    va_list ap;
    va_start(ap, msg);
    std::vfprintf(stdout, msg, ap);
    va_end(ap);
  }
  fatal_unreachable_code(file, line, func);
}

void fatal_string_buffer_overflow(const char* file, int line, const char* func) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: String buffer overflow", file, line, func);
  std::exit(5);
}

void fatal_buffer_writing(const char* file, int line, const char* func) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d:%s: Error in buffer writing", file, line, func);
  std::exit(5);
}
