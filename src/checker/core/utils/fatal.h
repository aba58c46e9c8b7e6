// Process-ending reports for faults of the program itself: code that must
// never be reached (status 4) and fixed-size text buffers that overflow or
// cannot be written (status 5). They print on the process's standard error
// with the source file, line and function of the caller and do not return.
#ifndef TELD_CHECKER_CORE_UTILS_FATAL_H
#define TELD_CHECKER_CORE_UTILS_FATAL_H

#include <cstddef>

[[noreturn]] void fatal_unreachable_code(const char* file, int line, const char* func);
// Prints msg (printf-style, may be null) on standard output first.
[[noreturn]] void fatal_unreachable_code_msg(const char* file, int line, const char* func, const char* msg, ...)
    __attribute__((format(printf, 4, 5)));
[[noreturn]] void fatal_string_buffer_overflow(const char* file, int line, const char* func);
[[noreturn]] void fatal_buffer_writing(const char* file, int line, const char* func);

#define error_unreachable_code() fatal_unreachable_code(__FILE__, __LINE__, __func__)
#define error_unreachable_code_msg(...) fatal_unreachable_code_msg(__FILE__, __LINE__, __func__, __VA_ARGS__)
#define error_string_buffer_overflow() fatal_string_buffer_overflow(__FILE__, __LINE__, __func__)
#define error_buffer_writing() fatal_buffer_writing(__FILE__, __LINE__, __func__)

// Checks the result of a snprintf into a buffer of `size` bytes: a negative
// result is a writing error, a result of size or more an overflow.
#define SNPRINTF_CHECK(chars, size)                                       \
  do {                                                                    \
    long long teld_chars_ = (long long)(chars);                           \
    if (teld_chars_ < 0) error_buffer_writing();                          \
    if (teld_chars_ >= (long long)(size)) error_string_buffer_overflow(); \
  } while (0)

#endif
