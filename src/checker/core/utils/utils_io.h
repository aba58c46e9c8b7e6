// printf-style printing with the node directive "%N": a "%N" takes a node
// argument and prints it with a MasterPrinter; every other directive is
// handed to the C library one at a time, fetching exactly one argument by
// its conversion character and length modifier.
//
// Accepted directives: d i o u x X (no modifier, h, hh: int; l, ll, z:
// long), c (int), s (text), p (pointer), e E f F g G (double; L: long
// double), and "%%". Anything else, a directive containing n, j or N, or a
// directive cut off by the end of the format ends the program with the
// invalid-code report (status 4); a directive longer than 31 characters is
// a buffer overflow (status 5). "*" widths take no argument and are not
// supported.
#ifndef TELD_CHECKER_CORE_UTILS_UTILS_IO_H
#define TELD_CHECKER_CORE_UTILS_UTILS_IO_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "checker/core/utils/fwd.h"

// Argument classes reported by UtilsIO_get_param_len.
enum {
  UTILS_IO_TYPE_INT = 1,
  UTILS_IO_TYPE_CHAR = 2,
  UTILS_IO_TYPE_STRING = 4,
  UTILS_IO_TYPE_POINTER = 8,
  UTILS_IO_TYPE_DOUBLE = 16,
};
// Length modifiers reported by UtilsIO_get_param_len.
enum {
  UTILS_IO_SIZE_DEFAULT = 64,
  UTILS_IO_SIZE_Z = 128,
  UTILS_IO_SIZE_H = 256,
  UTILS_IO_SIZE_HH = 512,
  UTILS_IO_SIZE_L = 1024,
  UTILS_IO_SIZE_LL = 2048,
  UTILS_IO_SIZE_BIG_L = 4096,
};

// Longest conversion specification the printers copy (without the NUL).
#define UTILS_IO_MAX_SPEC_LEN 31

// `fmt` points at a "%". Returns the length of the conversion
// specification (the "%" and the conversion character included) and
// stores its argument class and length modifier.
int UtilsIO_get_param_len(const char* fmt, int* type, int* size);

// Prints `node` with `printer` into a fresh text that the caller releases
// with MMfree. The node package installs it at start-up; until then (and
// when `printer` is null) nodes cannot be printed and "%N" is invalid code.
typedef char* (*UtilsIO_node_sprinter)(MasterPrinter_ptr printer, node_ptr node);
void UtilsIO_set_node_sprinter(UtilsIO_node_sprinter fn);
UtilsIO_node_sprinter UtilsIO_get_node_sprinter();
// The text of `node` printed by `printer` (released by the caller with
// MMfree); invalid code when no node printer can be used.
char* UtilsIO_sprint_node(MasterPrinter_ptr printer, node_ptr node);

// Print `fmt` to `file`; return the number of characters printed.
int UtilsIO_node_vfprintf(MasterPrinter_ptr printer, std::FILE* file, const char* fmt, va_list args);
int UtilsIO_node_fprintf(MasterPrinter_ptr printer, std::FILE* file, const char* fmt, ...);

// The same into buf by the rules of snprintf: at most size - 1 characters
// and a NUL (nothing when size is 0); returns the length of the whole
// output.
int UtilsIO_node_vsnprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt, va_list args);
int UtilsIO_node_snprintf(MasterPrinter_ptr printer, char* buf, std::size_t size, const char* fmt, ...);

// Prints one conversion specification (spec, NUL-terminated, of the class
// and modifier given by UtilsIO_get_param_len) with the next argument of
// *args to file. Returns what fprintf returns. For the streams of OStream.
int UtilsIO_print_directive(std::FILE* file, const char* spec, int type, int size, va_list* args);

#endif
