// An output stream over a C FILE that indents every line it writes by its
// level (two spaces a level) and understands the node directive "%N".
//
// In split mode (the default) the format is scanned character by
// character and every line start inside it is indented, empty lines
// included; text produced by a directive is written as it is. Otherwise
// only the start of the message is indented. A stream without a file
// (detached) writes nothing. A stream never closes the process's standard
// output or standard error.
#ifndef TELD_CHECKER_CORE_UTILS_OSTREAM_H
#define TELD_CHECKER_CORE_UTILS_OSTREAM_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "checker/core/utils/fwd.h"

struct OStream {
  std::FILE* stream;
  std::int32_t indent_size;
  bool split_newline;
  bool at_line_start;
};
typedef OStream* OStream_ptr;

// Output the process could not write (a full device, a file whose last
// bytes failed when it was closed): told once a loss is found, as "write
// error: REASON" on the process's standard error, and kept, so that teld
// ends with a status that says so. The errno of the first loss, or 0.
void OStream_tell_write_error(int code);
int OStream_write_error();
// The errno of a write that failed on a stream, for the report made when
// the loss is found (its buffer may be gone by then).
void OStream_note_failed_write(int code);
// Flushes file and tells a write that failed on it since the last check
// (clearing its error); false then.
bool OStream_check_written(std::FILE* file);

OStream_ptr OStream_create(std::FILE* file);
// Opens path for appending or writing; failing is invalid code (status 4)
// after "Unable to create file <path>" on standard output.
OStream_ptr OStream_create_file(const char* path, bool append);
OStream_ptr OStream_copy(OStream_ptr self);
// Flushes and closes the file (unless standard output or error), frees.
void OStream_destroy(OStream_ptr self);
// Flushes the file and frees the record; the file stays open.
void OStream_destroy_safe(OStream_ptr self);

std::FILE* OStream_get_stream(OStream_ptr self);
// Re-targets the stream: the previous file is flushed and closed unless it
// is the same file, standard output or standard error.
void OStream_set_stream(OStream_ptr self, std::FILE* file);
// Detaches the file (neither flushed nor closed) and returns it.
std::FILE* OStream_reset_stream(OStream_ptr self);
void OStream_flush(OStream_ptr self);

void OStream_inc_indent_size(OStream_ptr self);
void OStream_dec_indent_size(OStream_ptr self);
int OStream_get_indent_size(OStream_ptr self);
void OStream_reset_indent_size(OStream_ptr self);
void OStream_set_indent_size(OStream_ptr self, int level);
void OStream_set_split_newline(OStream_ptr self, bool split);

// printf-style printing (directives as in utils_io.h). The printer-less
// forms have no way to print a node: "%N" in them is invalid code.
void OStream_printf(OStream_ptr self, const char* fmt, ...);
void OStream_vprintf(OStream_ptr self, const char* fmt, va_list args);
void OStream_nprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, ...);
void OStream_nvprintf(OStream_ptr self, MasterPrinter_ptr printer, const char* fmt, va_list args);

#endif
